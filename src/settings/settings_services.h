// What the settings window works on: the running services its controls write to and read from.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace quorvale {

class Applications;
class CustomLayoutStore;
class LayoutLockManager;
class LearnedMinSizeStore;
class LoggingService;
class LoginItems;
class NotificationCenter;
class Scheduler;
class Screens;
class ShortcutRegistry;
class ShortcutRegistryBridge;
class SpaceManager;
class ThemeManager;
class UrlOpener;
class UserDefaults;
class WindowSnappingService;
class WorkspaceService;
struct RunningApplication;

namespace pipbloom {
class ToastManager;
}  // namespace pipbloom

namespace tallywick {
class Tallywick;
}  // namespace tallywick

// The settings window owns no store: every control writes a key or calls a
// service that the rest of the program reads, so that a change applies at
// once. These are the same instances the running program uses; each must
// outlive the window. Main thread only.
struct SettingsServices {
    UserDefaults& defaults;
    NotificationCenter& notifications;
    Scheduler& scheduler;
    LoggingService& logger;
    // The recent warnings and errors of the diagnostics report.
    tallywick::Tallywick& logModule;
    ShortcutRegistry& shortcuts;
    // Keeps the older shortcut store in step with bulk changes.
    ShortcutRegistryBridge& shortcutBridge;
    // Binds every shortcut afresh (a reset or a recording on the Snaps page).
    std::function<void()> refreshShortcuts;
    // The shortcut stores' one-time migrations (each runs once, ever).
    std::function<void()> runShortcutMigrations;
    // What the Snaps page's try-it buttons act on: the focused window of the
    // last application other than this program that was frontmost.
    WindowSnappingService& snapping;
    std::function<std::optional<RunningApplication>()> previousFrontmostApp;
    pipbloom::ToastManager& toasts;
    WorkspaceService& workspaces;
    SpaceManager& spaces;
    CustomLayoutStore& layouts;
    LayoutLockManager& layoutLock;
    LearnedMinSizeStore& learnedSizes;
    ThemeManager& themes;
    LoginItems& loginItems;
    const Screens& screens;
    const Applications& applications;
    // Opens the feedback mail's mailto: address with the desktop's handler.
    UrlOpener& urlOpener;
    // Redraws the tray icon (the active space's name beside it, or not).
    std::function<void()> refreshStatusItemAppearance;
    // This program's own application id, never listed among the apps to
    // exclude; none when it has none.
    std::optional<std::string> ownBundleID;
    // The version and build the diagnostics report names; none when unknown.
    std::optional<std::string> version;
    std::optional<std::string> build;
};

}  // namespace quorvale
