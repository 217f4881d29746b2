// Tests of the change classification: each kind of change, its log, confidence lowered by churn.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "displays/arrangement_builders.h"
#include "displays/display_arrangement_stability_service.h"
#include "platform/sim/sim_scheduler.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

using testing::arrangementOf;
using testing::builtInAt;
using testing::monitorAt;
using Type = DisplayChangeType;

// Shared by the saved and the current arrangements, so that two arrangements differ only where a
// test moves or swaps something on purpose.
const Point kLaptopAt{-840, 90};
const Point kOfficeAt{720, 0};

DisplayFingerprint laptop() { return builtInAt(kLaptopAt); }
// The serial keeps the monitor's identity through a move, so a moved office display is classified
// by its position and not as a replacement.
DisplayFingerprint office(Point at = kOfficeAt) { return monitorAt(at, "5001"); }
// Another monitor of the office model, in the office monitor's place.
DisplayFingerprint officeReplacement(Point at = kOfficeAt) { return monitorAt(at, "5002"); }
// Changes y alone; a negative dy moves the point the other way, as the 200-point case does.
Point below(Point p, double dy) { return {p.x, p.y + dy}; }

// The laptop is listed first, and arrangementOf takes index 0 as the main display unless told
// otherwise, so the laptop is main here.
DisplayArrangementInfo laptopAndOffice() { return arrangementOf({laptop(), office()}); }
// Only the office monitor moves and its x stays, so the largest difference the service can find is
// the absolute value of dy.
DisplayArrangementInfo laptopAndOfficeMovedBy(double dy) {
    return arrangementOf({laptop(), office(below(kOfficeAt, dy))});
}
DisplayArrangementInfo laptopAlone() { return arrangementOf({laptop()}); }

// Builds the "before → after" part of the expected reasons, as in "1 → 2" for display counts.
std::string arrow(const std::string& from, const std::string& to) { return from + " \u2192 " + to; }

// One row: the two arrangements to compare, the time of the analysis, and the whole result
// expected from it.
struct ClassificationCase {
    const char* name;
    DisplayArrangementInfo saved;
    DisplayArrangementInfo current;
    // Seconds after the service was made.
    double at;
    Type type;
    float confidence;
    // Compared as a whole list, so a missing, extra or reordered reason fails the case.
    std::vector<std::string> reasons;
    bool inGracePeriod;
};

// The rows sit on both sides of each limit. A move of 50 points is no change, 120 and 200 are
// minor, 250 is significant: a difference must exceed 50 or 200 to count. At 5 seconds the grace
// period holds, at exactly 30 it is over, so the same replacement reads as a potential restart in
// one row and as a replaced display in the other.
std::vector<ClassificationCase> classificationCases() {
    // Taken from the same builders as the arrangements, so the expected texts follow the
    // identifiers without spelling them out.
    const std::string laptopId = laptop().stableIdentifier();
    const std::string officeId = office().stableIdentifier();
    // Shared by the three rows that replace the monitor at 5 seconds. Their confidence stays at
    // 0.3 whether or not the monitor also moved, though a small move of 100 points turns the type
    // into a position change and a far one of 300 does not.
    const char* restart = "Display IDs changed during startup grace period (potential restart)";
    return {
        {"nothing changed", laptopAndOffice(), laptopAndOffice(), 0, Type::noChange, 1.0f, {}, true},
        {"a display added", laptopAlone(), laptopAndOffice(), 40, Type::displayAdded, 0.95f,
         {"Display count changed: " + arrow("1", "2")}, false},
        {"a display removed", laptopAndOffice(), laptopAlone(), 40, Type::displayRemoved, 0.9f,
         {"Display count changed: " + arrow("2", "1"), "Some displays are missing from saved arrangement"}, false},
        {"the main display unplugged", arrangementOf({laptop(), office()}, 1), laptopAlone(), 40,
         Type::mainDisplayChanged, 0.9f,
         {"Display count changed: " + arrow("2", "1"), "Some displays are missing from saved arrangement",
          "Main display changed: " + arrow(officeId, laptopId)},
         false},
        {"a main display where there was none", arrangementOf({laptop(), office()}, std::nullopt), laptopAndOffice(),
         40, Type::mainDisplayChanged, 0.9f, {"Main display changed: " + arrow("none", laptopId)}, false},
        {"a display replaced during the grace period", laptopAndOffice(),
         arrangementOf({laptop(), officeReplacement()}), 5, Type::potentialRestart, 0.3f, {restart}, true},
        {"a display replaced at the end of the grace period", laptopAndOffice(),
         arrangementOf({laptop(), officeReplacement()}), 30, Type::displayReplaced, 0.8f,
         {"Display IDs changed outside grace period"}, false},
        {"moved by 50 points", laptopAndOffice(), laptopAndOfficeMovedBy(50), 40, Type::noChange, 1.0f, {}, false},
        {"moved by 120 points", laptopAndOffice(), laptopAndOfficeMovedBy(120), 40, Type::positionChanged, 0.6f,
         {"Minor position changes detected"}, false},
        {"moved by 200 points", laptopAndOffice(), laptopAndOfficeMovedBy(-200), 40, Type::positionChanged, 0.6f,
         {"Minor position changes detected"}, false},
        {"moved by 250 points", laptopAndOffice(), laptopAndOfficeMovedBy(250), 40, Type::positionChanged, 0.5f,
         {"Significant position changes detected"}, false},
        {"moved by 600 points", laptopAndOffice(), laptopAndOfficeMovedBy(600), 40, Type::positionChanged, 1.0f,
         {"Significant position changes detected"}, false},
        {"replaced and moved far during the grace period", laptopAndOffice(),
         arrangementOf({laptop(), officeReplacement(below(kOfficeAt, 300))}), 5, Type::potentialRestart, 0.3f,
         {restart, "Position changes detected during potential restart scenario"}, true},
        {"replaced and moved a little during the grace period", laptopAndOffice(),
         arrangementOf({laptop(), officeReplacement(below(kOfficeAt, 100))}), 5, Type::positionChanged, 0.3f,
         {restart, "Minor position changes detected"}, true},
        {"twins exchanged places", arrangementOf({monitorAt({-960, 0}), monitorAt({960, 0})}),
         arrangementOf({monitorAt({960, 0}), monitorAt({-960, 0})}), 40, Type::identicalMonitorSwap, 0.95f,
         {"Identical monitors swapped positions within space",
          "Detected identical monitor swapping - workspace should adapt to new arrangement"},
         false},
    };
}

// GoogleTest makes a new fixture for each test, so every test starts with an empty history and a
// grace period that has just begun.
class DisplayArrangementStabilityServiceTest : public ::testing::Test {
protected:
    // Asks the capture for the messages under the service's own name, in the form the exact
    // comparison needs.
    std::vector<std::string> logged() const { return log.messages(DisplayArrangementStabilityService::serviceName); }

    testing::LogCapture log;
    sim::SimScheduler scheduler;
    // Declared last because it is built from the scheduler and the log; members are destroyed in
    // reverse order, so both also outlive it.
    DisplayArrangementStabilityService service{scheduler, log.service()};
};

// Each case is the first analysis of a service of its own, so the history
// adds nothing to it.
TEST(DisplayChangeClassificationTest, ClassifiesEachKindOfChange) {
    for (const auto& c : classificationCases()) {
        SCOPED_TRACE(c.name);
        testing::LogCapture log;
        sim::SimScheduler scheduler;
        DisplayArrangementStabilityService service(scheduler, log.service());
        // Advanced after the service is made, because the grace period is counted from its
        // construction.
        scheduler.advance(c.at);

        const auto analysis = service.analyzeDisplayChange(c.saved, c.current);

        // The raw value is printed on failure, since the enum alone would not show as a readable
        // name.
        EXPECT_EQ(analysis.changeType, c.type) << rawValue(analysis.changeType);
        EXPECT_FLOAT_EQ(analysis.confidence, c.confidence);
        EXPECT_EQ(analysis.reasons, c.reasons);
        EXPECT_EQ(analysis.isInGracePeriod, c.inGracePeriod);
    }
}

TEST_F(DisplayArrangementStabilityServiceTest, LogsEachStepOfAnAnalysis) {
    // Drops whatever was logged before the analysis, because the list below must match from its
    // first entry.
    log.clear();
    const std::string laptopId = laptop().stableIdentifier();
    const std::string officeId = office().stableIdentifier();

    // No time has passed, so the grace period is still on; the displays are the same ones, though,
    // so no restart is suspected and only the move counts.
    service.analyzeDisplayChange(laptopAndOffice(), laptopAndOfficeMovedBy(120));

    // The order is part of the check. The office monitor goes from y 0 to y 120: above the minor
    // tolerance of 50 and below the significant one of 200, which gives one minor change and a
    // confidence of 0.60. The laptop has not moved but is logged all the same.
    EXPECT_EQ(logged(), (std::vector<std::string>{
                            "=== DISPLAY CHANGE ANALYSIS ===",
                            "Added arrangement snapshot, total history: 1",
                            "In post-startup grace period: true",
                            "Rapid changes detected: false",
                            "=== POSITION ANALYSIS ===",
                            "Using tolerances: minor=50.0px, significant=200.0px",
                            "Display " + laptopId + ": saved=(-840.0, 90.0), current=(-840.0, 90.0)",
                            "Display " + laptopId +
                                ": xDiff=0.000, yDiff=0.000, maxDiff=0.000, significant=false, minor=false",
                            "Display " + officeId + ": saved=(720.0, 0.0), current=(720.0, 120.0)",
                            "Display " + officeId +
                                ": xDiff=0.000, yDiff=120.000, maxDiff=120.000, significant=false, minor=true",
                            "Position analysis result: significantChanges=0, minorChanges=1, maxDiff=120.0, "
                            "confidence=0.60",
                            "Analysis reasons: Minor position changes detected",
                            "Display change analysis result: position_changed, confidence: 0.60",
                        }));
}

TEST_F(DisplayArrangementStabilityServiceTest, SavedDisplaysBeyondTheCurrentListTakeNoPartInTheMovementTest) {
    // Three saved displays against two current ones: the monitor with serial 5003 has no
    // counterpart to measure a distance to.
    const auto removed = arrangementOf({laptop(), office(), monitorAt({0, -1080}, "5003")});
    const auto current = arrangementOf({laptop(), office(below(kOfficeAt, 120))});

    // Called directly, so the result holds the position counts alone, without the change type or
    // the reasons about display counts.
    const auto positions = service.analyzePositionChanges(removed, current);

    EXPECT_EQ(positions.minorChangeCount, 1);
    EXPECT_EQ(positions.significantChangeCount, 0);
    // Comes from the office monitor's move from y 0 to y 120; the missing monitor adds no distance
    // and shows up only in the log.
    EXPECT_DOUBLE_EQ(positions.maxDifference, 120);
    EXPECT_TRUE(log.contains("Display fingerprint " + monitorAt({0, -1080}, "5003").stableIdentifier() +
                             ": Missing in current arrangement"));
}

// The analyses fall at 0, 1 and 2 seconds and compare equal arrangements, so whatever lowers the
// confidence comes from their pace and not from a change.
TEST_F(DisplayArrangementStabilityServiceTest, ThreeAnalysesWithinTenSecondsLowerTheConfidence) {
    const auto first = service.analyzeDisplayChange(laptopAndOffice(), laptopAndOffice());
    scheduler.advance(1.0);
    const auto second = service.analyzeDisplayChange(laptopAndOffice(), laptopAndOffice());
    scheduler.advance(1.0);
    // Leaves only the third analysis in the log, so the message checked at the end must come from
    // it.
    log.clear();
    const auto third = service.analyzeDisplayChange(laptopAndOffice(), laptopAndOffice());

    EXPECT_TRUE(first.reasons.empty());
    EXPECT_FLOAT_EQ(first.confidence, 1.0f);
    // From the second analysis on there is an earlier snapshot to compare with, so the factor is
    // reported even when it is 1.00 and changes nothing.
    EXPECT_EQ(second.reasons, std::vector<std::string>{"Stability factor applied: 1.00"});
    EXPECT_FLOAT_EQ(second.confidence, 1.0f);
    EXPECT_EQ(third.changeType, Type::noChange);
    EXPECT_EQ(third.reasons, (std::vector<std::string>{"Rapid changes detected - likely system instability",
                                                       "Stability factor applied: 1.00"}));
    // The stability factor is 1.00 here, so the drop from 1.0 to 0.3 is due to the rapid changes
    // alone.
    EXPECT_FLOAT_EQ(third.confidence, 0.3f);
    // The 2.0 seconds run from the first snapshot to the third, not between neighbours.
    EXPECT_TRUE(log.contains("Rapid changes detected: 3 arrangements in 2.0 seconds"));
}

// The spacing lies between neighbouring analyses, so three of them span twice as much: 4.9 gives
// 9.8 seconds and counts as rapid, 5.0 gives exactly 10 and does not.
TEST(DisplayChangeRapidWindowTest, CountsThreeAnalysesStrictlyWithinTenSeconds) {
    const struct {
        double spacing;
        bool rapid;
    } cases[] = {{4.9, true}, {5.0, false}, {20.0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spacing);
        testing::LogCapture log;
        sim::SimScheduler scheduler;
        DisplayArrangementStabilityService service(scheduler, log.service());
        // Kept outside the loop because only the third result is judged; the first two just fill
        // the history.
        DisplayChangeAnalysis last;
        for (int i = 0; i < 3; ++i) {
            if (i > 0) scheduler.advance(c.spacing);
            last = service.analyzeDisplayChange(laptopAndOffice(), laptopAndOffice());
        }
        // The emptiness test must come first: calling front() on an empty vector is undefined. The
        // rapid-change reason is expected ahead of the stability factor.
        const bool flagged = !last.reasons.empty() &&
                             last.reasons.front() == "Rapid changes detected - likely system instability";
        EXPECT_EQ(flagged, c.rapid);
        EXPECT_FLOAT_EQ(last.confidence, c.rapid ? 0.3f : 1.0f);
    }
}

// The history holds the current arrangement of each analysis, here with 2, 1 and 2 displays and
// the laptop as main in all three. The third analysis compares equal arrangements, so its
// confidence starts from 1.0 and shows the factor by itself.
TEST_F(DisplayArrangementStabilityServiceTest, ChangingDisplayCountsInTheHistoryLowerTheStabilityFactor) {
    service.analyzeDisplayChange(laptopAlone(), laptopAndOffice());
    // Steps of 20 seconds spread the three analyses over 40, well outside the ten-second window,
    // so the rapid-change rule cannot lower the confidence as well.
    scheduler.advance(20);
    service.analyzeDisplayChange(laptopAndOffice(), laptopAlone());
    scheduler.advance(20);
    const auto third = service.analyzeDisplayChange(laptopAndOffice(), laptopAndOffice());

    EXPECT_EQ(third.changeType, Type::noChange);
    EXPECT_EQ(third.reasons, std::vector<std::string>{"Stability factor applied: 0.49"});
    // 0.7 × 0.7 = 0.49, the value the reason shows with two decimals. The float comparison allows
    // for the rounding of the product.
    EXPECT_FLOAT_EQ(third.confidence, 0.7f * 0.7f);
    EXPECT_TRUE(log.contains("Analysis reasons: Stability factor applied: 0.49"));
}

TEST_F(DisplayArrangementStabilityServiceTest, AnotherMainDisplayInTheHistoryCountsAsInstability) {
    // The same two displays in the same places, but with the office monitor (index 1) as main, so
    // the main display is all that differs from the next snapshot.
    service.analyzeDisplayChange(laptopAndOffice(), arrangementOf({laptop(), office()}, 1));
    scheduler.advance(20);
    const auto second = service.analyzeDisplayChange(laptopAndOffice(), laptopAndOffice());

    EXPECT_EQ(second.reasons, std::vector<std::string>{"Stability factor applied: 0.70"});
    // Saved and current are equal in this second analysis, so 1.0 × 0.7 leaves the factor itself.
    EXPECT_FLOAT_EQ(second.confidence, 0.7f);
}

TEST_F(DisplayArrangementStabilityServiceTest, ASwapIgnoresTheHistory) {
    // The twins carry no serial and so cannot be told apart; the swapped arrangement lists the
    // same two places in the other order.
    const auto twins = arrangementOf({monitorAt({-960, 0}), monitorAt({960, 0})});
    const auto swapped = arrangementOf({monitorAt({960, 0}), monitorAt({-960, 0})});
    // These two calls load the history against the swap: all three analyses happen at the same
    // instant, and the main display changes from the laptop to a twin. Without the exception for
    // swaps, that would lower the confidence and add reasons.
    service.analyzeDisplayChange(laptopAlone(), laptopAndOffice());
    service.analyzeDisplayChange(laptopAndOffice(), twins);

    const auto analysis = service.analyzeDisplayChange(twins, swapped);

    EXPECT_EQ(analysis.changeType, Type::identicalMonitorSwap);
    EXPECT_FLOAT_EQ(analysis.confidence, 0.95f);
    // Just the two reasons of the swap itself, with neither a rapid-change nor a stability-factor
    // entry.
    EXPECT_EQ(analysis.reasons.size(), 2u);
    // The swap is still recorded, so later analyses find it in the history.
    EXPECT_EQ(service.recentArrangements().size(), 3u);
}

TEST_F(DisplayArrangementStabilityServiceTest, KeepsTheLastFiveArrangementsWithTheirTimes) {
    // A known wall clock makes the snapshot times predictable: the six analyses below fall at 1001
    // to 1006.
    scheduler.setWallClock(Date{1000});
    std::vector<DisplayArrangementInfo> seen;
    for (int i = 0; i < 6; ++i) {
        scheduler.advance(1.0);
        // Another serial in each round gives each arrangement a monitor of its own, so the
        // comparison below can tell which snapshots were kept.
        auto current = arrangementOf({laptop(), monitorAt(kOfficeAt, std::to_string(6000 + i))});
        service.analyzeDisplayChange(laptopAndOffice(), current);
        seen.push_back(current);
    }

    const auto history = service.recentArrangements();

    // Stops the test if the size is wrong, because the loop reads seen[k + 1] and a history of six
    // would run past its end.
    ASSERT_EQ(history.size(), DisplayArrangementStabilityService::maxSnapshotHistory);
    for (std::size_t k = 0; k < history.size(); ++k) {
        // The oldest of the six is the one dropped, so entry k of the history is arrangement k + 1
        // of those seen.
        EXPECT_EQ(history[k].arrangement.arrangementFingerprint, seen[k + 1].arrangementFingerprint);
        // The first entry kept was taken at 1002, after two advances, and each later one a second
        // after: k = 4 gives 1006.
        EXPECT_DOUBLE_EQ(history[k].timestamp.secondsSinceReferenceDate, 1000 + 2.0 + static_cast<double>(k));
    }
    EXPECT_TRUE(log.contains("Added arrangement snapshot, total history: 5"));
    // The oldest snapshot is gone before the total is logged, so the count stays at 5 in the sixth
    // round.
    EXPECT_FALSE(log.contains("total history: 6"));
}

TEST(DisplayChangeTypeTest, RawValuesRoundTripAndNothingElseReadsBack) {
    // The texts are spelled out rather than taken from rawValue, so that a changed raw value fails
    // here. They also appear in the log, as "position_changed" does in the analysis result.
    const std::vector<std::pair<Type, std::string>> all{
        {Type::noChange, "no_change"},
        {Type::displayAdded, "display_added"},
        {Type::displayRemoved, "display_removed"},
        {Type::displayReplaced, "display_replaced"},
        {Type::mainDisplayChanged, "main_display_changed"},
        {Type::positionChanged, "position_changed"},
        {Type::potentialRestart, "potential_restart"},
        {Type::identicalMonitorSwap, "identical_monitor_swap"},
    };
    // Checks both directions for each pair, so two types sharing one text could not both read
    // back.
    for (const auto& [type, raw] : all) {
        EXPECT_EQ(rawValue(type), raw);
        EXPECT_EQ(displayChangeTypeFromRawValue(raw), type);
    }
    // Reading back needs the exact text: a capital letter, a hyphen, a trailing space or the
    // enumerator's own name gives nullopt, not a nearest match.
    for (const char* bad : {"No_change", "no-change", "display_added ", "", "noChange"}) {
        EXPECT_EQ(displayChangeTypeFromRawValue(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace quorvale
