// The view tests' main: a throw-away home and runtime folder, Qt's offscreen platform, the pinned font, the tests' locale.
#include <QApplication>
#include <gtest/gtest.h>

#include "support/test_font.h"
#include "support/test_home.h"

int main(int argc, char** argv) {
    const quorvale::testing::TestHome home("quorvale-views-test-home");
    home.prepareForQt();
    QApplication app(argc, argv);
    quorvale::testing::useTestFont();
    if (!quorvale::testing::useCommaDecimalLocale()) return 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
