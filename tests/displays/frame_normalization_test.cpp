// Tests of window frames as fractions of a display's usable area, and back, on every display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "displays/window_layout_manager.h"
#include "platform/sim/sim_desktop.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

using sim::SimDesktop;

// All four numbers are checked, since a division by a zero side can spoil one of them and leave
// the others intact.
bool isFinite(const Rect& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

// Fractions such as -100/1920 have no exact binary form, so results of a division or a round trip
// are compared with a small tolerance.
void expectNear(const Rect& actual, const Rect& expected) {
    EXPECT_TRUE(actual.isClose(expected, 1e-9)) << actual << " vs " << expected;
}

// Displays given straight to the model, for configurations the simulated
// desktop does not make: no main display among the active ones.
struct NoMainScreens final : Screens {
    std::vector<ScreenInfo> screens() const override { return {}; }
    std::optional<ScreenInfo> mainScreen() const override { return std::nullopt; }
    Point mouseLocation() const override { return {}; }
    std::optional<std::vector<std::uint32_t>> activeDisplays(std::string*) const override {
        return std::vector<std::uint32_t>{1, 2};
    }
    // Neither active display has this id, so no display is marked as main and the fallback to the
    // main display finds nothing.
    std::uint32_t mainDisplayId() const override { return 99; }
    Rect displayBounds(std::uint32_t id) const override {
        // Every id but 1 gets the right-hand rectangle, so display 2 covers x from 1920 to 3840.
        return id == 1 ? Rect(0, 0, 1920, 1080) : Rect(1920, 0, 1920, 1080);
    }
};

class FrameNormalizationTest : public ::testing::Test {
protected:
    // Add all screens before the first call: the manager keeps its list from then on. An unknown
    // id fails the test but returns a default display, so the test runs on to its end.
    DisplayInfo display(std::uint32_t id) {
        for (const DisplayInfo& d : manager.getAllDisplays()) {
            if (d.id == id) return d;
        }
        ADD_FAILURE() << "no display " << id;
        return {};
    }
    std::vector<std::string> messages() const { return log.messages("WindowLayoutManager"); }
    bool logged(const std::string& message) const { return log.logged("WindowLayoutManager", message); }

    testing::LogCapture log;
    SimDesktop desk;
    WindowLayoutManager manager{desk, log.service()};
};

// Usable areas of displays around a 1440x900 primary whose menu bar takes 25
// points; window frames and usable areas in top-left form.
TEST_F(FrameNormalizationTest, NormalizeAndDenormalizeRoundTripOnEveryDisplay) {
    // The desktop measures y upwards from the bottom of the primary. The usable area ends at 875
    // of 900, so the menu bar is at the top and the top-left y is 900 - 875 = 25.
    desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
    desk.addScreen(Rect(0, 900, 1920, 1080));                                 // above
    // Here the dock takes the lowest 50 points. The top of the usable area is at 50 + 1030 = 1080,
    // which gives a top-left y of 900 - 1080 = -180.
    desk.addScreen(Rect(-1920, 0, 1920, 1080), Rect(-1920, 50, 1920, 1030));  // left, dock at its bottom
    desk.addScreen(Rect(1440, 0, 2560, 1440));                                // right

    struct Case {
        const char* where;
        std::uint32_t id;
        Rect usable;
        Rect window;
        Rect fractions;
    };
    // Offsets are taken from the usable area and divided by its size. On the right display (2080 -
    // 1440) / 2560 = 0.25 and (-180 + 540) / 1440 = 0.25. A window past the edge keeps a negative
    // fraction instead of being clamped, so that it can be put back where it was.
    const Case cases[] = {
        {"primary, right half", 1, Rect(0, 25, 1440, 875), Rect(720, 25, 720, 875), Rect(0.5, 0, 0.5, 1)},
        {"primary, filled", 1, Rect(0, 25, 1440, 875), Rect(0, 25, 1440, 875), Rect(0, 0, 1, 1)},
        {"above", 2, Rect(0, -1080, 1920, 1080), Rect(480, -810, 960, 540), Rect(0.25, 0.25, 0.5, 0.5)},
        {"left, 100 points past its edge", 3, Rect(-1920, -180, 1920, 1030), Rect(-2020, -180, 960, 515),
         Rect(-100.0 / 1920, 0, 0.5, 0.5)},
        {"right", 4, Rect(1440, -540, 2560, 1440), Rect(2080, -180, 1280, 720), Rect(0.25, 0.25, 0.5, 0.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const DisplayInfo d = display(c.id);
        // The fractions hold only for this usable area, so a wrong one stops the test before it
        // leads to confusing failures.
        ASSERT_EQ(d.visibleFrameTopLeft, c.usable);
        const auto result = manager.normalizeFrame(c.window, d, "Editor", "org.example.Editor");
        EXPECT_EQ(result.displayID, c.id);
        expectNear(result.normalizedFrame, c.fractions);
        EXPECT_EQ(result.originalFrame, c.window);
        // The frame recorded is that of the whole display, while the fractions and dx, dy refer to
        // the usable area.
        EXPECT_EQ(result.displayFrame, d.logicalFrame);
        // The offsets are in points, not fractions: 720 and 0 for the right half of the primary.
        EXPECT_EQ(result.dx, c.window.minX() - c.usable.minX());
        EXPECT_EQ(result.dy, c.window.minY() - c.usable.minY());
        // The way back starts from the computed fractions rather than the expected ones, so it
        // tests the true round trip.
        expectNear(manager.denormalizeFrame(result.normalizedFrame, d), c.window);
    }
}

TEST_F(FrameNormalizationTest, NormalizationLogsItsWorking) {
    desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
    // No app name is passed, which is why the entry says "unknown".
    manager.normalizeFrame(Rect(720, 25, 720, 875), display(1));
    const auto entries = log.entries("WindowLayoutManager");
    // rfind with position 0 matches only at the start, so this finds the first entry that begins
    // with the prefix.
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [](const std::string& e) { return e.rfind("[workspaces] appName: ", 0) == 0; });
    ASSERT_NE(entry, entries.end());
    EXPECT_NE(entry->find("[workspaces] appName: unknown\ndisplay.visibleFrameTopLeft: (0.0, 25.0, 1440.0, 875.0)\n"),
              std::string::npos);
    EXPECT_NE(entry->find("\nRESULT NORMALIZED Y: 0.0"), std::string::npos);

    // Cleared so that the lines below can come only from denormalizing: x = 0 + 0.5 * 1440 = 720,
    // y = 25 + 0 * 875 = 25, width 720 and height 875.
    log.clear();
    manager.denormalizeFrame(Rect(0.5, 0, 0.5, 1), display(1));
    EXPECT_TRUE(log.contains("│ - X: 720.0, Y: 25.0, Width: 720.0, Height: 875.0\n"));
    EXPECT_TRUE(log.contains("│ - IS MAIN: true\n"));
}

TEST_F(FrameNormalizationTest, UsableAreaWithoutSizeKeepsTheAbsoluteFrame) {
    const Rect window(100, 200, 800, 600);
    // No height, no width, and neither. Each of them would mean a division by zero if the
    // fractions were computed.
    for (const Rect& usable : {Rect(0, 25, 1440, 0), Rect(0, 25, 0, 875), Rect(0, 0, 0, 0)}) {
        SCOPED_TRACE(usable.description());
        log.clear();
        DisplayInfo d;
        d.id = 3;
        d.logicalFrame = Rect(0, 0, 1440, 900);
        d.visibleFrameTopLeft = usable;
        const auto result = manager.normalizeFrame(window, d, "Editor");
        // The absent display id tells the caller that the frame is in absolute points. Taking it
        // for fractions would scale 800 points by the display's width.
        EXPECT_FALSE(result.displayID);
        EXPECT_FALSE(result.isNormalized());
        EXPECT_EQ(result.normalizedFrame, window);
        EXPECT_TRUE(isFinite(result.normalizedFrame));
        EXPECT_TRUE(std::isfinite(result.dx) && std::isfinite(result.dy));
        EXPECT_TRUE(log.contains("Cannot normalize window frame (100.0, 200.0, 800.0, 600.0) on display 3"));

        // Only finiteness is required here; which frame comes back is left open.
        const Rect back = manager.denormalizeFrame(Rect(0.25, 0.25, 0.5, 0.5), d);
        EXPECT_TRUE(isFinite(back)) << back;
    }
}

TEST_F(FrameNormalizationTest, DenormalizingNeverGivesNumbersThatAreNotFinite) {
    desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
    // 1e308 * 1440 is beyond the largest double, about 1.8e308, and becomes infinite. The whole
    // usable area is then returned in place of the frame.
    const Rect result = manager.denormalizeFrame(Rect(1e308, 0, 1e308, 1), display(1));
    EXPECT_EQ(result, Rect(0, 25, 1440, 875));
    EXPECT_TRUE(log.contains("the result is not finite; using the usable area"));
}

// Primary 1920x1080, a second display of the same size to its right; frames
// in top-left form.
TEST_F(FrameNormalizationTest, BestDisplayIsTheHolderElseTheLargestShareElseMain) {
    desk.addScreen(Rect(0, 0, 1920, 1080));
    desk.addScreen(Rect(1920, 0, 1920, 1080));
    struct Case {
        const char* what;
        Rect window;
        std::uint32_t expected;
    };
    // The window at x 1520 reaches to 2520: 400 of its 1000 points lie on the primary and 600 on
    // the second display. From 1420 it is 500 each, and the tie goes to the earlier display. A
    // window that touches no display, even one without area, goes to the main one.
    const Case cases[] = {
        {"inside the second", Rect(2000, 100, 800, 600), 2},
        {"filling the primary, edges shared", Rect(0, 0, 1920, 1080), 1},
        {"40% primary, 60% second", Rect(1520, 100, 1000, 500), 2},
        {"60% primary, 40% second", Rect(1320, 100, 1000, 500), 1},
        {"50% each: the earlier", Rect(1420, 100, 1000, 500), 1},
        {"off every display", Rect(5000, 5000, 100, 100), 1},
        {"zero area off every display", Rect(5000, 5000, 0, 0), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto best = manager.findBestDisplay(c.window);
        ASSERT_TRUE(best);
        EXPECT_EQ(best->id, c.expected);
    }
    EXPECT_TRUE(logged("Finding best display for window frame: (5000.0, 5000.0, 0.0, 0.0)"));
}

TEST_F(FrameNormalizationTest, DisplayHoldingTheWindowWinsOverAnEarlierPartialOverlap) {
    desk.addScreen(Rect(0, 0, 1920, 1080));
    desk.addScreen(Rect(1000, 0, 1920, 1080));  // overlaps the primary
    // The window spans x 1500 to 2300, so 420 of its 800 points lie on the primary. The second
    // display, from 1000 to 2920, holds all of it and wins although it comes later.
    const auto best = manager.findBestDisplay(Rect(1500, 100, 800, 600));
    ASSERT_TRUE(best);
    EXPECT_EQ(best->id, 2u);
}

TEST_F(FrameNormalizationTest, WithoutMainDisplayAWindowOffScreenHasNoDisplay) {
    NoMainScreens screens;
    WindowLayoutManager noMain(screens, log.service());
    // Both displays end at x 3840, so nothing overlaps, and there is no main display to fall back
    // on.
    EXPECT_FALSE(noMain.findBestDisplay(Rect(9000, 0, 100, 100)));
    EXPECT_EQ(noMain.findBestDisplay(Rect(2000, 0, 100, 100))->id, 2u);
    EXPECT_FALSE(noMain.findDisplayInfoByUUID(Uuid::random()));

    EXPECT_FALSE(manager.findBestDisplay(Rect(0, 0, 100, 100)));  // no displays at all
}

TEST_F(FrameNormalizationTest, DisplayByUuidMatchesSystemAndDerivedUuidsElseMain) {
    desk.addScreen(Rect(0, 0, 1920, 1080));
    desk.addScreen(Rect(1920, 0, 1920, 1080));
    DisplayHardware hardware;
    // Index 1 is the second screen, whose display id is 2.
    hardware.uuid = "9A3C2B10-0000-4000-8000-00000000BEEF";
    desk.setDisplayHardware(1, hardware);

    // The UUID is parsed from lower case although the hardware gives it in upper case, so the
    // match is by value, not by text.
    EXPECT_EQ(manager.findDisplayInfoByUUID(*Uuid::parse("9a3c2b10-0000-4000-8000-00000000beef"))->id, 2u);
    EXPECT_TRUE(logged("Found matching display with ID: 2 for UUID: 9A3C2B10-0000-4000-8000-00000000BEEF"));
    EXPECT_EQ(manager.findDisplayInfoByUUID(WindowLayoutManager::fallbackDisplayUuid(1))->id, 1u);
    // Display 2's derived UUID no longer names it: it has the system's.
    EXPECT_EQ(manager.findDisplayInfoByUUID(WindowLayoutManager::fallbackDisplayUuid(2))->id, 1u);
    // Id 1 alone would not tell a fallback from a match; this line shows that it was the fallback.
    EXPECT_TRUE(
        logged("No matching display found for UUID: 00000002-0000-4000-A000-000000020000, using main "
               "display as fallback"));
}

}  // namespace
}  // namespace quorvale
