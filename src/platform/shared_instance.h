// The one process-wide instance of a shared type, made on first use and replaceable by tests.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace quorvale {

// The one process-wide instance of a type that the program names as shared
// (the logging module, the standard user defaults, ...): created on first use
// by `make`, exactly once even under concurrent first calls, and replaceable
// so that tests can put their own in its place.
template <class T>
class SharedInstance {
public:
    explicit SharedInstance(std::function<std::shared_ptr<T>()> make) : make_(std::move(make)) {}

    T& get() {
        std::lock_guard lock(mutex_);
        if (!instance_) instance_ = make_();
        return *instance_;
    }

    // Puts `instance` in place (nullptr: the next get() makes a fresh one).
    // Replaced instances are kept alive for the rest of the process, because
    // other shared instances may still hold references to them.
    void replace(std::shared_ptr<T> instance) {
        std::lock_guard lock(mutex_);
        if (instance_) retired_.push_back(std::move(instance_));
        instance_ = std::move(instance);
    }

private:
    std::mutex mutex_;
    std::function<std::shared_ptr<T>()> make_;
    std::shared_ptr<T> instance_;
    std::vector<std::shared_ptr<T>> retired_;
};

}  // namespace quorvale
