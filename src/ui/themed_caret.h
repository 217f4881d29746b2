// The caret colour of text fields: the theme's accent for the appearance,
// decided afresh on every tick of a timer that lives only as long as its field.
#pragma once

#include <functional>

#include "platform/color.h"
#include "platform/scheduler.h"

namespace quorvale {

class Appearance;
class ThemeManager;

class CaretPresenter {
public:
    static constexpr double tickSeconds = 0.15;
    using Apply = std::function<void(const Color&)>;

    // Starts ticking at once; `apply` receives the colour at every tick.
    CaretPresenter(const ThemeManager& themes, const Appearance& appearance, Scheduler& scheduler, Apply apply);
    // Stops the timer: a field that goes away leaves nothing ticking.
    ~CaretPresenter();
    CaretPresenter(const CaretPresenter&) = delete;
    CaretPresenter& operator=(const CaretPresenter&) = delete;

    // The accent of the current appearance's colours; the desktop's accent
    // when it is absent, "auto" in any case, or does not parse.
    Color caretColor() const;
    // Colours now, without waiting for the next tick.
    void applyNow();
    bool isTicking() const { return timer_.isActive(); }

private:
    const ThemeManager& themes_;
    const Appearance& appearance_;
    Apply apply_;
    TimerHandle timer_;
};

}  // namespace quorvale
