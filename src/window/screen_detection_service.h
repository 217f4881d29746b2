// The screens in cycling order and the screen that holds a window: where a calculation starts.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/accessibility.h"
#include "platform/geometry.h"
#include "platform/notification_center.h"
#include "platform/screens.h"

namespace quorvale {

class LoggingService;

// The screens in screen order plus the screen that holds one window: where a
// window calculation starts from. Screens are values, so "the same screen"
// means an equal ScreenInfo.
struct UsableScreens {
    static constexpr const char* serviceName = "UsableScreens";

    std::vector<ScreenInfo> screens;
    ScreenInfo currentScreen;

    // The screen after `currentScreen` in `screens`, wrapping around;
    // `currentScreen` itself when it is not in the list or the list has fewer
    // than two screens.
    ScreenInfo nextScreen(const LoggingService& logger) const;

    friend bool operator==(const UsableScreens&, const UsableScreens&) = default;
};

// Which order the screens are cycled in (top row first, left to right within
// a row) and which screen a window is on. The order is computed once per
// screen configuration and kept until the screens change.
//
// All frames are in screen space (bottom-left origin, y up) unless a name or
// comment says accessibility space (top-left origin, y down).
//
// Safe to call from any thread.
class ScreenDetectionService {
public:
    static constexpr const char* serviceName = "ScreenDetectionService";

    // Observes notification_names::screenParametersChanged on `notifications` for as long as the
    // service lives.
    ScreenDetectionService(Screens& screens, Accessibility& accessibility, NotificationCenter& notifications,
                           LoggingService& logger);
    ~ScreenDetectionService();
    ScreenDetectionService(const ScreenDetectionService&) = delete;
    ScreenDetectionService& operator=(const ScreenDetectionService&) = delete;

    // The system's screens in screen order, served from the cache while the
    // screen configuration is unchanged.
    std::vector<ScreenInfo> orderedScreens();

    // The ordered screens and the screen of `window` (read through the
    // accessibility interface only when there is more than one screen);
    // nothing when there is no screen at all.
    std::optional<UsableScreens> detectScreens(const std::optional<AXElement>& window);

    // The first of `screens` that holds the frame entirely, else the one it
    // overlaps most (the earlier one on a tie), else the main screen.
    // `accessibilityFrame` is in accessibility space. Nothing when none of
    // these exists, or when the system lists no screen to convert against.
    std::optional<ScreenInfo> screenContaining(const Rect& accessibilityFrame, const std::vector<ScreenInfo>& screens);

    // screenContaining for a rectangle in screen space, among the ordered
    // screens.
    std::optional<ScreenInfo> screenForFrame(const Rect& screenFrame);

    // Whether a comes before b in screen order. Not a strict weak order (rows
    // are grouped by a tolerance), so only stableOrder may sort with it.
    static bool comesBefore(const ScreenInfo& a, const ScreenInfo& b);

private:
    // The cached order, shared with the screen-change handler, which holds it
    // only weakly: a change delivered on another thread while the service
    // goes away touches nothing that is gone.
    struct Cache {
        std::mutex mutex;
        std::optional<std::vector<ScreenInfo>> orderedScreens;
        // Bumped by every drop, so that a list sorted from the old screens is
        // not stored after the screens changed under it.
        std::uint64_t generation = 0;

        void drop();
    };

    Screens& screens_;
    Accessibility& accessibility_;
    LoggingService& logger_;
    std::shared_ptr<Cache> cache_;
    ObserverToken screenObserver_;
};

}  // namespace quorvale
