// A save of the workspace list that the store refuses leaves no shortcut behind, whether the list is written at once
// or on a task of its own; an edit of a space that the spaces file refuses leaves its window's recording alone.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "bindings/shortcut_service_rig.h"
#include "spaces/space_form.h"

namespace quorvale::testing {
namespace {

const KeyCombination kStoredKey{18, kControlOptionShift};  // ⌃⌥⇧1
const KeyCombination kRefusedKey{19, kControlOptionShift};  // ⌃⌥⇧2

struct RefusedSaveCase {
    const char* name;
    bool background;
};

void PrintTo(const RefusedSaveCase& c, std::ostream* os) { *os << c.name; }

// The shortcut service over a workspace list kept in a settings file, whose
// writes a test can make fail as a folder made read-only does.
class RefusedSaveShortcuts : public ::testing::TestWithParam<RefusedSaveCase> {
protected:
    RefusedSaveShortcuts() {
        WorkspaceServiceOptions options;
        options.backupFile = folder.path() / "workspaces-backup.json";
        if (GetParam().background) options.background = &rig.scheduler();
        rig.spaces->setWorkspaceService(nullptr);
        rig.workspaces = std::make_unique<WorkspaceService>(&rig.window.snapping, settingsFile, rig.notifications,
                                                            rig.registry, rig.log().service(), options);
        rig.spaces->setWorkspaceService(rig.workspaces.get());
        rig.scheduler().runUntilIdle();
        rig.start();
    }

    // How the save of the list as it is now ended, once the queue has run.
    std::optional<std::string> saved() {
        std::optional<std::optional<std::string>> told;
        rig.workspaces->whenSaved([&told](std::optional<std::string> failure) { told = std::move(failure); });
        rig.scheduler().runUntilIdle();
        if (!told) return "the save never answered";
        return *told;
    }
    void refuseWrites(bool refuse) {
        if (refuse) {
            settingsFile.setBeforeRenameHookForTesting(
                [](const std::filesystem::path&) { throw std::runtime_error("read-only file system"); });
        } else {
            settingsFile.setBeforeRenameHookForTesting({});
        }
    }
    // The registry's entry for the workspace, as the settings hold it.
    bool entryStored(const Uuid& id) {
        return rig.registryDefaults.contains(std::string(ShortcutRegistry::userDefaultsKeyPrefix) +
                                             ShortcutName::workspace(id).rawValue());
    }

    // Before the rig, whose workspace service writes to it until it goes.
    ScratchFolder folder;
    UserDefaults settingsFile{folder.path() / "config" / "defaults.json"};
    ShortcutServiceRig rig;
};

TEST_P(RefusedSaveShortcuts, ANewWorkspaceOrAnEditTheStoreRefusesLeavesNoEntryAndNoKey) {
    const Workspace stored = workspaceWithShortcut("Mail", kStoredKey);
    rig.workspaces->addWorkspace(stored);
    ASSERT_EQ(saved(), std::nullopt);
    ASSERT_TRUE(entryStored(*stored.id));

    refuseWrites(true);
    // Saved with a recorded combination, twice, as a user tries again.
    std::vector<Uuid> refusedIds;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Workspace added = workspaceWithShortcut("Code", kRefusedKey);
        refusedIds.push_back(*added.id);
        rig.workspaces->addWorkspace(added);
        EXPECT_NE(saved(), std::nullopt) << "attempt " << attempt;
        EXPECT_FALSE(entryStored(*added.id)) << "attempt " << attempt;
        EXPECT_EQ(rig.registry.getShortcut(ShortcutName::workspace(*added.id)), std::nullopt);
    }
    EXPECT_FALSE(rig.press(kRefusedKey.keyCode, kRefusedKey.modifiers));

    // An edit giving the stored workspace another combination: the stored one stays.
    Workspace edited = stored;
    edited.shortcutKeyCode = kRefusedKey.keyCode;
    edited.shortcutModifiers = kRefusedKey.modifiers;
    rig.workspaces->updateWorkspace(edited);
    EXPECT_NE(saved(), std::nullopt);
    EXPECT_EQ(rig.registry.getShortcut(ShortcutName::workspace(*stored.id)),
              Shortcut(kStoredKey.keyCode, kStoredKey.modifiers));
    EXPECT_TRUE(rig.press(kStoredKey.keyCode, kStoredKey.modifiers));
    EXPECT_FALSE(rig.press(kRefusedKey.keyCode, kRefusedKey.modifiers));

    // Writable again: the next save stores its own and nothing of the refused ones.
    refuseWrites(false);
    const Workspace later = workspaceWithShortcut("Notes", kRefusedKey);
    rig.workspaces->addWorkspace(later);
    ASSERT_EQ(saved(), std::nullopt);
    EXPECT_TRUE(entryStored(*later.id));
    for (const Uuid& id : refusedIds) EXPECT_FALSE(entryStored(id));
    EXPECT_EQ(rig.calls, (std::vector<std::string>{"restoreWorkspace Mail"}));
}

INSTANTIATE_TEST_SUITE_P(Saves, RefusedSaveShortcuts,
                         ::testing::Values(RefusedSaveCase{"at once", false}, RefusedSaveCase{"in the background", true}),
                         [](const auto& param) { return param.param.background ? "InTheBackground" : "AtOnce"; });

// An edit of a space that the spaces file refuses leaves its window open on
// the combination just recorded, which its name holds while the window is
// open: the refusal changed no space, so nothing rebinds the name from the
// stored record behind the window's back. Once the window closes, the stored
// combination is the one that works.
TEST(RefusedSpaceSave, AnEditTheSpacesFileRefusesKeepsTheRecordedCombinationInItsWindow) {
    ShortcutServiceRig rig;
    bool refuse = false;
    SpaceManagerOptions options;
    options.spacesFileURLOverride = rig.scratch.path() / "spaces.json";
    options.beforeRenameForTesting = [&refuse](const std::filesystem::path&) {
        if (refuse) throw std::runtime_error("read-only file system");
    };
    rig.spaces = std::make_unique<SpaceManager>(rig.spaceDefaults, rig.notifications, rig.registry, rig.scheduler(),
                                                rig.toasts, rig.log().service(), options);
    rig.spaces->setWorkspaceService(rig.workspaces.get());
    const WorkspaceSpace work = spaceWithShortcut("Work", kStoredKey);
    rig.spaces->insertSpaceIfMissing(work);
    rig.start();
    const ShortcutName name = ShortcutName::space(work.id);
    const Shortcut stored(kStoredKey.keyCode, kStoredKey.modifiers);
    const Shortcut recorded(kRefusedKey.keyCode, kRefusedKey.modifiers);
    ASSERT_EQ(rig.registry.getShortcut(name), stored);

    SpaceForm form(SpaceFormParts{.spaces = *rig.spaces,
                                  .registry = rig.registry,
                                  .scheduler = rig.scheduler(),
                                  .logger = rig.log().service(),
                                  .findConflict = {}},
                   work);
    int dismissals = 0;
    form.setDismiss([&dismissals] { ++dismissals; });
    // What the recorder does with a combination: it stores it under the name.
    rig.registry.setShortcut(recorded, name);
    refuse = true;
    form.save();
    rig.scheduler().runUntilIdle();
    EXPECT_EQ(dismissals, 0);
    EXPECT_TRUE(form.nameError->has_value());
    EXPECT_EQ(rig.registry.getShortcut(name), recorded) << "the window's recording was taken back";

    form.cleanUpAfterClose()();
    rig.scheduler().runUntilIdle();
    EXPECT_EQ(rig.registry.getShortcut(name), stored);
}

}  // namespace
}  // namespace quorvale::testing
