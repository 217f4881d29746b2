// Keeps the current display arrangement, classifies each screen change and announces it.
#include "displays/display_change_monitor_service.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "displays/display_arrangement_stability_service.h"
#include "displays/window_layout_manager.h"
#include "logging/logging_service.h"
#include "platform/geometry.h"
#include "platform/notification_names.h"
#include "platform/scheduler.h"
#include "platform/screens.h"
#include "platform/shared_instance.h"

namespace quorvale {

namespace {

// Keeps the current display arrangement in step with screen parameter notifications and announces
// how it differs from the one before. A notification leads to a fresh capture, which is exchanged
// for the stored arrangement; the stability service classifies the pair and the analysis is
// posted. The query methods compare a caller's saved arrangement with the stored one through that
// same service, so they add to its history too. The mutex covers only the stored arrangement and
// its time, and is not held while capturing, analysing or posting.
SharedInstance<DisplayChangeMonitorService>& sharedMonitor() {
    static SharedInstance<DisplayChangeMonitorService> instance([]() -> std::shared_ptr<DisplayChangeMonitorService> {
        throw std::logic_error("DisplayChangeMonitorService::shared() used before the program installed it");
    });
    return instance;
}

std::string mainIdentifierOrNone(const DisplayArrangementInfo& arrangement) {
    return arrangement.mainDisplayFingerprint ? arrangement.mainDisplayFingerprint->stableIdentifier() : "none";
}

}  // namespace

DisplayChangeMonitorService::DisplayChangeMonitorService(WindowLayoutManager& layoutManager,
                                                         DisplayArrangementStabilityService& stability,
                                                         NotificationCenter& notifications, Scheduler& scheduler,
                                                         LoggingService& logger)
    : layoutManager_(layoutManager),
      stability_(stability),
      notifications_(notifications),
      scheduler_(scheduler),
      logger_(logger),
      lastUpdateTime_(scheduler.wallNow()) {
    // The first capture precedes the registration, so the first notification already finds an
    // arrangement to compare with.
    updateCurrentArrangement();
    // The callback holds a raw `this`, so the object must stay at its address for as long as the
    // observer token lives.
    screenObserver_ = notifications_.addObserver(notification_names::screenParametersChanged,
                                                 [this](const Notification&) { handleDisplayChange(); });
    logger_.info("DisplayChangeMonitorService initialized", serviceName);
}

DisplayChangeMonitorService& DisplayChangeMonitorService::shared() { return sharedMonitor().get(); }

void DisplayChangeMonitorService::replaceShared(std::shared_ptr<DisplayChangeMonitorService> instance) {
    sharedMonitor().replace(std::move(instance));
}

std::optional<DisplayArrangementInfo> DisplayChangeMonitorService::currentArrangement() const {
    std::lock_guard lock(stateMutex_);
    return currentArrangement_;
}

Date DisplayChangeMonitorService::lastUpdateTime() const {
    std::lock_guard lock(stateMutex_);
    return lastUpdateTime_;
}

// The replaced arrangement is dropped here, so a difference picked up by this call is not
// announced, and the next screen change is measured against this capture. Unlike
// handleDisplayChange, it does not drop the layout manager's cache first.
void DisplayChangeMonitorService::updateCurrentArrangement() {
    store(layoutManager_.captureCurrentDisplayArrangement());
}

std::optional<DisplayArrangementInfo> DisplayChangeMonitorService::store(const DisplayArrangementInfo& captured) {
    std::optional<DisplayArrangementInfo> previous;
    {
        std::lock_guard lock(stateMutex_);
        // Exchange and time stamp share one locked section, so when two captures are stored
        // concurrently, each caller gets exactly the arrangement its own capture replaced.
        previous = std::exchange(currentArrangement_, captured);
        lastUpdateTime_ = scheduler_.wallNow();
    }
    // Logs outside the lock and from `captured`, because another thread may already have replaced
    // the member.
    logger_.debug(
        [&] {
            return "Updated display arrangement snapshot: " + std::to_string(captured.displayFingerprints.size()) +
                   " displays, main: " + mainIdentifierOrNone(captured);
        },
        serviceName);
    return previous;
}

void DisplayChangeMonitorService::handleDisplayChange() {
    logger_.info("System display configuration changed", serviceName);

    // A display list cached before the change describes the old
    // configuration; the new capture must read the displays connected now.
    layoutManager_.dropCache();
    const DisplayArrangementInfo captured = layoutManager_.captureCurrentDisplayArrangement();
    const auto previous = store(captured);
    // With nothing held before there is nothing to classify; the new capture is kept without an
    // announcement.
    if (!previous) return;

    const DisplayChangeAnalysis analysis = stability_.analyzeDisplayChange(*previous, captured);
    logger_.info(
        [&] {
            return std::string("Display change detected: ") + rawValue(analysis.changeType) + " (confidence: " +
                   formatFixed(analysis.confidence, 2) + ")";
        },
        serviceName);
    // Posted for every outcome, noChange included, so observers have to look at the type. The new
    // arrangement is already stored and the mutex released, so an observer can call
    // currentArrangement() from its handler without deadlocking.
    notifications_.post(notification_names::displayConfigurationChanged, analysis);
}

DisplayArrangementInfo DisplayChangeMonitorService::currentOrCaptured() {
    // Moves out of the local copy that currentArrangement() returned; the stored arrangement is
    // untouched.
    if (auto current = currentArrangement()) return std::move(*current);
    return layoutManager_.captureCurrentDisplayArrangement();
}

bool DisplayChangeMonitorService::hasGlobalCriticalChanges(const DisplayArrangementInfo& savedArrangement) {
    const DisplayArrangementInfo current = currentOrCaptured();
    // The type found goes only to the log, but the call is not free of effects: each one adds a
    // snapshot, so three checks within ten seconds count as rapid changes and lower the confidence
    // of analyses made then.
    const auto analysis = stability_.analyzeDisplayChange(savedArrangement, current);
    logger_.debug([&] { return std::string("Global critical change check: ") + rawValue(analysis.changeType); },
                  serviceName);
    return false;
}

bool DisplayChangeMonitorService::hasCriticalChanges(const std::optional<DisplayArrangementInfo>& savedArrangement) {
    if (!savedArrangement) return false;
    // Held in a local so that the analysis and the log lines describe the same arrangement, even
    // if a screen change stores a new one meanwhile.
    const DisplayArrangementInfo current = currentOrCaptured();
    const auto analysis = stability_.analyzeDisplayChange(*savedArrangement, current);
    logger_.debug(
        [&] {
            return "Display change check \u2014 saved main: '" + mainIdentifierOrNone(*savedArrangement) +
                   "', current main: '" + mainIdentifierOrNone(current) + "', change type: " +
                   rawValue(analysis.changeType);
        },
        serviceName);
    logger_.info(
        [&] {
            return std::string("Workspace critical change result: ") + "false" + " (type: " +
                   rawValue(analysis.changeType) + ")";
        },
        serviceName);
    return false;
}

// Earlier calls affect only the confidence and reasons, which are discarded here. The service's
// age does matter: equal counts with a changed identifier and the same main display give
// potentialRestart in the first 30 seconds and displayReplaced later.
DisplayChangeType DisplayChangeMonitorService::changeTypeSince(const DisplayArrangementInfo& savedArrangement) {
    return stability_.analyzeDisplayChange(savedArrangement, currentOrCaptured()).changeType;
}

}  // namespace quorvale
