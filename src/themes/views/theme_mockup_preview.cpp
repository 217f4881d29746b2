// Painting the miniature window of a theme preview.
#include "themes/views/theme_mockup_preview.h"

#include <QPainter>
#include <QPainterPath>

#include <utility>

#include "ui/views/styler.h"

namespace quorvale {

namespace {

// Paints a miniature window from one preview palette as three rows of fixed height, of which only
// the panel stretches with the width. The static paint() does all the drawing on whatever painter
// and area it is given, and the widget's own paintEvent() hands it the stored palette. The rows
// take 11 + 8 + 7 + 38 + 7 + 9 = 80 px from the top, leaving 16 px below them in the 96 px height.
constexpr double inset = 11;
constexpr double rowSpacing = 7;
constexpr double chipDiameter = 8;
constexpr double chipSpacing = 4;
constexpr double panelHeight = 38;
constexpr double panelRadius = 5;
constexpr double panelTextInset = 9;
constexpr double lineSpacing = 5;
constexpr QSizeF titleLine{64, 5};
constexpr QSizeF subtitleLine{40, 5};
constexpr double buttonSpacing = 5;
constexpr QSizeF primaryButton{34, 9};
constexpr QSizeF secondaryButton{22, 9};
constexpr double secondaryButtonOpacity = 0.35;
// Room for the insets and the lines of the panel.
constexpr int smallestWidth = static_cast<int>(2 * inset + 2 * panelTextInset + 64);

// Half the height as radius turns the short ends into half circles: 4.5 for a 9 px high button.
// The pen and brush set here stay on the painter.
void paintCapsule(QPainter& painter, const QRectF& rect, const QColor& color) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const double radius = rect.height() / 2;
    painter.drawRoundedRect(rect, radius, radius);
}

}  // namespace

void paintColorChips(QPainter& painter, QPointF origin, const std::vector<Color>& chips, double diameter,
                     double spacing) {
    painter.setPen(Qt::NoPen);
    double x = origin.x();
    for (const Color& chip : chips) {
        painter.setBrush(toQColor(chip));
        painter.drawEllipse(QRectF(x, origin.y(), diameter, diameter));
        // Steps from left edge to left edge: 8 px chips 4 px apart start 0, 12 and 24 px from the
        // origin. The row is not cut at any width.
        x += diameter + spacing;
    }
}

ThemeMockupPreview::ThemeMockupPreview(ThemePreviewPalette palette, QWidget* parent)
    : QWidget(parent), palette_(std::move(palette)) {
    setFixedHeight(previewHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

ThemeMockupPreview::~ThemeMockupPreview() = default;

void ThemeMockupPreview::setPreviewPalette(ThemePreviewPalette palette) {
    // An equal palette needs no repaint.
    if (palette == palette_) return;
    palette_ = std::move(palette);
    update();
}

// The smallest width is 22 + 18 + 64 = 104 px, so the preferred one is 208.
QSize ThemeMockupPreview::sizeHint() const { return {smallestWidth * 2, previewHeight}; }
QSize ThemeMockupPreview::minimumSizeHint() const { return {smallestWidth, previewHeight}; }

void ThemeMockupPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), palette_);
}

void ThemeMockupPreview::paint(QPainter& painter, const QRectF& area, const ThemePreviewPalette& palette) {
    // Paired with the restore() at the end, so the pens, brushes and render hint set here and in
    // the helpers do not leak into what a card draws next with the same painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(area, toQColor(palette.window));

    // The three rows stand at the top of the inset area, one under the other.
    const double left = area.left() + inset;
    const double width = area.width() - 2 * inset;
    double y = area.top() + inset;
    paintColorChips(painter, QPointF(left, y), palette.chips, chipDiameter, chipSpacing);
    y += chipDiameter + rowSpacing;

    // The outline lies inside the panel's edge: a 1 px pen on a rectangle
    // inset by half a pixel.
    const QRectF panel(left, y, width, panelHeight);
    painter.setPen(QPen(toQColor(palette.border), 1));
    painter.setBrush(toQColor(palette.card));
    painter.drawRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), panelRadius - 0.5, panelRadius - 0.5);
    const double linesHeight = titleLine.height() + lineSpacing + subtitleLine.height();
    // The lines and their gap are 5 + 5 + 5 = 15 px high, so they start (38 - 15) / 2 = 11.5 px
    // below the panel's top.
    const double lineTop = panel.top() + (panelHeight - linesHeight) / 2;
    paintCapsule(painter, QRectF(QPointF(panel.left() + panelTextInset, lineTop), titleLine),
                 toQColor(palette.textPrimary));
    paintCapsule(painter,
                 QRectF(QPointF(panel.left() + panelTextInset, lineTop + titleLine.height() + lineSpacing),
                        subtitleLine),
                 toQColor(palette.textSecondary));
    y += panelHeight + rowSpacing;

    paintCapsule(painter, QRectF(QPointF(left, y), primaryButton), toQColor(palette.accent));
    paintCapsule(painter, QRectF(QPointF(left + primaryButton.width() + buttonSpacing, y), secondaryButton),
                 withOpacity(toQColor(palette.textSecondary), secondaryButtonOpacity));
    painter.restore();
}

}  // namespace quorvale
