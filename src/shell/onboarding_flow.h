// The first-start walk-through's rules: its six steps, their texts, the permission step's live check and finishing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/published.h"
#include "platform/scheduler.h"

namespace quorvale {

class LoggingService;
class PermissionManager;
class UserDefaults;

// What one step's page says. The permission step has two forms: title and
// description are the waiting form's, the granted ones its other form.
struct OnboardingPage {
    std::string title;
    std::string description;
    std::string primaryButton;
    // The demonstration a feature page plays; empty on the other pages.
    std::string videoName;
    // The permission step only.
    std::string grantedTitle;
    std::string grantedDescription;
};

inline constexpr int onboardingStepCount = 6;
inline constexpr int onboardingWelcomeStep = 0;
inline constexpr int onboardingPermissionStep = 1;
inline constexpr int onboardingLastStep = onboardingStepCount - 1;

// Every page's texts, by step. `dragSnapModifiers` are the raw modifier
// flags a drag-to-snap needs (the user's setting), which the drag page
// names the desktop's way; none or 0 means a plain drag snaps. The
// permission step's found form names `windowManager` (the name the running
// window manager gives itself), or speaks of "the window manager" without one.
std::array<OnboardingPage, onboardingStepCount> onboardingPages(std::optional<std::uint64_t> dragSnapModifiers,
                                                                const std::optional<std::string>& windowManager = {});

// What the flow works with, all owned elsewhere and outliving it.
struct OnboardingServices {
    Scheduler& scheduler;
    UserDefaults& defaults;
    PermissionManager& permissions;
    const LoggingService& logger;
    std::optional<std::uint64_t> dragSnapModifiers;
    // The name the running window manager gives itself, asked whenever one
    // is found; none while none runs or where it gives none.
    std::function<std::optional<std::string>()> windowManagerName = {};
};

// The walk-through's state and rules, which its window renders: the step
// shown (0 to 5), moved one at a time by advance() and goBack() and never
// below 0; whether the page's primary button may be pressed (always, except
// on the permission step while no window manager is found); and finishing,
// which stores that onboarding is complete and closes the flow's own window
// through `closeWindow`, once, whatever window has the focus then.
//
// While the permission step shows, the monitor is asked again at once and
// then every second (one timer, which exists only then), each time with a
// line in the monitor's own log category, so that the page turns to its
// granted form by itself, naming the window manager found. No other step
// runs anything.
//
// Main thread only.
class OnboardingFlow {
public:
    static constexpr double permissionCheckIntervalSeconds = 1.0;

    OnboardingFlow(OnboardingServices services, std::function<void()> closeWindow);
    ~OnboardingFlow();
    OnboardingFlow(const OnboardingFlow&) = delete;
    OnboardingFlow& operator=(const OnboardingFlow&) = delete;

    Published<int> step{onboardingWelcomeStep};
    // Whether the shown page's primary button may be pressed.
    Published<bool> isPrimaryEnabled{true};
    // The permission step's form follows this (the monitor's own value).
    Published<bool>& permissionGranted();

    const std::array<OnboardingPage, onboardingStepCount>& pages() const { return pages_; }
    const OnboardingPage& page() const { return pages_[static_cast<std::size_t>(*step)]; }

    // The primary button: the next step, or after the last one, finishing.
    // Does nothing while the button may not be pressed, or once finished.
    void advance();
    // The back control: the step before, never below the first.
    void goBack();
    bool isFinished() const { return finished_; }

private:
    void show(int next);
    void checkPermissionNow();
    void updatePrimaryEnabled(int shown);
    void nameWindowManagerFound();

    OnboardingServices services_;
    std::function<void()> closeWindow_;
    std::array<OnboardingPage, onboardingStepCount> pages_;
    TimerHandle permissionChecks_;
    Subscription permissionChanges_;
    bool finished_ = false;
};

}  // namespace quorvale
