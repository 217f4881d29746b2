// The deeplink presets and prefixes per application, the known browsers and file managers, and the field predicates.
#include "deeplinks/app_deeplink_profile.h"

#include <algorithm>

#include "deeplinks/deeplink_entries.h"
#include "platform/applications.h"
#include "platform/text.h"

namespace quorvale {

namespace {

// Compares the tail, with the size check first so that a text shorter than the suffix is a plain
// false and the subtraction cannot wrap around.
bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// A row stands for its own id and for ids that continue it after a dot: "com.sublimetext" takes in
// "com.sublimetext.4" but not "com.sublimetextra". The size comparison guards the index of the
// character after the row's text. Case counts.
bool matchesRow(std::string_view bundleID, std::string_view row) {
    return bundleID == row || (bundleID.starts_with(row) && bundleID.size() > row.size() && bundleID[row.size()] == '.');
}

// Shared by the terminal rows of the common table, whose field takes a folder or a shell command
// alike.
constexpr const char* kTerminalPlaceholder = "~/Projects/myapp (or any shell command)";

// The desktop-entry and Flatpak ids of the same applications on Linux, with
// their placeholders' paths under a Linux home. Tried before the common rows,
// so that "com.sublimetext.three" gets a Linux placeholder rather than the
// "com.sublimetext" row's.
const std::vector<AppDeeplinkProfile::Preset>& linuxProfilePresets() {
    // Built on the first call and kept for the life of the program, so callers may hold references
    // and pointers to the rows. The first matching row wins, so a longer dotted id has to stand
    // before a shorter one that it continues.
    static const std::vector<AppDeeplinkProfile::Preset> rows{
        {"code", "vscode://file/", "vscode://file//home/me/Projects/myapp"},
        {"com.visualstudio.code", "vscode://file/", "vscode://file//home/me/Projects/myapp"},
        {"code-oss", "vscode://file/", "vscode://file//home/me/Projects/myapp"},
        {"cursor", "cursor://file/", "cursor://file//home/me/Projects/myapp"},
        {"sublime_text", "", "/home/me/Projects/myapp"},
        {"com.sublimetext.three", "", "/home/me/Projects/myapp"},
        {"io.github.shiftey.Desktop", "", "~/Projects/myrepo"},
        {"com.slack.Slack", "slack://", "https://myteam.slack.com/... or slack://channel?id=..."},
        {"slack", "slack://", "https://myteam.slack.com/... or slack://channel?id=..."},
        {"com.discordapp.Discord", "discord://", "https://discord.com/channels/... or discord://..."},
        {"discord", "discord://", "https://discord.com/channels/... or discord://..."},
        {"us.zoom.Zoom", "zoommtg://", "https://zoom.us/j/... or zoommtg://zoom.us/join?confno=..."},
        {"Zoom", "zoommtg://", "https://zoom.us/j/... or zoommtg://zoom.us/join?confno=..."},
        {"obsidian", "obsidian://", "obsidian://open?vault=MyVault&file=note"},
    };
    return rows;
}

// False for an application that is not installed. The category has to match a listed one in full,
// case included.
bool saysCategory(const std::optional<InstalledApplication>& installed, std::string_view category) {
    return installed && std::find(installed->categories.begin(), installed->categories.end(), category) !=
                            installed->categories.end();
}

}  // namespace

bool DesktopApplicationClasses::isTerminal(const std::string& bundleID) const {
    return isTerminalApplication(bundleID, applications_);
}

// The temporary object is gone when this returns, but the set is a static inside the called
// function, so the reference stays valid.
const std::set<std::string>& DesktopApplicationClasses::browserApps() const {
    return KnownApplicationClasses().browserApps();
}

const std::set<std::string>& DesktopApplicationClasses::folderCapableApps() const {
    return KnownApplicationClasses().folderCapableApps();
}

// Known ids are settled without asking the registry. Other ids count if their installed entry says
// so, which means that browserApps() alone can miss a browser this accepts; ask here about a
// single application. An empty id is never looked up.
bool DesktopApplicationClasses::isBrowser(const std::string& bundleID) const {
    if (browserApps().count(bundleID) != 0) return true;
    return !bundleID.empty() && saysCategory(applications_.installedApplication(bundleID), "WebBrowser");
}

bool DesktopApplicationClasses::isFolderCapable(const std::string& bundleID) const {
    if (folderCapableApps().count(bundleID) != 0) return true;
    return !bundleID.empty() && saysCategory(applications_.installedApplication(bundleID), "FileManager");
}

// One lookup serves both category tests. An application that is not installed gives false through
// saysCategory.
bool DesktopApplicationClasses::declaresEditorDocuments(const std::string& bundleID) const {
    if (bundleID.empty()) return false;
    const auto installed = applications_.installedApplication(bundleID);
    return saysCategory(installed, "TextEditor") || saysCategory(installed, "IDE");
}

// Looked up by whole id, unlike the preset rows: "firefox.beta" would not count as "firefox".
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

// An empty scheme prefix has a meaning: acceptsValue then takes any text that is not blank, and
// isPathScheme treats the field as holding a path. Terminal rows have it too, which is why the
// predicates below ask about terminals before they look at a profile.
const std::vector<AppDeeplinkProfile::Preset>& AppDeeplinkProfile::presets() {
    static const std::vector<Preset> rows{
        {"com.microsoft.VSCode", "vscode://file/", "vscode://file//home/me/Projects/myapp"},
        {"dev.zed.Zed", "", "/home/me/Projects/myapp"},
        {"com.todesktop.230313mzl4w4u92", "cursor://file/", "cursor://file//home/me/Projects/myapp"},
        {"com.sublimetext", "", "/home/me/Projects/myapp"},
        {"com.apple.dt.Xcode", "", "/home/me/Projects/MyApp.xcodeproj"},
        {"com.apple.Terminal", "", kTerminalPlaceholder},
        {"com.googlecode.iterm2", "", kTerminalPlaceholder},
        {"com.github.wez.wezterm", "", kTerminalPlaceholder},
        {"net.kovidgoyal.kitty", "", kTerminalPlaceholder},
        {"com.mitchellh.ghostty", "", kTerminalPlaceholder},
        {"com.apple.finder", "file://", "file:///home/me/Projects/myapp"},
        {"com.github.GitHubClient", "", "~/Projects/myrepo"},
        {"com.torusknot.SourceTreeNotMAS", "", "~/Projects/myrepo"},
        {"com.canva.affinity", "", "/home/me/Documents/design.afdesign"},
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

// The Linux ids are repeated here because forBundleID looks up the application's own id, not the
// id of the row it matched. A new row that should also take web addresses needs an entry for each
// such id.
const std::map<std::string, std::vector<std::string>>& AppDeeplinkProfile::webPrefixes() {
    static const std::map<std::string, std::vector<std::string>> prefixes{
        {"com.tinyspeck.slackmacgap", {"https://"}},
        {"com.hnc.Discord", {"https://discord.com/"}},
        {"com.microsoft.teams2", {"https://teams.microsoft.com/"}},
        {"notion.id", {"https://notion.so/", "https://www.notion.so/"}},
        {"com.figma.Desktop", {"https://www.figma.com/", "https://figma.com/"}},
        {"us.zoom.xos", {"https://"}},
        {"com.linear", {"https://linear.app/"}},
        {"com.slack.Slack", {"https://"}},
        {"slack", {"https://"}},
        {"com.discordapp.Discord", {"https://discord.com/"}},
        {"discord", {"https://discord.com/"}},
        {"us.zoom.Zoom", {"https://"}},
        {"Zoom", {"https://"}},
    };
    return prefixes;
}

AppDeeplinkProfile AppDeeplinkProfile::browserProfile() { return {"https://", "https://app.example.com/dashboard", {}}; }

std::optional<AppDeeplinkProfile> AppDeeplinkProfile::forBundleID(const std::optional<std::string>& bundleID,
                                                                  const ApplicationClassSource& classes) {
    if (!bundleID) return std::nullopt;
    // Presets come before any question to the class source, so an id with a row gets that row's
    // profile even when it is also a terminal or a browser.
    for (const auto* rows : {&linuxProfilePresets(), &presets()}) {
        for (const Preset& row : *rows) {
            if (!matchesRow(*bundleID, row.bundleID)) continue;
            const auto extra = webPrefixes().find(*bundleID);
            return AppDeeplinkProfile{row.schemePrefix, row.placeholder,
                                      extra == webPrefixes().end() ? std::vector<std::string>{} : extra->second};
        }
    }
    // Asked before the browser test, so an application that counts as both gets no web profile.
    if (classes.isTerminal(*bundleID)) return std::nullopt;
    if (classes.isBrowser(*bundleID)) return browserProfile();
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

// The Finder is named here because the known folder-capable ids do not include it. The editor test
// can add something only with a source that reads installed applications; the fixed catalogue
// answers false.
bool AppDeeplinkProfile::isFolderOpeningApp(const std::string& bundleID, const ApplicationClassSource& classes) {
    return bundleID == "com.apple.finder" || classes.isFolderCapable(bundleID) ||
           classes.declaresEditorDocuments(bundleID);
}

namespace deeplink_field {

std::string iconName(std::string_view value, const std::optional<std::string>& bundleID,
                     const ApplicationClassSource& classes) {
    // Has to come first: a terminal's preset has an empty prefix, which would otherwise end up as
    // "folder".
    if (bundleID && classes.isTerminal(*bundleID)) return "terminal";
    const std::string text = text::trimmedBlanks(value);
    // What was typed outranks the application, so an https address in Slack's field shows the
    // globe although its profile would give "link".
    if (text.starts_with("http://") || text.starts_with("https://")) return "globe";
    if (text.starts_with("/") || text.starts_with("~")) return "folder";
    if (text.starts_with("file://")) return "folder";
    // Without an id the text alone decides. Returning here also keeps the dereference at the end
    // valid.
    if (!bundleID) return "link";
    if (const auto profile = AppDeeplinkProfile::forBundleID(bundleID, classes)) {
        if (AppDeeplinkProfile::isPathScheme(profile->schemePrefix)) return "folder";
        if (profile->schemePrefix.starts_with("https://") || profile->schemePrefix.starts_with("http://")) return "globe";
        return "link";
    }
    // Reached without a profile, for instance by "org.gnome.Nautilus", which has no preset but is
    // a known file manager and so gets the folder.
    return AppDeeplinkProfile::isFolderOpeningApp(*bundleID, classes) ? "folder" : "link";
}

// A missing id becomes an empty one, which neither class source here counts as a folder opener, so
// the general text is shown.
std::string placeholder(const std::optional<std::string>& bundleID, const ApplicationClassSource& classes) {
    if (const auto profile = AppDeeplinkProfile::forBundleID(bundleID, classes)) return profile->placeholder;
    if (AppDeeplinkProfile::isFolderOpeningApp(bundleID.value_or(""), classes)) return "/home/me/Projects/myapp";
    return "URL or path";
}

bool acceptsPath(const std::optional<std::string>& bundleID, const ApplicationClassSource& classes) {
    const std::string key = bundleID.value_or("");
    // Terminals are turned away before the profile lookup, since the empty prefix in their rows
    // would read as a path scheme.
    if (classes.isTerminal(key)) return false;
    if (const auto profile = AppDeeplinkProfile::forBundleID(bundleID, classes)) {
        return AppDeeplinkProfile::isPathScheme(profile->schemePrefix);
    }
    return AppDeeplinkProfile::isFolderOpeningApp(key, classes);
}

// True for an application that is merely recognised as a folder opener or editor, with no preset
// or browser profile. "thunar" can qualify; the Finder cannot, because it has a row.
bool isExperimental(const std::string& bundleID, const ApplicationClassSource& classes) {
    if (classes.isTerminal(bundleID)) return false;
    if (AppDeeplinkProfile::forBundleID(bundleID, classes)) return false;
    return AppDeeplinkProfile::isFolderOpeningApp(bundleID, classes);
}

// A recognised application has support even with an empty field. For others, or with no id, any
// text counts, and it is not trimmed or checked as acceptsValue would do.
bool hasDeeplinkSupport(std::string_view value, const std::optional<std::string>& bundleID,
                        const ApplicationClassSource& classes) {
    if (bundleID && (classes.isTerminal(*bundleID) || AppDeeplinkProfile::forBundleID(bundleID, classes) ||
                     AppDeeplinkProfile::isFolderOpeningApp(*bundleID, classes))) {
        return true;
    }
    return !value.empty();
}

}  // namespace deeplink_field

}  // namespace quorvale
