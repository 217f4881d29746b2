// The login manager's sleep signal, subscribed to on the system bus.
#include "platform/qt/qt_login_manager_sleep.h"

#include <QDBusConnection>
#include <QString>

#include "platform/notification_center.h"
#include "platform/notification_names.h"

namespace quorvale::qt {

namespace {

// Both the connect and the disconnect below pass these four strings, because Qt drops a
// subscription only when the arguments match those it was made with.
const QString loginService = QStringLiteral("org.freedesktop.login1");
const QString loginPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sleepSignal = QStringLiteral("PrepareForSleep");

}  // namespace

QtLoginManagerSleepWatcher::QtLoginManagerSleepWatcher(NotificationCenter& notifications)
    : notifications_(notifications) {}

std::unique_ptr<QtLoginManagerSleepWatcher> QtLoginManagerSleepWatcher::connectToSystemBus(
    NotificationCenter& notifications) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<QtLoginManagerSleepWatcher> watcher(new QtLoginManagerSleepWatcher(notifications));
    // Qt finds the slot by this text at run time, so renaming prepareForSleep or changing its bool
    // parameter still compiles but makes the connect fail.
    if (!bus.connect(loginService, loginPath, managerInterface, sleepSignal, watcher.get(),
                     SLOT(prepareForSleep(bool)))) {
        // Destroys the watcher, so its destructor also runs for a subscription that was refused.
        return nullptr;
    }
    return watcher;
}

QtLoginManagerSleepWatcher::~QtLoginManagerSleepWatcher() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
        bus.disconnect(loginService, loginPath, managerInterface, sleepSignal, this, SLOT(prepareForSleep(bool)));
    }
}

void QtLoginManagerSleepWatcher::prepareForSleep(bool starting) {
    // The signal comes twice per suspend: true before it is ignored, false after it posts the
    // wake.
    if (!starting) notifications_.post(notification_names::systemDidWake);
}

}  // namespace quorvale::qt
