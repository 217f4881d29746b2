// Passing Escape to the window manager before the focused widget sees it.
#include "shell/views/escape_key_monitor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include "shell/window_manager.h"

namespace quorvale {

EscapeKeyMonitor::EscapeKeyMonitor(WindowManager& manager) : manager_(manager) {
    QCoreApplication::instance()->installEventFilter(this);
}

EscapeKeyMonitor::~EscapeKeyMonitor() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool EscapeKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape) return false;
    // An open list or menu closes itself on Escape; its window stays the
    // active one meanwhile, so it is asked about first.
    if (QApplication::activePopupWidget() != nullptr) return false;
    return manager_.handleEscape();
}

}  // namespace quorvale
