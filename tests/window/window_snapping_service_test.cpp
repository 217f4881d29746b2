// Tests of snapping the focused window: which application, bottom positions, gaps, failures.
#include "window/window_snapping_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/scheduler.h"
#include "support/window_rig.h"
#include "window/window_errors.h"

namespace quorvale {
namespace {

using testing::WindowRig;

// A 1440 × 900 main screen with its bar and dock, an editor with one window,
// and this program's own entry.
struct SnappingTest : ::testing::Test {
    WindowRig rig;
    sim::SimApplication* self = nullptr;
    sim::SimApplication* editor = nullptr;
    sim::SimWindow* window = nullptr;

    void SetUp() override {
        rig.desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        self = &rig.desk.addApplication("com.quorvale.Quorvale", "Quorvale", ActivationPolicy::accessory);
        rig.desk.setSelf(*self);
        editor = &rig.desk.addApplication("org.example.Editor", "Editor");
        window = &editor->addWindow(Rect(100, 100, 500, 400));
    }

    // Snapping goes on in scheduled work after the call returns, so the scheduler is run dry
    // before a test looks at the window or the log.
    void snap(const SnapPosition& position) {
        rig.snapping.snap(position);
        rig.desk.scheduler().runUntilIdle();
    }
};

TEST_F(SnappingTest, SnapsTheFocusedWindowOfTheFrontmostApplication) {
    rig.desk.setFrontmost(*editor);
    snap(SnapPosition::leftHalf);
    // Screen space has its origin at the bottom left: 1440 / 2 = 720 points wide and the usable
    // 875 high from y 0, which leaves 25 points free at the top.
    EXPECT_EQ(window->screenFrame(), Rect(0, 0, 720, 875));
    EXPECT_TRUE(rig.log.contains("Snapped to leftHalf on Screen#1"));
    EXPECT_EQ(rig.layoutLock.stops, 1);
}

TEST_F(SnappingTest, WithThisProgramFrontmostTheLastOtherApplicationIsMeant) {
    sim::SimWindow& settings = self->addWindow(Rect(300, 300, 600, 400), "Settings");
    rig.desk.setFrontmost(*editor);
    // The order matters: the editor has to be in front before this program is, so that it is the
    // last other application when the snap comes.
    rig.desk.setFrontmost(*self);
    snap(SnapPosition::rightHalf);
    EXPECT_EQ(window->screenFrame(), Rect(720, 0, 720, 875));
    EXPECT_EQ(settings.frame(), Rect(300, 300, 600, 400));
    EXPECT_TRUE(rig.log.contains("Frontmost app is Quorvale — using last active app"));
}

TEST_F(SnappingTest, AnApplicationActiveBeforeTheProgramStartedIsMeantFromItsOwnWindow) {
    rig.desk.setFrontmost(*editor);
    // Started now, with the editor in front and no activation to come.
    WindowControl started{rig.desktop, rig.defaults, rig.layoutLock, rig.log.service()};
    // Must run while the editor is still in front; it is how the new service learns of an
    // application whose activation it did not see.
    started.snapping.noteActiveApplication();
    self->addWindow(Rect(300, 300, 600, 400), "Settings");
    rig.desk.setFrontmost(*self);
    started.snapping.snap(SnapPosition::leftHalf);
    rig.desk.scheduler().runUntilIdle();
    EXPECT_EQ(window->screenFrame(), Rect(0, 0, 720, 875));
}

TEST_F(SnappingTest, NothingMovesWhenThereIsNoOtherApplicationToActOn) {
    struct Case {
        const char* name;
        bool editorQuits;
    };
    for (const Case c : {Case{"right after launch", false}, Case{"the remembered application quit", true}}) {
        SCOPED_TRACE(c.name);
        // A rig of its own for each case, so that neither the remembered application nor the log
        // lines of the first case can satisfy the second.
        WindowRig local;
        local.desk.addScreen(Rect(0, 0, 1440, 900));
        auto& me = local.desk.addApplication("com.quorvale.Quorvale", "Quorvale", ActivationPolicy::accessory);
        local.desk.setSelf(me);
        auto& other = local.desk.addApplication("org.example.Editor");
        sim::SimWindow& w = other.addWindow(Rect(10, 10, 300, 300));
        if (c.editorQuits) {
            // Brought to the front first so that it is remembered, then ended, which leaves the
            // service with a remembered application that is gone.
            local.desk.setFrontmost(other);
            other.terminate();
        }
        local.desk.setFrontmost(me);
        local.snapping.snap(SnapPosition::leftHalf);
        local.desk.scheduler().runUntilIdle();
        EXPECT_TRUE(local.log.contains("No target application found"));
        EXPECT_TRUE(local.log.contains("No frontmost window found"));
        EXPECT_TRUE(w.writes().empty());
    }
}

// The positions run one after the other on the same window, each starting from where the last one
// left it. A third of 875 is 291.67: the bottom third comes out 291 high, while the top third
// starts at 583 and is 292 high, so that it ends exactly at 875.
TEST_F(SnappingTest, BottomPositionsMoveBottomAlignedAndFullscreenMaximizes) {
    rig.desk.setFrontmost(*editor);
    struct Case {
        SnapPosition position;
        bool bottomAligned;
        Rect expected;
    };
    const Case cases[] = {
        {SnapPosition::bottomThird, true, Rect(0, 0, 1440, 291)},
        {SnapPosition::topThird, false, Rect(0, 583, 1440, 292)},
        {SnapPosition::fullscreen, false, Rect(0, 0, 1440, 875)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position.description());
        snap(c.position);
        EXPECT_EQ(window->screenFrame(), c.expected);
        EXPECT_TRUE(rig.log.contains(std::string("Moving window with isBottomAligned: ") +
                                     (c.bottomAligned ? "true" : "false")));
    }
    EXPECT_TRUE(rig.log.contains("Converting position fullscreen to direction"));
}

TEST_F(SnappingTest, TheLayoutGapInsetsInnerEdges) {
    rig.desk.setFrontmost(*editor);
    rig.defaults.setDouble("layoutSpacing", 10);
    snap(SnapPosition::leftHalf);
    // Half of the gap comes off the one inner edge, 720 − 10 / 2 = 715; the edges along the
    // screen's border keep their place.
    EXPECT_EQ(window->screenFrame(), Rect(0, 0, 715, 875));
}

TEST_F(SnappingTest, AFailedReadStillStopsLayoutLockAndIsLoggedAsAnError) {
    rig.desk.setFrontmost(*editor);
    // The focused-window read works; every read of the window itself fails.
    window->faults().readError = AXError::cannotComplete;
    snap(SnapPosition::leftHalf);
    EXPECT_EQ(rig.layoutLock.stops, 1);
    EXPECT_TRUE(rig.log.contains("Error snapping window: Failed to get window information"));
}

TEST_F(SnappingTest, SnapWindowWithoutAWindowFailsBeforeLookingAtScreens) {
    // snapWindow hands its failure to the caller as an exception, where snap logs it. FAIL() ends
    // the test if nothing is thrown.
    try {
        rig.snapping.snapWindow(std::nullopt, SnapPosition::leftHalf);
        FAIL();
    } catch (const WindowSnappingError& e) {
        EXPECT_EQ(e.kind(), WindowSnappingError::Case::noFrontmostWindow);
    }
    EXPECT_TRUE(rig.log.contains("Window is nil"));
    // Differs from the failed read above, which counts one stop: with no window to act on, layout
    // lock is left alone.
    EXPECT_EQ(rig.layoutLock.stops, 0);
}

// The editor does have a window, yet none is focused; the snap fails and does not fall back to
// that window. The same code is logged twice, once for the failed look-up and once by the snap
// that gave up.
TEST_F(SnappingTest, AnApplicationWithoutAFocusedWindowIsAnAccessibilityFailure) {
    editor->setFocusedWindow(nullptr);
    rig.desk.setFrontmost(*editor);
    snap(SnapPosition::leftHalf);
    EXPECT_TRUE(rig.log.contains("Failed to get focused window: -25212"));
    EXPECT_TRUE(rig.log.contains("Error snapping window: Failed to get accessibility attribute: -25212"));
}

TEST_F(SnappingTest, SnapWindowReturnsTheFrameReadBack) {
    window->faults().positionFilter = [](Point p) { return Point{p.x + 1, p.y}; };  // within tolerance
    // The window is passed in directly, so no application needs to be in front. Asked for x 0, it
    // lands on 1, and the returned frame holds that 1 and not the computed target.
    const Rect frame = rig.snapping.snapWindow(window->element(), SnapPosition::leftHalf);
    EXPECT_EQ(frame, Rect(1, 0, 720, 875));
}

// Three displays of different sizes side by side, centred on one line so
// that they form one row in display order: A (main), B, C.
struct DisplayMoveTest : ::testing::Test {
    WindowRig rig;
    sim::SimWindow* window = nullptr;
    void SetUp() override {
        rig.desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));            // A
        // The vertical centres agree: A 900 / 2 = 450, B −90 + 1080 / 2 = 450, C 90 + 720 / 2 =
        // 450. C, given no second rectangle, is usable in full.
        rig.desk.addScreen(Rect(1440, -90, 1920, 1080), Rect(1440, -90, 1920, 1055));  // B
        rig.desk.addScreen(Rect(3360, 90, 1280, 720));                                 // C
        auto& editor = rig.desk.addApplication("org.example.Editor");
        window = &editor.addWindow(Rect(0, 0, 100, 100));
        rig.desk.setFrontmost(editor);
    }

    // Within a pixel of `expected` on each side, as the moves round.
    void expectWindowAt(const Rect& expected) const {
        const Rect actual = window->screenFrame();
        EXPECT_NEAR(actual.x(), expected.x(), 1.0);
        EXPECT_NEAR(actual.y(), expected.y(), 1.0);
        EXPECT_NEAR(actual.width(), expected.width(), 1.0);
        EXPECT_NEAR(actual.height(), expected.height(), 1.0);
    }
};

TEST_F(DisplayMoveTest, NextAndPreviousWrapAroundAndKeepTheRelativeFrame) {
    struct Case {
        const char* name;
        Rect start;  // screen space
        bool next;
        Rect expected;
    };
    // Each side keeps its share of the usable area. In the first row 720 of 1440 is a half, so 960
    // of B's 1920, and 875 of 875 becomes all of 1055. In the last row the window covers 960 × 600
    // of B against 960 × 520 of C, and B is taken as its display; 600 × 875 / 1055 gives the
    // height 497.630 and (10 + 90) × 875 / 1055 the y 82.938.
    const Case cases[] = {
        {"left half of A to B", Rect(0, 0, 720, 875), true, Rect(1440, -90, 960, 1055)},
        {"next after C wraps to A", Rect(3360, 90, 640, 720), true, Rect(0, 0, 720, 875)},
        {"previous before A wraps to C", Rect(0, 0, 720, 875), false, Rect(3360, 90, 640, 720)},
        {"a window as large as B is capped to C", Rect(1440, -90, 1920, 1055), true, Rect(3360, 90, 1280, 720)},
        // Reaching 960 points past B's right edge: the full width of A, and
        // kept on A instead of half off it.
        {"a window reaching past its display stays on the target", Rect(2400, 10, 1920, 600), false,
         Rect(0, 82.938, 1440, 497.630)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->setScreenFrame(c.start);
        if (c.next) {
            rig.snapping.moveToNextDisplay();
        } else {
            rig.snapping.moveToPreviousDisplay();
        }
        rig.desk.scheduler().runUntilIdle();
        expectWindowAt(c.expected);
    }
}

TEST_F(DisplayMoveTest, AWindowLargerThanItsProportionalFrameStaysInsideTheTarget) {
    // Previous display of B is A (1440 × 875 usable): the proportional frame
    // is smaller than the window can go.
    window->setMinimumSize(Size{1202, 725});
    // The window fills the top right corner of B: 718 + 1202 = 1920 and 330 + 725 = 1055. On A its
    // proportional frame would be about 901.5 × 601.3 at (538.5, 273.7); at its real size it would
    // reach x 1740.5 and y 998.7 from there, so it has to be pulled back in.
    window->setScreenFrame(Rect(1440 + 718, -90 + 330, 1202, 725));
    rig.snapping.moveToPreviousDisplay();
    rig.desk.scheduler().runUntilIdle();
    const Rect actual = window->screenFrame();
    EXPECT_EQ(actual.size, (Size{1202, 725}));
    EXPECT_GE(actual.minX(), 0);
    EXPECT_LE(actual.maxX(), 1440);
    EXPECT_GE(actual.minY(), 0);
    EXPECT_LE(actual.maxY(), 875);
    EXPECT_FALSE(rig.log.contains("Error moving window to previous display"));
}

// The snapping service over the rig's window control whose first look-up
// of the focused window is answered late, as by an application busy when
// the key comes.
class LateFirstLookUp : public WindowSnappingService {
public:
    LateFirstLookUp(WindowRig& rig, Duration delay)
        : WindowSnappingService(rig.mover, rig.screenDetection, rig.control.snappingElement,
                                rig.desktop.accessibility, rig.desktop.applications, rig.desktop.notifications,
                                rig.desktop.scheduler, rig.defaults, rig.layoutLock, rig.log.service()),
          scheduler_(rig.desktop.scheduler),
          delay_(delay) {}

    AXElement focusedWindow() override {
        if (!answeredLate_) {
            // Set before the sleep: a look-up that comes in while the first one waits must go
            // straight through, or the second command would be held up as well.
            answeredLate_ = true;
            scheduler_.sleepFor(delay_);
        }
        return WindowSnappingService::focusedWindow();
    }

private:
    Scheduler& scheduler_;
    Duration delay_;
    bool answeredLate_ = false;
};

// Of a snap and a display move pressed one right after the other, the
// second wins whichever finds its window first: the first, coming to the
// window after the second has begun, leaves it alone.
TEST_F(DisplayMoveTest, OfASnapAndADisplayMovePressedInARowTheSecondWinsThoughTheFirstFindsItsWindowLast) {
    struct Case {
        const char* name;
        bool displayMoveFirst;
        Rect expected;
    };
    const Case cases[] = {
        {"display move, then snap", true, Rect(720, 0, 720, 875)},
        {"snap, then display move", false, Rect(1440, -90, 960, 1055)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts on the left half of A, so that a mix of both commands has a frame of its own: a
        // snap after the display move had taken effect would end at x 1440 + 960 = 2400, and so
        // would a move of the already snapped window.
        window->setScreenFrame(Rect(0, 0, 720, 875));
        LateFirstLookUp snapping(rig, fromSeconds(0.2));
        if (c.displayMoveFirst) {
            snapping.moveToNextDisplay();
            snapping.snap(SnapPosition::rightHalf);
        } else {
            snapping.snap(SnapPosition::rightHalf);
            snapping.moveToNextDisplay();
        }
        rig.desk.scheduler().runUntilIdle();
        expectWindowAt(c.expected);
    }
}

TEST(ProportionalFrame, ScalesCapsAndKeepsTheFrameInsideTheTarget) {
    const Rect a(0, 0, 1440, 875);
    const Rect b(1440, 0, 1920, 1055);
    // The arguments are the window's frame, the source area and the target area. This is the bare
    // calculation without a window, so the tolerances below are far tighter than the pixel allowed
    // to the moves above.
    EXPECT_EQ(WindowSnappingService::proportionalFrame(Rect(0, 0, 720, 875), a, b), Rect(1440, 0, 960, 1055));
    const Rect moved = WindowSnappingService::proportionalFrame(Rect(2400, 100, 1920, 600), b, a);
    EXPECT_DOUBLE_EQ(moved.width(), 1440);
    EXPECT_NEAR(moved.height(), 497.630331, 1e-5);
    EXPECT_DOUBLE_EQ(moved.x(), 0);  // would be 720, half off the display, without the clamp
    EXPECT_NEAR(moved.y(), 82.938388, 1e-5);
    // A source of zero width: the left edge, the full width.
    EXPECT_EQ(WindowSnappingService::proportionalFrame(Rect(5, 0, 10, 875), Rect(0, 0, 0, 875), b),
              Rect(1440, 0, 1920, 1055));
}

TEST(DisplayMoveOneScreen, OnlyLogsAndLeavesTheWindow) {
    WindowRig rig;
    rig.desk.addScreen(Rect(0, 0, 1440, 900));
    auto& editor = rig.desk.addApplication("org.example.Editor");
    sim::SimWindow& w = editor.addWindow(Rect(10, 10, 300, 300));
    rig.desk.setFrontmost(editor);
    // With one display the direction makes no difference. The call returns the frame as it stands,
    // and gives up before it writes to the window or stops layout lock.
    const Rect frame = rig.snapping.moveFocusedWindowToDisplay(true);
    EXPECT_EQ(frame, w.screenFrame());
    EXPECT_TRUE(w.writes().empty());
    EXPECT_TRUE(rig.log.contains("Only one display detected, cannot move to adjacent display"));
    EXPECT_EQ(rig.layoutLock.stops, 0);
}

}  // namespace
}  // namespace quorvale
