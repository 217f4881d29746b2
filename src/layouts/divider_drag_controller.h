// Divider mode of Layout Lock: strips over the gaps between tiled windows, their drag with live previews, and one application on release.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "layouts/adjacency_map.h"
#include "layouts/ghost_card.h"
#include "layouts/tiling_calculator.h"
#include "platform/published.h"
#include "platform/scheduler.h"
#include "platform/settings_keys.h"

namespace quorvale {

class Accessibility;
class LayoutLockManager;
class LoggingService;
class Screens;
class UserDefaults;
class WindowServer;
class WindowStacking;

// One draggable gap: the right or bottom edge of the window left of it or
// above it. The rectangle is in accessibility space and covers the gap plus
// `stripMargin` on each side.
struct DividerStrip {
    AXWindowRef ref;
    AdjacencyMap::Edge edge = AdjacencyMap::Edge::right;
    Rect rect;
    friend bool operator==(const DividerStrip&, const DividerStrip&) = default;
};

struct DividerDragParts {
    Scheduler& scheduler;
    // The windows' published minimum sizes, read off the main thread.
    Accessibility& accessibility;
    // The primary display's height, and the pointer.
    const Screens& screens;
    LayoutLockManager& manager;
    LoggingService& logger;
    // The stacking order the strips follow, and what places them in it.
    // Without both the strip windows stay where their views put them.
    const WindowServer* windowServer = nullptr;
    WindowStacking* stacking = nullptr;
};

// The presenter of divider mode. The strip views show `strips` and forward
// a press, the drags and the release; the preview cards show `previews`.
// No window frame is written while the button is down: the release hands
// the dragged window's frame to the manager, which writes it and lets the
// others follow through its own reconciliation.
//
// Main thread only, except the minimum-size probe, which runs in the
// background and fills a cache under a lock; the drag arithmetic only reads
// that cache, so it never waits on an application.
class DividerDragController {
public:
    static constexpr const char* serviceName = "DividerDrag";
    static constexpr const char* enabledKey = settings_keys::dividerDragEnabled;
    static constexpr double stripMargin = 5.0;
    static constexpr double applyingTimeout = 2.0;
    static constexpr double smallestMinimum = 100.0;

    explicit DividerDragController(DividerDragParts parts);
    ~DividerDragController();
    DividerDragController(const DividerDragController&) = delete;
    DividerDragController& operator=(const DividerDragController&) = delete;

    // settings_keys::dividerDragEnabled: its Boolean, true when absent or not a Boolean.
    static bool isEnabled(const UserDefaults& defaults);

    // The strips of a map: one per tiled window and edge (right, bottom)
    // with neighbours, bottom strips first. Pure.
    static std::vector<DividerStrip> computeStrips(const AdjacencyMap& map, double margin = stripMargin);

    // Starts over with `map`: strips shown, minimum sizes probed. Always true.
    bool begin(AdjacencyMap map);
    // A new map; the strips move unless a drag runs.
    void updateMap(AdjacencyMap map);
    // The manager's reconciliation is over: previews go, presses count again.
    void finishApplying();
    // The windows the view shows `strips` in, in the same order, by their
    // native ids (0: none). A strip shows, and takes the pointer, only where
    // its divider is visible: each window is stacked just above the
    // frontmost of the tiled windows its strip divides, below any window
    // raised over them, now and whenever the stacking order changes. Where
    // two strips go above one window, a right-edge strip lies above a
    // bottom-edge one. A window manager that will not let a strip window lie
    // there gets it hidden (`hiddenStrips`) while a window in front of the
    // tiled ones overlaps it. An empty list stops following the order.
    void placeStripWindows(std::vector<std::uint64_t> windows);
    // Drops everything: drag (unapplied), strips, previews, map.
    void end();

    // The strip's press, the pointer's moves and its release. Each reads the
    // pointer from the platform, not from the event.
    void beginDrag(const DividerStrip& strip);
    void drag();
    void endDrag();

    // A window's minimum, as the probe found it (100 until it has), raised
    // to what the application was seen to refuse.
    double minWidth(const AXWindowRef& window) const;
    double minHeight(const AXWindowRef& window) const;

    bool applying() const { return applying_; }
    bool dragging() const { return session_.has_value(); }
    // The edge under the pointer's grip while a drag runs.
    std::optional<AdjacencyMap::Edge> dragEdge() const;
    const std::optional<AdjacencyMap>& map() const { return map_; }

    // In accessibility space; the views flip them with primaryHeight().
    Published<std::vector<DividerStrip>> strips;
    // Which of the strip windows handed over to hide (same order; none true
    // where the window manager lets them lie under what covers them).
    Published<std::vector<bool>> hiddenStrips;
    Published<std::vector<GhostCard>> previews;
    double primaryHeight() const { return primaryHeight_; }

private:
    struct Session {
        AXWindowRef ref;
        AdjacencyMap::Edge edge;
        Rect oldFrame;
        double grabOffset = 0;
        std::optional<TilingCalculator::Adjustment> adjustment;
    };
    // The probe's results, shared with its background task; it outlives the
    // controller when the task is still running.
    struct MinSizes;

    void layoutStrips();
    // Stacks each strip window above the frontmost window its strip divides.
    void restackStrips();
    // Where the frontmost tiled window `strip` divides stands in
    // `frontToBack` (window server numbers).
    std::optional<std::size_t> frontmostDivided(const DividerStrip& strip,
                                                const std::vector<std::uint32_t>& frontToBack) const;
    void prefetchMinSizes(std::vector<AXWindowRef> windows);
    // Pointer in accessibility space.
    Point pointer() const;
    void dragTo(Point p);
    void showPreviews(const TilingCalculator::Adjustment& adjustment, const AXWindowRef& dragged);
    void hidePreviews();

    DividerDragParts parts_;
    std::optional<AdjacencyMap> map_;
    std::optional<Session> session_;
    bool applying_ = false;
    TimerHandle applyingTimeout_;
    double primaryHeight_ = 0;
    std::shared_ptr<MinSizes> minSizes_;
    std::vector<std::uint64_t> stripWindows_;
    Subscription stackingChanges_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quorvale
