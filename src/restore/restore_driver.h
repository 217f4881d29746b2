// The restore driver: one restore's twelve steps, strictly one after another, on the task it is called on.
#pragma once

#include <functional>

#include "restore/restore_gate.h"
#include "workspaces/workspace.h"

namespace quorvale {

class LayoutLockManager;
class LoggingService;
class RestoreGeneration;
class RestoreSteps;
class Scheduler;

// Runs one admitted restore: counts it, raises the restore generation (so
// that older restores' settle passes stop), stops Layout Lock, makes the
// restore's context and calls the twelve steps in order. Nothing ends a
// restore early; every step runs, and the last one asks for the finish.
// Called on a background task (the entry's), which the steps block while
// they wait; it returns once the finish has been asked for.
class RestoreDriver {
public:
    RestoreDriver(Scheduler& scheduler, LayoutLockManager& layoutLock, RestoreGeneration& generation,
                  RestoreSteps& steps, LoggingService& logger)
        : scheduler_(scheduler), layoutLock_(layoutLock), generation_(generation), steps_(steps), logger_(logger) {}

    // Counts one restore toward whatever tallies the user's actions.
    void setActionRecorder(std::function<void()> recorder) { recordAction_ = std::move(recorder); }

    void performRestoration(Workspace workspace, RestoreClaim claim);

private:
    Scheduler& scheduler_;
    LayoutLockManager& layoutLock_;
    RestoreGeneration& generation_;
    RestoreSteps& steps_;
    LoggingService& logger_;
    std::function<void()> recordAction_;
};

}  // namespace quorvale
