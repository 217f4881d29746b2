// Builds the status menu from the settings, live shortcuts, workspaces and pending update of the moment it opens.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "manager/workspace_visual_style.h"
#include "platform/settings_keys.h"
#include "shell/menu_model.h"
#include "shell/update_glue.h"
#include "workspaces/workspace.h"

namespace quorvale {

class ShortcutName;
class ShortcutRegistry;
class UserDefaults;
class WorkspaceService;

// Builds the status menu afresh each time it is about to open, so that it
// always shows what holds at that moment: the window-management switches,
// the shortcuts the program holds now (never a copy kept from before), the
// workspaces of the active space and the pending update. It keeps nothing
// between two builds. Main thread only.
class StatusMenuBuilder {
public:
    static constexpr const char* serviceName = "AppDelegate";
    static constexpr const char* windowManagementEnabledKey = settings_keys::windowManagementEnabled;
    static constexpr const char* hideWindowManagementMenuItemsKey = settings_keys::hideWindowManagementMenuItems;
    // At most this many workspaces stand in the menu itself; the rest go to
    // "More Workspaces".
    static constexpr std::size_t directWorkspaceLimit = 6;
    // At most this many stand in "More Workspaces", and "Manage
    // Workspaces..." after them reaches every one: a menu of thousands of
    // items cannot be shown within a monitor, nor built while the hot keys
    // wait.
    static constexpr std::size_t moreWorkspacesLimit = 20;

    struct Parts {
        UserDefaults& defaults;
        ShortcutRegistry& registry;
        const WorkspaceService& workspaces;
        // None: no workspace is ever held back.
        DisplayChangeReason displayChangeReason;
    };

    // What the updater says at the moment the menu opens.
    struct UpdateState {
        std::optional<UpdateItem> pendingUpdate;
        bool automaticallyDownloadsUpdates = false;
    };

    explicit StatusMenuBuilder(Parts parts);

    // The whole menu while the program may control windows: the
    // window-management section (unless switched off or hidden), the
    // workspaces, the create section, the app section and the quit item.
    Menu buildStatusMenu(const UpdateState& update);
    // The short menu while it may not: the item that says no window manager
    // runs (it opens the alert), About, Help and the quit item.
    Menu buildPermissionMissingMenu();

    // The sections, each appended to `menu`.
    void addWindowManagementSection(Menu& menu);
    void addWorkspacesSection(Menu& menu);
    void addCreateSection(Menu& menu);
    void addAppSection(Menu& menu, const UpdateState& update);
    MenuItem makeQuitMenuItem();
    MenuItem makeWorkspaceMenuItem(const Workspace& workspace);

    // Whether the window-management section is shown now.
    bool showsWindowManagementSection() const;

private:
    // The combination the program holds for the name, as the item's
    // shortcut text; none when it holds none (another program has it, or it
    // is unset), so that the menu never names keys that would not reach it.
    void showHeldShortcut(MenuItem& item, const ShortcutName& name);
    MenuItem workspaceItem(const Workspace& workspace, MenuIcon::Fallback iconFallback);

    Parts parts_;
};

}  // namespace quorvale
