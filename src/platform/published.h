// Observable values that services publish for views, and the subscriptions that watch them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quorvale {

// Keeps a subscription to a Published value alive for as long as it lives:
// destroying or resetting it unsubscribes. It may outlive the value safely.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            cancel_ = std::exchange(other.cancel_, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset() {
        if (auto cancel = std::exchange(cancel_, {})) cancel();
    }
    bool isActive() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

// An observable value: the state a service publishes for its views and
// observers. Every set notifies each subscriber with the new value, after
// the value has changed, also when it equals the old one; subscribing does
// not call the handler with the current value (read get() for that).
//
// Subscribers run in the order they subscribed. A subscriber may set the
// value, subscribe or unsubscribe from inside a notification: one removed
// during a notification is not called afterwards, one added during it is
// first called by the next set.
//
// Thread-compatible: a service sets and reads it on the main thread only.
template <class T>
class Published {
public:
    using Handler = std::function<void(const T&)>;

    Published() = default;
    explicit Published(T initial) : value_(std::move(initial)) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const { return value_; }
    const T& operator*() const { return value_; }
    const T* operator->() const { return &value_; }

    void set(T value) {
        value_ = std::move(value);
        ++revision_;
        notify();
    }
    Published& operator=(T value) {
        set(std::move(value));
        return *this;
    }

    [[nodiscard]] Subscription subscribe(Handler handler) {
        const std::uint64_t id = subscribers_->nextId++;
        subscribers_->entries.push_back({id, std::make_shared<Handler>(std::move(handler))});
        std::weak_ptr<Subscribers> weak = subscribers_;
        return Subscription([weak, id] {
            if (const auto subscribers = weak.lock()) subscribers->remove(id);
        });
    }
    void unsubscribe(Subscription& subscription) { subscription.reset(); }

    std::size_t subscriberCount() const { return subscribers_->entries.size(); }

    // Counts the sets so far. It moves before any subscriber is told, so a
    // reader that keeps something derived from the value can tell, with one
    // comparison, whether it is still current, whatever order it was
    // subscribed in (or without subscribing at all).
    std::uint64_t revision() const { return revision_; }

private:
    struct Entry {
        std::uint64_t id;
        std::shared_ptr<Handler> handler;
    };
    struct Subscribers {
        std::vector<Entry> entries;
        std::uint64_t nextId = 1;

        void remove(std::uint64_t id) {
            std::erase_if(entries, [id](const Entry& entry) { return entry.id == id; });
        }
        bool contains(std::uint64_t id) const {
            return std::any_of(entries.begin(), entries.end(), [id](const Entry& entry) { return entry.id == id; });
        }
    };

    void notify() {
        // A snapshot, so that handlers may change the subscriber list; each
        // handler is checked again before it runs, and kept alive while it does.
        const std::vector<Entry> snapshot = subscribers_->entries;
        const std::shared_ptr<Subscribers> keepAlive = subscribers_;
        for (const Entry& entry : snapshot) {
            if (!keepAlive->contains(entry.id)) continue;
            (*entry.handler)(value_);
        }
    }

    T value_{};
    std::uint64_t revision_ = 0;
    std::shared_ptr<Subscribers> subscribers_ = std::make_shared<Subscribers>();
};

}  // namespace quorvale
