// The throw-away home of a test run, and the decimal-comma locale the tests run under.
#include "support/test_home.h"

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "platform/notification_center.h"
#include "platform/user_defaults.h"

namespace quorvale::testing {

// Gives the process a throw-away folder and steers it there through environment variables, which
// programs it starts inherit too. The constructor moves HOME and drops the XDG folders;
// prepareForQt then adds the runtime folder, fonts and media registry, so it must run on a built
// object and before Qt starts. Variables set with a last argument of 1 replace the developer's
// value, those with 0 yield to it. The destructor deletes the folder but leaves the variables as
// they are, so the object has to outlive whatever still reads them.
TestHome::TestHome(const std::string& name)
    : path_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    // An existing folder is accepted; a failure throws before HOME is touched.
    std::filesystem::create_directories(path_);
    ::setenv("HOME", path_.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_RUNTIME_DIR");
    UserDefaults::replaceStandard(std::make_shared<UserDefaults>());
    NotificationCenter::replaceDefaultCenter(nullptr);
}

TestHome::~TestHome() {
    std::error_code ec;
    // The error_code form reports failure instead of throwing, since an exception leaving a
    // destructor would end the program.
    std::filesystem::remove_all(path_, ec);
}

bool useCommaDecimalLocale() {
    const char* name = "de_DE.UTF-8";
    try {
        // An unknown name throws here, before global() runs, so both locales are still unchanged
        // in the handler.
        std::locale::global(std::locale(name));
    } catch (const std::runtime_error&) {
        // Being set is what counts: CI with an empty value still makes the locale mandatory.
        if (std::getenv("CI") != nullptr) {
            std::fprintf(stderr, "the tests need the %s locale under CI (see scripts/test)\n", name);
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

void TestHome::prepareForQt() const {
    const auto runtime = path_ / "runtime";
    std::filesystem::create_directories(runtime);
    // Replaces the mode the umask left with 0700, as a runtime folder must be closed to other
    // users.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    pinFonts();
    shareMediaRegistry();
}

void TestHome::shareMediaRegistry() const {
    // Lies beside the home rather than in it, so the destructor leaves it for the next run; the
    // user id keeps two users' files apart.
    const auto registry = std::filesystem::temp_directory_path() /
                          ("quorvale-tests-gstreamer-registry-" + std::to_string(::getuid()) + ".bin");
    ::setenv("GST_REGISTRY", registry.c_str(), 0);
}

void TestHome::pinFonts() const {
    // fonts-dejavu-extra shares the folder with more weights and widths, so
    // only the core package's files are taken from it.
    const auto file = path_ / "fonts.conf";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before FONTCONFIG_FILE names it. In fontconfig an accepted font is protected from rejection,
    // so the catch-all reject leaves just the six files listed.
    std::ofstream(file) << R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>)" << (path_ / "fontconfig-cache").string()
                        << R"(</cachedir>
  <selectfont>
    <rejectfont><glob>*</glob></rejectfont>
    <acceptfont>
      <glob>*/DejaVuSans.ttf</glob><glob>*/DejaVuSans-Bold.ttf</glob>
      <glob>*/DejaVuSansMono.ttf</glob><glob>*/DejaVuSansMono-Bold.ttf</glob>
      <glob>*/DejaVuSerif.ttf</glob><glob>*/DejaVuSerif-Bold.ttf</glob>
    </acceptfont>
  </selectfont>
  <alias binding="same"><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>serif</family><prefer><family>DejaVu Serif</family></prefer></alias>
  <alias binding="same"><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintslight</const></edit>
    <edit name="rgba" mode="assign"><const>none</const></edit>
  </match>
</fontconfig>
)";
    ::setenv("FONTCONFIG_FILE", file.c_str(), 1);
    ::unsetenv("FONTCONFIG_PATH");
}

}  // namespace quorvale::testing
