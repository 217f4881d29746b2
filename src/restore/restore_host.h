// Where a running restore reports to the program: its status texts and its finish.
#pragma once

#include <optional>
#include <string>

#include "restore/restore_finish.h"
#include "restore/restore_gate.h"

namespace quorvale {

// Where a restore reports to the program: status texts while it runs and
// its finish. Called from the driver's task; what they publish reaches the
// main queue.
class RestoreHost {
public:
    virtual ~RestoreHost() = default;
    virtual void updateRestorationStatus(std::string text) = 0;
    virtual void finishRestoration(RestoreOutcome outcome) = 0;

    // --- restore start, stacking and finish ---
    // The program's own application id, when known: a restore never closes,
    // hides or activates it.
    virtual std::optional<std::string> ownBundleID() const { return std::nullopt; }
    // An info toast beside the restore's loading toast, queued on the main queue.
    virtual void showInfoToast(std::string, double) {}
};

}  // namespace quorvale
