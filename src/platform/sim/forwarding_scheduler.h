// A scheduler that hands everything to another, for tests and benchmarks that watch or time what passes through it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/scheduler.h"

namespace quorvale::sim {

// Passes every call on to `inner` unchanged; a test or benchmark overrides
// the calls it watches (the main queue's items to time them, a background
// task's start to act at that moment) and passes them on itself.
class ForwardingScheduler : public Scheduler {
public:
    explicit ForwardingScheduler(Scheduler& inner) : inner_(inner) {}

    MonoTime now() const override { return inner_.now(); }
    Date wallNow() const override { return inner_.wallNow(); }
    void post(std::function<void()> fn) override { inner_.post(std::move(fn)); }
    TimerHandle postAfter(Duration delay, std::function<void()> fn) override {
        return inner_.postAfter(delay, std::move(fn));
    }
    TimerHandle scheduleRepeating(Duration interval, std::function<void()> fn) override {
        return inner_.scheduleRepeating(interval, std::move(fn));
    }
    void runOnMainSync(std::function<void()> fn) override { inner_.runOnMainSync(std::move(fn)); }
    bool isMainThread() const override { return inner_.isMainThread(); }
    Subscription watchReadable(int fd, std::function<void()> readable) override {
        return inner_.watchReadable(fd, std::move(readable));
    }
    Subscription watchWritable(int fd, std::function<void()> writable) override {
        return inner_.watchWritable(fd, std::move(writable));
    }
    void sleepFor(Duration delay) override { inner_.sleepFor(delay); }
    void runInBackground(std::function<void()> fn, std::string label) override {
        inner_.runInBackground(std::move(fn), std::move(label));
    }
    std::unique_ptr<TaskQueue> makeQueue(std::string label, TaskQueue::Kind kind) override {
        return inner_.makeQueue(std::move(label), kind);
    }
    std::unique_ptr<TaskGroup> makeGroup(std::string label) override { return inner_.makeGroup(std::move(label)); }
    std::unique_ptr<Mutex> makeMutex(std::string label) override { return inner_.makeMutex(std::move(label)); }

private:
    Scheduler& inner_;
};

}  // namespace quorvale::sim
