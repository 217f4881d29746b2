// The automatic restore on virtual time: signal bursts, the decision's memory across evaluations, and the wait for accessibility.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "displays/display_arrangement_stability_service.h"
#include "displays/display_change_monitor_service.h"
#include "displays/window_layout_manager.h"
#include "platform/notification_names.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_sleep_wake.h"
#include "restore/auto_restore_service.h"
#include "workspaces/workspace_service_rig.h"

namespace quorvale {
namespace {

using testing::makeWorkspace;
using testing::WorkspaceRig;

const Rect kLaptopFrame(0, 0, 1440, 900);
const Rect kOfficeFrame(1440, 0, 1920, 1080);

DisplayHardware withSerial(std::uint32_t serial, bool builtIn) {
    DisplayHardware hardware;
    hardware.serialNumber = serial;
    hardware.isBuiltIn = builtIn;
    return hardware;
}

struct Restored {
    double at;
    std::string name;
    bool automatic;
};

// A laptop with an office monitor, a workspace "Work" saved on both and
// recorded as the last restored one, the feature switched on, and every
// restore the service asks for kept with its virtual time.
class AutoRestoreServiceTest : public ::testing::Test {
protected:
    AutoRestoreServiceTest() {
        desk.addScreen(kLaptopFrame, std::nullopt, 2.0, "Built-in Retina Display");
        desk.setDisplayHardware(0, withSerial(1001, true));
        plugInOffice();
        monitor = std::make_unique<DisplayChangeMonitorService>(layout, stability, desk.notifications(),
                                                                desk.scheduler(), log().service());
        rig.service().setRestorationHandler([this](Workspace workspace, bool automatic) {
            restored.push_back({desk.scheduler().elapsedSeconds(), workspace.name, automatic});
        });
        work = makeWorkspace("Work");
        work.displayArrangement = monitor->currentArrangement();
        rig.service().addWorkspace(work);
        rig.service().setLastRestoredWorkspaceID(work.id);
        rig.store->setBool(AutoRestoreOnWakeService::enabledKey, true);
        // Far past the display analysis's start-up grace period.
        desk.scheduler().advance(60.0);
    }

    testing::LogCapture& log() { return rig.log; }

    void plugInOffice() {
        desk.addScreen(kOfficeFrame, std::nullopt, 1.0, "Office");
        desk.setDisplayHardware(desk.screens().size() - 1, withSerial(5001, false));
    }

    AutoRestoreOnWakeService& started() {
        if (!service) {
            service = std::make_unique<AutoRestoreOnWakeService>(AutoRestoreServiceParts{
                .scheduler = desk.scheduler(),
                .notifications = desk.notifications(),
                .defaults = *rig.store,
                .applications = desk,
                .accessibility = desk,
                .displayMonitor = *monitor,
                .logger = log().service(),
            });
            service->start(rig.service());
        }
        return *service;
    }

    void displayChange() { desk.notifications().post(notification_names::displayConfigurationChanged); }

    std::vector<std::string> lines(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& message : rig.log.messages(AutoRestoreOnWakeService::serviceName)) {
            if (message.starts_with(prefix)) out.push_back(message);
        }
        return out;
    }
    double now() { return desk.scheduler().elapsedSeconds(); }

    WorkspaceRig rig;
    sim::SimDesktop desk;
    sim::SimSleepWake sleepWake{desk.notifications()};
    WindowLayoutManager layout{desk, rig.log.service(), &desk.scheduler()};
    DisplayArrangementStabilityService stability{desk.scheduler(), rig.log.service()};
    std::unique_ptr<DisplayChangeMonitorService> monitor;
    Workspace work;
    std::vector<Restored> restored;
    std::unique_ptr<AutoRestoreOnWakeService> service;
};

TEST_F(AutoRestoreServiceTest, AWakeAndADisplayChangeAreOneEvaluation) {
    started();
    const double t0 = now();
    sleepWake.wake();
    desk.scheduler().advance(0.2);
    displayChange();
    desk.scheduler().advance(0.39);
    EXPECT_TRUE(restored.empty());
    desk.scheduler().advance(0.01);

    ASSERT_EQ(restored.size(), 1u);
    EXPECT_NEAR(restored[0].at - t0, 0.6, 1e-9);
    EXPECT_EQ(restored[0].name, "Work");
    EXPECT_TRUE(restored[0].automatic);
    EXPECT_EQ(lines("🔌 Auto-restore quiescence settled"),
              std::vector<std::string>{"🔌 Auto-restore quiescence settled (quiet), signal: wake"});
    EXPECT_EQ(lines("⏱"), std::vector<std::string>{
                              "⏱ AUTO-RESTORE trigger 'Work' \u2014 system woke from sleep (signal: wake)"});
    // No application of the workspace runs: the probe passes at once.
    EXPECT_EQ(lines("💤"), (std::vector<std::string>{
                               "💤 Waiting for AX writes to be accepted before restoring 'Work' (poll every 0.3s, cap 10.0s)",
                               "💤 AX writes accepted after 0.00s — proceeding with restore"}));
    desk.scheduler().advance(30.0);
    EXPECT_EQ(restored.size(), 1u);
}

// A display change every 0.3 s: the quiet period never ends, the cap
// evaluates 8 s after the first change, and the next change opens a new
// burst with a cap of its own.
TEST_F(AutoRestoreServiceTest, AnEndlessBurstIsCutAtEightSeconds) {
    started();
    const double t0 = now();
    std::vector<double> settled;
    for (int i = 0; i < 40; ++i) {  // 12 s of changes
        displayChange();
        const auto before = lines("🔌 Auto-restore quiescence settled").size();
        desk.scheduler().advance(0.3);
        if (lines("🔌 Auto-restore quiescence settled").size() > before) settled.push_back(now() - t0);
    }
    desk.scheduler().advance(1.0);
    EXPECT_EQ(lines("🔌 Auto-restore quiescence settled"),
              (std::vector<std::string>{"🔌 Auto-restore quiescence settled (max-wait cap), signal: displayChange",
                                        "🔌 Auto-restore quiescence settled (quiet), signal: displayChange"}));
    ASSERT_FALSE(settled.empty());
    // The cap fires at 8.0 s, inside the step that ends at 8.1 s.
    EXPECT_NEAR(settled[0], 8.1, 1e-9);
    // Displays present, nothing missing before: no restore.
    EXPECT_TRUE(restored.empty());
    EXPECT_EQ(lines("Auto-restore skipped").front(),
              "Auto-restore skipped: displays already present, nothing to recover (reason: displayChange)");
}

// The memory on real screen changes: unplugging restores once, a change
// while it stays away restores nothing, plugging it back restores again.
TEST_F(AutoRestoreServiceTest, DisconnectAndReconnectEachRestoreOnce) {
    started();
    EXPECT_FALSE(service->missingDisplayForWorkspace());

    desk.removeScreen(1);
    desk.scheduler().advance(5.0);
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_TRUE(service->missingDisplayForWorkspace());

    desk.scheduler().advance(30.0);
    displayChange();
    desk.scheduler().advance(5.0);
    EXPECT_EQ(restored.size(), 1u);

    desk.scheduler().advance(30.0);
    plugInOffice();
    desk.scheduler().advance(5.0);
    ASSERT_EQ(restored.size(), 2u);
    EXPECT_FALSE(service->missingDisplayForWorkspace());

    EXPECT_EQ(lines("⏱").size(), 2u);
    EXPECT_TRUE(rig.log.logged(AutoRestoreOnWakeService::serviceName,
                               "⏱ AUTO-RESTORE trigger 'Work' \u2014 display disconnected (signal: displayChange)"));
    EXPECT_TRUE(rig.log.logged(AutoRestoreOnWakeService::serviceName,
                               "Auto-restore skipped: a display 'Work' needs is still missing (reason: displayChange)"));
    EXPECT_TRUE(rig.log.logged(AutoRestoreOnWakeService::serviceName,
                               "⏱ AUTO-RESTORE trigger 'Work' \u2014 display reconnected (signal: displayChange)"));
}

// Started while the monitor is already gone from the saved arrangement: the
// memory is seeded, so the first change with it still away restores nothing.
TEST_F(AutoRestoreServiceTest, StartSeedsTheMemoryAndRunsOnce) {
    desk.removeScreen(1);
    desk.scheduler().advance(30.0);
    started();
    EXPECT_TRUE(service->missingDisplayForWorkspace());
    service->start(rig.service());  // no second set of observers

    displayChange();
    desk.scheduler().advance(1.0);
    EXPECT_TRUE(restored.empty());
    EXPECT_EQ(lines("🔌 Auto-restore signal received").size(), 1u);
    EXPECT_EQ(lines("AutoRestoreOnWakeService started").size(), 1u);
}

// After a trigger, an evaluation 2.9 s later is within the cooldown (the
// first restore is still waiting for accessibility, so none is running);
// from 3.0 s on the cooldown is over.
TEST_F(AutoRestoreServiceTest, CooldownCountsFromTheTrigger) {
    desk.addApplication("com.example.Work");  // running, with no window: every probe fails
    started();
    sleepWake.wake();
    desk.scheduler().advance(0.4);  // trigger at +0.4
    desk.scheduler().advance(2.5);
    sleepWake.wake();
    desk.scheduler().advance(0.4);  // evaluated at +3.3: 2.9 s after the trigger
    EXPECT_EQ(lines("Auto-restore skipped"),
              std::vector<std::string>{"Auto-restore skipped: within cooldown window (reason: wake)"});
    desk.scheduler().advance(0.2);
    sleepWake.wake();
    desk.scheduler().advance(0.4);  // evaluated at +3.9: 3.5 s after it
    EXPECT_EQ(lines("⏱").size(), 2u);

    // Both waits end in a restore request, 10 s after their triggers, with
    // the warning; the restore gate sorts them out, not this service.
    desk.scheduler().advance(20.0);
    ASSERT_EQ(restored.size(), 2u);
    EXPECT_EQ(lines("💤 AX readiness probe timed out").size(), 2u);
    EXPECT_EQ(lines("💤 AX readiness probe timed out").front(),
              "💤 AX readiness probe timed out after 10.0s — restoring anyway");
}

// An application that refuses moves for a while: the restore starts at the
// first poll that finds the write accepted, and the window did not move.
TEST_F(AutoRestoreServiceTest, WaitsForAccessibilityToAcceptMoves) {
    auto& window = desk.addApplication("com.example.Work").addWindow(Rect(100, 100, 800, 600));
    int refusals = 4;
    window.faults().beforeWrite = [&refusals](const std::string& attribute) {
        if (attribute == "AXPosition" && refusals > 0) {
            --refusals;
            return AXError::cannotComplete;
        }
        return AXError::success;
    };
    started();
    sleepWake.wake();
    desk.scheduler().advance(0.4);
    const double trigger = now();
    desk.scheduler().advance(1.5);

    ASSERT_EQ(restored.size(), 1u);
    EXPECT_NEAR(restored[0].at - trigger, 1.2, 1e-9);  // probes at 0, 0.3, 0.6, 0.9 refused
    EXPECT_EQ(lines("💤 AX writes accepted"), std::vector<std::string>{
                                                   "💤 AX writes accepted after 1.20s — proceeding with restore"});
    EXPECT_EQ(window.frame(), Rect(100, 100, 800, 600));
}

TEST_F(AutoRestoreServiceTest, FollowsTheRecordAndTheSetting) {
    started();
    desk.removeScreen(1);
    desk.scheduler().advance(5.0);
    ASSERT_EQ(restored.size(), 1u);
    ASSERT_TRUE(service->missingDisplayForWorkspace());

    // The user restores another workspace, saved without displays: the
    // missing display of "Work" no longer counts.
    Workspace other = makeWorkspace("Other");
    rig.service().addWorkspace(other);
    rig.service().setLastRestoredWorkspaceID(other.id);
    desk.scheduler().advance(30.0);
    plugInOffice();
    desk.scheduler().advance(5.0);
    EXPECT_EQ(restored.size(), 1u);
    EXPECT_EQ(service->trackedWorkspaceID(), other.id);
    EXPECT_FALSE(service->missingDisplayForWorkspace());
    EXPECT_EQ(lines("Auto-restore skipped").back(),
              "Auto-restore skipped: 'Other' has no saved display arrangement to compare (reason: displayChange)");

    rig.store->removeObject(AutoRestoreOnWakeService::enabledKey);
    sleepWake.wake();
    desk.scheduler().advance(5.0);
    EXPECT_EQ(restored.size(), 1u);
    EXPECT_EQ(lines("Auto-restore skipped").back(), "Auto-restore skipped: feature disabled (reason: wake)");
}

}  // namespace
}  // namespace quorvale
