// Following a widget's focus, size and children with a ring drawn over it.
#include "ui/views/focus_ring_overlay.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

#include "ui/views/styler.h"

namespace quorvale {

// Draws the styler's focus ring from a child widget laid over the target. A filter on the target
// turns its focus, resize and added-child events into calls of follow(), which refits, shows or
// hides, and raises the overlay.
FocusRingOverlay::FocusRingOverlay(Styler& styler, QWidget* target, double cornerRadius, double inset)
    : QWidget(target), styler_(styler), target_(target), cornerRadius_(cornerRadius), inset_(inset) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    target_->installEventFilter(this);
}

bool FocusRingOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == target_) {
        switch (event->type()) {
            case QEvent::FocusIn:
            case QEvent::FocusOut:
            case QEvent::Resize:
            // A child made later would lie over the ring.
            case QEvent::ChildAdded: follow(); break;
            default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRingOverlay::follow() {
    setGeometry(target_->rect());
    setVisible(target_->hasFocus());
    raise();
}

void FocusRingOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The radius shrinks with the inset, so the ring's curve stays concentric with the target's
    // corner: radius 10 and inset 3 draw 7, while an inset larger than the radius gives 0, square
    // corners.
    styler_.paintFocusRing(painter, QRectF(rect()).adjusted(inset_, inset_, -inset_, -inset_),
                           std::max(0.0, cornerRadius_ - inset_));
}

}  // namespace quorvale
