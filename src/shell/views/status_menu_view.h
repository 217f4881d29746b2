// Rendering a status menu value tree into a QMenu.
#pragma once

#include <QColor>

#include <functional>
#include <string>

#include "shell/menu_model.h"

class QMenu;

namespace quorvale {

struct MenuRenderOptions {
    // The colour template icons (own images, symbols, the placeholder) take.
    QColor iconColor = Qt::black;
    // Pixels the title moves right per indentation level.
    int indentationStep = 12;
};

// What choosing an item reports: a copy of the item it was rendered from.
using MenuItemChosen = std::function<void(const MenuItem&)>;

// Replaces the menu's items (and deletes its submenus) with `menu`: titles
// (a "&" shows as itself), separators, enabled as shownEnabled(), a check
// mark for `on`, indentation, tooltips, submenus, icons and each item's
// shortcut text in the menu's shortcut column. The shortcuts are shown
// only: they never act as application shortcuts. Triggering an action calls
// `chosen` with its item.
void renderMenu(QMenu& target, const Menu& menu, const MenuRenderOptions& options, const MenuItemChosen& chosen);

}  // namespace quorvale
