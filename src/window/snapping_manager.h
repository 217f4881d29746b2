// Drag-to-snap: a window dragged with the snap modifiers held shows its footprint over a screen zone and snaps there on release.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/accessibility.h"
#include "platform/geometry.h"
#include "platform/modifier_monitor.h"
#include "platform/mouse_event_monitor.h"
#include "platform/scheduler.h"
#include "platform/screens.h"
#include "platform/settings_keys.h"
#include "window/defaults_manager.h"
#include "window/event_monitor.h"
#include "window/snap_areas.h"

namespace quorvale {

class AccessibilityElement;
class FootprintWindow;
class LoggingService;
class UserDefaults;
class WindowCalculationService;
class WindowLookup;
class WindowMover;

// What drag-to-snap works with, handed over as one.
struct SnappingManagerParts {
    Scheduler& scheduler;
    Screens& screens;
    MouseEventMonitor& mouse;
    ModifierMonitor& modifiers;
    WindowLookup& lookup;
    // Reads the dragged window's frame (at mouse-down, at every drag step and
    // for the snap).
    AccessibilityElement& element;
    // The footprint's rectangle.
    WindowCalculationService& calculationService;
    // Computes and performs the snap; its own calculation service computes the
    // same way as the one above.
    WindowMover& windowMover;
    FootprintWindow& footprint;
    UserDefaults& defaults;
    LoggingService& logger;
};

// Lets the user snap any application's window by dragging it with the left
// button while the snap modifiers are held (Command, Super on X11, by
// default): follows the pointer, finds the zone of the screen under it, shows
// the footprint of the rectangle the window would get, and on release over a
// zone moves the window there through the mover. It stays out of the way of
// fast flicks to a screen edge and of the desktop's own targets along the top
// and side edges (detectSystemConflict), and debounces the mouse around each
// snap (0.3 s for mouse-down, 0.5 s for mouse-up).
//
// The modifiers may be pressed before the button or at any time during the
// drag: some window managers start no title-bar drag while a modifier they
// have no binding for is held. The window is looked for once they are held
// (most presses without them are clicks and drags of something else), and
// its footprint shows from its next move on, while they are held; the
// modifiers held at the release decide whether the window snaps.
//
// A drag step that carries the pointer across more than half the desktop is
// the window manager's warp, not the user's move (a window manager that
// flips to the next workspace at an outer edge puts the pointer and the
// window at the opposite one): from then on the pointer counts where the
// user moved it, the jump taken out and kept on the desktop, so that the
// footprint and the snap stay where the user was heading.
//
// Escape gives the drag up, as window managers give up their move on it
// and put the window back: the footprint goes, and the rest of the press
// neither shows one nor snaps. So does a move the window manager gave up
// whatever told it to: the window back where the drag found it while the
// pointer is well away from where it was then (leftBehindDistance), at a
// drag step or, for a window put back after the last one, just before the
// snap's write. Near that place a hand may bring the window back itself,
// and a window manager may hold it at a screen edge it started from.
//
// Per drag: idle → pressed (mouse-down) → finding (modifiers held) → armed
// (window and its frame known) → moving (its origin changed) → snapping
// (mouse-up over a zone) → idle; from any of them but snapping, given up
// (Escape, the window back) → idle. The modifier and Escape monitors are
// installed from mouse-down to mouse-up, or until the drag is given up.
//
// Main thread: every handler, setter, drag step, the window search and the
// footprint. The frame read of a drag step and the snap itself run in
// background tasks; one drag step at a time. All geometry is in screen space.
class SnappingManager {
public:
    static constexpr const char* serviceName = "SnappingManager";
    static constexpr const char* enabledKey = settings_keys::dragToSnapEnabled;
    static constexpr const char* avoidSystemConflictsKey = settings_keys::avoidSystemConflicts;
    static constexpr const char* snapModifiersKey = settings_keys::snapModifiers;
    static constexpr const char* layoutSpacingKey = settings_keys::layoutSpacing;

    static constexpr std::uint64_t eventMask = 0x46;
    static constexpr std::uint64_t deviceIndependentMask = 0xFFFF0000;
    static constexpr std::uint64_t defaultSnapModifiers = DefaultsManager::defaultSnapModifiers;
    static constexpr double mouseDownDebounceSeconds = 0.3;
    static constexpr double mouseUpDebounceSeconds = 0.5;
    static constexpr double resetAfterSnapSeconds = 0.3;
    static constexpr int maxAttempts = 3;
    // How far, in points, the pointer must be from where it was when the
    // drag found the window for a window back there to count as put back:
    // beyond the distance window managers out of the box hold a window at a
    // screen edge while the pointer pushes on (openbox 20, xfwm4 10).
    static constexpr double leftBehindDistance = 32;

    explicit SnappingManager(SnappingManagerParts parts);
    virtual ~SnappingManager();
    SnappingManager(const SnappingManager&) = delete;
    SnappingManager& operator=(const SnappingManager&) = delete;

    void loadSettings();
    // The shell's entry points; each stores its value in the user defaults.
    void setEnabled(bool on);
    void setSnapModifiers(std::optional<std::uint64_t> modifiers);
    void setAvoidSystemConflicts(bool on);

    void installModifierMonitors();
    void handleModifierFlagsChanged(std::uint64_t flags, const std::string& source);
    void removeModifierMonitors();

    // The event monitor's handler. `modifierFlags`: those held with the
    // event (for the release: when the button went up).
    void handleMouseEvent(const MouseEvent& event);
    void handleMouseDown(std::uint64_t modifierFlags);
    void handleMouseDragged(std::uint64_t modifierFlags);
    void handleMouseUp(std::uint64_t modifierFlags);
    void handleEscapeKeyDown();
    void reset();

    // Sets potentialSystemConflict for the pointer at `p`.
    void detectSystemConflict(Point p);
    Rect footprintFrame(const SnapArea& area) const;

    bool enabled() const { return enabled_; }
    std::optional<std::uint64_t> snapModifiers() const { return snapModifiers_; }
    bool avoidSystemConflicts() const { return avoidSystemConflicts_; }
    bool windowMoving() const { return windowMoving_; }
    bool isPerformingSnap() const { return isPerformingSnap_; }
    bool potentialSystemConflict() const { return potentialSystemConflict_; }
    const std::optional<SnapArea>& currentSnapArea() const { return currentSnapArea_; }
    const std::optional<AXElement>& windowElement() const { return windowElement_; }
    const std::optional<Rect>& initialWindowRect() const { return initialWindowRect_; }
    bool modifierMonitorsInstalled() const { return globalModifierMonitor_.has_value(); }
    bool eventMonitorRunning() const { return eventMonitor_.isRunning(); }

    // For the conflict tables: the previous drag step's pointer.
    void setLastMouseLocationForTesting(Point p) { lastMouseLocation_ = p; }

private:
    // The window search with its retries (50, 100, 150, 200 ms), then the
    // initial frame; drops its result when a newer mouse-down came meanwhile.
    void beginWindowSearch();
    void findWindowUnderCursor(int attempt, std::uint64_t drag);
    void windowFound(std::optional<AXElement> window, std::uint64_t drag);
    // Reads the window's frame in the background, then takes a drag step
    // unless the drag is over by then.
    void startDragStep();
    void dragStep(Rect current, Rect initial, std::uint64_t drag);
    void cancelZone();
    // Whether `pointer` is farther than leftBehindDistance from where it
    // was when the drag found its window.
    bool farFromWhereFound(Point pointer) const;
    // Ends the press for drag-to-snap before its mouse-up; `why` starts the log line.
    void giveUpDrag(const std::string& why);
    // The pointer at `p` as the user moved it this drag: see the class comment.
    Point userPointer(Point p);
    // `putBackAt`: the window's origin should the window manager have put
    // it back where the drag found it; then it is not snapped.
    void performSnap(SnapArea area, AXElement window, std::optional<Point> putBackAt);
    bool modifiersMissing(std::uint64_t flags) const;
    double secondsSinceLastSnap() const;
    const SnapAreaSpacel& snapAreas();

    // Whether the manager still lives, for work that comes back to it later.
    // First, so that the event monitor's handler can hold it.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    SnappingManagerParts parts_;
    EventMonitor eventMonitor_;
    EventMonitor escapeMonitor_;
    std::optional<ModifierMonitor::Handle> globalModifierMonitor_;
    std::optional<AXElement> windowElement_;
    bool windowMoving_ = false;
    std::optional<Rect> initialWindowRect_;
    // The pointer as the window's frame was first read.
    std::optional<Point> pointerWhenFound_;
    bool isPerformingSnap_ = false;
    std::optional<MonoTime> lastSnapTime_;
    bool isDragTaskInFlight_ = false;
    // Between a mouse-down this manager took and its mouse-up, unless the
    // drag was given up before.
    bool pressed_ = false;
    // Whether this press has looked for its window (once the modifiers were held).
    bool windowSearched_ = false;
    std::optional<SnapArea> currentSnapArea_;
    bool enabled_ = true;
    std::optional<std::uint64_t> snapModifiers_;
    bool avoidSystemConflicts_ = true;
    Point lastMouseLocation_{0, 0};
    // The pointer as the previous drag step read it, and what the window
    // manager's warps moved it by this drag.
    std::optional<Point> lastPointer_;
    Point warpOffset_{0, 0};
    bool potentialSystemConflict_ = false;
    std::unique_ptr<SnapAreaSpacel> snapAreas_;
    // Counts mouse-downs and drags given up, so that a window search or a
    // drag step of an earlier drag is dropped.
    std::uint64_t drag_ = 0;
};

// "[command]", "[shift, command]", "[]": a modifier set for log lines.
std::string modifierSetDescription(std::optional<std::uint64_t> modifiers);

}  // namespace quorvale
