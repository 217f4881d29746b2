// The names of the settings in the user defaults that more than one part of the program reads or writes.
#pragma once

// Each settings key defined once here, so that the part that writes a
// setting, the parts that read it and the setup backup can never drift apart
// by a letter. The texts are what stored preferences and backup files already
// hold; they never change. A key only one class ever touches stays with that
// class.
namespace quorvale::settings_keys {

// --- window sizes (the backup holds these) ---

// Points between a snapped window and the edges (a float; 5 when absent or
// not positive).
inline constexpr const char* gapSize = "gapSize";
// Points a larger/smaller step grows or shrinks by (a float; 30 when absent or
// not positive).
inline constexpr const char* sizeOffset = "sizeOffset";
// The smallest share of the area a smaller step leaves (floats; 0.25 unless
// in (0, 1]).
inline constexpr const char* minimumWindowWidth = "minimumWindowWidth";
inline constexpr const char* minimumWindowHeight = "minimumWindowHeight";
// The share of the area an almost-maximise fills (floats; 0.9 unless in
// (0, 1]).
inline constexpr const char* almostMaximizeHeight = "almostMaximizeHeight";
inline constexpr const char* almostMaximizeWidth = "almostMaximizeWidth";
// The fixed size of the specified position (floats, points).
inline constexpr const char* specifiedHeight = "specifiedHeight";
inline constexpr const char* specifiedWidth = "specifiedWidth";
// Whether a larger/smaller step keeps an edge near the area's side within the
// gap of it (a bool).
inline constexpr const char* curtainChangeSize = "curtainChangeSize";
// Points between the windows of a custom layout (a double).
inline constexpr const char* layoutSpacing = "layoutSpacing";

// --- switches and choices (the backup holds these) ---

// Whether the window commands run at all (a bool; on when absent).
inline constexpr const char* windowManagementEnabled = "windowManagementEnabled";
// Whether the status menu leaves out the window commands (a bool).
inline constexpr const char* hideWindowManagementMenuItems = "hideWindowManagementMenuItems";
// Whether dragging a window to an edge snaps it (a bool; on when absent).
inline constexpr const char* dragToSnapEnabled = "dragToSnapEnabled";
// The raw modifier flags a drag-to-snap needs (an integer).
inline constexpr const char* snapModifiers = "snapModifiers";
// Whether drag-to-snap keeps out of the desktop's own gestures (a bool; on
// when absent).
inline constexpr const char* avoidSystemConflicts = "avoidSystemConflicts";
// The older switch of the toasts, still read once to carry it over (a bool).
inline constexpr const char* showToastNotifications = "showToastNotifications";
// The applications a capture leaves out (an array of texts).
inline constexpr const char* userExcludedBundleIDs = "userExcludedBundleIDs";

// --- other shared settings ---

// The room the side strip keeps free: stageSize points (or that share of
// the width when below 1) while stageEnabled is on.
inline constexpr const char* stageSize = "stageSize";
inline constexpr const char* stageEnabled = "stageEnabled";
// Whether a locked layout's windows are held in place (a bool; on when absent).
inline constexpr const char* layoutLockEnabled = "layoutLockEnabled";
// Whether a workspace is restored after the machine wakes (a bool; off when
// absent).
inline constexpr const char* autoRestoreOnWakeEnabled = "autoRestoreOnWakeEnabled";
// Whether the dividers between snapped windows can be dragged (a bool; on
// when absent or not a bool).
inline constexpr const char* dividerDragEnabled = "dividerDragEnabled";
// Whether a shortcut without a modifier may be recorded (a bool; set on for a
// new user).
inline constexpr const char* allowAnyShortcut = "allowAnyShortcut";
// Whether the status item shows the active space's name (a bool; on when
// absent).
inline constexpr const char* showSpaceLabelInStatusBar = "showSpaceLabelInStatusBar";
// The translucency of the themed panels (a double; 0.7 when absent).
inline constexpr const char* vibrancyTranslucency = "vibrancyTranslucency";
// What the settings window last showed of start at login (a bool); the
// autostart entry itself is what decides.
inline constexpr const char* startAtLogin = "startAtLogin";
// Whether the first start's introduction was seen through (a bool).
inline constexpr const char* hasCompletedOnboarding = "hasCompletedOnboarding";
// Restores and applied layouts counted toward the follow banner, and
// whether the banner was dismissed (for good).
inline constexpr const char* followOnXActionCount = "followOnXActionCount";
inline constexpr const char* followOnXBannerDismissed = "followOnXBannerDismissed";
// The upper-case UUID text of the workspace restored last.
inline constexpr const char* lastRestoredWorkspaceID = "lastRestoredWorkspaceID";

}  // namespace quorvale::settings_keys
