// The layout miniature's geometry and painting.
#include "builder/views/layout_preview.h"

#include <QPainter>
#include <QPainterPath>

#include <array>

#include "themes/theme_color_service.h"
#include "ui/views/styler.h"

namespace quorvale {

namespace {

// Turns rectangles given as fractions of a display into pixel boxes for the widget's present size
// and paints them in one colour at varying strength. No geometry or colour is cached between
// paints: new rects, a new layout colour or a restyle just ask for an update, and the next paint
// reads the current values. The fill geometry and the opacities are static functions, so they can
// be worked out without a widget.
constexpr double clipRadius = 6.0;
constexpr double paneRadius = 2.0;
constexpr std::array<double, 4> paneOpacities{0.8, 0.55, 0.35, 0.65};

}  // namespace

LayoutRectPreview::LayoutRectPreview(Styler& styler, ThemeColorService& colors, std::vector<Rect> rects,
                                     QWidget* parent)
    : QWidget(parent), styler_(styler), colors_(colors), rects_(std::move(rects)) {
    recoloured_ = colors_.layoutColor.subscribe([this](const Color&) { update(); });
    restyled_ = styler_.subscribeRestyle([this] { update(); });
}

LayoutRectPreview::~LayoutRectPreview() = default;

void LayoutRectPreview::setRects(std::vector<Rect> rects) {
    rects_ = std::move(rects);
    update();
}

// The index wraps around the table: the fifth pane, index 4, is as strong as the first, at 0.8.
double LayoutRectPreview::paneOpacity(std::size_t index) { return paneOpacities[index % paneOpacities.size()]; }

std::vector<QRectF> LayoutRectPreview::paneFills(const std::vector<Rect>& rects, QSizeF box) {
    std::vector<QRectF> fills;
    fills.reserve(rects.size());
    for (const Rect& r : rects) {
        // The panes' y grows upwards; the box's downwards.
        const QRectF frame(r.x() * box.width(), (1.0 - (r.y() + r.height())) * box.height(), r.width() * box.width(),
                           r.height() * box.height());
        // In a 200 by 140 box the pane (0, 0.5, 0.5, 0.5) starts at y = (1 - 1) * 140 = 0 and is
        // 100 by 70, the top-left quarter; the inset leaves 97 by 67 at (1.5, 1.5).
        fills.push_back(frame.adjusted(paneInset, paneInset, -paneInset, -paneInset));
    }
    return fills;
}

void LayoutRectPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const QColor secondary = styler_.color(KitToken::textSecondary);
    QPainterPath outline;
    outline.addRoundedRect(box, clipRadius, clipRadius);
    painter.save();
    painter.setClipPath(outline);
    painter.fillRect(box, withOpacity(secondary, 0.08));
    painter.setPen(Qt::NoPen);
    const QColor pane = toQColor(*colors_.layoutColor);
    const std::vector<QRectF> fills = paneFills(rects_, box.size());
    for (std::size_t i = 0; i < fills.size(); ++i) {
        painter.setBrush(withOpacity(pane, paneOpacity(i)));
        painter.drawRoundedRect(fills[i], paneRadius, paneRadius);
    }
    painter.restore();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(secondary, 0.15), 1.0));
    // Half a pixel inwards puts the whole 1 px line inside the widget; centred on the edge, its
    // outer half would be cut off.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), clipRadius, clipRadius);
}

}  // namespace quorvale
