// Reading, lowering and raising the learned minimum window sizes in the user defaults.
#include "layouts/learned_min_size_store.h"

#include <algorithm>

#include "logging/logging_service.h"
#include "platform/user_defaults.h"

namespace quorvale {

// Keeps a width and height for each bundle identifier, all in one dictionary under a single
// defaults key. Nothing is cached: lower and raise each load the whole table through all(), change
// one entry and store everything through write(), so changes must come one after another. Both
// references must outlive the store.
LearnedMinSizeStore::LearnedMinSizeStore(UserDefaults& defaults, LoggingService& logger)
    : defaults_(defaults), logger_(logger) {}

std::map<std::string, std::vector<double>> LearnedMinSizeStore::all() const {
    std::map<std::string, std::vector<double>> table;
    const auto stored = defaults_.dictionary(key);
    if (!stored || !stored->is_object()) return table;
    for (const auto& [bundleID, value] : stored->items()) {
        // An empty array passes, since all_of holds for no elements; lower then ignores the entry
        // and raise takes both sizes as 0. An entry skipped here is also gone from the defaults
        // after the next write, which replaces the whole dictionary.
        const bool numbers = value.is_array() && std::all_of(value.begin(), value.end(),
                                                            [](const Json& n) { return n.is_number(); });
        if (!numbers) {
            logger_.warning("Ignoring unreadable learned minimum size for " + bundleID, serviceName);
            continue;
        }
        std::vector<double> sizes;
        for (const Json& n : value) sizes.push_back(n.get<double>());
        table.emplace(bundleID, std::move(sizes));
    }
    return table;
}

void LearnedMinSizeStore::write(const std::map<std::string, std::vector<double>>& table) {
    Json object = Json::object();
    for (const auto& [bundleID, sizes] : table) object[bundleID] = sizes;
    defaults_.setObject(key, object);
}

std::optional<Size> LearnedMinSizeStore::lower(const std::string& bundleID, double width, double height,
                                               double tolerance) {
    auto table = all();
    const auto found = table.find(bundleID);
    if (found == table.end() || found->second.size() != 2) return std::nullopt;
    std::vector<double>& entry = found->second;
    bool changed = false;
    // A size of 0 means nothing was learned for that side. With 400 stored and a tolerance of 2, a
    // width of 399 changes nothing (398 is not above it), while 390 replaces the 400.
    if (entry[0] > 0 && entry[0] - tolerance > width) {
        entry[0] = width;
        changed = true;
    }
    if (entry[1] > 0 && entry[1] - tolerance > height) {
        entry[1] = height;
        changed = true;
    }
    if (!changed) return std::nullopt;
    const Size lowered{entry[0], entry[1]};
    write(table);
    return lowered;
}

void LearnedMinSizeStore::raise(const std::string& bundleID, double width, double height) {
    // Negated comparisons make NaN count as no size, like 0 or less. One positive side is enough:
    // 500 by 0 raised onto 400 by 300 gives 500 by 300, as each side keeps its larger value.
    if (!(width > 0) && !(height > 0)) return;
    auto table = all();
    const std::vector<double> existing = table.count(bundleID) ? table[bundleID] : std::vector<double>{};
    const double oldWidth = existing.size() > 0 ? existing[0] : 0;
    const double oldHeight = existing.size() > 1 ? existing[1] : 0;
    table[bundleID] = {std::max(oldWidth, width), std::max(oldHeight, height)};
    write(table);
}

void LearnedMinSizeStore::reset() { defaults_.removeObject(key); }

}  // namespace quorvale
