// The Qt tests' main: a throw-away home, a Qt GUI application on the offscreen platform, a decimal-comma locale.
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/test_home.h"

int main(int argc, char** argv) {
    const quorvale::testing::TestHome home("quorvale-qt-test-home");
    const auto runtime = home.path() / "runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // The platform pieces that read the desktop (palette, portal) run on the
    // offscreen platform and never reach the developer's session bus: the
    // bus named here does not exist, as on a machine without a session.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (runtime / "no-bus").string()).c_str(), 1);
    QGuiApplication app(argc, argv);
    if (!quorvale::testing::useCommaDecimalLocale()) return 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
