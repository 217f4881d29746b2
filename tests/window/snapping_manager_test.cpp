// Tests of drag-to-snap on the simulated desktop: scripted drags on virtual time, debounces, cancelling, drags given up, conflicts, settings.
#include "window/snapping_manager.h"

#include <gtest/gtest.h>

#include "platform/hot_keys.h"
#include "platform/sim/sim_modifier_monitor.h"
#include "platform/sim/sim_mouse_events.h"
#include "support/window_rig.h"
#include "window/footprint_window.h"
#include "window/window_lookup.h"

namespace quorvale {
namespace {

using testing::WindowRig;

// One 1920 × 1080 screen with a 25-point bar on top, an editor window whose
// title bar the pointer grabs, and drag-to-snap with its footprint.
struct DragToSnapTest : ::testing::Test {
    // Comes first because the members below are built from its desktop and scheduler, and must be
    // gone before it is.
    WindowRig rig;
    // Runs on the desktop's scheduler, so key events share the virtual time of the mouse and the
    // timers.
    sim::SimModifierMonitor modifiers{rig.desk.scheduler()};
    sim::SimMouseEvents mouse{rig.desk, modifiers};
    // Belongs to the simulated desktop, and the fixture only points to it. It stays null until
    // SetUp.
    sim::SimWindow* window = nullptr;
    std::unique_ptr<WindowLookup> lookup;
    // Declared before the manager, which holds a reference to it, so that at the end the manager
    // is destroyed first.
    std::unique_ptr<FootprintWindow> footprint;
    std::unique_ptr<SnappingManager> manager;
    // Where the pointer was last put. dragTo moves the window by the distance from here.
    Point pointer;

    // The visible frame ends at 1055, which leaves the 25 points of the bar above it. The window's
    // top edge is at 300 + 600 = 900, so the default grab at y = 890 is 10 points below it.
    void SetUp() override {
        rig.desk.addScreen(Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1055));
        auto& editor = rig.desk.addApplication("org.example.Editor", "Editor");
        window = &editor.addWindow(Rect(0, 0, 800, 600));
        window->setScreenFrame(Rect(600, 300, 800, 600));
        rig.desk.setFrontmost(editor);
        rig.desk.setMainScreen(0);
        // The desktop fills four of the lookup's roles at once, hence the repeated argument.
        lookup = std::make_unique<WindowLookup>(rig.desk, rig.desk, rig.desk, rig.desk, rig.log.service());
    }
    // What is still scheduled runs while the manager exists, and only then is the manager
    // destroyed.
    void TearDown() override {
        rig.desk.scheduler().runUntilIdle();
        manager.reset();
    }

    // The manager reads its settings when it is built, so a test stores them before this call.
    // Inside a loop, a new call gives each case a manager and a footprint with no state from the
    // case before.
    SnappingManager& make() {
        footprint = std::make_unique<FootprintWindow>(rig.desk.scheduler());
        manager = std::make_unique<SnappingManager>(SnappingManagerParts{
            .scheduler = rig.desk.scheduler(),
            .screens = rig.desk,
            .mouse = mouse,
            .modifiers = modifiers,
            .lookup = *lookup,
            .element = rig.element,
            .calculationService = rig.calculation,
            .windowMover = rig.mover,
            .footprint = *footprint,
            .defaults = rig.defaults,
            .logger = rig.log.service(),
        });
        return *manager;
    }

    // Ten milliseconds of virtual time let a frame read come back, yet are short beside the delays
    // of the snap and the debounce.
    void settle() { rig.desk.scheduler().advance(0.01); }
    // Grabs the title bar.
    void down(Point p = {1000, 890}) {
        // Remembered so that the first dragTo measures its distance from the grab.
        pointer = p;
        mouse.down(p);
        settle();
    }
    // The window manager moves the window with the pointer, then the drag event comes.
    // Without `settleAfter`, the drag step's frame read is still out.
    void dragTo(Point p, bool settleAfter = true) {
        const Rect f = window->screenFrame();
        // The window keeps its offset from the pointer. A drag from (1000, 890) to (960, 540)
        // moves it by (-40, -350), from (600, 300) to (560, -50).
        window->setScreenFrame(Rect(f.x() + p.x - pointer.x, f.y() + p.y - pointer.y, f.width(), f.height()));
        pointer = p;
        mouse.drag(p);
        if (settleAfter) settle();
    }
    // Releases at the remembered position, which a direct mouse.drag does not change.
    void up() {
        mouse.up(pointer);
        settle();
    }
    // The state tells what is displayed, and also how it got there or is going away.
    const FootprintWindow::State& shown() const { return footprint->state.get(); }
};

// Half of the visible frame and not of the screen, so the height is 1055 and the bar stays free.
const Rect kLeftHalf(0, 0, 960, 1055);

// Follows a whole snap along its timeline. The release moves the window, the footprint stays for
// another 0.3 s and fades for 0.2 s, and after that the manager is ready again.
TEST_F(DragToSnapTest, ADragWithTheModifierIntoAZoneShowsTheFootprintThereAndSnapsOnRelease) {
    make();
    modifiers.press(modifier::command);
    down();
    EXPECT_TRUE(rig.log.contains("Found window under cursor on first attempt"));
    // The frame is taken at the press, before any drag step, because later steps are compared with
    // it to see whether the window moves.
    EXPECT_EQ(manager->initialWindowRect(), Rect(600, 300, 800, 600));

    // The way leads through the middle of the screen first, so that the next step leaves one zone
    // and enters another.
    dragTo({960, 540});
    EXPECT_TRUE(manager->windowMoving());
    ASSERT_TRUE(manager->currentSnapArea());
    EXPECT_EQ(manager->currentSnapArea()->directional, Directional::center);
    dragTo({100, 540});
    ASSERT_TRUE(manager->currentSnapArea());
    EXPECT_EQ(manager->currentSnapArea()->directional, Directional::left);
    EXPECT_TRUE(shown().onScreen);
    EXPECT_EQ(shown().frame, kLeftHalf);
    // A footprint was already up for the center zone, so it glides over to the new place.
    EXPECT_EQ(shown().motion, FootprintWindow::Motion::glide);
    EXPECT_TRUE(rig.log.contains("Leaving snap area: Center"));
    EXPECT_TRUE(rig.log.contains("Entering snap area: Left"));

    up();
    // With the 0.01 s inside up() this is 0.11 s after the release: the window is in place and the
    // footprint is still waiting.
    rig.desk.scheduler().advance(0.1);
    EXPECT_EQ(window->screenFrame(), kLeftHalf);
    EXPECT_TRUE(rig.log.contains("Successfully snapped window to Left"));
    EXPECT_TRUE(shown().onScreen) << "the footprint stays for 0.3 s after the snap";
    // Now at 0.41 s, past the wait of 0.3 s, the fade has begun. Another 0.2 s ends it.
    rig.desk.scheduler().advance(0.3);
    EXPECT_EQ(shown().motion, FootprintWindow::Motion::fadeOut);
    rig.desk.scheduler().advance(0.2);
    EXPECT_FALSE(shown().onScreen);
    EXPECT_FALSE(manager->isPerformingSnap());
    EXPECT_TRUE(rig.log.contains("Snap operation completed and state reset"));
}

// Staying in a zone must not show the footprint again, or each small movement would restart it.
TEST_F(DragToSnapTest, TwoStepsInOneZoneShowTheFootprintOnceAndLeavingEveryZoneHidesIt) {
    make();
    modifiers.press(modifier::command | modifier::shift);  // extra modifiers do not matter
    down();
    dragTo({100, 540});
    dragTo({110, 560});
    EXPECT_EQ(rig.log.linesContaining("Showing footprint for Left").size(), 1u);
    // Goes out in steps of 50, 30 and 40 points. A long jump such as the 390 points in the
    // conflict table would count as a fast movement toward the edge.
    dragTo({60, 540});
    dragTo({30, 540});
    dragTo({-10, 540});  // off every screen, slowly enough to be no flick
    EXPECT_TRUE(rig.log.contains("Leaving snap area: Left"));
    EXPECT_TRUE(rig.log.contains("Hiding footprint"));
    EXPECT_FALSE(manager->currentSnapArea());
    EXPECT_EQ(shown().motion, FootprintWindow::Motion::fadeOut);
}

// The release of the key must act by itself, without waiting for another drag event.
TEST_F(DragToSnapTest, ReleasingTheModifierWhileAFootprintShowsCancelsTheSnap) {
    make();
    modifiers.press(modifier::command);
    down();
    dragTo({100, 540});
    ASSERT_TRUE(shown().onScreen);
    modifiers.release(modifier::command);
    settle();
    EXPECT_TRUE(rig.log.contains("Modifier key released (global), canceling snap"));
    EXPECT_FALSE(manager->currentSnapArea());
    EXPECT_EQ(shown().motion, FootprintWindow::Motion::fadeOut);
    // The button is still down and the pointer still in the zone, but with the key up this step
    // must not bring the zone back.
    dragTo({110, 545});
    EXPECT_FALSE(manager->currentSnapArea()) << "no footprint while the modifier is up";
    // Taken after the last drag step, since a cancelled snap leaves the window where the hand
    // dropped it.
    const Rect before = window->screenFrame();
    up();
    rig.desk.scheduler().advance(1.0);
    EXPECT_EQ(window->screenFrame(), before);
    EXPECT_FALSE(shown().onScreen);
    EXPECT_FALSE(rig.log.contains("Snapping window to"));
}

// Some window managers start no title-bar drag while a modifier is held that
// they have no binding for: the user presses it once the window moves.
TEST_F(DragToSnapTest, TheModifierMayComeAtAnyMomentOfTheDragAndTheOneHeldAtTheReleaseDecides) {
    struct Case {
        const char* name;
        // A lambda that captures nothing converts to this plain pointer, so the fixture is handed
        // over as a parameter.
        void (*drag)(DragToSnapTest&);
        bool snaps;
    };
    for (const Case& c : {
             Case{"pressed once the window moves",
                  [](DragToSnapTest& t) {
                      t.down();
                      t.dragTo({800, 700});
                      t.modifiers.press(modifier::command);
                      t.dragTo({400, 600});
                      t.dragTo({100, 540});
                  },
                  true},
             Case{"pressed while the pointer rests in the zone",
                  [](DragToSnapTest& t) {
                      t.down();
                      t.dragTo({400, 600});
                      t.dragTo({100, 540});
                      t.modifiers.press(modifier::command);
                      t.settle();
                      // One point is enough: the step need not enter the zone anew after the key
                      // was pressed.
                      t.dragTo({101, 540});
                  },
                  true},
             Case{"pressed, let go of and pressed again",
                  [](DragToSnapTest& t) {
                      t.down();
                      t.dragTo({400, 600});
                      t.modifiers.press(modifier::command);
                      t.dragTo({100, 540});
                      t.modifiers.release(modifier::command);
                      t.settle();
                      // No drag step follows, so this press alone has to bring the zone back.
                      t.modifiers.press(modifier::command);
                      t.settle();
                  },
                  true},
             Case{"pressed during the drag, let go of before the release",
                  [](DragToSnapTest& t) {
                      t.down();
                      t.dragTo({400, 600});
                      t.modifiers.press(modifier::command);
                      t.dragTo({100, 540});
                      t.modifiers.release(modifier::command);
                      t.settle();
                  },
                  false},
             Case{"pressed during a drag that does not move the window",
                  [](DragToSnapTest& t) {
                      t.down();
                      // Sent past dragTo on purpose: the pointer moves and the window does not, as
                      // when something inside the window is dragged.
                      t.mouse.drag({900, 800});
                      t.modifiers.press(modifier::command);
                      t.settle();
                      t.mouse.drag({100, 540});
                      t.settle();
                  },
                  false},
         }) {
        // An earlier case may have snapped or moved the window, and the default grab expects it
        // here.
        window->setScreenFrame(Rect(600, 300, 800, 600));
        make();
        rig.log.clear();
        c.drag(*this);
        EXPECT_EQ(bool(manager->currentSnapArea()), c.snaps) << c.name;
        // A footprint that fades out is still on screen, so visible alone does not mean that a
        // snap is being offered.
        EXPECT_EQ(shown().onScreen && shown().motion != FootprintWindow::Motion::fadeOut, c.snaps) << c.name;
        const Rect dropped = window->screenFrame();
        up();
        rig.desk.scheduler().advance(0.1);
        // When the case does not snap, the window must be exactly where the drag left it.
        EXPECT_EQ(window->screenFrame(), c.snaps ? kLeftHalf : dropped) << c.name;
        modifiers.release(modifier::command);
        // Lets fades and timers of this case run out before make() replaces the footprint and the
        // manager.
        rig.desk.scheduler().runUntilIdle();
    }
}

// Window managers give their move up on Escape and put the window back
// where it began, the button still down; some can be told to by other means.
TEST_F(DragToSnapTest, EscapeOrAMoveTheWindowManagerGaveUpEndsTheDragWithoutASnap) {
    struct Case {
        const char* name;
        void (*drag)(DragToSnapTest&);
        // The log line that tells which of the two causes ended the drag.
        const char* line;
        // Whether the footprint may still show until the release.
        bool seenAtRelease = false;
    };
    // The lambdas below capture nothing and so cannot use this name, which is why they repeat its
    // numbers.
    const Rect start(600, 300, 800, 600);
    for (const Case& c : {
             Case{"Escape over a zone, the window manager moving the window on",
                  [](DragToSnapTest& t) {
                      t.modifiers.press(modifier::command);
                      t.down();
                      t.dragTo({100, 540});
                      t.mouse.escape();
                      t.settle();
                      // The window follows the pointer again with the modifier held, and still the
                      // zone must not come back in this drag.
                      t.dragTo({110, 545});
                  },
                  "Escape pressed during drag, canceling snap"},
             Case{"Escape typed into one of the program's own windows",
                  [](DragToSnapTest& t) {
                      t.modifiers.press(modifier::command);
                      t.down();
                      t.dragTo({100, 540});
                      // The argument marks a key press that goes to the program's own windows,
                      // which must end the drag just the same.
                      t.mouse.escape(true);
                      t.settle();
                  },
                  "Escape pressed during drag, canceling snap"},
             Case{"Escape before the modifier is pressed",
                  [](DragToSnapTest& t) {
                      t.down();
                      t.dragTo({800, 700});
                      t.mouse.escape();
                      // The modifier comes after Escape, and a drag once given up stays so until
                      // the next press.
                      t.modifiers.press(modifier::command);
                      t.dragTo({400, 600});
                      t.dragTo({100, 540});
                  },
                  "Escape pressed during drag, canceling snap"},
             Case{"Escape while a drag step is still out",
                  [](DragToSnapTest& t) {
                      t.modifiers.press(modifier::command);
                      t.down();
                      t.dragTo({400, 600});
                      // Leaves the frame read of this step unanswered. Its answer arrives after
                      // Escape and must not set the zone again.
                      t.dragTo({100, 540}, false);
                      t.mouse.escape();
                      t.settle();
                  },
                  "Escape pressed during drag, canceling snap"},
             Case{"the window put back, the pointer moving on",
                  [](DragToSnapTest& t) {
                      t.modifiers.press(modifier::command);
                      t.down();
                      t.dragTo({100, 540});
                      // The window is back at its start while the pointer is 900 points to the
                      // left of the grab, so it cannot be the hand that brought it there.
                      t.window->setScreenFrame(Rect(600, 300, 800, 600));
                      t.mouse.drag({90, 545});
                      t.settle();
                      t.mouse.drag({100, 540});
                      t.settle();
                  },
                  "Window back where the drag began, canceling snap"},
             Case{"the window put back after the last drag step",
                  [](DragToSnapTest& t) {
                      t.modifiers.press(modifier::command);
                      t.down();
                      t.dragTo({100, 540});
                      // No drag event follows, so the manager notices only at the release. Until
                      // then zone and footprint are still present, hence the last argument of this
                      // case.
                      t.window->setScreenFrame(Rect(600, 300, 800, 600));
                  },
                  "Window back where the drag began, canceling snap", true},
         }) {
        window->setScreenFrame(start);
        make();
        rig.log.clear();
        c.drag(*this);
        EXPECT_EQ(bool(manager->currentSnapArea()), c.seenAtRelease) << c.name;
        EXPECT_EQ(shown().onScreen && shown().motion != FootprintWindow::Motion::fadeOut, c.seenAtRelease) << c.name;
        // A drag that was given up removes its watchers at once, not just when the button comes
        // up.
        if (!c.seenAtRelease) {
            EXPECT_EQ(modifiers.installedCount(), 0u) << c.name << ": the keys are still watched";
            EXPECT_EQ(mouse.installedCount(), 2u) << c.name << ": Escape is still watched";
        }
        const Rect dropped = window->screenFrame();
        up();
        rig.desk.scheduler().advance(1.0);
        EXPECT_EQ(window->screenFrame(), dropped) << c.name;
        EXPECT_FALSE(rig.log.contains("Successfully snapped")) << c.name;
        // Checked after the release because the last case does not log its line before that.
        EXPECT_TRUE(rig.log.contains(c.line)) << c.name;
        EXPECT_FALSE(shown().onScreen) << c.name;
        EXPECT_FALSE(manager->isPerformingSnap()) << c.name;
        modifiers.release(modifier::command);
        rig.desk.scheduler().runUntilIdle();

        // The next drag is drag-to-snap's again.
        window->setScreenFrame(start);
        // The same manager is used again, to show that giving up one drag leaves nothing behind
        // that blocks the next.
        modifiers.press(modifier::command);
        down();
        dragTo({100, 540});
        up();
        rig.desk.scheduler().advance(0.1);
        EXPECT_EQ(window->screenFrame(), kLeftHalf) << c.name << ": the next drag";
        modifiers.release(modifier::command);
        rig.desk.scheduler().runUntilIdle();
    }
}

// A hand may bring the window back to where the drag found it, and a window
// manager may hold it there at a screen edge while the pointer pushes on.
TEST_F(DragToSnapTest, AWindowBackWhereTheDragFoundItWithThePointerNearByOrAnEscapeAfterTheReleaseStillSnaps) {
    struct Case {
        const char* name;
        void (*drag)(DragToSnapTest&);
        // Sends Escape between the release and the end of the snap.
        bool escapeAfterRelease = false;
    };
    for (const Case& c : {
             Case{"brought back to the very place by the hand",
                  [](DragToSnapTest& t) {
                      t.down();
                      t.dragTo({900, 800});
                      // Back at the grab point, so the window is at exactly (600, 300) again. Here
                      // the pointer returned with it, and the drag goes on.
                      t.dragTo({1000, 890});
                      t.dragTo({400, 600});
                      t.dragTo({100, 540});
                  }},
             Case{"held where it was while the pointer pushes on",
                  [](DragToSnapTest& t) {
                      t.down();
                      t.dragTo({900, 800});
                      t.window->setScreenFrame(Rect(600, 300, 800, 600));
                      // Only 20 points from the grab, which is near enough for the window to be
                      // held at an edge. The position is set by hand, so that the next dragTo
                      // measures from here.
                      t.pointer = {1020, 890};
                      t.mouse.drag(t.pointer);
                      t.settle();
                      t.dragTo({400, 600});
                      t.dragTo({100, 540});
                  }},
             Case{"Escape after the release",
                  [](DragToSnapTest& t) {
                      t.down();
                      t.dragTo({100, 540});
                  },
                  true},
         }) {
        window->setScreenFrame(Rect(600, 300, 800, 600));
        make();
        rig.log.clear();
        modifiers.press(modifier::command);
        c.drag(*this);
        ASSERT_TRUE(manager->currentSnapArea()) << c.name;
        up();
        // The release has settled by now and the snap is decided, so the key has no drag left to
        // cancel.
        if (c.escapeAfterRelease) mouse.escape();
        rig.desk.scheduler().advance(0.1);
        EXPECT_EQ(window->screenFrame(), kLeftHalf) << c.name;
        // The cancelling lines for Escape, for the modifier and for a window put back share these
        // words, so one search covers them.
        EXPECT_FALSE(rig.log.contains("canceling snap")) << c.name;
        modifiers.release(modifier::command);
        rig.desk.scheduler().runUntilIdle();
    }
}

// The watchers come with the press and go with the release, whether the drag snaps or not. When
// the feature is switched off a press installs none.
TEST_F(DragToSnapTest, TheModifierKeysAreWatchedOnlyWhileTheButtonIsDown) {
    make();
    EXPECT_EQ(modifiers.installedCount(), 0u);
    down();
    EXPECT_EQ(modifiers.installedCount(), 1u);
    dragTo({400, 600});
    up();
    EXPECT_EQ(modifiers.installedCount(), 0u) << "a drag without the modifier";
    modifiers.press(modifier::command);
    down();
    dragTo({100, 540});
    up();
    EXPECT_EQ(modifiers.installedCount(), 0u) << "a drag that snaps";
    // Lets the snap and its delays pass, so that the press further down is ignored for being
    // switched off and not for coming too soon.
    rig.desk.scheduler().runUntilIdle();
    EXPECT_EQ(window->screenFrame(), kLeftHalf);
    manager->setEnabled(false);
    down();
    EXPECT_EQ(modifiers.installedCount(), 0u) << "switched off";
}

// The backend holds the release back for 50 ms (a window manager still
// grabbing the pointer); the user lets go of the modifier around it.
TEST_F(DragToSnapTest, AModifierLetGoOfJustAfterTheButtonLeavesTheSnapToTheRelease) {
    struct Case {
        const char* name;
        // Lets go of the key while the button is still down, which is a real cancel and the
        // counterpart of the other two cases.
        bool modifierFirst;
        // Adds a drag step whose frame read is unanswered when the button goes up.
        bool stepStillOut;
        bool snaps;
    };
    for (const Case& c : {Case{"button, then modifier", false, false, true},
                          Case{"button, then modifier, a drag step still out", false, true, true},
                          Case{"modifier, then button", true, false, false}}) {
        window->setScreenFrame(Rect(600, 300, 800, 600));
        make();
        rig.log.clear();
        modifiers.press(modifier::command);
        down();
        dragTo({100, 540});
        ASSERT_TRUE(shown().onScreen) << c.name;
        if (c.stepStillOut) dragTo({110, 545}, false);
        // Read after the unfinished step, which has already moved the window.
        const Rect dropped = window->screenFrame();
        if (c.modifierFirst) {
            modifiers.release(modifier::command);
            settle();
        }
        // The button counts as up at once, but its event comes 50 ms later. The modifier's release
        // below falls into that gap.
        mouse.upDeliveredAfter(std::chrono::milliseconds(50), pointer);
        EXPECT_FALSE(mouse.leftButtonDown()) << c.name;
        modifiers.release(modifier::command);
        settle();
        // Only 10 ms have passed, so the release event has not arrived. The zone has to survive
        // until it does.
        EXPECT_EQ(bool(manager->currentSnapArea()), c.snaps) << c.name << ": the zone stays for the release";
        // Goes past the 50 ms, so the late release is delivered and the snap carried out.
        rig.desk.scheduler().advance(0.1);
        EXPECT_EQ(window->screenFrame(), c.snaps ? kLeftHalf : dropped) << c.name;
        EXPECT_EQ(rig.log.contains("Successfully snapped window to Left"), c.snaps) << c.name;
        // The line appears only where the button was already up when the key was let go.
        EXPECT_EQ(rig.log.contains("after mouse up, leaving the snap to it"), c.snaps) << c.name;
        rig.desk.scheduler().runUntilIdle();
    }
}

// Two separate reasons to do nothing: first the modifier is missing while the window moves, then
// the modifier is held while the window stays.
TEST_F(DragToSnapTest, DragsWithoutTheModifierOrThatNeverMoveTheWindowDoNothing) {
    make();
    down();
    dragTo({100, 540});
    up();
    EXPECT_FALSE(rig.log.contains("Looking for window")) << "no window is looked for without the modifier";
    EXPECT_FALSE(shown().onScreen);
    EXPECT_FALSE(rig.log.contains("Snapping window to"));

    // A click with the modifier, then a drag that leaves the window where it is.
    modifiers.press(modifier::command);
    const Rect before = window->screenFrame();
    down({1000, 890});
    // Sent straight to the mouse, because dragTo would move the window along.
    mouse.drag({100, 540});
    settle();
    up();
    rig.desk.scheduler().runUntilIdle();
    // The pointer went far, but what counts as moving is a change of the window's frame.
    EXPECT_FALSE(manager->windowMoving());
    EXPECT_FALSE(shown().onScreen);
    EXPECT_EQ(window->screenFrame(), before);
}

// Presses and releases shortly after a snap are ignored, even when the snap failed. A press is
// refused 0.2 s after it and a release at 0.4 s, while a press at 0.51 s is accepted.
TEST_F(DragToSnapTest, TheMouseIsDebouncedAroundASnapThatFailedAtOnce) {
    make();
    // Position and size both fail to be written, so no part of the move can succeed.
    window->faults().positionWriteError = AXError::cannotComplete;
    window->faults().sizeWriteError = AXError::cannotComplete;
    modifiers.press(modifier::command);
    down();
    dragTo({100, 540});
    up();
    // up() lets 0.01 s pass after the release, which is taken off again to get the moment of the
    // snap.
    const double snapped = rig.elapsed() - 0.01;
    EXPECT_TRUE(rig.log.contains("Failed to snap window: "));
    EXPECT_TRUE(rig.log.contains("Snap operation failed but state reset"));
    // After a failure there is no wait of 0.3 s as there is after a snap that worked.
    EXPECT_EQ(shown().motion, FootprintWindow::Motion::fadeOut) << "the footprint goes at once";

    rig.log.clear();
    // Advances to exactly 0.2 s after the snap. The mouse is used directly from here on, since the
    // fixture's down() and up() would add their own 0.01 s.
    rig.desk.scheduler().advance(snapped + 0.2 - rig.elapsed());
    mouse.down({1000, 890});
    EXPECT_TRUE(rig.log.contains("Ignoring mouse down too soon after last snap (0.2s)"));
    rig.desk.scheduler().advance(0.2);
    mouse.up({1000, 890});
    EXPECT_TRUE(rig.log.contains("Ignoring mouse up too soon after last snap (0.4s)"));
    rig.desk.scheduler().advance(0.11);
    // The first press of the test may have left the same line, so the log is emptied to make sure
    // that this one wrote it.
    rig.log.clear();
    mouse.down({1000, 890});
    EXPECT_TRUE(rig.log.contains("Mouse down detected"));
}

// Five failed searches are logged: the first attempt and four retries, all within 0.6 s.
TEST_F(DragToSnapTest, AWindowSearchThatFindsNothingRetriesFourTimes) {
    make();
    modifiers.press(modifier::command);
    // Closed before the press, so the search finds nothing from the first attempt on.
    window->close();
    mouse.down({1000, 890});
    rig.desk.scheduler().advance(0.6);
    EXPECT_EQ(rig.log.linesContaining("Failed to find any window under cursor").size(), 5u);
    EXPECT_TRUE(rig.log.contains("Failed to find window under cursor after multiple attempts"));
    EXPECT_TRUE(rig.log.contains("No window found under cursor after retries"));
    EXPECT_FALSE(manager->windowElement());
}

// An absent value, a text and a negative number all give the default 0x100000, which is also
// written back. Zero is a valid setting and is kept, so it must not be mistaken for a missing one.
TEST_F(DragToSnapTest, SettingsAreReadWithTheirDefaultsAndStoredBySetters) {
    struct Case {
        const char* name;
        std::optional<Json> stored;
        std::uint64_t modifiers;
    };
    for (const Case& c : {Case{"absent", std::nullopt, 0x100000}, Case{"a text", Json("command"), 0x100000},
                          Case{"negative", Json(-3), 0x100000}, Case{"control and command", Json(0x140000), 0x140000},
                          Case{"empty", Json(0), 0}}) {
        // Building the manager stores the modifiers it settled on, so without this the case with
        // no stored value would find those of the round before.
        rig.defaults.removeObject(SnappingManager::snapModifiersKey);
        if (c.stored) rig.defaults.setObject(SnappingManager::snapModifiersKey, *c.stored);
        SnappingManager& m = make();
        EXPECT_TRUE(m.enabled()) << c.name;
        EXPECT_TRUE(m.avoidSystemConflicts()) << c.name;
        EXPECT_EQ(m.snapModifiers(), std::optional<std::uint64_t>(c.modifiers)) << c.name;
        EXPECT_EQ(rig.defaults.integer(SnappingManager::snapModifiersKey), static_cast<std::int64_t>(c.modifiers))
            << c.name;
        EXPECT_TRUE(m.eventMonitorRunning()) << c.name;
        EXPECT_FALSE(m.modifierMonitorsInstalled()) << c.name << ": nothing watches the keys until a press";
    }
    // The switch is only read with its default and not written back, unlike the modifiers.
    EXPECT_FALSE(rig.defaults.dictionaryRepresentation().contains(SnappingManager::enabledKey));

    SnappingManager& m = make();
    m.setEnabled(false);
    m.setAvoidSystemConflicts(false);
    // No value removes the key, which is different from storing 0, the empty set.
    m.setSnapModifiers(std::nullopt);
    EXPECT_FALSE(rig.defaults.boolValue(SnappingManager::enabledKey));
    EXPECT_FALSE(rig.defaults.boolValue(SnappingManager::avoidSystemConflictsKey));
    EXPECT_FALSE(rig.defaults.dictionaryRepresentation().contains(SnappingManager::snapModifiersKey));
    EXPECT_FALSE(m.eventMonitorRunning());
    // Switching off takes away the mouse watchers as well, so that nothing of the feature keeps
    // listening.
    EXPECT_EQ(mouse.installedCount(), 0u);
    EXPECT_TRUE(rig.log.contains("Drag-to-snap disabled"));
    EXPECT_TRUE(rig.log.contains("Avoid system conflicts set to: false"));
}

// With no key required there is none to watch, so a press installs no modifier monitor and an
// ordinary drag shows and snaps.
TEST_F(DragToSnapTest, WithAnEmptyModifierSetEveryLeftButtonDragSnaps) {
    // Stored before make(), because the manager takes the setting over when it is built.
    rig.defaults.setInteger(SnappingManager::snapModifiersKey, 0);
    make();
    down();
    EXPECT_EQ(modifiers.installedCount(), 0u);
    dragTo({100, 540});
    up();
    rig.desk.scheduler().advance(0.1);
    EXPECT_EQ(window->screenFrame(), kLeftHalf);
}

// A window manager that flips to the next workspace when a dragged window
// reaches an outer edge puts the pointer and the window at the opposite edge
// in one step: the user is still heading for the edge they reached.
TEST_F(DragToSnapTest, AWarpOfThePointerAcrossTheDesktopKeepsTheZoneTheUserWasHeadingFor) {
    make();
    modifiers.press(modifier::command);
    down();
    // Reaches the edge in steps of 40, 30 and 25 points, slowly enough not to be taken for a fast
    // movement toward it.
    for (const Point p : {Point{100, 540}, Point{60, 540}, Point{30, 540}, Point{5, 540}}) dragTo(p);
    ASSERT_TRUE(manager->currentSnapArea());
    ASSERT_EQ(manager->currentSnapArea()->directional, Directional::left);

    // From x = 5 to x = 1915 in one step, which is the 1910 points in the log line below.
    dragTo({1915, 540});
    EXPECT_TRUE(rig.log.contains("Pointer warped by (1910.0, 0.0)"));
    ASSERT_TRUE(manager->currentSnapArea()) << "the warp took the footprint away";
    EXPECT_EQ(manager->currentSnapArea()->directional, Directional::left);
    // Pushed on to the left, then back a little: from the edge the warp came from.
    dragTo({1880, 545});
    dragTo({1890, 545});
    // By its position alone x = 1890 is in the right zone, which begins at 1286.4. The left zone
    // holds only because the warp is remembered.
    ASSERT_TRUE(manager->currentSnapArea());
    EXPECT_EQ(manager->currentSnapArea()->directional, Directional::left);
    EXPECT_EQ(shown().frame, kLeftHalf);

    up();
    rig.desk.scheduler().advance(0.1);
    EXPECT_EQ(window->screenFrame(), kLeftHalf);
}

// Each row is a single pointer step and the gesture it must be taken for. Speed matters at the
// edges: 990 points to the right are a conflict, 30 are not. The stage strip needs a longer way
// along the side, so 60 points count and 40 do not. Steps to the same height of 1065 differ by
// their start, 1050 or 1057.
TEST_F(DragToSnapTest, ConflictsWithTheDesktopsOwnGesturesAreRecognised) {
    struct Case {
        const char* name;
        Point from, to;
        // Also decides the expected answer: a row without a line expects no conflict.
        const char* line;  // null: no conflict
    };
    for (const Case& c : {
             Case{"fast toward the right edge", {900, 500}, {1890, 500}, "Detected fast movement toward screen edge"},
             Case{"slow near the right edge", {1860, 500}, {1890, 510}, nullptr},
             Case{"fast toward the left edge", {400, 500}, {10, 500}, "Detected fast movement toward screen edge"},
             Case{"fast down to the bottom edge", {900, 400}, {900, 40}, "Detected fast movement toward screen edge"},
             Case{"push into the top", {900, 1050}, {900, 1065}, "Detected potential Mission Control activation"},
             Case{"slow at the top: menu bar", {900, 1057}, {900, 1065}, "Detected potential menu bar interaction"},
             Case{"anywhere above the menu-bar line", {300, 1070}, {310, 1060}, "Detected potential menu bar interaction"},
             Case{"stage strip on the left", {10, 400}, {10, 460}, "Detected potential Stage Manager interaction"},
             Case{"stage strip on the right", {1905, 400}, {1905, 460}, "Detected potential Stage Manager interaction"},
             Case{"too short for the stage strip", {10, 400}, {10, 440}, nullptr},
             Case{"first step of a drag", {0, 0}, {1890, 1070}, nullptr},
             Case{"middle of the screen", {900, 500}, {960, 540}, nullptr},
         }) {
        // The round before switched the setting off, which was stored. Removing it brings back the
        // default, which is on.
        rig.defaults.removeObject(SnappingManager::avoidSystemConflictsKey);
        SnappingManager& m = make();
        rig.log.clear();
        // Sets the start of the step directly, so one call is judged without a real drag. A start
        // of (0, 0) counts as having no earlier position, which keeps the first step of a drag
        // from looking like a huge jump.
        m.setLastMouseLocationForTesting(c.from);
        m.detectSystemConflict(c.to);
        EXPECT_EQ(m.potentialSystemConflict(), c.line != nullptr) << c.name;
        if (c.line) {
            EXPECT_TRUE(rig.log.contains(c.line)) << c.name;
        }
        m.setAvoidSystemConflicts(false);
        // With the setting off, the next check must also clear a conflict that was found before.
        m.detectSystemConflict(c.to);
        EXPECT_FALSE(m.potentialSystemConflict()) << c.name;
    }
}

// A conflict suspends the snap for the step that caused it and does not end the drag as Escape
// does.
TEST_F(DragToSnapTest, AConflictDuringADragHidesTheFootprintUntilTheNextStep) {
    make();
    modifiers.press(modifier::command);
    down();
    dragTo({100, 540});
    ASSERT_TRUE(manager->currentSnapArea());
    // y = 1070 is above the visible frame, which ends at 1055, so the step is taken for a gesture
    // of the desktop although the point is in a zone.
    dragTo({100, 1070});
    EXPECT_TRUE(rig.log.contains("Potential conflict with macOS detected, avoiding snap"));
    EXPECT_FALSE(manager->currentSnapArea());
    // Back in the left zone with button and modifier still held, so the zone returns without a new
    // press.
    dragTo({120, 540});
    EXPECT_TRUE(manager->currentSnapArea());
}

}  // namespace
}  // namespace quorvale
