#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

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

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new IsolatedHome);
    return RUN_ALL_TESTS();
}
