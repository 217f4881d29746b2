// The terminal list and the command reading of a terminal's deeplink text.
#include "restore/terminal_deeplink_commands.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace quorvale {

namespace {

constexpr std::array<std::string_view, 5> terminalBundleIDs = {
    "com.apple.Terminal", "com.googlecode.iterm2", "com.github.wez.wezterm", "net.kovidgoyal.kitty",
    "com.mitchellh.ghostty",
};

// The length of the blank (space separator or tab) that starts `text`, 0
// when it starts with anything else.
std::size_t leadingBlank(std::string_view text) {
    if (text.empty()) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (byte(0) == ' ' || byte(0) == '\t') return 1;
    if (text.size() >= 2 && byte(0) == 0xC2 && byte(1) == 0xA0) return 2;           // no-break space
    if (text.size() >= 3 && byte(0) == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80) return 3;  // ogham
    if (text.size() >= 3 && byte(0) == 0xE2 && byte(1) == 0x80 &&
        ((byte(2) >= 0x80 && byte(2) <= 0x8A) || byte(2) == 0xAF)) {
        return 3;  // en quad … hair space, narrow no-break space
    }
    if (text.size() >= 3 && byte(0) == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F) return 3;  // math space
    if (text.size() >= 3 && byte(0) == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) return 3;  // ideographic
    return 0;
}

// The length of the blank that ends `text`, 0 when none does.
std::size_t trailingBlank(std::string_view text) {
    for (std::size_t length : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
        if (text.size() < length) break;
        if (leadingBlank(text.substr(text.size() - length)) == length) return length;
    }
    return 0;
}

bool isWindowIndex(std::string_view text) {
    if (text.empty()) return false;
    std::string_view digits = text;
    if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
    if (digits.empty()) return false;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    // from_chars takes a minus but no plus; the range check is what matters.
    std::string_view number = text.front() == '+' ? text.substr(1) : text;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    return error == std::errc() && end == number.data() + number.size();
}

}  // namespace

std::string trimDeeplinkBlanks(std::string_view text) {
    while (const std::size_t n = leadingBlank(text)) text.remove_prefix(n);
    while (const std::size_t n = trailingBlank(text)) text.remove_suffix(n);
    return std::string(text);
}

bool isTerminalBundleID(std::string_view bundleID) {
    for (std::string_view terminal : terminalBundleIDs) {
        if (bundleID == terminal) return true;
        if (bundleID.size() > terminal.size() && bundleID.starts_with(terminal) && bundleID[terminal.size()] == '.') {
            return true;
        }
    }
    return false;
}

bool isTerminalCommandDeeplink(std::string_view key, std::string_view text) {
    const auto bar = key.find('|');
    if (bar == std::string_view::npos || !isWindowIndex(key.substr(bar + 1))) return false;
    if (!isTerminalBundleID(key.substr(0, bar))) return false;
    const std::string trimmed = trimDeeplinkBlanks(text);
    if (trimmed.empty()) return false;
    if (trimmed.starts_with('/') || trimmed.starts_with('~')) return false;
    if (trimmed.starts_with("cd ")) {
        const std::string folder = trimDeeplinkBlanks(std::string_view(trimmed).substr(3));
        if (!folder.empty() && folder.find_first_of("&|;") == std::string::npos) return false;
    }
    return true;
}

}  // namespace quorvale
