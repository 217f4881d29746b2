// Grades a display change: restarts, replacements, swaps, moves, and confidence lowered by recent churn.
#include "displays/display_arrangement_stability_service.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "displays/identical_monitor_swap.h"
#include "logging/logging_service.h"
#include "platform/geometry.h"
#include "platform/shared_instance.h"
#include "platform/text.h"

namespace quorvale {

namespace {

// Grades the difference between a saved display arrangement and the current one into a change
// type, a confidence and a list of reasons. An analysis first appends the current arrangement to a
// short history under the mutex and takes a summary of it by value. The swap test can then answer
// at once; otherwise the full comparison looks at count, identifiers, main display and positions
// in that order, where a later test may overrule the type found earlier. The history summary
// changes only confidence and reasons, never the type.
constexpr double kMinorTolerance = 50.0;
// Both tolerances are exceeded only by a strictly larger move: exactly 50 counts as no move, and
// exactly 200 is still minor.
constexpr double kSignificantTolerance = 200.0;
constexpr double kRapidChangeWindow = 10.0;
// The burst test needs this many snapshots spanning less than the window, so three that span
// exactly 10.0 seconds are not rapid.
constexpr std::size_t kRapidChangeCount = 3;

// The function-local static is built on the first call, which C++ makes thread-safe, so it does
// not depend on the order in which other globals are initialized.
SharedInstance<DisplayArrangementStabilityService>& sharedStabilityService() {
    static SharedInstance<DisplayArrangementStabilityService> instance(
        []() -> std::shared_ptr<DisplayArrangementStabilityService> {
            throw std::logic_error("DisplayArrangementStabilityService::shared() used before the program installed it");
        });
    return instance;
}


// An arrangement without a main display yields nullopt instead of a made-up text. Two such
// arrangements therefore compare equal, while gaining or losing a main display compares as a
// change.
std::optional<std::string> mainIdentifier(const DisplayArrangementInfo& arrangement) {
    if (!arrangement.mainDisplayFingerprint) return std::nullopt;
    return arrangement.mainDisplayFingerprint->stableIdentifier();
}

std::string orNone(const std::optional<std::string>& text) { return text ? *text : "none"; }

// Displays that share an identifier collapse into one entry, so the set can be smaller than the
// display list. Count comparisons must use the list size, not the size of this set.
std::set<std::string> identifiers(const DisplayArrangementInfo& arrangement) {
    std::set<std::string> out;
    for (const auto& fingerprint : arrangement.displayFingerprints) out.insert(fingerprint.stableIdentifier());
    return out;
}

}  // namespace

// The start time is const and read from the monotonic clock, so the grace period of one object
// cannot be restarted or moved by a clock adjustment. Installing a newly built instance begins a
// new period.
DisplayArrangementStabilityService::DisplayArrangementStabilityService(Scheduler& scheduler, LoggingService& logger)
    : scheduler_(scheduler), logger_(logger), systemStartupTime_(scheduler.now()) {
    logger_.info("DisplayArrangementStabilityService initialized at system startup", serviceName);
}

DisplayArrangementStabilityService& DisplayArrangementStabilityService::shared() {
    return sharedStabilityService().get();
}

void DisplayArrangementStabilityService::replaceShared(std::shared_ptr<DisplayArrangementStabilityService> instance) {
    sharedStabilityService().replace(std::move(instance));
}

// The history is copied under the lock, so a caller can walk the result while other threads append
// to or trim the original.
std::vector<DisplayArrangementSnapshot> DisplayArrangementStabilityService::recentArrangements() const {
    std::lock_guard lock(historyMutex_);
    return recentArrangements_;
}

DisplayChangeAnalysis DisplayArrangementStabilityService::analyzeDisplayChange(const DisplayArrangementInfo& saved,
                                                                               const DisplayArrangementInfo& current) {
    logger_.debug("=== DISPLAY CHANGE ANALYSIS ===", serviceName);

    // One clock reading serves both the snapshot and the grace period test, so the two cannot
    // disagree about when this analysis took place.
    const MonoTime now = scheduler_.now();
    // Recording comes before any test, so a change answered early as a swap still counts in the
    // history of later analyses. Only `current` is recorded; `saved` never enters the history.
    const HistoryView history = addSnapshot({current, scheduler_.wallNow(), now});
    logger_.debug([&] { return "Added arrangement snapshot, total history: " + std::to_string(history.count); },
                  serviceName);

    // The comparison is strict: at 29.9 seconds the grace period still holds, at exactly 30 it is
    // over.
    const bool isInGracePeriod = toSeconds(now - systemStartupTime_) < postStartupGracePeriod;
    logger_.debug([&] { return std::string("In post-startup grace period: ") + boolText(isInGracePeriod); },
                  serviceName);

    // This has to precede the full comparison, which could classify the same pair as a main
    // display change or a move. Returning here also bypasses the history penalties, so a swap
    // keeps its 0.95 even in the middle of a burst.
    auto swap = detectIdenticalMonitorSwap(saved, current, logger_);
    if (swap.isSwap) {
        logger_.info("Detected identical monitor swapping - treating as non-critical change", serviceName);
        return {DisplayChangeType::identicalMonitorSwap, 0.95f, std::move(swap.reasons), isInGracePeriod};
    }

    if (history.hasRapidChanges) {
        logger_.debug(
            [&] {
                return "Rapid changes detected: 3 arrangements in " + formatFixed(history.rapidInterval, 1) +
                       " seconds";
            },
            serviceName);
    }
    logger_.debug([&] { return std::string("Rapid changes detected: ") + boolText(history.hasRapidChanges); },
                  serviceName);

    auto result = performFullAnalysis(saved, current, isInGracePeriod, history);
    logger_.debug(
        [&] {
            return std::string("Display change analysis result: ") + rawValue(result.changeType) +
                   ", confidence: " + formatFixed(result.confidence, 2);
        },
        serviceName);
    return result;
}

// Hands the readings back by value, so the full analysis can run and log after the lock is
// released. The mutex is not recursive: a helper called from here that locked it again would
// deadlock.
DisplayArrangementStabilityService::HistoryView DisplayArrangementStabilityService::addSnapshot(
    DisplayArrangementSnapshot snapshot) {
    // The append and every reading of the history that this analysis makes
    // happen under one lock, so that an analysis running on another thread
    // cannot slip its snapshot in between.
    std::lock_guard lock(historyMutex_);
    // Dropping the front entry before appending keeps the list ordered from oldest to newest,
    // which both helpers rely on. At the limit of 5, the sixth analysis removes the first snapshot
    // and the count stays at 5.
    if (recentArrangements_.size() >= maxSnapshotHistory) recentArrangements_.erase(recentArrangements_.begin());
    recentArrangements_.push_back(std::move(snapshot));

    HistoryView view;
    view.count = recentArrangements_.size();
    view.hasRapidChanges = detectRapidChanges(&view.rapidInterval);
    view.stabilityFactor = calculateStabilityFactor();
    return view;
}

// Measures the span from the third newest snapshot to the newest. Snapshots at 0, 4 and 9 seconds
// span 9 and are rapid; at 0, 4 and 10 they are not. `*interval` is written only when the answer
// is true.
bool DisplayArrangementStabilityService::detectRapidChanges(double* interval) const {
    if (recentArrangements_.size() < kRapidChangeCount) return false;
    const auto& newest = recentArrangements_.back();
    // The size check above keeps this unsigned subtraction from wrapping around.
    const auto& thirdNewest = recentArrangements_[recentArrangements_.size() - kRapidChangeCount];
    const double seconds = toSeconds(newest.recordedAt - thirdNewest.recordedAt);
    if (seconds >= kRapidChangeWindow) return false;
    *interval = seconds;
    return true;
}

float DisplayArrangementStabilityService::calculateStabilityFactor() const {
    float factor = 1.0f;
    const std::size_t count = recentArrangements_.size();
    if (count < 2) return factor;
    // With five snapshots this is 2, so the pairs compared are (2, 3) and (3, 4); with two it is 0
    // and the only pair is (0, 1).
    const std::size_t first = count >= 3 ? count - 3 : 0;
    for (std::size_t i = first; i + 1 < count; ++i) {
        const auto& older = recentArrangements_[i].arrangement;
        const auto& newer = recentArrangements_[i + 1].arrangement;
        // Only the number of displays and the main display count as instability here. Moves, or
        // another display being replaced while the main one stays, leave the factor alone.
        if (older.displayFingerprints.size() != newer.displayFingerprints.size() ||
            mainIdentifier(older) != mainIdentifier(newer)) {
            factor *= 0.7f;
        }
    }
    return factor;
}

// Confidence starts at 1.0 and no step raises it: each test assigns a lower value, caps it with
// min, or multiplies by a factor of at most 1. A test added here should keep that, so the result
// stays between 0 and 1.
DisplayChangeAnalysis DisplayArrangementStabilityService::performFullAnalysis(const DisplayArrangementInfo& saved,
                                                                              const DisplayArrangementInfo& current,
                                                                              bool isInGracePeriod,
                                                                              const HistoryView& history) const {
    DisplayChangeType type = DisplayChangeType::noChange;
    float confidence = 1.0f;
    std::vector<std::string> reasons;

    const std::size_t savedCount = saved.displayFingerprints.size();
    const std::size_t currentCount = current.displayFingerprints.size();
    if (savedCount != currentCount) {
        type = savedCount < currentCount ? DisplayChangeType::displayAdded : DisplayChangeType::displayRemoved;
        confidence = 0.95f;
        reasons.push_back("Display count changed: " + std::to_string(savedCount) + " \u2192 " +
                          std::to_string(currentCount));
    }

    const auto savedIds = identifiers(saved);
    const auto currentIds = identifiers(current);
    // Looks only for saved identifiers that are gone. Going from {A} to {A, B} passes this test
    // and stays displayAdded at 0.95, while {A, B} to {A} fires it and collects a second reason.
    const bool someSavedMissing = std::any_of(savedIds.begin(), savedIds.end(),
                                              [&](const std::string& id) { return !currentIds.contains(id); });
    if (someSavedMissing) {
        if (savedCount == currentCount && isInGracePeriod) {
            type = DisplayChangeType::potentialRestart;
            confidence = 0.3f;
            reasons.emplace_back("Display IDs changed during startup grace period (potential restart)");
        } else if (savedCount == currentCount) {
            type = DisplayChangeType::displayReplaced;
            confidence = 0.8f;
            reasons.emplace_back("Display IDs changed outside grace period");
        } else {
            // A missing saved display outweighs the direction of the count: {A, B} to {A, C, D} is
            // first marked displayAdded and ends up as displayRemoved.
            type = DisplayChangeType::displayRemoved;
            confidence = 0.9f;
            reasons.emplace_back("Some displays are missing from saved arrangement");
        }
    }

    const auto savedMain = mainIdentifier(saved);
    const auto currentMain = mainIdentifier(current);
    if (savedMain != currentMain) {
        reasons.push_back("Main display changed: " + orNone(savedMain) + " \u2192 " + orNone(currentMain));
        // The cap keeps a lower value found earlier, so a potential restart that also changes the
        // main display stays at 0.3.
        confidence = std::min(confidence, 0.9f);
        // Must stay ahead of the assignment to `type` below, because the message prints the type
        // that is about to be overwritten.
        logger_.debug(
            [&] {
                return "Main display fingerprint changed: " + orNone(savedMain) + " \u2192 " + orNone(currentMain) +
                       " (overriding previous change type: " + rawValue(type) + ")";
            },
            serviceName);
        type = DisplayChangeType::mainDisplayChanged;
    } else if (type == DisplayChangeType::noChange || type == DisplayChangeType::potentialRestart) {
        const PositionAnalysis positions = analyzePositionChanges(saved, current);
        if (positions.hasSignificantChanges && type == DisplayChangeType::potentialRestart) {
            reasons.emplace_back("Position changes detected during potential restart scenario");
            confidence = std::min(confidence, 0.4f);
        } else if (positions.hasSignificantChanges) {
            reasons.emplace_back("Significant position changes detected");
            confidence = std::min(confidence, positions.confidence);
            type = DisplayChangeType::positionChanged;
        } else if (positions.hasMinorChanges) {
            reasons.emplace_back("Minor position changes detected");
            confidence = std::min(confidence, 0.6f);
            type = DisplayChangeType::positionChanged;
        }
    }

    // The penalties multiply. A main display that changed in each of three analyses within the
    // window ends at 0.9 * 0.3 * 0.49, about 0.13.
    if (history.hasRapidChanges) {
        reasons.emplace_back("Rapid changes detected - likely system instability");
        confidence *= 0.3f;
    }

    // The reason is added from the second snapshot on even when the factor is 1.00, so a noChange
    // result can carry a reason. Callers should not read a non-empty list as a change.
    if (history.count >= 2) {
        reasons.push_back("Stability factor applied: " + formatFixed(history.stabilityFactor, 2));
        confidence *= history.stabilityFactor;
    }

    // Logged before the return statement moves `reasons` out.
    logger_.debug([&] { return "Analysis reasons: " + text::joined(reasons, "; "); }, serviceName);
    return {type, confidence, std::move(reasons), isInGracePeriod};
}

// Walks the saved list and pairs by index, so current displays beyond its end are not looked at.
// The counters decide the flags, and one significant move outranks any number of minor ones when
// the confidence is chosen.
PositionAnalysis DisplayArrangementStabilityService::analyzePositionChanges(
    const DisplayArrangementInfo& saved, const DisplayArrangementInfo& current) const {
    logger_.debug("=== POSITION ANALYSIS ===", serviceName);
    logger_.debug(
        [&] {
            return "Using tolerances: minor=" + formatNumber(kMinorTolerance) +
                   "px, significant=" + formatNumber(kSignificantTolerance) + "px";
        },
        serviceName);

    PositionAnalysis result;
    const auto& savedFingerprints = saved.displayFingerprints;
    const auto& currentFingerprints = current.displayFingerprints;
    for (std::size_t i = 0; i < savedFingerprints.size(); ++i) {
        const auto& savedDisplay = savedFingerprints[i];
        if (i >= currentFingerprints.size()) {
            logger_.debug(
                [&] {
                    return "Display fingerprint " + savedDisplay.stableIdentifier() +
                           ": Missing in current arrangement";
                },
                serviceName);
            // Continuing instead of leaving the loop gives every unmatched saved display its own
            // log line.
            continue;
        }
        const Point from = savedDisplay.relativePosition;
        const Point to = currentFingerprints[i].relativePosition;
        const double dx = std::fabs(to.x - from.x);
        const double dy = std::fabs(to.y - from.y);
        // The distance is the larger of the two axis differences, not the diagonal: a move by 150
        // on both axes gives 150 and is minor, though the straight line is about 212.
        const double d = std::max(dx, dy);
        result.maxDifference = std::max(result.maxDifference, d);
        const bool significant = d > kSignificantTolerance;
        const bool minor = d > kMinorTolerance && d <= kSignificantTolerance;
        if (significant) ++result.significantChangeCount;
        if (minor) ++result.minorChangeCount;

        const std::string id = savedDisplay.stableIdentifier();
        logger_.debug(
            [&] { return "Display " + id + ": saved=" + from.description() + ", current=" + to.description(); },
            serviceName);
        logger_.debug(
            [&] {
                return "Display " + id + ": xDiff=" + formatFixed(dx, 3) + ", yDiff=" + formatFixed(dy, 3) +
                       ", maxDiff=" + formatFixed(d, 3) + ", significant=" + boolText(significant) +
                       ", minor=" + boolText(minor);
            },
            serviceName);
    }

    result.hasSignificantChanges = result.significantChangeCount > 0;
    result.hasMinorChanges = result.minorChangeCount > 0;
    if (result.hasSignificantChanges) {
        // Larger moves are surer. A significant move exceeds 200, so this starts just above 0.4,
        // gives 0.5 at 250 and 0.8 at 400, and is held at 1.0 from 500 on.
        result.confidence = std::min(static_cast<float>(result.maxDifference) / 500.0f, 1.0f);
    } else if (result.hasMinorChanges) {
        result.confidence = 0.6f;
    } else {
        result.confidence = 1.0f;
    }

    logger_.debug(
        [&] {
            return "Position analysis result: significantChanges=" + std::to_string(result.significantChangeCount) +
                   ", minorChanges=" + std::to_string(result.minorChangeCount) +
                   ", maxDiff=" + formatFixed(result.maxDifference, 1) +
                   ", confidence=" + formatFixed(result.confidence, 2);
        },
        serviceName);
    return result;
}

}  // namespace quorvale
