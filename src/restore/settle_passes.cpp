// Scheduling a placed window's settle passes and running one pass.
#include "restore/settle_passes.h"

#include <algorithm>
#include <iterator>

#include "logging/logging_service.h"
#include "platform/input_idle.h"
#include "restore/restore_generation.h"
#include "restore/window_probes.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

// Checks a placed window again at fixed times after its placement and puts it back if its frame
// has changed. scheduleSettlePasses sets a timer for each offset, and each timer starts settlePass
// on a background task. The passes of one window share a state whose done flag cuts the series
// short, whether the window is in place, a different restore generation has begun or the user has
// acted. The timers hold weak references, which need the object to be owned by a shared_ptr, as
// make provides.
std::shared_ptr<SettlePasses> SettlePasses::make(Accessibility& accessibility, Scheduler& scheduler,
                                                 InputIdleTimes& input, RestoreGeneration& generation,
                                                 const WindowProbes& probes, LoggingService& logger) {
    return std::shared_ptr<SettlePasses>(new SettlePasses(accessibility, scheduler, input, generation, probes, logger));
}

SettlePasses::SettlePasses(Accessibility& accessibility, Scheduler& scheduler, InputIdleTimes& input,
                           RestoreGeneration& generation, const WindowProbes& probes, LoggingService& logger)
    : accessibility_(accessibility),
      scheduler_(scheduler),
      input_(input),
      generation_(generation),
      probes_(probes),
      logger_(logger) {}

// Returns at once; the checks run later. Full-screen windows get no passes.
void SettlePasses::scheduleSettlePasses(AXElement window, WindowInfo record, Rect target) {
    if (record.isFullscreen) return;
    Pass pass;
    // Noted now so that a pass can tell later whether another restore has begun since.
    pass.generation = generation_.current();
    pass.label = record.appBundleIdentifier.value_or("?");
    pass.windowIndex = record.windowIndex;
    pass.scheduledAt = scheduler_.now();
    pass.state = std::make_shared<FrameSettleState>();
    // The passes run on separate tasks and can overlap, so the shared flag needs its own lock.
    pass.state->lock = scheduler_.makeMutex("settle " + pass.label);
    pass.window = window;
    pass.target = target;

    // Pending timers must not keep the object alive; once it is gone they do nothing.
    std::weak_ptr<SettlePasses> weak = weak_from_this();
    for (const double offset : passOffsets) {
        // The copy has its own offset but shares the state pointer, which is how one pass can end
        // the others.
        Pass timed = pass;
        timed.offset = offset;
        // Exact comparison of doubles works here because both sides are the same stored array
        // element.
        timed.last = offset == passOffsets[std::size(passOffsets) - 1];
        // The timer waits on the main queue; the pass itself sleeps, so it
        // runs on a task of its own.
        scheduler_.postAfter(fromSeconds(offset), [weak, timed] {
            const auto self = weak.lock();
            if (!self) return;
            self->scheduler_.runInBackground(
                [weak, timed] {
                    // Locked a second time, as the object may have gone between the timer firing
                    // and the task starting.
                    if (const auto passes = weak.lock()) passes->settlePass(timed);
                },
                "settle pass " + timed.label);
        });
    }
}

bool SettlePasses::isDone(const FrameSettleState& state) const {
    MutexGuard guard(*state.lock);
    return state.done;
}

void SettlePasses::markDone(FrameSettleState& state) const {
    MutexGuard guard(*state.lock);
    state.done = true;
}

// Takes the shortest of the five idle times: a key 12 seconds ago and a click 3 seconds ago give
// 3. Mouse movement is not asked for, so moving the pointer alone does not stop the passes.
double SettlePasses::idleSeconds() const {
    double idle = InputIdleTimes::never;
    for (const InputEventKind kind : {InputEventKind::keyDown, InputEventKind::leftMouseDown,
                                      InputEventKind::rightMouseDown, InputEventKind::otherMouseDown,
                                      InputEventKind::scrollWheel}) {
        idle = std::min(idle, input_.secondsSinceLastEvent(kind));
    }
    return idle;
}

// Size and position must both lie within the tolerance.
bool SettlePasses::inPlace(const Pass& pass) const {
    const Rect& t = pass.target;
    return probes_.sizeMatches(pass.window, t.size.width, t.size.height, WindowProbes::frameTolerance) &&
           probes_.positionMatches(pass.window, t.origin.x, t.origin.y, WindowProbes::frameTolerance);
}

// The checks that end the series come before any change to the window, so a pass made pointless by
// a new restore or by the user leaves the frame alone.
void SettlePasses::settlePass(const Pass& pass) {
    if (isDone(*pass.state)) return;
    if (generation_.current() != pass.generation) {
        markDone(*pass.state);
        return;
    }
    // The user acted after the window was placed: leave the windows alone.
    if (toSeconds(scheduler_.now() - pass.scheduledAt) > idleSeconds()) {
        markDone(*pass.state);
        return;
    }
    if (inPlace(pass)) {
        // One pass that finds the window in place ends the series; the later ones return at their
        // first check.
        markDone(*pass.state);
        return;
    }

    const Rect& t = pass.target;
    accessibility_.setAttributeValue(pass.window, ax::size, t.size);
    // The pauses give the application time to take on each change before the frame is read again.
    // Success is judged by that reading, not by what the calls return.
    scheduler_.sleepFor(fromSeconds(0.05));
    accessibility_.setAttributeValue(pass.window, ax::position, t.origin);
    scheduler_.sleepFor(fromSeconds(0.05));

    const std::string where = pass.label + " [idx " + std::to_string(pass.windowIndex) + "]";
    if (inPlace(pass)) {
        markDone(*pass.state);
        logger_.info("\U0001F9F2 settle pass corrected drifted frame for " + where + " at t+" +
                         formatFixed(pass.offset, 1) + "s",
                     WorkspaceService::serviceName);
    } else if (pass.last) {
        // An earlier pass that fails logs nothing and leaves the flag unset, so the next one tries
        // again. After the last there is none, hence the warning.
        logger_.warning("\U0001F9F2 settle pass gave up on " + where + " \u2014 app still refusing frame at t+" +
                            formatFixed(pass.offset, 1) + "s",
                        WorkspaceService::serviceName);
    }
}

}  // namespace quorvale
