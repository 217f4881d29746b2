// The excluded apps sheet's state and rules: which applications it lists, their switches, and storing the choice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/published.h"
#include "platform/uuid.h"

namespace quorvale {

class Applications;
class UserDefaults;
struct SettingsServices;

// One row of the sheet.
struct ExclusionItem {
    // New for every row at every load.
    Uuid id;
    std::string bundleID;
    std::string appName;
    // Stored on "Done" when on.
    bool isExcluded = false;
    // Built from a running application (not from the stored list alone); it
    // only orders the list.
    bool isRunning = false;

    friend bool operator==(const ExclusionItem&, const ExclusionItem&) = default;
};

// What the sheet reads and writes.
struct ExcludedAppsParts {
    UserDefaults& defaults;
    const Applications& applications;
    // This program's own id, never listed; none when it has none.
    std::optional<std::string> ownBundleID;
};

// The parts of the running program.
ExcludedAppsParts excludedAppsParts(const SettingsServices& services);

// The applications whose windows workspace capture leaves out, as a sheet
// edits them: the running applications with windows and the stored ids of
// the others, one switch each. Nothing is stored until save(); cancel()
// stores nothing. The list is read once, by loadItems(), and not refreshed
// while the sheet is open. Main thread.
class ExcludedApps {
public:
    static constexpr const char* title = "Excluded Apps";
    static constexpr const char* caption =
        "Excluded apps are skipped during workspace capture and restore across all workspaces.";
    static constexpr const char* emptyText = "No apps available.";
    static constexpr const char* excludeAllTitle = "Exclude All";
    static constexpr const char* clearAllTitle = "Clear All";
    static constexpr const char* saveTitle = "Done";
    // Up to this many rows the list shows whole; beyond, it scrolls.
    static constexpr std::size_t rowsShownWhole = 8;

    // `dismiss` closes the sheet (after save() and cancel()).
    ExcludedApps(ExcludedAppsParts parts, std::function<void()> dismiss);

    Published<std::vector<ExclusionItem>> items;
    // The rows whose switch is on, kept in step by the actions below.
    Published<std::int64_t> excludedCount{0};

    // Fills the rows: the running applications with windows (each with its
    // name, its switch on when its id is stored), then the stored ids of
    // applications not among them (named by their desktop entry, else by the
    // id's last "."-piece; switch on); never this program nor a system
    // component. Running rows first, each group by name, ignoring case.
    void loadItems();

    // A row's switch, and a click on the row (the opposite of its switch).
    // The count follows one step at a time and never goes below 0; setting
    // a switch to what it is already changes nothing.
    void setExcluded(std::size_t row, bool excluded);
    void toggle(std::size_t row);
    void excludeAll();
    void clearAll();

    // Stores the ids of the rows switched on, in list order, under
    // "userExcludedBundleIDs" (an empty list when none: the key stays),
    // then dismisses.
    void save();
    // Dismisses; stores nothing.
    void cancel();

    // "Excluded: 2 of 5 apps".
    std::string countLine() const;
    bool listScrolls() const { return items->size() > rowsShownWhole; }

    // Whether `bundleID` is exactly one of the system components workspace
    // capture always skips (the same list; here only whole ids count).
    static bool isSystemComponent(std::string_view bundleID);

private:
    ExcludedAppsParts parts_;
    std::function<void()> dismiss_;
};

}  // namespace quorvale
