// Placing top-level windows at frames given in screen space, the space the platform's screens use.
#pragma once

#include <QRect>

#include "platform/geometry.h"

namespace quorvale {

class Screens;

// A screen-space frame (origin at the bottom-left of the primary screen,
// y up) as Qt's global coordinates (origin at the top-left of the desktop,
// y down), rounded outwards to whole pixels. The primary screen's height
// comes from the platform's screens, its place on the desktop from Qt's
// primary screen, so that the overlays land where core's arithmetic put them.
QRect toQtGlobal(const Rect& screenSpaceFrame, const Screens& screens);

}  // namespace quorvale
