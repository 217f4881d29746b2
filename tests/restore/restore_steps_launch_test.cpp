// Tests of the launch steps of a restore: which applications launch, the waits for them, and the windows opened for them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/sim/sim_menus.h"
#include "restore/restoration_context.h"
#include "restore/restore_driver.h"
#include "restore/restore_rig.h"

namespace quorvale {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::EngineRig;
using testing::makeWorkspace;

// Runs restores whose launch steps are the real ones and checks which applications start, how long
// they are waited for and which extra windows are opened. A driver runs the steps on a simulated
// desktop, and the test's step class copies the context once the launch step has ended.
// Applications, launches and key or menu handlers have to be scripted before the moment the
// restore reaches them, after which virtual time is run until nothing is left to do. Results come
// from the copied context, the log and the desktop's record of launches and keys. This id plays
// the program itself.
constexpr const char* ownID = "com.quorvale.app";

// The engine's steps with the launch collaborators, keeping what the
// launch steps left in the context.
struct LaunchSteps : BasicRestoreSteps {
    // The base steps get the rig's own launcher, opener and probes, and the desktop serves for two
    // of the collaborators. The last value tells the steps which application is the program
    // itself.
    explicit LaunchSteps(EngineRig& rig)
        : BasicRestoreSteps(*rig.engine.entry, rig.layoutManager, rig.log().service()) {
        setLaunchCollaborators({rig.desk, rig.desk, rig.scheduler(), rig.engine.probes, rig.engine.launcher,
                                rig.engine.opener, rig.engine.finderWindows, std::string(ownID)});
    }
    // The copies have to come after the base step, which is what fills these parts of the context.
    void awaitLaunchesAndOpenWindows(RestorationContext& c) override {
        BasicRestoreSteps::awaitLaunchesAndOpenWindows(c);
        appsToLaunch = c.appsToLaunch;
        running = c.alreadyRunningBundleIDs;
        notInstalled = c.notInstalledBundleIDs;
        launchResults = c.launchResults;
        finderOpened = c.finderNewWindowsOpened;
        report = c.restorationLog;
        // Ids are appended, not replaced, so one object of this class serves for a single restore.
        for (const RunningApplication& app : c.runningAppsBeforeLaunch) before.push_back(app.bundleIdentifier);
        for (const RunningApplication& app : c.runningApps) after.push_back(app.bundleIdentifier);
    }

    std::set<std::string> appsToLaunch, running, notInstalled;
    std::map<std::string, bool> launchResults;
    bool finderOpened = false;
    std::string report;
    std::vector<std::string> before, after;
};

// The running application `id`, made to open a window 0.3 s after each key
// that reaches it; null when it does not run.
sim::SimApplication* opensAWindowOnEachKey(EngineRig& engine, const std::string& id) {
    sim::SimApplication* application = nullptr;
    for (const RunningApplication& app : engine.desk.runningApplications()) {
        if (app.bundleIdentifier == id) application = engine.desk.application(app.pid);
    }
    // Null tells the caller that the launch has not happened yet, which the tests assert against
    // before going on.
    if (application == nullptr) return nullptr;
    application->setKeyHandler([&engine, application](std::uint16_t, std::uint64_t) {
        // The delay passes in virtual time inside the handler, so the window appears 0.3 s after
        // the key and the engine has to wait for it.
        engine.scheduler().sleepFor(fromSeconds(0.3));
        application->addWindow(Rect(0, 0, 400, 300));
    });
    return application;
}

// An engine whose restores the launch steps run.
struct LaunchRig {
    // Order matters here: the steps are built on the rig, and the driver on both.
    EngineRig rig;
    LaunchSteps steps{rig};
    RestoreDriver driver{rig.scheduler(), rig.layoutLock, rig.engine.generation, steps, rig.log().service()};

    LaunchRig() {
        // Puts this driver in place of the engine's own, so a restore asked of the service runs
        // the recording steps. The lambda keeps a pointer to this object, which therefore has to
        // stay where it is.
        rig.engine.entry->setDriver(
            [this](Workspace workspace, RestoreClaim claim) { driver.performRestoration(std::move(workspace), claim); });
    }
};

struct RestoreStepsLaunchTest : ::testing::Test {
    LaunchRig launchRig;
    EngineRig& rig = launchRig.rig;
    LaunchSteps& steps = launchRig.steps;

    // Makes the application known to the desktop without starting it, which is the state a launch
    // needs.
    void install(const std::string& id) { rig.desk.installApplication(InstalledApplication{id, id, {}, {}}); }

    // A workspace holding `count` windows of each application, indexed from 0.
    static Workspace workspaceOf(const std::vector<std::pair<std::string, int>>& apps) {
        Workspace workspace = makeWorkspace("Desk");
        // A new workspace comes with a window of its own, which would otherwise count as one more
        // application to restore.
        workspace.windowInfos.clear();
        for (const auto& [id, count] : apps) {
            // Indexes run from 0 within each application, so a count of 3 gives windows 0, 1 and
            // 2.
            for (int i = 0; i < count; ++i) {
                WindowInfo info;
                info.frame = Rect(0, 0, 0.5, 0.5);
                info.appBundleIdentifier = id;
                info.windowIndex = i;
                workspace.windowInfos.push_back(info);
            }
        }
        return workspace;
    }

    // Returns once no work is left in virtual time, so whatever the restore started has ended when
    // a test checks it.
    void restore(Workspace workspace) {
        rig.service().restoreWorkspace(std::move(workspace), false);
        rig.scheduler().runUntilIdle();
    }

    std::size_t countOf(const std::string& text) const { return rig.workspaces.log.count(text); }
};

TEST_F(RestoreStepsLaunchTest, ClassifiesTheApplicationsAndLaunchesTheMissingOnesInTheBackground) {
    // One application for each outcome: Mail runs, Editor and Notes are installed but not running,
    // Gone is neither, and the program itself runs and is listed in the workspace as well.
    rig.desk.addApplication("org.example.Mail").addWindow(Rect(0, 0, 400, 300));
    rig.desk.addApplication(ownID);
    install("org.example.Editor");
    install("org.example.Notes");
    restore(workspaceOf({{"org.example.Mail", 1},
                         {"org.example.Editor", 1},
                         {"org.example.Gone", 1},
                         {ownID, 1},
                         {"org.example.Notes", 1}}));

    // The program itself runs but appears in none of the three sets, so it is neither counted as
    // running nor launched.
    EXPECT_THAT(steps.running, ElementsAre("org.example.Mail"));
    EXPECT_THAT(steps.appsToLaunch, ElementsAre("org.example.Editor", "org.example.Notes"));
    EXPECT_THAT(steps.notInstalled, ElementsAre("org.example.Gone"));
    EXPECT_EQ(steps.launchResults, (std::map<std::string, bool>{{"org.example.Editor", true}, {"org.example.Notes", true}}));
    // The false in each request means that the application is not brought to the front.
    EXPECT_THAT(rig.desk.launchRequests(), ElementsAre(sim::SimLaunchRequest{"org.example.Editor", false},
                                                       sim::SimLaunchRequest{"org.example.Notes", false}));
    // The snapshot before launching, and a fresh one after the waits.
    EXPECT_THAT(steps.before, ElementsAre("org.example.Mail", ownID));
    // The later snapshot holds the two launched applications behind those that ran before. One
    // taken before the waits would lack them, and placing would not find their processes.
    EXPECT_THAT(steps.after, ElementsAre("org.example.Mail", ownID, "org.example.Editor", "org.example.Notes"));
    EXPECT_THAT(steps.report, HasSubstr("\n\nPHASE 1: APP LAUNCHING\n- Apps already running: 1\n- Apps to launch: 2"
                                        "\n- Apps to launch: org.example.Editor, org.example.Notes"));
    EXPECT_THAT(steps.report, HasSubstr("\n- Launch results:\n  \u2022 org.example.Editor: Success\n  \u2022 "
                                        "org.example.Notes: Success\n- Phase 1 Complete\n\nPHASE 1.5: OPEN ADDITIONAL WINDOWS"));
    EXPECT_EQ(countOf("\u23F1 mark F (launchApp org.example.Editor): 0.000s"), 1u);
    // An application that is not installed gets no launch attempt, so no time is logged for it.
    EXPECT_EQ(countOf("mark F (launchApp org.example.Gone)"), 0u);
    EXPECT_EQ(countOf("\u23F1 mark D (isAppRunning loop): "), 1u);
    EXPECT_EQ(countOf("\u23F1 mark E (runningApplications snapshot): "), 1u);
    // Launches report after 0.5 s with their windows; the readiness wait
    // notices them at its first reading after that.
    EXPECT_TRUE(rig.log().logged(WorkspaceService::serviceName,
                                 "\u23F1 +0.500s \u2014 launchSpace done"));
    EXPECT_TRUE(rig.log().logged(WorkspaceService::serviceName,
                                 "\u23F1 +0.600s \u2014 waitForAppsReady done (2 apps)"));
}

TEST_F(RestoreStepsLaunchTest, AWorkspaceWhoseApplicationsAllRunLaunchesNothing) {
    rig.desk.addApplication("org.example.Mail");
    rig.desk.addApplication("org.example.Editor");
    restore(workspaceOf({{"org.example.Mail", 1}, {"org.example.Editor", 1}}));
    EXPECT_THAT(steps.report, HasSubstr("\n- Apps already running: 2\n- Apps to launch: 0\n- No applications needed "
                                        "launching\n\n"));
    // With nothing to launch the report stops after phase 1, without even the header of phase 1.5.
    EXPECT_THAT(steps.report, ::testing::EndsWith("\n- Phase 1 Complete"));
    EXPECT_THAT(steps.report, Not(HasSubstr("PHASE 1.5")));
    EXPECT_THAT(steps.report, Not(HasSubstr("Launch results")));
    // Launching nothing costs no time: the 0.5 s that a launch takes to report does not arise.
    EXPECT_TRUE(rig.log().logged(WorkspaceService::serviceName, "\u23F1 +0.000s \u2014 launchSpace done"));
}

TEST_F(RestoreStepsLaunchTest, TheWorkspaceOptionSkipsTheLaunchesButKeepsTheSets) {
    install("org.example.Editor");
    install("org.example.Notes");
    // Three and two windows are saved so that each application would qualify for additional
    // windows if it ran.
    Workspace workspace = workspaceOf({{"org.example.Editor", 3}, {"org.example.Notes", 2}});
    workspace.skipLaunchMissingApps = true;
    restore(workspace);

    // The option stops the launches, not the sorting: the missing applications are still listed
    // for the steps that follow.
    EXPECT_THAT(steps.appsToLaunch, ElementsAre("org.example.Editor", "org.example.Notes"));
    EXPECT_THAT(rig.desk.launchRequests(), IsEmpty());
    EXPECT_THAT(steps.launchResults, ::testing::IsEmpty());
    // Phase 1.5 writes its header and skips both: neither runs.
    EXPECT_THAT(steps.report, HasSubstr("\n- Skipped launching 2 missing app(s) (per-workspace setting)\n\n"));
    EXPECT_THAT(steps.report, ::testing::EndsWith("\n- Phase 1 Complete\n\nPHASE 1.5: OPEN ADDITIONAL WINDOWS"));
}

TEST_F(RestoreStepsLaunchTest, AFailedLaunchIsReportedAndTheReadinessWaitRunsItsFullTime) {
    install("org.example.Editor");
    // A scripted launch with an error text reports failure and starts no process.
    sim::SimLaunch failing;
    failing.error = "no such file";
    rig.desk.scriptLaunch("org.example.Editor", failing);
    restore(workspaceOf({{"org.example.Editor", 3}}));

    EXPECT_EQ(steps.launchResults, (std::map<std::string, bool>{{"org.example.Editor", false}}));
    EXPECT_THAT(steps.report, HasSubstr("\n  \u2022 org.example.Editor: Failed\n- Phase 1 Complete"
                                        "\n\nPHASE 1.5: OPEN ADDITIONAL WINDOWS"));
    // Three windows are saved, but an application that does not run is not asked to open them.
    EXPECT_THAT(steps.report, Not(HasSubstr("org.example.Editor: opening")));
    EXPECT_TRUE(rig.log().logged(WorkspaceService::serviceName,
                                 "[WorkspaceService - launchApp] Error launching org.example.Editor: no such file"));
    // Nothing ends the wait early for an application that never appears: it is over at 5.500 s,
    // against 0.600 s where the launches succeed.
    EXPECT_TRUE(rig.log().logged(WorkspaceService::serviceName,
                                 "\u23F1 +5.500s \u2014 waitForAppsReady done (1 apps)"));
}

TEST_F(RestoreStepsLaunchTest, OpensTheWindowsALaunchedApplicationLacks) {
    // What is saved, what the application shows by itself, and how many windows have to be added.
    // A null line means that the report must not mention the application.
    struct Case {
        const char* name;
        int saved;
        int shownAtLaunch;
        int opened;
        const char* line;
    };
    // The number opened is what is saved less what is shown, never below zero: 3 - 1 = 2, 3 - 2 =
    // 1, and four shown for three saved opens none. A single saved window leads to nothing here,
    // even with none shown.
    const Case cases[] = {
        {"one of three", 3, 1, 2, "\n- org.example.Editor: opening 2 additional window(s) \u2192 got 3 window(s)"},
        {"two of three", 3, 2, 1, "\n- org.example.Editor: opening 1 additional window(s) \u2192 got 3 window(s)"},
        {"four of three", 3, 4, 0, "\n- org.example.Editor: already has 4 window(s), none needed"},
        {"one saved", 1, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case, since the launch script, the log and the recorded keys belong
        // to one desktop.
        LaunchRig scene;
        EngineRig& engine = scene.rig;
        LaunchSteps& launchSteps = scene.steps;
        engine.desk.installApplication(InstalledApplication{"org.example.Editor", "Editor", {}, {}});
        sim::SimLaunch launch;
        launch.windows = c.shownAtLaunch;
        engine.desk.scriptLaunch("org.example.Editor", launch);
        // Another application is in front, so the keys can reach the editor only after it has been
        // brought forward.
        engine.desk.setFrontmost(engine.desk.addApplication("org.example.Other"));
        Workspace workspace = workspaceOf({{"org.example.Editor", c.saved}});
        engine.service().restoreWorkspace(std::move(workspace), false);
        // Let the launch happen, then make the new application open a window
        // 0.3 s after each "N".
        engine.scheduler().advance(0.5);
        sim::SimApplication* editor = opensAWindowOnEachKey(engine, "org.example.Editor");
        ASSERT_NE(editor, nullptr);
        engine.scheduler().runUntilIdle();

        // Surplus windows are kept: four shown for three saved stay four. With one shown and three
        // saved the result is 3.
        const int expectedWindows = std::max(c.shownAtLaunch, c.saved);
        EXPECT_EQ(static_cast<int>(editor->windows().size()), c.shownAtLaunch == 0 ? 0 : expectedWindows);
        // Launched in the background, brought forward only to type "N".
        EXPECT_EQ(engine.desk.keyEvents().size(), static_cast<std::size_t>(2 * c.opened));
        if (c.line) {
            EXPECT_THAT(launchSteps.report, HasSubstr(c.line));
        } else {
            EXPECT_THAT(launchSteps.report, Not(HasSubstr("\n- org.example.Editor:")));
        }
        // In the cases that open anything three windows are saved, which is why the line can name
        // 3 as a fixed number.
        if (c.opened > 0) {
            EXPECT_TRUE(engine.log().logged(WorkspaceService::serviceName,
                                            "\U0001FA9F opening " + std::to_string(c.opened) +
                                                " additional window(s) for org.example.Editor (have " +
                                                std::to_string(c.shownAtLaunch) + ", need 3)"));
        }
    }
}

// A launched application that takes its time over its own windows, as a
// large program's cold start on a busy machine does, is waited for: it is
// given no window by key that would come on top of its own.
TEST_F(RestoreStepsLaunchTest, ALaunchedApplicationStillShowingItsWindowsGetsNoneByKey) {
    // Times are in seconds of virtual time. The last field is the number of windows still expected
    // by key once the application has shown its own.
    struct Case {
        const char* name;
        double firstWindowAfter;
        double eachFurtherWindowAfter;
        int shown;
        int saved;
        int byKey;
    };
    // In each row the application's own windows and those added by key make up the saved number: 2
    // + 0, 2 + 0, 3 + 0 and 1 + 1. The last row shows that waiting does not replace the key where
    // a window really is lacking.
    const Case cases[] = {
        {"both windows after the readiness wait", 6.0, 0.0, 2, 2, 0},
        {"the second window two seconds after the first", 0.0, 2.0, 2, 2, 0},
        {"three windows a second apart", 1.0, 1.0, 3, 3, 0},
        {"one of two, late, and no more of its own", 6.0, 0.0, 1, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchRig scene;
        EngineRig& engine = scene.rig;
        engine.desk.installApplication(InstalledApplication{"org.example.Editor", "Editor", {}, {}});
        sim::SimLaunch launch;
        launch.windows = c.shown;
        // Lets the launch report success well before the windows exist. At 6 s the first one comes
        // even after the readiness wait, which by itself would leave the application looking
        // empty.
        launch.firstWindowAfter = fromSeconds(c.firstWindowAfter);
        launch.eachFurtherWindowAfter = fromSeconds(c.eachFurtherWindowAfter);
        engine.desk.scriptLaunch("org.example.Editor", launch);
        engine.desk.setFrontmost(engine.desk.addApplication("org.example.Other"));
        engine.service().restoreWorkspace(workspaceOf({{"org.example.Editor", c.saved}}), false);
        // The launch reports back without a window; from then on the
        // application opens one more 0.3 s after each "N".
        engine.scheduler().advance(0.5);
        sim::SimApplication* editor = opensAWindowOnEachKey(engine, "org.example.Editor");
        ASSERT_NE(editor, nullptr);
        engine.scheduler().runUntilIdle();

        // A key typed too early would show here as one window too many, because the handler
        // answers every key with a window on top of the application's own.
        EXPECT_EQ(static_cast<int>(editor->windows().size()), c.saved);
        EXPECT_EQ(engine.desk.keyEvents().size(), static_cast<std::size_t>(2 * c.byKey));
    }
}

// An action that reached the application and brought no window in time is
// never taken again: its window may only be late.
TEST_F(RestoreStepsLaunchTest, ANewWindowKeyWhoseWindowComesLateIsNotSentAgain) {
    sim::SimApplication& editor = rig.desk.addApplication("org.example.Editor");
    // One window is open and three are saved, so two are lacking when the restore begins.
    editor.addWindow(Rect(0, 0, 400, 300));
    editor.setKeyHandler([this, &editor](std::uint16_t, std::uint64_t) {
        // Four seconds is longer than the engine waits for a window after the key, so the attempt
        // counts as having brought nothing although its window is on the way.
        rig.scheduler().sleepFor(fromSeconds(4.0));
        editor.addWindow(Rect(0, 0, 400, 300));
    });
    rig.desk.setFrontmost(rig.desk.addApplication("org.example.Other"));
    restore(workspaceOf({{"org.example.Editor", 3}}));

    // The one at the start and the late one. The third saved window is not asked for either, since
    // the first attempt ended the whole series.
    EXPECT_EQ(editor.windows().size(), 2u);
    // Two events are one key typed: neither a retry nor a key for the other lacking window was
    // sent.
    EXPECT_EQ(rig.desk.keyEvents().size(), 2u);
    EXPECT_EQ(countOf("\u26A0\uFE0F new-window attempt 1 for org.example.Editor \u2014 no window appeared, not asked "
                      "again"),
              1u);
    EXPECT_EQ(countOf("\u274C could not open additional window for org.example.Editor after 1 attempt"), 1u);
}

TEST_F(RestoreStepsLaunchTest, RunningApplicationsGetTheWindowsTheyLackBeforeTheyArePlaced) {
    // Another application with one live window and three saved: two opened
    // through the saved menu item of its window with index 0.
    sim::SimApplication& editor = rig.desk.addApplication("org.example.Editor");
    editor.addWindow(Rect(0, 0, 400, 300));
    // The item lies in the second menu, so it is found as the first item of menus[1] below.
    const sim::SimMenuBar bar = sim::setMenuBar(editor, {{"Editor", {"About"}}, {"Window", {"Fresh Window"}}});
    // Stands for the application's answer to its menu item: a window 0.2 s after the press.
    // Without it the engine would wait in vain and stop after one attempt.
    editor.setPressHandler([this, &editor](const AXElement&) {
        rig.scheduler().sleepFor(fromSeconds(0.2));
        editor.addWindow(Rect(0, 0, 400, 300));
    });
    // One saved window and none open: nothing opened here.
    rig.desk.addApplication("org.example.Single");
    // More windows than saved: kept.
    sim::SimApplication& viewer = rig.desk.addApplication("org.example.Viewer");
    for (int i = 0; i < 3; ++i) viewer.addWindow(Rect(0, 0, 300, 200));

    Workspace workspace = workspaceOf({{"org.example.Editor", 3}, {"org.example.Single", 1}, {"org.example.Viewer", 2}});
    // The menu and item are saved with the window of index 0, the one whose values count for the
    // application. The differing menu name on the window of index 1 has to be ignored.
    workspace.windowInfos[0].newWindowMenuName = "Window";
    workspace.windowInfos[0].newWindowItemTitle = "Fresh Window";
    workspace.windowInfos[1].newWindowMenuName = "Other";
    restore(workspace);

    EXPECT_EQ(editor.windows().size(), 3u);
    // One press for each lacking window, 3 - 1 = 2, both on the same item.
    EXPECT_THAT(editor.pressedElements(), ElementsAre(bar.menus[1].items[0], bar.menus[1].items[0]));
    EXPECT_TRUE(rig.log().logged(WorkspaceService::serviceName,
                                 "\U0001FA9F opening 2 additional window(s) for already-running org.example.Editor "
                                 "(have 1, need 3)"));
    EXPECT_EQ(countOf("already-running org.example.Single"), 0u);
    EXPECT_EQ(countOf("already-running org.example.Viewer"), 0u);
    // Three open against two saved: surplus windows of an ordinary application stay open, unlike
    // those of the Finder in the next test.
    EXPECT_EQ(viewer.windows().size(), 3u);
    // The flag is for windows opened in the Finder, so two opened in the editor leave it unset.
    EXPECT_FALSE(steps.finderOpened);
    EXPECT_TRUE(rig.log().logged(WorkspaceService::serviceName,
                                 "\u23F1 +0.000s \u2014 phase2a start (already-running: 3, to-launch: 0)"));
}

// The Finder lists its desktop among its windows; only windows with a
// close button count, and pressing that button closes the window.
TEST_F(RestoreStepsLaunchTest, TheFinderIsTrimmedOrGivenWindowsToMatchTheWorkspace) {
    // More windows than saved are closed, fewer are added, and an equal number leaves the Finder
    // alone without bringing it forward. The flag for opened windows is set only in the case that
    // adds some.
    const struct {
        const char* name;
        int real;
        int saved;
        int remaining;
        bool activated;
        bool opened;
        std::vector<std::string> lines;
    } cases[] = {
        {"three real, one saved", 3, 1, 1, true, false,
         {"\U0001F5C2 [Finder] pre-check: real=3 expected=1",
          "\U0001F5C2 closing 2 excess Finder window(s) (have 3, need 1)"}},
        {"none real, two saved", 0, 2, 2, true, true,
         {"\U0001F5C2 [Finder] pre-check: real=0 expected=2",
          "\U0001FA9F opening 2 additional window(s) for already-running com.apple.finder (have 0, need 2)"}},
        {"exactly as saved", 2, 2, 2, false, false,
         {"\U0001F5C2 [Finder] pre-check: real=2 expected=2 (no activation needed)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchRig scene;
        EngineRig& engine = scene.rig;
        LaunchSteps& launchSteps = scene.steps;
        sim::SimApplication& other = engine.desk.addApplication("org.example.Other");
        engine.desk.setFrontmost(other);
        sim::SimApplication& finder = engine.desk.addApplication("com.apple.finder", "Finder");
        // The desktop window has no close button. If it counted, the case with no real window
        // would log real=1 and open one window too few.
        finder.addWindow(Rect(0, 0, 1440, 900), "Desktop");
        std::vector<sim::SimWindow*> folders;
        // Leads from a pressed button back to the window it has to close.
        std::map<AXElement, sim::SimWindow*> closeButtons;
        // Used both for the folders open at the start and for those the key handler adds, so that
        // the added ones have a close button too and count as real when the engine looks again.
        auto addFolder = [&] {
            sim::SimWindow& window = finder.addWindow(Rect(0, 0, 400, 300));
            const AXElement button = finder.addElement({{ax::role, "AXButton"}});
            window.setAttribute("AXCloseButton", button);
            closeButtons[button] = &window;
            folders.push_back(&window);
        };
        for (int i = 0; i < c.real; ++i) addFolder();
        // A press closes the window that owns the button, and one on another element does nothing.
        finder.setPressHandler([&](const AXElement& pressed) {
            if (auto found = closeButtons.find(pressed); found != closeButtons.end()) found->second->close();
        });
        // A new folder comes 0.2 s after the key, so the engine has to wait for the first before
        // it asks for the second.
        finder.setKeyHandler([&](std::uint16_t, std::uint64_t) {
            engine.scheduler().sleepFor(fromSeconds(0.2));
            addFolder();
        });
        engine.service().restoreWorkspace(workspaceOf({{"com.apple.finder", c.saved}}), false);
        engine.scheduler().runUntilIdle();

        for (const std::string& line : c.lines) {
            EXPECT_TRUE(engine.log().logged(WorkspaceService::serviceName, line)) << line;
        }
        EXPECT_EQ(launchSteps.finderOpened, c.opened);
        int open = 0;
        // Closed windows stay in the list, so they have to be left out of the count: three with
        // two closed leave 1.
        for (sim::SimWindow* window : folders) open += window->isClosed() ? 0 : 1;
        EXPECT_EQ(open, c.remaining);
        ASSERT_TRUE(engine.desk.frontmostApplication());
        // The Finder comes forward when windows have to be closed or opened. With two real and two
        // saved the application that was in front keeps its place.
        EXPECT_EQ(engine.desk.frontmostApplication()->bundleIdentifier,
                  c.activated ? "com.apple.finder" : "org.example.Other");
        if (c.real == 3) {
            // The last two of the list (front to back) are closed: the oldest ones.
            EXPECT_TRUE(folders[0]->isClosed());
            EXPECT_TRUE(folders[1]->isClosed());
            EXPECT_FALSE(folders[2]->isClosed());
        }
    }
}

// Uses the whole engine without the recording steps, because the reopening belongs to the placing
// of a window and not to the launch steps.
TEST(RestoreEngineLaunchTest, APositioningTaskThatFindsNoWindowOpensItsApplicationAgainToTheFront) {
    EngineRig rig;
    rig.desk.installApplication(InstalledApplication{"org.example.Editor", "Editor", {}, {}});
    // Running but without a window, so the launch steps have nothing to start while the
    // positioning task has nothing to place. It is installed as well, since reopening has to find
    // the program.
    rig.desk.addApplication("org.example.Editor");
    rig.desk.setFrontmost(rig.desk.addApplication("org.example.Other"));
    Workspace workspace = makeWorkspace("Desk");
    workspace.windowInfos.front().appBundleIdentifier = "org.example.Editor";
    rig.service().restoreWorkspace(std::move(workspace), false);
    rig.scheduler().runUntilIdle();

    // Running already, so not launched in the background; reopened once,
    // with activation, when its task found no window.
    EXPECT_THAT(rig.desk.launchRequests(), ElementsAre(sim::SimLaunchRequest{"org.example.Editor", true}));
    EXPECT_FALSE(rig.log().contains("Could not find URL"));
}

}  // namespace
}  // namespace quorvale
