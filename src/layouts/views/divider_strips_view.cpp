// The divider strips' windows: placement over the gaps, cursors, the mouse forwarded to the drag.
#include "layouts/views/divider_strips_view.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "ui/views/overlay_window.h"
#include "ui/views/screen_placement.h"
#include "ui/views/styler.h"

namespace quorvale {

DividerStripWindow::DividerStripWindow(DividerDragController& controller, Styler& styler)
    : QWidget(nullptr), controller_(controller), styler_(styler), translucent_(styler.compositing()) {
    setObjectName(QStringLiteral("dividerStrip"));
    setWindowTitle(QStringLiteral("Quorvale divider"));
    // Stacked by the controller just above the windows it divides, never
    // above a window that covers them.
    makeOverlayWindow(this, {.clickThrough = false, .translucent = translucent_, .staysOnTop = false});
    setMouseTracking(true);
}

void DividerStripWindow::setStrip(const DividerStrip& strip) {
    strip_ = strip;
    setCursor(upright() ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    setAccessibleName(QStringLiteral("Divider"));
    update();
}

bool DividerStripWindow::upright() const {
    return strip_.edge == AdjacencyMap::Edge::right || strip_.edge == AdjacencyMap::Edge::left;
}

void DividerStripWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor ground = styler_.color(KitToken::backgroundWindow);
    // Alpha 0.01: the desktop shows, yet the window system still hits it.
    if (translucent_) ground.setAlphaF(0.01F);
    painter.fillRect(rect(), ground);

    // The bar along the middle of the gap, as long as the strip less its
    // thickness at each end, with a grip at its middle. Its rim, in the
    // text colour, stands out from desktops of the theme's own lightness;
    // its fill from the others.
    const QRectF whole(rect());
    const double thickness = upright() ? whole.width() : whole.height();
    const double length = upright() ? whole.height() : whole.width();
    const double across = std::floor((thickness - barWidth) / 2);
    const QRectF bar = upright() ? QRectF(across, thickness, barWidth, length - 2 * thickness)
                                 : QRectF(thickness, across, length - 2 * thickness, barWidth);
    if (bar.width() <= 0 || bar.height() <= 0) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(styler_.color(KitToken::textPrimary), 1.0));
    painter.setBrush(styler_.color(KitToken::backgroundCard));
    painter.drawRoundedRect(bar.adjusted(0.5, 0.5, -0.5, -0.5), barWidth / 2 - 0.5, barWidth / 2 - 0.5);
    const QPointF middle = bar.center();
    const QRectF grip = upright() ? QRectF(middle.x() - 1, middle.y() - 16, 2, 32)
                                  : QRectF(middle.x() - 16, middle.y() - 1, 32, 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(styler_.color(KitToken::textSecondary));
    painter.drawRoundedRect(grip, 1, 1);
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
    hiddenSubscription_ = controller_.hiddenStrips.subscribe([this](const std::vector<bool>&) { showUnhidden(); });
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
    std::vector<std::uint64_t> native;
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
        native.push_back(static_cast<std::uint64_t>(window->winId()));
    }
    // Placed before they are shown, so that none waits for a change to be
    // put under a window that covers the tiled ones. Qt raises a tool window
    // as it shows it; the stacking follower hears that and they are placed
    // again.
    controller_.placeStripWindows(std::move(native));
    showUnhidden();
}

void DividerStripsView::showUnhidden() {
    const std::vector<bool>& hidden = controller_.hiddenStrips.get();
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        DividerStripWindow* window = windows_[i].data();
        if (window == nullptr) continue;
        const bool hide = i < hidden.size() && hidden[i];
        if (hide && window->isVisible()) window->hide();
        if (!hide && !window->isVisible()) window->show();
    }
}

}  // namespace quorvale
