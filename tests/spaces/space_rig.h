// A space manager over in-memory defaults, simulated hot keys and a scratch spaces file, for the tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/json_codec.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/sim/sim_hot_keys.h"
#include "platform/sim/sim_scheduler.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut_registry.h"
#include "spaces/space_manager.h"
#include "spaces/workspace_space.h"
#include "support/log_capture.h"
#include "ui/pipbloom/toast_manager.h"
#include "workspaces/workspace.h"
#include "workspaces/workspace_service.h"

namespace quorvale::testing {

// The global space's id in every rig, stored before a manager is made.
inline const char* const globalIdText = "0B5D9C3E-7A41-4F2B-8C6D-1E9F2A3B4C5D";

// Everything a space manager is built with: in-memory user defaults, a real
// shortcut registry over simulated hot keys, a toast manager on virtual
// time, a captured log, and the spaces file in a scratch folder of its own.
// Every notification posted is recorded by name, in order.
struct SpaceRig {
    SpaceRig() {
        static std::atomic<int> counter{0};
        folder = std::filesystem::temp_directory_path() /
                 ("quorvale-spaces-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(folder);
        file = folder / "config" / "spaces.json";
        defaults.setString(SpaceManager::defaultSpaceFallbackUUIDKey, globalIdText);
        everything = notifications.addObserver("", [this](const Notification& n) {
            if (n.name == notification_names::spaceDidChange || n.name == notification_names::refreshStatusMenu) {
                posted.push_back(n.name);
            }
        });
        toastSeen = toasts.subscribeCurrent([this](const std::optional<pipbloom::ToastData>& toast) {
            if (toast) shownToasts.push_back(*toast);
        });
    }
    ~SpaceRig() {
        manager.reset();
        workspaceService.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static Uuid globalId() { return *Uuid::parse(globalIdText); }

    void writeFile(const std::string& text) { atomicfile::write(file, text); }
    std::optional<std::string> fileText() const { return atomicfile::read(file); }
    // The "spaces" array of the file as written.
    Json writtenSpaces() const { return Json::parse(fileText().value()).at("spaces"); }

    // Files in the spaces file's folder other than the file itself.
    std::vector<std::filesystem::path> setAsideFiles() const {
        std::vector<std::filesystem::path> out;
        if (!std::filesystem::exists(file.parent_path())) return out;
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
            if (entry.path().filename().string().starts_with("spaces.json.damaged-")) out.push_back(entry.path());
        }
        return out;
    }

    SpaceManager& make(SpaceManagerOptions options = {}) {
        if (!options.spacesFileURLOverride) options.spacesFileURLOverride = file;
        manager = std::make_unique<SpaceManager>(defaults, notifications, registry, scheduler, toasts,
                                                 log.service(), std::move(options));
        return *manager;
    }

    // A real workspace service over its own in-memory defaults, holding
    // `workspaces` and, when given, an active space, handed to the manager.
    WorkspaceService& attachWorkspaceService(const std::vector<Workspace>& workspaces = {},
                                             const std::optional<Uuid>& activeSpace = std::nullopt) {
        UserDefaults& store = workspaceFile ? *workspaceFile : workspaceDefaults;
        if (activeSpace) {
            store.setString(WorkspaceService::activeSpaceIdKeyV2, activeSpace->uuidString());
        }
        WorkspaceServiceOptions options;
        options.backupFile = folder / "workspaces-backup.json";
        // As the program keeps it: loaded and written off the main queue.
        if (workspaceFile) options.background = &scheduler;
        workspaceService =
            std::make_unique<WorkspaceService>(nullptr, store, notifications, registry, log.service(), options);
        for (const Workspace& workspace : workspaces) workspaceService->addWorkspace(workspace);
        if (workspaceFile) scheduler.runUntilIdle();
        manager->setWorkspaceService(workspaceService.get());
        posted.clear();
        return *workspaceService;
    }

    // Before attachWorkspaceService: the workspace list is kept in a settings
    // file of the scratch folder instead, loaded and written on background
    // tasks of the rig's scheduler, and its writes can be made to fail.
    void storeWorkspacesInFile() { workspaceFile.emplace(folder / "config" / "workspace-defaults.json"); }
    // Every write of that file fails, as on a full disk, until told otherwise.
    void failWorkspaceWrites(bool fail) {
        if (fail) {
            workspaceFile->setBeforeRenameHookForTesting(
                [](const std::filesystem::path&) { throw std::runtime_error("the disk is full"); });
        } else {
            workspaceFile->setBeforeRenameHookForTesting({});
        }
    }

    std::optional<Uuid> activeSpace() const { return workspaceService->activeSpaceId.get(); }

    std::vector<std::string> toastMessages() const {
        std::vector<std::string> out;
        for (const auto& toast : shownToasts) out.push_back(toast.message);
        return out;
    }

    std::filesystem::path folder;
    std::filesystem::path file;
    LogCapture log;
    UserDefaults defaults;
    UserDefaults registryDefaults;
    UserDefaults toastDefaults;
    UserDefaults workspaceDefaults;
    std::optional<UserDefaults> workspaceFile;
    NotificationCenter notifications;
    sim::SimHotKeys hotKeys;
    ShortcutRegistry registry{hotKeys, registryDefaults, notifications, log.service()};
    sim::SimScheduler scheduler;
    pipbloom::ToastManager toasts{scheduler, toastDefaults, log.service()};
    std::vector<std::string> posted;
    std::vector<pipbloom::ToastData> shownToasts;
    ObserverToken everything;
    Subscription toastSeen;
    std::unique_ptr<WorkspaceService> workspaceService;
    std::unique_ptr<SpaceManager> manager;
};

inline WorkspaceSpace makeSpace(const std::string& name, std::optional<std::string> folder = std::nullopt) {
    WorkspaceSpace space;
    space.id = Uuid::random();
    space.name = name;
    space.folder = std::move(folder);
    return space;
}

inline std::vector<std::string> namesOf(const std::vector<WorkspaceSpace>& spaces) {
    std::vector<std::string> names;
    for (const auto& space : spaces) names.push_back(space.name);
    return names;
}

// A spaces file holding these records, as the manager writes one.
inline std::string spacesFileText(const std::vector<WorkspaceSpace>& spaces) {
    return Json(SpaceManager::SpacesPayload{spaces}).dump(2);
}

}  // namespace quorvale::testing
