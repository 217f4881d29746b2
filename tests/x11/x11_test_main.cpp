#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// The backend names applications from the installed desktop entries; the
// tests see only the one entry they install here, in a throw-away home.
class IsolatedDesktopEntries : public ::testing::Environment {
public:
    void SetUp() override {
        home_ = std::filesystem::temp_directory_path() / ("quorvale-x11-test-home-" + std::to_string(::getpid()));
        const auto applications = home_ / "data" / "applications";
        std::filesystem::create_directories(applications);
        std::filesystem::create_directories(home_ / "system");
        std::ofstream(applications / "org.quorvale.Probe.desktop") << "[Desktop Entry]\n"
                                                                      "Type=Application\n"
                                                                      "Name=Quorvale Probe\n"
                                                                      "Exec=true\n"
                                                                      "StartupWMClass=QuorvaleProbe\n";
        ::setenv("HOME", home_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (home_ / "system").c_str(), 1);
        ::setenv("LANG", "C", 1);
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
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
    ::testing::AddGlobalTestEnvironment(new IsolatedDesktopEntries);
    return RUN_ALL_TESTS();
}
