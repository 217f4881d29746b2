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

// How a Home keeps its settings and loads its stores.
struct HomeStorage {
    // In a settings file in the folder, rather than in memory alone.
    bool settingsOnDisk = false;
    // Each store loaded on a task of it, as the program loads them; none:
    // before its constructor returns.
    Scheduler* background = nullptr;
};

// One user's installation: nothing shared with another Home but the clock
// and the log.
struct Home {
    Home(sim::SimScheduler& clock, LogCapture& capture, const std::filesystem::path& folder,
         HomeStorage storage = {})
        : scheduler(clock),
          log(capture),
          ownDefaults(storage.settingsOnDisk ? std::make_unique<UserDefaults>(folder / "defaults.json")
                                             : std::make_unique<UserDefaults>()),
          defaults(*ownDefaults),
          toasts(clock, defaults, capture.service()),
          spaces(defaults, notifications, registry, clock, toasts, capture.service(),
                 spaceOptions(folder, storage.background)),
          workspaces(nullptr, defaults, notifications, registry, capture.service(),
                     workspaceOptions(folder, storage.background)),
          layouts(defaults, registry, capture.service(), folder, storage.background),
          io(clock, defaults, registry, desk, capture.service()) {
        spaces.setWorkspaceService(&workspaces);
    }

    static SpaceManagerOptions spaceOptions(const std::filesystem::path& folder, Scheduler* background = nullptr) {
        SpaceManagerOptions options;
        options.spacesFileURLOverride = folder / "spaces.json";
        options.background = background;
        return options;
    }
    static WorkspaceServiceOptions workspaceOptions(const std::filesystem::path& folder,
                                                    Scheduler* background = nullptr) {
        WorkspaceServiceOptions options;
        options.backupFile = folder / "workspaces-backup.json";
        options.background = background;
        return options;
    }

    sim::SimScheduler& scheduler;
    LogCapture& log;
    std::unique_ptr<UserDefaults> ownDefaults;
    UserDefaults& defaults;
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
