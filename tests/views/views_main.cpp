// The view tests' main: a throw-away home and runtime folder, Qt's offscreen platform, the pinned font, the tests' locale, the focus kept in view as the program keeps it.
#include <QApplication>
#include <gtest/gtest.h>

#include "support/test_font.h"
#include "support/test_home.h"
#include "ui/views/focus_in_view.h"

int main(int argc, char** argv) {
    const quorvale::testing::TestHome home("quorvale-views-test-home");
    home.prepareForQt();
    QApplication app(argc, argv);
    // As the program does for all its windows.
    const quorvale::FocusInView focusInView;
    quorvale::testing::useTestFont();
    if (!quorvale::testing::useCommaDecimalLocale()) return 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
