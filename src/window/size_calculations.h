// The size actions: larger and smaller steps, almost maximize, and the specified size.
#pragma once

#include "window/window_calculation.h"

namespace quorvale {

class UserDefaults;

// Grows or shrinks the window by a fixed step around its centre (settings_keys::sizeOffset,
// 30 points), keeps an edge within settings_keys::gapSize (5 points) of the area's side on
// that side when settings_keys::curtainChangeSize is on, and refuses a step that leaves
// the window at or below the minimum share of the area (settings_keys::minimumWindowWidth,
// settings_keys::minimumWindowHeight, 0.25). Every setting is read at each call, so a
// value an import wrote applies at the next press.
class ChangeSizeCalculation final : public WindowCalculation {
public:
    explicit ChangeSizeCalculation(const UserDefaults& defaults);

    RectResult calculateRect(const RectCalculationParameters& parameters) const override;
    bool isResizedRectTooSmall(const Rect& rect, const Rect& area) const;

    double screenEdgeGapSize() const;
    double sizeOffsetAbs() const;
    bool curtainChangeSize() const;

private:
    const UserDefaults& defaults_;
};

// Centres the window at a share of the area (settings_keys::almostMaximizeWidth,
// settings_keys::almostMaximizeHeight; 0.9 unless the stored value is in (0, 1]), read
// at each call. Offsets are rounded down.
class AlmostMaximizeCalculation final : public WindowCalculation {
public:
    explicit AlmostMaximizeCalculation(const UserDefaults& defaults);
    RectResult calculateRect(const RectCalculationParameters& parameters) const override;

private:
    const UserDefaults& defaults_;
};

// Centres the window at a fixed size (settings_keys::specifiedWidth, settings_keys::specifiedHeight,
// read at each call): a value of at most 1 is a share of the area, a
// larger one points. The width never exceeds the area; offsets are rounded
// to the nearest point.
class SpecifiedCalculation final : public WindowCalculation {
public:
    explicit SpecifiedCalculation(const UserDefaults& defaults);
    RectResult calculateRect(const RectCalculationParameters& parameters) const override;

private:
    const UserDefaults& defaults_;
};

}  // namespace quorvale
