// Notification delivery outside the lock, observer tokens, and the replaceable default centre.
#include "platform/notification_center.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/shared_instance.h"

namespace quorvale {

struct ObserverToken::Registration {
    std::string name;
    NotificationCenter::Handler handler;
    // Checked just before every call, so a removal made during a delivery
    // (by the observer itself or another one) takes effect at once.
    std::atomic<bool> active{true};
    // Takes the registration out of its centre's list; holds the centre
    // only weakly, so a token may outlive it.
    std::function<void()> detach;
};

struct NotificationCenter::State {
    std::mutex mutex;
    std::vector<std::shared_ptr<ObserverToken::Registration>> registrations;
};

// ---- ObserverToken ----

ObserverToken::ObserverToken(std::shared_ptr<Registration> registration)
    : registration_(std::move(registration)) {}

ObserverToken::ObserverToken(ObserverToken&& other) noexcept : registration_(std::move(other.registration_)) {}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
    if (this != &other) {
        reset();
        registration_ = std::move(other.registration_);
    }
    return *this;
}

ObserverToken::~ObserverToken() { reset(); }

void ObserverToken::reset() {
    if (!registration_) return;
    auto registration = std::move(registration_);
    registration->active = false;
    if (registration->detach) registration->detach();
}

bool ObserverToken::isActive() const { return registration_ && registration_->active; }

// ---- NotificationCenter ----

NotificationCenter::NotificationCenter() : state_(std::make_shared<State>()) {}

NotificationCenter::~NotificationCenter() {
    // A delivery still running on another thread holds the state; nothing
    // posted to a centre that is gone may reach an observer.
    std::vector<std::shared_ptr<ObserverToken::Registration>> registrations;
    {
        std::lock_guard lock(state_->mutex);
        registrations.swap(state_->registrations);
    }
    // Released outside the lock: a handler may own tokens of this centre.
    for (auto& registration : registrations) registration->active = false;
}

ObserverToken NotificationCenter::addObserver(const std::string& name, Handler handler) {
    auto registration = std::make_shared<ObserverToken::Registration>();
    registration->name = name;
    registration->handler = std::move(handler);
    std::weak_ptr<State> weakState = state_;
    ObserverToken::Registration* raw = registration.get();
    registration->detach = [weakState, raw] {
        auto state = weakState.lock();
        if (!state) return;
        std::lock_guard lock(state->mutex);
        auto& list = state->registrations;
        list.erase(std::remove_if(list.begin(), list.end(), [raw](const auto& r) { return r.get() == raw; }),
                   list.end());
    };
    {
        std::lock_guard lock(state_->mutex);
        state_->registrations.push_back(registration);
    }
    return ObserverToken(std::move(registration));
}

void NotificationCenter::post(const Notification& notification) {
    // Observers run outside the lock so that they may post, add and remove
    // observers; the snapshot keeps the registrations (and this state) alive
    // through the delivery even when a handler drops its token.
    auto state = state_;
    std::vector<std::shared_ptr<ObserverToken::Registration>> snapshot;
    {
        std::lock_guard lock(state->mutex);
        for (const auto& registration : state->registrations) {
            if (registration->name.empty() || registration->name == notification.name) {
                snapshot.push_back(registration);
            }
        }
    }
    for (const auto& registration : snapshot) {
        if (registration->active) registration->handler(notification);
    }
}

void NotificationCenter::post(const std::string& name, std::any object, std::map<std::string, std::any> userInfo) {
    post(Notification{name, std::move(object), std::move(userInfo)});
}

namespace {

SharedInstance<NotificationCenter>& defaultInstance() {
    static SharedInstance<NotificationCenter> instance([] { return std::make_shared<NotificationCenter>(); });
    return instance;
}

}  // namespace

NotificationCenter& NotificationCenter::defaultCenter() { return defaultInstance().get(); }

void NotificationCenter::replaceDefaultCenter(std::shared_ptr<NotificationCenter> center) {
    defaultInstance().replace(std::move(center));
}

}  // namespace quorvale
