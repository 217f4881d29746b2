// The status menu's sections: window management, workspaces, create, app and quit, with their icon and key rules.
#include "shell/status_menu_builder.h"

#include <array>
#include <cstdint>
#include <limits>
#include <utility>

#include "displays/display_change_monitor_service.h"
#include "logging/logging_service.h"
#include "platform/hot_keys.h"
#include "platform/text.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_name.h"
#include "shortcuts/shortcut_registry.h"
#include "ui/own_icons.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

// The modifiers a menu shows; the function bit of a hot key is not one.
constexpr MenuModifiers kMenuModifierMask = modifier::shift | modifier::control | modifier::option | modifier::command;

const LoggingService::LogCategory& shortcutsCategory() {
    static const LoggingService::LogCategory category("shortcuts");
    return category;
}

// An own name gets the program's template image, or the placeholder when it
// does not load; any other name is a system symbol, or nothing.
MenuIcon statusMenuIcon(const std::string& name, const std::string& description) {
    const bool own = customIconNames().contains(name);
    return MenuIcon{name, own, description, own ? MenuIcon::Fallback::placeholder : MenuIcon::Fallback::nothing};
}

// The key's one-character name in lower case, or nothing: for a key code no
// keyboard has (beyond 16 bits), for one the table does not know, and for the
// longer names ("Space", "Help", "F1" … "F20").
std::optional<std::string> oneCharacterKey(std::int64_t keyCode) {
    if (keyCode < 0 || keyCode > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
    const auto name = shortcutKeyName(static_cast<std::uint16_t>(keyCode));
    if (!name || text::characterCount(*name) != 1) return std::nullopt;
    return text::lowercased(*name);
}

struct WindowItemRow {
    const char* title;
    StatusMenuAction action;
    const char* imageName;
    const ShortcutName& (*shortcutName)();
    std::optional<std::uint16_t> arrowKeyCode;
    const char* arrowKeyText;
    const char* fallbackKey;
    bool logsFallback;
    bool separatorAfter;
};

// The platform's function-key characters for the arrows, as menus draw them.
constexpr const char* kLeftArrowFunctionKey = "\uF702";
constexpr const char* kRightArrowFunctionKey = "\uF703";

const std::array<WindowItemRow, 17>& windowItemRows() {
    static const std::array<WindowItemRow, 17> rows{{
        {"Left Half", StatusMenuAction::snapLeft, "LeftHalf", &ShortcutName::leftHalf, {}, nullptr, "\u2190", true,
         false},
        {"Right Half", StatusMenuAction::snapRight, "RightHalf", &ShortcutName::rightHalf, {}, nullptr, "\u2192",
         false, false},
        {"Top Half", StatusMenuAction::snapTopHalf, "TopHalf", &ShortcutName::topHalf, {}, nullptr, "\u2191", false,
         false},
        {"Bottom Half", StatusMenuAction::snapBottomHalf, "BottomHalf", &ShortcutName::bottomHalf, {}, nullptr,
         "\u2193", false, true},
        {"Top Left Quarter", StatusMenuAction::snapTopLeftQuarter, "TopLeft", &ShortcutName::topLeftQuarter, {},
         nullptr, "u", false, false},
        {"Top Right Quarter", StatusMenuAction::snapTopRightQuarter, "TopRight", &ShortcutName::topRightQuarter, {},
         nullptr, "i", false, false},
        {"Bottom Left Quarter", StatusMenuAction::snapBottomLeftQuarter, "BottomLeft",
         &ShortcutName::bottomLeftQuarter, {}, nullptr, "j", false, false},
        {"Bottom Right Quarter", StatusMenuAction::snapBottomRightQuarter, "BottomRight",
         &ShortcutName::bottomRightQuarter, {}, nullptr, "k", false, true},
        {"Left Third", StatusMenuAction::snapLeftThird, "LeftThird", &ShortcutName::leftThird, {}, nullptr, "d", false,
         false},
        {"Center Third", StatusMenuAction::snapCenterThird, "CenterThird", &ShortcutName::centerThird, {}, nullptr,
         "f", false, false},
        {"Right Third", StatusMenuAction::snapRightThird, "RightThird", &ShortcutName::rightThird, {}, nullptr, "g",
         false, true},
        {"Left Two Thirds", StatusMenuAction::snapLeftTwoThirds, "LeftTwoThirds", &ShortcutName::leftTwoThirds, {},
         nullptr, "e", false, false},
        {"Center Two Thirds", StatusMenuAction::snapCenterTwoThirds, "CenterTwoThirds",
         &ShortcutName::centerTwoThirds, {}, nullptr, "r", false, false},
        {"Right Two Thirds", StatusMenuAction::snapRightTwoThirds, "RightTwoThirds", &ShortcutName::rightTwoThirds,
         {}, nullptr, "t", false, true},
        {"Fullscreen", StatusMenuAction::snapFullscreen, "FullWidth", &ShortcutName::fullscreen, {}, nullptr, "\r",
         false, true},
        {"Previous Display", StatusMenuAction::moveWindowToPreviousDisplay, "PreviousDisplay",
         &ShortcutName::moveToPreviousDisplay, std::uint16_t{123}, kLeftArrowFunctionKey, nullptr, false, false},
        {"Next Display", StatusMenuAction::moveWindowToNextDisplay, "NextDisplay", &ShortcutName::moveToNextDisplay,
         std::uint16_t{124}, kRightArrowFunctionKey, nullptr, false, true},
    }};
    return rows;
}

std::optional<std::string> maybe(const char* text) {
    if (!text) return std::nullopt;
    return std::string(text);
}

MenuItem plainItem(std::string title, StatusMenuAction action, const std::string& iconName) {
    MenuItem item;
    item.title = std::move(title);
    item.action = action;
    item.icon = statusMenuIcon(iconName, item.title);
    return item;
}

}  // namespace

std::optional<std::string> workspaceDisplayChangeReason(const Workspace& workspace,
                                                        DisplayChangeMonitorService& monitor) {
    if (!workspace.displayArrangement) return std::nullopt;
    if (!monitor.hasCriticalChanges(workspace.displayArrangement)) return std::nullopt;
    return std::string("Critical display configuration change");
}

StatusMenuBuilder::StatusMenuBuilder(Parts parts) : parts_(std::move(parts)) {}

bool StatusMenuBuilder::showsWindowManagementSection() const {
    const bool enabled = !parts_.defaults.contains(windowManagementEnabledKey) ||
                         parts_.defaults.boolValue(windowManagementEnabledKey);
    return enabled && !parts_.defaults.boolValue(hideWindowManagementMenuItemsKey);
}

Menu StatusMenuBuilder::buildStatusMenu(const UpdateState& update) {
    Menu menu;
    if (showsWindowManagementSection()) addWindowManagementSection(menu);
    addWorkspacesSection(menu);
    addCreateSection(menu);
    addAppSection(menu, update);
    return menu;
}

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

bool StatusMenuBuilder::applyShortcutKeyEquivalent(MenuItem& item, const ShortcutName& name,
                                                   std::optional<std::string> arrowKeyText,
                                                   std::optional<std::uint16_t> arrowKeyCode,
                                                   std::optional<std::string> fallbackKey) {
    item.keyEquivalent.clear();
    item.modifiers = 0;
    const auto live = parts_.registry.getShortcut(name);
    if (!live) return false;
    // A key code no keyboard has is a damaged entry, not a key without a
    // name: it shows nothing rather than a fallback that was never bound.
    if (live->keyCode < 0 || live->keyCode > std::numeric_limits<std::uint16_t>::max()) return false;
    const MenuModifiers liveModifiers = live->modifiers() & kMenuModifierMask;
    if (arrowKeyCode && arrowKeyText && live->keyCode == *arrowKeyCode) {
        item.keyEquivalent = *arrowKeyText;
        item.modifiers = liveModifiers;
        return false;
    }
    if (const auto key = oneCharacterKey(live->keyCode)) {
        item.keyEquivalent = *key;
        item.modifiers = liveModifiers;
        return false;
    }
    if (!fallbackKey) return false;
    item.keyEquivalent = *fallbackKey;
    item.modifiers = kControlOption;
    return true;
}

void StatusMenuBuilder::addWindowManagementSection(Menu& menu) {
    for (const auto& row : windowItemRows()) {
        MenuItem item = plainItem(row.title, row.action, row.imageName);
        const bool fellBack = applyShortcutKeyEquivalent(item, row.shortcutName(), maybe(row.arrowKeyText),
                                                         row.arrowKeyCode, maybe(row.fallbackKey));
        if (fellBack && row.logsFallback) {
            parts_.logger.warning("Using fallback shortcut for " + item.title, serviceName, shortcutsCategory());
        }
        menu.push_back(std::move(item));
        if (row.separatorAfter) menu.push_back(MenuItem::separatorItem());
    }
}

void StatusMenuBuilder::applyWorkspaceShortcut(MenuItem& item, const Workspace& workspace) {
    if (!workspace.id) return;
    if (const auto live = parts_.registry.getShortcut(ShortcutName::workspace(*workspace.id))) {
        if (const auto key = oneCharacterKey(live->keyCode)) {
            item.keyEquivalent = *key;
            item.modifiers = live->modifiers() & kMenuModifierMask;
        }
        return;
    }
    if (!workspace.shortcutKeyCode || !workspace.shortcutModifiers) return;
    if (const auto key = oneCharacterKey(*workspace.shortcutKeyCode)) {
        item.keyEquivalent = *key;
        item.modifiers = *workspace.shortcutModifiers;
    }
}

MenuItem StatusMenuBuilder::workspaceItem(const Workspace& workspace, MenuIcon::Fallback iconFallback) {
    const auto reason = parts_.displayChangeReason ? parts_.displayChangeReason(workspace) : std::nullopt;
    MenuItem item;
    item.title = workspace.name;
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
    applyWorkspaceShortcut(item, workspace);
    item.representedObject = workspace;
    return item;
}

MenuItem StatusMenuBuilder::makeWorkspaceMenuItem(const Workspace& workspace) {
    return workspaceItem(workspace, MenuIcon::Fallback::placeholder);
}

void StatusMenuBuilder::addWorkspacesSection(Menu& menu) {
    const auto workspaces = parts_.workspaces.workspacesForActiveSpace();
    if (workspaces.empty()) return;

    MenuItem header;
    header.title = "Workspaces";
    menu.push_back(std::move(header));

    if (workspaces.size() <= directWorkspaceLimit) {
        for (const auto& workspace : workspaces) menu.push_back(workspaceItem(workspace, MenuIcon::Fallback::nothing));
    } else {
        MenuItem more;
        more.title = "More Workspaces";
        more.icon = statusMenuIcon("ellipsis.circle", "More Workspaces");
        for (std::size_t i = 0; i < workspaces.size(); ++i) {
            const auto& workspace = workspaces[i];
            if (i >= directWorkspaceLimit) {
                more.submenu.push_back(makeWorkspaceMenuItem(workspace));
                continue;
            }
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
        const ShortcutName& (*shortcutName)();
        const char* fallbackKey;
    };
    static constexpr std::array<Row, 3> rows{{
        {"New Workspace", StatusMenuAction::saveCurrentWorkspace, "NewWorkspace", &ShortcutName::saveWorkspace, "s"},
        {"New Layout", StatusMenuAction::newLayout, "NewLayout", &ShortcutName::newLayout, "l"},
        {"New Space", StatusMenuAction::addSpace, "NewSpace", &ShortcutName::addSpace, "x"},
    }};
    for (const auto& row : rows) {
        MenuItem item = plainItem(row.title, row.action, row.iconName);
        applyShortcutKeyEquivalent(item, row.shortcutName(), std::nullopt, std::nullopt, std::string(row.fallbackKey));
        menu.push_back(std::move(item));
    }
    menu.push_back(MenuItem::separatorItem());
}

void StatusMenuBuilder::addAppSection(Menu& menu, const UpdateState& update) {
    menu.push_back(MenuItem::separatorItem());
    menu.push_back(plainItem("About Quorvale", StatusMenuAction::openAbout, "Info"));
    // The palette reaches everything this menu offers, so it stands with the
    // program's own windows, right above Settings, and shows its own global
    // shortcut there so that the menu teaches the faster way in. It has no
    // fallback key: without a shortcut the item shows none.
    MenuItem palette = plainItem("Command Palette...", StatusMenuAction::openCommandPalette, "Search");
    applyShortcutKeyEquivalent(palette, ShortcutName::commandPalette(), std::nullopt, std::nullopt, std::nullopt);
    menu.push_back(std::move(palette));
    menu.push_back(plainItem("Settings...", StatusMenuAction::openSettings, "Settings"));
    menu.push_back(plainItem("Help", StatusMenuAction::openHelp, "Question"));
    if (!update.pendingUpdate) {
        menu.push_back(
            plainItem("Check for Updates...", StatusMenuAction::checkForUpdates, "arrow.triangle.2.circlepath"));
    } else {
        std::string title = update.automaticallyDownloadsUpdates ? "Restart to Update v" : "Install Update v";
        if (update.pendingUpdate->displayVersion) title += *update.pendingUpdate->displayVersion;
        menu.push_back(plainItem(std::move(title), StatusMenuAction::installPendingUpdate, "arrow.down.circle.fill"));
    }
    menu.push_back(MenuItem::separatorItem());
    menu.push_back(makeQuitMenuItem());
}

MenuItem StatusMenuBuilder::makeQuitMenuItem() {
    MenuItem item;
    item.title = "Quit Quorvale";
    item.action = StatusMenuAction::quit;
    // The own image, else the system symbol of the same name; never the
    // drawn placeholder.
    item.icon = MenuIcon{"Power", customIconNames().contains("Power"), "Quit", MenuIcon::Fallback::systemSymbol};
    if (applyShortcutKeyEquivalent(item, ShortcutName::quitApp(), std::nullopt, std::nullopt, std::string("q"))) {
        parts_.logger.warning("Using fallback shortcut for Quit App", serviceName, shortcutsCategory());
    }
    return item;
}

}  // namespace quorvale
