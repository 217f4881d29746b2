#pragma once

// A styler over a theme store of its own and the defaults a kit widget keeps
// its state in, for the kit widget tests.

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include <memory>

#include "platform/user_defaults.h"
#include "themes/theme_rig.h"
#include "ui/views/styler.h"

namespace quorvale::testing {

struct KitRig {
    KitRig() {
        themes.make();
        styler = std::make_unique<Styler>(*themes.manager, themes.appearance, themes.notifications);
    }
    ~KitRig() { styler.reset(); }

    ThemeRig themes;
    UserDefaults defaults;
    std::unique_ptr<Styler> styler;
};

inline void pressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &release);
}

inline void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

}  // namespace quorvale::testing
