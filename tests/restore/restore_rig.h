// A workspace service on the simulated desktop with the restore entry in front of it and a toast manager.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "displays/window_layout_manager.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_input_events.h"
#include "restore/restore_engine.h"
#include "restore/restore_entry.h"
#include "support/window_rig.h"
#include "ui/pipbloom/toast_manager.h"
#include "workspaces/workspace_service_rig.h"

namespace quorvale::testing {

// The workspace service of WorkspaceRig, the restore entry installed as its
// restoration handler, and a toast manager, all on one simulated desktop's
// virtual time. Every status text and restoring flag the service publishes
// is kept in order.
struct RestoreRig {
    RestoreRig() {
        statusSubscription = workspaces.service().restorationStatusMessage.subscribe(
            [this](const std::string& text) { statuses.push_back(text); });
        restoringSubscription =
            workspaces.service().isRestoring.subscribe([this](const bool& value) { restoringFlags.push_back(value); });
        entry->install();
        // Only what the restore logs.
        workspaces.log.clear();
    }
    ~RestoreRig() {
        // Queued work that still holds the entry must not outlive the desktop.
        desk.scheduler().runUntilIdle();
    }

    WorkspaceService& service() { return workspaces.service(); }
    sim::SimScheduler& scheduler() { return desk.scheduler(); }
    // What the service logged, the messages alone.
    std::vector<std::string> messages() const { return workspaces.log.messages(WorkspaceService::serviceName); }

    sim::SimDesktop desk;
    WorkspaceRig workspaces;
    UserDefaults toastDefaults;
    pipbloom::ToastManager toasts{desk.scheduler(), toastDefaults, workspaces.log.service()};
    std::shared_ptr<RestoreEntry> entry =
        RestoreEntry::make(workspaces.service(), desk.scheduler(), toasts, workspaces.log.service());
    std::vector<std::string> statuses;
    std::vector<bool> restoringFlags;
    Subscription statusSubscription;
    Subscription restoringSubscription;
};

// The whole restore engine over a simulated desktop with one 1440 × 900
// screen (its usable area 1440 × 875 below a 25-point bar), in front of the
// workspace service of WorkspaceRig. Status texts and restoring flags are
// kept in order as in RestoreRig.
struct EngineRig {
    EngineRig() {
        desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        statusSubscription = workspaces.service().restorationStatusMessage.subscribe(
            [this](const std::string& text) { statuses.push_back(text); });
        restoringSubscription =
            workspaces.service().isRestoring.subscribe([this](const bool& value) { restoringFlags.push_back(value); });
        workspaces.log.clear();
    }
    ~EngineRig() {
        // Settle passes a placement left included.
        desk.scheduler().advance(6.0);
        desk.scheduler().runUntilIdle();
    }

    WorkspaceService& service() { return workspaces.service(); }
    sim::SimScheduler& scheduler() { return desk.scheduler(); }
    LogCapture& log() { return workspaces.log; }
    std::vector<std::string> messages() const { return workspaces.log.messages(WorkspaceService::serviceName); }

    sim::SimDesktop desk;
    WorkspaceRig workspaces;
    UserDefaults toastDefaults;
    pipbloom::ToastManager toasts{desk.scheduler(), toastDefaults, workspaces.log.service()};
    WindowLayoutManager layoutManager{desk, workspaces.log.service(), &desk.scheduler()};
    CountingLayoutLock layoutLock;
    Desktop desktop = desk.desktop();
    sim::SimInputEvents input{desk.scheduler()};
    RestoreEngine engine{workspaces.service(), desktop, input, layoutManager, toasts, layoutLock,
                         workspaces.log.service()};
    std::vector<std::string> statuses;
    std::vector<bool> restoringFlags;
    Subscription statusSubscription;
    Subscription restoringSubscription;
};

}  // namespace quorvale::testing
