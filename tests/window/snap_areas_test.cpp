// Tests of the drag zones: where each lies, the band in which the previous zone holds, the stored tables, the stage strip.
#include "window/snap_areas.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/user_defaults.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

using testing::LogCapture;

// Checks the way from a pointer position to a window action in its separate parts: directional::at
// on a bare rectangle, snapAreaAt over a list of screens with a previous zone, and the stored
// tables that give a zone its action. Points have y growing upward, so y = 10 lies near the bottom
// edge. ZoneLookupTest builds its table store at the first lookup, so a test with tables of its
// own must write them to the defaults before that. The last two tests cover the JSON of a single
// configuration and the strip that narrows a screen's visible frame.
const Rect kLandscape(0, 0, 1920, 1080);

// The visible frame equals the full frame, so no bar takes a share and the expected numbers follow
// from the frame alone.
ScreenInfo screenWithFrame(const Rect& frame) {
    ScreenInfo screen;
    screen.frame = frame;
    screen.visibleFrame = frame;
    return screen;
}

// Copies the characters without a terminating zero, because the stored data is parsed as JSON
// exactly as it lies there.
UserDefaults::Data bytes(const std::string& text) { return UserDefaults::Data(text.begin(), text.end()); }

// On 1920 × 1080 the columns change at x = 633.6 and 1286.4 and the rows at y = 356.4 and 723.6. A
// point on a boundary belongs to the higher band: x = 633.6 is center while 630 is still left. The
// bottom strip ends the same way, with 27.9 inside it and 28 above it. The right and top edges lie
// outside the rectangle, so x = 1920 and y = 1080 give no zone.
TEST(SnapAreas, EveryPointFallsInTheZoneOfItsBandAndBoundariesBelongToTheHigherBand) {
    struct Case {
        Point p;
        std::optional<Directional> zone;
    };
    // Boundary points are written as products such as 0.33 * 1920, because a rounded literal could
    // differ in the last bit and fall on the other side.
    for (const Case c : {
             Case{{100, 10}, Directional::bottomEdgeLeft},
             Case{{100, 27.9}, Directional::bottomEdgeLeft},
             Case{{100, 28}, Directional::bottomLeft},
             Case{{960, 10}, Directional::bottomEdgeCenter},
             Case{{1900, 10}, Directional::bottomEdgeRight},
             Case{{960, 540}, Directional::center},
             Case{{630, 540}, Directional::left},
             Case{{0.33 * 1920, 540}, Directional::center},
             Case{{640, 540}, Directional::center},
             Case{{0.67 * 1920, 540}, Directional::right},
             Case{{960, 0.67 * 1080}, Directional::top},
             Case{{960, 0.33 * 1080}, Directional::center},
             Case{{960, 300}, Directional::bottom},
             Case{{100, 1000}, Directional::topLeft},
             Case{{1919, 1079}, Directional::topRight},
             Case{{1900, 100}, Directional::bottomRight},
             Case{{1920, 500}, std::nullopt},
             Case{{500, 1080}, std::nullopt},
             Case{{-1, 500}, std::nullopt},
         }) {
        EXPECT_EQ(directional::at(c.p, kLandscape), c.zone) << c.p.description();
    }
}

// The stored tables use these numbers as their keys, so renumbering a zone would hand its stored
// action to another one. Numbers run from 1 to 12, and 0 and 13 test both ends.
TEST(SnapAreas, ZonesHaveTheirRawValuesAndDisplayNames) {
    EXPECT_EQ(directional::all().size(), 12u);
    EXPECT_EQ(directional::fromRawValue(1), Directional::topLeft);
    EXPECT_EQ(directional::fromRawValue(12), Directional::bottomEdgeRight);
    EXPECT_EQ(directional::fromRawValue(0), std::nullopt);
    EXPECT_EQ(directional::fromRawValue(13), std::nullopt);
    EXPECT_EQ(directional::displayName(Directional::bottomEdgeCenter), "Bottom Edge Center");
    EXPECT_EQ(directional::displayName(Directional::topRight), "Top Right");
}

struct ZoneLookupTest : ::testing::Test {
    LogCapture log;
    UserDefaults defaults;
    // Declared after log and defaults, from which it is built, so it is also destroyed before
    // them.
    std::optional<SnapAreaSpacel> tables;
    // Not constant, because the portrait test puts screens of other shapes in its place.
    ScreenInfo main = screenWithFrame(kLandscape);
    // Begins at x = 1920, where main ends. The right edge of a screen is not part of it, so no
    // point belongs to both.
    ScreenInfo other = screenWithFrame(Rect(1920, 0, 1920, 1080));

    // Builds the store once and keeps it. Defaults written after the first call do not reach a
    // store that already exists.
    const SnapAreaSpacel& store() {
        if (!tables) tables.emplace(defaults, log.service());
        return *tables;
    }
    // Looks the point up on both screens. Without a second argument there is no previous zone, and
    // the plain boundaries decide.
    std::optional<SnapArea> at(Point p, std::optional<SnapArea> previous = {}) {
        return snapAreaAt(p, {main, other}, previous, store());
    }
    SnapArea area(const ScreenInfo& screen, Directional zone, WindowDirection action) {
        return SnapArea{screen, zone, action};
    }
};

// The column boundary is at 633.6: a previous left zone still holds 10 points past it, at 643.6,
// but not 25 past it, at 658.6. The strip ends at 28 and holds at 35 but no longer at 50. Without
// this band a pointer trembling on a boundary would switch zones at each step.
TEST_F(ZoneLookupTest, ThePreviousZoneHoldsInsideTheBoundaryBandOnItsOwnScreenOnly) {
    const double boundary = 0.33 * 1920;
    const SnapArea left = area(main, Directional::left, WindowDirection::leftHalf);
    struct Case {
        const char* name;
        Point p;
        std::optional<SnapArea> previous;
        Directional expected;
    };
    for (const Case& c : {
             Case{"10 points past, previously left", {boundary + 10, 540}, left, Directional::left},
             Case{"25 points past, previously left", {boundary + 25, 540}, left, Directional::center},
             Case{"10 points past, no previous zone", {boundary + 10, 540}, std::nullopt, Directional::center},
             Case{"10 points past, previous zone on the other screen",
                  {boundary + 10, 540},
                  area(other, Directional::left, WindowDirection::leftHalf),
                  Directional::center},
             Case{"35 above the bottom, previously in the strip",
                  {960, 35},
                  area(main, Directional::bottomEdgeCenter, WindowDirection::centerThird),
                  Directional::bottomEdgeCenter},
             Case{"50 above the bottom, previously in the strip",
                  {960, 50},
                  area(main, Directional::bottomEdgeCenter, WindowDirection::centerThird),
                  Directional::bottom},
         }) {
        // Asserted before it is dereferenced, since an empty result would make the checks below
        // read a missing value.
        const auto found = at(c.p, c.previous);
        ASSERT_TRUE(found) << c.name;
        EXPECT_EQ(found->directional, c.expected) << c.name;
        // Even a previous zone on the other screen must not draw the result over to that screen.
        EXPECT_EQ(found->screen, main) << c.name;
    }
}

// Zones are measured from the screen's own origin: x = 2020 is 100 points into the second screen,
// and therefore left.
TEST_F(ZoneLookupTest, BuiltInTablesGiveEveryZoneItsActionOnTheScreenUnderThePointer) {
    const auto onOther = at({1920 + 100, 540});
    ASSERT_TRUE(onOther);
    EXPECT_EQ(onOther->screen, other);
    EXPECT_EQ(onOther->directional, Directional::left);
    EXPECT_EQ(onOther->action, WindowDirection(WindowDirection::leftHalf));
    EXPECT_EQ(at({960, 540})->action, WindowDirection(WindowDirection::maximize));
    EXPECT_EQ(at({100, 10})->action, WindowDirection(WindowDirection::leftThird));
    EXPECT_EQ(at({100, 1000})->action, WindowDirection(WindowDirection::topLeftQuarter));
    // The two screens together end at x = 3840, so 5000 is on neither and there is no area at all.
    EXPECT_EQ(at({5000, 540}), std::nullopt);
    // The line is written when the store is built, which the first lookup above has done.
    EXPECT_TRUE(log.contains("Initialized with 12 landscape and 12 portrait configurations"));
}

// Both tables hold just zone 9, the center, with different actions, so the action found tells
// which table was used. A square screen takes the landscape table, which means portrait needs a
// height greater than the width.
TEST_F(ZoneLookupTest, TallScreensUseThePortraitTableAndSquareOnesTheLandscapeTable) {
    defaults.setData(SnapAreaSpacel::landscapeKey, bytes(R"({"9": {"action": {"type": "leftHalf"}}})"));
    defaults.setData(SnapAreaSpacel::portraitKey, bytes(R"({"9": {"action": {"type": "rightHalf"}}})"));
    for (const auto& [frame, expected] : {std::pair{Rect(0, 0, 1080, 1920), WindowDirection::rightHalf},
                                          std::pair{Rect(0, 0, 1000, 1000), WindowDirection::leftHalf}}) {
        main = screenWithFrame(frame);
        // The midpoint falls in zone 9 for both shapes. The store is built in the first round and
        // serves the second as well.
        const auto found = snapAreaAt({frame.midX(), frame.midY()}, {main}, std::nullopt, store());
        ASSERT_TRUE(found);
        EXPECT_EQ(found->action, WindowDirection(expected)) << frame.description();
    }
}

// Keys are read as numbers, so "05" and "+5" are both zone 5 and leave one entry. Keys that name
// no zone are dropped without an error. An action that cannot be decoded rejects the whole table,
// which brings back the 12 built-in entries and logs a line. An empty object is a valid table and
// stays empty.
TEST_F(ZoneLookupTest, StoredTablesReadTheirKeysAsZoneNumbersAndFallBackWhenUnreadable) {
    struct Case {
        const char* name;
        std::string json;
        std::map<Directional, std::optional<WindowDirection>> expected;  // zone → action, for the listed zones
        // Counts the whole table, so entries that the listed zones do not mention are noticed too.
        std::size_t size;
        bool errorLine;
    };
    const WindowDirection custom = WindowDirection::makeCustom(Rect(100, 100, 800, 600));
    for (const Case& c : {
             Case{"example", R"({"1": {"action": {"type": "topLeftQuarter"}}, "9": {"action": {"type": "custom", "rect": [100, 100, 800, 600]}}, "12": {}})",
                  {{Directional::topLeft, WindowDirection::topLeftQuarter}, {Directional::center, custom},
                   {Directional::bottomEdgeRight, std::nullopt}},
                  3, false},
             Case{"empty", "{}", {}, 0, false},
             Case{"05 and +5 name right", R"({"05": {"action": {"type": "rightHalf"}}, "+5": {"action": {"type": "rightHalf"}}})",
                  {{Directional::right, WindowDirection::rightHalf}}, 1, false},
             Case{"keys that are no zones", R"({"0": {}, "13": {}, "-1": {}, "5a": {}, "": {}, "4": {"action": null}})",
                  {{Directional::left, std::nullopt}}, 1, false},
             Case{"an action that is no direction", R"({"4": {"action": {"type": "Left Half"}}})",
                  {{Directional::left, WindowDirection::leftHalf}}, 12, true},
             Case{"no JSON", "not json", {{Directional::center, WindowDirection::maximize}}, 12, true},
         }) {
        // The log is shared by the cases, and an error line left from one would satisfy or spoil
        // the check of the next.
        log.clear();
        defaults.setData(SnapAreaSpacel::landscapeKey, bytes(c.json));
        // A store of its own for each case, because the fixture's store() would keep the table of
        // the first.
        const SnapAreaSpacel store(defaults, log.service());
        EXPECT_EQ(store.landscape().size(), c.size) << c.name;
        for (const auto& [zone, action] : c.expected) {
            const auto entry = store.landscape().find(zone);
            ASSERT_NE(entry, store.landscape().end()) << c.name;
            // An entry without an action is still an entry: zone 12 with {} is found and its
            // action is empty.
            EXPECT_EQ(entry->second.action, action) << c.name;
        }
        EXPECT_EQ(log.contains("Error decoding landscape snap areas: "), c.errorLine) << c.name;
        // The portrait key is never written here, so trouble in one table must leave the other at
        // its built-in entries.
        EXPECT_EQ(store.portrait().size(), 12u) << c.name;
    }
}

// An absent action leaves the key out instead of writing null.
TEST(SnapAreaConfigs, WriteTheActionOnlyWhenThereIsOne) {
    EXPECT_EQ(Json(SnapAreaConfig{}).dump(), "{}");
    EXPECT_EQ(Json(SnapAreaConfig{WindowDirection::leftHalf}).dump(), R"({"action":{"type":"leftHalf"}})");
}

// A size below 1 is a share of the width, so 0.25 of 1000 takes 250 points. From 1 upward it is a
// number of points, so 1 takes a single point and 150 takes 150. Zero and negative sizes change
// nothing, and neither does a switch that is off or was never stored.
TEST(StageStrip, NarrowsTheVisibleFrameOnlyWhenSwitchedOnWithAPositiveSize) {
    ScreenInfo screen = screenWithFrame(Rect(0, 0, 1000, 800));
    struct Case {
        std::optional<double> size;
        std::optional<bool> enabled;
        // The strip is cut from the left, so x and width still add up to 1000.
        Rect expected;
    };
    for (const Case& c : {
             Case{0.25, true, Rect(250, 0, 750, 800)},
             Case{150, true, Rect(150, 0, 850, 800)},
             Case{1, true, Rect(1, 0, 999, 800)},
             Case{0, true, Rect(0, 0, 1000, 800)},
             Case{-5, true, Rect(0, 0, 1000, 800)},
             Case{0.25, false, Rect(0, 0, 1000, 800)},
             Case{0.25, std::nullopt, Rect(0, 0, 1000, 800)},
         }) {
        // Fresh defaults for each case, so that a key the case leaves out is really absent.
        UserDefaults defaults;
        // The sizes used here are exact as float, so the expected frames can be compared without a
        // tolerance.
        if (c.size) defaults.setFloat("stageSize", static_cast<float>(*c.size));
        if (c.enabled) defaults.setBool("stageEnabled", *c.enabled);
        EXPECT_EQ(stage_util::adjustedVisibleFrame(screen, defaults), c.expected);
    }
}

}  // namespace
}  // namespace quorvale
