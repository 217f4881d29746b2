// A store's load on a background task, handed over on the main queue in one step, and the changes asked for until then.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/scheduler.h"

namespace quorvale {

// Thrown by a background load's read once it sees the load given up.
struct BackgroundLoadCancelled : std::exception {
    const char* what() const noexcept override { return "the load was given up"; }
};

// The load of a store too large to read and decode on the main thread,
// which answers the hot keys. `read` runs on a background task and may
// take as long as it needs; what it returns is handed to `take` on the main
// queue in one step, and then the changes asked for meanwhile (defer) are
// carried out in the order they were asked. Until then the store shows what
// it held before (nothing, at its start), and changes it cannot make
// without the stored value wait for the hand-over: nothing is written
// before what is stored is known.
//
// Main thread, but for `read`. The owner cancels (or lets the load go)
// before anything `read` uses goes.
template <class Loaded>
class BackgroundLoad {
public:
    // `cancelled` reads true once the load is given up: a long read looks
    // at it between records and throws BackgroundLoadCancelled. It throws
    // nothing else: what it cannot read is part of what it returns.
    using Read = std::function<Loaded(const std::atomic<bool>& cancelled)>;
    using Take = std::function<void(Loaded loaded)>;

    BackgroundLoad(Scheduler& scheduler, std::string label) : scheduler_(scheduler), label_(std::move(label)) {}
    // Gives up a load under way and waits for its task.
    ~BackgroundLoad() { cancel(); }
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;

    // Starts a load; one already under way is given up first, and the
    // changes waiting for it wait for this one.
    // The task may wait for the program's start to end: a load then never
    // competes with the start, and the store shows what it will hold a
    // little later.
    void start(Read read, Take take) {
        std::vector<std::function<void()>> waiting;
        if (state_) {
            waiting = std::move(state_->waiting);
            giveUp(*state_);
        }
        auto state = std::make_shared<State>();
        state->waiting = std::move(waiting);
        state->running = scheduler_.makeGroup(label_);
        state_ = state;
        scheduler_.runInBackgroundOnceStarted(
            [&scheduler = scheduler_, state, read = std::move(read), take = std::move(take)] {
                // A load given up before its task began reads nothing: what
                // `read` uses may be gone, and nobody waits for it.
                {
                    std::lock_guard lock(state->beginning);
                    if (state->cancelled) return;
                    state->running->enter();
                }
                // Left however the read ends: a cancel waits for the group.
                struct Leave {
                    TaskGroup& group;
                    ~Leave() { group.leave(); }
                } leave{*state->running};
                try {
                    Loaded loaded = read(state->cancelled);
                    // Held weakly: a load given up or replaced hands nothing over.
                    scheduler.post([weak = std::weak_ptr<State>(state), take, loaded = std::move(loaded)]() mutable {
                        const auto live = weak.lock();
                        if (!live || live->cancelled) return;
                        live->handedOver = true;
                        take(std::move(loaded));
                        for (const auto& change : std::exchange(live->waiting, {})) change();
                    });
                } catch (const BackgroundLoadCancelled&) {
                }
            },
            label_);
    }

    // True from start() until the hand-over has run `take`; for good once
    // the load was given up, as the store then never learns what it holds.
    bool loading() const { return state_ && !state_->handedOver; }

    // While loading: keeps `change` for after the hand-over (drops it once
    // the load was given up) and returns true. Otherwise false, and the
    // caller makes the change now.
    bool defer(std::function<void()> change) {
        if (!loading()) return false;
        if (!state_->cancelled) state_->waiting.push_back(std::move(change));
        return true;
    }

    // Gives up a load under way and waits for its task: the changes waiting
    // for it are dropped, and so are those asked later, which would be made
    // over a value never loaded. For the way out, so that ending never
    // waits for a load.
    void cancel() {
        if (!state_ || state_->handedOver) return;
        state_->waiting.clear();
        giveUp(*state_);
    }

private:
    struct State {
        // A task's beginning and a give-up, one at a time: the give-up then
        // either waits for a read under way or keeps one from beginning.
        std::mutex beginning;
        std::atomic<bool> cancelled{false};
        bool handedOver = false;
        std::unique_ptr<TaskGroup> running;
        std::vector<std::function<void()>> waiting;
    };

    static void giveUp(State& state) {
        {
            std::lock_guard lock(state.beginning);
            state.cancelled = true;
        }
        state.running->wait();
    }

    Scheduler& scheduler_;
    std::string label_;
    std::shared_ptr<State> state_;
};

}  // namespace quorvale
