// Where a running restore reports to the program: its status texts and its finish.
#pragma once

#include <string>

#include "restore/restore_gate.h"

namespace quorvale {

// Where a restore reports to the program: status texts while it runs and
// its finish. Called from the driver's task; what they publish reaches the
// main queue.
class RestoreHost {
public:
    virtual ~RestoreHost() = default;
    virtual void updateRestorationStatus(std::string text) = 0;
    virtual void finishRestoration(RestoreClaim claim, std::string workspaceName) = 0;
};

}  // namespace quorvale
