// Tests of the simulated desktop: frames, result codes, scripted faults, window list, screens.
#include "platform/sim/sim_desktop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/notification_names.h"

namespace quorvale::sim {
namespace {

using ::testing::ElementsAre;

// Builds a fresh SimDesktop in each test, gives it screens, applications or windows, and checks
// what reads, writes, actions, quit requests and display queries answer. Requests go through the
// desk by element or pid, and their effect is then read from the window, the application or the
// lists the desk returns. Refusals, delays and drift are scripted beforehand on the window or
// application. Virtual time moves only when a test runs the desk's scheduler, so a delayed effect
// can be checked both before and after it lands.
AXError read(SimDesktop& d, const AXElement& e, const char* attribute, AXAttributeValue& out) {
    return d.copyAttributeValue(e, attribute, out);
}

TEST(SimDesktop, ReadsAndWritesWindowFramesInAccessibilitySpace) {
    SimDesktop desk;
    desk.addScreen(Rect(0, 0, 1440, 900));
    SimWindow& w = desk.addApplication("org.example.Editor").addWindow(Rect(0, 300, 800, 600));

    AXAttributeValue v;
    ASSERT_EQ(read(desk, w.element(), ax::position, v), AXError::success);
    // The accessibility position is the top left corner, measured downwards from the top of the
    // screen.
    EXPECT_EQ(std::get<Point>(*v.asWrapped()), (Point{0, 300}));
    // The same window measured from the bottom: 900 - (300 + 600) = 0.
    EXPECT_EQ(w.screenFrame(), Rect(0, 0, 800, 600));

    ASSERT_EQ(desk.setAttributeValue(w.element(), ax::size, Size{400, 500}), AXError::success);
    ASSERT_EQ(desk.setAttributeValue(w.element(), ax::position, Point{10, 20}), AXError::success);
    EXPECT_EQ(w.frame(), Rect(10, 20, 400, 500));
    // The record keeps the writes in the order they were made, so a test can check that size went
    // before position.
    ASSERT_EQ(w.writes().size(), 2u);
    EXPECT_EQ(w.writes()[0].attribute, ax::size);
    EXPECT_EQ(w.writes()[1].attribute, ax::position);
}

TEST(SimDesktop, AnswersThePlatformsResultCodes) {
    SimDesktop desk;
    desk.addScreen(Rect(0, 0, 1440, 900));
    SimApplication& app = desk.addApplication("org.example.Editor");
    SimWindow& w = app.addWindow(Rect(0, 0, 100, 100));
    // An attribute set to an empty value is supported but has nothing to give, which answers
    // noValue; one that was never set answers attributeUnsupported.
    w.setAttribute("AXDocument", AXAttributeValue());
    AXAttributeValue v;

    EXPECT_EQ(read(desk, w.element(), "AXNoSuchThing", v), AXError::attributeUnsupported);
    EXPECT_EQ(read(desk, w.element(), "AXDocument", v), AXError::noValue);
    w.setSupportsFullScreenAttribute(false);
    EXPECT_EQ(read(desk, w.element(), ax::fullScreen, v), AXError::attributeUnsupported);
    // The attribute is supported, but a Size is the wrong kind of value for a position.
    EXPECT_EQ(desk.setAttributeValue(w.element(), ax::position, Size{1, 1}), AXError::illegalArgument);

    app.setUnresponsive(AXError::cannotComplete);
    EXPECT_EQ(read(desk, w.element(), ax::position, v), AXError::cannotComplete);
    // Setting success ends the fault, so the next answers come from the window again.
    app.setUnresponsive(AXError::success);

    w.close();
    EXPECT_EQ(read(desk, w.element(), ax::position, v), AXError::invalidUIElement);

    // The application is still running here, so the error comes from the lost trust and not from a
    // stale element.
    desk.setTrusted(false);
    EXPECT_EQ(read(desk, app.element(), ax::windows, v), AXError::apiDisabled);
}

TEST(SimDesktop, FaultsRefuseClampDelayAndDrift) {
    SimDesktop desk;
    desk.addScreen(Rect(0, 0, 1440, 900));
    SimApplication& app = desk.addApplication("org.example.Editor");
    SimWindow& refusing = app.addWindow(Rect(0, 0, 300, 300));
    SimWindow& clamped = app.addWindow(Rect(0, 0, 300, 300));
    SimWindow& late = app.addWindow(Rect(0, 0, 300, 300));

    // The scripted error is returned and the write is dropped, leaving the frame as it was.
    refusing.faults().positionWriteError = AXError::cannotComplete;
    EXPECT_EQ(desk.setAttributeValue(refusing.element(), ax::position, Point{50, 50}), AXError::cannotComplete);
    EXPECT_EQ(refusing.frame(), Rect(0, 0, 300, 300));

    clamped.setMinimumSize(Size{400, 200});
    // The filter runs after the minimum size: a width of 100 is raised to 400, then cut to 370.
    // The other way round it would end at 400.
    clamped.faults().sizeFilter = [](Size s) { return Size{s.width - 30, s.height}; };
    EXPECT_EQ(desk.setAttributeValue(clamped.element(), ax::size, Size{100, 500}), AXError::success);
    EXPECT_EQ(clamped.frame().size, (Size{370, 500}));

    // The write answers success at once, while the frame changes only after 0.2 virtual seconds; a
    // caller that reads back straight away sees the old origin.
    late.faults().applyDelay = fromSeconds(0.2);
    EXPECT_EQ(desk.setAttributeValue(late.element(), ax::position, Point{70, 80}), AXError::success);
    EXPECT_EQ(late.frame().origin, (Point{0, 0}));
    desk.scheduler().runUntilIdle();
    EXPECT_EQ(late.frame().origin, (Point{70, 80}));
    EXPECT_DOUBLE_EQ(desk.scheduler().elapsedSeconds(), 0.2);

    // The drift is counted from now, at 0.2 seconds, so it is due at 2.2. Advancing 1.9 reaches
    // 2.1 and changes nothing; the next 0.1 brings it.
    late.driftAfter(fromSeconds(2), Rect(5, 5, 10, 10));
    desk.scheduler().advance(1.9);
    EXPECT_EQ(late.frame(), Rect(70, 80, 300, 300));
    desk.scheduler().advance(0.1);
    EXPECT_EQ(late.frame(), Rect(5, 5, 10, 10));
}

TEST(SimDesktop, WindowServerListsVisibleWindowsFrontToBack) {
    SimDesktop desk;
    desk.addScreen(Rect(0, 0, 1440, 900));
    SimApplication& editor = desk.addApplication("org.example.Editor", "Editor");
    SimApplication& hidden = desk.addApplication("org.example.Hidden");
    SimWindow& back = editor.addWindow(Rect(0, 0, 10, 10), "back");
    SimWindow& front = editor.addWindow(Rect(0, 0, 20, 20), "front");
    hidden.addWindow(Rect(0, 0, 30, 30));
    // Neither the window of a hidden application nor a minimized window may appear in the list
    // below.
    hidden.setHidden(true);
    SimWindow& minimized = editor.addWindow(Rect(0, 0, 40, 40));
    minimized.setMinimized(true);

    auto titles = [&] {
        std::vector<std::string> out;
        const auto windows = desk.onScreenWindows();
        for (const auto& e : *windows) out.push_back(e.title);
        return out;
    };
    EXPECT_THAT(titles(), ElementsAre("front", "back"));
    // Raising a window changes the stacking and also makes it the application's focused window.
    ASSERT_EQ(desk.performAction(back.element(), ax::raiseAction), AXError::success);
    EXPECT_THAT(titles(), ElementsAre("back", "front"));

    AXAttributeValue focused;
    ASSERT_EQ(desk.copyAttributeValue(editor.element(), ax::focusedWindow, focused), AXError::success);
    EXPECT_EQ(*focused.asElement(), back.element());
    EXPECT_EQ((*desk.onScreenWindows())[0].ownerName, "Editor");
    (void)front;
}

TEST(SimDesktop, ActivationMakesAnApplicationFrontmostAndIsAnnounced) {
    SimDesktop desk;
    SimApplication& a = desk.addApplication("org.example.A");
    SimApplication& b = desk.addApplication("org.example.B");
    std::vector<std::string> activated;
    auto token = desk.notifications().addObserver(notification_names::applicationActivated, [&](const Notification& n) {
        activated.push_back(n.objectAs<RunningApplication>()->bundleIdentifier);
    });
    // The first application added is frontmost without being activated.
    EXPECT_EQ(desk.frontmostApplication()->pid, a.pid());
    EXPECT_TRUE(desk.activate(b.pid()));
    EXPECT_EQ(desk.frontmostApplication()->pid, b.pid());
    EXPECT_THAT(activated, ElementsAre("org.example.B"));
}

TEST(SimDesktop, PressingAWindowsCloseButtonClosesThatWindowAlone) {
    SimDesktop desk;
    SimApplication& app = desk.addApplication("org.example.Editor");
    SimWindow& kept = app.addWindow(Rect(0, 0, 100, 100));
    SimWindow& closed = app.addWindow(Rect(0, 0, 100, 100));
    // Both windows get a button, so the press has to find the window its button belongs to.
    kept.addCloseButton();
    const AXElement button = closed.addCloseButton();

    AXAttributeValue v;
    ASSERT_EQ(read(desk, closed.element(), "AXCloseButton", v), AXError::success);
    // Guards the dereference on the next line.
    ASSERT_NE(v.asElement(), nullptr);
    EXPECT_EQ(*v.asElement(), button);
    ASSERT_EQ(read(desk, button, ax::subrole, v), AXError::success);
    EXPECT_EQ(*v.asString(), "AXCloseButton");
    // The button is a valid element that takes a press, so raising it is refused as an action and
    // not as an element.
    EXPECT_EQ(desk.performAction(button, ax::raiseAction), AXError::actionUnsupported);

    ASSERT_EQ(desk.performAction(button, ax::pressAction), AXError::success);
    // The application answers the request in a task of its own.
    EXPECT_FALSE(closed.isClosed());
    // Closing waits for the scheduler, so code that checks right after the press still finds the
    // window open.
    desk.scheduler().advance(0.1);
    EXPECT_TRUE(closed.isClosed());
    EXPECT_FALSE(kept.isClosed());
    EXPECT_THAT(app.windows(), ElementsAre(&kept));
}

TEST(SimDesktop, ApplicationsAnswerAPoliteRequestToQuitAsScripted) {
    struct Case {
        const char* name;
        // How long after the request the application quits: zero means within the call, no value
        // means never.
        std::optional<Duration> quitAfter;
        bool runningRightAfter;
        bool runningAfterOneSecond;
    };
    const Case cases[] = {
        {"quits at once", Duration::zero(), false, false},
        {"takes its time", fromSeconds(0.5), true, false},
        {"refuses", std::nullopt, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimDesktop desk;
        SimApplication& app = desk.addApplication("org.example.A");
        app.addWindow(Rect(0, 0, 100, 100));
        app.answerTerminateRequests(c.quitAfter);
        // Looks the application up by pid in the list of running ones, as the object itself is
        // still used after it has quit.
        auto isRunning = [&] {
            for (const RunningApplication& r : desk.runningApplications()) {
                if (r.pid == app.pid()) return true;
            }
            return false;
        };
        // The answer says that the request was delivered, not that the application quit: it is
        // true for the refusing one too.
        EXPECT_TRUE(desk.terminate(app.pid()));
        EXPECT_EQ(app.terminateRequests(), 1);
        // No scheduler runs before this check, so quitting at once must happen inside terminate.
        EXPECT_EQ(isRunning(), c.runningRightAfter);
        desk.scheduler().advance(1.0);
        EXPECT_EQ(isRunning(), c.runningAfterOneSecond);
        // The windows go when the application does, and stay when it refuses.
        EXPECT_EQ(app.windows().empty(), !c.runningAfterOneSecond);
    }
    SimDesktop desk;
    // No process has this pid, so there is nobody to ask.
    EXPECT_FALSE(desk.terminate(4242));
}

TEST(SimDesktop, DisplaysAreListedInTopLeftFormAndChangesAreAnnounced) {
    SimDesktop desk;
    int changes = 0;
    auto token = desk.notifications().addObserver(notification_names::screenParametersChanged,
                                                  [&](const Notification&) { ++changes; });
    desk.addScreen(Rect(0, 0, 1440, 900));
    desk.addScreen(Rect(0, 900, 1920, 1080));  // above the primary
    // One announcement for each screen added.
    EXPECT_EQ(changes, 2);
    EXPECT_THAT(*desk.activeDisplays(), ElementsAre(1u, 2u));
    EXPECT_EQ(desk.mainDisplayId(), 1u);
    // Screens are added with y going up from the bottom of the primary and listed with y going
    // down from its top: 900 - (900 + 1080) = -1080.
    EXPECT_EQ(desk.displayBounds(2), Rect(0, -1080, 1920, 1080));

    // The failure is used up by one query, which hands back the text; the query after it succeeds.
    desk.failNextDisplayQuery("illegal argument");
    std::string error;
    EXPECT_FALSE(desk.activeDisplays(&error));
    EXPECT_EQ(error, "illegal argument");
    EXPECT_TRUE(desk.activeDisplays());
}

}  // namespace
}  // namespace quorvale::sim
