// Putting controls made late in their place in the Tab order.
#include "ui/views/focus_chain.h"

#include <QWidget>

#include "ui/views/lazy_items.h"

namespace quorvale {

namespace {

void collectTabStops(QWidget* container, std::vector<QWidget*>& stops) {
    const auto visit = [&stops](QWidget* control) {
        // A menu or popup made inside is a window of its own, with its own chain.
        if (control->isWindow()) return;
        if ((control->focusPolicy() & Qt::TabFocus) != 0) stops.push_back(control);
        collectTabStops(control, stops);
    };
    // A long list's items are made as it scrolls: they go by their place in
    // the list, not by when they were made.
    if (const auto* list = dynamic_cast<const LazyItems*>(container)) {
        for (const auto& [index, item] : list->madeItems()) visit(item);
        return;
    }
    for (QObject* child : container->children()) {
        if (child->isWidgetType()) visit(static_cast<QWidget*>(child));
    }
}

}  // namespace

std::vector<QWidget*> tabStops(QWidget* container) {
    std::vector<QWidget*> stops;
    if (container != nullptr) collectTabStops(container, stops);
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
