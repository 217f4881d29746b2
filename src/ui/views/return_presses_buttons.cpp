// Pressing the focused button on Return, for the buttons Qt leaves deaf to it.
#include "ui/views/return_presses_buttons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace quorvale {

namespace {

bool isReturn(const QKeyEvent& key) {
    const bool plain = key.modifiers() == Qt::NoModifier || key.modifiers() == Qt::KeypadModifier;
    return plain && (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter);
}

// The button that should take this key press, or null.
QAbstractButton* pressedButton(QObject* watched, const QKeyEvent& key) {
    if (!isReturn(key) || !watched->isWidgetType()) return nullptr;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    // Only where the key lands first, not where it travels on to.
    if (button == nullptr || !button->hasFocus() || !button->isEnabled() || button->isCheckable()) return nullptr;
    // A dialog's buttons answer Return themselves.
    if (const auto* push = qobject_cast<QPushButton*>(button); push != nullptr && push->autoDefault()) return nullptr;
    return button;
}

}  // namespace

ReturnPressesButtons::ReturnPressesButtons() { qApp->installEventFilter(this); }

ReturnPressesButtons::~ReturnPressesButtons() {
    if (qApp != nullptr) qApp->removeEventFilter(this);
}

bool ReturnPressesButtons::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    QAbstractButton* button = pressedButton(watched, *key);
    if (button == nullptr) return QObject::eventFilter(watched, event);
    if (!key->isAutoRepeat()) button->click();
    return true;
}

}  // namespace quorvale
