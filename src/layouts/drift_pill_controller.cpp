// The drift pill's presenter: shown once, placed at the bottom centre of the screen under the pointer, its two actions.
#include "layouts/drift_pill_controller.h"

#include "platform/screens.h"

namespace quorvale {

DriftPillController::DriftPillController(const Screens& screens) : screens_(screens) {}

std::optional<Point> DriftPillController::anchorUnderPointer() const {
    const Point pointer = screens_.mouseLocation();
    std::optional<ScreenInfo> target;
    for (const ScreenInfo& screen : screens_.screens()) {
        if (screen.frame.contains(pointer)) {
            target = screen;
            break;
        }
    }
    if (!target) target = screens_.mainScreen();
    if (!target) {
        const auto all = screens_.screens();
        if (!all.empty()) target = all.front();
    }
    if (!target) return std::nullopt;
    return Point{target->visibleFrame.midX(), target->visibleFrame.minY() + bottomOffset};
}

void DriftPillController::show(std::function<void()> onReset, std::function<void()> onUntile) {
    State next = state.get();
    next.appeared = !next.shown;
    if (!next.shown) {
        onReset_ = std::move(onReset);
        onUntile_ = std::move(onUntile);
    }
    next.shown = true;
    ++next.placement;
    if (auto anchor = anchorUnderPointer()) next.anchor = anchor;
    state.set(next);
}

void DriftPillController::hide() {
    if (!state.get().shown) return;
    State next = state.get();
    next.shown = false;
    next.appeared = false;
    onReset_ = nullptr;
    onUntile_ = nullptr;
    state.set(next);
}

void DriftPillController::reset() {
    // The action may hide the pill, and so drop itself: it runs from a copy.
    if (const auto action = onReset_) action();
}

void DriftPillController::untile() {
    if (const auto action = onUntile_) action();
}

std::optional<Rect> DriftPillController::frameFor(Size size) const {
    const auto& anchor = state.get().anchor;
    if (!anchor) return std::nullopt;
    return Rect(anchor->x - 0.5 * size.width, anchor->y, size.width, size.height);
}

}  // namespace quorvale
