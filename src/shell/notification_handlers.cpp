// The shell's observers, registered group by group, and the handlers of what they deliver.
#include "shell/notification_handlers.h"

#include <cstdint>
#include <utility>

#include "bindings/shortcut_service.h"
#include "displays/window_layout_manager.h"
#include "logging/logging_service.h"
#include "platform/notification_names.h"
#include "platform/text.h"
#include "shell/status_menu_controller.h"
#include "shell/window_manager.h"
#include "ui/pipbloom/toast_manager.h"
#include "window/snapping_manager.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

// Built on the first call and kept until the program ends, so the returned reference can be held.
const LoggingService::LogCategory& generalCategory() {
    static const LoggingService::LogCategory category("general");
    return category;
}

// An unsigned integer object as the posters send it; signed ones count when
// they are not negative.
std::optional<std::uint64_t> unsignedObject(const Notification& notification) {
    // The posted integer's type isn't fixed, so each accepted type is tried in turn. A value of 12
    // posted as an int comes out as an unsigned 12; an object of another type, or none, gives
    // nullopt.
    if (const auto* value = notification.objectAs<std::uint64_t>()) return *value;
    if (const auto* value = notification.objectAs<std::uint32_t>()) return *value;
    // Tested before the cast, which would turn -1 into 18446744073709551615. A negative value
    // falls through to nullopt, and the caller then ignores the notification.
    if (const auto* value = notification.objectAs<std::int64_t>(); value && *value >= 0) {
        return static_cast<std::uint64_t>(*value);
    }
    if (const auto* value = notification.objectAs<int>(); value && *value >= 0) {
        return static_cast<std::uint64_t>(*value);
    }
    return std::nullopt;
}

// An absent id and an empty one are the same: the application has none.
std::optional<std::string> presentId(const std::string& id) {
    if (id.empty()) return std::nullopt;
    return id;
}

}  // namespace

// Nothing is observed yet; that starts with the group methods. `parts_` has to be declared before
// `mainQueue_`, whose initialiser reads the scheduler from it. The container and the menu are held
// by reference and must outlive this object.
NotificationHandlers::NotificationHandlers(ServiceContainer& services, StatusMenuController& statusMenu)
    : services_(services),
      statusMenu_(statusMenu),
      parts_(services.parts()),
      notifications_(services.notifications()),
      mainQueue_(parts_.desktop.scheduler) {}

NotificationHandlers::~NotificationHandlers() {
    // Emptied while all members still exist, so no handler can queue further work afterwards.
    // `mainQueue_` is destroyed after this body, and a refresh already posted then finds its flag
    // false and does nothing.
    workspaceSubscriptions_.clear();
    loggingObservers_.clear();
    // Deliberately every observer, not only the logging one: a handler
    // reaching destroyed handlers would be a use after free, not a no-op.
    observers_.clear();
}

// --- the groups of observers ---

void NotificationHandlers::observeWelcomeToast() {
    // A second observer of this name is added by observePermissionRefreshAndWindowManagement, and
    // the two work independently. Nothing here remembers an earlier greeting: each notification
    // carrying true shows the toast, while false or a missing object shows none.
    observe(notification_names::permissionStatusChanged, [this](const Notification& n) {
        const bool* granted = n.objectAs<bool>();
        if (granted && *granted) showWelcomeToast();
    });
}

void NotificationHandlers::observeSaveFailures() {
    observe(notification_names::workspacesSaveFailed, [this](const Notification& n) {
        const auto* reason = n.objectAs<std::string>();
        // The reason is optional: with "disk full" the text ends in "workspaces: disk full",
        // without one it stops at "workspaces".
        services_.toastManager().show("Could not save workspaces" + (reason ? ": " + *reason : std::string()),
                                      pipbloom::ToastStyle::error, 5.0);
    });
}

void NotificationHandlers::observeFollowBanner() {
    observe(notification_names::showFollowOnXBanner,
            [this](const Notification&) { services_.windowManager().showFollowOnXBanner(); });
}

void NotificationHandlers::observeLoggingSettings() {
    // Kept apart from `observers_` so that the count logged below covers logging observers alone.
    // Calling this method twice would register a second observer and refresh twice per change.
    loggingObservers_.push_back(
        notifications_.addObserver(notification_names::loggingSettingsChanged, [this](const Notification& n) {
            // Delivered on the main queue, as a block observer on the main
            // operation queue would be.
            const auto* text = n.objectAs<std::string>();
            // A notification without text is dropped whole, so it causes no refresh either.
            if (!text) return;
            // Copied because `text` points into the notification, which the posted call may
            // outlive.
            std::string change = *text;
            mainQueue_.post([this, change] {
                parts_.logger.debug("Logging setting changed: " + change, serviceName);
                statusMenu_.updateStatusItem();
            });
        }));
    parts_.logger.debug(
        std::string("Logging observer set up for notification: ") + notification_names::loggingSettingsChanged,
        serviceName);
    parts_.logger.debug(
        [&] { return "Set up " + std::to_string(loggingObservers_.size()) + " logging observers"; },
        serviceName);
}

// The first two handlers defer their work to the main queue, but the window management switch is
// handled during delivery, so the shortcuts have changed before the queue's next call runs.
void NotificationHandlers::observePermissionRefreshAndWindowManagement() {
    observe(notification_names::permissionStatusChanged,
            [this](const Notification& notification) { handlePermissionStatusChanged(notification); });
    observe(notification_names::refreshStatusMenu, [this](const Notification&) { handleRefreshStatusMenu(); });
    observe(notification_names::windowManagementEnabledChanged,
            [this](const Notification& notification) { handleWindowManagementEnabledChanged(notification); });
}

void NotificationHandlers::observeDragToSnapSettings() {
    observe(notification_names::dragToSnapEnabledChanged,
            [this](const Notification& notification) { handleDragToSnapEnabledChanged(notification); });
    observe(notification_names::snapModifiersChanged,
            [this](const Notification& notification) { handleSnapModifiersChanged(notification); });
    observe(notification_names::avoidSystemConflictsChanged,
            [this](const Notification& notification) { handleAvoidSystemConflictsChanged(notification); });
}

// Two sources are followed, the workspace list and the restoring flag, each with its own log line.
// The delivered values are ignored; they only signal that the status item needs a refresh.
void NotificationHandlers::followWorkspaces() {
    // Every assignment refreshes once, on the main queue, without debouncing;
    // like a published property's first delivery, each also refreshes once
    // right after the launch.
    const auto followOnMain = [this](const char* line) {
        // Captures `line` as a bare pointer that is read later, on the queue. That holds for the
        // string literals passed below; text from a temporary string would dangle.
        auto refresh = [this, line] {
            mainQueue_.post([this, line] {
                parts_.logger.debug(line, serviceName);
                statusMenu_.updateStatusItem();
            });
        };
        // Queues the first refresh without waiting for an assignment. As followOnMain is called
        // twice below, a launch queues two.
        refresh();
        return refresh;
    };
    WorkspaceService& workspaces = services_.workspaceService();
    {
        auto refresh = followOnMain("Detected workspace change, rebuilding menu");
        // Storing the subscription ties it to this object, which matters because `refresh` carries
        // `this`.
        workspaceSubscriptions_.push_back(
            workspaces.workspaces.subscribe([refresh](const SharedList<Workspace>&) { refresh(); }));
    }
    {
        auto refresh = followOnMain("Detected isRestoring change, rebuilding menu");
        workspaceSubscriptions_.push_back(workspaces.isRestoring.subscribe([refresh](bool) { refresh(); }));
    }
}

// Space switches and changed shortcuts share the handler of refresh requests, since neither needs
// anything from its notification.
void NotificationHandlers::observeDesktopChanges() {
    observe(notification_names::spaceDidChange, [this](const Notification&) { handleRefreshStatusMenu(); });
    observe(notification_names::displayConfigurationChanged,
            [this](const Notification&) { handleDisplayConfigurationChanged(); });
    observe(notification_names::shortcutByNameDidChange, [this](const Notification&) { handleRefreshStatusMenu(); });
    observe(notification_names::applicationActivated,
            [this](const Notification& notification) { handleExternalAppActivated(notification); });
}

// Observers that should end with this object go through here: the stored token is what the
// destructor clears. A handler may therefore capture `this`.
void NotificationHandlers::observe(const std::string& name, NotificationCenter::Handler handler) {
    observers_.push_back(notifications_.addObserver(name, std::move(handler)));
}

// --- previous frontmost application ---

void NotificationHandlers::notePossiblyPreviousFrontmost(const RunningApplication& candidate) {
    // Both sides can be absent. If this program has no id, an application with an empty id
    // compares equal and is skipped too; if it has one, an empty id differs and the process check
    // decides.
    if (presentId(candidate.bundleIdentifier) == parts_.ownBundleID) return;
    // A desktop may know this program's windows by another id than its own
    // (X11 by their window class, "Quorvale"): its process tells as well.
    if (candidate.pid == parts_.desktop.applications.currentProcessId()) return;
    // Reached only by another program, so while this one is in front the value still names the
    // application used before it.
    previousFrontmostApp.set(candidate);
}

void NotificationHandlers::handleExternalAppActivated(const Notification& notification) {
    // A notification without an application leaves the previous value in place.
    if (const auto* application = notification.objectAs<RunningApplication>()) notePossiblyPreviousFrontmost(*application);
}

// --- handlers ---

void NotificationHandlers::handlePermissionStatusChanged(const Notification& notification) {
    const bool* granted = notification.objectAs<bool>();
    if (!granted) {
        parts_.logger.warning("handlePermissionStatusChanged: failed to extract Bool from notification object",
                              serviceName);
        return;
    }
    // Copied out for the posted call, since `granted` points into the notification.
    const bool value = *granted;
    mainQueue_.post([this, value] {
        // Set before the refresh, so that anything reading the flag during it sees the new value.
        statusMenu_.isAccessibilityPermissionGranted.set(value);
        statusMenu_.updateStatusItem();
    });
}

void NotificationHandlers::handleRefreshStatusMenu() {
    // The menu itself needs nothing: it is built afresh whenever it opens.
    mainQueue_.post([this] {
        statusMenu_.refreshStatusItemAppearance();
        statusMenu_.updateStatusItem();
    });
}

void NotificationHandlers::handleDisplayConfigurationChanged() {
    // The next caller reads the displays afresh.
    if (WindowLayoutManager* layout = services_.windowLayoutManagerIfMade()) layout->dropCache();
    mainQueue_.post([this] { statusMenu_.updateStatusItem(); });
}

void NotificationHandlers::handleWindowManagementEnabledChanged(const Notification& notification) {
    const bool* object = notification.objectAs<bool>();
    // A missing object counts as enabled, unlike in the other handlers here, which ignore such a
    // notification.
    const bool enabled = object ? *object : true;
    parts_.logger.info(std::string("Window management features ") + (enabled ? "enabled" : "disabled") +
                           ", updating shortcuts",
                       serviceName, generalCategory());
    ShortcutService& shortcuts = services_.shortcutService();
    if (enabled) {
        // Adds the window actions alone; application, space and layout shortcuts aren't touched
        // when the switch goes on.
        shortcuts.registerWindowActionShortcuts();
        return;
    }
    parts_.logger.debug("Unregistering window management shortcuts...", ShortcutService::serviceName);
    // Takes away every handler, not just those of the window actions, so the three groups that
    // must keep working are registered again below. The removal has to come first, or it would
    // take them away as well.
    shortcuts.removeAllHandlers();
    shortcuts.registerAppActionShortcuts();
    shortcuts.registerAllSpaceShortcuts();
    shortcuts.registerAllLayoutShortcuts();
    parts_.logger.debug("Window management shortcuts unregistered", ShortcutService::serviceName);
}

void NotificationHandlers::handleDragToSnapEnabledChanged(const Notification& notification) {
    const bool* enabled = notification.objectAs<bool>();
    if (!enabled) return;
    parts_.logger.info(std::string("Drag-to-snap enabled changed to: ") + boolText(*enabled), serviceName);
    // There may be no snapping manager; the change is then logged and the status item refreshed,
    // but nothing is switched.
    if (SnappingManager* dragToSnap = services_.snappingManager()) dragToSnap->setEnabled(*enabled);
    // Called directly rather than through `mainQueue_`, so the status item is updated before the
    // notification's delivery ends.
    statusMenu_.updateStatusItem();
}

// Only the drag-to-snap manager is told; the status item isn't refreshed. The flags are passed on
// as one unsigned number, unchecked for unknown bits, and a negative or non-integer object is
// ignored.
void NotificationHandlers::handleSnapModifiersChanged(const Notification& notification) {
    const auto flags = unsignedObject(notification);
    if (!flags) return;
    parts_.logger.info("Snap modifiers changed to: " + std::to_string(*flags),
                       serviceName);
    if (SnappingManager* dragToSnap = services_.snappingManager()) dragToSnap->setSnapModifiers(*flags);
}

void NotificationHandlers::handleAvoidSystemConflictsChanged(const Notification& notification) {
    const bool* avoid = notification.objectAs<bool>();
    // Without a bool the current setting stays as it is, rather than falling back to a default.
    if (!avoid) return;
    parts_.logger.info(std::string("Avoid system conflicts changed to: ") + boolText(*avoid), serviceName);
    if (SnappingManager* dragToSnap = services_.snappingManager()) dragToSnap->setAvoidSystemConflicts(*avoid);
}

void NotificationHandlers::showWelcomeToast() { services_.toastManager().show("Quorvale is ready", pipbloom::ToastStyle::success, 3.0); }

}  // namespace quorvale
