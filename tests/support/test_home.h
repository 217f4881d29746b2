// A throw-away home for a test run, so no test touches the real user's files, and the tests' locale.
#pragma once

#include <filesystem>
#include <string>

namespace quorvale::testing {

// No test may read or write the real user's files: a test program makes one
// of these first thing in main, before Qt or anything else reads HOME, and
// the whole run gets a throw-away home (named `name` and the process id, in
// the temporary folder), no XDG folders of the developer's, and standard user
// defaults and a default notification centre that live in memory. The home
// is removed when this goes.
class TestHome {
public:
    explicit TestHome(const std::string& name);
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Before a Qt application object is made: Qt's platform wants a runtime
    // folder at start and makes one in the shared temporary folder when none
    // is named, so this run's goes in its home; and drawing happens on Qt's
    // offscreen platform (the same screen on every machine, no display
    // needed) unless the developer names another to watch. The fonts are
    // pinned (see pinFonts) and the media registry shared (see
    // shareMediaRegistry).
    void prepareForQt() const;

    // Text is measured in the views' tests, so what Qt draws with must not
    // depend on the fonts a machine has (a desktop's packages bring Noto or
    // Cantarell, which take over "sans-serif"): fontconfig reads a
    // configuration of this home's that offers the DejaVu fonts of
    // fonts-dejavu-core (which scripts/test installs) and nothing else, with
    // fixed rendering settings. Programs started from the test inherit it.
    // A Qt test program sets fontFamily at fontPointSize as its application
    // font as well (support/test_font.h), since a platform theme may name
    // another family or size.
    void pinFonts() const;
    static constexpr const char* fontFamily = "DejaVu Sans";
    static constexpr int fontPointSize = 9;

    // GStreamer keeps what it found of the machine's media plugins in a
    // registry under HOME, which a throw-away home lacks: every test process,
    // and every program a test starts, would load each plugin again before
    // its first video, seconds on a busy machine with a desktop's plugins.
    // One registry per user in the temporary folder serves every run
    // (GStreamer checks it against the plugins and replaces it whole); a
    // registry the developer names is kept.
    void shareMediaRegistry() const;

private:
    std::filesystem::path path_;
};

// The program runs under whatever LC_NUMERIC Qt takes from the environment,
// so the tests run under one that writes "1,00" for printf's "%.2f" and
// "1.234" for a stream's 1234: a number written through the locale then fails
// the test that reads its text. Sets the C and C++ global locales; call it
// after a Qt application object exists, since that sets the C locale from the
// environment. False (after saying why) when the locale is missing under CI,
// which must have it (scripts/test generates it); elsewhere its absence only
// weakens the run.
bool useCommaDecimalLocale();

}  // namespace quorvale::testing
