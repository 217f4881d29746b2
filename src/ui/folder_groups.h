// The groups of a settings page: its items by their shared folder text, named groups first, the ungrouped last; which folder is a group's; and the page's filter on names.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/text.h"

namespace quorvale {

// One group of a page: its key (the folder text in composed form, "" for the
// items without one) and its items in the order they came.
template <class Item>
struct FolderGroup {
    std::string key;
    std::vector<Item> items;
};

// The items by `folder` (an optional text member): the named groups sorted
// by key, code point by code point (UTF-8 byte order is the same), so
// case-sensitive and not by locale: "B", "a", "b", "Ä"; then the items with no
// or an empty folder under the key "", only when there are any. Folder texts
// are taken in composed form (NFC), so an accent typed two ways is one group;
// nothing is trimmed or folded. Empty input, no groups.
template <class Item>
std::vector<FolderGroup<Item>> groupedByFolder(const std::vector<Item>& items) {
    std::map<std::string, std::vector<Item>> named;
    std::vector<Item> ungrouped;
    for (const Item& item : items) {
        const std::optional<std::string>& folder = item.folder;
        if (folder && !folder->empty()) {
            named[text::nfc(*folder)].push_back(item);
        } else {
            ungrouped.push_back(item);
        }
    }
    std::vector<FolderGroup<Item>> groups;
    for (auto& [key, members] : named) groups.push_back({key, std::move(members)});
    if (!ungrouped.empty()) groups.push_back({"", std::move(ungrouped)});
    return groups;
}

// Whether a record's folder is the one called `name`, read in composed form
// as the groups are: renaming or emptying a group must take along the
// members whose accents were typed the other way. No folder is in none.
inline bool isInFolder(const std::optional<std::string>& folder, const std::string& name) {
    return folder && text::nfc(*folder) == text::nfc(name);
}

// The items whose `name` contains the filter case-insensitively (in the
// current locale), in their order; all of them while the filter is empty.
// The filter is used as typed: a blank is a search for names with blanks.
template <class Item>
std::vector<Item> keptByName(std::vector<Item> items, const std::string& filter) {
    if (filter.empty()) return items;
    std::erase_if(items, [&](const Item& item) { return !text::containsIgnoringCase(item.name, filter); });
    return items;
}

}  // namespace quorvale
