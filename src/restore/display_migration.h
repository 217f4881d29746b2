// Which current display each saved display UUID stands for during a restore: height match, missing set, replacements.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "displays/display_fingerprint.h"
#include "platform/uuid.h"
#include "window/window_info.h"

namespace quorvale {

class WindowLayoutManager;

// A saved display UUID that no current display has, taken to be the one
// current display whose logical height matches its saved height (rounded to
// one decimal, halves away from zero). Saved keys that are not UUIDs, or
// that are still current, take no part; a height shared by two or more
// current displays matches nothing. Not one-to-one: two gone displays of one
// height both map to the same current display.
std::map<Uuid, Uuid> matchMonitorsByHeight(const std::optional<std::map<std::string, double>>& savedHeights,
                                           const std::map<Uuid, double>& currentHeights);

// The current display that replaces each missing one. Fingerprint pairing
// first (never onto a display a saved window still uses); then the missing
// UUIDs left over, in text order, take the free current displays in text
// order until those run out. Empty when nothing is missing.
std::map<Uuid, Uuid> buildDisplayMigrationMap(WindowLayoutManager& layoutManager, const std::set<Uuid>& missing,
                                              const std::vector<WindowInfo>& windows,
                                              const DisplayArrangementInfo& saved,
                                              const DisplayArrangementInfo& current,
                                              const std::vector<Uuid>& currentDisplayUUIDs);

// Where one saved window goes by the restore's three display structures.
struct ResolvedDisplay {
    enum class Kind { unchanged, adapted, skipped };
    Kind kind = Kind::unchanged;
    // The UUID to place the window on (the canonical or replacement one);
    // the saved one for `unchanged` without a map entry, none without any.
    std::optional<Uuid> monitorID;
};
ResolvedDisplay resolveDisplay(const std::optional<Uuid>& monitorID, const std::map<Uuid, Uuid>& canonicalization,
                               const std::set<Uuid>& missing, const std::map<Uuid, Uuid>& migration);

// "A -> B, C -> D": each entry as its two UUID texts.
std::vector<std::string> renderUuidPairs(const std::map<Uuid, Uuid>& map);

}  // namespace quorvale
