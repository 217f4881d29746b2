// The divider strips: a thin window over each gap between tiled windows, with its own resize cursor, that turns a press into a drag.
#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

#include "layouts/divider_drag_controller.h"

namespace quorvale {

class Screens;
class Styler;

// One strip. It takes the mouse (not the focus: pressing it leaves the
// keyboard where it was) and forwards press, drags and release to the
// controller. Its resize cursor is its own, so no cursor is pushed that a
// hidden strip could leave behind. It shows where to take hold: a bar along
// the middle of the gap with a grip at its middle, seen on any desktop.
// With a compositing manager the rest of it is see-through (yet takes the
// mouse); without one it is the window colour.
class DividerStripWindow final : public QWidget {
public:
    DividerStripWindow(DividerDragController& controller, Styler& styler);
    void setStrip(const DividerStrip& strip);
    const DividerStrip& strip() const { return strip_; }
    bool translucent() const { return translucent_; }
    // The bar's width across the gap, in pixels.
    static constexpr double barWidth = 6.0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Whether the strip stands upright (a gap between windows side by side).
    bool upright() const;

    DividerDragController& controller_;
    Styler& styler_;
    const bool translucent_;
    DividerStrip strip_;
};

// Follows the controller's strips: windows reused by position, moved, made
// for new strips and closed (later, as one may be handling its own release)
// for strips that went; each shown unless the controller hides it.
class DividerStripsView {
public:
    DividerStripsView(DividerDragController& controller, const Screens& screens, Styler& styler);
    ~DividerStripsView();
    DividerStripsView(const DividerStripsView&) = delete;
    DividerStripsView& operator=(const DividerStripsView&) = delete;

    std::vector<DividerStripWindow*> windows() const;

private:
    void follow(const std::vector<DividerStrip>& strips);
    // Shows each window but those the controller hides.
    void showUnhidden();

    DividerDragController& controller_;
    const Screens& screens_;
    Styler& styler_;
    std::vector<QPointer<DividerStripWindow>> windows_;
    Subscription subscription_;
    Subscription hiddenSubscription_;
};

}  // namespace quorvale
