// Tests of launching applications for a restore: running or installed, launch outcomes, relaunches with activation.
#include "restore/app_launcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/sim/sim_desktop.h"
#include "support/log_capture.h"
#include "workspaces/workspace_service.h"

namespace quorvale {
namespace {

using ::testing::ElementsAre;

// Runs the launcher against a simulated desktop and a captured log. A test scripts how the launch
// of an id will end, asks for the launch, then runs the desktop's scheduler until idle so that the
// completion callback arrives. It then compares the callback's values, the log lines, the launch
// requests the desktop recorded and the frontmost application. The desktop and the log are
// declared before the launcher because members are built in that order and the launcher is
// constructed from both.
struct AppLauncherTest : ::testing::Test {
    sim::SimDesktop desk;
    testing::LogCapture log;
    AppLauncher launcher{desk, log.service()};

    void install(const std::string& id) { desk.installApplication(InstalledApplication{id, id, {}, {}}); }
    std::vector<std::string> messages() const { return log.messages(WorkspaceService::serviceName); }
};

TEST_F(AppLauncherTest, TellsRunningFromInstalledApplications) {
    desk.addApplication("org.example.Running");
    install("org.example.Installed");
    EXPECT_TRUE(launcher.isAppRunning("org.example.Running"));
    EXPECT_FALSE(launcher.isAppRunning("org.example.Installed"));
    // An empty id matches nothing, even while an application is running.
    EXPECT_FALSE(launcher.isAppRunning(""));
    EXPECT_TRUE(launcher.isInstalled("org.example.Installed"));
    EXPECT_FALSE(launcher.isInstalled("org.example.Missing"));
}

TEST_F(AppLauncherTest, ReportsEachLaunchOutcomeOnceWithoutActivation) {
    struct Case {
        const char* name;
        bool installed;
        sim::SimLaunch script;
        bool launched;
        bool immediate;  // reported on the calling task, before any time passes
        // Null means the row expects no particular line; the log is then not checked for silence.
        const char* errorLine;
    };
    sim::SimLaunch failing;
    failing.error = "permission denied";
    // The launch succeeds but hands back no application. launchApp reports this as a failure,
    // while relaunchApp further down counts it as a success.
    sim::SimLaunch anonymous;
    anonymous.withoutApplication = true;
    const Case cases[] = {
        {"starts", true, {}, true, false, nullptr},
        {"not installed", false, {}, false, true,
         "[WorkspaceService - launchApp] Could not find URL for org.example.App."},
        {"error", true, failing, false, false,
         "[WorkspaceService - launchApp] Error launching org.example.App: permission denied"},
        {"no application reported", true, anonymous, false, false,
         "[WorkspaceService - launchApp] Launched org.example.App but runningApp instance is nil."},
    };
    // Each row gets its own desktop, log and launcher instead of the fixture's, so calls, requests
    // and messages from one row cannot satisfy the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimDesktop desktop;
        testing::LogCapture capture;
        AppLauncher subject{desktop, capture.service()};
        sim::SimApplication& front = desktop.addApplication("org.example.Front");
        // Another application holds the focus first, so a launch that activated its target would
        // show up as a changed frontmost pid.
        desktop.setFrontmost(front);
        if (c.installed) desktop.installApplication(InstalledApplication{"org.example.App", "App", {}, {}});
        desktop.scriptLaunch("org.example.App", c.script);

        int calls = 0;
        bool launched = false;
        std::optional<RunningApplication> app;
        subject.launchApp("org.example.App", [&](bool ok, std::optional<RunningApplication> running) {
            ++calls;
            launched = ok;
            app = std::move(running);
        });
        // Before the scheduler runs, only the row that is not installed has reported, from inside
        // launchApp. The others must still be at 0.
        EXPECT_EQ(calls, c.immediate ? 1 : 0);
        desktop.scheduler().runUntilIdle();
        // One call in total for every row: the immediate report is not repeated once the scheduler
        // has run.
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(launched, c.launched);
        EXPECT_EQ(app.has_value(), c.launched);
        if (c.launched) {
            EXPECT_EQ(app->bundleIdentifier, "org.example.App");
            // Started in the background: it did not take the focus.
            EXPECT_EQ(desktop.frontmostApplication()->pid, front.pid());
        }
        if (c.errorLine) {
            EXPECT_TRUE(capture.logged(WorkspaceService::serviceName, c.errorLine));
        }
        if (c.installed) {
            // The false is the activation flag; the relaunch test expects true in the same place.
            EXPECT_THAT(desktop.launchRequests(), ElementsAre(sim::SimLaunchRequest{"org.example.App", false}));
        }
    }
}

TEST_F(AppLauncherTest, RelaunchesWithActivation) {
    install("org.example.App");
    sim::SimLaunch anonymous;
    anonymous.withoutApplication = true;
    desk.scriptLaunch("org.example.App", anonymous);
    std::vector<bool> outcomes;
    // The return value only tells that the application was found and the request made. The outcome
    // comes later through the callback, so the failing relaunch below returns true as well.
    EXPECT_TRUE(launcher.relaunchApp("org.example.App", [&](bool ok) { outcomes.push_back(ok); }));
    desk.scheduler().runUntilIdle();
    // No error: a relaunch counts even without a named application.
    EXPECT_THAT(outcomes, ElementsAre(true));
    EXPECT_THAT(desk.launchRequests(), ElementsAre(sim::SimLaunchRequest{"org.example.App", true}));
    ASSERT_TRUE(desk.frontmostApplication());
    EXPECT_EQ(desk.frontmostApplication()->bundleIdentifier, "org.example.App");

    sim::SimLaunch failing;
    failing.error = "gone";
    // Scripting the same id again replaces the earlier outcome for the next launch.
    desk.scriptLaunch("org.example.App", failing);
    EXPECT_TRUE(launcher.relaunchApp("org.example.App", [&](bool ok) { outcomes.push_back(ok); }));
    desk.scheduler().runUntilIdle();
    EXPECT_THAT(outcomes, ElementsAre(true, false));
    EXPECT_TRUE(log.logged(WorkspaceService::serviceName,
                           "[WorkspaceService - relaunchApp] Error re-opening org.example.App: gone"));

    // With nothing installed under the id, the refusal is the false return alone: the callback is
    // not called, so the outcomes stay at two. launchApp differs here, as it calls back with
    // false.
    EXPECT_FALSE(launcher.relaunchApp("org.example.Missing", [&](bool ok) { outcomes.push_back(ok); }));
    desk.scheduler().runUntilIdle();
    EXPECT_EQ(outcomes.size(), 2u);
    EXPECT_TRUE(log.logged(WorkspaceService::serviceName,
                           "[WorkspaceService - relaunchApp] Could not find URL for org.example.Missing."));
}

}  // namespace
}  // namespace quorvale
