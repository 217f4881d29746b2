// Loading, switching and storing the excluded applications.
#include "settings/general/excluded_apps.h"

#include <algorithm>
#include <set>
#include <utility>

#include "platform/application_catalogue.h"
#include "platform/settings_keys.h"
#include "platform/text.h"
#include "platform/user_defaults.h"
#include "settings/settings_services.h"
#include "workspaces/window_capture_service.h"

namespace quorvale {

// Fills a list of applications with one switch each, lets the switches be changed in memory, and
// writes the ids switched on back to the defaults when the sheet is saved. loadItems() merges the
// stored ids with the running applications into `items`; the switch methods then edit a copy of
// those rows, assign it back and bring `excludedCount` along. save() works from the rows, so
// loadItems() has to run first: without rows it would store an empty list.
ExcludedApps::ExcludedApps(ExcludedAppsParts parts, std::function<void()> dismiss)
    : parts_(std::move(parts)), dismiss_(std::move(dismiss)) {}

ExcludedAppsParts excludedAppsParts(const SettingsServices& services) {
    return ExcludedAppsParts{services.defaults, services.applications, services.ownBundleID};
}

bool ExcludedApps::isSystemComponent(std::string_view bundleID) {
    const std::vector<std::string>& system = WindowCaptureService::systemExcludedBundleIDPrefixes();
    // Compares whole ids although the list holds prefixes: with "com.example.shell" in it,
    // "com.example.shell.helper" is still listed in the sheet.
    return std::find(system.begin(), system.end(), bundleID) != system.end();
}

void ExcludedApps::loadItems() {
    const std::string ownID = parts_.ownBundleID.value_or("");
    // On X11 this program's id is read from its windows like any other's and
    // need not be the one it calls itself: its process says which it is.
    const pid_t ownPid = parts_.applications.currentProcessId();
    const ApplicationCatalogue catalogue(parts_.applications);
    // A value that is not a list of texts counts as nothing stored.
    const std::vector<std::string> storedList =
        parts_.defaults.stringArray(settings_keys::userExcludedBundleIDs).value_or(std::vector<std::string>{});
    // The set drops ids stored twice, so each gets at most one row below.
    const std::set<std::string> stored(storedList.begin(), storedList.end());

    std::vector<ExclusionItem> rows;
    std::set<std::string> runningIDs;
    for (const RunningApplication& app : catalogue.regularApplications()) {
        // An application without an id cannot be stored.
        if (app.bundleIdentifier.empty() || app.bundleIdentifier == ownID || app.pid == ownPid ||
            isSystemComponent(app.bundleIdentifier)) {
            continue;
        }
        runningIDs.insert(app.bundleIdentifier);
        rows.push_back({Uuid::random(), app.bundleIdentifier,
                        app.localizedName.empty() ? app.bundleIdentifier : app.localizedName,
                        stored.contains(app.bundleIdentifier), true});
    }
    // Stored ids not already covered by a running application get a row of their own, switched on,
    // so that save() keeps them while the application is closed.
    for (const std::string& id : stored) {
        if (runningIDs.contains(id) || id == ownID || isSystemComponent(id)) continue;
        rows.push_back({Uuid::random(), id, catalogue.installedName(id), true, false});
    }
    // Running rows come first whatever their name: a running "Zed" stands above a closed "Alpha".
    // Rows whose names compare equal keep the order in which they were added.
    std::stable_sort(rows.begin(), rows.end(), [](const ExclusionItem& a, const ExclusionItem& b) {
        if (a.isRunning != b.isRunning) return a.isRunning;
        return text::localizedCompare(a.appName, b.appName) < 0;
    });

    // Counted before the rows are moved into `items`, since `rows` can't be relied on afterwards.
    const auto excluded =
        std::count_if(rows.begin(), rows.end(), [](const ExclusionItem& row) { return row.isExcluded; });
    items = std::move(rows);
    excludedCount = excluded;
}

void ExcludedApps::setExcluded(std::size_t row, bool excluded) {
    // A switch set to what it shows already changes nothing, so the count
    // stays the number of rows switched on.
    if (row >= items->size() || items.get()[row].isExcluded == excluded) return;
    std::vector<ExclusionItem> rows = items.get();
    rows[row].isExcluded = excluded;
    items = std::move(rows);
    excludedCount = excluded ? excludedCount.get() + 1 : std::max<std::int64_t>(0, excludedCount.get() - 1);
}

// The range is checked here too, because the row's switch is read before setExcluded() gets to
// check it.
void ExcludedApps::toggle(std::size_t row) {
    if (row < items->size()) setExcluded(row, !items.get()[row].isExcluded);
}

void ExcludedApps::excludeAll() {
    std::vector<ExclusionItem> rows = items.get();
    for (ExclusionItem& row : rows) row.isExcluded = true;
    items = std::move(rows);
    // The size is taken from `items`, as `rows` has been moved from by now.
    excludedCount = static_cast<std::int64_t>(items->size());
}

void ExcludedApps::clearAll() {
    std::vector<ExclusionItem> rows = items.get();
    for (ExclusionItem& row : rows) row.isExcluded = false;
    items = std::move(rows);
    excludedCount = 0;
}

void ExcludedApps::save() {
    std::vector<std::string> excluded;
    for (const ExclusionItem& row : items.get()) {
        if (row.isExcluded) excluded.push_back(row.bundleID);
    }
    // Replaces the whole stored list, so a stored id that loadItems() gave no row, such as a
    // system component's, is gone after this.
    parts_.defaults.setStringArray(settings_keys::userExcludedBundleIDs, excluded);
    if (dismiss_) dismiss_();
}

void ExcludedApps::cancel() {
    if (dismiss_) dismiss_();
}

std::string ExcludedApps::countLine() const {
    return "Excluded: " + std::to_string(excludedCount.get()) + " of " + std::to_string(items->size()) + " apps";
}

}  // namespace quorvale
