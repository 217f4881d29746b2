// The shortcut service's construction, observers, bridge tables and the full binding and unbinding.
#include "bindings/shortcut_service.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "bindings/cycle_actions.h"
#include "logging/logging_service.h"
#include "platform/notification_names.h"
#include "platform/scheduler.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut_migrations.h"
#include "shortcuts/shortcut_registry.h"
#include "shortcuts/shortcut_stores.h"
#include "spaces/space_manager.h"
#include "window/snap_position_table.h"
#include "window/window_snapping_service.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

constexpr std::uint64_t kControlOptionCommand = kControlOption | modifier::command;

// The names whose combination the older store keeps a copy of, in the order
// they are mapped.
std::vector<ShortcutName> mappedNames() {
    std::vector<ShortcutName> names = ShortcutName::snapPositionNames();
    names.insert(names.end(), {
                                  ShortcutName::moveToNextDisplay(), ShortcutName::moveToPreviousDisplay(),
                                  ShortcutName::saveWorkspace(), ShortcutName::quitApp(),
                                  ShortcutName::applyLayoutHalves(), ShortcutName::applyLayoutThirds(),
                                  ShortcutName::applyLayoutFourths(), ShortcutName::applyLayoutMainLeft(),
                                  ShortcutName::applyLayoutMainRight(), ShortcutName::applyLayoutFull(),
                              });
    return names;
}

// What a reset of every shortcut (the first launch, "Reset to Defaults")
// gives each name besides the positions, which take their table's
// combination. Quit is Control + Option + Q here, while its name's own
// default has Shift as well: a reset through the registry alone gives that.
struct DefaultRow {
    const char* name;
    std::int64_t keyCode;
    std::uint64_t modifiers;
};
constexpr DefaultRow kDefaultTable[] = {
    {"moveToNextDisplay", 124, kControlOptionCommand},
    {"moveToPreviousDisplay", 123, kControlOptionCommand},
    {"saveWorkspace", 1, kControlOption},
    {"quitApp", 12, kControlOption},
};

}  // namespace

ShortcutService::ShortcutService(ShortcutServiceParts parts)
    : registry_(parts.registry),
      bridge_(parts.bridge),
      snapping_(parts.snapping),
      workspaces_(parts.workspaces),
      spaces_(parts.spaces),
      layouts_(parts.layouts),
      cycling_(parts.cycling),
      actions_(std::move(parts.actions)),
      notifications_(parts.notifications),
      defaults_(parts.defaults),
      scheduler_(parts.scheduler),
      logger_(parts.logger) {
    workspacesObserver_ = notifications_.addObserver(notification_names::workspacesDidChange,
                                                     [this](const Notification&) { scheduleRefresh(); });
    spaceObserver_ = notifications_.addObserver(notification_names::spaceDidChange,
                                                [this](const Notification&) { scheduleRefresh(); });
    windowManagementObserver_ = notifications_.addObserver(notification_names::windowManagementEnabledChanged,
                                                           [this](const Notification&) { scheduleRefresh(); });
    // The workspace travels in the notification; it is bound on the main
    // queue, whichever thread posted.
    std::weak_ptr<int> alive = alive_;
    immediateObserver_ = notifications_.addObserver(
        notification_names::registerWorkspaceShortcutImmediately, [this, alive](const Notification& notification) {
            const auto it = notification.userInfo.find("workspace");
            if (it == notification.userInfo.end()) return;
            const auto* workspace = std::any_cast<Workspace>(&it->second);
            if (workspace == nullptr) return;
            scheduler_.post([this, alive, copy = *workspace]() mutable {
                if (alive.expired()) return;
                registerWorkspaceShortcutImmediately(std::move(copy));
            });
        });
    layoutObserver_ = layouts_.subscribeChanges([this] { scheduleRefresh(); });
    syncBridgeMaps();
}

ShortcutService::~ShortcutService() { registry_.removeAllHandlers(); }

void ShortcutService::syncBridgeMaps() {
    for (const ShortcutName& name : mappedNames()) bridge_.mapName(name, name.rawValue());
    for (const SnapPositionRow& row : snapPositionRows()) {
        if (const auto& keys = row.defaultCombination) {
            bridge_.setDefaultShortcut(row.name(), Shortcut(keys->keyCode, keys->modifiers));
        }
    }
    for (const DefaultRow& row : kDefaultTable) {
        bridge_.setDefaultShortcut(row.name, Shortcut(row.keyCode, row.modifiers));
    }
}

void ShortcutService::runShortcutMigrations() {
    quorvale::runShortcutMigrations(bridge_, registry_, defaults_, logger_);
}

void ShortcutService::scheduleRefresh() {
    // A refresh under way read the lists before this change, and its later
    // slices would copy into the registry combinations of records that may
    // be gone (a save refused and undone): it starts over instead.
    spread_.reset();
    if (refreshQueued_) return;
    refreshQueued_ = true;
    std::weak_ptr<int> alive = alive_;
    const std::uint64_t generation = refreshGeneration_;
    scheduler_.post([this, alive, generation] {
        if (alive.expired() || generation != refreshGeneration_) return;
        startSpreadRefresh();
    });
}

void ShortcutService::whenRefreshed(std::function<void()> done) {
    refreshWaiters_.push_back(std::move(done));
    tellRefreshed();
}

void ShortcutService::tellRefreshed() {
    if (refreshQueued_ || spread_) return;
    for (const auto& done : std::exchange(refreshWaiters_, {})) done();
}

// The lists as the refresh found them, and how far it has gone through them.
struct ShortcutService::SpreadRefresh {
    enum class Step { predefined, workspaces, spaces, layouts, done };

    std::uint64_t generation = 0;
    bool windowActions = true;
    SharedList<Workspace> workspaces;
    std::optional<Uuid> activeSpace;
    Uuid globalSpace;
    std::vector<WorkspaceSpace> spaces;
    std::vector<LayoutShortcutItem> layouts;
    Step step = Step::predefined;
    std::size_t next = 0;
    Staged staged;
};

void ShortcutService::startSpreadRefresh() {
    ++refreshGeneration_;
    refreshQueued_ = false;
    logDebug("Updating shortcuts...");
    auto refresh = std::make_shared<SpreadRefresh>();
    refresh->generation = refreshGeneration_;
    refresh->windowActions = windowManagementEnabled();
    refresh->workspaces = workspaces_.workspaces.get();
    refresh->activeSpace = workspaces_.activeSpaceId.get();
    refresh->globalSpace = spaces_.defaultFallbackSpace().id;
    refresh->spaces = spaces_.storedSpaces();
    refresh->layouts = layouts_.layoutsForSpace(refresh->activeSpace);
    refresh->staged.workspaces.reserve(refresh->workspaces.size());
    refresh->staged.layouts.reserve(refresh->layouts.size());
    spread_ = std::move(refresh);
    continueSpreadRefresh(refreshGeneration_);
}

void ShortcutService::continueSpreadRefresh(std::uint64_t generation) {
    if (!spread_ || spread_->generation != generation) return;
    const std::shared_ptr<SpreadRefresh> refresh = spread_;
    std::size_t budget = itemsPerTurn;
    staged_ = &refresh->staged;
    bool more = true;
    while (more && budget > 0) more = spreadStep(*refresh, budget);
    staged_ = nullptr;
    // Overtaken from inside the slice: what it chose is dropped.
    if (spread_ != refresh) return;
    if (more) {
        std::weak_ptr<int> alive = alive_;
        scheduler_.post([this, alive, generation] {
            if (alive.expired()) return;
            continueSpreadRefresh(generation);
        });
        return;
    }
    // Every old binding goes and every new one comes in this one step: a
    // press between two turns met the old ones, and one after meets the new.
    spread_.reset();
    const ShortcutRegistry::Batch batch(registry_);
    unregisterAllShortcuts();
    for (auto& [name, action, work] : refresh->staged.actions) bind(name, std::move(action), work);
    registeredWorkspaceShortcuts_ = std::move(refresh->staged.workspaces);
    registeredSpaceShortcuts_ = std::move(refresh->staged.spaces);
    registeredLayoutShortcuts_ = std::move(refresh->staged.layouts);
    logDebug("All shortcuts registered.");
    tellRefreshed();
}

bool ShortcutService::spreadStep(SpreadRefresh& refresh, std::size_t& budget) {
    using Step = SpreadRefresh::Step;
    // Takes up to `budget` of the `size` items from refresh.next on: the
    // range, and whether the step is through.
    auto slice = [&](std::size_t size, Step following) {
        const std::size_t from = refresh.next;
        const std::size_t to = std::min(size, from + budget);
        budget -= to - from;
        refresh.next = to;
        if (to == size) {
            refresh.step = following;
            refresh.next = 0;
        }
        return std::pair{from, to};
    };
    switch (refresh.step) {
    case Step::predefined:
        logDebug("Registering keyboard shortcuts...");
        if (refresh.windowActions) {
            registerWindowActionShortcuts();
        } else {
            logDebug("Window management features disabled, skipping window management shortcuts");
        }
        bindAppActions();
        refresh.step = Step::workspaces;
        return true;
    case Step::workspaces: {
        const auto [from, to] = slice(refresh.workspaces.size(), Step::spaces);
        registerWorkspacesOf(refresh.workspaces, refresh.activeSpace, from, to);
        if (refresh.step == Step::spaces) logDebug("Workspace shortcuts registration complete");
        return true;
    }
    case Step::spaces:
        logDebug("Registering space shortcuts...");
        for (const WorkspaceSpace& space : refresh.spaces) {
            if (space.id == refresh.globalSpace) continue;
            registerSpaceShortcut(space.id, space, std::nullopt, false);
        }
        logDebug("Space shortcuts registration complete");
        budget -= std::min(budget, refresh.spaces.size());
        refresh.step = Step::layouts;
        return true;
    case Step::layouts: {
        if (refresh.next == 0) logDebug("Registering custom layout shortcuts...");
        const auto [from, to] = slice(refresh.layouts.size(), Step::done);
        for (std::size_t i = from; i < to; ++i) {
            registerLayoutShortcut(std::move(refresh.layouts[i]), std::nullopt, false);
        }
        if (refresh.step == Step::done) logDebug("Custom layout shortcuts registration complete");
        return refresh.step != Step::done;
    }
    case Step::done: break;
    }
    return false;
}

void ShortcutService::refreshShortcuts() { startSpreadRefresh(); }

void ShortcutService::setupAllShortcuts() {
    // Binds what the lists hold now, which is all a refresh under way
    // would have bound; called from inside one of its slices, it binds for
    // real all the same.
    spread_.reset();
    Staged* const outer = std::exchange(staged_, nullptr);
    logDebug("Registering keyboard shortcuts...");
    {
        const ShortcutRegistry::Batch batch(registry_);
        removeAllHandlers();
        if (windowManagementEnabled()) {
            registerWindowActionShortcuts();
        } else {
            logDebug("Window management features disabled, skipping window management shortcuts");
        }
        registerAppActionShortcuts();
        registerAllSpaceShortcuts();
        registerAllLayoutShortcuts();
        logDebug("All shortcuts registered.");
    }
    staged_ = outer;
    tellRefreshed();
}

void ShortcutService::unregisterAllShortcuts() {
    removeAllHandlers();
    registeredWorkspaceShortcuts_.clear();
    registeredSpaceShortcuts_.clear();
    registeredLayoutShortcuts_.clear();
    if (cycling_ != nullptr) cycling_->endCycle();
    spaces_.cancelPendingSpace();
    logDebug("All shortcuts unregistered");
}

bool ShortcutService::windowManagementEnabled() const {
    return !defaults_.contains(windowManagementEnabledKey) || defaults_.boolValue(windowManagementEnabledKey);
}

void ShortcutService::bind(const ShortcutName& name, Action action, Work work) {
    if (staged_ != nullptr) {
        staged_->actions.emplace_back(name, std::move(action), work);
        return;
    }
    auto& slot = slots_[name.rawValue()];
    if (slot) {
        *slot = std::move(action);
        return;
    }
    slot = std::make_shared<Action>(std::move(action));
    // The registry's callback only queues what the name does at the press;
    // it runs on a later turn, and not at all once the service is gone.
    Scheduler& scheduler = scheduler_;
    WindowSnappingService& snapping = snapping_;
    std::weak_ptr<Action> weakSlot = slot;
    std::weak_ptr<int> alive = alive_;
    registry_.onKeyDown(name, [&scheduler, &snapping, weakSlot, alive, work] {
        const auto current = weakSlot.lock();
        if (!current) return;
        std::function<void()> queued = [alive, run = *current] {
            if (alive.expired()) return;
            run();
        };
        if (work == Work::windowAction) {
            scheduler.postKeyAction(std::move(queued));
        } else if (work == Work::opensWindow) {
            // The second turn comes after the actions of the keys pressed
            // with this one; their moves then run on tasks of their own.
            scheduler.post([&scheduler, &snapping, alive, queued = std::move(queued)]() mutable {
                scheduler.post([&snapping, alive, queued = std::move(queued)]() mutable {
                    if (alive.expired()) return;
                    snapping.afterRequests(std::move(queued), opensWindowWaitLimit);
                });
            });
        } else {
            scheduler.post(std::move(queued));
        }
    });
}

void ShortcutService::bindItem(const ShortcutName& name, Action action, bool deferred) {
    if (!deferred) {
        bind(name, std::move(action));
        return;
    }
    std::weak_ptr<int> alive = alive_;
    scheduler_.postAfter(fromSeconds(immediateRegistrationDelay),
                         [this, alive, name, action = std::move(action)]() mutable {
                             if (alive.expired()) return;
                             bind(name, std::move(action));
                         });
}

void ShortcutService::removeAllHandlers() {
    registry_.removeAllHandlers();
    slots_.clear();
}

void ShortcutService::perform(const std::function<void()>& action, const char* what) const {
    if (action) {
        action();
    } else {
        logInfo(std::string(what) + " is not available");
    }
}

void ShortcutService::logDebug(LoggingService::LogMessage message) const {
    logger_.debug(message, serviceName, shortcutsLogCategory());
}

void ShortcutService::logInfo(const std::string& message) const {
    logger_.info([&] { return message; }, serviceName, shortcutsLogCategory());
}

}  // namespace quorvale
