// The Qt tests' main: a throw-away home, a Qt core application and a decimal-comma locale.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "support/test_home.h"

int main(int argc, char** argv) {
    const quorvale::testing::TestHome home("quorvale-qt-test-home");
    QCoreApplication app(argc, argv);
    if (!quorvale::testing::useCommaDecimalLocale()) return 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
