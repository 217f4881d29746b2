// The one service that binds every named global shortcut to its action and keeps the bindings in step with the lists.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bindings/shortcut_actions.h"
#include "logging/logging_service.h"
#include "platform/notification_center.h"
#include "platform/published.h"
#include "platform/scheduler.h"
#include "platform/shared_list.h"
#include "platform/settings_keys.h"
#include "platform/uuid.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_name.h"
#include "spaces/workspace_space.h"
#include "workspaces/workspace.h"

namespace quorvale {

class CycleActions;
class Scheduler;
class ShortcutRegistry;
class ShortcutRegistryBridge;
class SpaceManager;
class UserDefaults;
class WindowSnappingService;
class WorkspaceService;

// What the shortcut service is built over. Every reference must outlive the
// service.
struct ShortcutServiceParts {
    ShortcutRegistry& registry;
    ShortcutRegistryBridge& bridge;
    WindowSnappingService& snapping;
    WorkspaceService& workspaces;
    SpaceManager& spaces;
    CustomLayoutSource& layouts;
    // The cycle shortcuts' presses, and the end of a running cycle when the
    // handlers go; none: the cycle shortcuts log that cycling is not
    // available.
    CycleActions* cycling = nullptr;
    ShortcutActions actions;
    // Observed: workspacesDidChange, spaceDidChange,
    // windowManagementEnabledChanged, registerWorkspaceShortcutImmediately.
    NotificationCenter& notifications;
    // Holds the window-management switch.
    UserDefaults& defaults;
    Scheduler& scheduler;
    LoggingService& logger;
};

// Binds the named global shortcuts to their actions: the window actions
// (snaps, display moves, built-in layouts) while window management is on,
// the application actions, the workspaces of the active space, every named
// space and the custom layouts of the active and the global space. It owns
// no combination: those live in the registry (and, for mapped names, in the
// older store through the bridge, whose name map and default table it fills
// when it is built).
//
// Each name has at most one handler, whatever registers it: binding a name
// again replaces its action. A press only queues the action on the main
// queue; the action does nothing once the service is gone.
//
// Every change of the workspace list, the active space, the space list, the
// custom layouts or the window-management switch rebinds everything once:
// the changes of one turn of the main queue are gathered into one refresh on
// the next, so a burst grabs and lets go of each key once. That refresh goes
// through the items a slice per turn, so that thousands of them never hold
// the main thread (and the hot keys) long; the bindings it replaces stay
// live meanwhile, and its last turn puts the new ones in their place at
// once. A change during it starts it over.
//
// Main thread only.
class ShortcutService {
public:
    static constexpr const char* serviceName = "ShortcutService";
    // The user-defaults switch for the window actions; absent reads as on.
    static constexpr const char* windowManagementEnabledKey = settings_keys::windowManagementEnabled;
    // How long after an item is saved its shortcut is bound on its own.
    static constexpr double immediateRegistrationDelay = 0.1;

    // Subscribes and fills the bridge's tables; binds nothing until
    // setupAllShortcuts().
    explicit ShortcutService(ShortcutServiceParts parts);
    // Takes every handler away.
    ~ShortcutService();
    ShortcutService(const ShortcutService&) = delete;
    ShortcutService& operator=(const ShortcutService&) = delete;

    // The predefined names in the bridge's name map, and its default table.
    // Only inserts or overwrites; running it again changes nothing.
    void syncBridgeMaps();
    // The one-time migrations of stored shortcuts, before the first setup.
    void runShortcutMigrations();

    // Takes every handler away and binds everything afresh, now; a refresh
    // going through its slices is dropped. For the start, before the lists
    // have loaded: with thousands of items it holds the main thread long.
    void setupAllShortcuts();
    // Rebinds everything (the settings pages after a reset or a clearing)
    // as a change of the lists does, starting now: the first slice in this
    // call, the rest on the next turns, the bindings it replaces live until
    // its last turn puts the new ones in their place at once. A refresh
    // queued or under way has nothing left to do after it.
    void refreshShortcuts();
    // Runs `done` once no refresh is queued or going through its slices:
    // now, when none is; else right after the last turn of the one that
    // ends them.
    void whenRefreshed(std::function<void()> done);
    // Whether a refresh is queued or going through its slices: the
    // bindings do not hold every item of the lists yet.
    bool refreshUnderWay() const { return refreshQueued_ || spread_ != nullptr; }
    // Every handler away, the bookkeeping emptied, a running cycle ended and
    // the space manager's pending space forgotten. Combinations stay.
    void unregisterAllShortcuts();

    // The 27 window actions: snaps, display moves, built-in layouts.
    void registerWindowActionShortcuts();
    // The 7 application actions, then the workspaces of the active space.
    void registerAppActionShortcuts();
    void registerAllSpaceShortcuts();
    void registerAllLayoutShortcuts();
    // Every handler away, nothing else: the bookkeeping of items and a
    // running cycle stay (switching the window actions off rebinds the rest).
    void removeAllHandlers();

    // One item's name, with `shortcut` when given, else the record's own
    // combination, else whatever the registry holds for the name; no
    // handler when there is none. `deferred`: bound 0.1 s later.
    void registerWorkspaceShortcut(Uuid id, const Workspace& workspace, std::optional<Shortcut> shortcut, bool deferred);
    void registerSpaceShortcut(Uuid id, WorkspaceSpace space, std::optional<Shortcut> shortcut, bool deferred);
    void registerLayoutShortcut(LayoutShortcutItem layout, std::optional<Shortcut> shortcut, bool deferred);

    // A workspace or layout just saved, with what its recorder holds: bound
    // 0.1 s later when it belongs to the active (or the global) space.
    void registerWorkspaceShortcutImmediately(Workspace workspace);
    void registerLayoutShortcutImmediately(LayoutShortcutItem layout);

    // Ids registered since the last unregisterAllShortcuts, whether or not
    // they had a shortcut. Bookkeeping only.
    const std::unordered_set<Uuid>& registeredWorkspaceShortcuts() const { return registeredWorkspaceShortcuts_; }
    const std::unordered_set<Uuid>& registeredSpaceShortcuts() const { return registeredSpaceShortcuts_; }
    const std::unordered_set<Uuid>& registeredLayoutShortcuts() const { return registeredLayoutShortcuts_; }

    // Whether the name has a handler now.
    bool isBound(const ShortcutName& name) const { return slots_.contains(name.rawValue()); }

    // How long a key that opens a window waits at most for the moves of the
    // keys pressed with it: a window manager that never answers a move must
    // not keep the window from opening.
    static constexpr Duration opensWindowWaitLimit = std::chrono::milliseconds(200);

private:
    using Action = std::function<void()>;
    // A window action moves a window and touches no view, and may run while
    // the main thread is still busy starting Qt (Scheduler::postKeyAction).
    // A key that opens a window lets the keys pressed with it go first, and
    // their moves end: building the window (for a new workspace, reading
    // every window too) holds the main thread for tens of milliseconds and
    // fills the window system's queue, and a snap typed right after would
    // wait behind it.
    enum class Work { any, windowAction, opensWindow };
    // What a refresh spread over turns has chosen so far, in binding order.
    struct Staged {
        std::vector<std::tuple<ShortcutName, Action, Work>> actions;
        std::unordered_set<Uuid> workspaces;
        std::unordered_set<Uuid> spaces;
        std::unordered_set<Uuid> layouts;
    };
    struct SpreadRefresh;
    // How many items one turn of a spread refresh goes through.
    static constexpr std::size_t itemsPerTurn = 1000;

    // A scheduled refresh: the lists as they are now, gone through over the
    // next turns, then bound in one step.
    void startSpreadRefresh();
    void continueSpreadRefresh(std::uint64_t generation);
    // One step of the walk through the lists; false once it is through.
    bool spreadStep(SpreadRefresh& refresh, std::size_t& budget);
    // The application actions, without the workspaces.
    void bindAppActions();
    // The workspaces of `space` among list[from, to).
    void registerWorkspacesOf(const SharedList<Workspace>& list, const std::optional<Uuid>& space, std::size_t from,
                              std::size_t to);
    std::unordered_set<Uuid>& workspaceIds() { return staged_ ? staged_->workspaces : registeredWorkspaceShortcuts_; }
    std::unordered_set<Uuid>& spaceIds() { return staged_ ? staged_->spaces : registeredSpaceShortcuts_; }
    std::unordered_set<Uuid>& layoutIds() { return staged_ ? staged_->layouts : registeredLayoutShortcuts_; }

    // Gathers the changes of this turn into one refresh on the next.
    void scheduleRefresh();
    // Runs the whenRefreshed waiters, unless a refresh is still queued or
    // under way.
    void tellRefreshed();
    // Binds `name` to `action`, replacing an action it has; while a spread
    // refresh walks, only notes it.
    void bind(const ShortcutName& name, Action action, Work work = Work::any);
    void bindItem(const ShortcutName& name, Action action, bool deferred);
    bool windowManagementEnabled() const;
    // Stores the combination chosen for an item's name; false when it has
    // none anywhere.
    bool chooseShortcut(const ShortcutName& name, const std::string& itemName, const std::optional<Shortcut>& given,
                        const std::optional<std::uint16_t>& keyCode, const std::optional<std::uint64_t>& modifiers);
    // Runs an application action, or says it is not available.
    void perform(const std::function<void()>& action, const char* what) const;
    // registerWorkspaceShortcut, with the record as the list shares it
    // (none: a copy is made when it is bound): a refresh goes through every
    // workspace, and copying each one bound, windows and all, added up.
    void registerWorkspaceRecord(Uuid id, const Workspace& workspace, std::shared_ptr<const Workspace> shared,
                                 std::optional<Shortcut> shortcut, bool deferred);

    // Built only when the line is kept: a refresh logs a few per item.
    void logDebug(LoggingService::LogMessage message) const;
    void logInfo(const std::string& message) const;

    ShortcutRegistry& registry_;
    ShortcutRegistryBridge& bridge_;
    WindowSnappingService& snapping_;
    WorkspaceService& workspaces_;
    SpaceManager& spaces_;
    CustomLayoutSource& layouts_;
    CycleActions* cycling_;
    ShortcutActions actions_;
    NotificationCenter& notifications_;
    UserDefaults& defaults_;
    Scheduler& scheduler_;
    LoggingService& logger_;

    std::unordered_set<Uuid> registeredWorkspaceShortcuts_;
    std::unordered_set<Uuid> registeredSpaceShortcuts_;
    std::unordered_set<Uuid> registeredLayoutShortcuts_;
    // The action of each bound name; the registry's one handler per name
    // reads it at the press.
    std::unordered_map<std::string, std::shared_ptr<Action>> slots_;
    // Counts refreshes, so that a queued one that a direct refresh overtook
    // does nothing.
    std::uint64_t refreshGeneration_ = 0;
    bool refreshQueued_ = false;
    // The refresh going through its slices, if one is. Shared: a listener
    // of a combination stored during a slice may end it from inside.
    std::shared_ptr<SpreadRefresh> spread_;
    std::vector<std::function<void()>> refreshWaiters_;
    // Where bindings go during one of its turns; none: live.
    Staged* staged_ = nullptr;

    ObserverToken workspacesObserver_;
    ObserverToken spaceObserver_;
    ObserverToken windowManagementObserver_;
    ObserverToken immediateObserver_;
    Subscription layoutObserver_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quorvale
