// The view tests' main: a throw-away home and runtime folder, Qt's offscreen platform, the tests' locale.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/test_home.h"

int main(int argc, char** argv) {
    const quorvale::testing::TestHome home("quorvale-views-test-home");
    // Qt's platform wants a runtime folder at start and makes one in the
    // shared temporary folder when none is named: this run's goes in its home.
    const auto runtime = home.path() / "runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // Views are drawn on Qt's offscreen platform: the same screen on every
    // machine, no display needed (test discovery at build time runs this
    // too). A developer may name another platform to watch the tests.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (!quorvale::testing::useCommaDecimalLocale()) return 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
