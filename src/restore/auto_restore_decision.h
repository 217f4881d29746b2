// Whether a wake or a display change should bring the last restored workspace back, with the missing-display memory.
#pragma once

#include <optional>
#include <string>

#include "displays/display_change_analysis.h"
#include "platform/date.h"
#include "platform/uuid.h"
#include "workspaces/workspace.h"

namespace quorvale {

// Everything one evaluation of the automatic restore looks at, gathered
// afresh each time.
struct AutoRestoreDecisionInput {
    // The user's settings_keys::autoRestoreOnWakeEnabled; absent counts as off.
    bool enabled = false;
    bool isRestoring = false;
    Date now;
    // The last automatic trigger of this process, if any.
    std::optional<Date> lastFireTime;
    double cooldown = 3.0;
    // The workspace recorded as last restored, as stored now.
    std::optional<Workspace> workspace;
    std::optional<Uuid> activeSpaceId;
    // The workspace's saved displays against the connected ones; none when
    // it was saved without an arrangement.
    std::optional<DisplayChangeType> changeType;
    // Whether a display the workspace needs was missing at the last evaluation.
    bool wasMissing = false;
    // A wake was among the signals of this burst.
    bool didWake = false;
};

struct AutoRestoreDecision {
    bool shouldFire = false;
    // What the service remembers as missing-display from now on.
    bool newMissingDisplay = false;
    std::string reason;

    friend bool operator==(const AutoRestoreDecision&, const AutoRestoreDecision&) = default;
};

// Pure and total: the first rule that applies answers. A display that goes
// away restores once, further changes while it stays away restore nothing,
// its return restores once more; a wake always restores (once the checks
// before it pass).
AutoRestoreDecision decideAutoRestore(const AutoRestoreDecisionInput& input);

}  // namespace quorvale
