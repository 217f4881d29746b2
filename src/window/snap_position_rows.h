// The one table of named snap positions, as a list every enumeration, name list and row is expanded from.
#pragma once

// One row per named position, in the order of the snap cases. Adding a
// position is adding a row; the enumerations, the texts, the shortcut names,
// the menu actions and the calculation's choice all follow from it.
//
// X(position, direction, listedWith, title, menu, defaultKeys, requestable, share, calculation, corner)
//   position     the SnapPosition case; its name is the "type" text, the
//                shortcut name, the palette key and the request name
//   direction    the WindowDirection case it moves by
//   listedWith   its group; the palette, the shortcuts and the exported names
//                list the groups in SnapPositionGroup's order
//   title        what the menu and the palette show
//   menu         (action, icon, separatorAfter): its status menu action, and
//                the icon of its menu item, nullptr for no item; () for
//                neither
//   defaultKeys  the combination seeded when nothing is stored
//   requestable  whether addresses and agents may name it
//   share        its share of the usable area; keepsSize for `center`
//   calculation  the calculation that serves its direction
//   corner       (direction) of the corner action that takes the same share,
//                or () for none
#define QUORVALE_SNAP_POSITIONS(X)                                                                                  \
    X(leftHalf, leftHalf, halves, "Left Half", (snapLeft, "LeftHalf", false), keys(123), true,                      \
      share(0, 0, 0.5, 1, false, false), leftRightHalf, ())                                                         \
    X(rightHalf, rightHalf, halves, "Right Half", (snapRight, "RightHalf", false), keys(124), true,                 \
      share(0.5, 0, 0.5, 1, true, false), leftRightHalf, ())                                                        \
    X(topHalf, topHalf, halves, "Top Half", (snapTopHalf, "TopHalf", false), keys(126), true,                       \
      share(0, 0.5, 1, 0.5, false, true), topBottomHalf, ())                                                        \
    X(bottomHalf, bottomHalf, halves, "Bottom Half", (snapBottomHalf, "BottomHalf", true), keys(125), true,         \
      share(0, 0, 1, 0.5, false, false), topBottomHalf, ())                                                         \
    X(fullscreen, maximize, fullScreen, "Fullscreen", (snapFullscreen, "FullWidth", true), keys(36), true,          \
      share(0, 0, 1, 1, false, false), standardPosition, ())                                                        \
    X(center, center, centre, "Center", (snapCenter, nullptr, false), noKeys, true, keepsSize, standardPosition,   \
      ())                                                                                                           \
    X(leftThird, leftThird, columnThirds, "Left Third", (snapLeftThird, "LeftThird", false), keys(2), true,         \
      share(0, 0, third, 1, false, false), standardPosition, ())                                                    \
    X(centerThird, centerThird, columnThirds, "Center Third", (snapCenterThird, "CenterThird", false), keys(3),     \
      true, share(third, 0, third, 1, false, false), standardPosition, ())                                          \
    X(rightThird, rightThird, columnThirds, "Right Third", (snapRightThird, "RightThird", true), keys(5), true,     \
      share(twoThirds, 0, third, 1, true, false), standardPosition, ())                                             \
    X(topLeftQuarter, topLeftQuarter, quarters, "Top Left Quarter", (snapTopLeftQuarter, "TopLeft", false),         \
      keys(32), true, share(0, 0.5, 0.5, 0.5, false, true), standardPosition, (topLeft))                           \
    X(topRightQuarter, topRightQuarter, quarters, "Top Right Quarter", (snapTopRightQuarter, "TopRight", false),    \
      keys(34), true, share(0.5, 0.5, 0.5, 0.5, true, true), standardPosition, (topRight))                         \
    X(bottomLeftQuarter, bottomLeftQuarter, quarters, "Bottom Left Quarter",                                        \
      (snapBottomLeftQuarter, "BottomLeft", false), keys(38), true, share(0, 0, 0.5, 0.5, false, false),            \
      standardPosition, (bottomLeft))                                                                               \
    X(bottomRightQuarter, bottomRightQuarter, quarters, "Bottom Right Quarter",                                     \
      (snapBottomRightQuarter, "BottomRight", true), keys(40), true, share(0.5, 0, 0.5, 0.5, true, false),          \
      standardPosition, (bottomRight))                                                                              \
    X(leftTwoThirds, leftTwoThirds, twoThirds, "Left Two Thirds", (snapLeftTwoThirds, "LeftTwoThirds", false),      \
      keys(14), true, share(0, 0, twoThirds, 1, false, false), standardPosition, ())                               \
    X(centerTwoThirds, centerTwoThirds, twoThirds, "Center Two Thirds",                                             \
      (snapCenterTwoThirds, "CenterTwoThirds", false), keys(15), true,                                              \
      share(sixth, 0, twoThirds, 1, false, false, true), standardPosition, ())                                      \
    X(rightTwoThirds, rightTwoThirds, twoThirds, "Right Two Thirds", (snapRightTwoThirds, "RightTwoThirds", true),  \
      keys(17), true, share(third, 0, twoThirds, 1, true, false), standardPosition, ())                            \
    X(topThird, topThird, rowThirds, "Top Third", (), noKeys, false, share(0, twoThirds, 1, third, false, true),    \
      standardPosition, ())                                                                                         \
    X(centerVerticalThird, centerVerticalThird, rowThirds, "Center Vertical Third", (), noKeys, false,              \
      share(0, third, 1, third, false, false), standardPosition, ())                                                \
    X(bottomThird, bottomThird, rowThirds, "Bottom Third", (), noKeys, false, share(0, 0, 1, third, false, false),  \
      standardPosition, ())

// Helpers for the optional columns written as a parenthesised list that may
// be empty: QUORVALE_SNAP_IF(m, extra, (a, b)) is m(extra, a, b), and
// QUORVALE_SNAP_IF(m, extra, ()) is nothing.
#define QUORVALE_SNAP_UNPACK(...) __VA_ARGS__
#define QUORVALE_SNAP_IF(m, extra, list) QUORVALE_SNAP_IF_(m, extra, QUORVALE_SNAP_UNPACK list)
#define QUORVALE_SNAP_IF_(m, extra, ...) __VA_OPT__(m(extra, __VA_ARGS__))
// The first entry of an optional column as an enumerator.
#define QUORVALE_SNAP_ENUMERATOR(unused, name, ...) name,
