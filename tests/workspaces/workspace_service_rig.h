// A workspace service over an in-memory store, simulated hot keys, a scratch backup and a fixed clock.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/sim/sim_hot_keys.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut_registry.h"
#include "support/log_capture.h"
#include "support/scratch_folder.h"
#include "workspaces/workspace.h"
#include "workspaces/workspace_service.h"

namespace quorvale::testing {

// 2025-03-01 14:05:09 UTC.
inline Date quarantineClockTime() { return Date::fromUnixSeconds(1740837909.0); }

// Everything a workspace service is built with: an in-memory user-defaults
// store, a real shortcut registry over simulated hot keys and a store of its
// own, a captured log, a backup file in a scratch folder and a fixed clock.
struct WorkspaceRig {
    // `registersShortcutsAtLoad`: the service is the program's own one,
    // whose loading hands the stored shortcuts to the registry.
    explicit WorkspaceRig(bool registersShortcutsAtLoad = false) : registersShortcuts(registersShortcutsAtLoad) {
        backupFile = scratch.path() / "config" / "workspaces-backup.json";
        changes = notifications.addObserver(notification_names::workspacesDidChange,
                                            [this](const Notification&) { ++saveNotifications; });
        menuRefreshes = notifications.addObserver(notification_names::refreshStatusMenu,
                                                  [this](const Notification&) { ++menuRefreshNotifications; });
        spaceChanges = notifications.addObserver(notification_names::spaceDidChange,
                                                 [this](const Notification&) { ++spaceNotifications; });
    }

    ~WorkspaceRig() { built.reset(); }
    WorkspaceRig(const WorkspaceRig&) = delete;
    WorkspaceRig& operator=(const WorkspaceRig&) = delete;

    std::unique_ptr<WorkspaceService> makeService() {
        WorkspaceServiceOptions options;
        options.backupFile = backupFile;
        options.clock = [this] { return now; };
        options.registerShortcutsAtLoad = registersShortcuts;
        options.background = loadScheduler;
        return std::make_unique<WorkspaceService>(nullptr, *store, notifications, registry, log.service(), options);
    }

    WorkspaceService& service() {
        if (!built) built = makeService();
        return *built;
    }

    // The stored list as text, or nothing.
    std::optional<std::string> storedText() const {
        const auto data = store->data(WorkspaceService::userDefaultsKey);
        if (!data) return std::nullopt;
        return std::string(data->begin(), data->end());
    }
    void storeText(const std::string& text) {
        store->setData(WorkspaceService::userDefaultsKey, UserDefaults::Data(text.begin(), text.end()));
    }
    std::optional<std::string> backupText() const { return atomicfile::read(backupFile); }
    void writeBackup(const std::string& text) { atomicfile::write(backupFile, text); }

    std::optional<Shortcut> registered(const Uuid& id) { return registry.getShortcut(ShortcutName::workspace(id)); }

    ScratchFolder scratch;
    LogCapture log;
    bool registersShortcuts;
    // Set: the service loads on a background task of this scheduler.
    Scheduler* loadScheduler = nullptr;
    UserDefaults ownDefaults;
    UserDefaults* store = &ownDefaults;
    // The settings in a file of the scratch folder instead, for tests of
    // failed writes; set before the service is made.
    std::optional<UserDefaults> fileDefaults;
    void storeInFile() {
        fileDefaults.emplace(scratch.path() / "config" / "defaults.json");
        store = &*fileDefaults;
    }
    UserDefaults registryDefaults;
    NotificationCenter notifications;
    sim::SimHotKeys hotKeys;
    ShortcutRegistry registry{hotKeys, registryDefaults, notifications, log.service()};
    std::filesystem::path backupFile;
    Date now = quarantineClockTime();
    int saveNotifications = 0;
    int menuRefreshNotifications = 0;
    int spaceNotifications = 0;
    ObserverToken changes;
    ObserverToken menuRefreshes;
    ObserverToken spaceChanges;
    std::unique_ptr<WorkspaceService> built;
};

// A workspace with one window, for tests where the windows do not matter.
inline Workspace makeWorkspace(const std::string& name, std::optional<Uuid> id = Uuid::random(),
                               std::optional<Uuid> spaceId = std::nullopt) {
    Workspace workspace;
    workspace.id = id;
    workspace.name = name;
    WindowInfo window;
    window.frame = Rect{Point{0, 0}, Size{0.5, 1}};
    window.appBundleIdentifier = "com.example." + name;
    workspace.windowInfos.push_back(window);
    workspace.spaceId = spaceId;
    return workspace;
}

// What a rename answered (none: the name is stored), once `settle` ran the
// main queue for a service that writes in the background.
inline std::optional<std::string> renameAnswer(WorkspaceService& service, Uuid id, std::string name,
                                               const std::function<void()>& settle = {}) {
    std::optional<std::optional<std::string>> answer;
    service.renameWorkspace(id, std::move(name), [&answer](std::optional<std::string> told) {
        EXPECT_FALSE(answer.has_value()) << "a rename answered twice";
        answer = std::move(told);
    });
    if (settle) settle();
    if (!answer) {
        ADD_FAILURE() << "the rename never answered";
        return "<no answer>";
    }
    return *answer;
}

inline std::vector<std::string> namesOf(const std::vector<Workspace>& workspaces) {
    std::vector<std::string> names;
    for (const auto& workspace : workspaces) names.push_back(workspace.name);
    return names;
}

// The stored list of workspaces as the store holds it (any formatting).
inline std::string listText(const std::vector<Workspace>& workspaces) { return Json(workspaces).dump(2); }

}  // namespace quorvale::testing
