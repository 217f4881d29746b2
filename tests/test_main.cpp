// The unit tests' main: a decimal-comma locale and a throw-away home for the whole run.
#include <gtest/gtest.h>

#include "support/test_home.h"

int main(int argc, char** argv) {
    if (!quorvale::testing::useCommaDecimalLocale()) return 1;
    const quorvale::testing::TestHome home("quorvale-test-home");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
