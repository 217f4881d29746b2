// The divider strips' windows: placement over the gaps, cursors, the mouse forwarded to the drag.
#include "layouts/views/divider_strips_view.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/views/overlay_window.h"
#include "ui/views/screen_placement.h"
#include "ui/views/styler.h"

namespace quorvale {

DividerStripWindow::DividerStripWindow(DividerDragController& controller, Styler& styler)
    : QWidget(nullptr), controller_(controller), styler_(styler), translucent_(styler.compositing()) {
    setObjectName(QStringLiteral("dividerStrip"));
    setWindowTitle(QStringLiteral("Quorvale divider"));
    makeOverlayWindow(this, {.clickThrough = false, .translucent = translucent_});
    setMouseTracking(true);
}

void DividerStripWindow::setStrip(const DividerStrip& strip) {
    strip_ = strip;
    const bool across = strip.edge == AdjacencyMap::Edge::right || strip.edge == AdjacencyMap::Edge::left;
    setCursor(across ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    setAccessibleName(QStringLiteral("Divider"));
    update();
}

void DividerStripWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (translucent_) {
        // Alpha 0.01: invisible, yet the window system still hits it.
        QColor ghost = styler_.color(KitToken::backgroundWindow);
        ghost.setAlphaF(0.01F);
        painter.fillRect(rect(), ghost);
        return;
    }
    painter.fillRect(rect(), styler_.color(KitToken::backgroundWindow));
    painter.setRenderHint(QPainter::Antialiasing);
    const bool across = strip_.edge == AdjacencyMap::Edge::right;
    const QRectF grip = across ? QRectF(width() / 2.0 - 1.5, height() / 2.0 - 18, 3, 36)
                               : QRectF(width() / 2.0 - 18, height() / 2.0 - 1.5, 36, 3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(styler_.color(KitToken::borderPanel));
    painter.drawRoundedRect(grip, 1.5, 1.5);
}

void DividerStripWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    controller_.beginDrag(strip_);
}

void DividerStripWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !controller_.dragging()) return;
    controller_.drag();
}

void DividerStripWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !controller_.dragging()) return;
    controller_.drag();
    controller_.endDrag();
}

DividerStripsView::DividerStripsView(DividerDragController& controller, const Screens& screens, Styler& styler)
    : controller_(controller), screens_(screens), styler_(styler) {
    subscription_ = controller_.strips.subscribe([this](const std::vector<DividerStrip>& strips) { follow(strips); });
    follow(controller_.strips.get());
}

DividerStripsView::~DividerStripsView() {
    for (const auto& window : windows_) delete window.data();
}

std::vector<DividerStripWindow*> DividerStripsView::windows() const {
    std::vector<DividerStripWindow*> result;
    for (const auto& window : windows_) {
        if (window) result.push_back(window.data());
    }
    return result;
}

void DividerStripsView::follow(const std::vector<DividerStrip>& strips) {
    while (windows_.size() > strips.size()) {
        if (windows_.back()) {
            windows_.back()->hide();
            windows_.back()->deleteLater();
        }
        windows_.pop_back();
    }
    const double height = controller_.primaryHeight();
    for (std::size_t i = 0; i < strips.size(); ++i) {
        if (i == windows_.size() || !windows_[i]) {
            auto* window = new DividerStripWindow(controller_, styler_);
            if (i == windows_.size()) {
                windows_.emplace_back(window);
            } else {
                windows_[i] = window;
            }
        }
        DividerStripWindow* window = windows_[i].data();
        window->setStrip(strips[i]);
        window->setGeometry(toQtGlobal(flipToScreenSpace(strips[i].rect, height), screens_));
        if (!window->isVisible()) window->show();
        // Each raised in turn: a right-edge strip lies above a bottom-edge one.
        window->raise();
    }
}

}  // namespace quorvale
