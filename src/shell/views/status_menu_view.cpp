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

#include "ui/views/icon_loader.h"
#include "ui/views/qt_text.h"
#include "ui/views/shown_text.h"

namespace quorvale {

namespace {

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

// A workspace's name of any length leaves the menu this wide at the most.
constexpr int titleMaximumWidth = 400;

bool titleIsElided(const MenuItem& item, const QMenu& menu) {
    return isElided(qText(item.title), QFontMetrics(menu.font()), titleMaximumWidth);
}

QString actionText(const MenuItem& item, const QMenu& menu, int indentationStep) {
    QString text = elidedName(qText(item.title), QFontMetrics(menu.font()), titleMaximumWidth);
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
            if (item.submenuWhenOpened) {
                QObject::connect(submenu, &QMenu::aboutToShow, submenu,
                                 [submenu, make = item.submenuWhenOpened, options, chosen] {
                                     if (submenu->isEmpty()) fill(*submenu, make(), options, chosen);
                                 });
            } else {
                fill(*submenu, item.submenu, options, chosen);
            }
            action = target.addMenu(submenu);
        } else {
            QString text = actionText(item, target, options.indentationStep);
            // After a tab the menu shows it in its shortcut column: shown
            // only, as the global hot keys do the work, and in the program's
            // own words rather than Qt's ("Meta" for Super).
            if (!item.shortcutText.empty()) text += QLatin1Char('\t') + qText(item.shortcutText);
            action = target.addAction(text);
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
        } else if (titleIsElided(item, target)) {
            action->setToolTip(qText(shownName(item.title)));
            anyToolTip = true;
        }
    }
    target.setToolTipsVisible(anyToolTip);
}

}  // namespace

void renderMenu(QMenu& target, const Menu& menu, const MenuRenderOptions& options, const MenuItemChosen& chosen) {
    // clear() deletes the actions but leaves the submenus it did not create
    // as children; a menu rebuilt at every opening would collect them.
    for (QMenu* old : target.findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) delete old;
    target.clear();
    fill(target, menu, options, chosen);
}

}  // namespace quorvale
