// The status menu's sections: window management, workspaces, create, app and quit, with their icons and held shortcuts.
#include "shell/status_menu_builder.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/user_defaults.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_name.h"
#include "shortcuts/shortcut_registry.h"
#include "ui/own_icons.h"
#include "window/snap_position_table.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

// An own name gets the program's template image, or the placeholder when it
// does not load; any other name is a system symbol, or nothing.
MenuIcon statusMenuIcon(const std::string& name, const std::string& description) {
    // This one lookup decides both where the image comes from and what happens when it is missing.
    // An own icon that is not listed in customIconNames is treated as a system symbol.
    const bool own = customIconNames().contains(name);
    return MenuIcon{name, own, description, own ? MenuIcon::Fallback::placeholder : MenuIcon::Fallback::nothing};
}

MenuItem plainItem(std::string title, StatusMenuAction action, const std::string& iconName) {
    MenuItem item;
    item.title = std::move(title);
    item.action = action;
    // Uses item.title for the description because title has been moved from by now.
    item.icon = statusMenuIcon(iconName, item.title);
    return item;
}

// The saved workspaces' own window: their cards, import and export.
MenuItem manageWorkspacesItem() {
    return plainItem("Manage Workspaces...", StatusMenuAction::openWorkspaceManager, "MacWindowStack");
}

}  // namespace

// The services in Parts are references, so copying or moving it does not copy them; they must
// outlive the builder and any submenu it has made.
StatusMenuBuilder::StatusMenuBuilder(Parts parts) : parts_(std::move(parts)) {}

bool StatusMenuBuilder::showsWindowManagementSection() const {
    // A setting that was never stored counts as on, which boolValue alone could not express. The
    // hide switch is separate and wins: on or unset with hide set gives no section, and off gives
    // none either way.
    const bool enabled = !parts_.defaults.contains(windowManagementEnabledKey) ||
                         parts_.defaults.boolValue(windowManagementEnabledKey);
    return enabled && !parts_.defaults.boolValue(hideWindowManagementMenuItemsKey);
}

// The calls set the order of the menu. Each section appends its own separators, so leaving one
// out, as with window management here or an empty workspace list, takes its separators with it.
Menu StatusMenuBuilder::buildStatusMenu(const UpdateState& update) {
    Menu menu;
    if (showsWindowManagementSection()) addWindowManagementSection(menu);
    addWorkspacesSection(menu);
    addCreateSection(menu);
    addAppSection(menu, update);
    return menu;
}

// Consults none of the workspaces, settings or update state; the registry is read for the quit
// item's shortcut.
Menu StatusMenuBuilder::buildPermissionMissingMenu() {
    Menu menu;
    MenuItem grant;
    grant.title = "No Window Manager Found...";
    grant.action = StatusMenuAction::requestPermissions;
    menu.push_back(std::move(grant));
    menu.push_back(MenuItem::separatorItem());
    menu.push_back(plainItem("About Quorvale", StatusMenuAction::openAbout, "Info"));
    menu.push_back(plainItem("Help", StatusMenuAction::openHelp, "Question"));
    menu.push_back(MenuItem::separatorItem());
    menu.push_back(makeQuitMenuItem());
    return menu;
}

void StatusMenuBuilder::showHeldShortcut(MenuItem& item, const ShortcutName& name) {
    // Cleared first, so an item ends with no text when nothing is held, whatever it carried
    // before. A combination that has no display string also leaves it empty.
    item.shortcutText.clear();
    if (const auto held = parts_.registry.heldShortcut(name)) {
        item.shortcutText = ShortcutConverter::displayString(*held).value_or("");
    }
}

void StatusMenuBuilder::addWindowManagementSection(Menu& menu) {
    for (const SnapPositionRow& row : snapPositionRows()) {
        // A row without a menu icon is left out whole: skipping here also drops the separator that
        // would follow it.
        if (row.menuIcon == nullptr) continue;
        // The item carries just the action; StatusMenuActions::perform turns it back into a
        // position with snapPositionFor, so the two mappings must agree.
        MenuItem item = plainItem(row.title, snapActionFor(row.position), row.menuIcon);
        showHeldShortcut(item, ShortcutName(row.name(), row.defaultCombination));
        menu.push_back(std::move(item));
        if (row.separatorAfterInMenu) menu.push_back(MenuItem::separatorItem());
    }
    // The display moves are not snap positions and have no row in the table, so they are added by
    // hand after it.
    MenuItem previous = plainItem("Previous Display", StatusMenuAction::moveWindowToPreviousDisplay, "PreviousDisplay");
    showHeldShortcut(previous, ShortcutName::moveToPreviousDisplay());
    menu.push_back(std::move(previous));
    MenuItem next = plainItem("Next Display", StatusMenuAction::moveWindowToNextDisplay, "NextDisplay");
    showHeldShortcut(next, ShortcutName::moveToNextDisplay());
    menu.push_back(std::move(next));
    menu.push_back(MenuItem::separatorItem());
}

MenuItem StatusMenuBuilder::workspaceItem(const Workspace& workspace, MenuIcon::Fallback iconFallback) {
    // An empty function gives no reason, so the workspace stays available.
    const auto reason = parts_.displayChangeReason ? parts_.displayChangeReason(workspace) : std::nullopt;
    MenuItem item;
    item.title = workspace.name;
    // A reason changes three things together: the action becomes none, the item is disabled and
    // the icon turns to the warning. The text of the reason is not put on the item.
    item.action = reason ? StatusMenuAction::none : StatusMenuAction::restoreSavedWorkspace;
    item.enabled = !reason;
    const std::string iconName = reason ? "Warning" : "MacWindow";
    if (iconFallback == MenuIcon::Fallback::placeholder) {
        item.icon = statusMenuIcon(iconName, item.title);
    } else {
        // Loaded directly by name: no description, and no placeholder when
        // the image is missing.
        item.icon = MenuIcon{iconName, true, {}, MenuIcon::Fallback::nothing};
    }
    // Workspace shortcuts are named by id, so one without an id shows none.
    if (workspace.id) showHeldShortcut(item, ShortcutName::workspace(*workspace.id));
    // The item carries the workspace itself, which perform reads back with get_if<Workspace>. A
    // restore therefore uses the workspace as it stood when the menu was built.
    item.representedObject = workspace;
    return item;
}

MenuItem StatusMenuBuilder::makeWorkspaceMenuItem(const Workspace& workspace) {
    return workspaceItem(workspace, MenuIcon::Fallback::placeholder);
}

void StatusMenuBuilder::addWorkspacesSection(Menu& menu) {
    const auto workspaces = parts_.workspaces.workspacesForActiveSpace();
    // Without workspaces the section adds nothing at all, neither its header nor its closing
    // separator.
    if (workspaces.empty()) return;

    MenuItem header;
    header.title = "Workspaces";
    menu.push_back(std::move(header));

    // With 6 workspaces all stand here directly. With 7, the first six do and the seventh goes to
    // the submenu.
    if (workspaces.size() <= directWorkspaceLimit) {
        for (const auto& workspace : workspaces) menu.push_back(workspaceItem(workspace, MenuIcon::Fallback::nothing));
    } else {
        // Prepared before the direct items but pushed after them, so it ends the list.
        MenuItem more;
        more.title = "More Workspaces";
        more.icon = statusMenuIcon("ellipsis.circle", "More Workspaces");
        // The next ones as the list stands when the submenu opens, and the
        // way to all of them beyond.
        more.submenuWhenOpened = [parts = parts_] {
            // The lambda holds its own copy of the parts and makes a new builder, because the one
            // that built the menu may be gone when the submenu opens.
            StatusMenuBuilder builder(parts);
            // Read again here, so the list may differ from the one the menu was built from.
            const auto all = parts.workspaces.workspacesForActiveSpace();
            Menu rest;
            // With 30 workspaces end is min(30, 26) = 26, so indices 6 to 25 give twenty items.
            // With 10 it is 10, giving four. If the list has shrunk to 4, end is 4 and the loop
            // starting at 6 does not run.
            const std::size_t end = std::min(all.size(), directWorkspaceLimit + moreWorkspacesLimit);
            for (std::size_t i = directWorkspaceLimit; i < end; ++i) {
                rest.push_back(builder.makeWorkspaceMenuItem(all[i]));
            }
            // True just when some are left over: 26 workspaces fit exactly and get no manage item,
            // while 27 do.
            if (end < all.size()) {
                rest.push_back(MenuItem::separatorItem());
                rest.push_back(manageWorkspacesItem());
            }
            return rest;
        };
        // The list holds more than directWorkspaceLimit entries in this branch, so these indexes
        // are in range.
        for (std::size_t i = 0; i < directWorkspaceLimit; ++i) {
            const auto& workspace = workspaces[i];
            menu.push_back(makeWorkspaceMenuItem(workspace));
            if (workspace.customLayout) {
                MenuItem layoutLine;
                layoutLine.title = "Apply Layout: " + workspace.customLayout->name;
                layoutLine.indentation = 1;
                menu.push_back(std::move(layoutLine));
            }
        }
        menu.push_back(std::move(more));
    }
    menu.push_back(MenuItem::separatorItem());
}

void StatusMenuBuilder::addCreateSection(Menu& menu) {
    struct Row {
        const char* title;
        StatusMenuAction action;
        const char* iconName;
        // A function and not a name, so that the table can be constexpr while the ShortcutName is
        // fetched when the row is used.
        const ShortcutName& (*shortcutName)();
    };
    static constexpr std::array<Row, 3> rows{{
        {"New Workspace", StatusMenuAction::saveCurrentWorkspace, "NewWorkspace", &ShortcutName::saveWorkspace},
        {"New Layout", StatusMenuAction::newLayout, "NewLayout", &ShortcutName::newLayout},
        {"New Space", StatusMenuAction::addSpace, "NewSpace", &ShortcutName::addSpace},
    }};
    for (const auto& row : rows) {
        MenuItem item = plainItem(row.title, row.action, row.iconName);
        showHeldShortcut(item, row.shortcutName());
        menu.push_back(std::move(item));
    }
    menu.push_back(MenuItem::separatorItem());
}

void StatusMenuBuilder::addAppSection(Menu& menu, const UpdateState& update) {
    menu.push_back(MenuItem::separatorItem());
    menu.push_back(plainItem("About Quorvale", StatusMenuAction::openAbout, "Info"));
    // The palette reaches everything this menu offers, so it stands with the
    // program's own windows, right above Settings, and shows its own global
    // shortcut there so that the menu teaches the faster way in.
    MenuItem palette = plainItem("Command Palette...", StatusMenuAction::openCommandPalette, "Search");
    showHeldShortcut(palette, ShortcutName::commandPalette());
    menu.push_back(std::move(palette));
    menu.push_back(manageWorkspacesItem());
    menu.push_back(plainItem("Settings...", StatusMenuAction::openSettings, "Settings"));
    menu.push_back(plainItem("Help", StatusMenuAction::openHelp, "Question"));
    // The line is present in both cases; only its wording, icon and action follow the update
    // state.
    if (!update.pendingUpdate) {
        menu.push_back(
            plainItem("Check for Updates...", StatusMenuAction::checkForUpdates, "arrow.triangle.2.circlepath"));
    } else {
        // With downloads automatic and a display version of 2.1 the title reads "Restart to Update
        // v2.1"; otherwise it reads "Install Update v2.1". The action is the same for both.
        std::string title = update.automaticallyDownloadsUpdates ? "Restart to Update v" : "Install Update v";
        if (update.pendingUpdate->displayVersion) title += *update.pendingUpdate->displayVersion;
        menu.push_back(plainItem(std::move(title), StatusMenuAction::installPendingUpdate, "arrow.down.circle.fill"));
    }
    menu.push_back(MenuItem::separatorItem());
    menu.push_back(makeQuitMenuItem());
}

MenuItem StatusMenuBuilder::makeQuitMenuItem() {
    // Filled in by hand because plainItem would use the title as the icon's description and could
    // not ask for the system symbol as fallback. Both menus end with this item.
    MenuItem item;
    item.title = "Quit Quorvale";
    item.action = StatusMenuAction::quit;
    // The own image, else the system symbol of the same name; never the
    // drawn placeholder.
    item.icon = MenuIcon{"Power", customIconNames().contains("Power"), "Quit", MenuIcon::Fallback::systemSymbol};
    showHeldShortcut(item, ShortcutName::quitApp());
    return item;
}

}  // namespace quorvale
