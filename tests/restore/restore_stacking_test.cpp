// Tests of a restore's end of placing: the raise back to front, hiding other applications, and the frontmost application.
#include "restore/restore_stacking.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "restore/scripted_steps.h"

namespace quorvale {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::ScriptedEngine;
using testing::savedWindow;
using testing::workspaceOf;

// Runs whole restores on a simulated desktop and reads back the window order, the log lines and
// the report they leave. The placing step is scripted: a hook fills the restoration context with
// found windows or left-out applications, and the raising, hiding and activating that follow work
// from that context. Hooks therefore have to be set before the restore, and the helpers that read
// the order or the report are of use only after it. The choice of the frontmost application is
// also tested directly, on plain lists of saved windows.
TEST(IntendedFrontmost, IsTheFrontmostSavedWindowOfAnApplicationNotLeftOut) {
    // A saved window in front of the others that names no application. It ends the choice with no
    // result: the window behind it, "a" at zOrder 1, is not taken instead.
    WindowInfo nameless = savedWindow("", 0);
    nameless.appBundleIdentifier.reset();
    // The smallest zOrder wins and the earlier entry wins a tie. With a=2, b=0, c=1 the answer is
    // b; once b is left out, c at 1 is the smallest that remains.
    const struct {
        const char* name;
        std::vector<WindowInfo> windows;
        std::set<std::string> skipped;
        std::optional<std::string> expected;
    } cases[] = {
        {"smallest zOrder", {savedWindow("a", 2), savedWindow("b", 0), savedWindow("c", 1)}, {}, "b"},
        {"first among equals", {savedWindow("a", 1), savedWindow("b", 0), savedWindow("c", 0)}, {}, "b"},
        {"left out passed over", {savedWindow("a", 2), savedWindow("b", 0), savedWindow("c", 1)}, {"b"}, "c"},
        {"all left out", {savedWindow("a", 0), savedWindow("b", 1)}, {"a", "b"}, std::nullopt},
        {"front window names none", {nameless, savedWindow("a", 1)}, {}, std::nullopt},
        {"no windows", {}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(intendedFrontmost(c.windows, c.skipped), c.expected);
    }
}

struct RestoreStackingTest : ::testing::Test {
    ScriptedEngine engine;
    // A shorthand bound to the engine's own rig, so it has to be declared after the engine.
    testing::EngineRig& rig = engine.rig;

    // Gives the application a further window when one with this id already runs, so two calls with
    // the mail id make two windows of one process. Without the lookup they would belong to two
    // processes with the same id.
    sim::SimWindow& window(const std::string& app) {
        sim::SimApplication* existing = nullptr;
        for (const RunningApplication& r : rig.desk.runningApplications()) {
            if (r.bundleIdentifier == app) existing = rig.desk.application(r.pid);
        }
        sim::SimApplication& owner = existing ? *existing : rig.desk.addApplication(app);
        return owner.addWindow(Rect(0, 0, 200, 200));
    }
    // The windows front to back, as their numbers.
    std::vector<std::uint32_t> stacking() const {
        std::vector<std::uint32_t> numbers;
        const auto entries = rig.desk.onScreenWindows();
        // A window list that cannot be read counts as an empty one, so a comparison with expected
        // numbers fails instead of reading a missing value.
        for (const WindowServerEntry& e : entries.value_or(std::vector<WindowServerEntry>{})) {
            numbers.push_back(e.windowNumber);
        }
        return numbers;
    }
    std::vector<std::string> linesWith(const std::string& marker) const {
        std::vector<std::string> out;
        for (const std::string& m : rig.messages()) {
            // Matches at the start of the message only, so a marker further inside a line does not
            // count.
            if (m.rfind(marker, 0) == 0) out.push_back(m);
        }
        return out;
    }
    // Returns the first report in the log, or an empty string when there is none. A test that
    // restores twice has to clear the log in between, or it would read the earlier report again.
    std::string report() const {
        for (const std::string& m : rig.messages()) {
            if (m.rfind("WORKSPACE RESTORATION:", 0) == 0) return m;
        }
        return {};
    }
};

TEST_F(RestoreStackingTest, RaisesThePlacedWindowsBackToFrontAndSkipsThoseNotFound) {
    // A window added later lies in front, so the desktop starts as gone, mailBack, editor,
    // mailFront from front to back. That is the reverse of the order expected at the end, which
    // shows that the raise really reorders them.
    sim::SimWindow& mailFront = window("org.example.Mail");
    sim::SimWindow& editor = window("org.example.Editor");
    sim::SimWindow& mailBack = window("org.example.Mail");
    sim::SimWindow& gone = window("org.example.Gone");
    // Saved: mail window 0 in front, then the editor, then mail window 1; the
    // notes window was never found and the gone one's application quits.
    const Workspace workspace = workspaceOf(
        "Desk", {savedWindow("org.example.Mail", 0, 0), savedWindow("org.example.Editor", 1),
                 savedWindow("org.example.Mail", 2, 1), savedWindow("org.example.Notes", 3),
                 savedWindow("org.example.Gone", 4)});
    // Stands in for placing. Keys are the application id and the window index, not the zOrder: the
    // mail window saved at zOrder 2 is "org.example.Mail:1". The notes window gets no entry and is
    // therefore skipped.
    engine.steps.placed = [&](RestorationContext& context) {
        context.foundWindowElements = {{"org.example.Mail:0", mailFront.element()},
                                       {"org.example.Editor:0", editor.element()},
                                       {"org.example.Mail:1", mailBack.element()},
                                       {"org.example.Gone:0", gone.element()}};
        context.recordWindowResult("org.example.Mail:0", "placed");
        // The element stays in the map although its application has quit, so the raise is still
        // tried, fails with a logged code, and must not stop the windows after it.
        gone.application().terminate();
    };
    engine.restore(workspace);

    // Raising runs from z4 down to z0, so the window raised last, mailFront, ends on top. The quit
    // application's window is no longer in the list.
    EXPECT_EQ(stacking(), (std::vector<std::uint32_t>{mailFront.number(), editor.number(), mailBack.number()}));
    // The plan line lists the found windows by key, while the raise lines follow the depth from
    // the back. The exact list also proves that no window is raised twice.
    EXPECT_THAT(linesWith("\U0001FA9F"),
                ElementsAre("\U0001FA9F raise plan \u2014 found 4/5: org.example.Editor:0, org.example.Gone:0, "
                            "org.example.Mail:0, org.example.Mail:1",
                            "\U0001FA9F raise z4: org.example.Gone [window 0] \u2014 AXRaise=-25204",
                            "\U0001FA9F   no running app found for org.example.Gone",
                            "\U0001FA9F skip z3: org.example.Notes [window 0] (no element found)",
                            "\U0001FA9F raise z2: org.example.Mail [window 1] \u2014 AXRaise=0",
                            "\U0001FA9F   frontmost attr=-25205 activate=true",
                            "\U0001FA9F raise z1: org.example.Editor [window 0] \u2014 AXRaise=0",
                            "\U0001FA9F   frontmost attr=-25205 activate=true",
                            "\U0001FA9F raise z0: org.example.Mail [window 0] \u2014 AXRaise=0",
                            "\U0001FA9F   frontmost attr=-25205 activate=true"));
    // 0.1 s after the wait and after each of the three windows whose application was there.
    EXPECT_TRUE(rig.log().contains("\u23F1 RESTORE DONE 'Desk' \u2014 total 0.400s"));
    EXPECT_THAT(report(), HasSubstr("\n- Window positioning results:\n  \u2022 org.example.Mail:0: placed\n"
                                    "- Phase 2 Complete"));
}

TEST_F(RestoreStackingTest, HidesTheRegularApplicationsOutsideTheWorkspaceOnTheMainThread) {
    struct App {
        const char* id;
        // The state expected after the restore, not the one the application starts with: all of
        // them start visible.
        ActivationPolicy policy;
        bool hidden;
    };
    // Finder is hidden like an ordinary application, while the dock, the panel and the program
    // itself are kept. The accessory and the application without an id are passed over and do not
    // count among the four kept.
    const App apps[] = {
        {"org.example.Mail", ActivationPolicy::regular, false},
        {"org.example.Chat", ActivationPolicy::regular, true},
        {"com.apple.finder", ActivationPolicy::regular, true},
        {"com.apple.dock", ActivationPolicy::regular, false},
        {"xfce4-panel", ActivationPolicy::regular, false},
        {"quorvale", ActivationPolicy::regular, false},
        {"org.example.Agent", ActivationPolicy::accessory, false},
        {"", ActivationPolicy::regular, false},
    };
    // Holds the applications in the order of the table, so that index i means the same application
    // in both.
    std::vector<sim::SimApplication*> added;
    for (const App& a : apps) {
        added.push_back(&rig.desk.addApplication(a.id, a.id, a.policy));
        added.back()->addWindow(Rect(0, 0, 100, 100));
    }
    engine.restore(workspaceOf("Desk", {savedWindow("org.example.Mail", 0)}));

    for (std::size_t i = 0; i < added.size(); ++i) {
        SCOPED_TRACE(apps[i].id);
        EXPECT_EQ(added[i]->info().isHidden, apps[i].hidden);
        EXPECT_EQ(added[i]->terminateRequests(), 0);
    }
    EXPECT_THAT(linesWith("\U0001F648"),
                ElementsAre("\U0001F648 hideNonWorkspaceWindows \u2014 start",
                            "\U0001F648 org.example.Chat: wasHidden=false hide()=true isHiddenAfter=true",
                            "\U0001F648 com.apple.finder: wasHidden=false hide()=true isHiddenAfter=true",
                            "\U0001F648 kept (4): com.apple.dock, org.example.Mail, quorvale, xfce4-panel"));
}

TEST_F(RestoreStackingTest, ActivatesTheIntendedFrontmostApplicationLast) {
    window("org.example.Editor");
    window("org.example.Mail");
    window("org.example.Chat");
    // Mail is listed second but has zOrder 0, so it is the one to activate. The application that
    // does not run sits behind it and does not affect the choice.
    const Workspace workspace =
        workspaceOf("Desk", {savedWindow("org.example.Editor", 1), savedWindow("org.example.Mail", 0),
                             savedWindow("org.example.Missing", 2)});
    engine.restore(workspace);

    EXPECT_EQ(rig.desk.frontmostApplication()->bundleIdentifier, "org.example.Mail");
    EXPECT_TRUE(rig.log().logged(WorkspaceService::serviceName,
                                 "\U0001F3C1 phase3 activate org.example.Mail \u2192 ok | frontmost now: org.example.Mail"));
    EXPECT_THAT(report(), HasSubstr("\n\nPHASE 3: ACTIVATE FRONTMOST\n- Intended frontmost: org.example.Mail\n"
                                    "- Activated: org.example.Mail (success) | actual frontmost: org.example.Mail\n"
                                    "- Phase 3 Complete"));
    EXPECT_TRUE(rig.log().contains("s \u2014 phase3 done (0.000s)"));
    // Outside the workspace, so hidden before the activation.
    EXPECT_TRUE(rig.log().contains("\U0001F648 org.example.Chat: wasHidden=false"));
}

TEST_F(RestoreStackingTest, NoActivationForTheProgramItselfOrWhenEveryApplicationWasLeftOut) {
    window("org.example.Mail");
    window("quorvale.self");
    // Makes the engine take this id for the program's own, which is what rules out its activation
    // below.
    engine.host.own = "quorvale.self";
    // Optional entries keep two outcomes apart: a handoff without an intended application adds an
    // empty entry, while no handoff at all leaves the list empty.
    std::vector<std::optional<std::string>> recorded;
    const auto dispatcher = std::make_shared<testing::RecordingDeeplinkDispatcher>(
        [&](DeeplinkHandoff handoff) { recorded.push_back(handoff.intendedFrontmostBundleID); });
    rig.engine.entry->setDeeplinkDispatcher(dispatcher);
    // For the program's own window the report and the handoff still name it, and just the
    // activation is left out. With everything left out there is no name to pass on either.
    const struct {
        const char* name;
        std::set<std::string> skipped;
        const char* intended;
        std::optional<std::string> recorded;
    } cases[] = {
        {"own window in front", {}, "quorvale.self", "quorvale.self"},
        {"everything left out", {"quorvale.self", "org.example.Mail"}, "none", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one rig, so the log and the recorded handoffs of the case before have to
        // go first.
        rig.log().clear();
        recorded.clear();
        const std::optional<RunningApplication> frontBefore = rig.desk.frontmostApplication();
        engine.steps.placed = [&](RestorationContext& context) { context.skippedBundleIDs = c.skipped; };
        Workspace workspace =
            workspaceOf("Own", {savedWindow("quorvale.self", 0), savedWindow("org.example.Mail", 1)});
        // Gives the restore a deeplink to hand on, since the handoff is where the test reads the
        // intended application.
        workspace.appDeeplinks = std::map<std::string, std::string>{{"org.example.Mail|0", "mail://inbox"}};
        engine.restore(workspace);
        // Past the wait before the deeplinks are handed on.
        rig.scheduler().advance(2.0);

        // The completion line follows the intended one directly, which shows that no activation
        // result was written between them.
        EXPECT_THAT(report(), HasSubstr(std::string("\n- Intended frontmost: ") + c.intended + "\n- Phase 3 Complete"));
        EXPECT_FALSE(rig.log().contains("phase3 activate"));
        EXPECT_THAT(recorded, ElementsAre(c.recorded));
        EXPECT_EQ(rig.desk.frontmostApplication(), frontBefore);
    }
}

}  // namespace
}  // namespace quorvale
