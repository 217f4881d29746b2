// Placing top-level windows at frames given in screen space, the space the platform's screens use.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

#include "platform/geometry.h"

namespace quorvale {

class Screens;

// Where the platform's pixels and Qt's meet. The platform's screens, and so
// every frame core computes, are in device pixels; Qt places widgets in
// logical pixels, which are device pixels divided by the screen's device
// pixel ratio (QT_SCALE_FACTOR, a high-DPI monitor, Xft.dpi). Qt keeps each
// screen's top-left corner where the device pixels have it and scales
// from there, so the conversion goes through the screen that holds the
// frame. Every view that places itself from core's arithmetic, or tells
// core its size, converts here and nowhere else.

// A screen-space frame (origin at the bottom-left of the primary screen,
// y up, device pixels) as Qt's global coordinates (origin at the top-left
// of the desktop, y down, logical pixels of the screen holding the frame's
// middle), rounded outwards to whole pixels. The primary screen's height
// comes from the platform's screens, its place on the desktop from Qt's
// primary screen, so that the overlays land where core's arithmetic put them.
QRect toQtGlobal(const Rect& screenSpaceFrame, const Screens& screens);

// The usable area (visible frame) of the platform's screen holding the
// middle of `screenSpaceFrame`, in Qt's global coordinates; the whole
// frame's conversion when no screen holds it.
QRect usableAreaAround(const Rect& screenSpaceFrame, const Screens& screens);

// The top-left corner, in Qt's global coordinates, of a widget of
// `logicalSize` centred where core centred a frame of that size taken as
// device pixels at `screenSpaceOrigin`: for the overlays whose size core
// reads in points and centres on a screen's device-pixel frame.
QPoint toQtGlobalCentred(Point screenSpaceOrigin, QSize logicalSize, const Screens& screens);

// A size in Qt's logical pixels as device pixels of the screen under the
// pointer, the one core places a new window on: what core's arithmetic
// must be told of a widget's size.
Size toScreenSpace(QSize logicalSize, const Screens& screens);

// The room, in Qt's logical pixels, a dialog of `parent`'s window has on
// that window's screen: the screen's usable area less the title bar and
// borders the window manager gave the window, as it will give the dialog
// alike. A scale factor can leave a monitor less room than a dialog's
// natural size.
QSize dialogRoomOver(const QWidget& parent);

// Places `dialog`, at its natural size, centred over `parent`'s window and
// inside that window's screen, its title bar and borders counted as large
// as the window's. Qt's own placement counts only what it knows of them
// before the dialog is framed, and may leave the title bar above the
// screen's top. Before the dialog shows; main thread only.
void placeDialogOver(QWidget& dialog, const QWidget& parent);

// Moves `dialog`'s frame inside its screen's usable area once the window
// manager has framed it, at each showing. Qt places a dialog before its
// title bar is known, and one nearly the screen's height can come out with
// its title bar above the screen's top. Main thread only.
void keepFramedInsideScreen(QWidget& dialog);

}  // namespace quorvale
