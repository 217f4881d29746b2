// The kit widget tests' rig is the gallery's: a styler over a theme store of
// its own, with the in-memory defaults and simulated scheduler and appearance
// the kit presenters run on. Key helpers for driving the widgets.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include "platform/keysyms.h"
#include "views/fixtures/view_rig.h"

namespace quorvale::testing {

using KitRig = ViewRig;

inline void pressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &release);
}

// A key as Qt on X11 delivers it: to the window of `in` first (where an
// application's event filter hears it), with the keysym it types and the
// modifiers held.
inline void pressKeyInWindow(QWidget* in, int key, Keysym keysym, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWindow* window = in->window()->windowHandle();
    QKeyEvent down(QEvent::KeyPress, key, modifiers, 0, keysym, 0);
    QApplication::sendEvent(window, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, 0, keysym, 0);
    QApplication::sendEvent(window, &up);
}

// A left click in the middle of `widget`, with the modifiers held.
inline void clickWidget(QWidget* widget, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF centre = QRectF(widget->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      modifiers);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, widget->mapToGlobal(centre), Qt::LeftButton,
                        Qt::NoButton, modifiers);
    QApplication::sendEvent(widget, &release);
}

inline void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

}  // namespace quorvale::testing
