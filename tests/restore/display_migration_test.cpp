// Tests of display identity during a restore: height matching, replacements, the resolution rule and step 3.
#include "restore/display_migration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "displays/window_layout_manager.h"
#include "platform/sim/sim_desktop.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Pair;

Uuid uuid(const char* text) { return *Uuid::parse(text); }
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
    const Case cases[] = {
        {"nothing missing", {}, {windowOn(C, "x")}, {C, D}, {}},
        {"one gone, one new display", {A}, {windowOn(A, "x"), windowOn(C, "y")}, {C, D}, {{A, D}}},
        {"two gone, one free: the smaller UUID wins", {B, A}, {windowOn(A, "x"), windowOn(B, "y")}, {C}, {{A, C}}},
        {"free displays in text order", {B, A}, {windowOn(A, "x"), windowOn(B, "y")}, {E, D}, {{A, D}, {B, E}}},
        {"every current display occupied", {A}, {windowOn(A, "x"), windowOn(C, "y"), windowOn(D, "z")}, {C, D}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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

}  // namespace
}  // namespace quorvale
