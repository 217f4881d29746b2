// The deeplink presets and prefixes per application, the known browsers and file managers, and the field predicates.
#include "deeplinks/app_deeplink_profile.h"

#include "deeplinks/deeplink_entries.h"
#include "platform/text.h"

namespace quorvale {

namespace {

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool matchesRow(std::string_view bundleID, std::string_view row) {
    return bundleID == row || (bundleID.starts_with(row) && bundleID.size() > row.size() && bundleID[row.size()] == '.');
}

constexpr const char* kTerminalPlaceholder = "~/Projects/myapp (or any shell command)";

}  // namespace

const std::set<std::string>& KnownApplicationClasses::browserApps() const {
    static const std::set<std::string> ids{
        "com.apple.Safari", "org.mozilla.firefox", "com.google.Chrome", "com.brave.Browser", "com.microsoft.edgemac",
        "firefox", "firefox-esr", "chromium", "chromium-browser", "org.chromium.Chromium", "google-chrome",
        "brave-browser", "microsoft-edge", "org.gnome.Epiphany", "vivaldi-stable", "org.qutebrowser.qutebrowser"};
    return ids;
}

const std::set<std::string>& KnownApplicationClasses::folderCapableApps() const {
    static const std::set<std::string> ids{"org.gnome.Nautilus", "nautilus", "thunar", "org.xfce.Thunar",
                                           "org.kde.dolphin", "dolphin", "pcmanfm", "nemo", "caja"};
    return ids;
}

const std::vector<AppDeeplinkProfile::Preset>& AppDeeplinkProfile::presets() {
    static const std::vector<Preset> rows{
        {"com.microsoft.VSCode", "vscode://file/", "vscode://file//Users/me/Projects/myapp"},
        {"dev.zed.Zed", "", "/Users/me/Projects/myapp"},
        {"com.todesktop.230313mzl4w4u92", "cursor://file/", "cursor://file//Users/me/Projects/myapp"},
        {"com.sublimetext", "", "/Users/me/Projects/myapp"},
        {"com.apple.dt.Xcode", "", "/Users/me/Projects/MyApp.xcodeproj"},
        {"com.apple.Terminal", "", kTerminalPlaceholder},
        {"com.googlecode.iterm2", "", kTerminalPlaceholder},
        {"com.github.wez.wezterm", "", kTerminalPlaceholder},
        {"net.kovidgoyal.kitty", "", kTerminalPlaceholder},
        {"com.mitchellh.ghostty", "", kTerminalPlaceholder},
        {"com.apple.finder", "file://", "file:///Users/me/Projects/myapp"},
        {"com.github.GitHubClient", "", "~/Projects/myrepo"},
        {"com.torusknot.SourceTreeNotMAS", "", "~/Projects/myrepo"},
        {"com.canva.affinity", "", "/Users/me/Documents/design.afdesign"},
        {"com.tinyspeck.slackmacgap", "slack://", "https://myteam.slack.com/... or slack://channel?id=..."},
        {"com.hnc.Discord", "discord://", "https://discord.com/channels/... or discord://..."},
        {"com.microsoft.teams2", "msteams://", "https://teams.microsoft.com/l/... or msteams://..."},
        {"us.zoom.xos", "zoommtg://", "https://zoom.us/j/... or zoommtg://zoom.us/join?confno=..."},
        {"notion.id", "notion://", "https://notion.so/... or notion://..."},
        {"com.linear", "linear://", "https://linear.app/... or linear://..."},
        {"com.figma.Desktop", "figma://", "https://www.figma.com/... or figma://..."},
        {"net.shinyfrog.bear", "bear://", "bear://x-callback-url/open-note?id=..."},
        {"md.obsidian", "obsidian://", "obsidian://open?vault=MyVault&file=note"},
    };
    return rows;
}

const std::map<std::string, std::vector<std::string>>& AppDeeplinkProfile::webPrefixes() {
    static const std::map<std::string, std::vector<std::string>> prefixes{
        {"com.tinyspeck.slackmacgap", {"https://"}},
        {"com.hnc.Discord", {"https://discord.com/"}},
        {"com.microsoft.teams2", {"https://teams.microsoft.com/"}},
        {"notion.id", {"https://notion.so/", "https://www.notion.so/"}},
        {"com.figma.Desktop", {"https://www.figma.com/", "https://figma.com/"}},
        {"us.zoom.xos", {"https://"}},
        {"com.linear", {"https://linear.app/"}},
    };
    return prefixes;
}

AppDeeplinkProfile AppDeeplinkProfile::browserProfile() { return {"https://", "https://app.example.com/dashboard", {}}; }

std::optional<AppDeeplinkProfile> AppDeeplinkProfile::forBundleID(const std::optional<std::string>& bundleID,
                                                                  const ApplicationClassSource& classes) {
    if (!bundleID) return std::nullopt;
    for (const Preset& row : presets()) {
        if (!matchesRow(*bundleID, row.bundleID)) continue;
        const auto extra = webPrefixes().find(*bundleID);
        return AppDeeplinkProfile{row.schemePrefix, row.placeholder,
                                  extra == webPrefixes().end() ? std::vector<std::string>{} : extra->second};
    }
    if (isTerminalBundleID(*bundleID)) return std::nullopt;
    if (classes.browserApps().count(*bundleID) != 0) return browserProfile();
    return std::nullopt;
}

bool AppDeeplinkProfile::acceptsValue(std::string_view value, const std::string& schemePrefix,
                                      const std::vector<std::string>& extraPrefixes) {
    const std::string text = text::trimmedBlanks(value);
    if (text.empty()) return false;
    if (schemePrefix.empty()) return true;
    const std::size_t length = text::characterCount(text);
    for (const std::string& prefix : extraPrefixes) {
        if (text.starts_with(prefix) && length > text::characterCount(prefix)) return true;
    }
    if (schemePrefix == "https://" && text.starts_with("http://") && length > 7) return true;
    return text.starts_with(schemePrefix) && length > text::characterCount(schemePrefix);
}

bool AppDeeplinkProfile::isPathScheme(std::string_view schemePrefix) {
    return schemePrefix.empty() || endsWith(schemePrefix, "file/") || schemePrefix.find("file=") != std::string::npos ||
           schemePrefix.starts_with("file://");
}

bool AppDeeplinkProfile::isFolderOpeningApp(const std::string& bundleID, const ApplicationClassSource& classes) {
    return bundleID == "com.apple.finder" || classes.folderCapableApps().count(bundleID) != 0 ||
           classes.declaresEditorDocuments(bundleID);
}

namespace deeplink_field {

std::string iconName(std::string_view value, const std::optional<std::string>& bundleID,
                     const ApplicationClassSource& classes) {
    if (bundleID && isTerminalBundleID(*bundleID)) return "terminal";
    const std::string text = text::trimmedBlanks(value);
    if (text.starts_with("http://") || text.starts_with("https://")) return "globe";
    if (text.starts_with("/") || text.starts_with("~")) return "folder";
    if (text.starts_with("file://")) return "folder";
    if (!bundleID) return "link";
    if (const auto profile = AppDeeplinkProfile::forBundleID(bundleID, classes)) {
        if (AppDeeplinkProfile::isPathScheme(profile->schemePrefix)) return "folder";
        if (profile->schemePrefix.starts_with("https://") || profile->schemePrefix.starts_with("http://")) return "globe";
        return "link";
    }
    return AppDeeplinkProfile::isFolderOpeningApp(*bundleID, classes) ? "folder" : "link";
}

std::string placeholder(const std::optional<std::string>& bundleID, const ApplicationClassSource& classes) {
    if (const auto profile = AppDeeplinkProfile::forBundleID(bundleID, classes)) return profile->placeholder;
    if (AppDeeplinkProfile::isFolderOpeningApp(bundleID.value_or(""), classes)) return "/Users/me/Projects/myapp";
    return "URL or path";
}

bool acceptsPath(const std::optional<std::string>& bundleID, const ApplicationClassSource& classes) {
    const std::string key = bundleID.value_or("");
    if (isTerminalBundleID(key)) return false;
    if (const auto profile = AppDeeplinkProfile::forBundleID(bundleID, classes)) {
        return AppDeeplinkProfile::isPathScheme(profile->schemePrefix);
    }
    return AppDeeplinkProfile::isFolderOpeningApp(key, classes);
}

bool isExperimental(const std::string& bundleID, const ApplicationClassSource& classes) {
    if (isTerminalBundleID(bundleID)) return false;
    if (AppDeeplinkProfile::forBundleID(bundleID, classes)) return false;
    return AppDeeplinkProfile::isFolderOpeningApp(bundleID, classes);
}

bool hasDeeplinkSupport(std::string_view value, const std::optional<std::string>& bundleID,
                        const ApplicationClassSource& classes) {
    if (bundleID && (isTerminalBundleID(*bundleID) || AppDeeplinkProfile::forBundleID(bundleID, classes) ||
                     AppDeeplinkProfile::isFolderOpeningApp(*bundleID, classes))) {
        return true;
    }
    return !value.empty();
}

}  // namespace deeplink_field

}  // namespace quorvale
