// Resume from suspend on Linux: the login manager's PrepareForSleep signal on the system D-Bus.
#pragma once

#include <QObject>

#include <memory>
#include <string>

#include "platform/sleep_wake.h"

namespace quorvale {
class NotificationCenter;
}

namespace quorvale::qt {

// Listens to org.freedesktop.login1.Manager's PrepareForSleep(bool) on the
// system bus; the signal with false (the sleep is over) posts
// notification_names::systemDidWake. The signal arrives on the thread of the
// Qt event loop, which is the main thread.
class QtLoginManagerSleepWatcher final : public QObject, public SleepWakeNotifier {
    Q_OBJECT

public:
    // Nothing when there is no system bus to listen on (a container, a CI
    // machine) or the subscription is refused: the caller then falls back.
    static std::unique_ptr<QtLoginManagerSleepWatcher> connectToSystemBus(NotificationCenter& notifications);
    ~QtLoginManagerSleepWatcher() override;

    std::string mechanism() const override { return "login manager"; }

private slots:
    void prepareForSleep(bool starting);

private:
    explicit QtLoginManagerSleepWatcher(NotificationCenter& notifications);

    NotificationCenter& notifications_;
};

}  // namespace quorvale::qt
