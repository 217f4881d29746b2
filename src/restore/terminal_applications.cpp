// The terminals by id and by what their desktop entries say of them.
#include "restore/terminal_applications.h"

#include <algorithm>

namespace quorvale {

namespace {

// Decides whether a bundle id belongs to a terminal, first by its id and then by what the
// installed application declares. The prefix test here serves isTerminalBundleID, which tries it
// against each listed id. applicationKind looks the application up only when no listed id matches,
// so a listed terminal counts as one even when it is not installed.
bool isTerminalIdPrefixOf(std::string_view id, std::string_view bundleID) {
    // The dot after the id is what separates a variant from a stranger: "kitty.nightly" matches
    // "kitty", while "kitty-dev" does not.
    return bundleID == id || (bundleID.starts_with(id) && bundleID.size() > id.size() && bundleID[id.size()] == '.');
}

}  // namespace

const std::vector<std::string>& terminalBundleIDs() {
    static const std::vector<std::string> ids{
        "com.apple.Terminal", "com.googlecode.iterm2", "com.github.wez.wezterm", "net.kovidgoyal.kitty",
        "com.mitchellh.ghostty",
        // The same kind of program as Linux desktop entries name it.
        "xterm", "uxterm", "debian-xterm", "org.gnome.Terminal", "org.gnome.Console", "org.gnome.Ptyxis",
        "org.kde.konsole", "konsole", "xfce4-terminal", "org.xfce.terminal", "org.wezfurlong.wezterm", "kitty",
        "Alacritty", "foot", "com.gexperts.Tilix", "terminator", "lxterminal", "mate-terminal"};
    return ids;
}

bool isTerminalBundleID(std::string_view bundleID) {
    const auto& ids = terminalBundleIDs();
    return std::any_of(ids.begin(), ids.end(),
                       [&](const std::string& id) { return isTerminalIdPrefixOf(id, bundleID); });
}

bool saysTerminalEmulator(const InstalledApplication& application) {
    const auto& categories = application.categories;
    return std::find(categories.begin(), categories.end(), "TerminalEmulator") != categories.end();
}

ApplicationKind applicationKind(const std::string& bundleID, const Applications& applications) {
    if (isTerminalBundleID(bundleID)) return ApplicationKind::terminal;
    const auto installed = applications.installedApplication(bundleID);
    // Nothing installed gives none rather than other, so callers can tell an unknown id from an
    // application that is no terminal.
    if (!installed) return ApplicationKind::none;
    return saysTerminalEmulator(*installed) ? ApplicationKind::terminal : ApplicationKind::other;
}

bool isTerminalApplication(const std::string& bundleID, const Applications& applications) {
    return applicationKind(bundleID, applications) == ApplicationKind::terminal;
}

}  // namespace quorvale
