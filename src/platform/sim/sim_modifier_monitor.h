// The simulated desktop's modifier keys, which tests press and let go, now or on the virtual timeline.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "platform/modifier_monitor.h"
#include "platform/scheduler.h"

namespace quorvale::sim {

// The modifier keys of the simulated desktop. A test holds and lets go of
// modifiers with `press` and `release` (the handlers run at once, on the
// calling thread) or with `pressAfter` and `releaseAfter` (when the
// scheduler's virtual time reaches it, on the main queue). As on a real
// desktop, a change of flags is reported, a "change" to the same flags is not.
class SimModifierMonitor final : public ModifierMonitor {
public:
    explicit SimModifierMonitor(Scheduler& scheduler) : scheduler_(scheduler) {}

    std::optional<Handle> addMonitor(Handler handler) override;
    void removeMonitor(Handle handle) override;
    std::uint64_t currentModifierFlags() override { return flags_; }

    // Holds down / lets go of the modifiers with these bits.
    void press(std::uint64_t bits) { setFlags(flags_ | bits); }
    void release(std::uint64_t bits) { setFlags(flags_ & ~bits); }
    void pressAfter(Duration delay, std::uint64_t bits);
    void releaseAfter(Duration delay, std::uint64_t bits);
    // All flags at once.
    void setFlags(std::uint64_t flags);

    // A desktop that will not let the program watch the keys: from now on
    // addMonitor gives none.
    void refuseMonitors(bool refuse) { refuse_ = refuse; }

    // Monitors installed now.
    std::size_t installedCount() const { return handlers_.size(); }
    // Monitors ever installed.
    std::size_t installs() const { return installs_; }

private:
    Scheduler& scheduler_;
    std::uint64_t flags_ = 0;
    std::map<std::uint64_t, Handler> handlers_;
    std::uint64_t nextId_ = 1;
    std::size_t installs_ = 0;
    bool refuse_ = false;
};

}  // namespace quorvale::sim
