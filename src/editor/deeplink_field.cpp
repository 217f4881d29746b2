// The application row's and deeplink field's rules for one item: link control, symbol, placeholder, browse button, note, command mode and browsed values.
#include "editor/deeplink_field.h"

#include <filesystem>
#include <system_error>

#include "deeplinks/app_deeplink_profile.h"
#include "editor/app_selection_item.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace quorvale {

namespace {

// What a URL path may carry as it is besides the unreserved characters
// (RFC 3986's pchar without the percent sign): "/", the sub-delimiters, ":"
// and "@". The blank, "%", "?", "#" and every byte of a non-ASCII character
// are escaped, so that the path cannot end early or gain a query or fragment.
constexpr const char* deeplinkFieldPathCharacters = "/!$&'()*+,;=:@";

// A browsed value's path back from its address form; an escape that is not
// one stays as it is, since the result is only looked for on disk.
std::string pathFromAddress(std::string_view encoded) {
    std::string path;
    for (std::size_t at = 0; at < encoded.size(); ++at) {
        const bool escape = encoded[at] == '%' && at + 2 < encoded.size();
        const int high = escape ? text::hexDigitValue(encoded[at + 1]) : -1;
        const int low = high >= 0 ? text::hexDigitValue(encoded[at + 2]) : -1;
        if (low < 0) {
            path += encoded[at];
            continue;
        }
        path += static_cast<char>(high * 16 + low);
        at += 2;
    }
    return path;
}

// The folder a field's text names: a folder, or the folder of a file, that
// exists; "~" stands for the home folder.
std::optional<std::filesystem::path> namedFolder(std::string text, const std::string& schemePrefix,
                                                 const std::filesystem::path& home) {
    text = text::trimmedBlanks(text);
    std::filesystem::path path;
    if (!schemePrefix.empty() && text.starts_with(schemePrefix)) {
        path = pathFromAddress(std::string_view(text).substr(schemePrefix.size()));
    } else if (text.starts_with("file://")) {
        path = pathFromAddress(std::string_view(text).substr(std::string_view("file://").size()));
    } else if (text == "~" || text.starts_with("~/")) {
        path = text == "~" ? home : home / text.substr(2);
    } else {
        path = text;
    }
    if (!path.is_absolute()) return std::nullopt;
    // "/home/me/Projects/" names the same folder as without its slash.
    if (!path.has_filename() && path != path.root_path()) path = path.parent_path();
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return path;
    if (std::filesystem::is_directory(path.parent_path(), error)) return path.parent_path();
    return std::nullopt;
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

std::optional<std::string> DeeplinkFieldRules::refusal() const {
    if (!classes_.isTerminal(item_.bundleID().value_or(""))) return std::nullopt;
    std::optional<std::string> why = terminalTextRefusal(item_.deeplink.get());
    // Under the field the reason stands alone, so it reads as a sentence;
    // the bridge puts the same words after its own prefix.
    if (why && !why->empty()) {
        if ((*why)[0] >= 'a' && (*why)[0] <= 'z') (*why)[0] = static_cast<char>((*why)[0] - 'a' + 'A');
        *why += ".";
    }
    return why;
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
    const std::filesystem::path home = AppPaths().home();
    const std::optional<AppDeeplinkProfile> profile = AppDeeplinkProfile::forBundleID(item_.bundleID(), classes_);
    const std::string prefix = profile ? profile->schemePrefix : std::string();
    request.startFolder = namedFolder(item_.deeplink.get(), prefix, home).value_or(home).string();
    return request;
}

std::string DeeplinkFieldRules::browsedValue(std::string_view path) const {
    if (const auto profile = AppDeeplinkProfile::forBundleID(item_.bundleID(), classes_);
        profile && !profile->schemePrefix.empty()) {
        return profile->schemePrefix + text::percentEncoded(path, deeplinkFieldPathCharacters);
    }
    return std::string(path);
}

}  // namespace quorvale
