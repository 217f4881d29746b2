// The miniature of a layout's panes on the Layouts page's cards.
#pragma once

#include <QRectF>
#include <QWidget>

#include <vector>

#include "platform/geometry.h"
#include "platform/published.h"

namespace quorvale {

class Styler;
class ThemeColorService;

// Fills the size it is given with a miniature screen: a faint background,
// then each pane (fractions of the display, origin bottom-left, y up) in the
// layout colour at 0.8, 0.55, 0.35, 0.65 by its index mod 4, each inset
// 1.5 px with a 2 px corner, later panes over earlier ones; all clipped to a
// 6 px rounded box with a 1 px faint outline. Repaints when the layout
// colour or the theme changes.
class LayoutRectPreview final : public QWidget {
public:
    static constexpr double paneInset = 1.5;

    LayoutRectPreview(Styler& styler, ThemeColorService& colors, std::vector<Rect> rects, QWidget* parent = nullptr);
    ~LayoutRectPreview() override;

    void setRects(std::vector<Rect> rects);
    // Where each pane's fill lies in a box of `box`, top-left origin.
    static std::vector<QRectF> paneFills(const std::vector<Rect>& rects, QSizeF box);
    static double paneOpacity(std::size_t index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Styler& styler_;
    ThemeColorService& colors_;
    std::vector<Rect> rects_;
    Subscription recoloured_;
    Subscription restyled_;
};

}  // namespace quorvale
