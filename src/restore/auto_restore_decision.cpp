// The automatic restore's rules, tried in order, and their reasons.
#include "restore/auto_restore_decision.h"

namespace quorvale {

AutoRestoreDecision decideAutoRestore(const AutoRestoreDecisionInput& input) {
    const bool was = input.wasMissing;
    if (!input.enabled) return {false, was, "feature disabled"};
    if (input.isRestoring) return {false, was, "a restoration is already in progress"};
    // Strict: at exactly the cooldown the next trigger may go; a last fire
    // in the future (the clock went back) still counts as too recent.
    if (input.lastFireTime && input.now.secondsSince(*input.lastFireTime) < input.cooldown) {
        return {false, was, "within cooldown window"};
    }
    if (!input.workspace) return {false, was, "no last-restored workspace on record"};
    const Workspace& workspace = *input.workspace;
    if (workspace.spaceId && workspace.spaceId != input.activeSpaceId) {
        return {false, was, "'" + workspace.name + "' belongs to a different space than the active one"};
    }
    if (!input.changeType) {
        if (input.didWake) return {true, false, "system woke from sleep"};
        return {false, was, "'" + workspace.name + "' has no saved display arrangement to compare"};
    }
    const bool missingNow = *input.changeType == DisplayChangeType::displayRemoved;
    if (input.didWake) return {true, missingNow, "system woke from sleep"};
    if (missingNow) {
        if (was) return {false, true, "a display '" + workspace.name + "' needs is still missing"};
        return {true, true, "display disconnected"};
    }
    if (was) return {true, false, "display reconnected"};
    return {false, false, "displays already present, nothing to recover"};
}

}  // namespace quorvale
