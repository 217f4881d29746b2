// The shortcut service over the simulated desktop and a real registry on simulated hot keys, with recording fakes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bindings/cycle_actions.h"
#include "bindings/shortcut_actions.h"
#include "bindings/shortcut_service.h"
#include "platform/notification_center.h"
#include "platform/sim/sim_hot_keys.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut_registry.h"
#include "shortcuts/shortcut_stores.h"
#include "spaces/space_manager.h"
#include "support/window_rig.h"
#include "ui/pipbloom/toast_manager.h"
#include "workspaces/workspace_service.h"
#include "workspaces/workspace_service_rig.h"

namespace quorvale::testing {

// Builds the shortcut service with real stores, registry and bridge around it, on a simulated
// desktop and simulated hot keys. A press enters at the simulated keys, passes through the
// registry to the service, and ends in a window move or an entry in a recorded list. Tests fill
// the members first and then call start(), since the service does not exist before that. The
// helpers at the end make spaces, workspaces and layouts with or without a combination, and leave
// storing them to the test.
inline constexpr std::uint64_t kControlOptionShift = kControlOption | modifier::shift;

// The simulated hot keys, counting how often each combination is grabbed and
// let go.
class CountingHotKeys final : public HotKeys {
public:
    // The handler goes straight to the simulated keys, so a press reaches it without touching the
    // counters.
    void setHotKeyHandler(Handler handler) override { keys.setHotKeyHandler(std::move(handler)); }
    Result registerHotKey(std::uint32_t id, const KeyCombination& combination) override {
        // A release names only the id, so the combination is remembered here for unregisterHotKey.
        // The grab is counted before the result is known, and a refused one counts too.
        ids[id] = combination;
        ++grabs[key(combination)];
        return keys.registerHotKey(id, combination);
    }
    void unregisterHotKey(std::uint32_t id) override {
        // The entry in `ids` stays after the release and is overwritten when the id is registered
        // again.
        ++releases[key(ids[id])];
        keys.unregisterHotKey(id);
    }
    bool isTaken(const KeyCombination& combination) override { return keys.isTaken(combination); }

    // A pair has an ordering of its own, which the maps need for their keys.
    static std::pair<std::uint16_t, std::uint64_t> key(const KeyCombination& c) { return {c.keyCode, c.modifiers}; }
    // Clears the counts but not `ids` or the keys still held, so a later release is still counted
    // under the right combination.
    void resetCounts() {
        grabs.clear();
        releases.clear();
    }

    sim::SimHotKeys keys;
    std::map<std::uint32_t, KeyCombination> ids;
    std::map<std::pair<std::uint16_t, std::uint64_t>, int> grabs;
    std::map<std::pair<std::uint16_t, std::uint64_t>, int> releases;
};

// Custom layouts as a test sets them; `changed()` plays the store's change.
class FakeLayouts final : public CustomLayoutSource {
public:
    // The asked-for space's layouts come first, then those without a space. With Tall in no space,
    // Wide in space A and Far in space B, asking for A gives Wide, Tall; asking without a space
    // gives just Tall.
    std::vector<LayoutShortcutItem> layoutsForSpace(const std::optional<Uuid>& spaceId) const override {
        std::vector<LayoutShortcutItem> out;
        for (const auto& layout : layouts) {
            // Without the test for a space id, two empty ids would compare equal and a layout
            // without a space would be listed by both loops.
            if (spaceId && layout.spaceId == spaceId) out.push_back(layout);
        }
        for (const auto& layout : layouts) {
            if (!layout.spaceId) out.push_back(layout);
        }
        return out;
    }
    Subscription subscribeChanges(std::function<void()> handler) override {
        const int id = next++;
        handlers[id] = std::move(handler);
        // The subscription carries the removal of its handler and points back to this object, so
        // the fake has to outlive it.
        return Subscription([this, id] { handlers.erase(id); });
    }
    void changed() {
        // Runs over a copy, because a handler may subscribe or unsubscribe while it is called,
        // which would disturb a loop over the map itself. A handler removed during the round is
        // still called in it.
        auto copy = handlers;
        for (auto& [id, handler] : copy) handler();
    }

    std::vector<LayoutShortcutItem> layouts;
    std::map<int, std::function<void()>> handlers;
    // Only counts up, so ending an old subscription cannot remove a newer handler.
    int next = 0;
};

// Records into a list of its own, so cycling calls do not appear among the rig's `calls`.
class FakeCycling final : public CycleActions {
public:
    void cycleWorkspaces() override { calls.push_back("cycleWorkspaces"); }
    void cycleSpaces() override { calls.push_back("cycleSpaces"); }
    void endCycle() override { calls.push_back("endCycle"); }
    std::vector<std::string> calls;
};

// Everything the shortcut service is built over: the window-control services
// on a simulated desktop with two screens and a focused window, a workspace
// service and a space manager over in-memory stores, the bridge, and fakes
// for the layouts, cycling and the application's actions, which record each
// call in `calls`.
struct ShortcutServiceRig {
    ShortcutServiceRig() {
        // The first screen's usable area is 25 shorter than its frame, 875 against 900. The second
        // lies directly to its right, starting at x 1440.
        window.desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        window.desk.addScreen(Rect(1440, 0, 1440, 900));
        auto& editor = window.desk.addApplication("org.example.Editor");
        focused = &editor.addWindow(Rect(100, 100, 500, 400));
        window.desk.setFrontmost(editor);
        registry.setEnabled(true);
        // A fixed value, stored before the space manager is built over these defaults, so it does
        // not change from run to run.
        spaceDefaults.setString(SpaceManager::defaultSpaceFallbackUUIDKey, "0B5D9C3E-7A41-4F2B-8C6D-1E9F2A3B4C5D");
        SpaceManagerOptions spaceOptions;
        // Both files live in the scratch folder, which keeps a test away from the user's own data
        // and from other tests.
        spaceOptions.spacesFileURLOverride = scratch.path() / "spaces.json";
        spaces = std::make_unique<SpaceManager>(spaceDefaults, notifications, registry, scheduler(), toasts,
                                                log().service(), spaceOptions);
        WorkspaceServiceOptions workspaceOptions;
        workspaceOptions.backupFile = scratch.path() / "workspaces-backup.json";
        workspaces = std::make_unique<WorkspaceService>(&window.snapping, workspaceDefaults, notifications, registry,
                                                        log().service(), workspaceOptions);
        // The space manager is built first and learns of the workspace service only here, through
        // a plain pointer that does not own it.
        spaces->setWorkspaceService(workspaces.get());
    }
    ~ShortcutServiceRig() {
        // The service goes first because it refers to both managers, then the space manager, which
        // points to the workspace service. Left to the member order, the workspace service would
        // be destroyed before the space manager that still points to it.
        service.reset();
        spaces.reset();
        workspaces.reset();
    }

    sim::SimScheduler& scheduler() { return window.desk.scheduler(); }
    LogCapture& log() { return window.log; }

    // The application's actions, each recording its call.
    ShortcutActions recordingActions() {
        // Each callback holds the rig's address, so the rig must stay in place and outlive the
        // service that gets them.
        ShortcutActions actions;
        actions.saveCurrentWorkspace = [this] { calls.push_back("saveCurrentWorkspace"); };
        actions.newLayout = [this] { calls.push_back("newLayout"); };
        actions.addSpace = [this] { calls.push_back("addSpace"); };
        actions.toggleCommandPalette = [this] { calls.push_back("toggleCommandPalette"); };
        actions.quit = [this] { calls.push_back("quit"); };
        actions.applyLayout = [this](BuiltInLayout layout) {
            calls.push_back("applyLayout " + std::to_string(static_cast<int>(layout)));
        };
        actions.applyCustomLayout = [this](LayoutShortcutItem layout) {
            calls.push_back("applyCustomLayout " + layout.name);
        };
        actions.restoreWorkspace = [this](Workspace workspace, bool automatic) {
            // The suffix appears only for an automatic restore, so a test that expects
            // "restoreWorkspace Mail" also proves that the flag was false.
            calls.push_back("restoreWorkspace " + workspace.name + (automatic ? " automatic" : ""));
        };
        return actions;
    }

    // Builds the service and binds everything, as the program's launch does.
    ShortcutService& start(std::optional<ShortcutActions> actions = std::nullopt, bool withCycling = true) {
        // Leaving `actions` out gives the recording ones. Passing an empty ShortcutActions is
        // different: the service then gets callbacks that are not set. Without cycling, it gets a
        // null pointer.
        service = std::make_unique<ShortcutService>(ShortcutServiceParts{
            .registry = registry,
            .bridge = bridge,
            .snapping = window.snapping,
            .workspaces = *workspaces,
            .spaces = *spaces,
            .layouts = layouts,
            .cycling = withCycling ? &cycling : nullptr,
            .actions = actions ? std::move(*actions) : recordingActions(),
            .notifications = notifications,
            .defaults = settings,
            .scheduler = scheduler(),
            .logger = log().service(),
        });
        service->setupAllShortcuts();
        // Runs what the set-up queued, so the first press meets finished bindings.
        scheduler().runUntilIdle();
        return *service;
    }

    // The user presses the combination, and the main queue runs what it
    // queued. False when nothing of this program holds it.
    bool press(std::uint16_t keyCode, std::uint64_t modifiers) {
        // The answer is taken at the press itself, before the queued work runs and possibly
        // changes the bindings.
        const bool held = hotKeys.keys.press(KeyCombination{keyCode, modifiers});
        scheduler().runUntilIdle();
        return held;
    }

    // How many logged lines contain `line`.
    int count(const std::string& line) const {
        int n = 0;
        // Counts lines, not occurrences, and matches any part of a line, so a prefix such as
        // "Snapped to " covers every target.
        for (const auto& l : log().lines()) n += l.find(line) != std::string::npos ? 1 : 0;
        return n;
    }
    const LogCapture& log() const { return window.log; }

    // Stands first because members below take its log and scheduler while they are being built.
    // For the same reason the hot keys, defaults and notifications come before the registry, and
    // the registry before the bridge.
    WindowRig window;
    sim::SimWindow* focused = nullptr;
    ScratchFolder scratch;
    NotificationCenter notifications;
    // Each store has its own defaults, so no key written by one can be read by another.
    UserDefaults registryDefaults;
    UserDefaults olderStoreDefaults;
    UserDefaults spaceDefaults;
    UserDefaults workspaceDefaults;
    UserDefaults toastDefaults;
    UserDefaults settings;
    CountingHotKeys hotKeys;
    ShortcutRegistry registry{hotKeys, registryDefaults, notifications, window.log.service()};
    ArchivedShortcutManager olderStore{olderStoreDefaults, notifications, window.log.service()};
    ShortcutRegistryBridge bridge{registry, olderStore, notifications, window.log.service()};
    pipbloom::ToastManager toasts{window.desk.scheduler(), toastDefaults, window.log.service()};
    FakeLayouts layouts;
    FakeCycling cycling;
    std::vector<std::string> calls;
    std::unique_ptr<SpaceManager> spaces;
    std::unique_ptr<WorkspaceService> workspaces;
    std::unique_ptr<ShortcutService> service;
};

// The space gets a random id and is not stored. Both shortcut fields are set, or neither is.
inline WorkspaceSpace spaceWithShortcut(const std::string& name, std::optional<KeyCombination> shortcut = std::nullopt) {
    WorkspaceSpace space;
    space.id = Uuid::random();
    space.name = name;
    if (shortcut) {
        space.shortcutKeyCode = shortcut->keyCode;
        space.shortcutModifiers = shortcut->modifiers;
    }
    return space;
}

// The combination has no default here, so a caller that wants none has to say so with
// std::nullopt. Without a space id, the workspace belongs to no particular space.
inline Workspace workspaceWithShortcut(const std::string& name, std::optional<KeyCombination> shortcut,
                                       std::optional<Uuid> spaceId = std::nullopt) {
    Workspace workspace = makeWorkspace(name, Uuid::random(), spaceId);
    if (shortcut) {
        workspace.shortcutKeyCode = shortcut->keyCode;
        workspace.shortcutModifiers = shortcut->modifiers;
    }
    return workspace;
}

// Makes the item the service's layout source deals in. A test hands it over through FakeLayouts or
// passes it directly to the service.
inline LayoutShortcutItem layoutWithShortcut(const std::string& name, std::optional<KeyCombination> shortcut,
                                             std::optional<Uuid> spaceId = std::nullopt) {
    LayoutShortcutItem layout;
    layout.id = Uuid::random();
    layout.name = name;
    layout.spaceId = spaceId;
    if (shortcut) {
        layout.shortcutKeyCode = shortcut->keyCode;
        layout.shortcutModifiers = shortcut->modifiers;
    }
    return layout;
}

}  // namespace quorvale::testing
