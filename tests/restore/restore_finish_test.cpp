// Tests of a restore's finish: the outcome toast, the gate and the last restored workspace, and the deeplinks handed on.
#include "restore/restore_finish.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "restore/scripted_steps.h"

namespace quorvale {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ScriptedEngine;
using testing::savedWindow;
using testing::workspaceOf;

// Skipped applications outrank adapted ones: with both present the toast says "partially
// restored". The same name listed twice gives the same toast as a single one. The less complete
// the result, the longer the toast stays: 1.5, 3 and 4 seconds.
TEST(OutcomeToast, PartialBeforeAdjustedBeforeRestored) {
    const struct {
        std::vector<std::string> skipped;
        std::set<std::string> adapted;
        OutcomeToast expected;
    } cases[] = {
        {{"Mail"}, {"Editor"}, {"Desk partially restored", 4.0}},
        {{"Mail", "Mail"}, {}, {"Desk partially restored", 4.0}},
        {{}, {"Editor"}, {"Desk restored with adjusted positions", 3.0}},
        {{}, {}, {"Desk restored", 1.5}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outcomeToast("Desk", c.skipped, c.adapted), c.expected);
    }
}

TEST(DeeplinksExcludingKeys, KeepsEveryDeeplinkNotNamed) {
    const std::map<std::string, std::string> links{{"a|0", "x"}, {"a|1", "y"}, {"b|0", "z"}};
    EXPECT_EQ(deeplinksExcludingKeys(links, {}), links);
    // A key without a deeplink, here "c|0", is ignored, so only "a|1" is removed.
    EXPECT_EQ(deeplinksExcludingKeys(links, {"a|1", "c|0"}),
              (std::map<std::string, std::string>{{"a|0", "x"}, {"b|0", "z"}}));
}

TEST(LastRestoredWorkspace, IsStoredAsUpperCaseTextAndReadsOnlyAValidId) {
    testing::WorkspaceRig rig;
    WorkspaceService& service = rig.service();
    // Given in lower case, so the upper-case text expected below shows that the id is formatted
    // anew when stored. Reading it back gives an equal id.
    const Uuid id = *Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    service.setLastRestoredWorkspaceID(id);
    EXPECT_EQ(rig.store->string(WorkspaceService::lastRestoredWorkspaceIdKey), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(service.lastRestoredWorkspaceID(), id);

    // Text that is no id reads as no workspace instead of failing.
    rig.store->setString(WorkspaceService::lastRestoredWorkspaceIdKey, "not-an-id");
    EXPECT_EQ(service.lastRestoredWorkspaceID(), std::nullopt);
    // Setting no id removes the key altogether rather than storing an empty text.
    service.setLastRestoredWorkspaceID(std::nullopt);
    EXPECT_FALSE(rig.store->contains(WorkspaceService::lastRestoredWorkspaceIdKey));
}

struct RestoreFinishTest : ::testing::Test {
    ScriptedEngine engine;
    // Refers to the rig inside engine, so engine must be declared before it.
    testing::EngineRig& rig = engine.rig;
    // The success toasts of a restore run to its end, as (text, duration).
    std::vector<std::pair<std::string, double>> restore(Workspace workspace) {
        std::vector<std::pair<std::string, double>> toasts;
        for (const auto& toast : engine.restoreNotingToasts(std::move(workspace))) {
            // Toasts of other styles are dropped, so a test sees only how the restore ended.
            if (toast.style == pipbloom::ToastStyle::success) toasts.emplace_back(toast.message, toast.duration);
        }
        return toasts;
    }
    // The dispatcher's callback fills both lists, one entry in each per handoff, and so they are
    // declared before it. handedOnAt holds the virtual time of each call.
    std::vector<DeeplinkHandoff> handoffs;
    std::vector<double> handedOnAt;
    // This pointer is what keeps the dispatcher alive. Registering it with the entry does not,
    // which is how a test can make it disappear by resetting the pointer.
    std::shared_ptr<testing::RecordingDeeplinkDispatcher> dispatcher =
        std::make_shared<testing::RecordingDeeplinkDispatcher>([this](DeeplinkHandoff handoff) {
            handedOnAt.push_back(rig.scheduler().elapsedSeconds());
            handoffs.push_back(std::move(handoff));
        });

    // Left to each test, so that those which don't call it run the finish without a dispatcher.
    void dispatchDeeplinks() { rig.engine.entry->setDeeplinkDispatcher(dispatcher); }
    // The dispatcher's summary, as the finish logged it: at debug level, in the deeplinks' category.
    bool summaryLogged(const std::string& summary) const {
        // The level is recognised by the emoji that starts a line. The same text logged at another
        // level does not count.
        for (const std::string& line : rig.log().linesContaining("[deeplinks] " + summary)) {
            if (line.starts_with(tallywick::LogLevel(tallywick::LogLevel::debug).emoji())) return true;
        }
        return false;
    }
};

TEST_F(RestoreFinishTest, EndsTheRestoreRecordsTheWorkspaceAndShowsTheOutcome) {
    const struct {
        const char* name;
        std::vector<std::string> skipped;
        std::set<std::string> adapted;
        std::pair<std::string, double> toast;
    } cases[] = {
        {"not installed", {"Notes"}, {}, {"Desk partially restored", 4.0}},
        {"skipped and adapted", {"Mail"}, {"Editor"}, {"Desk partially restored", 4.0}},
        {"adapted", {}, {"Editor"}, {"Desk restored with adjusted positions", 3.0}},
        {"all restored", {}, {}, {"Desk restored", 1.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rig is shared by all cases, so the statuses of the previous one must go before the
        // last status is read.
        rig.statuses.clear();
        const Workspace workspace = workspaceOf("Desk", {savedWindow("org.example.Mail", 0)});
        // This hook puts the case's result into the context during the run, and the finish later
        // picks its toast from those two fields. It captures by reference, which works because the
        // restore ends within the same pass of the loop.
        engine.steps.placed = [&](RestorationContext& context) {
            context.skippedApps = c.skipped;
            context.adaptedApps = c.adapted;
        };
        EXPECT_THAT(restore(workspace), ElementsAre(c.toast));
        EXPECT_EQ(rig.statuses.back(), "Restoration complete.");
        EXPECT_FALSE(rig.service().isRestoring.get());
        EXPECT_FALSE(rig.engine.entry->gate().isHeld(rig.scheduler().now()));
        // Checked through the service and again as stored text, so both the value and its written
        // form are covered.
        EXPECT_EQ(rig.service().lastRestoredWorkspaceID(), workspace.id);
        EXPECT_EQ(rig.service().userDefaults().string(WorkspaceService::lastRestoredWorkspaceIdKey),
                  workspace.id->uuidString());
    }
}

TEST_F(RestoreFinishTest, LogsTheTotalAndTheWindowSnapshotBeforeHandingOn) {
    sim::SimWindow& mail = rig.desk.addApplication("org.example.Mail").addWindow(Rect(0, 0, 100, 100));
    sim::SimWindow& chat = rig.desk.addApplication("org.example.Chat").addWindow(Rect(0, 0, 100, 100));
    engine.steps.placed = [&](RestorationContext& context) {
        // Mail is entered first, yet the log line expected below names Chat first: the snapshot's
        // keys are listed in sorted order.
        context.foundWindowElements = {{"org.example.Mail:0", mail.element()}, {"org.example.Chat:0", chat.element()}};
    };
    engine.restore(workspaceOf("Desk", {savedWindow("org.example.Mail", 0), savedWindow("org.example.Chat", 1)}));
    EXPECT_TRUE(rig.log().contains("\U0001F517 Window snapshot captured (2 entries): org.example.Chat:0, "
                                   "org.example.Mail:0"));
    EXPECT_TRUE(rig.log().contains("\n\nTIMING SUMMARY:\n- Total: 0.300s"));
}

TEST_F(RestoreFinishTest, DeeplinksGoToTheDispatcherLaterWithoutThoseOfSkippedWindows) {
    dispatchDeeplinks();
    sim::SimWindow& mail = rig.desk.addApplication("org.example.Mail").addWindow(Rect(0, 0, 100, 100));
    Workspace workspace = workspaceOf("Desk", {savedWindow("org.example.Mail", 0), savedWindow("org.example.Web", 1)});
    // Deeplink keys join the application and the number with "|", while the window keys further
    // down use ":".
    workspace.appDeeplinks = std::map<std::string, std::string>{{"org.example.Mail|0", "mail://inbox"},
                                                                {"org.example.Web|0", "https://example.org"}};
    engine.steps.placed = [&](RestorationContext& context) {
        context.foundWindowElements = {{"org.example.Mail:0", mail.element()}};
        context.skippedApps = {"Web"};
        // Web has a deeplink that must be dropped; Term has none, so its key removes nothing.
        context.skippedWindowDeeplinkKeys = {"org.example.Web|0", "org.example.Term|3"};
    };
    const auto toasts = restore(workspace);

    // The restore has run to its end, including the delay, so the handoff has already arrived. The
    // assertion guards the call to front() that follows.
    ASSERT_EQ(handoffs.size(), 1u);
    const DeeplinkHandoff& handoff = handoffs.front();
    EXPECT_EQ(handoff.deeplinks, (std::map<std::string, std::string>{{"org.example.Mail|0", "mail://inbox"}}));
    // Web was skipped, so the finish chose the partial toast and passed it on instead of showing
    // it.
    EXPECT_EQ(handoff.toast, (OutcomeToast{"Desk partially restored", 4.0}));
    EXPECT_EQ(handoff.windowSnapshot.size(), 1u);
    EXPECT_EQ(handoff.intendedFrontmostBundleID, "org.example.Mail");
    // Skipping Web removes its deeplink but not its saved window, so both records are handed on.
    EXPECT_EQ(handoff.sortedWindowInfos.size(), 2u);
    // The dispatcher ends the loading toast; the finish shows none of its own.
    EXPECT_THAT(toasts, IsEmpty());
    // The number counts deeplinks actually dropped, here one, while the names after it list both
    // skipped keys in sorted order.
    EXPECT_TRUE(rig.log().contains("[deeplinks] \U0001F517 Skipped 1 deeplink(s) for disconnected monitor(s): "
                                   "org.example.Term|3, org.example.Web|0"));
    EXPECT_TRUE(summaryLogged("handing on org.example.Mail|0 in 1.5s"));
}

TEST_F(RestoreFinishTest, ARestoreAskedForWhileTheDeeplinksWaitIsAdmitted) {
    dispatchDeeplinks();
    Workspace first = workspaceOf("Desk", {savedWindow("org.example.Mail", 0)});
    first.appDeeplinks = std::map<std::string, std::string>{{"org.example.Mail|0", "mail://inbox"}};
    rig.service().restoreWorkspace(first, false);
    // Until the finish has run on the main queue.
    while (rig.restoringFlags.size() < 2) rig.scheduler().advance(0.05);
    // Time moves in steps of 0.05 s, so this can lie up to one step after the real finish.
    const double finishedAt = rig.scheduler().elapsedSeconds();
    EXPECT_THAT(handoffs, IsEmpty());
    // Scheduled now, handed on later.
    EXPECT_TRUE(summaryLogged("handing on org.example.Mail|0 in 1.5s"));

    const Workspace second = workspaceOf("Other", {savedWindow("org.example.Chat", 0)});
    // Asked for inside the 1.5 s wait. It is admitted because the first restore freed the gate at
    // its finish and not at the handoff.
    rig.service().restoreWorkspace(second, false);
    rig.scheduler().runUntilIdle();
    rig.scheduler().advance(2.0);
    // Two full pairs show that both restores ran; a refused second one would leave only the first
    // pair.
    EXPECT_THAT(rig.restoringFlags, ElementsAre(true, false, true, false));
    ASSERT_EQ(handedOnAt.size(), 1u);
    // The tolerance is the 0.05 s step of the loop above plus a little for rounding.
    EXPECT_NEAR(handedOnAt.front() - finishedAt, 1.5, 0.051);
    EXPECT_EQ(rig.service().lastRestoredWorkspaceID(), second.id);
}

TEST_F(RestoreFinishTest, WithNoDeeplinkLeftTheFinishShowsTheToastItself) {
    dispatchDeeplinks();
    // In the second case the only deeplink belongs to a skipped window, so none is left after the
    // exclusion and the skipped line is logged. In the third there was no deeplink to drop, so the
    // line stays out.
    const struct {
        const char* name;
        std::optional<std::map<std::string, std::string>> deeplinks;
        std::set<std::string> skippedKeys;
        bool skippedLine;
    } cases[] = {
        {"no deeplinks", std::nullopt, {}, false},
        {"only skipped windows' deeplinks", std::map<std::string, std::string>{{"org.example.Web|0", "https://x"}},
         {"org.example.Web|0"}, true},
        {"skipped windows without deeplinks", std::nullopt, {"org.example.Web|0"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The checks below search the whole log, so a line from the previous case would satisfy
        // them by mistake.
        rig.log().clear();
        Workspace workspace = workspaceOf("Desk", {savedWindow("org.example.Mail", 0)});
        workspace.appDeeplinks = c.deeplinks;
        engine.steps.placed = [&](RestorationContext& context) { context.skippedWindowDeeplinkKeys = c.skippedKeys; };
        EXPECT_THAT(restore(workspace), ElementsAre(std::make_pair(std::string("Desk restored"), 1.5)));
        EXPECT_THAT(handoffs, IsEmpty());
        EXPECT_EQ(rig.log().contains("deeplink(s) for disconnected monitor(s)"), c.skippedLine);
        EXPECT_FALSE(rig.log().contains("handing on"));
    }
}

TEST_F(RestoreFinishTest, ADispatcherThatIsGoneLeavesTheToastToTheFinish) {
    dispatchDeeplinks();
    // Reset after it was registered, so the entry knows of a dispatcher that no longer exists. The
    // workspace does have a deeplink, which leaves the missing dispatcher as the only reason for
    // the finish to show the toast.
    dispatcher.reset();
    Workspace workspace = workspaceOf("Desk", {savedWindow("org.example.Mail", 0)});
    workspace.appDeeplinks = std::map<std::string, std::string>{{"org.example.Mail|0", "mail://inbox"}};
    EXPECT_THAT(restore(workspace), ElementsAre(std::make_pair(std::string("Desk restored"), 1.5)));
    EXPECT_FALSE(rig.log().contains("handing on"));
}

}  // namespace
}  // namespace quorvale
