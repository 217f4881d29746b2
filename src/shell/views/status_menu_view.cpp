// Turning Menu values into QMenu actions: titles, states, icons, submenus and shortcut texts.
#include "shell/views/status_menu_view.h"

#include <QAction>
#include <QFontMetrics>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/hot_keys.h"
#include "ui/views/icon_loader.h"
#include "ui/views/qt_text.h"

namespace quorvale {

namespace {


std::optional<Qt::Key> keyFor(const QString& key) {
    struct Named {
        char16_t character;
        Qt::Key key;
    };
    static constexpr Named named[] = {
        {u'\u2190', Qt::Key_Left}, {u'\uF702', Qt::Key_Left},  {u'\u2192', Qt::Key_Right}, {u'\uF703', Qt::Key_Right},
        {u'\u2191', Qt::Key_Up},   {u'\uF700', Qt::Key_Up},    {u'\u2193', Qt::Key_Down},  {u'\uF701', Qt::Key_Down},
        {u'\r', Qt::Key_Return},   {u'\u23CE', Qt::Key_Return}, {u'\u21A9', Qt::Key_Return}, {u'\t', Qt::Key_Tab},
        {u' ', Qt::Key_Space},
    };
    if (key.size() != 1) return std::nullopt;
    const QChar character = key.front();
    for (const Named& entry : named) {
        if (character.unicode() == entry.character) return entry.key;
    }
    // Qt's keys for printable Latin-1 characters are their upper-case code
    // points; anything else (private-use function keys, other scripts) has
    // no key a shortcut text could name.
    const QChar upper = character.toUpper();
    if (upper.unicode() > 0x20 && upper.unicode() < 0x7F) return static_cast<Qt::Key>(upper.unicode());
    if (upper.unicode() >= 0xA0 && upper.unicode() <= 0xFF) return static_cast<Qt::Key>(upper.unicode());
    return std::nullopt;
}

// A template picture in the menu's text colour at 1× and 2×.
QIcon templateIcon(const QIcon& source, const QColor& color) {
    QIcon icon;
    for (const int side : {16, 32}) icon.addPixmap(IconLoader::tinted(source, QSize(side, side), color));
    return icon;
}

// The placeholder of an own image that cannot be loaded: one stroked
// rectangle at (6, 4, 8, 12) on a 20-unit square.
QIcon placeholderIcon(const QColor& color) {
    QIcon icon;
    for (const int side : {16, 20, 32, 40}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const double unit = side / 20.0;
        painter.setPen(QPen(color, std::max(1.0, unit)));
        painter.drawRect(QRectF(6 * unit, 4 * unit, 8 * unit, 12 * unit));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

std::optional<QIcon> iconFor(const MenuIcon& icon, const QColor& color) {
    if (!icon.own || !IconLoader::fallsBackToMonogram(icon.name)) {
        return templateIcon(IconLoader::icon(icon.name), color);
    }
    switch (icon.fallback) {
        case MenuIcon::Fallback::placeholder:
            return placeholderIcon(color);
        case MenuIcon::Fallback::nothing:
            return std::nullopt;
        case MenuIcon::Fallback::systemSymbol:
            return templateIcon(IconLoader::icon(icon.name), color);
    }
    return std::nullopt;
}

QString actionText(const MenuItem& item, const QMenu& menu, int indentationStep) {
    QString text = qText(item.title);
    // A single "&" would mark a mnemonic and vanish from a workspace named
    // "Tom & Jerry".
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (item.indentation > 0) {
        const int spaceWidth = std::max(1, QFontMetrics(menu.font()).horizontalAdvance(QLatin1Char(' ')));
        const int spaces = static_cast<int>(std::lround(static_cast<double>(item.indentation * indentationStep) / spaceWidth));
        text.prepend(QString(std::max(1, spaces), QLatin1Char(' ')));
    }
    return text;
}

void fill(QMenu& target, const Menu& menu, const MenuRenderOptions& options, const MenuItemChosen& chosen) {
    bool anyToolTip = false;
    for (const MenuItem& item : menu) {
        if (item.separator) {
            target.addSeparator();
            continue;
        }
        QAction* action = nullptr;
        if (item.hasSubmenu()) {
            auto* submenu = new QMenu(&target);
            submenu->setTitle(actionText(item, target, options.indentationStep));
            fill(*submenu, item.submenu, options, chosen);
            action = target.addMenu(submenu);
        } else {
            action = target.addAction(actionText(item, target, options.indentationStep));
            const QKeySequence keys = keySequenceFor(item.keyEquivalent, item.modifiers);
            if (!keys.isEmpty()) {
                action->setShortcut(keys);
                // Shown beside the title only; the global hot keys do the work.
                action->setShortcutContext(Qt::WidgetShortcut);
            }
            QObject::connect(action, &QAction::triggered, &target, [chosen, item] {
                if (chosen) chosen(item);
            });
        }
        action->setEnabled(item.shownEnabled());
        if (item.on) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        if (item.icon) {
            if (auto icon = iconFor(*item.icon, options.iconColor)) action->setIcon(*icon);
        }
        if (item.tooltip) {
            action->setToolTip(qText(*item.tooltip));
            anyToolTip = true;
        }
    }
    target.setToolTipsVisible(anyToolTip);
}

}  // namespace

QKeySequence keySequenceFor(const std::string& keyEquivalent, MenuModifiers modifiers) {
    const auto key = keyFor(qText(keyEquivalent));
    if (!key) return {};
    Qt::KeyboardModifiers qtModifiers;
    if (modifiers & modifier::command) qtModifiers |= Qt::MetaModifier;
    if (modifiers & modifier::option) qtModifiers |= Qt::AltModifier;
    if (modifiers & modifier::control) qtModifiers |= Qt::ControlModifier;
    if (modifiers & modifier::shift) qtModifiers |= Qt::ShiftModifier;
    return QKeySequence(QKeyCombination(qtModifiers, *key));
}

void renderMenu(QMenu& target, const Menu& menu, const MenuRenderOptions& options, const MenuItemChosen& chosen) {
    // clear() deletes the actions but leaves the submenus it did not create
    // as children; a menu rebuilt at every opening would collect them.
    for (QMenu* old : target.findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) delete old;
    target.clear();
    fill(target, menu, options, chosen);
}

}  // namespace quorvale
