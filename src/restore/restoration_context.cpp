// Making a restore's shared state, its slot keys and its guarded result lines.
#include "restore/restoration_context.h"

#include <utility>

namespace quorvale {

// Builds the state one restore shares: text keys, queues, groups and locks, and guarded result
// lines. The two key forms differ in their separator, so they never stand in for each other: index
// 2 of com.example is "com.example:2" as a slot and "com.example|2" as a deeplink.
std::string slotKey(const std::string& bundleIdentifier, std::int64_t windowIndex) {
    return bundleIdentifier + ":" + std::to_string(windowIndex);
}

std::string deeplinkKey(const std::string& bundleIdentifier, std::int64_t windowIndex) {
    return bundleIdentifier + "|" + std::to_string(windowIndex);
}

// Members are initialised in declaration order and scheduler_ is declared last, so the ones before
// it are made from the parameter.
RestorationContext::RestorationContext(Workspace restored, RestoreClaim admission, Scheduler& scheduler)
    : workspace(std::move(restored)),
      claim(admission),
      restorationStart(scheduler.now()),
      launchSpace(scheduler.makeGroup("launchSpace")),
      resultsLock(scheduler.makeMutex("resultsLock")),
      positionSpace(scheduler.makeGroup("positionSpace")),
      positionQueue(scheduler.makeQueue("com.quorvale.restore.position", TaskQueue::Kind::concurrent)),
      finderSerialQueue(scheduler.makeQueue("com.quorvale.restore.finder", TaskQueue::Kind::serial)),
      finderFirstTaskLock(scheduler.makeMutex("finderFirstTaskLock")),
      foundWindowsLock(scheduler.makeMutex("foundWindowsLock")),
      launchedAssignmentLock(scheduler.makeMutex("launchedAssignmentLock")),
      scheduler_(scheduler) {}

double RestorationContext::secondsSinceStart() const { return toSeconds(scheduler_.now() - restorationStart); }

// A later result for the same key replaces the earlier one.
void RestorationContext::recordWindowResult(const std::string& key, std::string result) {
    MutexGuard guard(*resultsLock);
    windowResults[key] = std::move(result);
}

// Returns a copy, so the caller can walk it after the lock is released.
std::map<std::string, std::string> RestorationContext::windowResultsSnapshot() const {
    MutexGuard guard(*resultsLock);
    return windowResults;
}

}  // namespace quorvale
