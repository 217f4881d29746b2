// The application row's and deeplink field's rules for one item: link control, symbol, placeholder, browse button, note, command mode and browsed values.
#include "editor/deeplink_field.h"

#include <array>

#include "deeplinks/app_deeplink_profile.h"
#include "editor/app_selection_item.h"
#include "platform/text.h"

namespace quorvale {

namespace {

// The bytes a URL path may carry as they are (RFC 3986's pchar without the
// percent sign): unreserved characters, "/", the sub-delimiters, ":" and
// "@". Everything else, the blank, "%", "?", "#" and every byte of a
// non-ASCII character included, is written as %XX, so that the path cannot
// end early or gain a query or fragment.
bool deeplinkFieldKeepsInPath(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '-': case '.': case '_': case '~': case '/':
        case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
        case ':': case '@':
            return true;
        default:
            return false;
    }
}

std::string deeplinkFieldEncodedPath(std::string_view path) {
    static constexpr std::array<char, 16> hex{'0', '1', '2', '3', '4', '5', '6', '7',
                                              '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    std::string encoded;
    encoded.reserve(path.size());
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (deeplinkFieldKeepsInPath(c)) {
            encoded.push_back(ch);
        } else {
            encoded.push_back('%');
            encoded.push_back(hex[c >> 4]);
            encoded.push_back(hex[c & 0x0F]);
        }
    }
    return encoded;
}

}  // namespace

bool DeeplinkFieldRules::hasDeeplinkSupport() const {
    return deeplink_field::hasDeeplinkSupport(item_.deeplink.get(), item_.bundleID(), classes_);
}

bool DeeplinkFieldRules::hasText() const { return !item_.deeplink->empty(); }

std::string DeeplinkFieldRules::iconName() const {
    return deeplink_field::iconName(item_.deeplink.get(), item_.bundleID(), classes_);
}

std::string DeeplinkFieldRules::placeholder(bool commandMode) const {
    if (commandMode) return commandPlaceholder;
    return deeplink_field::placeholder(item_.bundleID(), classes_);
}

bool DeeplinkFieldRules::acceptsPath() const { return deeplink_field::acceptsPath(item_.bundleID(), classes_); }

bool DeeplinkFieldRules::isExperimental() const {
    return item_.bundleID() && deeplink_field::isExperimental(*item_.bundleID(), classes_);
}

bool DeeplinkFieldRules::initialCommandMode() const {
    if (classes_.isTerminal(item_.bundleID().value_or(""))) return true;
    const std::string text = text::trimmedBlanks(item_.deeplink.get());
    if (text.empty()) return false;
    for (const char* prefix : {"http://", "https://", "/", "~", "file://"}) {
        if (text.starts_with(prefix)) return false;
    }
    return true;
}

std::string DeeplinkFieldRules::browseTooltipText(bool commandMode) const {
    return commandMode ? switchToPathTooltip : browseTooltip;
}

DeeplinkBrowseRequest DeeplinkFieldRules::browseRequest() const {
    const std::string key = item_.bundleID().value_or("");
    DeeplinkBrowseRequest request;
    if (key == "com.apple.finder") {
        request.foldersOnly = true;
        request.message = "Choose a folder for Finder to open";
    } else if (!key.empty() && classes_.isFolderCapable(key)) {
        // The desktop's file managers open folders, not files, as the
        // Finder does.
        request.foldersOnly = true;
        request.message = "Choose a folder for the file manager to open";
    } else {
        request.message = "Choose a project folder or file";
    }
    return request;
}

std::string DeeplinkFieldRules::browsedValue(std::string_view path) const {
    if (const auto profile = AppDeeplinkProfile::forBundleID(item_.bundleID(), classes_);
        profile && !profile->schemePrefix.empty()) {
        return profile->schemePrefix + deeplinkFieldEncodedPath(path);
    }
    return std::string(path);
}

}  // namespace quorvale
