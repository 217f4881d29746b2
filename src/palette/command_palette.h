// The command palette's presenter: its state, the derived lists and rows, and every key, click and item action.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "palette/palette_item.h"
#include "platform/applications.h"
#include "platform/hot_keys.h"
#include "platform/notification_center.h"
#include "platform/published.h"

namespace quorvale {

class CustomLayoutStore;
class LayoutService;
class LoggingService;
class Scheduler;
class ShortcutName;
class ShortcutRegistry;
class SpaceManager;
class WindowSnappingService;
class WorkspaceService;

// The services the palette lists and acts through. All must outlive it,
// except that a window action's run, which outlives the palette, keeps only
// the snapping service, the applications, the centre and the scheduler.
struct CommandPaletteServices {
    SpaceManager& spaces;
    WorkspaceService& workspaces;
    CustomLayoutStore& layouts;
    ShortcutRegistry& shortcuts;
    Applications& applications;
    // Where the desktop announces a newly active application, the shortcut
    // registry its changes, and where the host posts the palette's five key
    // notifications.
    NotificationCenter& notifications;
    Scheduler& scheduler;
    LoggingService& logger;
    // None: the window actions and layout rows only log (previews).
    WindowSnappingService* snapping = nullptr;
    LayoutService* layoutService = nullptr;
};

// What the palette asks of its host. Each of the first three makes the host
// close the palette and drop it, possibly from inside the call.
struct CommandPaletteCallbacks {
    std::function<void()> onDismiss;
    std::function<void()> onOpenSettings;
    std::function<void(PaletteExternalAction)> onExternalAction;
    // "Check for Updates" and "Quit Quorvale".
    std::function<void()> checkForUpdates;
    std::function<void()> quit;
};

// The palette's own state; a new palette starts with these values.
struct PaletteState {
    std::string searchText;
    // An index into allItems(); outside it nothing is highlighted.
    int selectedIndex = 0;
    // The actions panel of the highlighted row is open (panel mode).
    bool showingItemActions = false;
    // An index into the highlighted row's item actions.
    int itemActionIndex = 0;
    // The record whose deletion waits for the user's confirmation.
    std::optional<PaletteItem> itemPendingDelete;
    // The search field should hold the keyboard focus.
    bool searchFocused = false;
    // Whether the last change of showingItemActions asks for the 0.15 s
    // ease-out move-and-fade; changes of the search text are not animated.
    bool panelChangeAnimated = false;
};

// Which colour token fills a row's tile.
enum class PaletteRowKind { space, workspace, layout, windowAction, appAction };

// One row as the list draws it.
struct PaletteRowModel {
    // The scroll identity; equals paletteItemId of the row's item.
    std::string rowId;
    std::string name;
    // An image of the program's own set.
    std::string icon;
    PaletteRowKind kind = PaletteRowKind::windowAction;
    bool isActive = false;
    bool isSelected = false;
    std::optional<std::string> shortcutText;
    // "Global": the row shows the global badge (when isOnNamedSpace).
    std::optional<std::string> badgeText;
    bool isOnNamedSpace = true;
    // The row's index in allItems().
    int position = 0;
};

struct PaletteSectionModel {
    std::string title;
    std::vector<PaletteRowModel> rows;
};

// One key hint of the footer: the keys, as the one formatter writes them,
// and what they do.
struct PaletteHint {
    std::string key;
    std::string label;
    friend bool operator==(const PaletteHint&, const PaletteHint&) = default;
};

// The command palette: a keyboard-driven list of spaces, workspaces, user
// layouts and the window and application actions, filtered by a search text,
// with an actions panel (edit, clone, delete) for the highlighted record.
//
// It stores nothing of its own: every list reflects the services and the
// search text as they are at the call. To keep a keystroke cheap over
// thousands of records, it keeps the records it lists with their names
// case-folded and their rows made, until one of the stores they come from,
// a stored shortcut or the locale changes, and the matches of the last
// search text. `state` holds what the user did; `contentRevision` moves
// whenever a listed service publishes a change, so a view redraws on either.
// The five key notifications of notification_names (posted by the host's key
// monitor) reach the operations of the same names.
//
// Main thread only. A callback may drop the palette; no operation touches
// the palette after such a callback has returned.
class CommandPalette {
public:
    static constexpr const char* serviceName = "CommandPalette";
    // Seconds after showing that the search field takes the focus.
    static constexpr double focusDelay = 0.05;
    // Seconds a window action waits without a previous application.
    static constexpr double actionDelay = 0.15;
    // Seconds a window action waits at most for the previous application
    // to be active again; a window manager that refuses the activation
    // (focus-stealing prevention) costs this much, never a hang.
    static constexpr double focusReturnLimit = 1.0;
    // Seconds of the panel's ease-out.
    static constexpr double panelAnimation = 0.15;

    CommandPalette(CommandPaletteServices services, std::optional<RunningApplication> previousApp,
                   CommandPaletteCallbacks callbacks);
    ~CommandPalette();
    CommandPalette(const CommandPalette&) = delete;
    CommandPalette& operator=(const CommandPalette&) = delete;

    Published<PaletteState> state;
    Published<std::uint64_t> contentRevision{0};

    const std::optional<RunningApplication>& previousApp() const { return previousApp_; }

    // --- the lists, as the services and the search text stand ---

    // Whether `candidate` matches the search text: always for an empty
    // search, else case-insensitive containment as typed (blanks count).
    static bool matches(const std::string& candidate, const std::string& search);
    std::vector<WorkspaceSpace> filteredSpaces() const;
    std::vector<Workspace> filteredWorkspaces() const;
    std::vector<CustomLayoutTemplate> filteredCustomLayouts() const;
    std::vector<PaletteAction> filteredActions(const std::vector<PaletteAction>& source) const;
    std::vector<PaletteAction> windowActions() const;
    std::vector<PaletteAction> appActions() const;
    std::vector<PaletteItem> allItems() const;
    // The item at `position` in allItems(), none outside it; copies that
    // record alone.
    std::optional<PaletteItem> itemAt(int position) const;
    std::optional<PaletteItem> selectedItem() const;
    std::vector<PaletteItemAction> itemActions(const PaletteItem& item);
    // The item actions of the highlighted row, none without one.
    std::vector<PaletteItemAction> currentActions();

    // --- what the panel draws ---

    // The keys the panel answers while it has the keyboard, for its hints.
    static constexpr KeyCombination confirmKey{36, 0};
    static constexpr KeyCombination upKey{126, 0};
    static constexpr KeyCombination downKey{125, 0};
    static constexpr KeyCombination escapeKey{53, 0};
    // K with Control.
    static constexpr KeyCombination itemActionsKey{40, modifier::control};

    // Each row's shortcut is the combination the program holds for it, none
    // while another program holds it.
    std::vector<PaletteSectionModel> sections();
    std::vector<PaletteHint> footerHints();
    // "No results for "<search>"" when nothing is listed, else none.
    std::optional<std::string> emptyText() const;
    // The palette's own shortcut as a key cap, shown while the search is
    // empty; none while the program does not hold it.
    std::optional<std::string> paletteShortcutText();
    // The row id the list should centre, when the highlight is on a row.
    std::optional<std::string> selectedRowId() const;

    // --- input ---

    void onAppear();
    void setSearchText(std::string text);
    void clearSearch() { setSearchText({}); }
    void navigateDown();
    void navigateUp();
    void confirm();
    void escape();
    void openItemActions();
    void toggleItemActions();
    void activateItemAction();
    void activateSelectedItem();
    // A click on a row: its own item, the highlight stays.
    void activate(PaletteItem item);
    // A click on an entry of the actions panel: runs it, the panel stays.
    void activateItemActionAt(int index);
    void openSettings();

    // --- edit, clone, delete ---

    void requestDelete(PaletteItem item);
    std::string deleteAlertTitle() const;
    std::string deleteAlertMessage() const;
    // The alert's buttons: "Delete" deletes the pending item, "Cancel" only
    // closes the alert.
    void confirmDelete();
    void cancelDelete();
    void performDelete(const PaletteItem& item);
    void cloneWorkspace(const Workspace& workspace);
    void cloneCustomLayout(const CustomLayoutTemplate& layout);

private:
    struct Catalogue;
    struct Listing;
    std::shared_ptr<const Catalogue> catalogue() const;
    std::shared_ptr<const Listing> listing() const;
    void makeRows(Catalogue& catalogue) const;
    void runAction(const PaletteAction& action);
    void dismiss();
    void sendExternalAction(PaletteExternalAction request);
    void update(const std::function<void(PaletteState&)>& change);
    std::optional<std::string> shortcutText(const ShortcutName& name) const;
    void contentChanged();

    CommandPaletteServices services_;
    std::optional<RunningApplication> previousApp_;
    CommandPaletteCallbacks callbacks_;
    // Expires with the palette, so that work after a callback can tell
    // whether the host dropped it.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::vector<Subscription> subscriptions_;
    std::vector<ObserverToken> observers_;
    // Shared, so that a listing being read survives a rebuild under it.
    mutable std::shared_ptr<const Catalogue> catalogue_;
    mutable std::shared_ptr<const Listing> listing_;
    // Moves at every change of a stored shortcut.
    std::uint64_t shortcutChanges_ = 0;
};

}  // namespace quorvale
