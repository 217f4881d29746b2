// Steps, texts and the permission step's one-second check of the first-start walk-through.
#include "shell/onboarding_flow.h"

#include <string>
#include <utility>

#include "logging/logging_service.h"
#include "platform/settings_keys.h"
#include "platform/user_defaults.h"
#include "shell/permission_manager.h"
#include "shortcuts/shortcut.h"

namespace quorvale {

namespace {

// The drag page names the modifiers the user set for drag-to-snap, as every
// other key combination is named; without any, a plain drag snaps.
std::string dragSnapDescription(std::optional<std::uint64_t> modifiers) {
    const std::string held = modifiers ? modifiersDisplayString(*modifiers) : std::string();
    const std::string how = held.empty() ? "Drag any window and drop it"
                                         : "Hold " + held + " while dragging any window and drop it";
    return how + " on an edge or corner to snap it into place. No shortcuts to memorize, just drag where you want it.";
}

std::string windowManagerFoundDescription(const std::optional<std::string>& name) {
    const std::string which = name && !name->empty() ? *name + ", the window manager running on this display"
                                                     : "the window manager running on this display";
    return "Quorvale moves your windows through " + which + ". You're all set.";
}

}  // namespace

std::array<OnboardingPage, onboardingStepCount> onboardingPages(std::optional<std::uint64_t> dragSnapModifiers,
                                                                const std::optional<std::string>& windowManager) {
    const PermissionAlert alert;
    OnboardingPage welcome;
    welcome.title = "Your desktop workspace,\nback in a snap.";
    welcome.description = "Snap windows. Save your workspace. Pick up right where you left off.";
    welcome.primaryButton = "Get Started";

    // There is no permission to grant here, only a window manager to start,
    // and no settings page to send anyone to: the page says what the alert
    // says and looks again by itself.
    OnboardingPage permission;
    permission.title = alert.messageText;
    permission.description = alert.reason +
                             " Log in to a desktop session that has one, or start one from a terminal (for example "
                             "\"openbox --replace\"); this page notices by itself when it runs.";
    permission.primaryButton = "Continue";
    permission.grantedTitle = "Window Manager Found";
    permission.grantedDescription = windowManagerFoundDescription(windowManager);

    const auto feature = [](std::string video, std::string title, std::string description, std::string button) {
        OnboardingPage page;
        page.videoName = std::move(video);
        page.title = std::move(title);
        page.description = std::move(description);
        page.primaryButton = std::move(button);
        return page;
    };
    return {
        welcome,
        permission,
        feature("snap", "Snap to Any Position",
                "Move windows to the left half, right half, thirds, quarters, and more with a keyboard shortcut. "
                "Instant positioning without reaching for the mouse.",
                "Continue"),
        feature("drag-snap", "Drag to Snap", dragSnapDescription(dragSnapModifiers), "Continue"),
        feature("workspaces", "Save and Restore Workspaces",
                "Capture your entire setup: which apps are open, where they sit, and what display they're on. "
                "Restore everything with one shortcut.",
                "Continue"),
        feature("layouts", "Apply Layouts Instantly",
                "Take the apps on your screen and arrange them into a preset shape. Side by side, thirds, focused "
                "view. One shortcut, instant order.",
                "Let's go"),
    };
}

OnboardingFlow::OnboardingFlow(OnboardingServices services, std::function<void()> closeWindow)
    : services_(services),
      closeWindow_(std::move(closeWindow)),
      pages_(onboardingPages(services.dragSnapModifiers)) {
    nameWindowManagerFound();
    permissionChanges_ = services_.permissions.isAccessibilityPermissionGranted.subscribe([this](const bool&) {
        nameWindowManagerFound();
        updatePrimaryEnabled(*step);
    });
    updatePrimaryEnabled(*step);
}

OnboardingFlow::~OnboardingFlow() { permissionChecks_.cancel(); }

Published<bool>& OnboardingFlow::permissionGranted() { return services_.permissions.isAccessibilityPermissionGranted; }

void OnboardingFlow::advance() {
    if (finished_ || !*isPrimaryEnabled) return;
    if (*step < onboardingLastStep) {
        show(*step + 1);
        return;
    }
    finished_ = true;
    services_.defaults.setBool(settings_keys::hasCompletedOnboarding, true);
    if (closeWindow_) closeWindow_();
}

void OnboardingFlow::goBack() {
    if (finished_ || *step == onboardingWelcomeStep) return;
    show(*step - 1);
}

void OnboardingFlow::show(int next) {
    permissionChecks_.cancel();
    // The button's state first, so that whoever redraws for the new step
    // reads the state that goes with it.
    updatePrimaryEnabled(next);
    step.set(next);
    if (next != onboardingPermissionStep) return;
    checkPermissionNow();
    // The check above may have changed what shows; a later step stops here.
    if (*step != onboardingPermissionStep) return;
    permissionChecks_ = services_.scheduler.scheduleRepeating(fromSeconds(permissionCheckIntervalSeconds),
                                                              [this] { checkPermissionNow(); });
}

void OnboardingFlow::checkPermissionNow() {
    services_.logger.info(std::string(PermissionManager::diagnosticPrefix) + "Manual permission check triggered",
                          PermissionManager::serviceName);
    services_.permissions.performPeriodicCheck();
}

// Asked again at each change: the window manager found now may be another
// than the one that ran when the walk-through opened.
void OnboardingFlow::nameWindowManagerFound() {
    if (!*services_.permissions.isAccessibilityPermissionGranted) return;
    const std::optional<std::string> name =
        services_.windowManagerName ? services_.windowManagerName() : std::nullopt;
    pages_[onboardingPermissionStep].grantedDescription = windowManagerFoundDescription(name);
}

void OnboardingFlow::updatePrimaryEnabled(int shown) {
    const bool enabled = shown != onboardingPermissionStep || *services_.permissions.isAccessibilityPermissionGranted;
    if (enabled != *isPrimaryEnabled) isPrimaryEnabled.set(enabled);
}

}  // namespace quorvale
