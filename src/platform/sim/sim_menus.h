// Simulated menu bars for tests of reading an application's menus through the accessibility interface.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility.h"
#include "platform/sim/sim_desktop.h"

namespace quorvale::sim {

// One item of a simulated menu. A title of nullopt leaves "AXTitle" out;
// `attributes` are set last, so they can replace what the other fields made
// (an unreadable title, a mistyped "AXEnabled").
struct SimMenuItem {
    std::optional<std::string> title;
    bool enabled = true;
    // "AXMenuItemCmdChar" and "AXMenuItemCmdModifiers" (the menu-item mask:
    // shift 1, option 2, control 4, command implied); absent when not given.
    std::optional<std::string> commandCharacter;
    std::optional<int> commandModifiers;
    // Items of a submenu below this item.
    std::vector<SimMenuItem> submenu;
    std::map<std::string, AXAttributeValue> attributes;

    SimMenuItem(std::string itemTitle) : title(std::move(itemTitle)) {}    // NOLINT: items read as their titles
    SimMenuItem(const char* itemTitle) : title(std::string(itemTitle)) {}  // NOLINT
    SimMenuItem() = default;

    SimMenuItem& disabled() {
        enabled = false;
        return *this;
    }
    SimMenuItem& shortcut(std::string character, int modifiers) {
        commandCharacter = std::move(character);
        commandModifiers = modifiers;
        return *this;
    }
};

// One menu of the menu bar: the menu-bar item's title and the items of the
// menu it opens.
struct SimMenu {
    std::string title;
    std::vector<SimMenuItem> items;
};

// The elements a menu bar was built from, for tests that change them later.
struct SimMenuBar {
    AXElement bar;
    // Per menu, in order: the menu-bar item, the menu, and the menu's items.
    struct Menu {
        AXElement barItem;
        AXElement menu;
        std::vector<AXElement> items;
    };
    std::vector<Menu> menus;
};

// Gives the application a menu bar, as the platform shows it: the
// application's "AXMenuBar" is an element whose "AXChildren" are the
// menu-bar items ("AXMenuBarItem", with "AXTitle"); each item's only child is
// its menu ("AXMenu"), whose children are the menu items ("AXMenuItem", with
// "AXTitle", "AXEnabled" and, when set, the shortcut attributes; an item with
// a submenu has that menu as its only child). The first menu is the
// application menu at the left end. Every element accepts "AXPress".
SimMenuBar setMenuBar(SimApplication& app, const std::vector<SimMenu>& menus);

}  // namespace quorvale::sim
