// Builds a simulated application's menu bar as accessibility elements.
#include "platform/sim/sim_menus.h"

namespace quorvale::sim {
namespace {

// Elements are made from the leaves up, because a parent's list of children needs the finished
// child elements: items, then their menu, then its menu-bar item, and the bar last. buildMenu
// calls itself for submenus, and setMenuBar calls it once per menu, collects the elements and
// finally attaches the bar to the application.
AXElement buildMenu(SimApplication& app, const std::vector<SimMenuItem>& items, std::vector<AXElement>* itemElements) {
    AXAttributeValue::List children;
    for (const SimMenuItem& item : items) {
        std::map<std::string, AXAttributeValue> attributes{{ax::role, "AXMenuItem"}, {ax::enabled, item.enabled}};
        if (item.title) attributes[ax::title] = *item.title;
        if (item.commandCharacter) attributes["AXMenuItemCmdChar"] = *item.commandCharacter;
        if (item.commandModifiers) attributes["AXMenuItemCmdModifiers"] = *item.commandModifiers;
        if (!item.submenu.empty()) {
            // With nullptr the submenu's items are not collected, so SimMenuBar lists only the top
            // items of each menu; deeper ones are reached through the children attribute.
            attributes[ax::children] = AXAttributeValue::List{buildMenu(app, item.submenu, nullptr)};
        }
        // Must stay after the assignments above, since it overwrites: an entry for the children
        // attribute would replace the submenu just built.
        for (const auto& [name, value] : item.attributes) attributes[name] = value;
        const AXElement element = app.addElement(std::move(attributes));
        if (itemElements) itemElements->push_back(element);
        children.emplace_back(element);
    }
    return app.addElement({{ax::role, "AXMenu"}, {ax::children, std::move(children)}});
}

}  // namespace

SimMenuBar setMenuBar(SimApplication& app, const std::vector<SimMenu>& menus) {
    SimMenuBar built;
    AXAttributeValue::List barItems;
    for (const SimMenu& menu : menus) {
        SimMenuBar::Menu elements;
        elements.menu = buildMenu(app, menu.items, &elements.items);
        elements.barItem = app.addElement({{ax::role, "AXMenuBarItem"},
                                           {ax::title, menu.title},
                                           {ax::children, AXAttributeValue::List{elements.menu}}});
        barItems.emplace_back(elements.barItem);
        // The move comes last because `elements.barItem` is still needed for the bar's children.
        built.menus.push_back(std::move(elements));
    }
    built.bar = app.addElement({{ax::role, "AXMenuBar"}, {ax::children, std::move(barItems)}});
    app.setAttribute(ax::menuBar, built.bar);
    return built;
}

}  // namespace quorvale::sim
