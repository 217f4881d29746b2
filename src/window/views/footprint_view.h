// The footprint overlay's window: a rounded, blue-tinted, click-through panel over the rectangle a dragged window will take.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include "platform/published.h"
#include "window/footprint_window.h"

class QPropertyAnimation;

namespace quorvale {

class Screens;
class Styler;

// Draws a FootprintWindow: a frameless overlay above every ordinary window
// that never takes the focus or the mouse (its input shape is empty on X11,
// so clicks and drags reach the window beneath), placed in screen space
// through the platform's screens. It plays the state's motions with the
// durations the presenter names: fade in and out (default timing), glide
// (ease in, ease out).
//
// With a compositing manager it is translucent: the panel material under a
// light accent tint, corners of radius 10. Without one it cannot show the
// desktop through it, so it is opaque (the same panel and tint, its corners
// cut by a mask) and appears and goes at once, since window opacity needs a
// compositor too. With reduce motion nothing animates. Main thread only.
class FootprintView final : public QWidget {
public:
    FootprintView(FootprintWindow& presenter, const Screens& screens, Styler& styler,
                  std::function<bool()> reduceMotion = {});
    ~FootprintView() override;

    bool translucent() const { return translucent_; }
    // The running animations, for tests to jump to their end; null when none runs.
    QPropertyAnimation* glide() const;
    QPropertyAnimation* fade() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow(const FootprintWindow::State& state);
    bool animates() const;
    void fadeTo(double opacity);

    FootprintWindow& presenter_;
    const Screens& screens_;
    Styler& styler_;
    std::function<bool()> reduceMotion_;
    const bool translucent_;
    QPointer<QPropertyAnimation> glide_;
    QPointer<QPropertyAnimation> fade_;
    Subscription stateSubscription_;
    Subscription restyleSubscription_;
};

}  // namespace quorvale
