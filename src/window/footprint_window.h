// The footprint: where a dragged window will land, shown, moved and faded by drag-to-snap; the state its view draws.
#pragma once

#include "platform/geometry.h"
#include "platform/published.h"
#include "platform/scheduler.h"

namespace quorvale {

// The footprint overlay's presenter: a translucent, rounded, blue-tinted panel
// of exactly the target rectangle, floating above normal windows and never
// taking the mouse. Drag-to-snap decides when it shows, where, and when it
// goes; this keeps its state and timing, and the view
// (window/views/footprint_view.h) draws it and plays the animations the state
// names.
//
// Created hidden, reused for every drag. Main thread only.
class FootprintWindow {
public:
    static constexpr double animationSeconds = 0.2;
    static constexpr double cornerRadius = 10.0;
    static constexpr double tintAlpha = 0.12;

    // How the view gets from its last state to this one.
    enum class Motion {
        none,     // at once
        fadeIn,   // alpha from 0 to 1 over 0.2 s, default timing
        glide,    // frame over 0.2 s, ease-in-ease-out
        fadeOut,  // alpha to 0 over 0.2 s, default timing; ordered out after
    };

    struct State {
        // Whether the window is on screen (ordered in); stays true through a
        // fade-out until its end orders the window out.
        bool onScreen = false;
        // Screen space.
        Rect frame;
        // The alpha the window is at, or animates to.
        double alpha = 0;
        Motion motion = Motion::none;
        friend bool operator==(const State&, const State&) = default;
    };

    explicit FootprintWindow(Scheduler& scheduler) : scheduler_(scheduler) {}
    virtual ~FootprintWindow() { orderOut_.cancel(); }
    FootprintWindow(const FootprintWindow&) = delete;
    FootprintWindow& operator=(const FootprintWindow&) = delete;

    // On screen: moves to `frame` (gliding when animated). Hidden: comes on
    // screen at `frame` (fading in from alpha 0 when animated).
    virtual void show(bool animated, Rect frame);
    // Nothing when hidden; else out at once, or after a 0.2 s fade-out.
    virtual void hide(bool animated);

    Published<State> state;

private:
    Scheduler& scheduler_;
    TimerHandle orderOut_;
};

}  // namespace quorvale
