// The windows a workspace form offers: one selectable item per captured window, their order and names, and how deeplinks move between the items and a workspace's deeplink map.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/published.h"
#include "platform/uuid.h"
// deeplinkKey: the one form of a window's deeplink key, a restore's too.
#include "restore/restoration_context.h"
#include "window/window_info.h"

namespace quorvale {

class ApplicationCatalogue;
class ApplicationClassSource;
class Screens;
class WindowLayoutManager;

// What names, labels and orders the items. Every reference must outlive the
// calls that use it.
struct AppSelectionContext {
    // Application names by id (desktop entries).
    const ApplicationCatalogue& catalogue;
    // The screen list, for display positions and numbers.
    const Screens& screens;
    // Display UUIDs of the screens (uuidForDisplay), as capture names them.
    WindowLayoutManager& layoutManager;
    // The program's own application id: its windows are never offered.
    std::optional<std::string> ownBundleID;
};

// One captured window offered for the workspace. Items are shared between
// the form's list and its rows; each build makes new ones, with new ids.
// Main thread only.
class AppSelectionItem {
public:
    explicit AppSelectionItem(WindowInfo info);
    AppSelectionItem(const AppSelectionItem&) = delete;
    AppSelectionItem& operator=(const AppSelectionItem&) = delete;

    // New at every making; two items are the same item exactly when their
    // ids are equal.
    const Uuid id;
    const WindowInfo windowInfo;
    // Whether the window goes into the workspace; true when made.
    Published<bool> isSelected{true};
    // The text typed for this window (URL, path or command), as typed.
    Published<std::string> deeplink;
    // displayLabel() as the list was built, for its row: the screens are
    // read once for the whole list rather than again at each row's making.
    std::string label;

    const std::optional<std::string>& bundleID() const { return windowInfo.appBundleIdentifier; }
};

using AppSelectionItems = std::vector<std::shared_ptr<AppSelectionItem>>;

// How many of the items are selected.
int selectedItemCount(const AppSelectionItems& items);
// The selected items, in order.
AppSelectionItems selectedItems(const AppSelectionItems& items);

// "Unknown App" without an id; else the installed application's name; else
// the last "."-separated piece of the id.
std::string appName(const WindowInfo& window, const ApplicationCatalogue& catalogue);
// The name, then " (Display <n>)" when the window's display is connected
// (n: the 1-based place of its screen in the screen list).
std::string displayLabel(const WindowInfo& window, const AppSelectionContext& context);

// One item per window, the program's own left out (compared by id; a
// window without one stays), every item selected and labelled, sorted: by
// name (NFC, code point order, no case folding), then its display's left
// edge (0 for no display or one not connected), then the frame's x, then
// its y; ties keep the input order.
AppSelectionItems buildAppSelectionItems(const std::vector<WindowInfo>& windows, const AppSelectionContext& context);
// The same, each new item selected as the first previous item of the same
// application id (absent matches absent) was; selected when there was none.
AppSelectionItems rebuildAppSelectionItemsKeepingSelection(const std::vector<WindowInfo>& windows,
                                                           const AppSelectionItems& previous,
                                                           const AppSelectionContext& context);

// Deeplink key → the text as typed, for every item with an id and a
// non-empty text, selected or not; a later item wins a shared key.
std::map<std::string, std::string> snapshotDeeplinks(const AppSelectionItems& items);
// Sets each item's text from its key; an item with window index 0 whose key
// is missing takes the entry under its bare id (the older key form). Items
// without an id, and every item when `deeplinks` is empty, are left alone.
void prefillDeeplinks(const std::map<std::string, std::string>& deeplinks, const AppSelectionItems& items);
// The number a kept window is saved under.
using WindowIndexProvider = std::function<std::int64_t(const AppSelectionItem&)>;
// Key → the text trimmed of blanks and tabs, for the given items (the
// caller passes the ones it keeps) that have an id and a text their
// application's deeplink profile accepts (any non-blank text without a
// profile). The key's index is the provider's answer, else the window's
// own. A later item wins a shared key. May be empty.
std::map<std::string, std::string> collectAppDeeplinks(const AppSelectionItems& items,
                                                       const ApplicationClassSource& classes,
                                                       const WindowIndexProvider& windowIndex = {});

}  // namespace quorvale
