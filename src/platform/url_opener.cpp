// Which texts are addresses, and which addresses the program hands to the desktop.
#include "platform/url_opener.h"

#include <string_view>

#include "platform/text.h"

namespace quorvale::url {

namespace {

bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool isWellFormed(std::string_view text) {
    if (text.empty()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and fall under the 0x20 test,
        // refusing letters beyond ASCII.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte <= 0x20 || byte == 0x7f) return false;
        if (std::string_view("<>\"\\^`{|}").find(static_cast<char>(byte)) != std::string_view::npos) return false;
        if (byte == '%') {
            // The length is tested first, so neither digit is read past the end: "a%4" stops at 1
            // + 2 >= 3, while "%41" goes on to its digits.
            if (i + 2 >= text.size() || text::hexDigitValue(text[i + 1]) < 0 ||
                text::hexDigitValue(text[i + 2]) < 0) {
                return false;
            }
        }
    }
    return true;
}

bool isOpenableAddress(std::string_view address) {
    if (!isWellFormed(address)) return false;
    for (std::string_view scheme : {"https://", "http://"}) {
        if (startsWithIgnoringAsciiCase(address, scheme)) {
            const std::string_view rest = address.substr(scheme.size());
            return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
        }
    }
    // "mailto:" alone is 7 characters, so something must follow it.
    if (isMailAddress(address)) return address.size() > 7;
    return false;
}

bool isMailAddress(std::string_view address) { return startsWithIgnoringAsciiCase(address, "mailto:"); }

}  // namespace quorvale::url
