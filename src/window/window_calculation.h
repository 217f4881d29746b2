// What a window calculation is asked and what it answers, and the base class of the calculations.
#pragma once

#include <optional>
#include <vector>

#include "platform/geometry.h"
#include "platform/screens.h"
#include "window/snap_position.h"
#include "window/window_info.h"

namespace quorvale {

// What a calculation class is asked: place `window` on `currentScreen` as
// `action` says. `screens` are all screens in screen order.
struct WindowCalculationParameters {
    WindowInfo window;
    std::vector<ScreenInfo> screens;
    ScreenInfo currentScreen;
    WindowDirection action;

    friend bool operator==(const WindowCalculationParameters&, const WindowCalculationParameters&) = default;
};

// The rectangle step: place the window inside `visibleFrameOfScreen`.
// `frameOfScreen` travels along for calculations that want the full frame.
struct RectCalculationParameters {
    WindowInfo window;
    Rect visibleFrameOfScreen;
    WindowDirection action;
    Rect frameOfScreen;

    friend bool operator==(const RectCalculationParameters&, const RectCalculationParameters&) = default;
};

// The null rectangle means "no result".
struct RectResult {
    Rect rect = Rect::null();
    std::optional<WindowDirection> subAction;

    friend bool operator==(const RectResult&, const RectResult&) = default;
};

// A calculated rectangle before it is fitted to its screen. `screen` differs
// from the requested one when the window is sent to another display, and
// `resultingAction` from the requested one when another action was substituted.
struct WindowCalculationResult {
    Rect rect;
    ScreenInfo screen;
    WindowDirection resultingAction;
    std::optional<WindowDirection> resultingSubAction;

    friend bool operator==(const WindowCalculationResult&, const WindowCalculationResult&) = default;
};

// Base of the calculation classes. They keep no state between calls and are
// never changed after creation, so one object serves concurrent callers.
class WindowCalculation {
public:
    WindowCalculation() = default;
    WindowCalculation(const WindowCalculation&) = default;
    WindowCalculation& operator=(const WindowCalculation&) = default;
    virtual ~WindowCalculation() = default;

    // Places the window in the visible frame of the current screen through
    // calculateRect; nothing when that gives the null rectangle.
    virtual std::optional<WindowCalculationResult> calculate(const WindowCalculationParameters& parameters) const;

    // The null rectangle: a class that computes rectangles overrides it.
    virtual RectResult calculateRect(const RectCalculationParameters& parameters) const;
};

// A position as shares of an area. Its edges are rounded down to whole
// points from the area's origin; a piece that extends to the right or top
// edge runs to the area's edge, so neighbouring pieces meet without a gap or
// an overlap. A piece that meets no neighbour (standsAlone) has its offset
// and its size rounded down separately instead, as the plain rule says: no
// shared edge asks for more, and rounding the far edge would make it one
// point wider on about a third of the areas.
struct RectFraction {
    double originX = 0;
    double originY = 0;
    double width = 0;
    double height = 0;
    bool extendsToMaxX = false;
    bool extendsToMaxY = false;
    bool standsAlone = false;

    // The area's own edges are kept as they are, fractional or not.
    Rect rect(const Rect& area) const;

    friend bool operator==(const RectFraction&, const RectFraction&) = default;
};

}  // namespace quorvale
