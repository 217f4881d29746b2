// Tests of recognising identical monitors that traded places.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "displays/arrangement_builders.h"
#include "displays/identical_monitor_swap.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

using testing::arrangementOf;
using testing::builtInAt;
using testing::monitorAt;

// The places are one 1920x1080 screen apart, far more than the one point below which a monitor
// counts as unmoved.
const Point kLeft{-960, 0};
const Point kRight{960, 0};
const Point kUpperLeft{-960, -1080};
const Point kUpperRight{960, -1080};

// The first reason is expected once for each space that was exchanged, the second once at the end
// of the list.
const char* const kSwappedWithinSpace = "Identical monitors swapped positions within space";
const char* const kSwapDetected = "Detected identical monitor swapping - workspace should adapt to new arrangement";

Point shifted(Point p, double dx, double dy) { return {p.x + dx, p.y + dy}; }

// It has no serial and a name of its own, so two of these are twins of each other but do not group
// with monitors built under the default name.
DisplayFingerprint studioAt(Point position) { return monitorAt(position, std::nullopt, "Studio"); }

// Works on a copy, so the fingerprint passed in keeps its size.
DisplayFingerprint withPhysicalSize(DisplayFingerprint fingerprint, Size size) {
    fingerprint.physicalSize = size;
    return fingerprint;
}

// The reasons are listed in the order expected; they stay empty whenever there is no swap.
struct SwapCase {
    const char* name;
    std::vector<DisplayFingerprint> saved;
    std::vector<DisplayFingerprint> current;
    bool isSwap;
    std::vector<std::string> reasons;
};

const std::vector<SwapCase>& swapCases() {
    // Shifts of up to 0.9 on either axis leave a twin in place, while exactly 1.0 is already
    // another place, so that case is no exchange. With two spaces, the current displays are listed
    // in mixed order, since grouping does not need twins to be neighbours. If one space has no
    // counterpart of its own model, the answer is no, and the reason found for the exchanged space
    // is dropped too.
    static const std::vector<SwapCase> cases{
        {"twins exchanged places", {monitorAt(kLeft), monitorAt(kRight)}, {monitorAt(kRight), monitorAt(kLeft)}, true,
         {kSwappedWithinSpace, kSwapDetected}},
        {"twins stayed within less than a point",
         {monitorAt(kLeft), monitorAt(kRight)},
         {monitorAt(shifted(kLeft, 0.5, -0.9)), monitorAt(shifted(kRight, -0.9, 0.5))},
         false,
         {}},
        {"one twin moved where the other never was",
         {monitorAt(kLeft), monitorAt(kRight)},
         {monitorAt(kRight), monitorAt(kUpperLeft)},
         false,
         {}},
        {"a whole point off is another place",
         {monitorAt(kLeft), monitorAt(kRight)},
         {monitorAt(shifted(kRight, 1.0, 0)), monitorAt(kLeft)},
         false,
         {}},
        {"serials tell the monitors apart",
         {monitorAt(kLeft, "1001"), monitorAt(kRight, "1002")},
         {monitorAt(kRight, "1001"), monitorAt(kLeft, "1002")},
         false,
         {}},
        {"an empty serial is no identifier",
         {monitorAt(kLeft, ""), monitorAt(kRight, "")},
         {monitorAt(kRight, ""), monitorAt(kLeft, "")},
         true,
         {kSwappedWithinSpace, kSwapDetected}},
        {"two spaces both exchanged",
         {monitorAt(kLeft), monitorAt(kRight), studioAt(kUpperLeft), studioAt(kUpperRight)},
         {studioAt(kUpperRight), monitorAt(kRight), studioAt(kUpperLeft), monitorAt(kLeft)},
         true,
         {kSwappedWithinSpace, kSwappedWithinSpace, kSwapDetected}},
        {"one space exchanged, the other unmoved",
         {monitorAt(kLeft), monitorAt(kRight), studioAt(kUpperLeft), studioAt(kUpperRight)},
         {monitorAt(kRight), monitorAt(kLeft), studioAt(kUpperLeft), studioAt(kUpperRight)},
         true,
         {kSwappedWithinSpace, kSwapDetected}},
        {"twins exchanged beside a built-in display that stayed",
         {builtInAt({0, 1000}), monitorAt(kLeft), monitorAt(kRight)},
         {builtInAt({0, 1000}), monitorAt(kRight), monitorAt(kLeft)},
         true,
         {kSwappedWithinSpace, kSwapDetected}},
        {"physical sizes far apart still group",
         {withPhysicalSize(monitorAt(kLeft), {600, 340}), withPhysicalSize(monitorAt(kRight), {700, 400})},
         {withPhysicalSize(monitorAt(kRight), {700, 400}), withPhysicalSize(monitorAt(kLeft), {600, 340})},
         true,
         {kSwappedWithinSpace, kSwapDetected}},
        {"saved twins replaced by twins of another model",
         {monitorAt(kLeft), monitorAt(kRight)},
         {studioAt(kRight), studioAt(kLeft)},
         false,
         {}},
        {"one space exchanged, the other replaced by another model",
         {monitorAt(kLeft), monitorAt(kRight), studioAt(kUpperLeft), studioAt(kUpperRight)},
         {monitorAt(kRight), monitorAt(kLeft), monitorAt(kUpperLeft, std::nullopt, "Gallery"),
          monitorAt(kUpperRight, std::nullopt, "Gallery")},
         false,
         {}},
        {"a single display", {monitorAt(kLeft)}, {monitorAt(kRight)}, false, {}},
        {"a twin more than before",
         {monitorAt(kLeft), monitorAt(kRight)},
         {monitorAt(kRight), monitorAt(kLeft), monitorAt(kUpperLeft)},
         false,
         {}},
        {"the same count but another grouping",
         {monitorAt(kLeft), monitorAt(kRight), studioAt(kUpperLeft)},
         {monitorAt(kRight), studioAt(kLeft), studioAt(kUpperLeft)},
         false,
         {}},
    };
    return cases;
}

TEST(IdenticalMonitorSwapTest, RecognisesOnlyTwinsThatTradedPlaces) {
    testing::LogCapture log;
    for (const auto& c : swapCases()) {
        SCOPED_TRACE(c.name);
        const auto result = detectIdenticalMonitorSwap(arrangementOf(c.saved), arrangementOf(c.current), log.service());
        EXPECT_EQ(result.isSwap, c.isSwap);
        // The whole lists are compared, so a reason that is repeated, missing or out of order
        // fails the case.
        EXPECT_EQ(result.reasons, c.reasons);
    }
}

TEST(IdenticalMonitorSwapTest, GroupsTwinsInListOrderAroundOtherDisplays) {
    const auto twinLeft = monitorAt(kLeft);
    // The serial makes this monitor a space of its own. It stands between the twins so that
    // grouping has to reach across it.
    const auto distinct = monitorAt({0, 0}, "4711");
    const auto twinRight = monitorAt(kRight);
    const auto studio = studioAt(kUpperLeft);

    const auto spaces = groupIdenticalMonitors({twinLeft, distinct, twinRight, studio});

    // Spaces are ordered by their first member: the right twin, third in the list, joins the first
    // space, and the other two follow.
    const std::vector<std::vector<DisplayFingerprint>> expected{{twinLeft, twinRight}, {distinct}, {studio}};
    EXPECT_EQ(spaces, expected);
}

TEST(IdenticalMonitorSwapTest, NameAbsentAndNamePresentAreDifferentModels) {
    auto unnamed = monitorAt(kLeft);
    unnamed.name.reset();
    // A missing name is no wildcard: it equals another missing name, as checked below, but not a
    // name that is present.
    EXPECT_FALSE(areIdenticalMonitors(unnamed, monitorAt(kRight)));
    auto alsoUnnamed = monitorAt(kRight);
    alsoUnnamed.name.reset();
    EXPECT_TRUE(areIdenticalMonitors(unnamed, alsoUnnamed));
}

TEST(IdenticalMonitorSwapTest, PermutationLetsOnePlaceServeSeveralPoints) {
    // Each point of the first list only has to occur in the second. Left is found both times, and
    // it does not matter that right is never used.
    EXPECT_TRUE(positionsArePermuted({kLeft, kLeft}, {kLeft, kRight}));
    EXPECT_TRUE(positionsArePermuted({}, {}));
    EXPECT_TRUE(positionsMatch({}, {}));
    // The counts must agree, even though the only point of the first list is present in the
    // second.
    EXPECT_FALSE(positionsArePermuted({kLeft}, {kLeft, kRight}));
    // Matching goes pair by pair in list order, so the same two points crossed over are permuted
    // but do not match.
    EXPECT_FALSE(positionsMatch({kLeft, kRight}, {kRight, kLeft}));
}

TEST(IdenticalMonitorSwapTest, LogsHowManyTwinsKeptTheirPhysicalSize) {
    testing::LogCapture log;
    // The first current monitor differs from the first saved one by exactly 5 on both sides and
    // still counts. The second is 700 wide against 650 and does not.
    const std::vector<DisplayFingerprint> saved{withPhysicalSize(monitorAt(kLeft), {600, 340}),
                                                withPhysicalSize(monitorAt(kRight), {650, 340})};
    // Within 5 mm of the first saved monitor; nothing near the second.
    const std::vector<DisplayFingerprint> current{withPhysicalSize(monitorAt(kRight), {605, 335}),
                                                  withPhysicalSize(monitorAt(kLeft), {700, 340})};

    // One size without a partner does not make the spaces incompatible; sizes affect only the
    // count in the message.
    EXPECT_TRUE(checkMigrationCompatibility(saved, current, log.service()));

    // Comparing the full list also checks that nothing else is logged in this category.
    EXPECT_EQ(log.messages("DisplayArrangementStabilityService"),
              std::vector<std::string>{"Migration compatibility verified for monitor space of 2 displays "
                                       "(1 with matching physical dimensions)"});
}

}  // namespace
}  // namespace quorvale
