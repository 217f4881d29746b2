// Selectable captured windows: their names, labels and order, and moving deeplinks between them and a deeplink map.
#include "editor/app_selection_item.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <numeric>
#include <utility>

#include "deeplinks/app_deeplink_profile.h"
#include "displays/window_layout_manager.h"
#include "platform/application_catalogue.h"
#include "platform/screens.h"
#include "platform/text.h"
#include "restore/restoration_context.h"

namespace quorvale {

namespace {

// The connected displays as one reading of the screens shows them.
struct SelectionScreens {
    // Each display's UUID with the left edge of its screen; a later screen
    // of the same display wins.
    std::map<Uuid, double> origins;
    // Each display's 0-based place in the screen list: that of the first
    // screen showing it. Screens without a number are passed over but keep
    // their places.
    std::map<Uuid, std::size_t> places;
};

SelectionScreens readSelectionScreens(const AppSelectionContext& context) {
    SelectionScreens read;
    const std::vector<ScreenInfo> screens = context.screens.screens();
    for (std::size_t i = 0; i < screens.size(); ++i) {
        if (!screens[i].number) continue;
        const Uuid display = context.layoutManager.uuidForDisplay(*screens[i].number);
        read.origins[display] = screens[i].frame.x();
        read.places.emplace(display, i);
    }
    return read;
}

std::string selectionLabel(const WindowInfo& window, std::string name, const SelectionScreens& screens) {
    if (!window.monitorID) return name;
    const auto place = screens.places.find(*window.monitorID);
    if (place == screens.places.end()) return name;
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, place->second + 1).ptr;
    return name + " (Display " + std::string(digits, end) + ")";
}

struct SelectionSortKey {
    std::string name;  // NFC, compared byte-wise: UTF-8 byte order is code point order
    double displayX = 0;
    double frameX = 0;
    double frameY = 0;
};

AppSelectionItems selectionItemsInOrder(const std::vector<WindowInfo>& windows, const AppSelectionContext& context) {
    AppSelectionItems items;
    for (const WindowInfo& window : windows) {
        if (context.ownBundleID && window.appBundleIdentifier == context.ownBundleID) continue;
        items.push_back(std::make_shared<AppSelectionItem>(window));
    }

    // The keys and labels are made once per item rather than per comparison
    // or per row: names ask the desktop's registry, and each reading of the
    // screens is a round trip to the display server or more.
    const SelectionScreens screens = readSelectionScreens(context);
    std::vector<SelectionSortKey> keys;
    keys.reserve(items.size());
    for (const auto& item : items) {
        const WindowInfo& window = item->windowInfo;
        SelectionSortKey key;
        std::string name = appName(window, context.catalogue);
        key.name = text::nfc(name);
        item->label = selectionLabel(window, std::move(name), screens);
        if (window.monitorID) {
            const auto origin = screens.origins.find(*window.monitorID);
            if (origin != screens.origins.end()) key.displayX = origin->second;
        }
        key.frameX = window.frame.minX();
        key.frameY = window.frame.minY();
        keys.push_back(std::move(key));
    }
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const SelectionSortKey& l = keys[a];
        const SelectionSortKey& r = keys[b];
        if (l.name != r.name) return l.name < r.name;
        if (l.displayX != r.displayX) return l.displayX < r.displayX;
        if (l.frameX != r.frameX) return l.frameX < r.frameX;
        return l.frameY < r.frameY;
    });
    AppSelectionItems sorted;
    sorted.reserve(items.size());
    for (const std::size_t i : order) sorted.push_back(items[i]);
    return sorted;
}

}  // namespace

AppSelectionItem::AppSelectionItem(WindowInfo info) : id(Uuid::random()), windowInfo(std::move(info)) {}

int selectedItemCount(const AppSelectionItems& items) {
    return static_cast<int>(
        std::count_if(items.begin(), items.end(), [](const auto& item) { return item->isSelected.get(); }));
}

AppSelectionItems selectedItems(const AppSelectionItems& items) {
    AppSelectionItems selected;
    std::copy_if(items.begin(), items.end(), std::back_inserter(selected),
                 [](const auto& item) { return item->isSelected.get(); });
    return selected;
}

std::string appName(const WindowInfo& window, const ApplicationCatalogue& catalogue) {
    if (!window.appBundleIdentifier) return "Unknown App";
    return catalogue.installedName(*window.appBundleIdentifier);
}

std::string displayLabel(const WindowInfo& window, const AppSelectionContext& context) {
    std::string name = appName(window, context.catalogue);
    if (!window.monitorID) return name;
    return selectionLabel(window, std::move(name), readSelectionScreens(context));
}

AppSelectionItems buildAppSelectionItems(const std::vector<WindowInfo>& windows, const AppSelectionContext& context) {
    return selectionItemsInOrder(windows, context);
}

AppSelectionItems rebuildAppSelectionItemsKeepingSelection(const std::vector<WindowInfo>& windows,
                                                           const AppSelectionItems& previous,
                                                           const AppSelectionContext& context) {
    AppSelectionItems items = selectionItemsInOrder(windows, context);
    for (const auto& item : items) {
        // The application's first old row decides for all its new windows.
        const auto old = std::find_if(previous.begin(), previous.end(),
                                      [&](const auto& candidate) { return candidate->bundleID() == item->bundleID(); });
        if (old != previous.end()) item->isSelected.set((*old)->isSelected.get());
    }
    return items;
}

std::map<std::string, std::string> snapshotDeeplinks(const AppSelectionItems& items) {
    std::map<std::string, std::string> snapshot;
    for (const auto& item : items) {
        if (!item->bundleID() || item->deeplink->empty()) continue;
        snapshot[deeplinkKey(*item->bundleID(), item->windowInfo.windowIndex)] = item->deeplink.get();
    }
    return snapshot;
}

void prefillDeeplinks(const std::map<std::string, std::string>& deeplinks, const AppSelectionItems& items) {
    if (deeplinks.empty()) return;
    for (const auto& item : items) {
        if (!item->bundleID()) continue;
        const std::string& id = *item->bundleID();
        if (const auto found = deeplinks.find(deeplinkKey(id, item->windowInfo.windowIndex)); found != deeplinks.end()) {
            item->deeplink.set(found->second);
        } else if (item->windowInfo.windowIndex == 0) {
            // Older workspaces keyed their one deeplink per application by
            // the bare id, meaning the first window.
            if (const auto legacy = deeplinks.find(id); legacy != deeplinks.end()) item->deeplink.set(legacy->second);
        }
    }
}

std::map<std::string, std::string> collectAppDeeplinks(const AppSelectionItems& items,
                                                       const ApplicationClassSource& classes,
                                                       const WindowIndexProvider& windowIndex) {
    std::map<std::string, std::string> collected;
    for (const auto& item : items) {
        if (!item->bundleID() || item->deeplink->empty()) continue;
        const std::string value = text::trimmedBlanks(item->deeplink.get());
        const auto profile = AppDeeplinkProfile::forBundleID(item->bundleID(), classes);
        const bool accepted = profile ? AppDeeplinkProfile::acceptsValue(item->deeplink.get(), profile->schemePrefix,
                                                                         profile->extraPrefixes)
                                      : !value.empty();
        if (!accepted) continue;
        const std::int64_t index = windowIndex ? windowIndex(*item) : item->windowInfo.windowIndex;
        collected[deeplinkKey(*item->bundleID(), index)] = value;
    }
    return collected;
}

}  // namespace quorvale
