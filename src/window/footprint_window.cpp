// The footprint's states: fade in, glide, fade out and order out after the fade.
#include "window/footprint_window.h"

namespace quorvale {

void FootprintWindow::show(bool animated, Rect frame) {
    State next = state.get();
    if (next.onScreen) {
        // A show during a fade-out keeps the window: the pending order-out is
        // dropped and the alpha comes back, instead of the window vanishing
        // under the pointer when the fade ends.
        const bool wasFading = orderOut_.isActive();
        orderOut_.cancel();
        next.frame = frame;
        next.alpha = 1;
        next.motion = !animated ? Motion::none : (wasFading ? Motion::fadeIn : Motion::glide);
        state.set(next);
        return;
    }
    next.onScreen = true;
    next.frame = frame;
    next.alpha = 1;
    next.motion = animated ? Motion::fadeIn : Motion::none;
    state.set(next);
}

void FootprintWindow::hide(bool animated) {
    State next = state.get();
    if (!next.onScreen) return;
    if (!animated) {
        orderOut_.cancel();
        next.onScreen = false;
        next.alpha = 0;
        next.motion = Motion::none;
        state.set(next);
        return;
    }
    if (orderOut_.isActive()) return;
    next.alpha = 0;
    next.motion = Motion::fadeOut;
    state.set(next);
    orderOut_ = scheduler_.postAfter(fromSeconds(animationSeconds), [this] {
        State out = state.get();
        out.onScreen = false;
        out.motion = Motion::none;
        state.set(out);
    });
}

}  // namespace quorvale
