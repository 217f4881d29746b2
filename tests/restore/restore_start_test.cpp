// Tests of a restore's start: the report's display section, and other applications closed politely or the workspace's own unhidden.
#include "restore/restore_start.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "displays/display_arrangement_stability_service.h"
#include "restore/scripted_steps.h"

namespace quorvale {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::ScriptedEngine;
using testing::savedWindow;
using testing::workspaceOf;

// Checks what a restore does before placing windows: how it compares the displays with the saved
// arrangement, and whether it asks other applications to quit or unhides those of the workspace.
// Full restores run on a simulated desktop in virtual time, so the waits can be compared as exact
// log texts. The report, the log, the toasts and the state of the applications are read once the
// restore has ended. The comparison of main displays is also tested directly with small
// fingerprints.
std::optional<DisplayFingerprint> fingerprint(const char* name) {
    // A null name stands for an arrangement without a main display fingerprint, as opposed to one
    // with an empty name.
    if (!name) return std::nullopt;
    DisplayFingerprint f;
    // The resolution is the same for all, so "Left" and "Right" differ by name alone.
    f.resolution = Size(1920, 1080);
    f.name = name;
    return f;
}

TEST(RestoreStart, TheMainDisplayCountsAsChangedWhenExactlyOneIsMissingOrTheyDiffer) {
    // Two missing fingerprints count as unchanged, since there is nothing to tell apart. One
    // missing on either side counts as a change, just as "Left" against "Right" does.
    const struct {
        const char* saved;
        const char* current;
        bool changed;
    } cases[] = {
        {nullptr, nullptr, false}, {"Left", "Left", false}, {"Left", nullptr, true},
        {nullptr, "Left", true},   {"Left", "Right", true},
    };
    for (const auto& c : cases) {
        // Null names are replaced before the text is built, because a std::string must not be made
        // from a null pointer.
        SCOPED_TRACE(std::string(c.saved ? c.saved : "none") + " -> " + (c.current ? c.current : "none"));
        DisplayArrangementInfo saved;
        DisplayArrangementInfo current;
        saved.mainDisplayFingerprint = fingerprint(c.saved);
        current.mainDisplayFingerprint = fingerprint(c.current);
        EXPECT_EQ(mainDisplayChanged(saved, current), c.changed);
    }
}

struct RestoreStartTest : ::testing::Test {
    ScriptedEngine engine;
    testing::EngineRig& rig = engine.rig;

    // Returns the first report logged, or an empty string, so a second restore in the same test
    // needs a cleared log.
    std::string report() const {
        for (const std::string& m : rig.messages()) {
            if (m.rfind("WORKSPACE RESTORATION:", 0) == 0) return m;
        }
        return {};
    }
};

TEST_F(RestoreStartTest, ReportsTheDisplaysAgainstTheSavedArrangement) {
    Workspace unsaved = workspaceOf("Desk", {savedWindow("org.example.Mail", 0)});
    // Any key code set makes the report say that there is a shortcut. The second workspace below
    // has none and reports false.
    unsaved.shortcutKeyCode = 12;
    engine.restore(unsaved);
    EXPECT_THAT(report(), HasSubstr("- Name: Desk\n- Windows: 1\n- Has Shortcut: true\nDISPLAY ARRANGEMENT:\n"
                                    "- No saved display arrangement information\n- Current displays: 1\n"));
    EXPECT_TRUE(rig.log().contains("mark A (getCurrentArrangement): 0.000s"));
    EXPECT_FALSE(rig.log().contains("mark B"));
    // The label is written out in full because a bare "mark C" would also match the "mark C2" line
    // of the step for other applications.
    EXPECT_FALSE(rig.log().contains("mark C (hasCriticalChanges)"));

    rig.log().clear();
    Workspace saved = workspaceOf("Desk", {savedWindow("org.example.Mail", 0)});
    // Captured from the very desktop the restore then runs on, so the comparison has to find no
    // change.
    saved.displayArrangement = rig.layoutManager.captureCurrentDisplayArrangement();
    engine.restore(saved);
    // The expected text stops before the confidence figure and goes on after its percent sign,
    // which leaves the figure itself open.
    EXPECT_THAT(report(), HasSubstr("- Has Shortcut: false\nDISPLAY ARRANGEMENT:\n- Saved displays: 1\n"
                                    "- Current displays: 1\n- Main display changed: false\n"
                                    "- Change type: no_change\n- Confidence: "));
    EXPECT_THAT(report(), HasSubstr("%\n- Critical change detected: false\n"));
    EXPECT_TRUE(rig.log().contains("mark B (isGenuineDisplayChange): 0.000s"));
    EXPECT_TRUE(rig.log().contains("mark C (hasCriticalChanges): 0.000s"));
    EXPECT_THAT(report(), ::testing::Not(HasSubstr("best-effort")));
}

TEST_F(RestoreStartTest, AChangedMainDisplayIsReportedWarnedAboutAndToldInAToast) {
    DisplayArrangementStabilityService stability(rig.scheduler(), rig.log().service());
    // The service is created at virtual time zero and handed over before the restore, so the 40
    // seconds that pass below count as time since its start.
    engine.steps.useDisplayServices(nullptr, &stability);
    rig.desk.addScreen(Rect(1440, 0, 1920, 1080), std::nullopt, 1.0, "Second");
    // The layout manager caches the arrangement. Without dropping the cache here the saved
    // arrangement could lack the second screen, and without dropping it again after the removal
    // the restore could still see the first.
    rig.layoutManager.dropCache();
    Workspace workspace = workspaceOf("Desk", {savedWindow("org.example.Mail", 0)});
    workspace.displayArrangement = rig.layoutManager.captureCurrentDisplayArrangement();
    // The main display unplugged, well after the program started.
    rig.scheduler().advance(40.0);
    // The screen at index 0 goes, which leaves "Second" to be the main display: two displays
    // saved, one present, and a different main one.
    rig.desk.removeScreen(0);
    rig.layoutManager.dropCache();

    std::vector<std::string> toasts;
    for (const auto& toast : engine.restoreNotingToasts(workspace)) toasts.push_back(toast.message);
    EXPECT_THAT(report(), HasSubstr("- Main display changed: true\n- Change type: main_display_changed\n"));
    EXPECT_THAT(report(), HasSubstr("\n    - Main display changed: YES \u2014 attempting best-effort restore"));
    EXPECT_TRUE(rig.log().contains("Main display changed \u2014 attempting best-effort restore for 'Desk'"));
    EXPECT_THAT(toasts, ::testing::Contains("Desk restored \u2014 display changed"));
    // The restore goes on to its end all the same.
    EXPECT_FALSE(rig.service().isRestoring.get());
}

// Compares process ids, because an application in these tests may have an empty bundle id.
bool isRunning(sim::SimDesktop& desk, const sim::SimApplication& app) {
    for (const RunningApplication& r : desk.runningApplications()) {
        if (r.pid == app.pid()) return true;
    }
    return false;
}

TEST_F(RestoreStartTest, ClosingAsksOnlyOtherRegularApplicationsToQuitAndWaitsAtMostTwoSeconds) {
    struct App {
        const char* id;
        ActivationPolicy policy;
        bool asked;
    };
    // Chat is the one application to be asked. The others are spared for being in the workspace,
    // an accessory, without an id, part of the desktop, or the program itself. Its place at index
    // 1 is used further down.
    const App apps[] = {
        {"org.example.Mail", ActivationPolicy::regular, false},  // in the workspace
        {"org.example.Chat", ActivationPolicy::regular, true},
        {"org.example.Tray", ActivationPolicy::accessory, false},
        {"", ActivationPolicy::regular, false},
        {"com.apple.finder", ActivationPolicy::regular, false},
        {"com.apple.dock", ActivationPolicy::regular, false},
        {"xfce4-panel", ActivationPolicy::regular, false},
        {"plasmashell", ActivationPolicy::regular, false},
        {"trayer", ActivationPolicy::regular, false},
        {"dunst", ActivationPolicy::regular, false},
        {"quorvale", ActivationPolicy::regular, false},
    };
    // An empty time means that Chat never quits. A quit after 0.45 s is noticed at 0.500 s, so the
    // wait looks at intervals, and a refusal ends it at 2.000 s with Chat still running.
    const struct {
        const char* name;
        std::optional<Duration> chatQuitsAfter;
        const char* waited;
        bool chatRunsOn;
    } cases[] = {
        {"quits at once", Duration::zero(), "0.000s", false},
        {"takes its time", fromSeconds(0.45), "0.500s", false},
        {"refuses", std::nullopt, "2.000s", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an engine of its own, since applications quit and virtual time moves on
        // during a restore.
        ScriptedEngine fresh;
        std::vector<sim::SimApplication*> added;
        for (const App& a : apps) {
            added.push_back(&fresh.rig.desk.addApplication(a.id, a.id, a.policy));
            added.back()->addWindow(Rect(0, 0, 100, 100));
        }
        added[1]->answerTerminateRequests(c.chatQuitsAfter);
        Workspace workspace = workspaceOf("Desk", {savedWindow("org.example.Mail", 0)});
        workspace.closeNonWorkspaceWindows = true;
        fresh.restore(workspace);

        for (std::size_t i = 0; i < added.size(); ++i) {
            SCOPED_TRACE(apps[i].id);
            // Exactly one request even where Chat refuses: running out of time does not lead to a
            // second one.
            EXPECT_EQ(added[i]->terminateRequests(), apps[i].asked ? 1 : 0);
            if (!apps[i].asked) {
                EXPECT_TRUE(isRunning(fresh.rig.desk, *added[i]));
            }
        }
        // Giving up the wait does not force anything to quit, so a Chat that refuses is still
        // there at the end.
        EXPECT_EQ(isRunning(fresh.rig.desk, *added[1]), c.chatRunsOn);
        EXPECT_TRUE(fresh.rig.log().contains(std::string("mark C2 (non-workspace windows block): ") + c.waited));
        EXPECT_TRUE(fresh.rig.log().logged(WorkspaceService::serviceName, "Closing app: org.example.Chat"));
        EXPECT_EQ(fresh.rig.log().count("Closing app: "), 1u);
        // Nothing is hidden afterwards: the others were asked to quit instead.
        EXPECT_FALSE(fresh.rig.log().contains("\U0001F648"));
    }
}

TEST_F(RestoreStartTest, WithoutClosingTheWorkspacesHiddenApplicationsAreUnhiddenAndNothingQuits) {
    sim::SimApplication& mail = rig.desk.addApplication("org.example.Mail");
    sim::SimApplication& shownEditor = rig.desk.addApplication("org.example.Editor");
    sim::SimApplication& nameless = rig.desk.addApplication("");
    sim::SimApplication& other = rig.desk.addApplication("org.example.Chat");
    for (sim::SimApplication* app : {&mail, &shownEditor, &nameless, &other}) app->addWindow(Rect(0, 0, 100, 100));
    // Two hidden applications, of which just Mail can be matched to the workspace. The one without
    // an id has to stay hidden.
    mail.setHidden(true);
    nameless.setHidden(true);
    Workspace workspace =
        workspaceOf("Desk", {savedWindow("org.example.Mail", 0), savedWindow("org.example.Editor", 1)});
    // Guards the premise of the test: the option is not set at all, and unset has to behave like
    // off.
    ASSERT_FALSE(workspace.closeNonWorkspaceWindows.has_value());

    engine.restore(workspace);
    EXPECT_FALSE(mail.info().isHidden);
    EXPECT_FALSE(shownEditor.info().isHidden);
    EXPECT_TRUE(nameless.info().isHidden);
    for (sim::SimApplication* app : {&mail, &shownEditor, &nameless, &other}) EXPECT_EQ(app->terminateRequests(), 0);
    // Editor belongs to the workspace too but was visible already, so it gets no unhiding line.
    EXPECT_EQ(rig.log().count("Unhiding app: "), 1u);
    EXPECT_TRUE(rig.log().logged(WorkspaceService::serviceName, "Unhiding app: org.example.Mail"));
    EXPECT_THAT(report(), HasSubstr("\n- Closed non-workspace windows: No ("));
}

}  // namespace
}  // namespace quorvale
