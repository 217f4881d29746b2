// A miniature application window drawn in a theme's preview colours.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <vector>

#include "themes/theme_preview_palette.h"

class QPainter;

namespace quorvale {

// A miniature window painted entirely from a preview palette: the window
// colour behind a row of colour chips, a card panel with a title and a
// subtitle line, and a primary and a secondary button. 96 px high and as
// wide as it is given; square corners and no outline, the card or window
// around it clips and frames it. Draws only: it takes no input.
class ThemeMockupPreview final : public QWidget {
public:
    static constexpr int previewHeight = 96;

    explicit ThemeMockupPreview(ThemePreviewPalette palette, QWidget* parent = nullptr);
    ~ThemeMockupPreview() override;

    void setPreviewPalette(ThemePreviewPalette palette);
    const ThemePreviewPalette& previewPalette() const { return palette_; }

    // Paints the mockup into `area` (its height is the mockup's): for cards
    // that clip it to their own shape.
    static void paint(QPainter& painter, const QRectF& area, const ThemePreviewPalette& palette);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemePreviewPalette palette_;
};

// Filled circles of one diameter, one per colour, left to right from
// `origin` (the first circle's top-left); the chip rows of the mockup and
// the compact theme card.
void paintColorChips(QPainter& painter, QPointF origin, const std::vector<Color>& chips, double diameter,
                     double spacing);

}  // namespace quorvale
