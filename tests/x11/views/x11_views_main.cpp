// The X11 view tests' main: Qt on the X server of the desktop the test is registered for, in a throw-away home, with the pinned font.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "support/test_font.h"
#include "support/test_home.h"

int main(int argc, char** argv) {
    const quorvale::testing::TestHome home("quorvale-x11-views-test-home");
    home.prepareForQt();
    // Qt opens its display when the application object is made, before any
    // fixture runs: the desktop's display is chosen here, as the X11
    // fixture would choose it.
    if (const char* from = std::getenv("QUORVALE_TEST_DISPLAY_FROM"); from && *from) {
        if (const char* chosen = std::getenv(from); chosen && *chosen) {
            ::setenv("DISPLAY", chosen, 1);
        } else {
            ::unsetenv("DISPLAY");
        }
    }
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    // Without a display the fixtures skip (or fail under CI); there is no
    // application object then.
    std::unique_ptr<QApplication> app;
    if (const char* display = std::getenv("DISPLAY"); !listing && display && *display) {
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        app = std::make_unique<QApplication>(argc, argv);
        quorvale::testing::useTestFont();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
