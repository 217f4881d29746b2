// The Spaces page over a real space manager, workspace service, layout store and conflict lookup, for its tests.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bindings/shortcut_owners.h"
#include "customlayouts/custom_layout_store.h"
#include "spaces/space_rig.h"
#include "spaces/spaces_settings_page.h"

namespace quorvale::testing {

// Ctrl+Alt as the records keep it.
inline constexpr std::uint64_t ctrlAlt = 0x40000 | 0x80000;
// The key codes of "1", "2" and "K".
inline constexpr std::int64_t key1 = 18;
inline constexpr std::int64_t key2 = 19;
inline constexpr std::int64_t keyK = 40;

// A page whose hooks count what they were asked, over a space manager with
// its workspace service attached and a layout store in a folder of its own.
struct SpacesPageRig {
    SpaceRig rig;
    SpaceManager& spaces = rig.make();
    WorkspaceService& workspaces = rig.attachWorkspaceService();
    std::filesystem::path layoutFolder = makeLayoutFolder();
    UserDefaults layoutDefaults{layoutFolder / "defaults.json"};
    CustomLayoutStore layouts{layoutDefaults, rig.registry, rig.log.service(), layoutFolder / "quarantine"};
    UserDefaults pageDefaults;
    int adds = 0;
    std::vector<WorkspaceSpace> edited;
    std::unique_ptr<SpacesSettingsPage> page = makePage();

    std::filesystem::path makeLayoutFolder() {
        const std::filesystem::path made = rig.folder / "layouts";
        std::filesystem::create_directories(made);
        return made;
    }

    std::unique_ptr<SpacesSettingsPage> makePage() {
        return std::make_unique<SpacesSettingsPage>(SpacesSettingsPageParts{
            .rows =
                SpaceSettingsRowParts{
                    .spaces = spaces,
                    .layouts = layouts,
                    .registry = rig.registry,
                    .notifications = rig.notifications,
                    .logger = rig.log.service(),
                    .findConflict = shortcutConflictLookup(rig.registry, spaces, layouts),
                    .editSpace = [this](const WorkspaceSpace& s) { edited.push_back(s); },
                },
            .defaults = pageDefaults,
            .addSpace = [this] { ++adds; },
        });
    }

    // A user space, optionally in a folder, stored as the manager stores it.
    WorkspaceSpace add(const std::string& name, std::optional<std::string> folder = std::nullopt) {
        WorkspaceSpace space = spaces.addSpace(name);
        if (folder) {
            spaces.setFolderForSpaces(folder, {space.id});
            space.folder = folder;
        }
        return space;
    }

    std::optional<WorkspaceSpace> stored(const Uuid& id) const {
        const WorkspaceSpace* space = spaces.storedSpace(id);
        return space ? std::optional(*space) : std::nullopt;
    }

    CustomLayoutTemplate addLayout(const std::string& name, std::optional<Uuid> space) {
        CustomLayoutTemplate layout;
        layout.id = Uuid::random();
        layout.name = name;
        layout.spaceId = space;
        layout.panes = {Rect(0, 0, 1, 1)};
        auto list = layouts.layouts.get();
        list.push_back(layout);
        layouts.layouts.set(std::move(list));
        return layout;
    }

    Workspace addWorkspace(const std::string& name, std::optional<Uuid> space) {
        Workspace workspace;
        workspace.id = Uuid::random();
        workspace.name = name;
        workspace.spaceId = space;
        workspaces.addWorkspace(workspace);
        return workspace;
    }

    std::vector<std::string> filteredNames() const { return namesOf(page->filtered()); }
    std::vector<std::string> groupKeys() const {
        std::vector<std::string> keys;
        for (const auto& group : page->groups()) keys.push_back(group.key);
        return keys;
    }
};

}  // namespace quorvale::testing
