// Tests of the positioning tasks: queueing and skipping, finding and claiming windows, results, toasts and timing.
#include "restore/positioning_tasks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "restore/restoration_context.h"
#include "restore/restore_rig.h"

namespace quorvale {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Pair;
using ::testing::StartsWith;
using Phase = PositioningTasks::Phase;

constexpr const char* editorID = "org.example.Editor";
const Rect savedFrame(0.25, 0.2, 0.5, 0.4);
// Worked out from the fractions: x is 0.25 * 1440 = 360, y is 25 + 0.2 * 875 = 200, the width is
// 0.5 * 1440 = 720 and the height 0.4 * 875 = 350.
const Rect kSavedFrame(360, 200, 720, 350);  // savedFrame on the usable area (0, 25, 1440, 875)
// Differs from the saved position in all four values, so a window that was left alone cannot be
// taken for one that was placed.
const Rect kStartFrame(10, 40, 300, 200);

// All saved windows share one frame and differ by application, index and display. The identifier
// and index together form the key of the result, such as "org.example.Editor:0".
WindowInfo saved(const std::string& bundleID, std::int64_t index, std::optional<Uuid> display = std::nullopt) {
    WindowInfo window;
    window.frame = savedFrame;
    window.appBundleIdentifier = bundleID;
    window.windowIndex = index;
    window.monitorID = display;
    return window;
}

// The context is kept after restore() returns so that tests can look at what the tasks left in it.
// It is declared after the rig and therefore destroyed first, while the scheduler it was given
// still exists.
struct PositioningTasksTest : ::testing::Test {
    testing::EngineRig rig;
    std::vector<std::string> toasts;
    std::unique_ptr<RestorationContext> context;

    void SetUp() override {
        // Collects the error messages as plain text instead of having them shown. The test of the
        // real toast uses a rig without this.
        rig.engine.positioning.setErrorToast([this](std::string message) { toasts.push_back(std::move(message)); });
    }
    // prepareWindowPositioning, then the queueing step of `phase`, for the windows; the applications in `phaseApps`
    // are those of the phase; every task is run to its end.
    RestorationContext& restore(std::vector<WindowInfo> windows, std::set<std::string> phaseApps,
                                Phase phase = Phase::runningApps, bool savedArrangement = false,
                                std::function<void(RestorationContext&)> adjust = {}) {
        Workspace workspace = testing::makeWorkspace("Desk");
        workspace.windowInfos = std::move(windows);
        if (savedArrangement) workspace.displayArrangement = DisplayArrangementInfo{};
        // Every call starts with a new context, so results and claimed windows of an earlier
        // restore in the same test are gone. References returned by earlier calls end here too.
        context = std::make_unique<RestorationContext>(std::move(workspace), RestoreClaim{1}, rig.scheduler());
        context->currentArrangement = rig.layoutManager.captureCurrentDisplayArrangement();
        (phase == Phase::runningApps ? context->alreadyRunningBundleIDs : context->appsToLaunch) = phaseApps;
        // The list is taken before adjust runs. An application that adjust terminates is therefore
        // still listed here but no longer running when its tasks are queued.
        context->runningApps = rig.desk.runningApplications();
        rig.engine.steps.prepareWindowPositioning(*context);
        // Comes after the preparation, so that what a test sets is not overwritten by it, and
        // before the queueing, so that the tasks see it.
        if (adjust) adjust(*context);
        if (phase == Phase::runningApps) {
            rig.engine.steps.queueRunningAppPositioning(*context);
        } else {
            rig.engine.steps.queueLaunchedAppPositioning(*context);
        }
        // Three steps come before a test may look at anything: the clock moves on by 1 s, the
        // queued tasks are waited for, and what is still posted to the scheduler is run. The tests
        // read results, toasts and frames without any wait of their own.
        rig.scheduler().advance(1.0);
        context->positionSpace->wait();
        rig.scheduler().runUntilIdle();
        return *context;
    }
    // A result stands under "identifier:index" for a single window and under the bare identifier
    // when it concerns the whole application, as for one that is not running.
    std::map<std::string, std::string> results() const { return context->windowResultsSnapshot(); }
    // Each call adds another application, so a test that calls it in a loop has to terminate the
    // previous one.
    sim::SimApplication& editor() { return rig.desk.addApplication(editorID, "Editor"); }
};

TEST_F(PositioningTasksTest, WindowsMatchedByPositionAndSlotsWithoutAWindowOfTheirOwn) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> indexes;
        int live;
        // Result text per slot: "placed <match>" or "missing".
        std::map<std::string, std::string> expected;
        std::vector<std::string> toasts;
    };
    // The match text gives the saved index and the number of live windows, so index 3 with two
    // windows reads "window 3/2"; being the only one saved, it still takes the first window. The
    // toasts count from one: index 1 is called window 2, and index -1 becomes window 0.
    const Case cases[] = {
        {"two saved, one live",
         {0, 1},
         1,
         {{"org.example.Editor:0", "placed Found (window 0/1)"}, {"org.example.Editor:1", "missing"}},
         {"Editor: window 2 could not be restored"}},
        {"one saved at index 3, two live", {3}, 2, {{"org.example.Editor:3", "placed Found (window 3/2)"}}, {}},
        {"a negative index alone takes the first",
         {-1},
         2,
         {{"org.example.Editor:-1", "placed Found (window -1/2)"}},
         {}},
        {"a negative index beside others has no window of its own",
         {-1, 0},
         2,
         {{"org.example.Editor:-1", "missing"}, {"org.example.Editor:0", "placed Found (window 0/2)"}},
         {"Editor: window 0 could not be restored"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by all rows, so messages of the row before have to go.
        toasts.clear();
        sim::SimApplication& app = editor();
        std::vector<sim::SimWindow*> live;
        // Inserted at the front because the newest window is listed first. live.front() is
        // therefore the window that comes first in the application's list.
        for (int i = 0; i < c.live; ++i) live.insert(live.begin(), &app.addWindow(kStartFrame));
        std::vector<WindowInfo> windows;
        for (const std::int64_t index : c.indexes) windows.push_back(saved(editorID, index));
        restore(windows, {editorID});

        std::map<std::string, std::string> got;
        for (const auto& [key, text] : results()) {
            if (text.starts_with("Positioned in ")) {
                // Cuts out the part inside the outer parentheses and drops the time, which is not
                // what this test is about. The 2 skips the space and the opening parenthesis, and
                // the 3 also takes off the closing one at the end: a text ending in " (Found
                // (window 0/1))" leaves "Found (window 0/1)".
                got[key] = "placed " + text.substr(text.find(" (") + 2, text.size() - text.find(" (") - 3);
            } else if (text == "Window missing (app has fewer windows than the workspace)") {
                got[key] = "missing";
            } else {
                // Any other text is kept whole, so that it appears in the failure message.
                got[key] = text;
            }
        }
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(toasts, c.toasts);
        // Only the first live window moved.
        EXPECT_EQ(live.front()->frame(), kSavedFrame);
        if (c.live > 1) {
            EXPECT_EQ(live[1]->frame(), kStartFrame);
        }
        // Without this the windows of one row would still be there when the next row counts live
        // windows.
        app.terminate();
    }
    // Comes from the first row. The log counts slots from zero, so slot 1 is the window that the
    // toast calls window 2.
    EXPECT_THAT(rig.log().linesContaining("\U0001FA9F Editor slot 1: no window left (app has fewer windows than the "
                                          "workspace)"),
                Not(IsEmpty()));
}

TEST_F(PositioningTasksTest, AWindowNotFoundIsReportedAndTheRestoreGoesOn) {
    editor();  // running, without a window
    sim::SimWindow& other = rig.desk.addApplication("org.example.Paint", "Paint").addWindow(kStartFrame);
    restore({saved(editorID, 0), saved("org.example.Paint", 0)}, {editorID, "org.example.Paint"});

    // The results are in a map and so come sorted by key, not in the order in which the tasks
    // finished.
    EXPECT_THAT(results(), ElementsAre(Pair("org.example.Editor:0", "Window not found"),
                                       Pair("org.example.Paint:0", StartsWith("Positioned in 0.0"))));
    EXPECT_THAT(toasts, ElementsAre("Editor window not found"));
    EXPECT_THAT(rig.log().linesContaining("Editor slot 0: window not found"), Not(IsEmpty()));
    EXPECT_EQ(other.frame(), kSavedFrame);
    // Only a window that was found is recorded; the missing one leaves no empty entry behind.
    EXPECT_THAT(context->foundWindowElements, ElementsAre(Pair("org.example.Paint:0", other.element())));
}

TEST(PositioningTasksToasts, TheEngineShowsAWindowNotFoundAsAnErrorToastForThreeSeconds) {
    // The fixture replaces the error toast with its own list, so this test builds the rig and the
    // context itself and goes through the same two steps, preparing and queueing.
    testing::EngineRig rig;
    rig.desk.addApplication(editorID, "Editor");
    Workspace workspace = testing::makeWorkspace("Desk");
    workspace.windowInfos = {saved(editorID, 0)};
    RestorationContext context(workspace, RestoreClaim{1}, rig.scheduler());
    context.alreadyRunningBundleIDs = {editorID};
    context.runningApps = rig.desk.runningApplications();
    rig.engine.steps.prepareWindowPositioning(context);
    rig.engine.steps.queueRunningAppPositioning(context);
    context.positionSpace->wait();
    rig.scheduler().runUntilIdle();
    const std::optional<pipbloom::ToastData> shown = rig.toasts.current().get();
    // Has to stop the test when nothing is shown, because the value is dereferenced below.
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->message, "Editor window not found");
    EXPECT_EQ(shown->style, pipbloom::ToastStyle::error);
    EXPECT_EQ(shown->duration, 3.0);
}

TEST_F(PositioningTasksTest, AnApplicationWithoutWindowsIsOpenedAgainAndItsNewWindowPlaced) {
    sim::SimApplication& app = editor();
    std::vector<std::string> relaunched;
    // Takes the place of really opening the application. The window is added before success is
    // reported, so it is there when the search goes on.
    rig.engine.positioning.setRelauncher([&](std::string bundleID, std::function<void(bool)> done) {
        relaunched.push_back(bundleID);
        app.addWindow(kStartFrame);
        done(true);
    });
    restore({saved(editorID, 0)}, {editorID});
    // Exactly one request to open it again, even though the first search found nothing.
    EXPECT_THAT(relaunched, ElementsAre(editorID));
    EXPECT_THAT(results(), ElementsAre(Pair("org.example.Editor:0", HasSubstr("(Found after re-launch (window 0))"))));
    EXPECT_THAT(toasts, IsEmpty());
}

TEST_F(PositioningTasksTest, GoneDisplaysAreReplacedOrSkippedAndQuitAppsAreNotRunning) {
    const Uuid gone = *Uuid::parse("AAAAAAAA-0000-4000-8000-000000000001");
    sim::SimApplication& app = editor();
    sim::SimWindow& window = app.addWindow(kStartFrame);
    sim::SimApplication& quitter = rig.desk.addApplication("org.example.Gone", "Gone");
    quitter.addWindow(kStartFrame);

    // Another application's saved window keeps the one screen occupied, so
    // no gone display can be moved there.
    const Uuid screen = WindowLayoutManager::fallbackDisplayUuid(1);
    // This application is neither running nor part of the phase, so it gets no task and no result.
    // It matters only through the display named in its saved window.
    const WindowInfo occupier = saved("org.example.Other", 0, screen);

    // Three windows on a gone display without a replacement.
    RestorationContext& skipped =
        restore({saved(editorID, 0, gone), saved(editorID, 1, gone), saved(editorID, 2, gone), occupier}, {editorID},
                Phase::runningApps, true);
    // Three saved windows give one result under the bare identifier, because the whole application
    // is skipped. The names below are listed once per window, the identifier once.
    EXPECT_THAT(results(), ElementsAre(Pair(editorID, "Skipped (display disconnected)")));
    EXPECT_THAT(skipped.skippedApps, ElementsAre("Editor", "Editor", "Editor"));
    EXPECT_THAT(skipped.skippedBundleIDs, ElementsAre(editorID));
    // These keys join identifier and index with a bar, unlike the result keys, which use a colon.
    EXPECT_THAT(skipped.skippedWindowDeeplinkKeys,
                ElementsAre("org.example.Editor|0", "org.example.Editor|1", "org.example.Editor|2"));
    EXPECT_EQ(window.frame(), kStartFrame);

    // A free display takes its place; an application that quit before the
    // queueing gets no task.
    rig.desk.addScreen(Rect(1440, 0, 1440, 900), Rect(1440, 0, 1440, 875));
    // The first restore has already asked the layout manager about the screens, so the cache has
    // to go before the next one can count on seeing the added screen.
    rig.layoutManager.dropCache();
    // The application quits after the list of running applications was taken and after the
    // preparation, so it is the queueing itself that has to notice.
    RestorationContext& adapted =
        restore({saved(editorID, 0, gone), saved("org.example.Gone", 0), occupier}, {editorID, "org.example.Gone"},
                Phase::runningApps, true, [&](RestorationContext&) { quitter.terminate(); });
    EXPECT_THAT(results(), ElementsAre(Pair(editorID + std::string(":0"),
                                            HasSubstr("(Found (window 0/1), adapted to replacement display)")),
                                       Pair("org.example.Gone", "Not running")));
    EXPECT_THAT(adapted.adaptedApps, ElementsAre("Editor"));
    // Same place on the new screen: x goes from 360 to 1440 + 360 = 1800, while y and the size
    // stay.
    EXPECT_EQ(window.frame(), kSavedFrame.offsetBy(1440, 0));
}

TEST_F(PositioningTasksTest, ContentMatchesComeFirstAndOneWindowIsClaimedByOneSlotOnly) {
    sim::SimApplication& app = editor();
    sim::SimWindow& back = app.addWindow(kStartFrame);
    sim::SimWindow& front = app.addWindow(kStartFrame);
    restore({saved(editorID, 0), saved(editorID, 1)}, {editorID}, Phase::runningApps, false,
            [&](RestorationContext& c) {
                // Both slots are given the same window, so the second to ask finds it claimed. It
                // is expected to end as missing and not to take the other window, although that
                // one is free.
                c.preferredWindowAssignment = {{"org.example.Editor:0", back.element()},
                                               {"org.example.Editor:1", back.element()}};
            });
    const auto got = results();
    ASSERT_EQ(got.size(), 2u);
    // Counted rather than tied to a slot, since either slot may be the one that claims the window
    // first.
    int placed = 0, missing = 0;
    for (const auto& [key, text] : got) {
        if (text.find("(Found via content-match (slot ") != std::string::npos) ++placed;
        if (text == "Window missing (app has fewer windows than the workspace)") ++missing;
    }
    EXPECT_EQ(placed, 1);
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(back.frame(), kSavedFrame);
    EXPECT_EQ(front.frame(), kStartFrame);
}

TEST_F(PositioningTasksTest, LaunchedAppsAssignTheirWindowsByContentOnceForAllTheirTasks) {
    sim::SimApplication& app = editor();
    sim::SimWindow& a = app.addWindow(kStartFrame);
    a.setAttribute(ax::document, "file:///Users/me/A.txt");
    sim::SimWindow& b = app.addWindow(kStartFrame);
    b.setAttribute(ax::document, "file:///Users/me/B.txt");
    // Listed b, a: the documents are in the opposite order of the slots.
    restore({saved(editorID, 0), saved(editorID, 1)}, {editorID}, Phase::launchedApps, false,
            [&](RestorationContext& c) {
                // By position slot 0 would get b, the first in the list, so only the documents can
                // lead it to a. The saved links are plain paths while the windows report file
                // URLs, and the two forms have to be matched with each other.
                c.workspace.appDeeplinks = std::map<std::string, std::string>{
                    {"org.example.Editor|0", "/Users/me/A.txt"}, {"org.example.Editor|1", "/Users/me/B.txt"}};
            });
    EXPECT_THAT(results(), ElementsAre(Pair("org.example.Editor:0", HasSubstr("(Found via content-match (slot 0))")),
                                       Pair("org.example.Editor:1", HasSubstr("(Found via content-match (slot 1))"))));
    EXPECT_THAT(context->launchedAssignmentComputedBundleIDs, ElementsAre(editorID));
    EXPECT_THAT(context->foundWindowElements,
                ElementsAre(Pair("org.example.Editor:0", a.element()), Pair("org.example.Editor:1", b.element())));
    // One line for two tasks: the first to need the assignment works it out, and the other uses
    // the same one.
    EXPECT_EQ(rig.log().linesContaining("[content-assign] org.example.Editor \u2014 2 windows").size(), 1u);
}

TEST_F(PositioningTasksTest, TasksOfDifferentAppsOverlapWhileFindersRunOneAtATime) {
    // Neither application shows a window until 0.2 s: both tasks list
    // nothing, wait 0.3 s side by side and find their window then.
    sim::SimApplication& app = editor();
    sim::SimApplication& paint = rig.desk.addApplication("org.example.Paint", "Paint");
    // Runs during the restore, when the clock is moved on, so the first look of both tasks finds
    // no window.
    rig.scheduler().postAfter(fromSeconds(0.2), [&] {
        app.addWindow(kStartFrame);
        paint.addWindow(kStartFrame);
    });
    restore({saved(editorID, 0), saved("org.example.Paint", 0)}, {editorID, "org.example.Paint"});
    // The equal times show the overlap: a task that started only after the other had finished
    // would find its window already there and need no 0.3 s.
    EXPECT_THAT(results(), ElementsAre(Pair("org.example.Editor:0", StartsWith("Positioned in 0.3")),
                                       Pair("org.example.Paint:0", StartsWith("Positioned in 0.3"))));

    // The first Finder task waits 0.3 s after new Finder windows, the next
    // 0.1 s, and it starts only when the first is done.
    sim::SimApplication& finder = rig.desk.addApplication("com.apple.finder", "Finder");
    std::vector<sim::SimWindow*> folders;  // in list order: the newest first
    for (int i = 0; i < 2; ++i) {
        folders.insert(folders.begin(), &finder.addWindow(kStartFrame));
        folders.front()->setAttribute("AXCloseButton", AXElement{finder.pid(), 77u + i});
    }
    const double before = rig.scheduler().elapsedSeconds();
    // The flag stands for Finder windows that were just opened, which is what makes the first task
    // take the longer pause.
    restore({saved("com.apple.finder", 0), saved("com.apple.finder", 1)}, {"com.apple.finder"}, Phase::runningApps,
            false, [](RestorationContext& c) { c.finderNewWindowsOpened = true; });
    EXPECT_THAT(results(), ElementsAre(Pair("com.apple.finder:0", StartsWith("Positioned in 0.3")),
                                       Pair("com.apple.finder:1", StartsWith("Positioned in 0.1"))));
    EXPECT_TRUE(context->finderFirstTaskDone);
    // The second task's pause began only after the first had placed its window.
    ASSERT_FALSE(folders[1]->writes().empty());
    // folders[1] is the older window and belongs to slot 1. One task after the other gives 0.3 +
    // 0.1 = 0.4 s before its first write, with 0.001 s left for rounding; side by side it would
    // come sooner.
    EXPECT_GE(toSeconds(folders[1]->writes().front().at) - before, 0.399);
}

TEST_F(PositioningTasksTest, TheProgramsOwnWindowsAndOtherPhasesAppsGetNoTask) {
    sim::SimApplication& self = rig.desk.addApplication("com.quorvale.app", "Quorvale");
    sim::SimWindow& own = self.addWindow(kStartFrame);
    sim::SimWindow& window = editor().addWindow(kStartFrame);
    rig.engine.positioning.setOwnBundleID("com.quorvale.app");
    // Each application is left out for a reason of its own: the first is in the phase but is the
    // program itself, the editor is an ordinary application but not in the phase.
    restore({saved("com.quorvale.app", 0), saved(editorID, 0)}, {"com.quorvale.app"});
    EXPECT_THAT(results(), IsEmpty());
    // The editor's window is still counted, because the count covers saved windows outside the
    // phase as well; the program's own window is not in it.
    EXPECT_THAT(context->expectedWindowCountByBundleID, ElementsAre(Pair(editorID, 1)));
    EXPECT_EQ(own.frame(), kStartFrame);
    EXPECT_EQ(window.frame(), kStartFrame);
}

}  // namespace
}  // namespace quorvale
