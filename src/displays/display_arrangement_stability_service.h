// Decides what kind of change separates a saved display arrangement from the current one.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "displays/display_change_analysis.h"
#include "displays/display_fingerprint.h"
#include "platform/date.h"
#include "platform/scheduler.h"

namespace quorvale {

class LoggingService;

// One arrangement the analysis saw as current, and when.
struct DisplayArrangementSnapshot {
    DisplayArrangementInfo arrangement;
    // The wall-clock moment of the analysis that recorded it.
    Date timestamp;
    // The same moment on the monotonic clock: intervals between analyses are
    // measured on it, so that a wall clock set right after boot (when
    // displays come and go) cannot fake or hide a burst of changes.
    MonoTime recordedAt{};
};

// What the movement test found, display by display at equal places.
struct PositionAnalysis {
    // Some display moved by more than 200 points.
    bool hasSignificantChanges = false;
    // Some display moved by more than 50 and at most 200 points.
    bool hasMinorChanges = false;
    double maxDifference = 0;
    int significantChangeCount = 0;
    int minorChangeCount = 0;
    float confidence = 1.0f;
};

// Decides what kind of change separates a saved display arrangement from the
// current one. Display identifiers that change while the count stays the
// same are a restart during the first 30 seconds of the service's life and a
// replaced display afterwards; identical monitors that traded places are a
// swap; moves are graded by distance; and a short history of the
// arrangements analysed last lowers the confidence while the configuration
// keeps changing.
//
// Every analysis, whoever asks, records the current arrangement in the
// history. Safe to call from any thread: the history is read and written in
// one step per analysis, so concurrent analyses each see a consistent
// history that includes their own arrangement.
class DisplayArrangementStabilityService {
public:
    static constexpr const char* serviceName = "DisplayArrangementStabilityService";
    static constexpr std::size_t maxSnapshotHistory = 5;
    static constexpr double postStartupGracePeriod = 30.0;

    // The grace period starts now.
    DisplayArrangementStabilityService(Scheduler& scheduler, LoggingService& logger);
    DisplayArrangementStabilityService(const DisplayArrangementStabilityService&) = delete;
    DisplayArrangementStabilityService& operator=(const DisplayArrangementStabilityService&) = delete;

    // The one instance of the program. It depends on the program's scheduler,
    // so the service container puts it in place with replaceShared; asking
    // before that is a std::logic_error.
    static DisplayArrangementStabilityService& shared();
    static void replaceShared(std::shared_ptr<DisplayArrangementStabilityService> instance);

    // Classifies the change from `saved` (earlier) to `current`. Never fails.
    DisplayChangeAnalysis analyzeDisplayChange(const DisplayArrangementInfo& saved,
                                               const DisplayArrangementInfo& current);

    // The arrangements analysed last, oldest first.
    std::vector<DisplayArrangementSnapshot> recentArrangements() const;

    // Movement of the displays at equal places in the two lists; saved
    // displays without a counterpart are logged and left out.
    PositionAnalysis analyzePositionChanges(const DisplayArrangementInfo& saved,
                                            const DisplayArrangementInfo& current) const;

private:
    // What the history said right after one analysis recorded its snapshot.
    struct HistoryView {
        std::size_t count = 0;
        bool hasRapidChanges = false;
        double rapidInterval = 0;  // seconds over the last three, when rapid
        float stabilityFactor = 1.0f;
    };

    HistoryView addSnapshot(DisplayArrangementSnapshot snapshot);
    // Callers hold historyMutex_.
    bool detectRapidChanges(double* interval) const;
    float calculateStabilityFactor() const;

    DisplayChangeAnalysis performFullAnalysis(const DisplayArrangementInfo& saved,
                                              const DisplayArrangementInfo& current, bool isInGracePeriod,
                                              const HistoryView& history) const;

    Scheduler& scheduler_;
    LoggingService& logger_;
    const MonoTime systemStartupTime_;

    mutable std::mutex historyMutex_;
    std::vector<DisplayArrangementSnapshot> recentArrangements_;
};

}  // namespace quorvale
