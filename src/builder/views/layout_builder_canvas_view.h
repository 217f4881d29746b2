// The layout builder's canvas on screen: the dotted background, a tile per pane, the handles and buttons over them, and the mouse that moves, resizes, duplicates and reorders panes.
#pragma once

#include <QPointF>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "builder/builder_pane.h"
#include "builder/layout_builder_canvas.h"
#include "platform/published.h"

namespace quorvale {

class Styler;
class ThemeColorService;

// Draws the panes of `panes` and edits them through a LayoutBuilderCanvas:
// a drag (2 px or more) anywhere on the canvas moves a pane's body, resizes
// it by a corner or, with Ctrl held when the drag starts, duplicates it
// (Alt-drag moves windows under most X11 window managers); a click on a
// pane's remove or order button presses it. The list is written once when a
// move or resize ends, once when a duplicate starts, once per button.
//
// The keyboard reaches every pane and does the same: Tab and Shift+Tab go
// through the panes in their order before they leave the canvas; the arrows
// move the focused pane, Shift with them resizes it, Ctrl with them
// duplicates it; Alt+Up and Alt+Down move it earlier or later in the order;
// Delete removes it. A ring shows the focused pane while the canvas has
// the focus, which a click does not take; a click on a pane makes it the
// focused one.
//
// Draws in whatever size it is given; the form decides the minimum.
class LayoutBuilderCanvasView : public QWidget {
public:
    static constexpr Qt::KeyboardModifier duplicateModifier = Qt::ControlModifier;
    static constexpr double handleAnimationSeconds = 0.12;

    LayoutBuilderCanvasView(Styler& styler, ThemeColorService& colors, Published<BuilderPanes>& panes,
                            QWidget* parent = nullptr);
    ~LayoutBuilderCanvasView() override;

    LayoutBuilderCanvas& canvas() { return canvas_; }
    // The scale a corner handle is drawn at now: 1, 1.5 or on its way.
    double handleScale(const Uuid& pane, ResizeCorner corner) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct HandleMotion {
        double scale = 1;
        double target = 1;
        QPointer<QVariantAnimation> animation;
    };
    using HandleKey = std::pair<Uuid, ResizeCorner>;

    Size canvasSize() const;
    void stateChanged();
    void updateHandleTargets();

    Styler& styler_;
    ThemeColorService& colors_;
    LayoutBuilderCanvas canvas_;
    std::map<HandleKey, HandleMotion> handles_;
    // The left button's press, while it is down.
    std::optional<QPointF> pressedAt_;
    bool dragging_ = false;
    std::vector<Subscription> subscriptions_;
};

}  // namespace quorvale
