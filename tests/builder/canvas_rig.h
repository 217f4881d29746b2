// A builder canvas over a list of panes on a 232 x 132 point canvas (inner area 200 x 100), for the canvas's tests.
#pragma once

#include <cmath>
#include <vector>

#include "builder/layout_builder_canvas.h"

namespace quorvale::testing {

struct CanvasRig {
    static constexpr Size size{232, 132};

    explicit CanvasRig(const std::vector<Rect>& frames = {}) {
        BuilderPanes list;
        for (const Rect& frame : frames) list.push_back({Uuid::random(), frame});
        panes.set(list);
        writes = 0;
    }

    // The canvas point of a normalised location.
    static Point at(double x, double y) { return {16 + x * 200, 16 + (1 - y) * 100}; }
    // A point of a pane's body 3 points inside its top-left corner: outside
    // its corners' grab areas, which start 6 points in.
    static Point bodyPoint(const Rect& frame) {
        const Rect r = LayoutBuilderCanvas::pointRect(frame, size);
        return {r.minX() + 3, r.minY() + 3};
    }

    const Uuid& id(std::size_t index) const { return panes->at(index).id; }
    Rect frame(std::size_t index) const { return panes->at(index).frame; }
    Rect displayed(std::size_t index) const { return canvas.displayedFrame(panes->at(index), size); }

    // A drag from `start` through the translations given, then released.
    void drag(Point start, const std::vector<Size>& translations, bool duplicate = false) {
        for (const Size& translation : translations) canvas.handleDragChanged(start, translation, size, duplicate);
        canvas.handleDragEnded(size);
    }

    Published<BuilderPanes> panes;
    LayoutBuilderCanvas canvas{panes};
    int writes = 0;
    Subscription counting = panes.subscribe([this](const BuilderPanes&) { ++writes; });
};

inline bool isFinite(const Rect& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

}  // namespace quorvale::testing
