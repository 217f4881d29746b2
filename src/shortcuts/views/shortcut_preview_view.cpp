// Painting a shortcut preview's drawing with QPainter.
#include "shortcuts/views/shortcut_preview_view.h"

#include <QPainter>
#include <QPainterPath>

#include <utility>

#include "themes/theme_color_service.h"
#include "ui/views/styler.h"

namespace quorvale {

namespace {

QRectF toQRectF(const Rect& rect) { return QRectF(rect.x(), rect.y(), rect.width(), rect.height()); }

QPainterPath roundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void paintShape(QPainter& painter, const PreviewShape& shape, const QColor& color) {
    const QRectF frame = toQRectF(shape.frame);
    painter.fillPath(roundedRect(frame, shape.cornerRadius), withOpacity(color, shape.fillOpacity));
    if (!shape.strokeOpacity) return;
    // The outline lies just inside the shape, on whole pixels where the
    // shape's edges are: centred on the edge, a 1-point line would smear
    // over two pixels at half strength.
    const double inset = shape.lineWidth / 2;
    painter.strokePath(roundedRect(frame.adjusted(inset, inset, -inset, -inset), shape.cornerRadius - inset),
                       QPen(withOpacity(color, *shape.strokeOpacity), shape.lineWidth));
}

// Proportions of a bold arrow symbol to its font size: as long as the size,
// the head reaching 0.4 of it above and below the shaft, the line about a
// sixth of it.
constexpr double arrowHeadShare = 0.4;
constexpr double arrowStrokeShare = 0.16;

void paintArrow(QPainter& painter, const PreviewArrow& arrow, const QColor& color) {
    // Drawn, not looked up: the icon themes draw their arrows as chevrons,
    // and a font's arrow glyph is a hairline at this size.
    const double halfLength = arrow.fontSize / 2;
    const double head = arrow.fontSize * arrowHeadShare;
    const double direction = arrow.pointsRight ? 1 : -1;
    const QPointF centre(arrow.centre.x, arrow.centre.y);
    const QPointF tip = centre + QPointF(direction * halfLength, 0);
    QPainterPath path;
    path.moveTo(centre - QPointF(direction * halfLength, 0));
    path.lineTo(tip);
    path.moveTo(tip - QPointF(direction * head, head));
    path.lineTo(tip);
    path.lineTo(tip - QPointF(direction * head, -head));
    const double stroke = arrow.fontSize * arrowStrokeShare;
    painter.strokePath(path, QPen(withOpacity(color, arrow.opacity), stroke, Qt::SolidLine, Qt::RoundCap,
                                  Qt::RoundJoin));
}

}  // namespace

ShortcutPreviewView::ShortcutPreviewView(ShortcutPreview preview, ThemeColorService& theme, QWidget* parent)
    : QWidget(parent), preview_(std::move(preview)), theme_(theme) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    colorChanges_ = theme_.hotkeyColor.subscribe([this](const Color&) { update(); });
}

ShortcutPreviewView::~ShortcutPreviewView() = default;

void ShortcutPreviewView::paintEvent(QPaintEvent*) {
    const PreviewDrawing drawing = preview_.drawing(Size{static_cast<double>(width()), static_cast<double>(height())});
    if (drawing.isEmpty()) return;
    const QColor color = toQColor(theme_.hotkeyColor.get());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const PreviewShape& shape : drawing.shapes) paintShape(painter, shape, color);
    if (drawing.arrow) paintArrow(painter, *drawing.arrow, color);
}

}  // namespace quorvale
