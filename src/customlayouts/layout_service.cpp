// Finding the eligible windows of a display and placing them into a layout's places.
#include "customlayouts/layout_service.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "layouts/layout_lock_manager.h"
#include "logging/logging_service.h"
#include "platform/user_defaults.h"
#include "window/window_errors.h"
#include "window/window_info.h"

namespace quorvale {

namespace {

// Puts the windows on screen into the places of a built-in or user layout. Each request becomes a
// task on one serial queue, so two layouts do not move windows at the same time. A run gathers the
// eligible windows, pairs them by index with directions or panes, moves them, then hands them to
// Layout Lock and calls onApplied. Window server bounds and accessibility positions count y down
// from the top, screen frames count it up from the bottom, and primaryHeight() is what converts
// between them.
constexpr int builtInAttempts = 3;
// An edge closer than this to the matching edge of the visible area counts as lying on it and gets
// no gap, which absorbs rounding in the pane arithmetic.
constexpr double interiorEdge = 2.0;
// How far each of x, y, width and height may differ, exclusively, when a window is recognised by
// its geometry: 4.9 matches, 5.0 does not.
constexpr double frameMatchTolerance = 5.0;

const char* const excludedPrefixes[] = {"com.apple.dock", "com.apple.notificationcenterui", "com.apple.controlcenter",
                                        "com.apple.spotlight", "com.apple.WindowManager"};

// Takes half the spacing off each edge that is not on the border of the visible area, so two
// neighbours end up a full spacing apart. With spacing 10 and an area 1000 wide, the halves 0–500
// and 500–1000 become 0–495 and 505–1000, flush outside and 10 apart inside.
Rect insetForSpacing(double spacing, Rect r, const Rect& visible) {
    // Written as a negation so that NaN, like zero and negatives, leaves the rectangle as it is.
    if (!(spacing > 0)) return r;
    const double half = spacing / 2;
    const double left = std::abs(r.minX() - visible.minX()) >= interiorEdge ? half : 0;
    const double right = std::abs(r.maxX() - visible.maxX()) >= interiorEdge ? half : 0;
    const double bottom = std::abs(r.minY() - visible.minY()) >= interiorEdge ? half : 0;
    const double top = std::abs(r.maxY() - visible.maxY()) >= interiorEdge ? half : 0;
    return Rect(r.x() + left, r.y() + bottom, r.width() - left - right, r.height() - bottom - top);
}

}  // namespace

// The order matters: runTemplate gives window i direction i, so with fewer windows than places the
// later places stay empty. Two windows under `fourths` take the two top quarters.
std::vector<WindowDirection> windowDirections(LayoutTemplate t) {
    using D = WindowDirection;
    switch (t) {
    case LayoutTemplate::full: return {D::maximize};
    case LayoutTemplate::halves: return {D::leftHalf, D::rightHalf};
    case LayoutTemplate::thirds: return {D::leftThird, D::centerThird, D::rightThird};
    case LayoutTemplate::fourths: return {D::topLeftQuarter, D::topRightQuarter, D::bottomLeftQuarter, D::bottomRightQuarter};
    case LayoutTemplate::mainLeft: return {D::leftHalf, D::topRightQuarter, D::bottomRightQuarter};
    // Leaves the switch for the return below it, which also gives a value outside the enumerators
    // a result.
    case LayoutTemplate::mainRight: break;
    }
    return {D::rightHalf, D::topLeftQuarter, D::bottomLeftQuarter};
}

// Members are built in the order the class declares them, not in the order of this list. As mover_
// is given element_, calculation_ and moverScreens_, and calculation_ is given
// calculationScreens_, those have to be declared ahead of their users.
LayoutService::LayoutService(Desktop& desktop, UserDefaults& defaults, LayoutLockManager& layoutLock,
                             LoggingService& logger, Options options)
    : desktop_(desktop),
      applications_(desktop.applications),
      defaults_(defaults),
      layoutLock_(layoutLock),
      logger_(logger),
      options_(std::move(options)),
      element_(desktop.accessibility, desktop.screens, logger),
      calculationScreens_(desktop.screens, desktop.accessibility, desktop.notifications, logger),
      calculation_(calculationScreens_, logger, defaults),
      moverScreens_(desktop.screens, desktop.accessibility, desktop.notifications, logger),
      mover_(element_, calculation_, moverScreens_, desktop.screens, desktop.scheduler, logger),
      queue_(desktop.scheduler.makeQueue("com.quorvale.layouts", TaskQueue::Kind::serial)) {}

LayoutService::~LayoutService() = default;

// Returns before anything has moved. The task captures `this`, so the service has to outlive it.
void LayoutService::applyTemplate(LayoutTemplate t) {
    queue_->async([this, t] { runTemplate(t); });
}

void LayoutService::applyCustomTemplate(CustomLayoutTemplate layout) {
    // The task owns its copy of the layout, so a change to the stored record after this call does
    // not reach a run already asked for.
    queue_->async([this, layout = std::move(layout)] { runCustomTemplate(layout); });
}

void LayoutService::waitForIdle() {
    // An empty task on a serial queue gets its turn after the ones asked before it, so its end
    // means they have ended too.
    queue_->sync([] {});
}

// The height of the first screen listed, the pivot for flipping y; 0 when there is no screen.
double LayoutService::primaryHeight() const {
    const auto screens = desktop_.screens.screens();
    return screens.empty() ? 0 : screens.front().frame.height();
}

std::optional<ScreenInfo> LayoutService::screenUnderMouse() const {
    const Point mouse = desktop_.screens.mouseLocation();
    for (const ScreenInfo& screen : desktop_.screens.screens()) {
        if (screen.frame.contains(mouse)) return screen;
    }
    return std::nullopt;
}

// Falls back from the screen under the mouse to the main screen, then to the first one listed;
// none only when all three fail.
std::optional<ScreenInfo> LayoutService::defaultTarget() const {
    if (auto screen = screenUnderMouse()) return screen;
    if (auto main = desktop_.screens.mainScreen()) return main;
    const auto screens = desktop_.screens.screens();
    if (screens.empty()) return std::nullopt;
    return screens.front();
}

bool LayoutService::isExcludedBundle(const std::string& bundleID) const {
    if (options_.ownBundleID && bundleID == *options_.ownBundleID) return true;
    // rfind with start 0 can match only at the beginning, so this is a prefix test: an identifier
    // that continues after a listed prefix is excluded too. The own identifier above has to match
    // whole.
    return std::any_of(std::begin(excludedPrefixes), std::end(excludedPrefixes),
                       [&](const char* prefix) { return bundleID.rfind(prefix, 0) == 0; });
}

// Maps window numbers to the accessibility elements of one process. Elements that report a usable
// number go in directly; the rest are matched by geometry against the window server's list. When a
// query fails, the result is what was found until then, possibly nothing.
std::map<std::uint32_t, AXElement> LayoutService::axWindowMap(pid_t pid) {
    std::map<std::uint32_t, AXElement> table;
    AXAttributeValue value;
    const AXError error =
        desktop_.accessibility.copyAttributeValue(desktop_.accessibility.applicationElement(pid), ax::windows, value);
    if (error != AXError::success || !value.asList()) {
        logger_.warning("kAXWindowsAttribute failed for pid " + std::to_string(pid), serviceName);
        return table;
    }
    std::vector<AXElement> unidentified;
    for (const AXElement& window : value.elements()) {
        AXAttributeValue number;
        // The range is checked before the cast because converting a double outside the 32-bit
        // range is undefined; NaN fails the comparisons as well.
        if (desktop_.accessibility.copyAttributeValue(window, ax::windowNumber, number) == AXError::success &&
            number.asNumber() && *number.asNumber() >= 0 && *number.asNumber() <= 4294967295.0) {
            table[static_cast<std::uint32_t>(*number.asNumber())] = window;
        } else {
            unidentified.push_back(window);
        }
    }
    if (unidentified.empty()) return table;
    const auto entries = desktop_.windowServer.onScreenWindows();
    if (!entries) return table;
    for (const AXElement& window : unidentified) {
        AXAttributeValue position;
        AXAttributeValue size;
        if (desktop_.accessibility.copyAttributeValue(window, ax::position, position) != AXError::success ||
            desktop_.accessibility.copyAttributeValue(window, ax::size, size) != AXError::success) {
            continue;
        }
        const Point* p = position.asWrapped() ? std::get_if<Point>(position.asWrapped()) : nullptr;
        const Size* s = size.asWrapped() ? std::get_if<Size>(size.asWrapped()) : nullptr;
        if (!p || !s) continue;
        for (const WindowServerEntry& entry : *entries) {
            // Numbers already in the table are passed over, so two elements with the same geometry
            // get two different entries rather than one replacing the other.
            if (entry.ownerPid != pid || table.count(entry.windowNumber)) continue;
            const Rect& b = entry.bounds;
            if (std::abs(b.x() - p->x) < frameMatchTolerance && std::abs(b.y() - p->y) < frameMatchTolerance &&
                std::abs(b.width() - s->width) < frameMatchTolerance &&
                std::abs(b.height() - s->height) < frameMatchTolerance) {
                table[entry.windowNumber] = window;
                break;
            }
        }
    }
    return table;
}

// No value for `targets` means the default display; a given but empty list means no display, hence
// no windows. The result keeps the window server's order, which decides who gets which place.
std::vector<EligibleWindow> LayoutService::eligibleWindows(const std::optional<std::vector<ScreenInfo>>& targets) {
    std::vector<ScreenInfo> displays;
    if (targets) {
        displays = *targets;
    } else if (auto target = defaultTarget()) {
        displays.push_back(*target);
    }
    std::vector<EligibleWindow> result;
    const auto entries = desktop_.windowServer.onScreenWindows();
    if (!entries) return result;
    const double height = primaryHeight();
    const auto running = applications_.runningApplications();
    std::map<pid_t, std::map<std::uint32_t, AXElement>> maps;
    std::set<std::uint32_t> taken;
    for (const WindowServerEntry& entry : *entries) {
        if (entry.layer != 0) continue;
        const Rect& b = entry.bounds;
        // Flips y to count from the bottom, as the screen frames do. With height 1000, a window at
        // y 100 and 300 high gets y 600.
        const Rect bounds(b.x(), height - b.y() - b.height(), b.width(), b.height());
        const Point centre{bounds.midX(), bounds.midY()};
        const ScreenInfo* display = nullptr;
        for (const ScreenInfo& d : displays) {
            if (d.frame.contains(centre)) {
                display = &d;
                break;
            }
        }
        // The centre is on none of the target displays, so the first one the window overlaps takes
        // it. A window centred on a display that is not a target can therefore still take part.
        if (!display) {
            for (const ScreenInfo& d : displays) {
                if (d.frame.intersects(bounds)) {
                    display = &d;
                    break;
                }
            }
        }
        if (!display) continue;
        const auto app = std::find_if(running.begin(), running.end(),
                                      [&](const RunningApplication& a) { return a.pid == entry.ownerPid; });
        if (app == running.end() || app->bundleIdentifier.empty() || isExcludedBundle(app->bundleIdentifier)) continue;
        const std::string& bundle = app->bundleIdentifier;
        // Each process is asked for its windows once per call; an empty map is kept too, so a
        // process that failed is not asked again for its next entry.
        auto found = maps.find(entry.ownerPid);
        if (found == maps.end()) {
            found = maps.emplace(entry.ownerPid, axWindowMap(entry.ownerPid)).first;
            logger_.debug("[Layout] AX map for " + bundle + " pid=" + std::to_string(entry.ownerPid) + ": " +
                              std::to_string(found->second.size()) + " window(s)",
                          serviceName);
        }
        const auto element = found->second.find(entry.windowNumber);
        // `taken` keeps a window number listed twice from filling two places.
        if (element != found->second.end() && !taken.count(entry.windowNumber)) {
            taken.insert(entry.windowNumber);
            result.push_back({element->second, *display});
            logger_.debug("[Layout] \u2713 cgWin=" + std::to_string(entry.windowNumber) + " " + bundle, serviceName);
        } else {
            logger_.debug("[Layout] \u2717 cgWin=" + std::to_string(entry.windowNumber) + " not matched " + bundle,
                          serviceName);
        }
    }
    logger_.info("Found " + std::to_string(result.size()) + " eligible window(s) for layout", serviceName);
    return result;
}

void LayoutService::runTemplate(LayoutTemplate t) {
    const auto eligible = eligibleWindows(std::nullopt);
    const auto directions = windowDirections(t);
    const std::size_t n = std::min(eligible.size(), directions.size());
    // Leaves before Layout Lock is started and onApplied is called, so an apply without windows
    // changes neither.
    if (n == 0) {
        logger_.info("No eligible windows on screen for layout", serviceName);
        return;
    }
    const double spacing = defaults_.doubleValue(spacingKey);
    logger_.info("Applying '" + layout_templates::displayName(t) + "' to " + std::to_string(n) + " window(s)",
                 serviceName);
    std::vector<AXElement> placed;
    for (std::size_t i = 0; i < n; ++i) {
        const EligibleWindow& window = eligible[i];
        placed.push_back(window.element);
        try {
            const WindowInfo info = element_.getWindowInfo(window.element);
            Rect target = calculation_.calculate(directions[i], info, window.display);
            if (spacing > 0) target = WindowMover::applyLayoutSpacing(spacing, target, window.display.visibleFrame);
            mover_.moveWindow(window.element, target, builtInAttempts, WindowMover::isBottomAligned(directions[i]),
                              directions[i], window.display);
        } catch (const AccessibilityError&) {
            // A window that cannot be read or moved keeps its place; the
            // others go on, and Layout Lock still gets it.
        } catch (const WindowMoveError&) {
        }
    }
    layoutLock_.start(placed);
    if (options_.onApplied) options_.onApplied();
}

void LayoutService::runCustomTemplate(const CustomLayoutTemplate& layout) {
    // The screens are read once here and used both for finding windows and for placing them, so
    // the frames compared further down come from the same snapshot.
    const std::optional<std::vector<ScreenInfo>> targets =
        layout.applyToAllDisplays ? std::optional<std::vector<ScreenInfo>>(desktop_.screens.screens()) : std::nullopt;
    const auto eligible = eligibleWindows(targets);
    if (eligible.empty() || layout.panes.empty()) {
        logger_.info("No eligible windows or panes for custom layout", serviceName);
        return;
    }
    const double height = primaryHeight();
    const double spacing = defaults_.doubleValue(spacingKey);
    std::vector<ScreenInfo> displays;
    if (targets) {
        displays = *targets;
    } else if (auto target = defaultTarget()) {
        displays.push_back(*target);
    }
    std::vector<AXElement> placed;
    for (const ScreenInfo& display : displays) {
        std::vector<const EligibleWindow*> windows;
        for (const EligibleWindow& window : eligible) {
            if (window.display.frame == display.frame) windows.push_back(&window);
        }
        if (windows.empty()) continue;
        const Rect& v = display.visibleFrame;
        // Panes are dealt out anew on each display. With two panes, three windows on one display
        // and one on another, the first display fills both panes and leaves a window alone, the
        // second fills pane 0.
        const std::size_t k = std::min(windows.size(), layout.panes.size());
        logger_.info("Applying custom layout '" + layout.name + "' to " + std::to_string(k) + " window(s) on " +
                         display.localizedName,
                     serviceName);
        for (std::size_t j = 0; j < k; ++j) {
            const Rect& pane = layout.panes[j];
            placed.push_back(windows[j]->element);
            // Pane values are fractions of the visible area, with y from the bottom. For an area
            // at y 50 and 900 high, a pane with y 0.5 and height 0.5 starts at 500 and is 450
            // high.
            Rect target(v.minX() + pane.x() * v.width(), v.minY() + pane.y() * v.height(), pane.width() * v.width(),
                        pane.height() * v.height());
            target = insetForSpacing(spacing, target, v);
            // Flips back to the top-left corner that accessibility expects: with height 1000, that
            // pane's top edge at 950 becomes y 50.
            const Point position{target.x(), height - (target.y() + target.height())};
            desktop_.accessibility.setAttributeValue(windows[j]->element, ax::position, AXAttributeValue(position));
            desktop_.accessibility.setAttributeValue(windows[j]->element, ax::size, AXAttributeValue(target.size));
        }
    }
    // Gets every window that was given a pane, whether or not the writes above took effect.
    layoutLock_.start(placed);
    if (options_.onApplied) options_.onApplied();
}

}  // namespace quorvale
