// The Qt tests' main: a throw-away home, a Qt GUI application on the offscreen platform with the pinned font, a decimal-comma locale.
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/test_font.h"
#include "support/test_home.h"

int main(int argc, char** argv) {
    const quorvale::testing::TestHome home("quorvale-qt-test-home");
    home.prepareForQt();
    // The platform pieces that read the desktop (palette, portal) never
    // reach the developer's session bus: the bus named here does not exist,
    // as on a machine without a session.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home.path() / "no-bus").string()).c_str(), 1);
    QGuiApplication app(argc, argv);
    quorvale::testing::useTestFont();
    if (!quorvale::testing::useCommaDecimalLocale()) return 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
