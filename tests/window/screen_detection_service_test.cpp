// Tests of the screen order in rows and of finding the screen that holds a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/sim/sim_desktop.h"
#include "support/counting_accessibility.h"
#include "support/log_capture.h"
#include "window/screen_detection_service.h"

namespace quorvale {
namespace {

using sim::SimDesktop;
using sim::SimWindow;

using testing::CountingAccessibility;

// Members are built in the order written and destroyed in reverse. The service is given log, desk
// and accessibility, so it must stay last. It sees windows through the counting wrapper, which
// lets a test check that no read took place.
class ScreenDetectionServiceTest : public ::testing::Test {
protected:
    // The console lines of one service, as "[category] message".
    std::vector<std::string> logged(const std::string& serviceName) const { return log.entries(serviceName); }
    // Compares the whole line with its category, not a part of it.
    bool loggedLine(const std::string& serviceName, const std::string& text) const {
        const auto entries = logged(serviceName);
        return std::find(entries.begin(), entries.end(), text) != entries.end();
    }

    // A window given in screen space.
    SimWindow& windowAt(const Rect& screenFrame) {
        // Each call adds one more application, so earlier windows stay on the desk. That does not
        // disturb a test that loops, since the service is asked about one given element.
        return desk.addApplication("org.example.Editor").addWindow(desk.toAccessibilitySpace(screenFrame));
    }

    testing::LogCapture log;
    SimDesktop desk;
    CountingAccessibility accessibility{desk};
    ScreenDetectionService service{desk, accessibility, desk.notifications(), log.service()};
};

// A screen without a number comes out as 0, which no test expects, as the numbering starts at 1.
std::vector<std::uint32_t> numbers(const std::vector<ScreenInfo>& screens) {
    std::vector<std::uint32_t> out;
    for (const auto& screen : screens) out.push_back(screen.number.value_or(0));
    return out;
}

// Frames in screen space; screens are numbered from 1 in the order given,
// the first one being the primary.
TEST_F(ScreenDetectionServiceTest, OrdersTopRowFirstThenLeftToRight) {
    // The expected values are screen numbers, which are places in frames counted from 1: {2, 1}
    // means that the second frame given is sorted first.
    struct Case {
        const char* name;
        std::vector<Rect> frames;
        std::vector<std::uint32_t> expected;
    };
    // Two screens share a row when their vertical centres are at most 50 apart, and a row is
    // sorted by minX; otherwise the higher centre goes first, with y growing upwards. The 1080 and
    // 1440 screens have centres 540 and 720, 180 apart, so the taller one leads. At y 50 the
    // centres are 540 and 590, still one row; at 50.5 they no longer are.
    const Case cases[] = {
        {"same size side by side: left first",
         {Rect(0, 0, 1920, 1080), Rect(-1920, 0, 1920, 1080)}, {2, 1}},
        {"1080 beside 1440, bottoms aligned: the taller one first although right",
         {Rect(0, 0, 1920, 1080), Rect(1920, 0, 2560, 1440)}, {2, 1}},
        {"centres exactly 50 apart: one row, by x",
         {Rect(0, 0, 1920, 1080), Rect(1920, 50, 1920, 1080)}, {1, 2}},
        {"centres 50.5 apart: the higher one first although right",
         {Rect(0, 0, 1920, 1080), Rect(1920, 50.5, 1920, 1080)}, {2, 1}},
        {"centres 50.5 apart, the higher one already first",
         {Rect(0, 50.5, 1920, 1080), Rect(1920, 0, 1920, 1080)}, {1, 2}},
        {"wholly above wins over x",
         {Rect(0, 0, 1920, 1080), Rect(1000, 1080, 1920, 1080)}, {2, 1}},
        {"wholly below comes last",
         {Rect(0, 0, 1920, 1080), Rect(-3000, -1080, 1920, 1080)}, {1, 2}},
        {"two rows of two",
         {Rect(0, 0, 1920, 1080), Rect(1920, 0, 1920, 1080), Rect(1920, 1080, 1920, 1080),
          Rect(0, 1080, 1920, 1080)},
         {4, 3, 1, 2}},
        {"same minX, one row: system order kept",
         {Rect(0, 0, 1920, 1080), Rect(0, 20, 1000, 1080)}, {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a desktop and a service of its own, because the fixture's desk would
        // still hold the screens of the cases before.
        SimDesktop d;
        for (const auto& frame : c.frames) d.addScreen(frame);
        ScreenDetectionService s(d, d, d.notifications(), log.service());
        EXPECT_EQ(numbers(s.orderedScreens()), c.expected);
    }
}

// Three screens in one band where a~b and b~c are each within the row
// tolerance but a and c are not: the order is no strict weak order, yet the
// result is fixed by the system's order.
TEST_F(ScreenDetectionServiceTest, NonTransitiveRowsGiveAFixedOrder) {
    desk.addScreen(Rect(0, 0, 1000, 1000));      // midY 500
    desk.addScreen(Rect(1000, 40, 1000, 1000));  // midY 540
    desk.addScreen(Rect(2000, 80, 1000, 1000));  // midY 580: more than 50 above screen 1
    // 2 stays after 1 (by x); 3 goes before 1 (higher) but not before 2 (by x).
    EXPECT_EQ(numbers(service.orderedScreens()), (std::vector<std::uint32_t>{1, 2, 3}));
    // Asking again must not reorder what the first call gave.
    EXPECT_EQ(numbers(service.orderedScreens()), (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST_F(ScreenDetectionServiceTest, OneScreenIsReturnedWithoutReadingTheWindow) {
    const ScreenInfo only = desk.addScreen(Rect(0, 0, 1440, 900));
    SimWindow& window = windowAt(Rect(100, 100, 800, 600));
    // A read would now fail and leave a warning, which the check for an empty log would catch.
    window.faults().readError = AXError::cannotComplete;

    // With a single screen there is nothing to choose, so a window and no window must give the
    // same answer.
    for (const auto& element : {std::optional<AXElement>(window.element()), std::optional<AXElement>()}) {
        const auto result = service.detectScreens(element);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->screens, std::vector<ScreenInfo>{only});
        EXPECT_EQ(result->currentScreen, only);
    }
    EXPECT_EQ(accessibility.reads(), 0);
    EXPECT_TRUE(logged("ScreenDetectionService").empty());
}

TEST_F(ScreenDetectionServiceTest, NoScreenAtAllGivesNothing) {
    EXPECT_FALSE(service.detectScreens(std::nullopt).has_value());
    EXPECT_FALSE(service.screenForFrame(Rect(0, 0, 100, 100)).has_value());
    // The list passed in is empty, and there is no main screen to fall back on either.
    EXPECT_FALSE(service.screenContaining(Rect(0, 0, 100, 100), {}).has_value());
}

// The primary (1) on the right, a second screen (2) on its left: screen order
// is 2, 1, the reverse of the system's list.
class TwoScreensTest : public ScreenDetectionServiceTest {
protected:
    // The base class has already built the service when these screens are added, so the service
    // has to learn of them later and not at its construction.
    TwoScreensTest() {
        desk.addScreen(Rect(0, 0, 1920, 1080));
        desk.addScreen(Rect(-1920, 0, 1920, 1080));
    }
};

TEST_F(TwoScreensTest, WindowGoesToTheScreenHoldingOrOverlappingItMost) {
    struct Case {
        const char* name;
        Rect screenFrame;
        std::uint32_t expected;
    };
    // At x -600 a width of 1000 leaves 600 on the left screen and 400 on the primary. At -500 each
    // holds 500, and the tie goes to screen 2, which is earlier in screen order. The frame that
    // sticks out at the bottom has only half its height on the primary, but no other screen holds
    // any of it.
    const Case cases[] = {
        {"wholly on the primary", Rect(100, 100, 800, 600), 1},
        {"wholly on the left screen", Rect(-1800, 100, 800, 600), 2},
        {"60 % left, 40 % primary", Rect(-600, 100, 1000, 600), 2},
        {"40 % left, 60 % primary", Rect(-400, 100, 1000, 600), 1},
        {"50 % each: the one earlier in screen order", Rect(-500, 100, 1000, 600), 2},
        {"sticking out at the bottom of the primary", Rect(100, -300, 800, 600), 1},
        {"off every screen: the main screen", Rect(5000, 100, 800, 600), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimWindow& window = windowAt(c.screenFrame);
        const auto result = service.detectScreens(window.element());
        ASSERT_TRUE(result.has_value());
        // The list is the same in each case; only currentScreen depends on the window.
        EXPECT_EQ(numbers(result->screens), (std::vector<std::uint32_t>{2, 1}));
        EXPECT_EQ(result->currentScreen.number, c.expected);
        // Only the last line is compared, as the log still holds the lines of the cases before.
        EXPECT_EQ(logged("ScreenDetectionService").back(),
                  "[screenDetection] Detected screen: Screen#" + std::to_string(c.expected));
    }
}

TEST_F(TwoScreensTest, OffScreenWindowFallsBackToTheMainScreenOrTheFirstScreen) {
    SimWindow& window = windowAt(Rect(5000, 5000, 800, 600));

    // The index counts from 0 in the system's list, so 1 means screen number 2. The main screen
    // can be another than the primary, and the fallback follows the main one.
    desk.setMainScreen(1);
    EXPECT_EQ(service.detectScreens(window.element())->currentScreen.number, 2u);
    EXPECT_TRUE(loggedLine("ScreenDetectionService", "[screenDetection] Selected screen: Screen#2"));

    desk.setMainScreen(0);
    EXPECT_EQ(service.detectScreens(window.element())->currentScreen.number, 1u);

    // Cleared because the last check compares the full list of lines.
    log.clear();
    // Without a main screen the last resort is the first in screen order, here 2. This path logs a
    // line of its own and no "Detected screen" line.
    desk.setMainScreen(std::nullopt);
    const auto result = service.detectScreens(window.element());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->currentScreen.number, 2u);  // first in screen order, not the primary
    EXPECT_EQ(logged("ScreenDetectionService"),
              std::vector<std::string>{"[screenDetection] Could not determine source screen, using first screen"});
}

TEST_F(TwoScreensTest, UnreadableWindowIsTakenAsTheZeroRectangle) {
    SimWindow& window = windowAt(Rect(100, 100, 800, 600));
    // The window really lies on the primary, but the failed read hides that. Its result must equal
    // that of a call without a window, and only the warning tells the two apart.
    window.faults().readError = AXError::cannotComplete;
    const auto unread = service.detectScreens(window.element());
    EXPECT_TRUE(loggedLine("ScreenDetectionService", "[screenDetection] Failed to get window frame, using zero rect"));

    // Without this the warning of the first call would still be in the log and fail the loop
    // below.
    log.clear();
    const auto noWindow = service.detectScreens(std::nullopt);
    EXPECT_EQ(unread, noWindow);
    // Without a window no read is tried, so there is nothing to warn about.
    for (const auto& line : logged("ScreenDetectionService")) EXPECT_EQ(line.find("Failed"), std::string::npos);
}

TEST_F(TwoScreensTest, WindowWithAPositionOfTheWrongKindIsTakenAsUnreadable) {
    SimWindow& window = windowAt(Rect(-1800, 100, 800, 600));
    // No fault is set here: the attribute is present but holds a size where a point belongs. The
    // outcome is that of a failed read, warning included, so the window's place on the left screen
    // plays no part.
    window.setAttribute(ax::position, AXAttributeValue(Size{10, 10}));
    EXPECT_EQ(service.detectScreens(window.element()), service.detectScreens(std::nullopt));
    EXPECT_TRUE(loggedLine("ScreenDetectionService", "[screenDetection] Failed to get window frame, using zero rect"));
}

// These frames go in as they are, in screen space, whereas screenContaining in the next test is
// given accessibility space.
TEST_F(TwoScreensTest, ScreenForFrameTakesScreenSpace) {
    EXPECT_EQ(service.screenForFrame(Rect(-1800, 700, 800, 300))->number, 2u);
    EXPECT_EQ(service.screenForFrame(Rect(100, 0, 800, 300))->number, 1u);
    // Above both screens: neither holds nor touches it.
    EXPECT_EQ(service.screenForFrame(Rect(100, 2000, 800, 300))->number, 1u);
    // The null rectangle overlaps nothing, so it goes the way of the frame above the screens: to
    // the main screen, 1, and not to 2, the first in screen order.
    EXPECT_EQ(service.screenForFrame(Rect::null())->number, 1u);
}

TEST_F(TwoScreensTest, EqualShareKeepsTheEarlierScreenOfTheGivenList) {
    // Given in the system's order this time: the primary is earlier.
    const Rect halfAndHalf = desk.toAccessibilitySpace(Rect(-500, 100, 1000, 600));
    // Each screen holds 500 of the 1000 points, so the order of the list passed in decides: 1, 2
    // gives the primary, while 2, 1 gives the left screen.
    EXPECT_EQ(service.screenContaining(halfAndHalf, desk.screens())->number, 1u);
    EXPECT_EQ(service.screenContaining(halfAndHalf, service.orderedScreens())->number, 2u);
}

TEST(UsableScreensTest, NextScreenWrapsAroundAndKeepsAScreenNotInTheList) {
    testing::LogCapture log;

    const ScreenInfo left{1, Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1055), 1.0, ""};
    const ScreenInfo middle{2, Rect(1920, 0, 1920, 1080), Rect(1920, 0, 1920, 1080), 1.0, ""};
    const ScreenInfo right{3, Rect(3840, 0, 1920, 1080), Rect(3840, 0, 1920, 1080), 1.0, ""};
    // This screen is in none of the lists below, so it has no place to move on from.
    const ScreenInfo elsewhere{4, Rect(0, 1080, 800, 600), Rect(0, 1080, 800, 600), 1.0, ""};

    struct Case {
        std::vector<ScreenInfo> screens;
        ScreenInfo current;
        ScreenInfo expected;
    };
    // The next place wraps around at the end of the list. In {left, right} the right screen is at
    // place 1, and (1 + 1) % 2 = 0 is the left one. A current screen that is not in the list is
    // returned itself, and a single screen is its own next.
    const Case cases[] = {
        {{left, middle, right}, left, middle},
        {{left, middle, right}, right, left},
        {{left, right}, right, left},
        {{left, middle, right}, elsewhere, elsewhere},
        {{left}, left, left},
    };
    for (const auto& c : cases) {
        EXPECT_EQ((UsableScreens{c.screens, c.current}.nextScreen(log.service())), c.expected);
    }

    // The table above used the same log, and exactly one line is expected from the call below.
    log.clear();
    (void)UsableScreens{{left, middle, right}, right}.nextScreen(log.service());
    ASSERT_EQ(log.lines().size(), 1u);
    // The line gives places in the list counted from 0, not screen numbers: right has number 3 and
    // place 2, left has number 1 and place 0.
    EXPECT_NE(log.lines()[0].find("[UsableScreens] [windowCalculation] Moving from screen 2 to 0"), std::string::npos);
}

TEST_F(ScreenDetectionServiceTest, OrderIsKeptUntilTheScreensChange) {
    // The service under test listens to this centre and not to desk.notifications(), so a change
    // on the desk does not reach it until the test posts one.
    NotificationCenter quiet;  // hears only what the test posts
    ScreenDetectionService cached(desk, accessibility, quiet, log.service());
    desk.addScreen(Rect(0, 0, 1920, 1080));
    desk.addScreen(Rect(1920, 0, 1920, 1080));
    EXPECT_EQ(numbers(cached.orderedScreens()), (std::vector<std::uint32_t>{1, 2}));

    // Screen 2 moves to the left of screen 1, and a third one comes in above. A new sort would
    // give {3, 2, 1}, so the old answer shows that the kept order was used.
    desk.setScreenFrame(1, Rect(-1920, 0, 1920, 1080));
    desk.addScreen(Rect(0, 1080, 1920, 1080));
    EXPECT_EQ(numbers(cached.orderedScreens()), (std::vector<std::uint32_t>{1, 2}));
    // detectScreens takes its list from the same kept order, so the two cannot disagree between
    // changes.
    EXPECT_EQ(cached.detectScreens(std::nullopt)->screens, cached.orderedScreens());

    // The notification makes the kept order void, and the next call sorts anew: 3 is in the higher
    // row, then 2 at x -1920 comes before 1 at x 0.
    quiet.post(notification_names::screenParametersChanged);
    EXPECT_EQ(numbers(cached.orderedScreens()), (std::vector<std::uint32_t>{3, 2, 1}));
}

// Here the service hears the desk's own centre, so adding or removing a screen is enough and the
// test posts nothing.
TEST_F(ScreenDetectionServiceTest, PluggedInScreenIsSortedOnTheNextCall) {
    desk.addScreen(Rect(0, 0, 1920, 1080));
    EXPECT_EQ(numbers(service.orderedScreens()), (std::vector<std::uint32_t>{1}));
    desk.addScreen(Rect(-1920, 0, 1920, 1080));
    EXPECT_EQ(numbers(service.orderedScreens()), (std::vector<std::uint32_t>{2, 1}));
    // The index is one of the system's list, not of the sorted one: 1 is screen number 2, the left
    // one.
    desk.removeScreen(1);
    EXPECT_EQ(numbers(service.orderedScreens()), (std::vector<std::uint32_t>{1}));
}

TEST_F(ScreenDetectionServiceTest, ScreenChangeAfterTheServiceIsGoneReachesNothing) {
    NotificationCenter notifications;
    auto shortLived = std::make_unique<ScreenDetectionService>(desk, accessibility, notifications, log.service());
    // The service goes first and the centre lives on, so the subscription has to end with the
    // service. There is no value to compare afterwards; only a crash or a memory checker would
    // tell.
    shortLived.reset();
    notifications.post(notification_names::screenParametersChanged);  // would touch a dead cache
    SUCCEED();
}

}  // namespace
}  // namespace quorvale
