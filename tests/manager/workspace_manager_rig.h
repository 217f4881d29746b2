// A workspace manager presenter over real workspace and space services, with file choices and edits the test answers.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "manager/workspace_manager.h"
#include "platform/sim/sim_desktop.h"
#include "shortcuts/shortcut_conflicts.h"
#include "spaces/space_rig.h"

namespace quorvale::testing {

// The space rig's services (one registry, one notification centre, virtual
// time), the workspace service holding `workspaces`, and a presenter whose
// file choices wait in `pendingChoice` until the test answers them.
struct WorkspaceManagerRig {
    // `withPresenter`: `manager` is made; a view makes its own instead.
    // `workspacesInFile`: the workspace list is written in the background to
    // a file whose writes can fail (SpaceRig::storeWorkspacesInFile).
    explicit WorkspaceManagerRig(const std::vector<Workspace>& workspaces = {}, bool withPresenter = true,
                                 bool workspacesInFile = false) {
        spaces.make();
        if (workspacesInFile) spaces.storeWorkspacesInFile();
        spaces.attachWorkspaceService(workspaces);
        if (withPresenter) manager = std::make_unique<WorkspaceManager>(parts(), dialogs());
    }
    ~WorkspaceManagerRig() { manager.reset(); }

    WorkspaceManagerParts parts() {
        return WorkspaceManagerParts{
                .workspaces = service(),
                .spaces = *spaces.manager,
                .applications = desk,
                .registry = spaces.registry,
                .findConflict = [this](const KeyCombination& candidate,
                                       const ShortcutConflictQuery& query) { return conflictOf(candidate, query); },
                .notifications = spaces.notifications,
                .scheduler = spaces.scheduler,
                .logger = spaces.log.service(),
                .displayChangeReason = [this](const Workspace& w) -> std::optional<std::string> {
                    if (changedDisplays && w.name == *changedDisplays) return "Critical display configuration change";
                    return std::nullopt;
                },
                .editWorkspace = [this](const Workspace& w) { edited.push_back(w.name); },
            };
    }

    WorkspaceFileDialogs dialogs() {
        return WorkspaceFileDialogs{
                .chooseExportLocation = [this](std::string name,
                                               WorkspaceFileDialogs::Done done) {
                    proposedName = std::move(name);
                    pendingChoice = std::move(done);
                },
                .chooseImportFile = [this](WorkspaceFileDialogs::Done done) { pendingChoice = std::move(done); },
            };
    }

    // The workspaces' combinations as the program's lookup compares them.
    std::optional<ShortcutConflict> conflictOf(const KeyCombination& candidate, const ShortcutConflictQuery& query) {
        ShortcutOwners owners;
        for (const Workspace& w : service().workspaces.get()) {
            owners.workspaces.push_back(
                {w.id, w.name, shortcutFromFields(w.shortcutKeyCode, w.shortcutModifiers), w.spaceId});
        }
        return findShortcutConflict(spaces.registry, candidate, owners, query);
    }

    WorkspaceService& service() { return *spaces.workspaceService; }
    std::filesystem::path file(const std::string& name) const { return spaces.folder / name; }

    // Answers the open file choice.
    void choose(std::optional<std::filesystem::path> path) {
        auto done = std::exchange(pendingChoice, {});
        ASSERT_TRUE(done) << "no file choice was open";
        done(std::move(path));
    }

    std::optional<std::string> noticeText() const {
        const auto& shown = manager->notice.get();
        return shown ? std::optional(shown->message) : std::nullopt;
    }

    SpaceRig spaces;
    // Only its installed applications are read: which ids are terminals.
    sim::SimDesktop desk;
    // The name of a workspace whose displays changed critically.
    std::optional<std::string> changedDisplays;
    std::vector<std::string> edited;
    std::string proposedName;
    WorkspaceFileDialogs::Done pendingChoice;
    std::unique_ptr<WorkspaceManager> manager;
};

}  // namespace quorvale::testing
