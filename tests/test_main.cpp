#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <memory>
#include <stdexcept>

#include "platform/notification_center.h"
#include "platform/user_defaults.h"

namespace {

// No test may read or write the real user's files: the whole run gets a
// throw-away home, and the standard user defaults live in memory.
class IsolatedHome : public ::testing::Environment {
public:
    void SetUp() override {
        home_ = std::filesystem::temp_directory_path() /
                ("quorvale-test-home-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home_);
        ::setenv("HOME", home_.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_RUNTIME_DIR");
        quorvale::UserDefaults::replaceStandard(std::make_shared<quorvale::UserDefaults>());
        quorvale::NotificationCenter::replaceDefaultCenter(nullptr);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }

private:
    std::filesystem::path home_;
};

// The program runs under whatever LC_NUMERIC Qt takes from the environment,
// so the services are tested under one that writes "1,00" for printf's
// "%.2f" and "1.234" for a stream's 1234: a number written through the
// locale then fails the test that reads its text. CI must have the locale
// (scripts/test generates it); elsewhere its absence only weakens the run.
bool useCommaDecimalLocale() {
    const char* name = "de_DE.UTF-8";
    try {
        std::locale::global(std::locale(name));
    } catch (const std::runtime_error&) {
        if (std::getenv("CI") != nullptr) {
            std::fprintf(stderr, "the unit tests need the %s locale under CI (see scripts/test)\n", name);
            return false;
        }
        std::fprintf(stderr, "warning: no %s locale; number texts are not checked against a decimal comma\n", name);
        return true;
    }
    // The C locale is what printf-family functions read; set it in its own
    // right rather than through a side effect of the C++ one.
    std::setlocale(LC_ALL, name);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!useCommaDecimalLocale()) return 1;
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new IsolatedHome);
    return RUN_ALL_TESTS();
}
