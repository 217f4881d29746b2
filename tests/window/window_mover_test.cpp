// Tests of the window mover: attempts, tolerances, late and failed writes, a dock that moves mid-move, a newer move of the same window.
#include "window/window_mover.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/preempted_accessibility.h"
#include "support/window_rig.h"
#include "window/window_errors.h"

namespace quorvale {
namespace {

using testing::WindowRig;

int positionWrites(const sim::SimWindow& w) {
    int n = 0;
    for (const auto& write : w.writes()) n += write.attribute == ax::position ? 1 : 0;
    return n;
}

// One 1440 × 900 main screen with a 25-point bar on top, and a second screen
// to its right that is not the main one.
struct MoverTest : ::testing::Test {
    WindowRig rig;
    sim::SimWindow* window = nullptr;

    void SetUp() override {
        rig.desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        rig.desk.addScreen(Rect(1440, 0, 1920, 1080));
        window = &rig.desk.addApplication("org.example.Editor").addWindow(Rect(100, 100, 500, 400));
    }

    void move(const Rect& target, bool bottomAligned = false, std::optional<WindowDirection> direction = {},
              std::optional<ScreenInfo> screen = {}) {
        rig.mover.moveWindow(window->element(), target, 3, bottomAligned, direction, screen);
    }
};

TEST_F(MoverTest, AWindowKeptNarrowerFailsAfterThreeAttemptsAndTheirWaits) {
    window->faults().sizeFilter = [](Size s) { return Size{s.width - 30, s.height}; };
    try {
        move(Rect(0, 0, 720, 875));
        FAIL() << "expected the move to fail";
    } catch (const WindowMoveError& e) {
        EXPECT_EQ(e.kind(), WindowMoveError::Case::verificationFailed);
        EXPECT_STREQ(e.what(), "Failed to verify window position after move");
    }
    EXPECT_EQ(positionWrites(*window), 3);
    EXPECT_NEAR(rig.elapsed(), 0.05 + 0.10 + 0.15, 1e-9);
    EXPECT_EQ(rig.log.count("Window position verification failed on attempt"), 3u);
}

TEST_F(MoverTest, ToleranceGrowsWithTheAttemptAndDependsOnTheScreen) {
    struct Case {
        const char* name;
        double xOffset;  // how far off the application puts the window
        double yOffset;
        bool onMainScreen;
        bool bottomAligned;
        int expectedWrites;
        bool succeeds;
    };
    const Case cases[] = {
        {"1.5 off on the main screen passes the second attempt", 1.5, 0, true, false, 2, true},
        {"1.0 off on the main screen passes at once", 1.0, 0, true, false, 1, true},
        {"3.0 off elsewhere passes the second attempt", 3.0, 0, false, false, 2, true},
        {"bottom-aligned 10 off in y elsewhere passes the second attempt", 0, 10, false, true, 2, true},
        {"not bottom-aligned, 3 off in y elsewhere passes the second attempt", 0, 3, false, false, 2, true},
        {"5 off in x on the main screen never passes", 5.0, 0, true, false, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowRig local;
        local.desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        local.desk.addScreen(Rect(1440, 0, 1920, 1080));
        sim::SimWindow& w = local.desk.addApplication("org.example.Editor").addWindow(Rect(100, 100, 500, 400));
        // Screen-space y down by yOffset is accessibility y up by it.
        w.faults().positionFilter = [&](Point p) { return Point{p.x + c.xOffset, p.y - c.yOffset}; };
        const Rect target = c.onMainScreen ? Rect(0, 0, 720, 875) : Rect(1440, 0, 960, 540);
        bool succeeded = true;
        try {
            local.mover.moveWindow(w.element(), target, 3, c.bottomAligned, std::nullopt, std::nullopt);
        } catch (const WindowMoveError& e) {
            succeeded = false;
            EXPECT_EQ(e.kind(), WindowMoveError::Case::verificationFailed);
        }
        EXPECT_EQ(succeeded, c.succeeds);
        EXPECT_EQ(positionWrites(w), c.expectedWrites);
    }
}

TEST_F(MoverTest, AnApplicationThatAppliesWritesLateIsVerifiedOnALaterAttempt) {
    window->faults().applyDelay = fromSeconds(0.03);
    move(Rect(0, 0, 720, 875));
    EXPECT_EQ(window->screenFrame(), Rect(0, 0, 720, 875));
    EXPECT_EQ(positionWrites(*window), 2);
    EXPECT_TRUE(rig.log.contains("Window positioned successfully on attempt 2"));
}

TEST_F(MoverTest, AFailedWriteIsRetriedAtOnceAndItsErrorOutlivesLaterMisses) {
    int positionAttempts = 0;
    window->faults().beforeWrite = [&](const std::string& attribute) {
        if (attribute == ax::position && ++positionAttempts == 1) return AXError::cannotComplete;
        return AXError::success;
    };
    window->faults().sizeFilter = [](Size s) { return Size{s.width - 30, s.height}; };
    try {
        move(Rect(0, 0, 720, 875));
        FAIL() << "expected the move to fail";
    } catch (const AccessibilityError& e) {
        EXPECT_EQ(e.code(), AXError::cannotComplete);
    }
    // No wait after the failed write: 100 and 150 ms after attempts 2 and 3.
    EXPECT_NEAR(rig.elapsed(), 0.25, 1e-9);
    EXPECT_TRUE(rig.log.contains("Error setting window frame: Failed to set accessibility attribute: -25204"));
}

TEST_F(MoverTest, AnUnreadableWindowFailsBeforeAnythingIsWritten) {
    window->faults().readError = AXError::cannotComplete;
    EXPECT_THROW(move(Rect(0, 0, 720, 875)), WindowMoveError);
    EXPECT_TRUE(window->writes().empty());
}

TEST_F(MoverTest, AUsableAreaChangeMidMoveRetargetsOnlyBottomAlignedWindows) {
    struct Case {
        WindowDirection direction;
        bool retargeted;
    };
    const Case cases[] = {
        {WindowDirection::bottomHalf, true},
        {WindowDirection::bottomThird, true},
        {WindowDirection::bottomRightQuarter, true},
        {WindowDirection::leftHalf, false},
        {WindowDirection::topHalf, false},
        {WindowDirection::maximize, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction.description());
        WindowRig local;
        local.desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 70, 1440, 805));  // a 70-point dock below
        sim::SimWindow& w = local.desk.addApplication("org.example.Editor").addWindow(Rect(100, 100, 500, 400));
        const ScreenInfo screen = local.desk.screens()[0];
        const Rect target = local.calculation.calculate(c.direction, local.element.getWindowInfo(w.element()), screen);
        // The dock hides while the window is being written.
        w.faults().beforeWrite = [&](const std::string& attribute) {
            if (attribute == ax::position && local.desk.screens()[0].visibleFrame.minY() != 0) {
                local.desk.setVisibleFrame(0, Rect(0, 0, 1440, 875));
            }
            return AXError::success;
        };
        local.mover.moveWindow(w.element(), target, 3, WindowMover::isBottomAligned(c.direction), c.direction,
                               screen);
        const ScreenInfo after = local.desk.screens()[0];
        const Rect expected =
            c.retargeted ? local.calculation.calculate(c.direction, local.element.getWindowInfo(w.element()), after) : target;
        EXPECT_EQ(w.screenFrame(), expected);
        EXPECT_EQ(local.log.contains("Recalculating frame for bottom-aligned window after dock change"), c.retargeted);
        EXPECT_TRUE(local.log.contains("Detected dock appearance/disappearance during window positioning"));
    }
}

TEST(WindowMoverBottomAlignment, OnlyTheDirectionsOnTheBottomEdgeBelowTheTopAreBottomAligned) {
    const std::vector<WindowDirection> aligned = {
        WindowDirection::bottomHalf,        WindowDirection::bottomLeft,         WindowDirection::bottomRight,
        WindowDirection::bottomThird,       WindowDirection::bottomLeftQuarter, WindowDirection::bottomRightQuarter,
    };
    for (const WindowDirection& direction : WindowDirection::allNamedCases()) {
        SCOPED_TRACE(direction.description());
        const bool expected = std::find(aligned.begin(), aligned.end(), direction) != aligned.end();
        EXPECT_EQ(WindowMover::isBottomAligned(direction), expected);
    }
    EXPECT_FALSE(WindowMover::isBottomAligned(WindowDirection::makeCustom(Rect(0, 0, 100, 50))));
}

TEST(WindowMoverSpacing, InnerEdgesMoveInByHalfTheGap) {
    const Rect screen(0, 0, 1440, 900);
    struct Case {
        Rect rect;
        Rect expected;
    };
    const Case cases[] = {
        {Rect(0, 0, 720, 900), Rect(0, 0, 715, 900)},            // only the right edge is inside
        {Rect(720, 0, 720, 900), Rect(725, 0, 715, 900)},        // only the left edge
        {Rect(1.9, 0, 718.1, 900), Rect(1.9, 0, 713.1, 900)},    // 1.9 from the edge is on it
        {Rect(2.0, 0, 718, 900), Rect(7.0, 0, 708, 900)},        // 2.0 is not
        {Rect(0, 450, 720, 450), Rect(0, 455, 715, 445)},        // top-left quarter
        {Rect(360, 225, 720, 450), Rect(365, 230, 710, 440)},    // floating in the middle
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowMover::applyLayoutSpacing(10, c.rect, screen), c.expected) << c.rect;
    }
}

TEST(PlaceAttainable, KeepsTheNamedEdgesAndStaysInsideTheUsableArea) {
    // Screen space, y up: a 1920 × 1050 usable area above a 30-point panel.
    const Rect area(1920, 30, 1920, 1050);
    struct Case {
        const char* name;
        Rect target;
        Size size;
        Rect expected;
    };
    const Case cases[] = {
        {"right half, wider window: flush right", Rect(2880, 30, 960, 1050), Size{1202, 1050},
         Rect(2638, 30, 1202, 1050)},
        {"left half, wider window: flush left", Rect(1920, 30, 960, 1050), Size{1202, 1050},
         Rect(1920, 30, 1202, 1050)},
        {"bottom-right quarter, larger window: flush bottom and right", Rect(2880, 30, 960, 525), Size{1202, 725},
         Rect(2638, 30, 1202, 725)},
        {"top-left quarter, larger window: flush top and left", Rect(1920, 555, 960, 525), Size{1202, 725},
         Rect(1920, 355, 1202, 725)},
        {"centre third, wider window: centred on its target", Rect(2560, 30, 640, 1050), Size{1202, 1050},
         Rect(2279, 30, 1202, 1050)},
        {"right half, smaller by increments: flush right, centred in height", Rect(2880, 30, 960, 1050), Size{955, 1043},
         Rect(2885, 33, 955, 1043)},
        {"fill, smaller by increments: centred", area, Size{1915, 1043}, Rect(1922, 33, 1915, 1043)},
        {"centred but reaching past the area: pushed back in", Rect(3500, 500, 300, 300), Size{800, 300},
         Rect(3040, 500, 800, 300)},
        {"larger than the area: top-left corner inside", area, Size{2000, 1200}, Rect(1920, -120, 2000, 1200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowMover::placeAttainable(c.target, c.size, area), c.expected);
    }
}

TEST_F(MoverTest, AWindowThatCannotShrinkIsVerifiedWhereItCanGoWithOneWrite) {
    window->setMinimumSize(Size{900, 600});
    // The right half of the main screen's usable area.
    move(Rect(720, 0, 720, 875), false, WindowDirection(WindowDirection::rightHalf));
    EXPECT_EQ(window->screenFrame(), Rect(540, 0, 900, 875));
    EXPECT_EQ(positionWrites(*window), 1);
    EXPECT_EQ(rig.log.count("Window position verification failed"), 0u);
}

TEST_F(MoverTest, AWindowThatGrowsWithTheFirstWriteIsMovedWhereItCanGoThen) {
    // As a maximised window does when it is restored for the move: it gets
    // its borders back, and its smallest frame grows by them.
    window->setMinimumSize(Size{900, 600});
    window->faults().beforeWrite = [this](const std::string&) {
        window->setMinimumSize(Size{910, 615});
        return AXError::success;
    };
    move(Rect(720, 0, 720, 875), false, WindowDirection(WindowDirection::rightHalf));
    EXPECT_EQ(window->screenFrame(), Rect(530, 0, 910, 875));
    EXPECT_EQ(positionWrites(*window), 2);
    EXPECT_EQ(rig.log.count("Window position verification failed"), 0u);
    EXPECT_DOUBLE_EQ(rig.elapsed(), 0);
}

TEST_F(MoverTest, AWindowSomeoneElseMovesWhileARetryWaitsIsLeftWhereTheyPutIt) {
    // The application applies writes late, so the first read-back misses;
    // during the wait the user drags the window away.
    window->faults().applyDelay = std::chrono::milliseconds(30);
    const Rect userFrame(900, 300, 400, 300);  // accessibility space
    window->driftAfter(std::chrono::milliseconds(40), userFrame);
    EXPECT_THROW(move(Rect(0, 0, 720, 875)), WindowMoveError);
    EXPECT_EQ(positionWrites(*window), 1);
    EXPECT_EQ(window->frame(), userFrame);
}

// A platform that reports a write done only once the application has
// answered it (its next frame) leaves the window to anyone meanwhile. A
// window the user moves, maximises or resizes during the last write's wait
// is theirs: the move neither places it again nor retries. One whose
// minimum grows with the write, as a window restored from maximised does,
// is placed where it can go then, unless the user has taken it over.
TEST_F(MoverTest, AWindowSomeoneElseChangesWhileAWriteWaitsForItsAnswerIsLeftToThem) {
    struct Case {
        const char* name;
        bool minimumGrows;
        std::optional<Rect> userFrame;  // accessibility space
    };
    const Case cases[] = {
        {"no one", false, std::nullopt},
        {"no one, the minimum grows", true, std::nullopt},
        {"moved", false, Rect(300, 300, 400, 300)},
        {"moved, the minimum grows", true, Rect(300, 300, 910, 615)},
        {"maximised", false, Rect(0, 25, 1440, 875)},
        {"maximised, the minimum grows", true, Rect(0, 25, 1440, 875)},
        {"made narrower where it stands", false, Rect(720, 25, 700, 875)},
    };
    // The right half of the main screen's usable area; 720 × 875 from
    // x 720, y 25 in accessibility space.
    const Rect target(720, 0, 720, 875);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowRig local;
        local.desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        sim::SimWindow& w = local.desk.addApplication("org.example.Editor").addWindow(Rect(100, 100, 500, 400));
        w.faults().answerWait = std::chrono::milliseconds(100);
        if (c.minimumGrows) {
            w.setMinimumSize(Size{700, 600});
            w.faults().beforeWrite = [&w](const std::string&) {
                w.setMinimumSize(Size{910, 615});
                return AXError::success;
            };
        }
        // Size, position and size again: the last write waits from 200 ms.
        if (c.userFrame) w.driftAfter(std::chrono::milliseconds(250), *c.userFrame);
        const auto move = [&] {
            local.mover.moveWindow(w.element(), target, 3, false, WindowDirection(WindowDirection::rightHalf),
                                   std::nullopt);
        };
        if (c.userFrame) {
            EXPECT_THROW(move(), WindowMoveError);
            EXPECT_EQ(w.frame(), *c.userFrame);
            EXPECT_EQ(positionWrites(w), 1);
        } else {
            move();
            EXPECT_EQ(w.screenFrame(), c.minimumGrows ? Rect(530, 0, 910, 875) : target);
            EXPECT_EQ(positionWrites(w), c.minimumGrows ? 2 : 1);
        }
    }
}

// The user snaps the window again while the first snap still works on it
// (its write failed, and it would write its frame once more).
TEST_F(MoverTest, AMoveUnderWayStopsWhenANewerOneOfTheSameWindowBegins) {
    int writes = 0;
    window->faults().beforeWrite = [&](const std::string&) {
        if (++writes > 1) return AXError::success;
        move(Rect(720, 0, 720, 875));
        return AXError::cannotComplete;
    };
    move(Rect(0, 0, 720, 875));
    EXPECT_EQ(window->screenFrame(), Rect(720, 0, 720, 875));
    EXPECT_EQ(rig.log.count("A newer move of the window was asked for"), 1u);
}

// Two snaps pressed in a row, the second finding its window first: the
// first, coming to the window after it, leaves the window alone.
TEST_F(MoverTest, AMoveAskedForBeforeOneThatHasBegunWritesNothing) {
    const std::uint64_t first = rig.mover.takeTurn();
    const std::uint64_t second = rig.mover.takeTurn();
    rig.mover.moveWindow(window->element(), Rect(0, 0, 720, 875), 3, false, std::nullopt, std::nullopt, second);
    const std::size_t writes = window->writes().size();
    rig.mover.moveWindow(window->element(), Rect(720, 0, 720, 875), 3, false, std::nullopt, std::nullopt, first);
    EXPECT_EQ(window->screenFrame(), Rect(0, 0, 720, 875));
    EXPECT_EQ(window->writes().size(), writes);

    // Another window's moves are not its.
    sim::SimWindow& other = rig.desk.addApplication("org.example.Viewer").addWindow(Rect(100, 100, 500, 400));
    rig.mover.moveWindow(other.element(), Rect(720, 0, 720, 875), 3, false, std::nullopt, std::nullopt, first);
    EXPECT_EQ(other.screenFrame(), Rect(720, 0, 720, 875));
}

// The older of two moves is held up between its own "still the latest?"
// check and its write reaching the platform (a busy machine preempts its
// task there), and the newer one is made meanwhile: the older write must
// not land after it.
TEST_F(MoverTest, AnOlderMoveHeldUpOnItsWayToTheWindowLeavesItToTheNewerOne) {
    testing::PreemptedAccessibility accessibility(rig.desk);
    AccessibilityElement element(accessibility, rig.desk, rig.log.service());
    WindowMover mover(element, rig.calculation, rig.screenDetection, rig.desk, rig.desk.scheduler(),
                      rig.log.service());
    const std::uint64_t older = mover.takeTurn();
    accessibility.beforeNextWrite = [&] {
        mover.moveWindow(window->element(), Rect(720, 0, 720, 875), 3, false, std::nullopt, std::nullopt);
    };
    mover.moveWindow(window->element(), Rect(0, 0, 720, 875), 3, false, std::nullopt, std::nullopt, older);
    EXPECT_EQ(window->screenFrame(), Rect(720, 0, 720, 875));
}

// The write that places a bottom-aligned window again after the dock
// changed yields to a newer move as well.
TEST_F(MoverTest, APlacementAfterADockChangeHeldUpOnItsWayLeavesTheWindowToTheNewerMove) {
    WindowRig local;
    local.desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 70, 1440, 805));  // a 70-point dock below
    sim::SimWindow& w = local.desk.addApplication("org.example.Editor").addWindow(Rect(100, 100, 500, 400));
    testing::PreemptedAccessibility accessibility(local.desk);
    AccessibilityElement element(accessibility, local.desk, local.log.service());
    WindowMover mover(element, local.calculation, local.screenDetection, local.desk, local.desk.scheduler(),
                      local.log.service());
    const WindowDirection bottom(WindowDirection::bottomHalf);
    const ScreenInfo screen = local.desk.screens()[0];
    const Rect target = local.calculation.calculate(bottom, element.getWindowInfo(w.element()), screen);
    const Rect newer(720, 0, 720, 875);
    // The dock hides while the window is first written.
    w.faults().beforeWrite = [&](const std::string& attribute) {
        if (attribute == ax::position && local.desk.screens()[0].visibleFrame.minY() != 0) {
            local.desk.setVisibleFrame(0, Rect(0, 0, 1440, 875));
        }
        return AXError::success;
    };
    // The newer move is made as the placement's first write is on its way.
    std::function<void()> meanwhile = [&] {
        if (!local.log.contains("Recalculating frame for bottom-aligned window after dock change")) {
            accessibility.beforeNextWrite = meanwhile;
            return;
        }
        mover.moveWindow(w.element(), newer, 3, false, std::nullopt, std::nullopt);
    };
    accessibility.beforeNextWrite = meanwhile;
    mover.moveWindow(w.element(), target, 3, true, bottom, screen);
    ASSERT_TRUE(local.log.contains("Recalculating frame for bottom-aligned window after dock change"));
    EXPECT_EQ(w.screenFrame(), newer);
}

TEST_F(MoverTest, AnApplicationThatIgnoresItsOwnMinimumStillFailsVerification) {
    window->setMinimumSize(Size{600, 400});
    window->faults().sizeFilter = [](Size s) { return Size{s.width - 30, s.height}; };
    EXPECT_THROW(move(Rect(0, 0, 720, 875)), WindowMoveError);
    EXPECT_EQ(positionWrites(*window), 3);
}

}  // namespace
}  // namespace quorvale
