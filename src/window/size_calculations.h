// The size actions: larger and smaller steps, almost maximize, and the specified size.
#pragma once

#include "window/window_calculation.h"

namespace quorvale {

class UserDefaults;

// Grows or shrinks the window by a fixed step around its centre (settings_keys::sizeOffset,
// 30 points), keeps an edge within settings_keys::gapSize (5 points) of the area's side on
// that side when settings_keys::curtainChangeSize is on, and refuses a step that leaves
// the window at or below the minimum share of the area (settings_keys::minimumWindowWidth,
// settings_keys::minimumWindowHeight, 0.25, read at every call). The first three settings
// are read once, at creation.
class ChangeSizeCalculation final : public WindowCalculation {
public:
    explicit ChangeSizeCalculation(const UserDefaults& defaults);

    RectResult calculateRect(const RectCalculationParameters& parameters) const override;
    bool isResizedRectTooSmall(const Rect& rect, const Rect& area) const;

    double screenEdgeGapSize() const { return screenEdgeGapSize_; }
    double sizeOffsetAbs() const { return sizeOffsetAbs_; }
    bool curtainChangeSize() const { return curtainChangeSize_; }

private:
    const UserDefaults& defaults_;
    double screenEdgeGapSize_;
    double sizeOffsetAbs_;
    bool curtainChangeSize_;
};

// Centres the window at a share of the area (settings_keys::almostMaximizeWidth,
// settings_keys::almostMaximizeHeight; 0.9 unless the stored value is in (0, 1]), read
// once at creation. Offsets are rounded down.
class AlmostMaximizeCalculation final : public WindowCalculation {
public:
    explicit AlmostMaximizeCalculation(const UserDefaults& defaults);
    RectResult calculateRect(const RectCalculationParameters& parameters) const override;

private:
    double almostMaximizeHeight_;
    double almostMaximizeWidth_;
};

// Centres the window at a fixed size (settings_keys::specifiedWidth, settings_keys::specifiedHeight,
// read once at creation): a value of at most 1 is a share of the area, a
// larger one points. The width never exceeds the area; offsets are rounded
// to the nearest point.
class SpecifiedCalculation final : public WindowCalculation {
public:
    explicit SpecifiedCalculation(const UserDefaults& defaults);
    RectResult calculateRect(const RectCalculationParameters& parameters) const override;

private:
    double specifiedHeight_;
    double specifiedWidth_;
};

}  // namespace quorvale
