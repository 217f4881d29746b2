// The status item's appearance and menu, the menu's actions and the permission check behind them.
#include "shell/status_menu_controller.h"

#include <optional>
#include <string>
#include <utility>

#include "displays/display_change_monitor_service.h"
#include "logging/logging_service.h"
#include "manager/workspace_visual_style.h"
#include "platform/user_defaults.h"
#include "shell/status_menu_actions.h"
#include "shell/status_menu_builder.h"
#include "shell/update_glue.h"
#include "shell/website_configuration.h"
#include "shell/window_manager.h"
#include "spaces/space_manager.h"
#include "window/snapping_manager.h"
#include "window/window_control.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

// Joins the status item to three sources of state: the permission flag, the update glue and the
// active space. setupStatusBar has to run first, because the refreshes do nothing while
// statusItem_ is null. Changes then pass through updateStatusItem, which picks the badge or hands
// over to refreshStatusItemAppearance. menuIsOpen_ holds both back while the menu shows, and
// menuDidClose posts the refresh that catches up. The menu is built anew on each request, and a
// chosen item goes to a StatusMenuActions object whose callbacks lead back into the services.
StatusMenuController::StatusMenuController(ServiceContainer& services)
    : services_(services), parts_(services.parts()), mainQueue_(parts_.desktop.scheduler) {
    services_.whenUpdateGlueIsMade([this](UpdateGlue& glue) { followUpdates(glue); });
}

StatusMenuController::~StatusMenuController() {
    // The container's callback and the status subscription both capture this, and the status item
    // holds this as its delegate. All three ties are cut before any member is destroyed, so none
    // can call into a half-destroyed controller.
    services_.whenUpdateGlueIsMade(nullptr);
    updateStatusSubscription_.reset();
    if (statusItem_) statusItem_->setMenuDelegate(nullptr);
}

void StatusMenuController::followUpdates(UpdateGlue& glue) {
    // The tooltip follows at once, the icon only once the menu is closed.
    updateStatusSubscription_ = glue.status.subscribe([this](const UpdateStatus&) {
        // Called on its own because updateStatusItem returns early while the menu is open and
        // would leave the tooltip stale.
        showToolTip();
        updateStatusItem();
    });
}

// --- permission ---

void StatusMenuController::checkAndRequestPermissions() {
    // The mirror is set before the refresh and the test below, and menuNeedsUpdate reads this copy
    // rather than the manager, so a permission change reaches the menu only through this
    // assignment.
    isAccessibilityPermissionGranted.set(*services_.permissionManager().isAccessibilityPermissionGranted);
    updateStatusItem();
    // Until onboarding is done it asks on its own page, not with the alert.
    if (!*isAccessibilityPermissionGranted && parts_.defaults.boolValue(hasCompletedOnboardingKey)) {
        requestPermissions();
    }
}

void StatusMenuController::requestPermissions() {
    // With no alert to run the request ends in a warning, and the permission manager is not asked
    // at all.
    if (!parts_.runPermissionAlert) {
        parts_.logger.warning("requestPermissions: no permission alert is available", serviceName);
        return;
    }
    services_.permissionManager().requestAccessibilityPermission(parts_.runPermissionAlert);
}

// --- status item ---

void StatusMenuController::setupStatusBar() {
    statusItem_ = parts_.statusBar.makeStatusItem();
    if (!statusItem_) {
        parts_.logger.error("FATAL: Failed to create status bar item", serviceName);
        return;
    }
    // The item gets a plain icon and tooltip before it becomes visible, so it never shows without
    // them. The refresh at the end then puts in the space label, if one applies.
    statusItem_->setAppearance(StatusItemAppearance{});
    statusItem_->setToolTip(UpdateStatus::plainTooltip);
    statusItem_->setVisible(true);
    statusItem_->setMenuDelegate(this);
    refreshStatusItemAppearance();
}

// Falls back to the plain icon in three cases: no space is active, the label is switched off, or
// the active id matches none of the listed spaces.
StatusItemAppearance StatusMenuController::labelOrPlainAppearance() {
    const std::optional<Uuid>& activeId = *services_.workspaceService().activeSpaceId;
    if (!activeId) return {};
    // A missing key counts as on, so the label shows until the user turns it off. Absent gives
    // true without reading the value; a stored false passes the first test and gives false.
    const bool showLabel =
        !parts_.defaults.contains(showSpaceLabelKey) || parts_.defaults.boolValue(showSpaceLabelKey);
    if (!showLabel) return {};
    for (const WorkspaceSpace& space : services_.spaceManager().spaces()) {
        if (space.id == *activeId) return {StatusItemAppearance::Kind::spaceLabel, space.name};
    }
    return {};
}

// Does not look at the pending update, so a direct call replaces a badge with the label or plain
// icon. Call updateStatusItem where the badge must be kept.
void StatusMenuController::refreshStatusItemAppearance() {
    if (menuIsOpen_ || !statusItem_) return;
    statusItem_->setAppearance(labelOrPlainAppearance());
    showToolTip();
}

std::string StatusMenuController::toolTip() {
    // Until the glue exists there is no status to read, and the plain tooltip stands in for it.
    const UpdateGlue* glue = services_.updateGlueIfMade();
    const std::string status = glue ? glue->status->tooltip() : UpdateStatus::plainTooltip;
    // Uses the same choice as the icon, so switching the label off also takes the name out of the
    // tooltip. The name stays while the badge is shown.
    const StatusItemAppearance label = labelOrPlainAppearance();
    if (label.kind != StatusItemAppearance::Kind::spaceLabel) return status;
    return status + " \u2014 " + label.spaceName;
}

// Has no check for an open menu, unlike the two refreshes; followUpdates relies on that.
void StatusMenuController::showToolTip() {
    if (statusItem_) statusItem_->setToolTip(toolTip());
}

void StatusMenuController::updateStatusItem() {
    if (menuIsOpen_ || !statusItem_) return;
    showToolTip();
    const UpdateGlue* glue = services_.updateGlueIfMade();
    if (!glue || !glue->status->pendingUpdate) {
        refreshStatusItemAppearance();
        return;
    }
    statusItem_->setAppearance(StatusItemAppearance{StatusItemAppearance::Kind::updateBadge, {}});
}

void StatusMenuController::menuWillOpen() { menuIsOpen_ = true; }

Menu StatusMenuController::menuNeedsUpdate() {
    StatusMenuBuilder builder({
        .defaults = parts_.defaults,
        .registry = services_.shortcutRegistry(),
        .workspaces = services_.workspaceService(),
        .displayChangeReason =
            [this](const Workspace& workspace) -> std::optional<std::string> {
            // Without a monitor there is no reason to report, and the workspace is listed without
            // one.
            DisplayChangeMonitorService* monitor = services_.displayChangeMonitorIfMade();
            if (!monitor) return std::nullopt;
            return WorkspaceVisualStyle::displayChangeReason(*monitor, workspace);
        },
    });
    // A missing permission outranks everything else: this menu is returned before the pending
    // update is even read.
    if (!*isAccessibilityPermissionGranted) return builder.buildPermissionMissingMenu();
    StatusMenuBuilder::UpdateState update;
    if (const UpdateGlue* glue = services_.updateGlueIfMade()) update.pendingUpdate = glue->status->pendingUpdate;
    return builder.buildStatusMenu(update);
}

void StatusMenuController::menuDidClose() {
    // The flag must fall before the refresh runs, or updateStatusItem would return early. If the
    // menu opens again before the posted call runs, that call does nothing and the next close
    // posts another.
    menuIsOpen_ = false;
    mainQueue_.post([this] { updateStatusItem(); });
}

void StatusMenuController::menuItemChosen(const MenuItem& item) { statusMenuActions().perform(item); }

// --- the items' actions ---

StatusMenuActions& StatusMenuController::statusMenuActions() {
    // The callbacks capture this, which holds because the controller owns the actions object. Most
    // look their service up only when called, so building the object does not ask for the window
    // manager; snapping, spaces and notifications are fetched here.
    if (!statusMenuActions_) {
        WindowSnappingService& snapping = services_.windowControl().snapping;
        SpaceManager& spaces = services_.spaceManager();
        StatusMenuCallbacks callbacks;
        callbacks.restoreWorkspace = [this](Workspace workspace, bool automatic) {
            services_.workspaceService().restoreWorkspace(std::move(workspace), automatic);
        };
        callbacks.openURL = [this](std::string address) { return services_.openWebPage(std::move(address)); };
        callbacks.checkForUpdates = [this] { services_.checkForUpdates(); };
        callbacks.requestPermissions = [this] { requestPermissions(); };
        callbacks.saveCurrentWorkspace = [this] { services_.saveCurrentWorkspace(); };
        callbacks.newLayout = [this] { services_.windowManager().showAddLayoutPopup(); };
        callbacks.addSpace = [this] { services_.windowManager().showAddSpacePopup(); };
        callbacks.openWorkspaceManager = [this] { services_.windowManager().showWorkspaceManager(); };
        callbacks.toggleCommandPalette = [this] { services_.windowManager().showCommandPalette(); };
        callbacks.openSettings = [this] { services_.windowManager().showSettings(); };
        callbacks.openAbout = [this] { services_.windowManager().showAbout(); };
        callbacks.updateStatusItem = [this] { updateStatusItem(); };
        callbacks.setDragToSnapEnabled = [this](bool enabled) {
            // There may be no snapping manager, in which case the switch has nothing to act on
            // here.
            if (SnappingManager* dragToSnap = services_.snappingManager()) dragToSnap->setEnabled(enabled);
        };
        callbacks.quit = parts_.quit;
        // The window manager says which of its windows this program has yet.
        statusMenuActions_ = std::make_unique<StatusMenuActions>(StatusMenuActionParts{
            .snapping = snapping,
            .spaces = spaces,
            .notifications = services_.notifications(),
            .defaults = parts_.defaults,
            .scheduler = parts_.desktop.scheduler,
            .logger = parts_.logger,
            .loggingManager = {},
            .websiteBaseURL = FeatureFlags::website().baseURL,
            .callbacks = std::move(callbacks),
        });
    }
    return *statusMenuActions_;
}

}  // namespace quorvale
