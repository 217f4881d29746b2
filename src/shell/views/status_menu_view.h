// Rendering a status menu value tree into a QMenu, and a menu key equivalent as the shortcut text Qt shows.
#pragma once

#include <QColor>
#include <QKeySequence>

#include <functional>
#include <string>

#include "shell/menu_model.h"

class QMenu;

namespace quorvale {

// A key equivalent as a key sequence: the modifier bits Command → Meta,
// Option → Alt, Control → Ctrl, Shift → Shift; a single character → its key
// (letters as their upper case); the arrows "←" "→" "↑" "↓" and the
// platform's arrow function-key characters U+F700 to U+F703 → the arrow
// keys; "\r", "⏎" and "↩" → Return. An empty key, or one without a Qt key,
// gives an empty sequence: the menu then shows no shortcut at all rather
// than a wrong one.
QKeySequence keySequenceFor(const std::string& keyEquivalent, MenuModifiers modifiers);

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
// mark for `on`, indentation, tooltips, submenus, icons and key equivalents
// as shortcut text. The shortcuts are shown only: they never act as
// application shortcuts. Triggering an action calls `chosen` with its item.
void renderMenu(QMenu& target, const Menu& menu, const MenuRenderOptions& options, const MenuItemChosen& chosen);

}  // namespace quorvale
