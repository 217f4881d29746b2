// Named notifications delivered synchronously to observers, and the tokens that keep observers registered.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace quorvale {

// A named notification: the name, an optional object (what was posted, or
// who posted it) and an optional user-info dictionary.
struct Notification {
    std::string name;
    std::any object;
    std::map<std::string, std::any> userInfo;

    // The object as T, or nullptr when it is empty or of another type.
    template <class T>
    const T* objectAs() const {
        return std::any_cast<T>(&object);
    }
};

class NotificationCenter;

// Keeps an observer registered for as long as it lives: destroying or
// resetting it unregisters, so an observer can never outlive its owner. It
// may outlive the centre safely.
class ObserverToken {
public:
    ObserverToken() = default;
    ObserverToken(ObserverToken&& other) noexcept;
    ObserverToken& operator=(ObserverToken&& other) noexcept;
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;
    ~ObserverToken();

    void reset();
    bool isActive() const;

private:
    friend class NotificationCenter;
    struct Registration;
    explicit ObserverToken(std::shared_ptr<Registration> registration);
    std::shared_ptr<Registration> registration_;
};

// Delivers each posted notification synchronously, on the posting thread, to
// every observer of its name in the order they were added. Observers may
// post, add or remove observers from inside a delivery; an observer removed
// during a delivery is not called afterwards, one added during it is first
// called by the next post. Safe to use from any thread.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // An empty name observes every notification.
    [[nodiscard]] ObserverToken addObserver(const std::string& name, Handler handler);

    void post(const Notification& notification);
    void post(const std::string& name, std::any object = {},
              std::map<std::string, std::any> userInfo = {});

    // The default centre every subsystem posts its named notifications to.
    static NotificationCenter& defaultCenter();
    // Tests: replace the default centre (nullptr: a fresh one on next use).
    static void replaceDefaultCenter(std::shared_ptr<NotificationCenter> center);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace quorvale
