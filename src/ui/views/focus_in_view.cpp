// Scrolling the areas around the focused control, for every window at once.
#include "ui/views/focus_in_view.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>

namespace quorvale {

FocusInView::FocusInView() { QCoreApplication::instance()->installEventFilter(this); }

FocusInView::~FocusInView() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

namespace {

// Qt's own room around a control it scrolls to.
constexpr int roomAround = 50;

void showIn(QScrollArea& area, QWidget* control) {
    const QRect rect(control->mapTo(area.widget(), QPoint(0, 0)), control->size());
    const QSize room = area.viewport()->size();
    // Larger than the view: Qt shows its text cursor, or its middle.
    if (rect.width() > room.width() || rect.height() > room.height()) {
        area.ensureWidgetVisible(control);
        return;
    }
    // The whole control, not the text cursor Qt would settle for: a field's
    // frame cut off at the edge would show no focus ring. With as much room
    // around it as there is.
    const int across = std::min(roomAround, (room.width() - rect.width()) / 2);
    const int down = std::min(roomAround, (room.height() - rect.height()) / 2);
    area.ensureVisible(rect.center().x(), rect.center().y(), rect.width() / 2 + across, rect.height() / 2 + down);
}

}  // namespace

void FocusInView::bringIntoView(QWidget* control) {
    // An outer area measures where the control lies after the inner ones
    // moved it.
    for (QWidget* above = control->parentWidget(); above != nullptr && !above->isWindow();
         above = above->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(above);
        // Not the scroll bars and corner of an area: only what it scrolls.
        if (area != nullptr && area->widget() != nullptr && area->widget()->isAncestorOf(control)) {
            showIn(*area, control);
        }
    }
}

bool FocusInView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::FocusIn || !watched->isWidgetType()) return false;
    if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) return false;
    bringIntoView(static_cast<QWidget*>(watched));
    return false;
}

}  // namespace quorvale
