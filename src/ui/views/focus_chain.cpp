// Putting controls made late in their place in the Tab order.
#include "ui/views/focus_chain.h"

#include <QWidget>

namespace quorvale {

std::vector<QWidget*> tabStops(QWidget* container) {
    std::vector<QWidget*> stops;
    if (container == nullptr) return stops;
    for (QWidget* control : container->findChildren<QWidget*>()) {
        // A menu or popup made inside is a window of its own, with its own chain.
        if ((control->focusPolicy() & Qt::TabFocus) != 0 && control->window() == container->window()) {
            stops.push_back(control);
        }
    }
    return stops;
}

void chainTabOrder(const std::vector<QWidget*>& controls) {
    QWidget* previous = nullptr;
    for (QWidget* control : controls) {
        if (control == nullptr) continue;
        if (previous != nullptr) QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

}  // namespace quorvale
