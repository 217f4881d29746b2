// Tests of placing one window: display choice, profile timing, verification, retries, states and the report.
#include "restore/window_placement.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "displays/window_layout_manager.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_input_events.h"
#include "restore/restore_generation.h"
#include "restore/settle_passes.h"
#include "restore/window_probes.h"
#include "support/log_capture.h"
#include "workspaces/workspace_service.h"

namespace quorvale {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The saved fractions and where they land on the 1440 × 900 screen, whose
// usable area lies below a 25-point bar: (0, 25, 1440, 875).
const Rect savedFrame(0.25, 0.2, 0.5, 0.4);
// Worked out from the usable area: x = 0.25 × 1440 = 360, y = 25 + 0.2 × 875 = 200, width = 0.5 ×
// 1440 = 720, height = 0.4 × 875 = 350.
const Rect kTargetFrame(360, 200, 720, 350);

// Wires a real placer, layout manager and settle passes to one simulated desktop. Placing a window
// moves the virtual clock by itself, so when place returns the writes are done and their times can
// be compared at once, while the settle passes are still waiting. The desktop is declared first
// because the other members hold on to it or its scheduler. Tables run all their cases on one
// desktop, so clock and log carry over from case to case.
struct WindowPlacementTest : ::testing::Test {
    sim::SimDesktop desk;
    testing::LogCapture log;
    sim::SimInputEvents input{desk.scheduler()};
    RestoreGeneration generation;
    WindowLayoutManager layoutManager{desk, log.service(), &desk.scheduler()};
    WindowProbes probes{desk, desk, desk.scheduler(), log.service()};
    std::shared_ptr<SettlePasses> settle =
        SettlePasses::make(desk, desk.scheduler(), input, generation, probes, log.service());
    WindowPlacer placer{desk, desk, desk.scheduler(), layoutManager, probes, settle, log.service()};

    // The second rectangle is the usable area measured from the bottom of the screen: y 0 and
    // height 875 of 900 leave the 25 points free at the top. Window frames count from the top,
    // where the same area starts at y = 25.
    void SetUp() override { desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875)); }
    // The settle passes a placement leaves must run before the desktop goes.
    void TearDown() override { desk.scheduler().advance(6.0); }

    // The starting frame differs from the target in position and size, so a window that ends at
    // the target must have been written.
    sim::SimWindow& windowOf(const std::string& bundleIdentifier) {
        return desk.addApplication(bundleIdentifier).addWindow(Rect(10, 40, 300, 200));
    }
    // No monitor is named, so unless a test sets one the placement falls back to the main display.
    WindowInfo record(const std::string& bundleIdentifier) {
        WindowInfo info;
        info.frame = savedFrame;
        info.appBundleIdentifier = bundleIdentifier;
        return info;
    }
    void place(sim::SimWindow& window, const WindowInfo& info) {
        placer.applyNormalizedFrame(window.element(), info, layoutManager.getAllDisplays());
    }
    // "<attribute> at <seconds>" for every write, in order.
    static std::vector<std::string> writes(const sim::SimWindow& window) {
        std::vector<std::string> out;
        for (const sim::SimWrite& write : window.writes()) {
            // Three decimals fix the times to the millisecond, which lets the lists be compared as
            // text without floating-point tolerance.
            out.push_back(write.attribute + " at " + formatFixed(toSeconds(write.at), 3));
        }
        return out;
    }
    // Gives the latest report, or an empty string if there is none. Tables clear the log before
    // each case, so a case that reports nothing cannot pass on the report of the one before.
    std::string block() const {
        const auto blocks = log.linesContaining("WINDOW POSITIONING:");
        return blocks.empty() ? std::string() : blocks.back();
    }
};

TEST_F(WindowPlacementTest, ANativeApplicationsWindowGetsExactlyOneSizeAndOnePositionWrite) {
    sim::SimWindow& window = windowOf("com.apple.TextEdit");
    place(window, record("com.apple.TextEdit"));

    EXPECT_THAT(writes(window), ElementsAre("AXSize at 0.000", "AXPosition at 0.015"));
    EXPECT_EQ(window.frame(), kTargetFrame);
    // Two base delays of 15 ms, one after each write. With verification off the waits are fixed,
    // and the size is not written a second time.
    EXPECT_NEAR(desk.scheduler().elapsedSeconds(), 0.03, 1e-9);
    EXPECT_THAT(block(), HasSubstr("- App Type: Native macOS\n- Base Delay: 15ms\n- Verification Enabled: false"));
    EXPECT_THAT(block(), HasSubstr("- Size Set (Final): Written once, not read back"));
    EXPECT_TRUE(log.linesContaining("Frame mismatch").empty());
}

TEST_F(WindowPlacementTest, AWindowThatAcceptsAtOnceIsNeitherRewrittenNorRetried) {
    sim::SimWindow& window = windowOf("org.example.Editor");
    place(window, record("org.example.Editor"));

    // Both writes fall at the same instant because the size is polled, not waited for: it already
    // matches at the first look, so none of the 20 ms base delay is spent.
    EXPECT_THAT(writes(window), ElementsAre("AXSize at 0.000", "AXPosition at 0.000"));
    EXPECT_EQ(window.frame(), kTargetFrame);
    EXPECT_THAT(block(), HasSubstr("- Size Set (First): Success\n- Position Set: Success\n"
                                   "- Size Set (Final): Matches target"));
    EXPECT_TRUE(log.linesContaining("Frame mismatch").empty());
}

TEST_F(WindowPlacementTest, AWindowThatRefusesItsSizeIsRetriedWithTheProfilesWaitsAndReported) {
    struct Case {
        const char* bundle;
        int limit;
        double baseDelay;
    };
    for (const Case c : {Case{"com.microsoft.VSCode", 3, 0.03}, Case{"org.example.Editor", 2, 0.02}}) {
        SCOPED_TRACE(c.bundle);
        log.clear();
        sim::SimWindow& window = windowOf(c.bundle);
        // A request for a width of 720 yields 690 however often it is repeated, so the placement
        // must use up its retries.
        window.faults().sizeFilter = [](Size requested) { return Size{requested.width - 30, requested.height}; };
        // The clock runs on from the previous case, so expected times are counted from here.
        const double start = desk.scheduler().elapsedSeconds();
        place(window, record(c.bundle));

        std::vector<std::string> retries;
        for (const auto& line : log.linesContaining("Frame mismatch")) retries.push_back(line.substr(line.find('[')));
        std::vector<std::string> expectedRetries;
        for (int attempt = 1; attempt <= c.limit; ++attempt) {
            expectedRetries.push_back("[" + std::string(c.bundle) + "] Frame mismatch \u2014 full retry " +
                                      std::to_string(attempt) + "/" + std::to_string(c.limit));
        }
        ASSERT_EQ(retries.size(), expectedRetries.size());
        for (std::size_t i = 0; i < retries.size(); ++i) EXPECT_THAT(retries[i], HasSubstr(expectedRetries[i]));

        // First size, its poll for the base delay, position, then the size
        // correction and its pause, then each round: size, twice the delay,
        // position, twice the delay.
        std::vector<std::string> expected;
        auto at = [&](double t) { return formatFixed(start + t, 3); };
        expected.push_back("AXSize at " + at(0));
        expected.push_back("AXPosition at " + at(c.baseDelay));
        expected.push_back("AXSize at " + at(c.baseDelay));
        // The poll for the first size and the pause after its correction have each taken one base
        // delay. With 30 ms the rounds thus start at 60 ms: size at 60, position at 120, size at
        // 180, position at 240, size at 300, position at 360.
        double t = 2 * c.baseDelay;
        for (int round = 0; round < c.limit; ++round) {
            expected.push_back("AXSize at " + at(t));
            t += 2 * c.baseDelay;
            expected.push_back("AXPosition at " + at(t));
            t += 2 * c.baseDelay;
        }
        EXPECT_EQ(writes(window), expected);
        EXPECT_THAT(block(), HasSubstr("- Size Set (Final): Off target after retries"));
    }
}

TEST_F(WindowPlacementTest, AFailedWriteIsLoggedAndReportedAsFailed) {
    sim::SimWindow& window = windowOf("com.apple.TextEdit");
    // Only the size write fails. The position is still written, and as this profile does not read
    // the size back, the report's final "Failed" can come only from the write's own error, logged
    // as the number -25204.
    window.faults().sizeWriteError = AXError::cannotComplete;
    place(window, record("com.apple.TextEdit"));

    EXPECT_TRUE(log.logged(WorkspaceService::serviceName,
                           "[com.apple.TextEdit] Failed to set window size (first attempt): -25204"));
    EXPECT_THAT(block(), HasSubstr("- Size Set (First): Failed\n- Position Set: Success\n- Size Set (Final): Failed"));
}

TEST_F(WindowPlacementTest, ChoosesTheDisplayByUuidElseTheMainElseTheFirst) {
    struct Case {
        const char* name;
        std::optional<Uuid> monitor;
        bool mainMarked;
        const char* line;
        const char* method;
    };
    const Case cases[] = {
        {"unknown display", Uuid::random(), true, "- Found display with ID: 1 using UUID match", "uuid_match"},
        {"no display named", std::nullopt, true, "- Fallback to main display (coordinates at 0,0)",
         "main_display_fallback"},
        {"no main display", std::nullopt, false, "- Fallback to first available display", "first_display_fallback"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        sim::SimWindow& window = windowOf("org.example.Editor");
        WindowInfo info = record("org.example.Editor");
        info.monitorID = c.monitor;
        std::vector<DisplayInfo> displays = layoutManager.getAllDisplays();
        // The mark is kept or removed, never added. With a single screen the frame comes out the
        // same in each case, so only the report's wording shows which rule picked the display.
        for (DisplayInfo& display : displays) display.isMain = c.mainMarked && display.isMain;
        placer.applyNormalizedFrame(window.element(), info, displays);
        EXPECT_EQ(window.frame(), kTargetFrame);
        EXPECT_THAT(block(), HasSubstr(c.line));
        EXPECT_THAT(block(), HasSubstr(std::string("- Screen Found Method: ") + c.method));
    }
}

TEST_F(WindowPlacementTest, WithoutAnyDisplayOnlyTheErrorIsLoggedAndTheWindowIsLeftAlone) {
    sim::SimWindow& window = windowOf("org.example.Editor");
    placer.applyNormalizedFrame(window.element(), record("org.example.Editor"), {});

    EXPECT_THAT(window.writes(), IsEmpty());
    // The error's heading reads "WINDOW POSITIONING ERROR:", which the search for "WINDOW
    // POSITIONING:" does not match, so an empty result means that no report was written.
    EXPECT_EQ(block(), "");
    EXPECT_THAT(log.messages(WorkspaceService::serviceName),
                ElementsAre("WINDOW POSITIONING ERROR:\n\nCould not determine target display for normalized frame "
                            "(0.25, 0.2, 0.5, 0.4).\nMonitor ID: nil\nAvailable displays: 0"));
    // A placement that ends early must leave no settle passes behind, or they would later move a
    // window that was never placed.
    EXPECT_EQ(desk.scheduler().pendingTimerCount(), 0u);
}

TEST_F(WindowPlacementTest, LeavesAndEntersFullScreenAsTheRecordSays) {
    struct Case {
        const char* name;
        bool windowFullScreen;
        bool savedFullScreen;
        bool endsFullScreen;
        bool moved;
        const char* exit;
        const char* enter;
    };
    const Case cases[] = {
        {"windowed as saved", false, false, false, true, "Not Needed", "Not Needed"},
        {"full screen, saved windowed", true, false, false, true, "Success", "Not Needed"},
        {"windowed, saved full screen", false, true, true, true, "Not Needed", "Success"},
        {"full screen as saved", true, true, true, false, "Not Needed", "Not Needed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        sim::SimWindow& window = windowOf("org.example.Editor");
        window.setFullScreen(c.windowFullScreen);
        WindowInfo info = record("org.example.Editor");
        info.isFullscreen = c.savedFullScreen;
        place(window, info);

        EXPECT_EQ(window.isFullScreen(), c.endsFullScreen);
        // A window saved in full screen is first put at its target and then enters full screen, so
        // its frame still reads as the target. Only one that is in full screen already, as saved,
        // is not moved at all.
        EXPECT_EQ(window.frame() == kTargetFrame, c.moved);
        EXPECT_THAT(block(), HasSubstr(std::string("- Fullscreen Exit: ") + c.exit));
        EXPECT_THAT(block(), HasSubstr(std::string("- Fullscreen Enter: ") + c.enter));
    }
}

TEST_F(WindowPlacementTest, AMinimisedWindowIsBroughtBackFirst) {
    sim::SimWindow& window = windowOf("org.example.Editor");
    window.setMinimized(true);
    place(window, record("org.example.Editor"));

    EXPECT_FALSE(window.isMinimized());
    // Being first in the list, this write comes before any size or position write.
    EXPECT_EQ(window.writes().front().attribute, ax::minimized);
    EXPECT_TRUE(log.logged(WorkspaceService::serviceName,
                           "[WorkspaceService - applyNormalizedFrame] Successfully unminimized window"));
    EXPECT_THAT(block(), HasSubstr("- Minimized Restore: Success"));
}

TEST_F(WindowPlacementTest, AFinderWindowWaitsForTheFinderToComeToTheFront) {
    sim::SimApplication& other = desk.addApplication("org.example.Editor");
    sim::SimApplication& finder = desk.addApplication("com.apple.finder", "Finder");
    sim::SimWindow& window = finder.addWindow(Rect(10, 40, 300, 200));
    // Puts another application in front, so that the placement has to bring the Finder forward and
    // wait. The wait shows as 0.300 s before the first write, where other windows are written at
    // 0.
    desk.setFrontmost(other);
    place(window, record("com.apple.finder"));

    EXPECT_EQ(desk.frontmostApplication()->bundleIdentifier, "com.apple.finder");
    EXPECT_EQ(writes(window).front(), "AXSize at 0.300");
}

TEST_F(WindowPlacementTest, TheBlockDescribesThePlacement) {
    sim::SimWindow& window = windowOf("org.example.Editor");
    WindowInfo info = record("org.example.Editor");
    info.zOrder = 3;
    place(window, info);
    // Cuts off whatever the log puts before the heading, then compares everything to the end, so
    // an added, missing or reordered line fails. Without a report, find returns npos and substr
    // throws, which fails the test too.
    EXPECT_EQ(block().substr(block().find("WINDOW POSITIONING:")),
              "WINDOW POSITIONING:\n\n"
              "NORMALIZED FRAME:\n- X: 0.25, Y: 0.2\n- Width: 0.5, Height: 0.4\n\n"
              "PERFORMANCE OPTIMIZATION:\n- App Type: Unknown\n- Base Delay: 20ms\n- Verification Enabled: true\n\n"
              "DISPLAY DETECTION:\n- Available displays: 1\n- Fallback to main display (coordinates at 0,0)\n\n"
              "DENORMALIZED FRAME:\n- X: 360.0, Y: 200.0\n- Width: 720.0, Height: 350.0\n\n"
              "APP INFO:\n- Bundle ID: org.example.Editor\n- Fullscreen: false\n- Z-Order: 3\n\n"
              "MONITOR INFO:\n- Monitor ID: nil\n- Screen Found Method: main_display_fallback\n- Screen ID: 1\n"
              "- Is Main Screen: true\n- Scale Factor: 1.0\n- Screen Frame: (0.0, 0.0, 1440.0, 900.0)\n"
              "- Visible Frame: (0.0, 0.0, 1440.0, 875.0)\n\n"
              "OPERATIONS:\n- Minimized Restore: Not Needed\n- Fullscreen Exit: Not Needed\n"
              "- Size Set (First): Success\n- Position Set: Success\n- Size Set (Final): Matches target\n"
              "- App Type: Unknown\n- Base Delay: 20ms\n- Verification: Enabled\n- Fullscreen Enter: Not Needed");
}

TEST_F(WindowPlacementTest, ADriftingWindowIsPutBackByTheSettlePassAtOneAndAHalfSeconds) {
    sim::SimWindow& window = windowOf("org.example.Editor");
    // Queued before the placement, yet due long after its writes, so it moves a window already at
    // its target. The size stays 720 × 350 and only the position is off, by 40 and 100 points. The
    // placement itself has to schedule the pass that corrects this, as the test never calls the
    // settle passes.
    window.driftAfter(fromSeconds(1.0), Rect(400, 300, 720, 350));
    place(window, record("org.example.Editor"));
    desk.scheduler().advance(6.0);

    EXPECT_EQ(window.frame(), kTargetFrame);
    EXPECT_TRUE(log.contains("\U0001F9F2 settle pass corrected drifted frame for org.example.Editor [idx 0] at t+1.5s"));
}

}  // namespace
}  // namespace quorvale
