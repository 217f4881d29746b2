// Tests what the save and edit windows leave in the shortcut registry on every way out, the saves they refuse (a space gone, a clash, a record the service did not store), and the dismissal's line.
#include "editor/workspace_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editor/deeplink_field.h"
#include "editor/editor_rig.h"

namespace quorvale::testing {
namespace {

const Shortcut editorKeyM{46, kControlOption | modifier::shift};  // Ctrl+Alt+Shift+M

struct WorkspaceEditorRefusalTest : ::testing::Test {
    EditorRig rig;

    std::optional<Shortcut> storedShortcut(const std::optional<Uuid>& id) {
        const std::optional<Workspace> stored = rig.stored(id);
        return stored ? shortcutFromFields(stored->shortcutKeyCode, stored->shortcutModifiers) : std::nullopt;
    }
    // What the settings row does while the edit window is open.
    void setStoredShortcut(const Uuid& id, const Shortcut& shortcut) {
        rig.service().updateWorkspaceShortcut(id, static_cast<std::uint16_t>(shortcut.keyCode), shortcut.modifiers());
    }
};

// The immediate registration binds whatever the temporary name holds: a
// save window open elsewhere may be recording there.
TEST_F(WorkspaceEditorRefusalTest, AnEditsSaveBindsNothingAndLeavesAnotherWindowsRecordingAlone) {
    const Workspace desk = rig.addWorkspace("Desk", std::nullopt, editorKeyJ);
    rig.registry().setShortcut(editorKeyK, ShortcutName::tempWorkspaceShortcut());
    rig.openEdit(desk);
    rig.form().name.set("Desk 2");
    rig.form().savePressed();
    EXPECT_EQ(rig.dismissals, 1);
    EXPECT_TRUE(rig.registered.empty());
    EXPECT_EQ(rig.held(ShortcutName::workspace(*desk.id)), editorKeyJ);
    EXPECT_EQ(storedShortcut(desk.id), editorKeyJ);
    EXPECT_EQ(rig.held(ShortcutName::tempWorkspaceShortcut()), editorKeyK);
}

// Nothing binds a workspace of a space that is not active, so only the
// registry keeps its combination until its next edit reads it from there.
TEST_F(WorkspaceEditorRefusalTest, ANewWorkspaceOfASpaceNotActiveKeepsItsCombinationThroughItsNextEdit) {
    const WorkspaceSpace work = rig.spaces.manager->addSpace("Work");
    const WorkspaceSpace home = rig.spaces.manager->addSpace("Home");
    rig.service().setActiveSpaceId(work.id);
    rig.openSave({editorWindow("org.example.Notes")});
    rig.form().selectedSpaceId.set(home.id);
    rig.form().name.set("Desk");
    rig.record(editorKeyJ);
    rig.form().savePressed();
    ASSERT_EQ(rig.service().workspaces->size(), 1u);
    const Workspace saved = rig.service().workspaces->front();
    EXPECT_EQ(rig.held(ShortcutName::workspace(*saved.id)), editorKeyJ);
    EXPECT_FALSE(rig.held(ShortcutName::tempWorkspaceShortcut()));

    rig.openEdit(saved);
    rig.form().name.set("Desk 2");
    rig.form().savePressed();
    EXPECT_EQ(rig.stored(saved.id)->name, "Desk 2");
    EXPECT_EQ(storedShortcut(saved.id), editorKeyJ);
}

// A terminal's text that holds a control character no terminal is sent
// is shown as refused in its field and keeps the window from saving; a tab
// is typed, so it saves.
TEST_F(WorkspaceEditorRefusalTest, ATerminalCommandWithAControlCharacterIsRefusedUntilItIsMended) {
    rig.openSave({editorWindow("org.example.Notes"), editorWindow("xterm")});
    rig.form().name.set("Shell");
    const AppSelectionItems items = *rig.form().appItems;
    std::size_t terminal = 0;
    while (terminal < items.size() && items[terminal]->bundleID() != "xterm") ++terminal;
    ASSERT_LT(terminal, items.size());
    const std::size_t notes = terminal == 0 ? 1 : 0;
    rig.form().setDeeplink(notes, "~/notes");
    rig.form().setDeeplink(terminal, "echo \x1b[31mred");
    EXPECT_EQ(DeeplinkFieldRules(*items[terminal], rig.classes).refusal(),
              "The command holds the control character U+001B, and control characters other than tabs and line "
              "breaks are never typed into a terminal.");
    EXPECT_EQ(DeeplinkFieldRules(*items[notes], rig.classes).refusal(), std::nullopt);
    rig.form().savePressed();
    EXPECT_EQ(rig.dismissals, 0);
    EXPECT_TRUE(rig.service().workspaces->empty());

    rig.form().setDeeplink(terminal, "printf 'a\tb'");
    rig.form().savePressed();
    EXPECT_EQ(rig.dismissals, 1);
    ASSERT_EQ(rig.service().workspaces->size(), 1u);
    EXPECT_EQ(rig.service().workspaces->front().appDeeplinks->at("xterm|0"), "printf 'a\tb'");
}

TEST_F(WorkspaceEditorRefusalTest, AnEditOfAWorkspaceWithoutAnIdEmptiesTheTemporaryNameOnEveryWayOut) {
    Workspace legacy;
    legacy.name = "Old";
    legacy.windowInfos = {editorWindow("org.example.Notes")};
    rig.service().addWorkspace(legacy);
    for (const std::string way : {"cancel", "close button", "left screen", "save"}) {
        rig.openEdit(legacy);
        rig.form().name.set("Older " + way);
        rig.dismissals = 0;
        rig.record(editorKeyK);
        ASSERT_EQ(rig.held(ShortcutName::tempWorkspaceShortcut()), editorKeyK);
        if (way == "cancel") {
            rig.form().cancelPressed();
        } else if (way == "close button") {
            rig.close();
        } else if (way == "left screen") {
            rig.editor->leftScreen();
        } else {
            rig.form().savePressed();
            EXPECT_EQ(rig.dismissals, 1);
        }
        EXPECT_FALSE(rig.held(ShortcutName::tempWorkspaceShortcut())) << way;
    }
}

// The settings row may change the workspace's shortcut while its edit
// window is open; the window's opening state is stale by then.
TEST_F(WorkspaceEditorRefusalTest, AnUnsavedEditAndARefusedRecordingGiveBackWhatTheStoredRecordHoldsThen) {
    rig.addWorkspace("Code", std::nullopt, editorKeyK);
    struct Case {
        std::string way;
        bool deleted;
        std::optional<Shortcut> after;
    };
    const std::vector<Case> cases{
        {"cancel", false, editorKeyL},
        {"close button", false, editorKeyL},
        {"clashing recording", false, editorKeyL},
        {"close button", true, std::nullopt},
    };
    for (const Case& c : cases) {
        const Workspace desk = rig.addWorkspace("Desk " + c.way + (c.deleted ? " gone" : ""), std::nullopt, editorKeyJ);
        const ShortcutName name = ShortcutName::workspace(*desk.id);
        rig.openEdit(desk);
        setStoredShortcut(*desk.id, editorKeyL);
        rig.record(editorKeyM);
        if (c.way == "clashing recording") {
            rig.record(editorKeyK);  // Code's
            EXPECT_TRUE(rig.form().notice->has_value());
            EXPECT_EQ(rig.held(name), c.after) << c.way;
            rig.close();
        } else {
            if (c.deleted) rig.service().deleteWorkspace(desk.id);
            if (c.way == "cancel") {
                rig.form().cancelPressed();
            } else {
                rig.close();
            }
        }
        EXPECT_EQ(rig.held(name), c.after) << c.way;
    }
}

// Mail and Photos share a combination from before (a global workspace and
// one of a space); renaming Photos must neither fail on it nor lose it.
TEST_F(WorkspaceEditorRefusalTest, AnEditThatKeepsItsCombinationAndSpaceIsNotCheckedAgainAtTheSave) {
    const WorkspaceSpace home = rig.spaces.manager->addSpace("Home");
    rig.addWorkspace("Mail", std::nullopt, editorKeyJ);
    const Workspace photos = rig.addWorkspace("Photos", home.id, editorKeyJ);
    rig.openEdit(photos);
    rig.form().name.set("Pictures");
    rig.form().savePressed();
    EXPECT_EQ(rig.dismissals, 1);
    EXPECT_EQ(rig.stored(photos.id)->name, "Pictures");
    EXPECT_EQ(storedShortcut(photos.id), editorKeyJ);
    EXPECT_EQ(rig.held(ShortcutName::workspace(*photos.id)), editorKeyJ);

    // Moved to the global space, where Mail has it, it is checked; the
    // combination still works where the workspace stays.
    rig.openEdit(*rig.stored(photos.id));
    rig.form().selectedSpaceId.set(std::nullopt);
    rig.form().savePressed();
    EXPECT_EQ(rig.dismissals, 1);
    EXPECT_EQ(rig.stored(photos.id)->spaceId, home.id);
    EXPECT_EQ(*rig.form().notice, std::string("Ctrl+Alt+Shift+J is used by the workspace \u201CMail\u201D."));
    EXPECT_EQ(rig.held(ShortcutName::workspace(*photos.id)), editorKeyJ);
}

TEST_F(WorkspaceEditorRefusalTest, AChosenSpaceDeletedWhileTheWindowIsOpenRefusesTheSave) {
    const WorkspaceSpace work = rig.spaces.manager->addSpace("Work");
    const Workspace desk = rig.addWorkspace("Desk", work.id);
    for (const bool edit : {false, true}) {
        const WorkspaceSpace home = rig.spaces.manager->addSpace(edit ? "Home 2" : "Home");
        if (edit) {
            rig.openEdit(desk);
        } else {
            rig.openSave({editorWindow("org.example.Notes")});
            rig.form().name.set("Notes");
        }
        rig.form().selectedSpaceId.set(home.id);
        rig.form().name.set(*rig.form().name + " 2");
        ASSERT_TRUE(rig.spaces.manager->deleteSpace(home.id));
        rig.dismissals = 0;
        rig.form().savePressed();
        EXPECT_EQ(*rig.form().nameError, std::string(WorkspaceEditor::spaceGoneMessage)) << edit;
        EXPECT_EQ(rig.dismissals, 0);
        ASSERT_EQ(rig.service().workspaces->size(), 1u);
        EXPECT_EQ(rig.stored(desk.id)->name, "Desk");
        EXPECT_EQ(rig.stored(desk.id)->spaceId, work.id);
    }
}

// A frame that is not a finite number cannot be encoded, and the service
// refuses the record without a word to its caller.
TEST_F(WorkspaceEditorRefusalTest, ARecordTheServiceDidNotStoreIsAnErrorUnderTheNameAndTheWindowStaysOpen) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const WindowInfo broken = editorWindow("org.example.Notes", 0, Rect(nan, 0.1, 0.4, 0.4));
    const Workspace desk = rig.addWorkspace("Desk", std::nullopt, editorKeyJ);
    for (const bool edit : {false, true}) {
        rig.registered.clear();
        if (edit) {
            rig.openEdit(desk);
            rig.onScreen = {broken};
            rig.form().updatePositionsPressed();
            rig.record(editorKeyK);
        } else {
            rig.openSave({broken});
            rig.form().name.set("Notes");
            rig.record(editorKeyK);
        }
        rig.spaces.shownToasts.clear();
        rig.dismissals = 0;
        rig.form().savePressed();
        rig.scheduler().advance(fromSeconds(5));
        EXPECT_EQ(*rig.form().nameError, std::string(WorkspaceEditor::notSavedMessage)) << edit;
        EXPECT_EQ(rig.dismissals, 0);
        EXPECT_TRUE(rig.registered.empty());
        EXPECT_EQ(rig.toastMessages(), std::vector<std::string>{WorkspaceEditor::notSavedMessage});
        ASSERT_EQ(rig.service().workspaces->size(), 1u);
        EXPECT_FALSE(std::isnan(rig.stored(desk.id)->windowInfos.front().frame.x()));
        EXPECT_EQ(storedShortcut(desk.id), editorKeyJ);
        rig.close();
        // Not saved: the workspace's own name holds its stored combination again.
        EXPECT_EQ(rig.held(ShortcutName::workspace(*desk.id)), editorKeyJ);
    }
}

// The workspace list is written in the background, as the program writes
// it, to a file whose writes can be made to fail.
struct WorkspaceEditorWriteFailureTest : ::testing::Test {
    EditorRig rig{true};

    // Which items are selected, by name, in the list's order.
    std::vector<std::string> selectedNames() {
        std::vector<std::string> names;
        for (const auto& item : selectedItems(*rig.form().appItems)) {
            names.push_back(appName(item->windowInfo, rig.catalogue));
        }
        return names;
    }
    // The failure the window shows under the name, which must be the write's.
    void expectWriteFailureShown() {
        const std::string why = rig.form().nameError->value_or("");
        EXPECT_TRUE(why.starts_with(WorkspaceEditor::notSavedPrefix)) << why;
        EXPECT_NE(why.find("the disk is full"), std::string::npos) << why;
        ASSERT_FALSE(rig.toastMessages().empty());
        EXPECT_EQ(rig.toastMessages().back(), why);
    }
};

// The window closes on a stored workspace only: a write that fails keeps it
// open with what was typed and chosen, and the list is what the disk holds.
TEST_F(WorkspaceEditorWriteFailureTest, ANewWorkspaceWhoseWriteFailsKeepsTheWindowWithItsNameAndChosenWindows) {
    rig.openSave({editorWindow("org.example.Notes"), editorWindow("org.example.Browser"),
                  editorWindow("org.example.Editor")});
    rig.form().name.set("Desk");
    rig.form().rowClicked(1);
    rig.record(editorKeyJ);
    const std::vector<std::string> chosen = selectedNames();
    ASSERT_EQ(chosen.size(), 2u);

    rig.spaces.failWorkspaceWrites(true);
    rig.form().savePressed();
    EXPECT_EQ(rig.dismissals, 0) << "closed before the write ended";
    // Pressed again while the first is written: no second workspace.
    rig.form().savePressed();
    rig.scheduler().runUntilIdle();
    EXPECT_EQ(rig.dismissals, 0);
    EXPECT_EQ(*rig.form().name, "Desk");
    EXPECT_EQ(selectedNames(), chosen);
    EXPECT_EQ(rig.form().appItems->size(), 3u);
    expectWriteFailureShown();
    EXPECT_TRUE(rig.service().workspaces->empty());
    EXPECT_TRUE(rig.registered.empty());
    EXPECT_EQ(rig.held(ShortcutName::tempWorkspaceShortcut()), editorKeyJ);

    // Room on the disk again: the same window stores what it kept.
    rig.spaces.failWorkspaceWrites(false);
    rig.form().savePressed();
    rig.scheduler().runUntilIdle();
    EXPECT_EQ(rig.dismissals, 1);
    ASSERT_EQ(rig.service().workspaces->size(), 1u);
    const Workspace saved = rig.service().workspaces->front();
    EXPECT_EQ(saved.name, "Desk");
    EXPECT_EQ(saved.windowInfos.size(), 2u);
    EXPECT_EQ(rig.held(ShortcutName::workspace(*saved.id)), editorKeyJ);
    EXPECT_EQ(rig.toastMessages().back(), "Desk saved");
}

// After a refused write the list is read from the disk again, and until that
// read is in it still holds the refused record. Return pressed again the
// moment the reason shows comes before it: judged against that record, the
// name would be taken and the save refused with the disk ready to store it.
TEST_F(WorkspaceEditorWriteFailureTest, ASavePressedAgainAsTheRefusalShowsIsJudgedAgainstWhatTheDiskHolds) {
    rig.openSave({editorWindow("org.example.Notes")});
    rig.form().name.set("Desk");
    rig.record(editorKeyJ);
    rig.spaces.failWorkspaceWrites(true);
    bool pressedAgain = false;
    const Subscription again = rig.form().nameError.subscribe([&](const std::optional<std::string>& error) {
        if (pressedAgain || !error) return;
        pressedAgain = true;
        rig.spaces.failWorkspaceWrites(false);
        // As a key press: queued on the main queue behind the refusal.
        rig.scheduler().post([&] { rig.form().savePressed(); });
    });
    rig.form().savePressed();
    rig.scheduler().runUntilIdle();
    ASSERT_TRUE(pressedAgain) << "the first save was not refused";

    EXPECT_EQ(rig.dismissals, 1) << rig.form().nameError->value_or("");
    ASSERT_EQ(rig.service().workspaces->size(), 1u);
    const Workspace saved = rig.service().workspaces->front();
    EXPECT_EQ(saved.name, "Desk");
    EXPECT_EQ(rig.held(ShortcutName::workspace(*saved.id)), editorKeyJ);
    EXPECT_FALSE(rig.held(ShortcutName::tempWorkspaceShortcut()));
    EXPECT_EQ(rig.toastMessages().back(), "Desk saved");
}

TEST_F(WorkspaceEditorWriteFailureTest, AnEditWhoseWriteFailsKeepsTheWindowWithTheEditAndTheStoredRecord) {
    const Workspace desk = rig.addWorkspace("Desk", std::nullopt, std::nullopt,
                                           {editorWindow("org.example.Notes"), editorWindow("org.example.Browser")});
    rig.scheduler().runUntilIdle();
    rig.openEdit(desk);
    rig.form().name.set("Office");
    rig.form().rowClicked(0);
    const std::vector<std::string> chosen = selectedNames();

    rig.spaces.failWorkspaceWrites(true);
    rig.form().savePressed();
    EXPECT_EQ(rig.dismissals, 0) << "closed before the write ended";
    rig.scheduler().runUntilIdle();
    EXPECT_EQ(rig.dismissals, 0);
    EXPECT_EQ(*rig.form().name, "Office");
    EXPECT_EQ(selectedNames(), chosen);
    expectWriteFailureShown();
    EXPECT_EQ(rig.stored(desk.id)->name, "Desk");
    EXPECT_EQ(rig.stored(desk.id)->windowInfos.size(), 2u);

    rig.spaces.failWorkspaceWrites(false);
    rig.form().savePressed();
    rig.scheduler().runUntilIdle();
    EXPECT_EQ(rig.dismissals, 1);
    EXPECT_EQ(rig.stored(desk.id)->name, "Office");
    EXPECT_EQ(rig.stored(desk.id)->windowInfos.size(), 1u);
}

// The line says the window was dismissed, so it comes once the dismissal
// is over, however long that takes, and the editor may be gone by then.
TEST_F(WorkspaceEditorRefusalTest, TheDismissedLineIsLoggedAsTheDismissalsCompletion) {
    for (const bool edit : {false, true}) {
        const Workspace desk = rig.addWorkspace(edit ? "Desk" : "Other");
        if (edit) {
            rig.openEdit(desk);
        } else {
            rig.openSave({editorWindow("org.example.Notes")});
        }
        std::function<void()> pending;
        rig.editor->setDismiss([&pending](std::function<void()> completion) { pending = std::move(completion); });
        rig.form().cancelPressed();
        const std::string line = edit ? "Edit Workspace modal cancelled and dismissed"
                                      : "Save Workspace modal cancelled and dismissed";
        EXPECT_FALSE(rig.log().contains(line));
        rig.editor.reset();
        ASSERT_TRUE(pending);
        pending();
        EXPECT_TRUE(rig.log().contains(line));
    }

    // A dismissal that is over when it returns: the line follows it.
    rig.openSave({editorWindow("org.example.Notes")});
    rig.editor->setDismiss([this](const std::function<void()>& completion) {
        rig.log().clear();
        completion();
    });
    rig.form().cancelPressed();
    EXPECT_EQ(rig.log().linesContaining("Save Workspace modal cancelled and dismissed").size(), 1u);
}

}  // namespace
}  // namespace quorvale::testing
