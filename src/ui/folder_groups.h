// The groups of a settings page: its items by their shared folder text, named groups first, the ungrouped last; which folder is a group's; and the page's filter on names.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/shared_list.h"
#include "platform/text.h"

namespace quorvale {

// One group of a page: its key (the folder text in composed form, "" for the
// items without one) and its items in the order they came, shared with the
// list they came from.
template <class Item>
struct FolderGroup {
    std::string key;
    SharedList<Item> items;
};

// The items by `folder` (an optional text member): the named groups sorted
// by key, code point by code point (UTF-8 byte order is the same), so
// case-sensitive and not by locale: "B", "a", "b", "Ä"; then the items with no
// or an empty folder under the key "", only when there are any. Folder texts
// are taken in composed form (NFC), so an accent typed two ways is one group;
// nothing is trimmed or folded. Empty input, no groups.
template <class Item>
std::vector<FolderGroup<Item>> groupedByFolder(const SharedList<Item>& items) {
    using Entry = typename SharedList<Item>::Entry;
    // Each folder text is composed once: a page has thousands of items in a
    // handful of folders.
    std::map<std::string, std::string> keys;
    std::map<std::string, std::vector<Entry>> named;
    std::vector<Entry> ungrouped;
    for (const Entry& item : items.entries()) {
        const std::optional<std::string>& folder = item->folder;
        if (folder && !folder->empty()) {
            auto key = keys.find(*folder);
            if (key == keys.end()) key = keys.emplace(*folder, text::nfc(*folder)).first;
            named[key->second].push_back(item);
        } else {
            ungrouped.push_back(item);
        }
    }
    std::vector<FolderGroup<Item>> groups;
    for (auto& [key, members] : named) groups.push_back({key, SharedList<Item>::fromEntries(std::move(members))});
    if (!ungrouped.empty()) groups.push_back({"", SharedList<Item>::fromEntries(std::move(ungrouped))});
    return groups;
}
template <class Item>
std::vector<FolderGroup<Item>> groupedByFolder(std::vector<Item> items) {
    return groupedByFolder(SharedList<Item>(std::move(items)));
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
template <class Item>
SharedList<Item> keptByName(const SharedList<Item>& items, const std::string& filter) {
    if (filter.empty()) return items;
    return items.filtered([&](const Item& item) { return text::containsIgnoringCase(item.name, filter); });
}

}  // namespace quorvale
