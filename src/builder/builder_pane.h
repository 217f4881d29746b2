// The panes of a layout being drawn in the builder, and the corners a pane is resized by.
#pragma once

#include <vector>

#include "platform/geometry.h"
#include "platform/uuid.h"

namespace quorvale {

// One pane on the builder's canvas. `frame` is in fractions (0 to 1) of the
// canvas's inner area, origin at the bottom-left, y up: the convention of a
// stored layout's panes, so frames pass between the two unchanged. `id` is
// made afresh each time a form is built and never stored. The order of a
// list of panes is the order in which windows fill them.
struct BuilderPane {
    Uuid id;
    Rect frame;

    friend bool operator==(const BuilderPane&, const BuilderPane&) = default;
};

using BuilderPanes = std::vector<BuilderPane>;

// In this order everywhere corners are tested or drawn; "top" is the edge
// with the larger y.
enum class ResizeCorner { topLeft, topRight, bottomLeft, bottomRight };

}  // namespace quorvale
