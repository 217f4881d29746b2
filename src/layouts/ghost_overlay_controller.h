// The ghost overlay: while a tiled window is resized by its own edge, cards where its neighbours will go once the button is released.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "layouts/adjacency_map.h"
#include "layouts/ghost_card.h"
#include "platform/mouse_event_monitor.h"
#include "platform/published.h"
#include "platform/scheduler.h"

namespace quorvale {

class Accessibility;
class LayoutLockManager;
class Screens;
class WindowBounds;
class WindowServer;

struct GhostOverlayParts {
    Scheduler& scheduler;
    Accessibility& accessibility;
    const Screens& screens;
    // Whose observed minimum sizes the arithmetic respects.
    const LayoutLockManager& manager;
    // None: no press is ever seen, and no ghost shows.
    MouseEventMonitor* mouse = nullptr;
    // Finds the dragged window's number once per drag; none: every live
    // frame is read through the accessibility interface.
    const WindowServer* windowServer = nullptr;
    // The dragged window's live bounds, cheaply; none: the window server's
    // list, then the accessibility interface.
    WindowBounds* bounds = nullptr;
    // The main screen's highest refresh rate; 0 or less (or none) for unknown.
    std::function<double()> maximumFramesPerSecond;
};

// The presenter of the ghost overlay. It watches the left button anywhere
// on the desktop (it never swallows an event), recognises which tiled
// window a press is resizing from the frames the application applies, and
// publishes one card per neighbour at the frame Layout Lock will give it,
// the moving edge projected a little ahead so that the cards keep up.
// Main thread only.
class GhostOverlayController {
public:
    // Screen points around a window's edges where a press may be a resize.
    static constexpr double edgeTolerance = 12.0;
    // Pointer travel a press needs before a window is recognised.
    static constexpr double recognitionTravel = 3.0;
    static constexpr double recentSpan = 0.06;
    static constexpr double leadTime = 0.012;
    static constexpr double maxLead = 60.0;
    static constexpr double minimumSpan = 0.015;
    static constexpr double hideDelay = 0.6;

    enum class Phase { idle, pending, dragging };
    struct TimedFrame {
        double time = 0;
        Rect frame;
    };

    explicit GhostOverlayController(GhostOverlayParts parts);
    ~GhostOverlayController();
    GhostOverlayController(const GhostOverlayController&) = delete;
    GhostOverlayController& operator=(const GhostOverlayController&) = delete;

    // Tiled windows whose edge lies within 12 points of `p` (screen space),
    // those near two edges first, then the nearer. Pure.
    static std::vector<AXWindowRef> collectCandidates(const AdjacencyMap& map, Point p, double primaryHeight);
    // Seconds between two previews at `fps` (unknown: 60), never below 4 ms.
    static double previewInterval(double fps);
    // `live` with each active edge moved by its speed over `recent`,
    // 12 ms ahead and at most 60 points; no less than 1 × 1.
    static Rect predictedFrame(const Rect& live, const std::vector<AdjacencyMap::Edge>& activeEdges,
                               const std::vector<TimedFrame>& recent);

    void begin(AdjacencyMap map);
    // The map only; cards on screen stay until the next preview.
    void updateMap(AdjacencyMap map);
    void end();

    // What the mouse monitor hands over; locations in screen space.
    void mouseDown(Point location);
    void mouseDragged(Point location);
    void mouseUp();

    void hideGhosts();

    Phase phase() const { return phase_; }
    bool idle() const { return phase_ == Phase::idle; }
    // The window the last press turned into a resize; kept after the release.
    const std::optional<AXWindowRef>& lastDragRef() const { return lastDragRef_; }
    // A window's minimum, asked of its application once per press.
    Size minSize(const AXWindowRef& window);

    // In accessibility space; the view flips them with primaryHeight().
    Published<std::vector<GhostCard>> ghosts;
    double primaryHeight() const { return primaryHeight_; }

private:
    struct Recognized {
        AXWindowRef ref;
        Rect frame;
        std::vector<AdjacencyMap::Edge> edges;
    };
    std::optional<Recognized> identifyDraggedWindow();
    std::optional<std::uint32_t> findWindowNumber(const AXWindowRef& ref, const Rect& frame) const;
    std::optional<Rect> liveFrame();
    std::optional<Rect> readAXFrame(const AXWindowRef& ref) const;
    void updatePreview();
    void unwatchDragged();

    GhostOverlayParts parts_;
    std::optional<AdjacencyMap> map_;
    std::optional<MouseEventMonitor::Handle> monitor_;
    Phase phase_ = Phase::idle;
    std::vector<AXWindowRef> candidates_;
    Point mouseDownLocation_;
    AXWindowRef dragRef_;
    Rect dragOldFrame_;
    std::optional<AXWindowRef> lastDragRef_;
    std::optional<std::uint32_t> draggedWindowID_;
    std::vector<TimedFrame> recentFrames_;
    std::map<AXWindowRef, Size> minSizeCache_;
    std::vector<AdjacencyMap::Edge> activeEdges_;
    double lastPreviewTime_ = 0;
    bool previewedOnce_ = false;
    double primaryHeight_ = 0;
    TimerHandle delayedHide_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quorvale
