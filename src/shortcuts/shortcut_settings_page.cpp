// The Snaps page's groups, made from the snap positions' table, and its commands.
#include "shortcuts/shortcut_settings_page.h"

#include <algorithm>
#include <any>
#include <utility>

#include "logging/logging_service.h"
#include "platform/notification_names.h"
#include "platform/text.h"
#include "shortcuts/action_lookups.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_registry.h"
#include "shortcuts/shortcut_stores.h"
#include "shortcuts/unavailable_shortcuts.h"
#include "window/snap_position_table.h"
#include "window/window_snapping_service.h"

namespace quorvale {

namespace {

// The page's group of each of the table's groups.
const char* groupTitle(SnapPositionGroup group) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point at
    // a group added later; the return after the switch covers values outside the enumeration.
    switch (group) {
        case SnapPositionGroup::halves: return "Halves";
        case SnapPositionGroup::quarters: return "Quarters";
        case SnapPositionGroup::columnThirds:
        case SnapPositionGroup::twoThirds:
        case SnapPositionGroup::rowThirds: return "Thirds";
        case SnapPositionGroup::fullScreen:
        case SnapPositionGroup::centre: return "Other";
    }
    return "Other";
}

// Makes the groups in one pass, opening a new one only when the title differs from the last
// group's. Rows of columnThirds, twoThirds and rowThirds that follow one another therefore share a
// single "Thirds". Only the last title is compared, so a title that came back after a different
// one would start a second group of the same name.
std::vector<ShortcutSettingsGroup> makeGroups() {
    std::vector<ShortcutSettingsGroup> groups;
    auto groupNamed = [&groups](const std::string& title) -> ShortcutSettingsGroup& {
        // The reference returned points into the vector, and a later push_back may move its
        // elements, so it must not be kept across the opening of another group.
        if (groups.empty() || groups.back().title != title) groups.push_back({title, {}});
        return groups.back();
    };
    // The table lists its rows by group already.
    for (const SnapPositionRow& row : snapPositionRows()) {
        groupNamed(groupTitle(row.group)).entries.push_back({row.title, row.name()});
    }
    // Continues the table's "Other" if that is the last group and opens it otherwise. The display
    // moves are not taken from the table, so they are added here, previous before next.
    ShortcutSettingsGroup& other = groupNamed("Other");
    for (const ShortcutName* move : {&ShortcutName::moveToPreviousDisplay(), &ShortcutName::moveToNextDisplay()}) {
        other.entries.push_back({actionTitle(move->rawValue()), move->rawValue()});
    }
    return groups;
}

bool isDisplayMove(const std::string& action) {
    return action == ShortcutName::moveToNextDisplay().rawValue() ||
           action == ShortcutName::moveToPreviousDisplay().rawValue();
}

}  // namespace

ShortcutSettingsPage::ShortcutSettingsPage(ShortcutSettingsPageParts parts)
    : parts_(std::move(parts)), storedViewStyle_(parts_.defaults, viewStyleKey, ViewStyle::list) {
    // The migrations run before the view style is read and before the observer is added: the read
    // sees what they stored, and the changes they post do not move this page's version.
    if (parts_.runMigrations) parts_.runMigrations();
    viewStyle.set(storedViewStyle_.read());
    changeObserver_ =
        parts_.notifications.addObserver(notification_names::shortcutByNameDidChange, [this](const Notification& n) {
            // A bulk action can change all 21 names; it moves the version once itself, so the
            // single changes are not counted as well.
            if (inBulkAction_) return;
            const auto it = n.userInfo.find("name");
            // The pointer form of any_cast gives null for a value of another type instead of
            // throwing, so a notification without a usable name is ignored.
            const auto* raw = it == n.userInfo.end() ? nullptr : std::any_cast<std::string>(&it->second);
            // The page's own shortcuts are exactly those with a try-it button.
            if (raw && canTryIt(*raw)) shortcutsVersion.set(*shortcutsVersion + 1);
        });
}

const std::vector<ShortcutSettingsGroup>& ShortcutSettingsPage::groups() {
    // Made at the first call and shared by every page after that, so the references handed out
    // outlive any one page.
    static const std::vector<ShortcutSettingsGroup> made = makeGroups();
    return made;
}

std::vector<ShortcutName> ShortcutSettingsPage::entryNames() {
    std::vector<ShortcutName> names;
    for (const ShortcutSettingsGroup& group : groups()) {
        // The result is dereferenced unchecked: every entry's action must have a shortcut name, so
        // a new row in the table needs one too.
        for (const ShortcutSettingsEntry& entry : group.entries) names.push_back(*shortcutNameForAction(entry.action));
    }
    return names;
}

std::vector<ShortcutSettingsGroup> ShortcutSettingsPage::visibleGroups() const {
    const std::string& filter = *searchText;
    if (filter.empty()) return groups();
    std::vector<ShortcutSettingsGroup> visible;
    for (const ShortcutSettingsGroup& group : groups()) {
        ShortcutSettingsGroup kept{group.title, {}};
        for (const ShortcutSettingsEntry& entry : group.entries) {
            if (text::containsIgnoringCase(entry.title, filter)) kept.entries.push_back(entry);
        }
        if (!kept.entries.empty()) visible.push_back(std::move(kept));
    }
    return visible;
}

std::string ShortcutSettingsPage::noResultsMessage() const { return "No snaps match \"" + *searchText + "\"."; }

void ShortcutSettingsPage::toggleViewStyle() { viewStyle.set(storedViewStyle_.toggled(*viewStyle)); }

// Works from entryNames, not visibleGroups, so a filter of "left" still clears all the entries.
// The flag spans just the bridge's call, and the one version change follows once both stores are
// done.
void ShortcutSettingsPage::clearAll() {
    inBulkAction_ = true;
    parts_.bridge.clearShortcuts(entryNames());
    inBulkAction_ = false;
    shortcutsVersion.set(*shortcutsVersion + 1);
    // The tray menu shows these shortcuts; the bridge leaves telling it to
    // whoever changes many at once.
    parts_.notifications.post(notification_names::refreshStatusMenu);
}

void ShortcutSettingsPage::resetAllShortcuts() {
    inBulkAction_ = true;
    parts_.bridge.resetToDefaults(entryNames());
    inBulkAction_ = false;
    // Rebinding comes before the version moves, so whatever is redrawn for the new version, such
    // as unavailableNotices, reads the registration results of the fresh binding.
    if (parts_.refreshShortcuts) parts_.refreshShortcuts();
    shortcutsVersion.set(*shortcutsVersion + 1);
    parts_.notifications.post(notification_names::refreshStatusMenu);
}

// The change observer uses this as its test of membership too: an action added to the page must
// pass here, or changes of its shortcut leave shortcutsVersion where it is.
bool ShortcutSettingsPage::canTryIt(const std::string& action) {
    return shortcutPositionForAction(action).has_value() || isDisplayMove(action);
}

ShortcutName ShortcutSettingsPage::rowShortcutName(const std::string& action) {
    return shortcutNameForAction(action).value_or(ShortcutName::leftHalf());
}

namespace {

const LoggingService::LogCategory& rowCategory() {
    static const LoggingService::LogCategory category("shortcuts");
    return category;
}

std::string combinationText(const std::optional<Shortcut>& value) {
    // Two different cases stay apart in the log: "none" means no shortcut at all, "(no text)" a
    // shortcut that displayString cannot put into words.
    if (!value) return "none";
    return ShortcutConverter::displayString(*value).value_or("(no text)");
}

}  // namespace

void ShortcutSettingsPage::rowAppeared(const ShortcutSettingsEntry& entry) const {
    const LoggingService& log = parts_.logger;
    const ShortcutName name = rowShortcutName(entry.action);
    const std::string which = "'" + entry.title + "' (" + entry.action + ")";
    log.debug([&] { return "ShortcutSettingsRow appeared for " + which + " using shortcutName: " + name.rawValue(); },
              rowServiceName, rowCategory());
    if (const std::optional<Shortcut> stored = parts_.registry.getShortcut(name)) {
        log.debug([&] { return "Found existing shortcut for '" + entry.title + "': " + combinationText(stored); },
                  rowServiceName, rowCategory());
    } else {
        log.debug([&] { return "No existing shortcut found for " + which; }, rowServiceName, rowCategory());
    }
    // The registry cannot take one handler back: each name gets one per
    // page, not one per rebuild of its rows (the filter rebuilds them at
    // every key), and a rebinding of all shortcuts drops them.
    if (!diagnosed_.insert(name.rawValue()).second) return;
    log.debug([&] { return "Registering onKeyDown handler for " + which; }, rowServiceName, rowCategory());
    // The handler outlives this call, so it copies the name and the text instead of referring to
    // the entry. It does not capture the page, but it does hold references to the logger and the
    // registry, which must outlive the registration.
    parts_.registry.onKeyDown(name, [&log, &registry = parts_.registry, name, which] {
        log.debug([&] { return "onKeyDown triggered for " + which; }, rowServiceName, rowCategory());
        // Looked up at the press, not at registration, so the line shows the combination held at
        // that moment.
        if (const std::optional<Shortcut> current = registry.getShortcut(name)) {
            log.debug([&] { return "Current shortcut: " + combinationText(current); }, rowServiceName,
                      rowCategory());
        }
    });
}

void ShortcutSettingsPage::rowShortcutChanged(const ShortcutSettingsEntry& entry,
                                              const std::optional<Shortcut>& value) const {
    const LoggingService& log = parts_.logger;
    const std::string which = "'" + entry.title + "' (" + entry.action + ")";
    log.debug([&] { return "DIRECT CALLBACK: Shortcut changed for " + which; }, rowServiceName, rowCategory());
    log.debug([&] { return "DIRECT CALLBACK: New value: " + combinationText(value); }, rowServiceName, rowCategory());
    log.debug([&] { return "Shortcut changed for '" + entry.title + "'"; }, rowServiceName, rowCategory());
    // Clearing a shortcut thus logs four lines: the callback, "New value: none", the change and
    // this removal.
    if (!value) log.debug([&] { return "Shortcut removed for '" + entry.title + "'"; }, rowServiceName, rowCategory());
    if (entry.action == ShortcutName::saveWorkspace().rawValue()) {
        log.debug("New Workspace shortcut changed, posting menu refresh notification", rowServiceName, rowCategory());
        parts_.notifications.post(notification_names::refreshStatusMenu);
    }
}

std::function<void()> ShortcutSettingsPage::tryItAction(const std::string& action) const {
    // The application is asked for when the action is made, not when it is pressed, so a function
    // kept for later still acts on the application of that earlier moment.
    const std::optional<RunningApplication> app =
        parts_.previousFrontmostApp ? parts_.previousFrontmostApp() : std::nullopt;
    if (!app) return {};
    WindowSnappingService& snapping = parts_.snapping;
    if (const auto position = shortcutPositionForAction(action)) {
        // Position and application are copied into the function; the snapping service is held by
        // reference and must outlive it.
        return [&snapping, position = *position, app = *app] { snapping.snapWindowForApp(position, app); };
    }
    if (isDisplayMove(action)) {
        // Past isDisplayMove just two actions are possible, so false here means the previous
        // display.
        const bool next = action == ShortcutName::moveToNextDisplay().rawValue();
        return [&snapping, next, app = *app] { snapping.moveWindowForApp(app, next); };
    }
    return {};
}

std::string ShortcutSettingsPage::entryTitle(const ShortcutName& name) { return actionTitle(name.rawValue()); }

std::vector<std::string> ShortcutSettingsPage::unavailableNotices() const {
    const std::vector<ShortcutName> names = entryNames();
    std::vector<std::string> lines = unavailableShortcutNotices(
        parts_.registry, names, &ShortcutSettingsPage::entryTitle, UnavailableNoticeStyle::window);
    // The advice fits only combinations held by another program, so other reasons for a notice do
    // not bring it up. It is added once, however many names are taken.
    const bool heldElsewhere = std::any_of(names.begin(), names.end(), [this](const ShortcutName& name) {
        return parts_.registry.registrationResult(name) == HotKeys::Result::taken;
    });
    if (heldElsewhere) lines.emplace_back(heldElsewhereWayOut);
    return lines;
}

bool ShortcutSettingsPage::isUnavailable(const ShortcutSettingsEntry& entry) const {
    // An action without a shortcut name counts as available; it does not fall back to leftHalf as
    // rowShortcutName does, which would mark the row for another entry's trouble.
    const std::optional<ShortcutName> name = shortcutNameForAction(entry.action);
    return name && unavailableShortcutReason(parts_.registry, *name, &ShortcutSettingsPage::entryTitle);
}

}  // namespace quorvale
