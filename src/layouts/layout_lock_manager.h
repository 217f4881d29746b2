// Keeps tiled windows aligned while one is resized; a snap stops it first.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "layouts/adjacency_map.h"
#include "layouts/tiling_calculator.h"
#include "platform/published.h"
#include "platform/scheduler.h"
#include "platform/settings_keys.h"

namespace quorvale {

class Accessibility;
class Applications;
class DividerDragController;
class DriftPillController;
class GhostOverlayController;
class LearnedMinSizeStore;
class LoggingService;
class MouseEventMonitor;
class MouseUpSource;
class Screens;
class UserDefaults;
class WindowBounds;
class WindowServer;
class WindowStacking;

// What a running Layout Lock works with. Every reference must outlive it.
struct LayoutLockParts {
    Scheduler& scheduler;
    Accessibility& accessibility;
    Applications& applications;
    Screens& screens;
    // Holds settings_keys::layoutLockEnabled (true when absent).
    UserDefaults& defaults;
    LearnedMinSizeStore& learnedSizes;
    // None: releases are never heard, as when the system refuses a tap.
    MouseUpSource* mouseUps = nullptr;
    LoggingService& logger;
    // What the ghost overlay watches and reads; without a monitor it never
    // sees a press, without the others it reads frames through `accessibility`.
    // With all three, the session also hears the group's windows move
    // without a button held (a keyboard resize); with no monitor, as if no
    // button were ever held.
    MouseEventMonitor* mouseEvents = nullptr;
    const WindowServer* windowServer = nullptr;
    WindowBounds* windowBounds = nullptr;
    // Stacks the divider strips just above the tiled windows they divide.
    // None (or no window server): they stay where their views put them.
    WindowStacking* windowStacking = nullptr;
    // The main screen's highest refresh rate (0: unknown).
    std::function<double()> maximumFramesPerSecond = {};
};

// Keeps the windows a layout has just placed together as one tiling group:
// when the user resizes one of them, however the window manager lets it be
// done, its neighbours follow and keep their gaps, within the minimum sizes
// that applications publish or enforce (the enforced ones are learned per
// application). A resize is settled when a mouse button, whichever, is let
// go of, or 0.12 s after a window of the group changed with no button
// pressed since the last settling (the window manager's keyboard resize,
// another program's move).
//
// State belongs to the main thread. start() and stop() may be called from
// any thread: their work runs on the main queue, in call order. A session
// begins 0.3 s after start(); a stop() or a later start() in between cancels
// that begin, so one session (and one mouse subscription) at most exists.
//
// Built without parts it is inert: start() does nothing and stop() has
// nothing to end; the program's stand-in before its desktop exists, and
// tests' base for doubles.
class LayoutLockManager {
public:
    static constexpr const char* serviceName = "LayoutLockManager";
    static constexpr const char* enabledKey = settings_keys::layoutLockEnabled;

    LayoutLockManager();
    explicit LayoutLockManager(LayoutLockParts parts);
    virtual ~LayoutLockManager();
    LayoutLockManager(const LayoutLockManager&) = delete;
    LayoutLockManager& operator=(const LayoutLockManager&) = delete;

    // Groups the windows (at least two) 0.3 s from now, from their frames
    // then. Nothing when Layout Lock is switched off or fewer are given.
    virtual void start(std::vector<AXElement> windows);

    // Ends whatever Layout Lock is doing; does nothing when it is not
    // running. Safe from any thread.
    virtual void stop();

    // The drift pill's "Reset": every window of the group back to its frame
    // from the begin, and the group built anew from those frames.
    void resetToOriginal();

    // A release of a mouse button: reconciles 0.12 s later.
    void handleMouseUp();
    // A window of the group moved or was resized (its window server number).
    void handleFrameChange(std::uint32_t windowNumber);

    // Compares every window of the group with its recorded frame, moves the
    // neighbours of resized edges and drops windows that left the group.
    virtual void reconcile();

    // The frames a divider drag asked for, after it was reconciled: learns
    // what the applications refused and records what they took.
    void dividerDragEnded(std::vector<std::pair<AXWindowRef, Rect>> frames);

    // Writes position, then size; failures are logged.
    void setFrame(const AXWindowRef& window, const Rect& frame);

    // The minimum sizes the resize arithmetic uses: the window's published
    // minimum, at least 100, raised to what it was seen to refuse.
    double minWidth(const AXWindowRef& window) const;
    double minHeight(const AXWindowRef& window) const;

    // Whether `frame` (accessibility space) fills the usable area of the
    // screen holding its centre, within 5 points.
    bool isMaximized(const Rect& frame) const;

    // The group while a session runs.
    const std::optional<AdjacencyMap>& map() const { return map_; }
    bool isAdjusting() const { return isAdjusting_; }
    // The sizes at which applications held windows when asked for smaller.
    const std::map<AXWindowRef, Size>& observedMinSize() const { return observedMinSize_; }
    // Edges a divider drag moved, taken as the window's changed edges by the
    // reconciliation that ends it.
    std::map<AXWindowRef, std::vector<AdjacencyMap::Edge>> forcedEdges;

    // Whether the drift pill (Reset, Untile) is to be shown.
    Published<bool> driftPillShown{false};

    // The on-screen parts of a session, for their views; none when inert.
    // Divider mode (strips) and the ghost overlay never run together.
    DividerDragController* dividerDrag() { return divider_.get(); }
    GhostOverlayController* ghostOverlay() { return ghost_.get(); }
    DriftPillController* driftPill() { return pill_.get(); }
    bool dividerMode() const { return dividerMode_; }
    // Drops the scan a release scheduled: a divider drag reconciles itself.
    void cancelPendingScan();
    // The window server's number of a window of the group, found when the
    // session began; none without a window server or for a window it did
    // not list then.
    std::optional<std::uint32_t> windowNumber(const AXWindowRef& window) const;

    static LayoutLockManager& shared();
    static void replaceShared(std::shared_ptr<LayoutLockManager> manager);

private:
    void onMain(std::function<void()> fn);
    void startOnMain(std::vector<AXElement> windows);
    void stopOnMain();
    void beginSession(std::uint64_t generation, const std::vector<AXElement>& windows);
    void verifyFrames();
    void lowerLearnedMinimum(const AXWindowRef& window, double width, double height);
    bool adjustNeighbors(const AXWindowRef& window, AdjacencyMap::Edge edge, const Rect& oldFrame,
                         const Rect& newFrame, AdjacencyMap& map);
    bool applyFrameVerified(const AXWindowRef& window, const Rect& frame);
    // The excess of the kept size over what the window's own rules allow for
    // the asked size: resize increments and published minimums are not
    // refusals.
    Size refusedExcess(const AXWindowRef& window, const Rect& asked, const Rect& actual) const;
    std::optional<Rect> readWindowFrame(const AXWindowRef& window) const;
    bool isGone(const AXWindowRef& window) const;
    std::optional<std::string> bundleIDForWindow(const AXWindowRef& window) const;
    double publishedMinimum(const AXWindowRef& window, bool height) const;
    TilingCalculator::MinimumSizes minimumSizes() const;
    void showPill();
    void hidePill();
    // Finds the window server's number of each window of the group.
    void findWindowNumbers();
    // Follows the group's windows through the window bounds, while a session runs.
    void watchFrames();
    void unwatchFrames();
    bool buttonHeld() const;
    // Reconciles `delay` from now, unless another scan is asked for first;
    // with `unlessButtonHeld`, not while a button is down (its release scans).
    void scheduleScan(double delay, bool unlessButtonHeld);

    void reconcileMap();

    std::optional<LayoutLockParts> parts_;
    std::unique_ptr<DividerDragController> divider_;
    std::unique_ptr<GhostOverlayController> ghost_;
    std::unique_ptr<DriftPillController> pill_;
    bool dividerMode_ = false;
    std::optional<AdjacencyMap> map_;
    bool isAdjusting_ = false;
    bool pillHiddenWhileAllGone_ = false;
    std::map<AXWindowRef, Size> observedMinSize_;
    Subscription mouseUps_;
    Subscription frameChanges_;
    // The window server numbers of the group's windows, and those watched.
    std::map<AXWindowRef, std::uint32_t> windowNumbers_;
    std::vector<std::uint32_t> watchedNumbers_;
    // The presses the frame changes are told apart by, and whether a button
    // went down since the last reconciliation: a change made under the mouse
    // is the release's to settle, however late the change is heard.
    std::vector<std::uint64_t> pressMonitors_;
    bool pressedSinceScan_ = false;
    TimerHandle pendingBegin_;
    TimerHandle pendingScan_;
    TimerHandle verification_;
    // Bumped by every start and stop: a begin from an older one does nothing.
    std::uint64_t generation_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quorvale
