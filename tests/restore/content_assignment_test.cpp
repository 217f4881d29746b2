// Tests of assigning live windows to saved slots by content: title hints, saved titles, the passes and assignRunningAppWindows.
#include "restore/content_assignment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/sim/sim_desktop.h"
#include "restore/restoration_context.h"
#include "restore/restore_rig.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Pair;

// Gives the assigner live simulated windows with saved links or titles, and checks which window
// each saved slot takes. A link can match by document path, web host or title; without links, a
// saved title can decide. A window taken by its document is no longer open to a host match, and
// leftover windows fill leftover slots in order once something has matched. The last test runs the
// engine step, which sets its own conditions for Finder windows.
TEST(DeeplinkTitleHint, SiteNameForWebAddressesLastPathComponentOtherwise) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"https://www.github.com/org/repo", "github"},
        {"http://docs.python.org/3/", "python"},
        {"https://localhost:8080/x", "localhost"},
        {"https://www.alpha.co.xy/news", "co"},
        {"https://192.168.1.10/", "1"},
        {"~/src/", "src"},
        {"https://", std::nullopt},
        {"https://exa mple.com", std::nullopt},
        {"file:///Users/me/Plan%20B.md", "Plan B.md"},
        {"/Users/me/Notes/", "Notes"},
        {"/", std::nullopt},
        {"", std::nullopt},
        {"vscode://file/home/me/main.cpp", "main.cpp"},
    };
    for (const auto& [deeplink, hint] : cases) {
        SCOPED_TRACE(deeplink);
        EXPECT_EQ(deeplinkTitleHint(deeplink), hint);
    }
}

constexpr const char* kEditorId = "org.example.Editor";

// Members are built in declaration order: desk and log must stay above assigner and editor, which
// are made from them.
struct ContentAssignmentTest : ::testing::Test {
    sim::SimDesktop desk;
    testing::LogCapture log;
    ContentAssigner assigner{desk, log.service()};
    sim::SimApplication& editor = desk.addApplication(kEditorId);

    // A live window showing a document, a location and a title (empty: none).
    AXElement window(const std::string& document, const std::string& url = {}, const std::string& title = {}) {
        sim::SimWindow& w = editor.addWindow(Rect(0, 0, 400, 300));
        // Written even when empty, as an attribute without a value, so no case depends on the
        // title a new simulated window starts with.
        w.setAttribute(ax::title, title.empty() ? AXAttributeValue() : AXAttributeValue(title));
        if (!document.empty()) w.setAttribute(ax::document, document);
        if (!url.empty()) w.setAttribute("AXURL", url);
        return w.element();
    }
    static std::vector<WindowInfo> slots(int count) {
        std::vector<WindowInfo> out;
        // Counts down, so slots(3) lists indexes 2, 1, 0. A fallback that followed list order
        // instead of windowIndex would give different results.
        for (int i = count - 1; i >= 0; --i) {
            WindowInfo w;
            w.appBundleIdentifier = kEditorId;
            w.windowIndex = i;
            out.push_back(w);
        }
        return out;
    }
    // With saved left at 0 there are no saved windows, so only the links can name a slot.
    std::map<std::string, AXElement> assign(const std::vector<AXElement>& live,
                                            const std::map<std::string, std::string>& links, int saved = 0) {
        return assigner.assignWindowsByContent(kEditorId, live, links, slots(saved));
    }
    // Link keys join bundle and slot with "|", while the resulting assignment joins them with ":".
    static std::string key(int slot) { return std::string(kEditorId) + "|" + std::to_string(slot); }
    static std::string slot(int slot) { return std::string(kEditorId) + ":" + std::to_string(slot); }
};

TEST_F(ContentAssignmentTest, DocumentsInTheOppositeOrderGoToTheirOwnSlots) {
    const AXElement b = window("file:///Users/me/B.txt");
    const AXElement a = window("/Users/me/A.txt");
    // The live list starts with b, so handing out windows in order would give it slot 0. The log's
    // AX[1] is a position in this list, not a slot.
    const auto result = assign({b, a}, {{key(0), "/Users/me/A.txt"}, {key(1), "file:///Users/me/B.txt"}}, 2);
    EXPECT_THAT(result, ElementsAre(Pair(slot(0), a), Pair(slot(1), b)));
    EXPECT_THAT(log.linesContaining("HIT(doc-path): AX[1] '/Users/me/A.txt' \u2192 slot 0"), Not(IsEmpty()));
}

TEST_F(ContentAssignmentTest, DocumentPathsMatchByCaseFreeEqualityOrCaseSensitiveSuffix) {
    struct Case {
        const char* live;
        const char* saved;
        bool hit;
    };
    // The suffix may lie on either side: the first live path ends with the saved one, and in the
    // second row the saved path ends with the live one. Case is ignored only when whole paths are
    // equal, so "/Data/users/me/a.txt" misses.
    const Case cases[] = {
        {"/Volumes/Data/Users/me/A.txt", "/Users/me/A.txt", true},
        {"/me/A.txt", "/Users/me/A.txt", true},
        {"/users/ME/a.txt", "/Users/me/A.txt", true},
        {"/Data/users/me/a.txt", "/Users/me/A.txt", false},
        {"/Users/me/B.txt", "/Users/me/A.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.live);
        // The log outlives each round; without this, earlier hits would be counted again.
        log.clear();
        const auto result = assign({window(c.live)}, {{key(0), c.saved}});
        EXPECT_EQ(result.size(), c.hit ? 1u : 0u);
        EXPECT_EQ(log.linesContaining("HIT(doc-path)").size(), c.hit ? 1u : 0u);
    }
}

TEST_F(ContentAssignmentTest, AWebAddressMatchesItsHostWithoutWwwButNeverAWindowTakenByItsDocument) {
    const AXElement report = window("file:///tmp/report.pdf", "https://example.com/report.pdf");
    const AXElement docs = window("", "https://docs.example.com/start");
    // Both windows fit the host example.com, docs as a subdomain, and report is listed first. Slot
    // 1 still gets docs, because report already went to slot 0 by its document.
    const auto result = assign({report, docs}, {{key(0), "/tmp/report.pdf"}, {key(1), "https://www.example.com"}});
    EXPECT_THAT(result, ElementsAre(Pair(slot(0), report), Pair(slot(1), docs)));
    EXPECT_THAT(log.linesContaining("HIT(url): AX[1] 'https://docs.example.com/start' \u2192 slot 1 (target host "
                                    "'example.com')"),
                Not(IsEmpty()));
}

TEST_F(ContentAssignmentTest, TitleHintsTheLongerFirstAndWebAddressesFallBackToTheSiteName) {
    const AXElement both = window("", "", "Plan.md \u2014 Editor");
    const AXElement plain = window("", "", "plan");
    const AXElement site = window("", "", "GitHub \u2014 Browser");
    // The title at AX[0] contains both "Plan" and "Plan.md". If slot 0 went first it would take
    // that window and leave slot 1 without one; with the longer hint first, "Plan" then finds
    // "plan", as case is ignored.
    const auto result =
        assign({both, plain, site}, {{key(0), "/n/Plan"}, {key(1), "/n/Plan.md"}, {key(2), "https://github.com"}});
    EXPECT_THAT(result, ElementsAre(Pair(slot(0), plain), Pair(slot(1), both), Pair(slot(2), site)));
    EXPECT_THAT(log.linesContaining("HIT(title): AX[0] 'Plan.md \u2014 Editor' \u2192 slot 1 (matched 'Plan.md')"),
                Not(IsEmpty()));
    EXPECT_THAT(log.linesContaining("HIT(title-web): AX[2]"), Not(IsEmpty()));
}

TEST_F(ContentAssignmentTest, KeysGoInTextOrderBadKeysAreIgnoredAndTheRestFallBackInOrder) {
    // Slot 10's key sorts before slot 2's, so it takes the one document.
    const AXElement doc = window("/home/me/notes/doc.txt");
    // Both links are endings of the document's path, so only key order decides between them. The
    // key ending in "x" has no slot number.
    EXPECT_THAT(assign({doc}, {{key(2), "notes/doc.txt"}, {key(10), "doc.txt"}, {std::string(kEditorId) + "|x", "/home"}}),
                ElementsAre(Pair(slot(10), doc)));

    // One slot known by content; the others take the rest in windowIndex order.
    const AXElement first = window("/a/one.txt");
    const AXElement second = window("/a/two.txt");
    const AXElement third = window("/a/three.txt");
    // Slot 1 finds the third window by its path. Slot 7 matches nothing and is not among the saved
    // indexes 0 to 2, so the two windows left go to slots 0 and 2.
    EXPECT_THAT(assign({first, second, third}, {{key(1), "/a/three.txt"}, {key(7), "/nowhere"}}, 3),
                ElementsAre(Pair(slot(0), first), Pair(slot(1), third), Pair(slot(2), second)));
    EXPECT_THAT(log.linesContaining("FALLBACK: AX[1] '<nil>' \u2192 slot 2"), Not(IsEmpty()));
}

TEST_F(ContentAssignmentTest, ATitleSavedWithOneSlotAloneTakesTheOneWindowShowingIt) {
    struct Case {
        const char* name;
        std::vector<std::optional<std::string>> saved;  // by window index
        std::vector<std::string> live;                  // titles, in the application's order
        std::vector<int> expected;                      // per slot, the live window it takes; -1: none
    };
    // A title counts only if one slot and one window carry it. In the second row "A" gives slot 0
    // window 1, and slot 1 then takes window 0 as the leftover. Where no title decides, the result
    // stays empty: there is no fallback in list order.
    const Case cases[] = {
        {"two terminals stacked the other way", {"A", "B"}, {"B", "A"}, {1, 0}},
        {"one told apart, the other takes what is left", {"A", "B"}, {"x", "A"}, {1, 0}},
        {"a title two slots saved decides nothing", {"A", "A"}, {"B", "A"}, {-1, -1}},
        {"a title two windows show decides nothing", {"A", "B"}, {"A", "A"}, {-1, -1}},
        {"titles match exactly", {"a", "B"}, {"A", "b"}, {-1, -1}},
        {"untitled slots", {std::nullopt, std::nullopt}, {"B", "A"}, {-1, -1}},
        {"one window has nothing to tell apart", {"A", "B"}, {"B"}, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<WindowInfo> saved = slots(static_cast<int>(c.saved.size()));
        // The list runs backwards, so the title is looked up by windowIndex, not by position.
        for (WindowInfo& w : saved) w.windowTitle = c.saved[static_cast<std::size_t>(w.windowIndex)];
        std::vector<AXElement> live;
        for (const std::string& title : c.live) live.push_back(window("", "", title));
        std::map<std::string, AXElement> expected;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            if (c.expected[i] >= 0) expected[slot(static_cast<int>(i))] = live[static_cast<std::size_t>(c.expected[i])];
        }
        EXPECT_EQ(assigner.assignWindowsByContent(kEditorId, live, {}, saved), expected);
    }
    EXPECT_THAT(log.linesContaining("HIT(saved-title): AX[1] 'A' \u2192 slot 0"), Not(IsEmpty()));
}

TEST(AssignRunningAppWindows, OnlyWithDeeplinksOrTellingTitlesAndForFinderOnlyWindowsWithACloseButton) {
    testing::EngineRig rig;
    sim::SimApplication& finder = rig.desk.addApplication("com.apple.finder", "Finder");
    sim::SimWindow& folder = finder.addWindow(Rect(0, 0, 400, 300));
    // Listed first, and showing the same folder: only its missing close button keeps it out.
    sim::SimWindow& desktopWindow = finder.addWindow(Rect(0, 0, 1440, 900));
    folder.setAttribute("AXCloseButton", AXElement{finder.pid(), 999});
    folder.setAttribute(ax::document, "file:///Users/me/Projects/");
    desktopWindow.setAttribute(ax::document, "file:///Users/me/Projects/");

    Workspace workspace = testing::makeWorkspace("Desk");
    RestorationContext context(workspace, RestoreClaim{1}, rig.scheduler());
    // The step is called on its own, so the record of which applications were already running is
    // filled in by hand.
    context.alreadyRunningBundleIDs = {"com.apple.finder"};
    context.runningAppsBeforeLaunch = rig.desk.runningApplications();
    rig.engine.steps.assignRunningAppWindows(context);
    EXPECT_THAT(context.preferredWindowAssignment, IsEmpty());

    context.workspace.appDeeplinks =
        std::map<std::string, std::string>{{"com.apple.finder|0", "file:///Users/me/Projects/"}};
    rig.engine.steps.assignRunningAppWindows(context);
    EXPECT_THAT(context.preferredWindowAssignment, ElementsAre(Pair("com.apple.finder:0", folder.element())));
    EXPECT_THAT(rig.log().linesContaining("preferredWindowAssignment: com.apple.finder:0"), Not(IsEmpty()));
}

}  // namespace
}  // namespace quorvale
