// A home for the setup backup tests: its own user defaults, shortcut registry, spaces, workspaces and import/export service on virtual time.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "backup/workspace_import_export_service.h"
#include "customlayouts/custom_layout_store.h"
#include "platform/notification_center.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_hot_keys.h"
#include "platform/sim/sim_scheduler.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut_registry.h"
#include "spaces/space_manager.h"
#include "support/log_capture.h"
#include "ui/pipbloom/toast_manager.h"
#include "workspaces/workspace_service.h"
#include "workspaces/workspace_service_rig.h"

namespace quorvale::testing {

inline Uuid fixedId(int n) {
    const std::string tail = std::to_string(n);
    return *Uuid::parse("00000000-0000-4000-8000-" + std::string(12 - tail.size(), '0') + tail);
}

// One user's installation: nothing shared with another Home but the clock
// and the log.
struct Home {
    Home(sim::SimScheduler& clock, LogCapture& capture, const std::filesystem::path& folder)
        : scheduler(clock),
          log(capture),
          toasts(clock, defaults, capture.service()),
          spaces(defaults, notifications, registry, clock, toasts, capture.service(), spaceOptions(folder)),
          workspaces(nullptr, defaults, notifications, registry, capture.service(), workspaceOptions(folder)),
          layouts(defaults, registry, capture.service(), folder),
          io(clock, defaults, registry, desk, capture.service()) {
        spaces.setWorkspaceService(&workspaces);
    }

    static SpaceManagerOptions spaceOptions(const std::filesystem::path& folder) {
        SpaceManagerOptions options;
        options.spacesFileURLOverride = folder / "spaces.json";
        return options;
    }
    static WorkspaceServiceOptions workspaceOptions(const std::filesystem::path& folder) {
        WorkspaceServiceOptions options;
        options.backupFile = folder / "workspaces-backup.json";
        return options;
    }

    sim::SimScheduler& scheduler;
    LogCapture& log;
    UserDefaults defaults;
    NotificationCenter notifications;
    sim::SimHotKeys hotKeys;
    ShortcutRegistry registry{hotKeys, defaults, notifications, log.service()};
    pipbloom::ToastManager toasts;
    SpaceManager spaces;
    WorkspaceService workspaces;
    CustomLayoutStore layouts;
    // Only its installed applications are read: which ids are terminals.
    sim::SimDesktop desk;
    WorkspaceImportExportService io;
};

}  // namespace quorvale::testing
