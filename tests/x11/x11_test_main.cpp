// The X11 tests' main: a throw-away home with one installed desktop entry and the C locale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/test_home.h"

int main(int argc, char** argv) {
    const quorvale::testing::TestHome home("quorvale-x11-test-home");
    // The backend names applications from the installed desktop entries; the
    // tests see only the one entry installed here.
    const auto applications = home.path() / "data" / "applications";
    std::filesystem::create_directories(applications);
    std::filesystem::create_directories(home.path() / "system");
    std::ofstream(applications / "org.quorvale.Probe.desktop") << "[Desktop Entry]\n"
                                                                  "Type=Application\n"
                                                                  "Name=Quorvale Probe\n"
                                                                  "Exec=true\n"
                                                                  "StartupWMClass=QuorvaleProbe\n";
    ::setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (home.path() / "system").c_str(), 1);
    ::setenv("LANG", "C", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
