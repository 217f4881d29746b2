// The Snaps settings page's rules: its groups of window shortcuts, the filter, list or grid, Clear All, Reset to Defaults, try-it and the notice of shortcuts it cannot hold.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/applications.h"
#include "platform/notification_center.h"
#include "platform/published.h"
#include "shortcuts/shortcut_name.h"
#include "ui/stored_view_style.h"

namespace quorvale {

class LoggingService;
class ShortcutRegistry;
class ShortcutRegistryBridge;
struct Shortcut;
class UserDefaults;
class WindowSnappingService;

// One window shortcut of the page: what it is called there and its action.
struct ShortcutSettingsEntry {
    std::string title;
    std::string action;

    friend bool operator==(const ShortcutSettingsEntry&, const ShortcutSettingsEntry&) = default;
};

struct ShortcutSettingsGroup {
    std::string title;
    std::vector<ShortcutSettingsEntry> entries;

    friend bool operator==(const ShortcutSettingsGroup&, const ShortcutSettingsGroup&) = default;
};

struct ShortcutSettingsPageParts {
    ShortcutRegistry& registry;
    ShortcutRegistryBridge& bridge;
    UserDefaults& defaults;
    NotificationCenter& notifications;
    // The rows' debug lines.
    LoggingService& logger;
    // The window the try-it buttons act on belongs to this application.
    WindowSnappingService& snapping;
    // The last application other than this program that was frontmost, or
    // none before the user has left this program.
    std::function<std::optional<RunningApplication>()> previousFrontmostApp;
    // Takes every shortcut handler away and binds everything afresh.
    std::function<void()> refreshShortcuts;
    // The shortcut stores' one-time migrations, asked for at each showing.
    std::function<void()> runMigrations = {};
};

// What the Snaps page shows and does: the 21 window shortcuts (the named snap
// positions and the two display moves) in the groups "Halves", "Quarters",
// "Thirds" and "Other", narrowed by a filter on their titles, as a list or a
// grid of cards (stored under "hotkeysViewStyle"). Clear All and Reset to
// Defaults act on all 21, whatever the filter shows, and on nothing else.
//
// Main thread only.
class ShortcutSettingsPage {
public:
    static constexpr const char* viewStyleKey = "hotkeysViewStyle";
    static constexpr const char* rowServiceName = "ShortcutSettingsRow";
    static constexpr const char* filterPlaceholder = "Filter snaps\u2026";
    using ViewStyle = quorvale::ViewStyle;

    // Runs the migrations: the page is made at each showing.
    explicit ShortcutSettingsPage(ShortcutSettingsPageParts parts);
    ShortcutSettingsPage(const ShortcutSettingsPage&) = delete;
    ShortcutSettingsPage& operator=(const ShortcutSettingsPage&) = delete;

    const ShortcutSettingsPageParts& parts() const { return parts_; }

    // Every group with every entry, in order, built from the snap positions'
    // table.
    static const std::vector<ShortcutSettingsGroup>& groups();
    // The 21 entries' shortcut names, in the groups' order.
    static std::vector<ShortcutName> entryNames();
    // What the page calls the entry bound to `name` ("Left Half"), and any
    // other predefined name as the windows title it; the raw name for one
    // that is neither.
    static std::string entryTitle(const ShortcutName& name);

    // Used exactly as typed: not trimmed, and blanks are a real filter.
    Published<std::string> searchText{""};
    // Read from the user defaults when the page is made: "grid" is the grid,
    // anything else the list.
    Published<ViewStyle> viewStyle{ViewStyle::list};
    // Moves at every change of one of the page's shortcuts, and once for
    // each bulk action, after it has finished.
    Published<std::uint64_t> shortcutsVersion{0};

    // The groups with the entries whose title contains the filter, ignoring
    // case; groups left empty are dropped.
    std::vector<ShortcutSettingsGroup> visibleGroups() const;
    bool hasResults() const { return !visibleGroups().empty(); }
    // No snaps match "<filter>".
    std::string noResultsMessage() const;

    void toggleViewStyle();
    // Every one of the 21 loses its combination, as one change.
    void clearAll();
    // Every one of the 21 gets its default back (those without one stay
    // without), as one change; then the shortcuts are bound afresh and the
    // status menu told once.
    void resetAllShortcuts();

    // Whether the entry gets a try-it button: the snap positions and the
    // display moves.
    static bool canTryIt(const std::string& action);
    // What a try-it press does now: the action, in a task, on the focused
    // window of the application the user worked in before; none while there
    // is no such application (the button is then disabled).
    std::function<void()> tryItAction(const std::string& action) const;

    // The shortcut name an entry's recorder is bound to: its action's, else
    // leftHalf's.
    static ShortcutName rowShortcutName(const std::string& action);
    // A row's debug lines, under "ShortcutSettingsRow" in "shortcuts": what
    // it holds when it is shown (with a key-down handler that logs each
    // press of its shortcut), and what its recorder stored or cleared. A
    // change of "saveWorkspace" also refreshes the status menu, which shows
    // that shortcut.
    void rowAppeared(const ShortcutSettingsEntry& entry) const;
    void rowShortcutChanged(const ShortcutSettingsEntry& entry, const std::optional<Shortcut>& value) const;

    // One line per combination of the page that another program holds, the
    // keyboard cannot type or another name keeps, for the page's notice, naming the entries
    // by their titles ("Left Half: Ctrl+Alt+Left is used by another program"),
    // and where another program holds one, heldElsewhereWayOut last.
    std::vector<std::string> unavailableNotices() const;
    // What a user can do about combinations another program holds: the ways
    // the README gives (stock openbox holds Ctrl+Alt+Left and the others).
    static constexpr const char* heldElsewhereWayOut =
        "Record other keys for these below, or free them in the program that holds them (often the window "
        "manager: openbox keeps its keys in ~/.config/openbox/rc.xml) and start Quorvale again.";
    // Whether the entry's combination is one of those: its row must not look
    // like one that works.
    bool isUnavailable(const ShortcutSettingsEntry& entry) const;

private:
    ShortcutSettingsPageParts parts_;
    StoredViewStyle storedViewStyle_;
    bool inBulkAction_ = false;
    // The names whose rows' diagnostic key-down handler is in place.
    mutable std::set<std::string> diagnosed_;
    ObserverToken changeObserver_;
};

}  // namespace quorvale
