// The program's first start as a new user's: the walk-through shows, is walked with the keyboard to its end, and
// never shows again; the keys work while it is on screen. On a machine whose media stack cannot play, it is walked
// to its end as well, with still frames.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/applications.h"
#include "platform/settings_keys.h"
#include "platform/user_defaults.h"
#include "platform/window_server.h"
#include "x11/program_fixture.h"

namespace quorvale::testing {
namespace {

namespace fs = std::filesystem;

class OnboardingProgramTest : public ProgramTest {
protected:
    OnboardingProgramTest() : ProgramTest("quorvale-onboarding-test") { firstStart_ = true; }

    fs::path settingsFile() const { return home_ / ".config" / "quorvale" / "defaults.json"; }
    fs::path bridge() const { return home_ / ".local" / "share" / "quorvale" / "mcp.sock"; }

    // The program's windows that the window manager shows (its overlays are
    // not among them), front to back.
    std::vector<AXElement> programWindows() {
        std::vector<AXElement> windows;
        const auto list = desk_->windowServer().onScreenWindows();
        if (!list) return windows;
        for (const auto& entry : *list) {
            if (entry.ownerPid == program_ && entry.layer == 0) windows.push_back(AXElement{program_, entry.windowNumber});
        }
        return windows;
    }

    // The program's one window of the walk-through's size, when it shows.
    std::optional<AXElement> onboardingWindow() {
        for (const AXElement& window : programWindows()) {
            const Rect shown = frame(window);
            // The frame holds the window manager's title bar and borders.
            if (shown.size.width >= 680 && shown.size.width < 720 && shown.size.height >= 560 &&
                shown.size.height < 620) {
                return window;
            }
        }
        return std::nullopt;
    }

    // Whether the program has `library` mapped into its memory now.
    bool programMaps(const std::string& library) {
        std::ifstream maps("/proc/" + std::to_string(program_) + "/maps");
        for (std::string line; std::getline(maps, line);) {
            if (line.find(library) != std::string::npos) return true;
        }
        return false;
    }

    bool completedInSettings() {
        UserDefaults settings(settingsFile());
        return settings.boolValue(settings_keys::hasCompletedOnboarding);
    }

    // How many pixels of `window` show the demonstrations' backdrop, the
    // slate blue behind the windows in every one of their still frames
    // (60, 73, 92; a third of each picture), give or take a little.
    int backdropPixels(const AXElement& window) {
        const std::optional<Rect> area = rootAreaOf(desk_->connection(), static_cast<xcb_window_t>(window.id));
        if (!area) return 0;
        return pixelsNear(rootPixels(desk_->connection().xcb(), desk_->connection().root(), *area), 0x3C495C, 4);
    }

    // A first start on a machine whose media stack cannot play (`broken`
    // added to the program's environment), walked to its end with Return:
    // the program lives on, never loads Qt Multimedia, says once why the
    // demonstrations do not play, shows their still frames, and the
    // walk-through is completed.
    void walkThroughWithoutPlayback(const Environment& broken) {
        const fs::path errors = home_ / "errors";
        program_ = startInHome(errors, {}, broken);
        ASSERT_GT(program_, 0);
        std::optional<AXElement> window;
        ASSERT_TRUE(eventually([&] { return (window = onboardingWindow()).has_value(); }, 15000ms))
            << "no onboarding window at the first start";
        ASSERT_TRUE(eventually([&] {
            const auto front = desk_->applications().frontmostApplication();
            return front && front->pid == program_;
        })) << "the onboarding window did not take the focus";
        // On to the first demonstration: Get Started, Continue.
        EXPECT_EQ(runToEnd({"xdotool", "key", "Return", "Return"}), 0);
        // The media stack is tried in a process of its own, which may take
        // as long as the check's limit.
        const std::string notice = "demonstrations cannot play here";
        EXPECT_TRUE(eventually([&] { return contents(errors).find(notice) != std::string::npos; }, 45000ms))
            << "nothing said why the demonstrations do not play; standard error: " << contents(errors);
        ASSERT_EQ(::kill(program_, 0), 0) << "the program ended at the first demonstration";
        // A still frame fills the page's picture: far more than a tenth of a
        // 600 x 338 picture's worth of its backdrop.
        int backdrop = 0;
        EXPECT_TRUE(eventually([&] { return (backdrop = backdropPixels(*window)) > 20000; }, 10000ms))
            << "the first demonstration's page shows " << backdrop << " pixels of the still frame's backdrop";
        EXPECT_FALSE(programMaps("libQt6Multimedia")) << "the program loaded the media stack the check found broken";

        // The other three demonstrations, then "Let's go".
        EXPECT_EQ(runToEnd({"xdotool", "key", "Return", "Return", "Return"}), 0);
        EXPECT_TRUE(onboardingWindow().has_value()) << "the walk-through closed before its last page";
        press("Return");
        EXPECT_TRUE(eventually([&] { return !onboardingWindow().has_value(); }, 15000ms))
            << "finishing the walk-through did not close its window";
        EXPECT_TRUE(eventually([&] { return completedInSettings(); })) << contents(settingsFile());
        EXPECT_EQ(::kill(program_, 0), 0) << "the program ended during the walk-through";
        EXPECT_EQ(occurrences(contents(errors), notice), 1u) << contents(errors);
        EXPECT_FALSE(programMaps("libQt6Multimedia"));
        EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    }
};

TEST_F(OnboardingProgramTest, ShowsAtTheFirstStartIsWalkedToItsEndByKeyboardAndNeverShowsAgain) {
    const fs::path errors = home_ / "errors";
    program_ = startInHome(errors);
    ASSERT_GT(program_, 0);

    std::optional<AXElement> window;
    ASSERT_TRUE(eventually([&] { return (window = onboardingWindow()).has_value(); }, 15000ms))
        << "no onboarding window at the first start; the program's windows: " << programWindows().size();
    // It comes to the front with the keyboard, so Return reaches its button.
    EXPECT_TRUE(eventually([&] {
        const auto front = desk_->applications().frontmostApplication();
        return front && front->pid == program_;
    })) << "the onboarding window did not take the focus";
    // The keys, the tray and the socket are live while it shows.
    EXPECT_TRUE(eventually([&] { return fs::is_socket(bridge()); }, 15000ms)) << "the agent socket is not open";

    // Six pages, one press each, typed at once: Get Started, Continue (a
    // window manager runs, so the permission page lets the user on), four
    // feature pages. A press during a page's cross-fade goes to the page
    // arriving.
    EXPECT_EQ(runToEnd({"xdotool", "key", "Return", "Return", "Return", "Return", "Return"}), 0);
    EXPECT_TRUE(onboardingWindow().has_value()) << "five presses closed the walk-through before its last page";
    press("Return");
    // The presses queue up behind six page changes, which a busy machine
    // takes its time over; how soon each answers is the benchmark's to say.
    EXPECT_TRUE(eventually([&] { return !onboardingWindow().has_value(); }, 15000ms))
        << "finishing the walk-through did not close its window";
    EXPECT_TRUE(eventually([&] { return completedInSettings(); })) << contents(settingsFile());
    // A new user's first minutes print nothing (the media backend included),
    // beyond the line that no tray shows the icon.
    EXPECT_EQ(errorsBesideTrayNotice(errors), "");
    ASSERT_TRUE(terminateProgram());

    fs::remove(bridge());
    program_ = startInHome(home_ / "second");
    ASSERT_GT(program_, 0);
    // The walk-through would come a turn after the socket opens.
    ASSERT_TRUE(eventually([&] { return fs::is_socket(bridge()); }, 15000ms));
    EXPECT_FALSE(eventually([&] { return onboardingWindow().has_value(); }, 2000ms))
        << "the walk-through showed again after it was finished";
}

TEST_F(OnboardingProgramTest, QtMultimediaLoadsWithTheFirstDemonstrationAndQuittingWhileItPlaysLeavesOnboardingUnfinished) {
    program_ = startInHome(home_ / "errors");
    ASSERT_GT(program_, 0);
    ASSERT_TRUE(eventually([&] { return onboardingWindow().has_value(); }, 15000ms));
    ASSERT_TRUE(eventually([&] {
        const auto front = desk_->applications().frontmostApplication();
        return front && front->pid == program_;
    }));
    // Started with its windows and its walk-through showing, the program has
    // not loaded the media libraries: only a demonstration needs them.
    EXPECT_FALSE(programMaps("libQt6Multimedia")) << "Qt Multimedia was loaded before any demonstration showed";
    // On to the first demonstration.
    EXPECT_EQ(runToEnd({"xdotool", "key", "Return", "Return"}), 0);
    EXPECT_TRUE(eventually([&] { return programMaps("libQt6Multimedia"); }, 15000ms))
        << "the first demonstration did not load Qt Multimedia to play";
    ASSERT_TRUE(terminateProgram()) << "the program did not end promptly on SIGTERM while onboarding showed";
    EXPECT_FALSE(completedInSettings());
}

// What a machine without GStreamer's base plugins looks like (Debian's Qt
// Multimedia does not depend on them): the media backend crashes.
TEST_F(OnboardingProgramTest, WithoutGStreamersPluginsTheWalkThroughShowsStillFramesToItsEnd) {
    walkThroughWithoutPlayback({{"GST_PLUGIN_SYSTEM_PATH_1_0", ""}, {"GST_PLUGIN_PATH_1_0", ""}});
}

// Qt aborts the process when it is told of a media backend it has not.
TEST_F(OnboardingProgramTest, WithAMediaBackendThatDoesNotExistTheWalkThroughShowsStillFramesToItsEnd) {
    walkThroughWithoutPlayback({{"QT_MEDIA_BACKEND", "nonexistent"}});
}

}  // namespace
}  // namespace quorvale::testing
