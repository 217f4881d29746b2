// The login manager's sleep signal where the system bus is missing: nothing to listen to, so the caller falls back.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/notification_center.h"
#include "platform/qt/qt_login_manager_sleep.h"

namespace quorvale {
namespace {

// A machine without a system bus (a container, a CI runner): the watcher is
// not made, and making it neither throws nor waits.
TEST(QtLoginManagerSleepWatcherTest, WithoutASystemBusThereIsNoWatcher) {
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/quorvale-test-system-bus", 1);
    NotificationCenter notifications;
    EXPECT_EQ(qt::QtLoginManagerSleepWatcher::connectToSystemBus(notifications), nullptr);
}

}  // namespace
}  // namespace quorvale
