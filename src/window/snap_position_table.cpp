// The one table of named snap positions; a new position is one more row here and one more case.
#include "window/snap_position_table.h"

#include <array>
#include <string_view>

namespace quorvale {

namespace {

constexpr std::uint64_t kControlOption = modifier::control | modifier::option;
namespace share {
constexpr double third = 1.0 / 3.0;
constexpr double twoThirds = 2.0 / 3.0;
constexpr double sixth = 1.0 / 6.0;
}  // namespace share

constexpr KeyCombination keys(std::uint16_t keyCode) { return KeyCombination{keyCode, kControlOption}; }

using S = SnapPosition;
using F = RectFraction;

const std::array<SnapPositionRow, S::custom> kRows{{
    {S::leftHalf, "Left Half", "LeftHalf", false, keys(123), true, F{0, 0, 0.5, 1, false, false}},
    {S::rightHalf, "Right Half", "RightHalf", false, keys(124), true, F{0.5, 0, 0.5, 1, true, false}},
    {S::topHalf, "Top Half", "TopHalf", false, keys(126), true, F{0, 0.5, 1, 0.5, false, true}},
    {S::bottomHalf, "Bottom Half", "BottomHalf", true, keys(125), true, F{0, 0, 1, 0.5, false, false}},
    {S::topLeftQuarter, "Top Left Quarter", "TopLeft", false, keys(32), true, F{0, 0.5, 0.5, 0.5, false, true}},
    {S::topRightQuarter, "Top Right Quarter", "TopRight", false, keys(34), true,
     F{0.5, 0.5, 0.5, 0.5, true, true}},
    {S::bottomLeftQuarter, "Bottom Left Quarter", "BottomLeft", false, keys(38), true,
     F{0, 0, 0.5, 0.5, false, false}},
    {S::bottomRightQuarter, "Bottom Right Quarter", "BottomRight", true, keys(40), true,
     F{0.5, 0, 0.5, 0.5, true, false}},
    {S::leftThird, "Left Third", "LeftThird", false, keys(2), true, F{0, 0, share::third, 1, false, false}},
    {S::centerThird, "Center Third", "CenterThird", false, keys(3), true,
     F{share::third, 0, share::third, 1, false, false}},
    {S::rightThird, "Right Third", "RightThird", true, keys(5), true,
     F{share::twoThirds, 0, share::third, 1, true, false}},
    {S::leftTwoThirds, "Left Two Thirds", "LeftTwoThirds", false, keys(14), true,
     F{0, 0, share::twoThirds, 1, false, false}},
    {S::centerTwoThirds, "Center Two Thirds", "CenterTwoThirds", false, keys(15), true,
     F{share::sixth, 0, share::twoThirds, 1, false, false, true}},
    {S::rightTwoThirds, "Right Two Thirds", "RightTwoThirds", true, keys(17), true,
     F{share::third, 0, share::twoThirds, 1, true, false}},
    {S::topThird, "Top Third", nullptr, false, std::nullopt, false,
     F{0, share::twoThirds, 1, share::third, false, true}},
    {S::centerVerticalThird, "Center Vertical Third", nullptr, false, std::nullopt, false,
     F{0, share::third, 1, share::third, false, false}},
    {S::bottomThird, "Bottom Third", nullptr, false, std::nullopt, false, F{0, 0, 1, share::third, false, false}},
    {S::fullscreen, "Fullscreen", "FullWidth", true, keys(36), true, F{0, 0, 1, 1, false, false}},
    {S::center, "Center", nullptr, false, std::nullopt, true, std::nullopt},
}};

}  // namespace

std::span<const SnapPositionRow> snapPositionRows() { return kRows; }

const SnapPositionRow* snapPositionRow(SnapPosition::Case position) {
    for (const SnapPositionRow& row : kRows) {
        if (row.position == position) return &row;
    }
    return nullptr;
}

}  // namespace quorvale
