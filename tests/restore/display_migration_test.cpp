// Tests of display identity during a restore: height matching, replacements, the resolution rule and prepareWindowPositioning.
#include "restore/display_migration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "restore/restoration_context.h"
#include "restore/restore_rig.h"

namespace quorvale {
namespace {

using ::testing::ElementsAre;
using testing::EngineRig;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Pair;

// Checks how a restore maps the displays saved with windows to those now connected. Height
// matching makes a gone display canonical with a current one; the migration map gives remaining
// gone displays a free replacement; resolveDisplay applies both to one window, canonical first.
// The last tests run prepareWindowPositioning, which stores these maps in the context along with
// window order, counts and skipped apps. Results depend on the text order of UUIDs, so the
// constants are chosen to sort plainly.
Uuid uuid(const char* text) { return *Uuid::parse(text); }
// A to E sort in letter order as text, which the expected replacements rely on when they favour
// the smaller UUID.
const Uuid A = uuid("AAAAAAAA-0000-4000-8000-000000000001");
const Uuid B = uuid("BBBBBBBB-0000-4000-8000-000000000002");
const Uuid C = uuid("CCCCCCCC-0000-4000-8000-000000000003");
const Uuid D = uuid("DDDDDDDD-0000-4000-8000-000000000004");
const Uuid E = uuid("EEEEEEEE-0000-4000-8000-000000000005");

WindowInfo windowOn(std::optional<Uuid> display, const std::string& bundleID, std::int64_t zOrder = 0) {
    WindowInfo window;
    window.frame = Rect(0, 0, 0.5, 0.5);
    window.monitorID = display;
    window.appBundleIdentifier = bundleID;
    window.zOrder = zOrder;
    return window;
}

TEST(MatchMonitorsByHeight, AGoneDisplayIsTheOneCurrentDisplayOfItsRoundedHeight) {
    struct Case {
        const char* name;
        std::map<std::string, double> saved;
        std::map<Uuid, double> current;
        std::map<Uuid, Uuid> expected;
    };
    const std::string a = A.uuidString(), b = B.uuidString();
    // Heights are compared after rounding to one decimal, and the match must be the only one: two
    // current displays of 1080 give no entry. The reverse is allowed, so A and B can both map to
    // C. A display that is still connected needs no entry, and a key that does not parse as a UUID
    // is passed over.
    const Case cases[] = {
        {"one current display of that height", {{a, 1080}}, {{C, 1080}, {D, 900}}, {{A, C}}},
        {"two current displays of that height", {{a, 1080}}, {{C, 1080}, {D, 1080}}, {}},
        {"no current display of that height", {{a, 1440}}, {{C, 1080}}, {}},
        {"1080.04 rounds to 1080.0", {{a, 1080.04}}, {{C, 1080.0}}, {{A, C}}},
        {"1080.05 rounds to 1080.1", {{a, 1080.05}}, {{C, 1080.0}}, {}},
        {"a saved display still current", {{a, 1080}}, {{A, 1080}}, {}},
        {"a key that is no UUID", {{"main-display", 1080}}, {{C, 1080}}, {}},
        {"two gone displays of one height share it", {{a, 900}, {b, 900}}, {{C, 900}}, {{A, C}, {B, C}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(matchMonitorsByHeight(c.saved, c.current), c.expected);
    }
    // A missing height table and an empty one both give an empty map.
    EXPECT_THAT(matchMonitorsByHeight(std::nullopt, {{C, 1080}}), IsEmpty());
    EXPECT_THAT(matchMonitorsByHeight(std::map<std::string, double>{}, {{C, 1080}}), IsEmpty());
}

struct DisplayMigrationTest : ::testing::Test {
    sim::SimDesktop desk;
    testing::LogCapture log;
    WindowLayoutManager layoutManager{desk, log.service(), &desk.scheduler()};
    // Fingerprints that cannot be paired (none for three current displays):
    // only the fallback hands out replacements.
    DisplayArrangementInfo saved, current;
};

TEST_F(DisplayMigrationTest, LeftoverGoneDisplaysTakeTheFreeDisplaysInTextOrderNeverAnOccupiedOne) {
    struct Case {
        const char* name;
        std::set<Uuid> missing;
        std::vector<WindowInfo> windows;
        std::vector<Uuid> current;
        std::map<Uuid, Uuid> expected;
    };
    // A current display is free when no saved window is on it. In the second row C carries "y", so
    // A gets D. With E and D free, both sides are sorted: A takes D and B takes E, whatever order
    // the displays were listed in. Gone displays beyond the free ones get no entry.
    const Case cases[] = {
        {"nothing missing", {}, {windowOn(C, "x")}, {C, D}, {}},
        {"one gone, one new display", {A}, {windowOn(A, "x"), windowOn(C, "y")}, {C, D}, {{A, D}}},
        {"two gone, one free: the smaller UUID wins", {B, A}, {windowOn(A, "x"), windowOn(B, "y")}, {C}, {{A, C}}},
        {"free displays in text order", {B, A}, {windowOn(A, "x"), windowOn(B, "y")}, {E, D}, {{A, D}, {B, E}}},
        {"every current display occupied", {A}, {windowOn(A, "x"), windowOn(C, "y"), windowOn(D, "z")}, {C, D}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Here saved and current are the fixture's empty arrangements; the connected displays come
        // from c.current.
        EXPECT_EQ(buildDisplayMigrationMap(layoutManager, c.missing, c.windows, saved, current, c.current), c.expected);
    }
}

TEST(ResolveDisplay, CanonicalThenMissingThenReplacedOrSkipped) {
    using Kind = ResolvedDisplay::Kind;
    const std::map<Uuid, Uuid> canonical{{A, C}};
    const std::set<Uuid> missing{B, D};
    const std::map<Uuid, Uuid> migration{{B, E}};
    struct Case {
        std::optional<Uuid> saved;
        Kind kind;
        std::optional<Uuid> placedOn;
    };
    // C is in no table and stays as it is. A becomes C through the canonical map and still counts
    // as unchanged, not adapted. B is missing but has the replacement E. D is missing without one,
    // so it is skipped and keeps its own UUID. A window with no saved display stays without one.
    const Case cases[] = {
        {std::nullopt, Kind::unchanged, std::nullopt},
        {C, Kind::unchanged, C},
        {A, Kind::unchanged, C},
        {B, Kind::adapted, E},
        {D, Kind::skipped, D},
    };
    for (const Case& c : cases) {
        const ResolvedDisplay resolved = resolveDisplay(c.saved, canonical, missing, migration);
        EXPECT_EQ(resolved.kind, c.kind);
        EXPECT_EQ(resolved.monitorID, c.placedOn);
    }
}

// prepareWindowPositioning over the engine's one screen, whose UUID is display 1's fallback.
struct PrepareWindowPositioningTest : ::testing::Test {
    EngineRig rig;
    const Uuid screen = WindowLayoutManager::fallbackDisplayUuid(1);

    // The current arrangement is captured before the step runs, so screens must be added before
    // this call. The returned reference lasts until the next call, which replaces the context.
    RestorationContext& prepare(Workspace workspace) {
        context = std::make_unique<RestorationContext>(std::move(workspace), RestoreClaim{1}, rig.scheduler());
        context->currentArrangement = rig.layoutManager.captureCurrentDisplayArrangement();
        rig.engine.steps.prepareWindowPositioning(*context);
        rig.scheduler().runUntilIdle();
        return *context;
    }
    // Declared after rig, so it is destroyed first, while the scheduler it was given still exists.
    std::unique_ptr<RestorationContext> context;
};

TEST_F(PrepareWindowPositioningTest, AGoneDisplayOfTheSameHeightIsCanonicalAndItsWindowsCountUnadapted) {
    Workspace workspace = testing::makeWorkspace("Desk");
    workspace.windowInfos = {windowOn(A, "org.example.Editor"), windowOn(screen, "org.example.Editor")};
    workspace.displayArrangement = DisplayArrangementInfo{};
    // The height equals that of the engine's one screen, so A maps to it. A then no longer counts
    // as missing, and neither the per-window list nor the mismatch line is logged.
    workspace.displayArrangement->monitorDisplayHeights = std::map<std::string, double>{{A.uuidString(), 900.0}};
    const RestorationContext& c = prepare(workspace);

    EXPECT_THAT(c.monitorIDCanonicalizationMap, ElementsAre(Pair(A, screen)));
    EXPECT_THAT(c.missingMonitorIDs, IsEmpty());
    EXPECT_THAT(c.displayMigrationMap, IsEmpty());
    EXPECT_THAT(c.expectedWindowCountByBundleID, ElementsAre(Pair("org.example.Editor", 2)));
    EXPECT_THAT(c.restorationLog,
                HasSubstr("\n- Monitor ID canonicalization map: " + A.uuidString() + " -> " + screen.uuidString()));
    EXPECT_THAT(c.restorationLog, HasSubstr("savedWindowIDs=2, currentDisplayIDs=1, overlap=1, missingByUUID=0"));
    EXPECT_THAT(c.restorationLog, Not(HasSubstr("Per-window")));
    EXPECT_THAT(rig.log().linesContaining("mismatch"), IsEmpty());
}

TEST_F(PrepareWindowPositioningTest, TwoGoneDisplaysAndOneFreeOnlyTheSmallerIsReplacedTheOtherIsNotCounted) {
    rig.desk.addScreen(Rect(1440, 0, 1920, 1080));  // display 2, carries no saved window
    const Uuid second = WindowLayoutManager::fallbackDisplayUuid(2);
    Workspace workspace = testing::makeWorkspace("Desk");
    workspace.windowInfos = {windowOn(B, "org.example.Viewer"), windowOn(A, "org.example.Editor"),
                             windowOn(screen, "org.example.Editor")};
    // Present but without heights: the diagnostics are written, yet nothing can match by height,
    // so A and B both stay missing and only the migration map can help.
    workspace.displayArrangement = DisplayArrangementInfo{};
    const RestorationContext& c = prepare(workspace);

    EXPECT_THAT(c.missingMonitorIDs, ElementsAre(A, B));
    EXPECT_THAT(c.displayMigrationMap, ElementsAre(Pair(A, second)));
    // Editor counts its window on the screen and the one moved from A. Viewer has no entry, as its
    // only window was on B, which got no replacement.
    EXPECT_THAT(c.expectedWindowCountByBundleID, ElementsAre(Pair("org.example.Editor", 2)));
    EXPECT_THAT(c.currentDisplayUUIDs, ElementsAre(screen, second));
    EXPECT_THAT(rig.log().linesContaining("Monitor UUID mismatch detected for 'Desk': savedWindowIDs=3, "
                                          "currentDisplayIDs=2, overlap=1, missingByUUID=2"),
                Not(IsEmpty()));
    // State follows the saved UUID: A is listed as missing although it has a replacement.
    EXPECT_THAT(c.restorationLog, HasSubstr("\n- Per-window monitor diagnostics: org.example.Editor:" +
                                            screen.uuidString() + ":present,org.example.Editor:" + A.uuidString() +
                                            ":missing,org.example.Viewer:" + B.uuidString() + ":missing"));
    EXPECT_THAT(rig.log().linesContaining("Display migration map created for 'Desk': " + A.uuidString() + " -> " +
                                          second.uuidString()),
                Not(IsEmpty()));
}

TEST_F(PrepareWindowPositioningTest, WindowsBackToFrontCountsPerAppAndAppsNotInstalled) {
    Workspace workspace = testing::makeWorkspace("Desk");
    // Higher zOrder values lie further back and come first. At the tie on 1, Editor goes before
    // Paint.
    workspace.windowInfos = {
        windowOn(std::nullopt, "org.example.Editor", 2), windowOn(std::nullopt, "org.example.viewer", 0),
        windowOn(std::nullopt, "org.example.Editor", 1), windowOn(std::nullopt, "org.example.Paint", 1)};
    workspace.windowInfos.push_back(windowOn(std::nullopt, "", 3));
    // With z-order 3 this window sorts first, shown as "-" below, but it belongs to no app and so
    // enters no count.
    workspace.windowInfos.back().appBundleIdentifier.reset();
    auto context0 = std::make_unique<RestorationContext>(workspace, RestoreClaim{1}, rig.scheduler());
    context0->notInstalledBundleIDs = {"org.example.viewer", "org.example.Editor"};
    context = std::move(context0);
    rig.engine.steps.prepareWindowPositioning(*context);
    const RestorationContext& c = *context;

    std::vector<std::string> order;
    for (const WindowInfo& w : c.sortedWindowInfos) order.push_back(w.appBundleIdentifier.value_or("-"));
    EXPECT_THAT(
        order, ElementsAre("-", "org.example.Editor", "org.example.Editor", "org.example.Paint", "org.example.viewer"));
    // Apps that are not installed keep their expected counts; they are only recorded as skipped as
    // well.
    EXPECT_THAT(
        c.expectedWindowCountByBundleID,
        ElementsAre(Pair("org.example.Editor", 2), Pair("org.example.Paint", 1), Pair("org.example.viewer", 1)));
    EXPECT_THAT(c.skippedApps, ElementsAre("Editor", "viewer"));
    EXPECT_THAT(c.skippedBundleIDs, ElementsAre("org.example.Editor", "org.example.viewer"));
    EXPECT_THAT(rig.log().linesContaining("Skipping 2 app(s) not installed: org.example.Editor, org.example.viewer"),
                Not(IsEmpty()));
    // The total of 5 includes the window without a bundle identifier, but the numbered list leaves
    // it out and starts at 1 with Editor.
    EXPECT_THAT(c.restorationLog,
                HasSubstr("\n- Total windows to position: 5\n- Window order (back to front):\n  \u2022 1: "
                          "org.example.Editor (z-order: 2)\n  \u2022 2: org.example.Editor (z-order: 1)\n  \u2022 3: "
                          "org.example.Paint (z-order: 1)\n  \u2022 4: org.example.viewer (z-order: 0)"));
    // No saved arrangement: no diagnostics at all.
    EXPECT_THAT(c.restorationLog, Not(HasSubstr("Monitor UUID diagnostics")));
    // This test bypasses prepare, so it drains the scheduler itself while the context is still
    // alive.
    rig.scheduler().runUntilIdle();
}

}  // namespace
}  // namespace quorvale
