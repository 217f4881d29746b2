// The status item's controller: its appearance, its menu and what the menu's items do, and the permission that decides which menu opens.
#pragma once

#include <memory>
#include <string>

#include "platform/published.h"
#include "platform/settings_keys.h"
#include "shell/main_queue_while_alive.h"
#include "shell/service_container.h"
#include "shell/status_item.h"

namespace quorvale {

class StatusMenuActions;

// Makes the status item, keeps its appearance up to date and is its menu
// delegate. The item shows the plain icon, the active space's name or the
// update badge, and never changes while its menu is open. Its tooltip says
// what the update status says and, while the item may show the active
// space, that space's name after a dash: tray hosts draw the icon too small
// for the name beside it.
//
// Main thread only.
class StatusMenuController final : public StatusMenuDelegate {
public:
    static constexpr const char* serviceName = ServiceContainer::serviceName;
    static constexpr const char* hasCompletedOnboardingKey = settings_keys::hasCompletedOnboarding;
    static constexpr const char* showSpaceLabelKey = settings_keys::showSpaceLabelInStatusBar;

    // Follows the container's update glue from the moment it is made.
    explicit StatusMenuController(ServiceContainer& services);
    ~StatusMenuController() override;
    StatusMenuController(const StatusMenuController&) = delete;
    StatusMenuController& operator=(const StatusMenuController&) = delete;

    // Mirror of the permission monitor's flag; decides which menu opens.
    Published<bool> isAccessibilityPermissionGranted{false};

    // Makes the status item with its tooltip and menu delegate; without one,
    // logs the fatal line and every later refresh does nothing.
    void setupStatusBar();
    // The plain icon or the space label; nothing while the menu is open.
    void refreshStatusItemAppearance();
    // The update badge while an update waits, else as
    // refreshStatusItemAppearance; nothing while the menu is open.
    void updateStatusItem();
    // What the item shows when refreshed now, the pending update aside.
    StatusItemAppearance labelOrPlainAppearance();
    // "Quorvale", "Quorvale — Work", "Quorvale Update v2.4.1 ready to install — Work".
    std::string toolTip();
    StatusItem* statusItem() const { return statusItem_.get(); }
    bool menuIsOpen() const { return menuIsOpen_; }

    // Reads the permission afresh and, once onboarding is done, asks for it
    // when it is missing.
    void checkAndRequestPermissions();
    // Shows the permission alert through the monitor.
    void requestPermissions();

    // What the menu's items do; made on first use.
    StatusMenuActions& statusMenuActions();

    // --- StatusMenuDelegate ---
    void menuWillOpen() override;
    Menu menuNeedsUpdate() override;
    void menuDidClose() override;
    void menuItemChosen(const MenuItem& item) override;

private:
    void followUpdates(UpdateGlue& glue);
    void showToolTip();

    ServiceContainer& services_;
    const AppDelegateParts& parts_;
    MainQueueWhileAlive mainQueue_;
    std::unique_ptr<StatusItem> statusItem_;
    bool menuIsOpen_ = false;
    Subscription updateStatusSubscription_;
    std::unique_ptr<StatusMenuActions> statusMenuActions_;
};

}  // namespace quorvale
