// Tests of the window probes: listing, counting and waiting for windows, tolerances and the placement profiles.
#include "restore/window_probes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/sim/sim_desktop.h"
#include "support/log_capture.h"
#include "workspaces/workspace_service.h"

namespace quorvale {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using AppType = ApplicationProfile::AppType;

// Drives the window probes against a simulated desktop whose clock moves only in simulated time,
// so waits of several seconds can be checked to fractions of a second. A test adds applications
// and windows, may schedule a change with desk.at, calls a probe, and then compares the returned
// windows, the time used or the captured log. Time is never reset within a test, so a later
// measurement subtracts the reading taken before it. The placement profiles need no desktop and
// are tested as a plain table.
struct WindowProbesTest : ::testing::Test {
    sim::SimDesktop desk;
    testing::LogCapture log;
    // Declared after desk and log because its initialiser takes both; members are built in the
    // order they are declared. The one desk fills the first two parameters.
    WindowProbes probes{desk, desk, desk.scheduler(), log.service()};

    double elapsed() { return desk.scheduler().elapsedSeconds(); }
};

// The list comes back with the window added last in front, so first precedes second although it
// was created after it. The floating panel is dropped because the editor also has standard
// windows.
TEST_F(WindowProbesTest, ListsTheStandardWindowsWhenThereAreAnyElseEveryWindow) {
    sim::SimApplication& editor = desk.addApplication("org.example.Editor");
    sim::SimWindow& second = editor.addWindow(Rect(0, 0, 400, 300));
    sim::SimWindow& panel = editor.addWindow(Rect(0, 0, 200, 100));
    sim::SimWindow& first = editor.addWindow(Rect(0, 0, 400, 300));
    panel.setAttribute(ax::subrole, "AXFloatingWindow");
    EXPECT_THAT(probes.findAllWindowElements(editor.pid(), "org.example.Editor"),
                ElementsAre(first.element(), second.element()));

    // Neither window here is a standard one: one is a dialog and the other has no subrole value.
    // The probe then falls back to listing both, and a missing subrole is not logged as an error.
    sim::SimApplication& tool = desk.addApplication("org.example.Tool");
    sim::SimWindow& dialog = tool.addWindow(Rect(0, 0, 300, 200));
    sim::SimWindow& sheet = tool.addWindow(Rect(0, 0, 300, 200));
    dialog.setAttribute(ax::subrole, "AXDialog");
    sheet.setAttribute(ax::subrole, AXAttributeValue());  // no value
    EXPECT_THAT(probes.findAllWindowElements(tool.pid(), "org.example.Tool"),
                ElementsAre(sheet.element(), dialog.element()));
    EXPECT_THAT(log.lines(), IsEmpty());
}

TEST_F(WindowProbesTest, AnUnreadableWindowListIsEmptyAndOnlyRealFailuresAreLogged) {
    struct Case {
        const char* name;
        AXError unresponsive;     // the whole application answers this
        bool absentList;          // or its window list has no value
        bool logs;
    };
    const Case cases[] = {
        {"busy application", AXError::cannotComplete, false, true},
        {"unsupported list", AXError::attributeUnsupported, false, false},
        {"no list", AXError::success, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        sim::SimApplication& app = desk.addApplication("org.example.App");
        app.addWindow(Rect(0, 0, 300, 200));
        if (c.unresponsive != AXError::success) app.setUnresponsive(c.unresponsive);
        if (c.absentList) app.setAttribute(ax::windows, AXAttributeValue());
        EXPECT_THAT(probes.findAllWindowElements(app.pid(), "org.example.App"), IsEmpty());
        if (c.logs) {
            // The number at the end is the numeric value of AXError::cannotComplete. The whole
            // line is compared, so a change to its wording or to the PID breaks this test.
            EXPECT_THAT(log.messages(WorkspaceService::serviceName),
                        ElementsAre("[findAllWindowElements] Error getting window list for org.example.App (PID: " +
                                    std::to_string(app.pid()) + "): -25204"));
        } else {
            EXPECT_THAT(log.lines(), IsEmpty());
        }
        // Ends this round's application, since the next round adds another one under the same
        // bundle id.
        app.terminate();
    }
}

// The Finder has three windows here, but the one titled Desktop has no close button and is not
// counted, which leaves two. The editor's windows have no close button either and still count.
TEST_F(WindowProbesTest, CountsOnlyTheFindersRealWindowsAndReturnsAsSoonAsThereAreEnough) {
    sim::SimApplication& finder = desk.addApplication("com.apple.finder", "Finder");
    finder.addWindow(Rect(0, 0, 1440, 900), "Desktop");  // no close button
    for (int i = 0; i < 2; ++i) finder.addWindow(Rect(0, 0, 600, 400)).setAttribute("AXCloseButton", AXElement{1, 7});
    sim::SimApplication& editor = desk.addApplication("org.example.Editor");
    editor.addWindow(Rect(0, 0, 400, 300));  // windows of other applications count without one
    editor.addWindow(Rect(0, 0, 400, 300));

    EXPECT_EQ(probes.waitForRealWindowCount("com.apple.finder", 2, 5.0, 0.1).size(), 2u);
    EXPECT_EQ(probes.waitForRealWindowCount("org.example.Editor", 2, 5.0, 0.1).size(), 2u);
    // Exactly zero: both calls found enough windows at their first reading and used none of the 5
    // s they were allowed.
    EXPECT_EQ(elapsed(), 0.0);
}

TEST_F(WindowProbesTest, WaitsForAWindowThatAppearsAndGivesUpWithTheLastReading) {
    sim::SimApplication& editor = desk.addApplication("org.example.Editor");
    editor.addWindow(Rect(0, 0, 400, 300));
    // The second window appears during the wait. With readings 0.1 s apart, the one at 1.2 s
    // already sees it, so the call returns then and not at the 5 s limit.
    desk.at(fromSeconds(1.2), [&] { editor.addWindow(Rect(0, 0, 400, 300)); });
    EXPECT_EQ(probes.waitForRealWindowCount("org.example.Editor", 2, 5.0, 0.1).size(), 2u);
    EXPECT_NEAR(elapsed(), 1.2, 1e-9);

    const double before = elapsed();
    // Three windows never come, so the call uses its full 0.5 s and hands back the two it found.
    // Callers must check the size, as a time-out is not reported in any other way here.
    EXPECT_EQ(probes.waitForRealWindowCount("org.example.Editor", 3, 0.5, 0.1).size(), 2u);
    EXPECT_NEAR(elapsed() - before, 0.5, 1e-9);
    // A time-out of zero still takes its one reading.
    EXPECT_EQ(probes.waitForRealWindowCount("org.example.Editor", 3, 0.0, 0.1).size(), 2u);
    EXPECT_THAT(probes.waitForRealWindowCount("org.example.Gone", 1, 0.0, 0.1), IsEmpty());
}

TEST_F(WindowProbesTest, WaitsForLaunchedApplicationsToShowAWindow) {
    sim::SimApplication& ready = desk.addApplication("org.example.Ready");
    ready.addWindow(Rect(0, 0, 400, 300));
    sim::SimApplication& slow = desk.addApplication("org.example.Slow");
    desk.at(fromSeconds(0.75), [&] { slow.addWindow(Rect(0, 0, 400, 300)); });
    struct Case {
        std::vector<std::string> ids;
        double takes;
    };
    // The order of the rows matters, as they share one clock. The second row ends at 0.1 s, so the
    // third starts there, reads every 0.1 s and first sees the window due at 0.75 s at 0.8 s,
    // which makes 0.7 s. A window that is already open still costs one interval, and an
    // application that never starts costs the whole 2 s.
    const Case cases[] = {
        {{}, 0.0},
        {{"org.example.Ready", "org.example.Ready"}, 0.1},
        {{"org.example.Ready", "org.example.Slow"}, 0.7},  // its window comes at 0.75 s
        {{"org.example.NeverStarted"}, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ids.size());
        const double before = elapsed();
        probes.waitForAppsReady(c.ids, 2.0, 0.1);
        EXPECT_NEAR(elapsed() - before, c.takes, 1e-6);
    }
}

TEST_F(WindowProbesTest, FramesMatchWithinTwoPointsPerCoordinate) {
    sim::SimWindow& window = desk.addApplication("org.example.Editor").addWindow(Rect(100, 50, 400, 300));
    struct Case {
        double dx, dy;
        bool matches;
    };
    // The limit itself still matches: an expected x of 102 against a window at 100 is accepted,
    // 102.01 is not. The last row is off in y alone, which is enough to fail.
    for (const Case c : {Case{2.0, 0, true}, Case{-2.0, 2.0, true}, Case{2.01, 0, false}, Case{0, -2.5, false}}) {
        SCOPED_TRACE(::testing::Message() << c.dx << ", " << c.dy);
        EXPECT_EQ(probes.positionMatches(window.element(), 100 + c.dx, 50 + c.dy, 2.0), c.matches);
        EXPECT_EQ(probes.sizeMatches(window.element(), 400 + c.dx, 300 + c.dy, 2.0), c.matches);
    }
    // Once the attributes cannot be read, even the exact frame counts as no match.
    window.faults().readError = AXError::cannotComplete;
    EXPECT_FALSE(probes.positionMatches(window.element(), 100, 50, 2.0));
    EXPECT_FALSE(probes.sizeMatches(window.element(), 400, 300, 2.0));
}

TEST_F(WindowProbesTest, WaitsForAWindowToLeaveMinimisedUpToItsLimit) {
    sim::SimWindow& window = desk.addApplication("org.example.Editor").addWindow(Rect(0, 0, 400, 300));
    probes.waitUntilNotMinimized(window.element(), 1.5);
    EXPECT_EQ(elapsed(), 0.0);

    window.setMinimized(true);
    desk.at(fromSeconds(0.12), [&] { window.setMinimized(false); });
    probes.waitUntilNotMinimized(window.element(), 1.5);
    // The window is restored at 0.12 s, but the wait notices it at its next reading, at 0.15 s. A
    // different polling step could move this number.
    EXPECT_NEAR(elapsed(), 0.15, 1e-9);

    window.setMinimized(true);
    const double before = elapsed();
    probes.waitUntilNotMinimized(window.element(), 1.5);
    EXPECT_NEAR(elapsed() - before, 1.5, 1e-9);
}

// A missing id and an unrecognised one get the same profile. The Finder has values of its own
// among the native applications, while com.apple.finder.helper gets those of TextEdit, so the
// Finder's entry must match the whole id and not just its beginning.
TEST(ApplicationProfiles, FollowTheFirstListThatNamesTheApplication) {
    struct Case {
        std::optional<std::string> id;
        ApplicationProfile profile;
        const char* label;
    };
    const Case cases[] = {
        {std::nullopt, {AppType::unknown, 0.02, true, 2}, "Unknown"},
        {"com.microsoft.VSCode.insiders", {AppType::electron, 0.03, true, 3}, "Electron App"},
        {"com.google.Chrome.canary", {AppType::webBrowser, 0.025, true, 2}, "Web Browser"},
        {"com.jetbrains.intellij", {AppType::javaApp, 0.035, true, 3}, "Java App"},
        {"com.apple.finder", {AppType::native, 0.02, true, 2}, "Native macOS"},
        {"com.apple.finder.helper", {AppType::native, 0.015, false, 1}, "Native macOS"},
        {"com.apple.TextEdit", {AppType::native, 0.015, false, 1}, "Native macOS"},
        {"org.gnome.TextEditor", {AppType::unknown, 0.02, true, 2}, "Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.value_or("(none)"));
        const ApplicationProfile profile = appTypeForBundle(c.id);
        EXPECT_EQ(profile, c.profile);
        EXPECT_EQ(appTypeLabel(profile.type), c.label);
    }
}

// The dialog counts here, although findAllWindowElements would leave it out beside a standard
// window. An application that does not answer gives 0, so 0 does not prove that it has no windows.
TEST_F(WindowProbesTest, CountsEveryListedWindowOfAnApplication) {
    sim::SimApplication& app = desk.addApplication("org.example.Editor");
    app.addWindow(Rect(0, 0, 400, 300)).setAttribute(ax::subrole, "AXDialog");
    app.addWindow(Rect(0, 0, 400, 300));
    EXPECT_EQ(probes.axWindowCount(app.pid()), 2);
    app.setUnresponsive(AXError::cannotComplete);
    EXPECT_EQ(probes.axWindowCount(app.pid()), 0);
}

}  // namespace
}  // namespace quorvale
