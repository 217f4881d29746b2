// Settle passes: a placed window looked at again 1.5 s, 3 s and 5 s later and put back when it drifted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/accessibility.h"
#include "platform/geometry.h"
#include "platform/scheduler.h"
#include "window/window_info.h"

namespace quorvale {

class InputIdleTimes;
class LoggingService;
class RestoreGeneration;
class WindowProbes;

// After a placement, some applications move their window again or take a
// while to accept its frame. Each placed window is therefore looked at again
// 1.5 s, 3 s and 5 s later, and put back when it is off its target by more
// than the probes' tolerance. A window's passes stop for good once it is
// found in place, a correction holds, a newer restore has started (the
// generation moved on), or the user pressed a key, a mouse button or
// scrolled since the window was placed: from then on the windows are theirs.
//
// The passes wait on the main queue's timers and run on background tasks of
// their own, independent of the restore that placed the window. Made with
// make(); a pass that finds its maker gone does nothing.
class SettlePasses : public std::enable_shared_from_this<SettlePasses> {
public:
    static constexpr double passOffsets[] = {1.5, 3.0, 5.0};

    static std::shared_ptr<SettlePasses> make(Accessibility& accessibility, Scheduler& scheduler,
                                              InputIdleTimes& input, RestoreGeneration& generation,
                                              const WindowProbes& probes, LoggingService& logger);
    SettlePasses(const SettlePasses&) = delete;
    SettlePasses& operator=(const SettlePasses&) = delete;

    // Schedules the window's three passes toward `target` (accessibility
    // space, as the placement wrote it). Nothing for a record saved as full
    // screen, whose frame is its display's. Any thread; returns at once.
    void scheduleSettlePasses(AXElement window, WindowInfo record, Rect target);

private:
    // Shared by one window's passes; `done` only ever turns true.
    struct FrameSettleState {
        std::unique_ptr<Mutex> lock;
        bool done = false;
    };
    struct Pass {
        std::shared_ptr<FrameSettleState> state;
        std::int64_t generation = 0;
        MonoTime scheduledAt;
        AXElement window;
        Rect target;
        std::string label;
        std::int64_t windowIndex = 0;
        double offset = 0;
        bool last = false;
    };

    SettlePasses(Accessibility& accessibility, Scheduler& scheduler, InputIdleTimes& input,
                 RestoreGeneration& generation, const WindowProbes& probes, LoggingService& logger);

    void settlePass(const Pass& pass);
    bool isDone(const FrameSettleState& state) const;
    void markDone(FrameSettleState& state) const;
    // The least of the seconds since the last key, button and scroll event.
    double idleSeconds() const;
    bool inPlace(const Pass& pass) const;

    Accessibility& accessibility_;
    Scheduler& scheduler_;
    InputIdleTimes& input_;
    RestoreGeneration& generation_;
    const WindowProbes& probes_;
    LoggingService& logger_;
};

}  // namespace quorvale
