// The restore entry: admits one workspace restore at a time, publishes its state and starts its driver.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "restore/restore_gate.h"
#include "restore/restore_host.h"
#include "workspaces/workspace.h"

namespace quorvale {

class LoggingService;
class Scheduler;
class WorkspaceService;
namespace pipbloom {
class ToastManager;
}

// Every restore of a saved workspace passes through here, whoever asks for
// it. The entry resolves the freshest stored copy of the workspace, keeps an
// automatic restore from terminating other applications, refuses a workspace
// without windows, admits one restore at a time through its gate, publishes
// the restoring state on the main queue and runs the driver on a background
// task. The driver hands the outcome back through finishRestoration, which
// frees the gate.
//
// The workspace service reaches it through its restoration handler (see
// install), since the service sits below the restore engine. Made with
// make(), so that work queued for later can tell whether it is still there.
class RestoreEntry : public RestoreHost, public std::enable_shared_from_this<RestoreEntry> {
public:
    // Runs one admitted restore, on the background task it is called on, and
    // returns once it has asked for the finish.
    using Driver = std::function<void(Workspace workspace, RestoreClaim claim)>;

    static std::shared_ptr<RestoreEntry> make(WorkspaceService& service, Scheduler& scheduler,
                                              pipbloom::ToastManager& toasts, LoggingService& logger);
    RestoreEntry(const RestoreEntry&) = delete;
    RestoreEntry& operator=(const RestoreEntry&) = delete;

    // Makes the workspace service's restoreWorkspace come here. The service
    // must outlive the entry or be given another handler first.
    void install();
    void setDriver(Driver driver) { driver_ = std::move(driver); }

    // The entry itself. Main thread; returns at once.
    void restoreWorkspace(Workspace workspace, bool automatic);

    // A status text for the running restore: on the main queue it becomes
    // the service's status message, a log line and the loading toast's text.
    // Any thread.
    void updateRestorationStatus(std::string text) override;

    // Ends the restore that holds the outcome's claim, on the main queue: the
    // gate is freed and, when that restore still held it, the status and the
    // restoring flag say it is over, the workspace is recorded as the last
    // one restored, and the loading toast ends in the outcome, or the
    // workspace's deeplinks (those of windows left out excepted) are
    // scheduled, with the dispatcher's summary of them logged, and go to the
    // dispatcher 1.5 s later, which ends the toast itself. A
    // restore whose claim was taken over leaves the newer one's state alone.
    // Any thread.
    void finishRestoration(RestoreOutcome outcome) override;
    std::optional<std::string> ownBundleID() const override;
    void showInfoToast(std::string text, double duration) override;

    // Who describes and starts a finished restore's deeplinks. Held weakly:
    // once it is gone, or until one is given, they are not started and the
    // finish ends the loading toast itself.
    void setDeeplinkDispatcher(std::weak_ptr<DeeplinkDispatcher> dispatcher) {
        deeplinkDispatcher_ = std::move(dispatcher);
    }
    static constexpr double deeplinkDelaySeconds = 1.5;

    RestoreGate& gate() { return gate_; }

private:
    RestoreEntry(WorkspaceService& service, Scheduler& scheduler, pipbloom::ToastManager& toasts,
                 LoggingService& logger);

    Workspace resolve(Workspace workspace) const;
    void refuseEmpty(const std::string& name);
    void logInfo(const std::string& message) const;

    WorkspaceService& service_;
    Scheduler& scheduler_;
    pipbloom::ToastManager& toasts_;
    LoggingService& logger_;
    RestoreGate gate_;
    Driver driver_;
    std::weak_ptr<DeeplinkDispatcher> deeplinkDispatcher_;
};

}  // namespace quorvale
