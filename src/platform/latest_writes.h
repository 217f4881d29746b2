// Saves of a store's value written on one background task at a time, the latest value asked for winning, and their outcomes told on the main queue.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/scheduler.h"

namespace quorvale {

// The saves of a store that is too large to encode and write on the main
// thread. Each save asked for takes the value as it is then (shared, so
// cheap to keep) and is counted: its generation. One background task
// writes, and of the saves asked while it writes only the latest is
// written after it; the ones it skips end with the write that follows
// them. What a write found is handed back on the main queue, in order,
// where the store applies it (`then`) before the saves it ended are told.
//
// Main thread, but for the write function, which runs on the writer task.
// The owner waits for the writes (wait()) before anything the write
// function uses goes.
template <class Value>
class LatestWrites {
public:
    // Why a save was not stored; none when it was.
    using Failure = std::optional<std::string>;
    using Told = std::function<void(const Failure& failure)>;
    // What a write hands back: how it ended, and what the store does then
    // on the main thread (may be empty).
    struct Written {
        Failure failure;
        std::function<void()> then;
    };
    using Write = std::function<Written(const Value& value, std::uint64_t generation)>;

    LatestWrites(Scheduler& scheduler, std::string label, Write write)
        : scheduler_(scheduler),
          label_(std::move(label)),
          write_(std::move(write)),
          writing_(scheduler.makeGroup(label_)) {}
    ~LatestWrites() { wait(); }
    LatestWrites(const LatestWrites&) = delete;
    LatestWrites& operator=(const LatestWrites&) = delete;

    // Asks for `value` to be written; returns the save's generation.
    std::uint64_t ask(Value value) {
        const std::uint64_t generation = ++asked_;
        {
            std::lock_guard lock(mutex_);
            latest_.emplace(std::move(value), generation);
            if (writerRuns_) return generation;
            writerRuns_ = true;
        }
        writing_->enter();
        scheduler_.runInBackground([this] { writeUntilNoneWaits(); }, label_);
        return generation;
    }
    // A save that ends without a write, as the store refused it: told on
    // the main queue, after the writes asked before it.
    void refuse(std::string why) {
        const std::uint64_t generation = ++asked_;
        scheduler_.post([this, alive = std::weak_ptr<bool>(alive_), generation, why = std::move(why)] {
            if (!alive.expired()) finish(generation, Written{why, {}});
        });
    }
    // No save was asked after `generation`: its value is the store's latest.
    bool isLatest(std::uint64_t generation) const { return asked_ == generation; }
    // Tells `done` how the latest save asked so far ended, once it has: at
    // once when every save has ended.
    void whenWritten(Told done) {
        if (finished_ >= asked_) return done(lastFailure_);
        waiting_.emplace_back(asked_, std::move(done));
    }
    // Returns once every write asked for so far has run.
    void wait() { writing_->wait(); }

private:
    // On the writer task.
    void writeUntilNoneWaits() {
        for (;;) {
            std::optional<std::pair<Value, std::uint64_t>> next;
            {
                std::lock_guard lock(mutex_);
                if (!latest_) {
                    writerRuns_ = false;
                    break;
                }
                next = std::exchange(latest_, std::nullopt);
            }
            Written written = write_(next->first, next->second);
            scheduler_.post([this, alive = std::weak_ptr<bool>(alive_), generation = next->second,
                             written = std::move(written)]() mutable {
                if (!alive.expired()) finish(generation, std::move(written));
            });
        }
        writing_->leave();
    }

    void finish(std::uint64_t generation, Written written) {
        if (generation >= finished_) {
            finished_ = generation;
            lastFailure_ = written.failure;
        }
        if (written.then) written.then();
        std::vector<Told> told;
        std::erase_if(waiting_, [&](auto& waiter) {
            if (waiter.first > generation) return false;
            told.push_back(std::move(waiter.second));
            return true;
        });
        for (const Told& done : told) done(written.failure);
    }

    Scheduler& scheduler_;
    std::string label_;
    Write write_;
    std::unique_ptr<TaskGroup> writing_;
    std::mutex mutex_;
    // Guarded by `mutex_`: a writer task runs; the value the next write
    // takes and its generation.
    bool writerRuns_ = false;
    std::optional<std::pair<Value, std::uint64_t>> latest_;
    // Main thread: saves asked, the latest that ended and how, and who
    // waits for the saves up to a generation.
    std::uint64_t asked_ = 0;
    std::uint64_t finished_ = 0;
    Failure lastFailure_;
    std::vector<std::pair<std::uint64_t, Told>> waiting_;
    // What the main queue's follow-ups of a write hold of this.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quorvale
