// Tests of the display model: display order, caching, the best display for a frame, screen questions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "displays/window_layout_manager.h"
#include "platform/sim/sim_desktop.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

using sim::SimDesktop;

// Screens as the window system would never build them through the simulated
// desktop: displays without a screen, screens without a number.
struct FakeScreens final : Screens {
    // These lists are independent and not checked against each other, so a test can name a display
    // that has no screen, or a screen that belongs to no display.
    std::vector<ScreenInfo> screenList;
    std::vector<std::uint32_t> displays;
    // Kept apart from the screen list, so there can be a main display even without any screen.
    std::uint32_t mainId = 1;
    std::vector<std::pair<std::uint32_t, Rect>> bounds;

    std::vector<ScreenInfo> screens() const override { return screenList; }
    // The first screen listed is the main one; with an empty list there is none.
    std::optional<ScreenInfo> mainScreen() const override {
        return screenList.empty() ? std::nullopt : std::optional<ScreenInfo>(screenList.front());
    }
    Point mouseLocation() const override { return {}; }
    // The query succeeds even with an empty list, and the error text is left untouched.
    std::optional<std::vector<std::uint32_t>> activeDisplays(std::string*) const override { return displays; }
    std::uint32_t mainDisplayId() const override { return mainId; }
    Rect displayBounds(std::uint32_t displayId) const override {
        for (const auto& [id, rect] : bounds) {
            if (id == displayId) return rect;
        }
        // An id without bounds gets the zero rectangle, so a test has to give bounds for each
        // display whose frame it checks.
        return Rect::zero();
    }
};

class WindowLayoutManagerTest : public ::testing::Test {
protected:
    // The console lines of the display model, as "[category] message".
    std::vector<std::string> logged() const { return log.entries("WindowLayoutManager"); }
    // Compares the entry with its category prefix, so a message logged under the wrong category is
    // not found.
    bool loggedLine(const std::string& text) const { return log.loggedEntry("WindowLayoutManager", text); }

    // The log and the desktop come first because the manager's initializer uses them.
    testing::LogCapture log;
    SimDesktop desk;
    WindowLayoutManager manager{desk, log.service()};
};

// Keeps the order of the list, since that order is what most callers compare.
std::vector<std::uint32_t> ids(const std::vector<DisplayInfo>& displays) {
    std::vector<std::uint32_t> out;
    for (const auto& display : displays) out.push_back(display.id);
    return out;
}

// Only the two frames are set. Id and usable area keep their defaults, so use this for questions
// about position and size alone.
DisplayInfo displayAt(double x, double y, double width = 1920, double height = 1080) {
    DisplayInfo info;
    info.logicalFrame = Rect(x, y, width, height);
    info.physicalFrame = info.logicalFrame;
    return info;
}

// All screens get number 1 and a usable area equal to their frame, so tests using it can tell
// screens apart only by their frames.
ScreenInfo screenAt(const Rect& frame) { return ScreenInfo{1, frame, frame, 1.0, ""}; }

TEST_F(WindowLayoutManagerTest, OneDisplay) {
    // The second rectangle is the usable area, given like the first with y growing upwards.
    desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), 2.0);
    const auto displays = manager.getAllDisplays();
    ASSERT_EQ(displays.size(), 1u);
    const DisplayInfo& d = displays[0];
    EXPECT_EQ(d.id, 1u);
    EXPECT_TRUE(d.isMain);
    EXPECT_EQ(d.logicalFrame, Rect(0, 0, 1440, 900));
    EXPECT_EQ(d.physicalFrame, d.logicalFrame);
    EXPECT_EQ(d.visibleFrame, Rect(0, 0, 1440, 875));
    // The menu bar's 25 points are at the top.
    EXPECT_EQ(d.visibleFrameTopLeft, Rect(0, 25, 1440, 875));
    EXPECT_EQ(d.scaleFactor, 2.0);
    // The screen was added without a name. The main display is then called "Built-in Display", and
    // the others in these tests "External Display".
    EXPECT_EQ(d.name, "Built-in Display");
    EXPECT_EQ(WindowLayoutManager::arrangementType(WindowLayoutManager::unionOfFrames(displays)), "Single Display");
    EXPECT_FALSE(WindowLayoutManager::isVerticallyStacked(desk.screens()));
}

TEST_F(WindowLayoutManagerTest, MainDisplayComesFirstEvenRightOfAnother) {
    desk.addScreen(Rect(0, 0, 1920, 1080));
    desk.addScreen(Rect(-2560, 0, 2560, 1440), {}, 1.0, "DELL U2720Q");
    const auto displays = manager.getAllDisplays();
    // Display 2 lies to the left, so ordering by x alone would put it first.
    EXPECT_EQ(ids(displays), (std::vector<std::uint32_t>{1, 2}));
    // Top-left y is the primary's height less the upper edge: 1080 - (0 + 1440) = -360.
    EXPECT_EQ(displays[1].logicalFrame, Rect(-2560, -360, 2560, 1440));
    EXPECT_FALSE(displays[1].isMain);
    EXPECT_EQ(displays[1].name, "DELL U2720Q");
    EXPECT_TRUE(loggedLine("[general] Found localized display name 'DELL U2720Q' for display 2"));
    EXPECT_TRUE(loggedLine("[general] No display name found for display 1"));
}

// Two secondary displays right of the primary; the second one given is
// further right and higher up by `lift` points.
TEST_F(WindowLayoutManagerTest, SecondaryDisplaysFormRowsWithinTenPoints) {
    struct Case {
        double lift;
        std::vector<std::uint32_t> expected;  // ids by addition: 1 primary, 2 near, 3 far and higher
    };
    // A lift of 10 moves the far display's top-left y from 0 to 1080 - (10 + 1080) = -10. That is
    // ten points above the near one, so it starts a row of its own and comes first. At 9.99 both
    // share a row and x decides.
    const Case cases[] = {
        {0, {1, 2, 3}},
        {9, {1, 2, 3}},
        {9.99, {1, 2, 3}},
        {10, {1, 3, 2}},
        {200, {1, 3, 2}},
        {-9, {1, 2, 3}},
        {-10, {1, 2, 3}},  // lower: after the near one either way
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lift);
        // A new desktop and manager for each case: screens would otherwise add up, and the manager
        // would keep answering from its cached list.
        SimDesktop d;
        d.addScreen(Rect(0, 0, 1920, 1080));
        d.addScreen(Rect(1920, 0, 1920, 1080));
        d.addScreen(Rect(3840, c.lift, 1920, 1080));
        WindowLayoutManager m(d, log.service());
        EXPECT_EQ(ids(m.getAllDisplays()), c.expected);
    }
}

TEST_F(WindowLayoutManagerTest, DisplayOrderDoesNotDependOnTheWindowServersOrder) {
    // Given far-and-higher before near: rows by x within 9 points, by y from 10.
    struct Case {
        double lift;
        std::vector<std::uint32_t> expected;  // 1 primary, 2 far and higher, 3 near
    };
    // The arrangement is that of the test above with ids 2 and 3 exchanged. At 9 the near display,
    // now id 3, comes first by x; at 10 the far one forms a higher row and comes first.
    const Case cases[] = {{9, {1, 3, 2}}, {10, {1, 2, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lift);
        SimDesktop d;
        d.addScreen(Rect(0, 0, 1920, 1080));
        d.addScreen(Rect(3840, c.lift, 1920, 1080));
        d.addScreen(Rect(1920, 0, 1920, 1080));
        WindowLayoutManager m(d, log.service());
        EXPECT_EQ(ids(m.getAllDisplays()), c.expected);
    }
}

TEST_F(WindowLayoutManagerTest, DisplayAboveThePrimaryHasNegativeTopLeftY) {
    desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
    desk.addScreen(Rect(-240, 900, 1920, 1080), Rect(-240, 900, 1920, 1055));
    const auto displays = manager.getAllDisplays();
    ASSERT_EQ(ids(displays), (std::vector<std::uint32_t>{1, 2}));
    // The upper edge is at 900 + 1080 = 1980, which gives 900 - 1980 = -1080. The usable area ends
    // 25 points lower, at 1955, which gives -1055.
    EXPECT_EQ(displays[1].logicalFrame, Rect(-240, -1080, 1920, 1080));
    // This frame stays as the screen reported it, with y upwards; only the top-left form is
    // converted.
    EXPECT_EQ(displays[1].visibleFrame, Rect(-240, 900, 1920, 1055));
    EXPECT_EQ(displays[1].visibleFrameTopLeft, Rect(-240, -1055, 1920, 1055));
    EXPECT_EQ(displays[1].name, "External Display");
    // Both displays are centred at x = 720 (-240 + 960 for the upper one), so they are offset only
    // vertically.
    EXPECT_EQ(WindowLayoutManager::arrangementType(WindowLayoutManager::unionOfFrames(displays)), "Vertical");
    EXPECT_TRUE(WindowLayoutManager::isVerticallyStacked(desk.screens()));
}

TEST_F(WindowLayoutManagerTest, FailedQueryIsNotCached) {
    desk.addScreen(Rect(0, 0, 1920, 1080));
    // The failure applies to the next query alone, so the second call below gets a real answer.
    desk.failNextDisplayQuery("error 1001");
    EXPECT_TRUE(manager.getAllDisplays().empty());
    EXPECT_EQ(logged(), std::vector<std::string>{"[general] Failed to get display list: error 1001"});
    // Had the empty result been cached, this call would return it again.
    EXPECT_EQ(ids(manager.getAllDisplays()), std::vector<std::uint32_t>{1});
}

TEST_F(WindowLayoutManagerTest, ListIsKeptUntilTheCacheIsDropped) {
    desk.addScreen(Rect(0, 0, 1920, 1080));
    const auto first = manager.getAllDisplays();
    desk.addScreen(Rect(1920, 0, 1920, 1080));
    // The failure stays armed as long as the list comes from the cache; if the next call did
    // query, it would use up the failure and return an empty list.
    desk.failNextDisplayQuery("not asked while cached");
    EXPECT_EQ(ids(manager.getAllDisplays()), std::vector<std::uint32_t>{1});

    // Only now is the desktop asked again. The first query takes the failure, which is not cached,
    // so the second one sees both displays.
    manager.dropCache();
    EXPECT_TRUE(manager.getAllDisplays().empty());  // the pending failure
    EXPECT_EQ(ids(manager.getAllDisplays()), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(first.size(), 1u);  // a list handed out earlier stays as it was
}

TEST_F(WindowLayoutManagerTest, EmptyListIsCachedLikeAnyOther) {
    // This query succeeds and finds nothing. Unlike a failed one its result is kept, so the screen
    // added next stays unseen until the cache is dropped.
    EXPECT_TRUE(manager.getAllDisplays().empty());
    desk.addScreen(Rect(0, 0, 1920, 1080));
    EXPECT_TRUE(manager.getAllDisplays().empty());
    manager.dropCache();
    EXPECT_EQ(manager.getAllDisplays().size(), 1u);
}

TEST_F(WindowLayoutManagerTest, DisplayWithoutScreenFallsBackToItsBounds) {
    FakeScreens fake;
    // The second screen has no number, so it cannot be matched to display 7 although it lies in
    // the same column. Neither its scale of 2.0 nor its name may show up in the result.
    fake.screenList = {ScreenInfo{1, Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), 2.0, ""},
                       ScreenInfo{std::nullopt, Rect(1440, 0, 1440, 900), Rect(1440, 0, 1440, 900), 2.0, "Stray"}};
    fake.displays = {1, 7};
    fake.bounds = {{1, Rect(0, 0, 1440, 900)}, {7, Rect(1440, 100, 1280, 800)}};
    WindowLayoutManager m(fake, log.service());

    const auto displays = m.getAllDisplays();
    ASSERT_EQ(ids(displays), (std::vector<std::uint32_t>{1, 7}));
    const DisplayInfo& d = displays[1];
    // Without a matching screen there is no scale to read, so 1.0 is used.
    EXPECT_EQ(d.scaleFactor, 1.0);
    // The full bounds stand in for the usable area. Converting them with the primary's height of
    // 900 gives y = 900 - (100 + 800) = 0.
    EXPECT_EQ(d.visibleFrame, Rect(1440, 100, 1280, 800));
    // The bounds are top-left already, but the formula is applied all the same.
    EXPECT_EQ(d.visibleFrameTopLeft, Rect(1440, 0, 1280, 800));
    EXPECT_EQ(d.name, "External Display");
    EXPECT_FALSE(d.isMain);
}

TEST_F(WindowLayoutManagerTest, NoScreenAtAllMakesTopLeftYTheNegatedMaxY) {
    FakeScreens fake;
    // With no screen there is no primary height to subtract from, so it counts as 0 and y becomes
    // 0 - (0 + 900) = -900.
    fake.displays = {1};
    fake.bounds = {{1, Rect(0, 0, 1440, 900)}};
    WindowLayoutManager m(fake, log.service());
    const auto displays = m.getAllDisplays();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0].visibleFrameTopLeft, Rect(0, -900, 1440, 900));
    EXPECT_EQ(displays[0].name, "Built-in Display");
    // Whether a display is main follows from the main display id, not from a main screen, which
    // does not exist here.
    EXPECT_TRUE(displays[0].isMain);
}

TEST_F(WindowLayoutManagerTest, OnlyTheFirstThirtyTwoDisplaysAreListed) {
    FakeScreens fake;
    // The displays form one row from left to right with id 1 as the main one, so sorting keeps
    // them in id order and the last of the 32 kept is id 32.
    for (std::uint32_t id = 1; id <= 40; ++id) {
        fake.displays.push_back(id);
        fake.bounds.emplace_back(id, Rect(1000.0 * id, 0, 1000, 1000));
    }
    WindowLayoutManager m(fake, log.service());
    const auto displays = m.getAllDisplays();
    ASSERT_EQ(displays.size(), 32u);
    EXPECT_EQ(displays.back().id, 32u);
}

TEST_F(WindowLayoutManagerTest, EmptyScreenNameCountsAsNoName) {
    FakeScreens fake;
    // The first screen of display 2 has no name; a later one has. Only the
    // first one counts.
    fake.screenList = {ScreenInfo{1, Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 900), 1.0, ""},
                       ScreenInfo{2, Rect(1440, 0, 1440, 900), Rect(1440, 0, 1440, 900), 1.0, ""},
                       ScreenInfo{2, Rect(1440, 0, 1440, 900), Rect(1440, 0, 1440, 900), 1.0, "Later"}};
    WindowLayoutManager m(fake, log.service());
    // The search stops at the first screen with the number, and its empty name gives no result
    // instead of an empty string. "Later" is not reached.
    EXPECT_EQ(m.localizedDisplayName(2), std::nullopt);
    EXPECT_EQ(m.localizedDisplayName(1), std::nullopt);
    // With no name to use, the two defaults are told apart by whether the screen is the main
    // display.
    EXPECT_EQ(m.displayInfo(fake.screenList[0]).name, "Built-in Display");
    EXPECT_EQ(m.displayInfo(fake.screenList[1]).name, "External Display");
}

TEST_F(WindowLayoutManagerTest, DisplayInfoOfOneScreenStaysInScreenSpace) {
    desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
    // The returned screen carries the number the desktop gave it, here 2.
    const ScreenInfo upper = desk.addScreen(Rect(0, 900, 1920, 1080), Rect(0, 900, 1920, 1055), 2.0, "LG");

    // Drops what was logged so far, so the check that no main display is reported looks only at
    // the next call.
    log.clear();
    const DisplayInfo info = manager.displayInfo(upper);
    EXPECT_EQ(info.id, 2u);
    // Unlike in the full list, this frame is not converted: getAllDisplays would give y = 900 -
    // (900 + 1080) = -1080. Do not mix frames from the two sources.
    EXPECT_EQ(info.logicalFrame, Rect(0, 900, 1920, 1080));
    EXPECT_EQ(info.physicalFrame, info.logicalFrame);
    EXPECT_EQ(info.visibleFrame, Rect(0, 900, 1920, 1055));
    // Only this field is converted: 900 - (900 + 1055) = -1055.
    EXPECT_EQ(info.visibleFrameTopLeft, Rect(0, -1055, 1920, 1055));
    EXPECT_EQ(info.scaleFactor, 2.0);
    EXPECT_FALSE(info.isMain);
    EXPECT_EQ(info.name, "LG");
    // The line is written for the main display only; the primary checked next must produce it.
    for (const auto& line : logged()) EXPECT_EQ(line.find("is the main display"), std::string::npos);

    const DisplayInfo primary = manager.displayInfo(desk.screens().front());
    EXPECT_TRUE(primary.isMain);
    EXPECT_TRUE(loggedLine("[workspaces] Display ID 1 is the main display"));

    ScreenInfo unnumbered = upper;
    // Without a number the screen becomes id 0 and is treated as unknown. Its usable area grows
    // from 1055 to the full height of 1080, and its name "LG" is not used.
    unnumbered.number.reset();
    const DisplayInfo stray = manager.displayInfo(unnumbered);
    EXPECT_EQ(stray.id, 0u);
    EXPECT_EQ(stray.visibleFrame, unnumbered.frame);
    EXPECT_EQ(stray.name, "External Display");
}

TEST(WindowLayoutManagerStaticTest, ScreenLabel) {
    EXPECT_EQ(WindowLayoutManager::screenLabel(ScreenInfo{1, {}, {}, 1.0, ""}), "Screen#1");
    // The largest 32-bit id must be printed unsigned; as a signed number it would read -1.
    EXPECT_EQ(WindowLayoutManager::screenLabel(ScreenInfo{4294967295u, {}, {}, 1.0, ""}), "Screen#4294967295");
    EXPECT_EQ(WindowLayoutManager::screenLabel(ScreenInfo{std::nullopt, {}, {}, 1.0, ""}), "Unknown");
}

TEST(WindowLayoutManagerStaticTest, UnionOfFrames) {
    EXPECT_EQ(WindowLayoutManager::unionOfFrames({}).virtualBounds, Rect::zero());
    const std::vector<DisplayInfo> displays{displayAt(0, 0), displayAt(-1280, -200, 1280, 1024)};
    const CoordinateSystem system = WindowLayoutManager::unionOfFrames(displays);
    // The right edge is the first display's 1920. The second ends at -200 + 1024 = 824, so the
    // bottom is the first's 1080. That gives 1920 + 1280 = 3200 by 1080 + 200 = 1280.
    EXPECT_EQ(system.virtualBounds, Rect(-1280, -200, 3200, 1280));
    // The displays are handed on in the order given.
    EXPECT_EQ(ids(system.displays), ids(displays));
}

TEST(WindowLayoutManagerStaticTest, ArrangementType) {
    struct Case {
        const char* name;
        std::vector<DisplayInfo> displays;
        const char* expected;
    };
    // For two displays the offset between them matters: 1000 across and 1000 up is "Mixed",
    // although the area around them, 2920x2080, is wider than high. The two sets of three span
    // 5760x1780 and 2220x3240, which makes them "Horizontal" and "Vertical".
    const Case cases[] = {
        {"none", {}, "Single Display"},
        {"one", {displayAt(0, 0)}, "Single Display"},
        {"side by side", {displayAt(0, 0), displayAt(1920, 0)}, "Horizontal"},
        {"one above the other", {displayAt(0, 0), displayAt(0, -1080)}, "Vertical"},
        {"diagonal by the same amount", {displayAt(0, 0), displayAt(1000, -1000)}, "Mixed"},
        {"three, wider than high", {displayAt(0, 0), displayAt(1920, 300), displayAt(-1920, -400)}, "Horizontal"},
        {"three, higher than wide", {displayAt(0, 0), displayAt(200, 1080), displayAt(-100, -1080)}, "Vertical"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowLayoutManager::arrangementType(WindowLayoutManager::unionOfFrames(c.displays)), c.expected);
    }
}

TEST(WindowLayoutManagerStaticTest, IsVerticallyStacked) {
    struct Case {
        const char* name;
        std::vector<Rect> frames;
        bool expected;
    };
    // Frames are in screen space, so a larger y is higher. The columns must truly overlap: an
    // upper screen starting at x 1920 only meets the corner of the lower one, while at 1919 one
    // shared point is enough. The order in which screens are given makes no difference, and a
    // different height alone does not make a stack.
    const Case cases[] = {
        {"none", {}, false},
        {"one", {Rect(0, 0, 1920, 1080)}, false},
        {"above, overlapping horizontally", {Rect(0, 0, 1920, 1080), Rect(500, 1080, 1920, 1080)}, true},
        {"above, given first", {Rect(500, 1080, 1920, 1080), Rect(0, 0, 1920, 1080)}, true},
        {"side by side, touching edges", {Rect(0, 0, 1920, 1080), Rect(1920, 0, 1920, 1080)}, false},
        {"above but only touching at a corner", {Rect(0, 0, 1920, 1080), Rect(1920, 1080, 1920, 1080)}, false},
        {"above, one point of overlap", {Rect(0, 0, 1920, 1080), Rect(1919, 1080, 1920, 1080)}, true},
        {"side by side at different heights", {Rect(0, 0, 1920, 1080), Rect(1920, 400, 1920, 1080)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ScreenInfo> screens;
        for (const auto& frame : c.frames) screens.push_back(screenAt(frame));
        EXPECT_EQ(WindowLayoutManager::isVerticallyStacked(screens), c.expected);
    }
}

TEST(WindowLayoutManagerArrangement, StackedScreensAreAVerticalArrangement) {
    const auto screensAt = [](std::vector<Rect> frames) {
        std::vector<ScreenInfo> screens;
        for (const Rect& frame : frames) screens.push_back(screenAt(frame));
        return screens;
    };
    // By y the last case runs 0, 300, 600. The middle screen covers x 2000 to 3000 and overlaps
    // neither neighbour, while the first and third, both from 0 to 1000, are not compared with
    // each other.
    const struct {
        const char* what;
        std::vector<Rect> frames;
        bool vertical;
    } cases[] = {
        {"one screen", {Rect(0, 0, 1440, 900)}, false},
        {"side by side", {Rect(0, 0, 1440, 900), Rect(1440, 0, 1920, 1080)}, false},
        {"above, listed first", {Rect(200, 900, 1920, 1080), Rect(0, 0, 1440, 900)}, true},
        // Only neighbours in the y order are compared: the middle screen
        // separates the two that share a column.
        {"overlap only across a neighbour",
         {Rect(0, 0, 1000, 500), Rect(2000, 300, 1000, 500), Rect(0, 600, 1000, 500)}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowLayoutManager::isVerticallyStacked(screensAt(c.frames)), c.vertical) << c.what;
    }
}

}  // namespace
}  // namespace quorvale
