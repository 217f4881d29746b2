// Matching saved displays to current ones by height, replacing missing ones, and resolving one window's display.
#include "restore/display_migration.h"

#include <algorithm>
#include <cmath>

#include "displays/window_layout_manager.h"

namespace quorvale {

namespace {

// One decimal, halves away from zero: 1080.04 -> 1080.0, 1080.05 -> 1080.1.
// Kept as tenths so that equal heights compare equal as integers.
long long tenths(double height) { return std::llround(height * 10.0); }

}  // namespace

std::map<Uuid, Uuid> matchMonitorsByHeight(const std::optional<std::map<std::string, double>>& savedHeights,
                                           const std::map<Uuid, double>& currentHeights) {
    std::map<Uuid, Uuid> matched;
    if (!savedHeights || savedHeights->empty()) return matched;
    std::map<long long, std::vector<Uuid>> byHeight;
    // Heights are grouped by their rounded tenths, so current displays of 1080.0 and 1080.04 both
    // fall under 10800, and a saved 1080.0 then matches neither.
    for (const auto& [uuid, height] : currentHeights) byHeight[tenths(height)].push_back(uuid);
    for (const auto& [text, height] : *savedHeights) {
        const std::optional<Uuid> saved = Uuid::parse(text);
        if (!saved || currentHeights.contains(*saved)) continue;
        const auto group = byHeight.find(tenths(height));
        if (group != byHeight.end() && group->second.size() == 1) matched[*saved] = group->second.front();
    }
    return matched;
}

std::map<Uuid, Uuid> buildDisplayMigrationMap(WindowLayoutManager& layoutManager, const std::set<Uuid>& missing,
                                              const std::vector<WindowInfo>& windows,
                                              const DisplayArrangementInfo& saved,
                                              const DisplayArrangementInfo& current,
                                              const std::vector<Uuid>& currentDisplayUUIDs) {
    if (missing.empty()) return {};
    const std::set<Uuid> currentSet(currentDisplayUUIDs.begin(), currentDisplayUUIDs.end());
    std::set<Uuid> occupied;
    for (const WindowInfo& window : windows) {
        // Displays still used by a saved window are kept out of both rounds, so a replacement does
        // not pile a missing display's windows onto them.
        if (window.monitorID && currentSet.contains(*window.monitorID)) occupied.insert(*window.monitorID);
    }
    std::map<Uuid, Uuid> migration = layoutManager.createDisplayMigrationMap(
        std::vector<Uuid>(missing.begin(), missing.end()), occupied, saved, current, currentDisplayUUIDs, 0.0f);

    std::vector<Uuid> unmatched;
    for (const Uuid& uuid : missing) {
        if (!migration.contains(uuid)) unmatched.push_back(uuid);
    }
    if (unmatched.empty()) return migration;

    std::set<Uuid> taken;
    // Displays handed out by the fingerprint pairing are no longer free for the leftovers.
    for (const auto& [from, to] : migration) taken.insert(to);
    std::vector<Uuid> free;
    for (const Uuid& uuid : currentDisplayUUIDs) {
        // The search in free drops repeats in the current list; a display listed twice could
        // otherwise replace two missing ones.
        if (!occupied.contains(uuid) && !taken.contains(uuid) &&
            std::find(free.begin(), free.end(), uuid) == free.end()) {
            free.push_back(uuid);
        }
    }
    // Sorting both lists by text makes the pairing independent of the order in which the displays
    // were listed.
    const auto byText = [](const Uuid& a, const Uuid& b) { return a.uuidString() < b.uuidString(); };
    std::sort(free.begin(), free.end(), byText);
    std::sort(unmatched.begin(), unmatched.end(), byText);
    // With three unmatched displays and two free ones, the third gets no entry, and resolveDisplay
    // then reports its windows as skipped.
    for (std::size_t i = 0; i < unmatched.size() && i < free.size(); ++i) migration[unmatched[i]] = free[i];
    return migration;
}

ResolvedDisplay resolveDisplay(const std::optional<Uuid>& monitorID, const std::map<Uuid, Uuid>& canonicalization,
                               const std::set<Uuid>& missing, const std::map<Uuid, Uuid>& migration) {
    if (!monitorID) return {};
    const auto canonical = canonicalization.find(*monitorID);
    // The canonical UUID is looked up first because the missing set and the migration map are both
    // asked about that one, not about the saved one.
    const Uuid resolved = canonical != canonicalization.end() ? canonical->second : *monitorID;
    if (!missing.contains(resolved)) return {ResolvedDisplay::Kind::unchanged, resolved};
    const auto replacement = migration.find(resolved);
    // A missing display without a replacement keeps its own UUID in the answer, so the caller can
    // still tell which display it was.
    if (replacement == migration.end()) return {ResolvedDisplay::Kind::skipped, resolved};
    return {ResolvedDisplay::Kind::adapted, replacement->second};
}

std::vector<std::string> renderUuidPairs(const std::map<Uuid, Uuid>& map) {
    std::vector<std::string> out;
    for (const auto& [from, to] : map) out.push_back(from.uuidString() + " -> " + to.uuidString());
    return out;
}

}  // namespace quorvale
