// The restore engine wired over one desktop: the entry, its driver and the steps, one instance of each.
#pragma once

#include <memory>

#include "platform/desktop.h"

#include "restore/restore_driver.h"
#include "restore/restore_entry.h"
#include "restore/restore_generation.h"
#include "restore/restore_steps.h"

namespace quorvale {

// The restore engine as the program owns it, and the tests too. Building it
// installs the entry as the workspace service's restoration handler. The
// owner lets every restore finish (or stops its scheduler) before it drops
// the engine, since a running driver uses its parts.
struct RestoreEngine {
    RestoreEngine(WorkspaceService& service, Desktop& desktop, WindowLayoutManager& layoutManager,
                  pipbloom::ToastManager& toasts, LayoutLockManager& layoutLock, LoggingService& logger)
        : entry(RestoreEntry::make(service, desktop.scheduler, toasts, logger)),
          steps(*entry, layoutManager, logger),
          driver(desktop.scheduler, layoutLock, generation, steps, logger) {
        entry->setDriver(
            [this](Workspace workspace, RestoreClaim claim) { driver.performRestoration(std::move(workspace), claim); });
        entry->install();
    }
    RestoreEngine(const RestoreEngine&) = delete;
    RestoreEngine& operator=(const RestoreEngine&) = delete;

    RestoreGeneration generation;
    std::shared_ptr<RestoreEntry> entry;
    BasicRestoreSteps steps;
    RestoreDriver driver;
};

}  // namespace quorvale
