// Deeplink entries and kinds: parsing the stored map, classifying texts, title hints and site labels.
#include "deeplinks/deeplink_entries.h"

#include <algorithm>
#include <charconv>

#include "platform/text.h"
#include "platform/url_opener.h"

namespace quorvale {

namespace {

// The length of the "<scheme>" that starts `text` and is followed by ":"
// (a letter, then letters, digits, "+", "-" or "."); none when it does not
// start with one.
std::optional<std::size_t> deeplinkEntriesSchemeLength(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!isAlpha(text[0])) return std::nullopt;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = text[i];
        if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    return colon;
}

// The code of the control character (C0, DEL or C1) that starts at byte
// `i` of UTF-8 text; none for any other character.
std::optional<unsigned> controlCharacterAt(std::string_view text, std::size_t i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return byte;
    // U+0080 to U+009F are two bytes in UTF-8: 0xC2 and 0x80 to 0x9F.
    if (byte == 0xC2 && i + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (next >= 0x80 && next <= 0x9F) return next;
    }
    return std::nullopt;
}

std::vector<std::string> splitLabels(std::string_view host) {
    std::vector<std::string> labels;
    std::size_t start = 0;
    while (start <= host.size()) {
        const std::size_t dot = std::min(host.find('.', start), host.size());
        if (dot > start) labels.emplace_back(host.substr(start, dot - start));
        start = dot + 1;
    }
    return labels;
}

}  // namespace

std::optional<DeeplinkUrl> DeeplinkUrl::parse(std::string_view text) {
    if (!url::isWellFormed(text)) return std::nullopt;
    const std::optional<std::size_t> schemeLength = deeplinkEntriesSchemeLength(text);
    if (!schemeLength) return std::nullopt;
    const std::size_t colon = *schemeLength;
    DeeplinkUrl url;
    url.text = std::string(text);
    url.scheme = std::string(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);
    const std::size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        url.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    const std::size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        url.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        url.hasAuthority = true;
        rest = rest.substr(2);
        const std::size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
        const std::size_t at = authority.rfind('@');
        if (at != std::string_view::npos) authority = authority.substr(at + 1);
        if (authority.starts_with("[")) {
            const std::size_t close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            url.host = std::string(authority.substr(1, close - 1));
        } else {
            url.host = std::string(authority.substr(0, authority.find(':')));
        }
    }
    url.path = std::string(rest);
    return url;
}

std::string DeeplinkEntry::normalizeDeeplinkScheme() const {
    if (!isDiscordBundleID(bundleID)) return raw;
    const auto url = DeeplinkUrl::parse(raw);
    if (!url || (url->scheme != "https" && url->scheme != "http")) return raw;
    return "discord://-" + url->path;
}

std::optional<DeeplinkEntry> parseDeeplinkEntry(const std::string& key, const std::string& value) {
    std::string raw = text::trimmedBlanks(value);
    if (raw.empty()) return std::nullopt;
    const std::size_t bar = key.find('|');
    if (bar == std::string::npos) return std::nullopt;
    std::string_view number = std::string_view(key).substr(bar + 1);
    if (number.empty()) return std::nullopt;
    bool negative = false;
    if (number.front() == '+' || number.front() == '-') {
        negative = number.front() == '-';
        number.remove_prefix(1);
    }
    if (number.empty() || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // Read as the negative number first so that the smallest index fits.
    const std::string signedText = (negative ? "-" : "") + std::string(number);
    std::int64_t index = 0;
    const auto [end, error] = std::from_chars(signedText.data(), signedText.data() + signedText.size(), index);
    if (error != std::errc{} || end != signedText.data() + signedText.size()) return std::nullopt;
    return DeeplinkEntry{key, key.substr(0, bar), index, std::move(raw)};
}

std::vector<DeeplinkEntry> deeplinkEntries(const std::map<std::string, std::string>& appDeeplinks) {
    // A std::map is ordered by byte, which for UTF-8 is code point order.
    std::vector<DeeplinkEntry> entries;
    for (const auto& [key, value] : appDeeplinks) {
        if (auto entry = parseDeeplinkEntry(key, value)) entries.push_back(std::move(*entry));
    }
    return entries;
}

bool isInAppWebLinkBundleID(std::string_view bundleID) {
    static const std::vector<std::string_view> ids{
        "com.tinyspeck.slackmacgap", "us.zoom.xos", "com.microsoft.teams2", "notion.id", "com.figma.Desktop",
        "com.linear",
        // Linux desktop entries of the same applications.
        "slack", "com.slack.Slack", "Zoom", "us.zoom.Zoom", "teams-for-linux", "com.github.IsmaelMartinez.teams_for_linux"};
    return std::find(ids.begin(), ids.end(), bundleID) != ids.end();
}

bool isDiscordBundleID(std::string_view bundleID) {
    return bundleID == "com.hnc.Discord" || bundleID == "discord" || bundleID == "com.discordapp.Discord";
}

std::optional<DeeplinkKind> classifyDeeplink(std::string_view input, bool isTerminal, std::string_view bundleID) {
    const std::string text = text::trimmedBlanks(input);
    if (text.empty()) return std::nullopt;
    using Case = DeeplinkKind::Case;
    if (isTerminal) {
        // Each line is typed as a command of its own, so a text of several
        // lines is never just a folder; line breaks at the end end nothing.
        std::string_view line = text;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        if (line.find_first_of("\r\n") != std::string_view::npos) return DeeplinkKind{Case::terminalCommand, text, {}};
        if (line.starts_with("/") || line.starts_with("~")) return DeeplinkKind{Case::terminalCwd, std::string(line), {}};
        if (line.starts_with("cd ")) {
            const std::string rest = text::trimmedBlanks(line.substr(3));
            if (!rest.empty() && rest.find_first_of("&|;") == std::string::npos) {
                return DeeplinkKind{Case::terminalCwd, rest, {}};
            }
        }
        return DeeplinkKind{Case::terminalCommand, text, {}};
    }
    if (text.starts_with("/") || text.starts_with("~")) return DeeplinkKind{Case::filePath, text, {}};
    auto url = DeeplinkUrl::parse(text);
    if (!url) return std::nullopt;
    if (url->scheme == "http" || url->scheme == "https") {
        return DeeplinkKind{isInAppWebLinkBundleID(bundleID) ? Case::appURL : Case::browserURL, text, std::move(url)};
    }
    return DeeplinkKind{Case::appURL, text, std::move(url)};
}

CommandChance commandChance(const std::string& key, const std::string& text) {
    const auto entry = parseDeeplinkEntry(key, text);
    if (!entry) return CommandChance::never;
    const auto asTerminal = classifyDeeplink(entry->raw, true, entry->bundleID);
    if (!asTerminal || asTerminal->kind != DeeplinkKind::Case::terminalCommand) return CommandChance::never;
    // An application this desktop does not know as a terminal may be one
    // where the workspace is restored next: only an address is something
    // else everywhere (a text of several lines is never a path). A
    // well-formed address may hold ";", "&", "$", parentheses, quotes and
    // "!", and typed into a terminal those end the word and run what
    // follows; only an application installed here that is no terminal
    // surely opens such an address rather than typing it, as an id nothing
    // has yet may be given to a terminal later.
    const auto asOther = classifyDeeplink(entry->raw, false, entry->bundleID);
    if (!asOther || asOther->kind == DeeplinkKind::Case::filePath) return CommandChance::always;
    return asOther->payload.find_first_of(";&$()'!") == std::string::npos ? CommandChance::onTerminal
                                                                            : CommandChance::unlessOtherApplication;
}

bool runsAsCommand(CommandChance chance, ApplicationKind kind) {
    switch (chance) {
        case CommandChance::never: return false;
        case CommandChance::onTerminal: return kind == ApplicationKind::terminal;
        case CommandChance::unlessOtherApplication: return kind != ApplicationKind::other;
        case CommandChance::always: return true;
    }
    return true;
}

bool mayRunAsCommand(const std::string& key, const std::string& text, const Applications& applications) {
    const CommandChance chance = commandChance(key, text);
    if (chance == CommandChance::never || chance == CommandChance::always) return chance == CommandChance::always;
    const auto entry = parseDeeplinkEntry(key, text);
    return entry && runsAsCommand(chance, applicationKind(entry->bundleID, applications));
}

std::optional<std::string> terminalTextRefusal(std::string_view text) {
    static const char* digits = "0123456789ABCDEF";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::optional<unsigned> code = controlCharacterAt(text, i);
        if (!code || *code == '\t' || *code == '\n' || *code == '\r') continue;
        return std::string("the command holds the control character U+00") + digits[*code >> 4] + digits[*code & 0xF] +
               ", and control characters other than tabs and line breaks are never typed into a terminal";
    }
    return std::nullopt;
}

std::optional<std::string> enterFolderCommand(std::string_view folder) {
    std::string command = "cd '";
    // Not every shell's cd takes "--" to end its options.
    if (folder.starts_with("-") || folder.starts_with("+")) command += "./";
    for (std::size_t i = 0; i < folder.size(); ++i) {
        if (controlCharacterAt(folder, i)) return std::nullopt;
        const char c = folder[i];
        if (c == '\'' || c == '\\' || c == '!') {
            command += "'\\";
            command += c;
            command += '\'';
        } else {
            command += c;
        }
    }
    return command + "'";
}

std::string hostSiteLabel(std::string_view host) {
    static const std::vector<std::string_view> secondLevelDomainLabels{"com", "co", "org", "net", "gov", "edu",
                                                                       "ac",  "gob", "ne", "or",  "go"};
    const std::vector<std::string> labels = splitLabels(host);
    if (labels.size() < 2) return std::string(host);
    if (labels.size() == 2) return labels[0];
    const std::string& last = labels[labels.size() - 1];
    const std::string& second = labels[labels.size() - 2];
    const bool secondLevel = std::find(secondLevelDomainLabels.begin(), secondLevelDomainLabels.end(), second) !=
                             secondLevelDomainLabels.end();
    if (last.size() == 2 && secondLevel) return labels[labels.size() - 3];
    return second;
}

bool isInternalHost(std::string_view host) {
    return host == "localhost" || host == "127.0.0.1" || host == "0.0.0.0" || host.starts_with("192.168.") ||
           host.starts_with("10.");
}

std::string loggableDeeplink(std::string_view text) {
    // Whatever follows a scheme is cut, whether or not the address is well
    // formed: a half-typed one, or one with a line break or a "|" in its
    // query, carries its password all the same. Blanks before it are still
    // the same address, which is saved trimmed.
    const std::string core = text::trimmed(text);
    if (core.empty() || !deeplinkEntriesSchemeLength(core)) return std::string(text);
    const std::size_t start = text.find(core.front());
    return std::string(text.substr(0, text.find_first_of("?#", start)));
}

}  // namespace quorvale
