// Tests the builder form's rules: enable rule, names, saving new and edited layouts, what a close puts back, conflicts, panes, the picker and the on-screen routine.
#include "builder/layout_builder_form.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "builder/layout_builder_form_rig.h"
#include "platform/notification_names.h"

namespace quorvale::testing {
namespace {

constexpr std::uint64_t kControlOptionShift = kControlOption | modifier::shift;
const Shortcut kJ{38, kControlOptionShift};  // Ctrl+Alt+Shift+J
const Shortcut kK{40, kControlOptionShift};  // Ctrl+Alt+Shift+K
const Shortcut kL{37, kControlOptionShift};  // Ctrl+Alt+Shift+L
// An action's default shortcut. No test here stores it, so a clash with it shows that defaults
// count as taken too.
const Shortcut kLeftHalfDefault{123, kControlOption};

struct LayoutBuilderFormTest : ::testing::Test {
    LayoutBuilderRig rig;

    // What the recorder does with a combination: stores it, then tells the form.
    void record(LayoutBuilderForm& form, std::optional<Shortcut> shortcut) {
        // The order matters. The form hears of the recording before the registry is overwritten,
        // while the old shortcut can still be read, and hears the result once the new one is
        // stored. A clash is then undone by putting the old one back.
        form.recorder().recordingStarted();
        rig.registry.setShortcut(shortcut, form.recorderName());
        form.recorder().recorded(shortcut);
    }
    // Reads the registry and not the form, so that a test sees what would really be in force.
    std::optional<Shortcut> held(const ShortcutName& name) { return rig.registry.getShortcut(name); }
};

TEST_F(LayoutBuilderFormTest, ANewLayoutStartsWithOneWholePaneAnEmptyNameAndSavingDisabled) {
    LayoutBuilderForm& form = rig.open();
    EXPECT_EQ(form.windowTitle(), "New Layout");
    EXPECT_EQ(form.saveTitle(), "Save Layout");
    EXPECT_EQ(*form.name, "");
    ASSERT_EQ(form.panes->size(), 1u);
    EXPECT_EQ(form.panes->front().frame, Rect(0, 0, 1, 1));
    EXPECT_FALSE(form.isNameValid());
    EXPECT_EQ(form.hint(), (NameRecorderHint{LayoutBuilderForm::nameHint, false}));
    // A new layout has no id to build a shortcut name from, so its recordings go under a shared
    // temporary name until it is saved.
    EXPECT_EQ(form.recorderName(), ShortcutName::tempLayoutShortcut());
}

TEST_F(LayoutBuilderFormTest, AnEditedLayoutShowsItsNameSpaceSwitchAndPanesAsStored) {
    const WorkspaceSpace work = rig.spaces->addSpace("Work");
    CustomLayoutTemplate layout = rig.addLayout(" Wide ", work.id);
    // These changes are made to the local copy and not stored, so the form can have them only from
    // the template it was opened with.
    layout.panes = {Rect(0.1, 0.2, 0.3, 0.4), Rect(0, 0, 1, 0.5), Rect(0.5, 0.5, 0.25, 0.125)};
    layout.applyToAllDisplays = true;
    LayoutBuilderForm& form = rig.open(layout);

    EXPECT_EQ(form.windowTitle(), "Edit Layout");
    EXPECT_EQ(form.saveTitle(), "Save Changes");
    // The surrounding spaces are shown as stored; trimming belongs to saving.
    EXPECT_EQ(*form.name, " Wide ");
    EXPECT_EQ(*form.selectedSpaceId, work.id);
    EXPECT_TRUE(*form.applyToAllDisplays);
    ASSERT_EQ(form.panes->size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ((*form.panes)[i].frame, layout.panes[i]);
    // A stored layout holds bare rectangles, so the form gives the panes ids of its own. The
    // canvas finds panes by id, and equal ids would mix them up.
    EXPECT_NE((*form.panes)[0].id, (*form.panes)[1].id);
    EXPECT_EQ(form.recorderName(), ShortcutName::layout(layout.id));
}

TEST_F(LayoutBuilderFormTest, SavingIsEnabledOnlyByANameWithMoreThanSpacesAndTabs) {
    LayoutBuilderForm& form = rig.open();
    // The no-break space and the em space count as spaces here, but a newline does not, so a name
    // of one newline is accepted.
    const std::vector<std::pair<std::string, bool>> cases{
        {"", false},         {"   ", false},  {"\t \t", false},   {"\u00A0\u2003", false},
        {"a", true},         {"  a\t", true}, {"\n", true},       {" Wide  Layout ", true},
    };
    for (const auto& [typed, valid] : cases) {
        form.name.set(typed);
        EXPECT_EQ(form.isNameValid(), valid) << "\"" << typed << "\"";
    }
}

TEST_F(LayoutBuilderFormTest, ANameIsRefusedAgainstTheChosenAndTheGlobalSpaceOnly) {
    const WorkspaceSpace work = rig.spaces->addSpace("Work");
    const WorkspaceSpace home = rig.spaces->addSpace("Home");
    // Stored without a space, which makes it global. Its name is therefore taken in Work as well,
    // while "Focus" below is taken in Work alone.
    rig.addLayout("Wide");
    rig.addLayout("Focus", work.id);
    struct Case {
        std::string name;
        std::optional<Uuid> space;
        std::optional<std::string> error;
    };
    // The comparison ignores case and surrounding spaces and tabs, so " WIDE\t" meets "Wide". It
    // does not run both ways: a layout in Work is checked against the global ones, but a global
    // "Focus" is not checked against the one in Work.
    const std::vector<Case> cases{
        {"wide", std::nullopt, LayoutBuilderForm::nameTaken},
        {" WIDE\t", work.id, LayoutBuilderForm::nameTakenInSpace},
        {"Focus", work.id, LayoutBuilderForm::nameTakenInSpace},
        {"Focus", home.id, std::nullopt},
        {"Focus", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        LayoutBuilderForm& form = rig.open();
        form.name.set(c.name);
        form.selectedSpaceId.set(c.space);
        const auto before = rig.layouts.layouts.get();
        form.saveLayout();
        EXPECT_EQ(*form.nameError, c.error) << c.name;
        if (c.error) {
            EXPECT_EQ(rig.layouts.layouts.get(), before) << c.name;
            EXPECT_EQ(form.hint(), (NameRecorderHint{*c.error, true}));
            // A refusal asks for the focus on the name field once, so the name can be corrected at
            // once. The count starts from zero because each row opens a new form.
            EXPECT_EQ(*form.nameFocusRequests, 1u);
        } else {
            // Saved: remove it again so that the next case starts from the same list.
            rig.layouts.deleteLayouts({rig.layouts.layouts->back().id});
        }
    }
    // Two of the five rows are accepted, and those close the window.
    EXPECT_EQ(rig.dismissals, 2);
}

TEST_F(LayoutBuilderFormTest, ARefusedSaveKeepsTheWindowAndTheRecordingAndTheNextKeystrokeTakesTheErrorAway) {
    rig.addLayout("Wide");
    LayoutBuilderForm& form = rig.open();
    // The recording is made first to show that the refusal leaves it under the temporary name; the
    // user would otherwise have to record it again with the next name.
    record(form, kJ);
    form.name.set("Wide");
    form.saveLayout();

    EXPECT_EQ(rig.dismissals, 0);
    EXPECT_EQ(rig.layouts.layouts->size(), 1u);
    EXPECT_EQ(held(ShortcutName::tempLayoutShortcut()), kJ);
    EXPECT_TRUE(form.nameError->has_value());
    // The error belongs to the name that was refused, so a change of the name clears it without
    // waiting for the next save.
    form.name.set("Wide2");
    EXPECT_FALSE(form.nameError->has_value());
    EXPECT_EQ(form.hint().text, LayoutBuilderForm::nameHint);
}

TEST_F(LayoutBuilderFormTest, EditingItsOwnUnchangedNameSaves) {
    const CustomLayoutTemplate layout = rig.addLayout("Wide");
    LayoutBuilderForm& form = rig.open(layout);
    // The layout's own record has to be left out of the name check, or an edit that keeps the name
    // would be refused as a duplicate.
    form.saveLayout();
    EXPECT_FALSE(form.nameError->has_value());
    EXPECT_EQ(rig.dismissals, 1);
}

TEST_F(LayoutBuilderFormTest, ANewLayoutIsAppendedTrimmedWithItsPanesSpaceSwitchAndRecordedShortcut) {
    const WorkspaceSpace work = rig.spaces->addSpace("Work");
    rig.addLayout("First");
    LayoutBuilderForm& form = rig.open();
    // Trimming takes the spaces and tabs at both ends; the two spaces inside the name are kept.
    form.name.set(" \tMy  Layout\t ");
    form.selectedSpaceId.set(work.id);
    form.applyToAllDisplays.set(true);
    form.addPane();
    record(form, kJ);
    // Copied before the save, which also closes the window.
    const BuilderPanes panes = *form.panes;
    form.saveLayout();

    ASSERT_EQ(rig.layouts.layouts->size(), 2u);
    const CustomLayoutTemplate& saved = rig.layouts.layouts->back();
    EXPECT_EQ(saved.name, "My  Layout");
    EXPECT_EQ(saved.templateDescription, "");
    EXPECT_EQ(saved.panes, (std::vector<Rect>{panes[0].frame, panes[1].frame}));
    EXPECT_EQ(saved.spaceId, work.id);
    EXPECT_TRUE(saved.applyToAllDisplays);
    EXPECT_FALSE(saved.folder);
    EXPECT_FALSE(saved.defaultTemplateKey);
    EXPECT_EQ(saved.shortcutKeyCode, 38);
    EXPECT_EQ(saved.shortcutModifiers, kControlOptionShift);
    ASSERT_EQ(rig.registered.size(), 1u);
    // The callback gets the record as stored, with its new id and shortcut, so what it registers
    // matches the list.
    EXPECT_EQ(rig.registered[0], saved);
    // The shortcut now belongs to the saved record. Left under the temporary name as well, it
    // would be held twice.
    EXPECT_FALSE(held(ShortcutName::tempLayoutShortcut()));
    EXPECT_EQ(rig.dismissals, 1);
    // Stored for good, not only in the published list.
    EXPECT_TRUE(rig.layoutDefaults.contains(CustomLayoutStore::key));
}

TEST_F(LayoutBuilderFormTest, ANewLayoutWithoutARecordingHasNoShortcutAndLeavesTheTemporaryNameAloneUntilTheClose) {
    LayoutBuilderForm& form = rig.open();
    form.name.set("Plain");
    int tempChanges = 0;
    const ObserverToken watch = rig.notifications().addObserver(
        notification_names::shortcutByNameDidChange, [&](const Notification& notification) {
            // Changes of other names, and notifications without a name or with one of another
            // type, are passed over. The pointer form of any_cast gives null on a wrong type
            // instead of throwing.
            const auto found = notification.userInfo.find("name");
            if (found == notification.userInfo.end()) return;
            const auto* name = std::any_cast<std::string>(&found->second);
            if (name && *name == ShortcutName::tempLayoutShortcut().rawValue()) ++tempChanges;
        });
    // The close is held back here: only the save path is under test.
    form.setDismiss([] {});
    // With nothing recorded, the save has no reason to touch the temporary name. The clean-up at a
    // close is allowed to, which is why the dismissal above was replaced.
    form.saveLayout();

    const CustomLayoutTemplate& saved = rig.layouts.layouts->back();
    EXPECT_FALSE(saved.shortcutKeyCode);
    EXPECT_FALSE(saved.shortcutModifiers);
    EXPECT_EQ(tempChanges, 0);
}

TEST_F(LayoutBuilderFormTest, SavingAnEditKeepsIdAndFolderAndTakesTheRecordersShortcutOrItsAbsence) {
    // The second round records an empty shortcut. That is a deliberate removal and has to clear
    // the stored one, unlike a form in which nothing was recorded.
    for (const std::optional<Shortcut>& recorded : {std::optional<Shortcut>(kK), std::optional<Shortcut>()}) {
        rig.layouts.layouts.set({});
        CustomLayoutTemplate layout = rig.addLayout("Wide", std::nullopt, kJ);
        rig.layouts.setFolder("Work things", {layout.id});
        // Read back after the folder was set, so the form opens with the record as it now stands
        // in the store.
        layout = *rig.stored(layout.id);
        LayoutBuilderForm& form = rig.open(layout);
        form.name.set("Wider ");
        form.panes.set({{Uuid::random(), Rect(0, 0, 0.25, 1)}});
        record(form, recorded);
        form.saveLayout();

        const auto saved = rig.stored(layout.id);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->name, "Wider");
        EXPECT_EQ(saved->panes, (std::vector<Rect>{Rect(0, 0, 0.25, 1)}));
        EXPECT_EQ(saved->folder, "Work things");
        EXPECT_EQ(saved->shortcutKeyCode.has_value(), recorded.has_value());
        EXPECT_EQ(held(ShortcutName::layout(layout.id)), recorded);
        // The last entry is compared because the rig keeps the registrations of both rounds.
        EXPECT_EQ(rig.registered.back(), *saved);
    }
}

TEST_F(LayoutBuilderFormTest, SavingAnEditOfALayoutDeletedMeanwhileKeepsTheWindowOpenAndSaysSo) {
    const CustomLayoutTemplate layout = rig.addLayout("Wide", std::nullopt, kJ);
    LayoutBuilderForm& form = rig.open(layout);
    record(form, kK);
    // Deleted after the form was opened and the shortcut recorded, so the form holds the id of a
    // record the store no longer has. Saving must not bring the layout back.
    rig.layouts.deleteLayouts({layout.id});
    form.saveLayout();

    EXPECT_EQ(rig.dismissals, 0);
    EXPECT_TRUE(rig.layouts.layouts->empty());
    EXPECT_TRUE(rig.registered.empty());
    EXPECT_EQ(form.hint(), (NameRecorderHint{LayoutBuilderForm::layoutDeleted, true}));
    // Closing it then leaves nothing behind under the deleted layout's name.
    form.cancel();
    // A cancelled edit normally puts the stored shortcut back. Here there is no record to take it
    // from, so both J and the recorded K have to be gone.
    EXPECT_FALSE(held(ShortcutName::layout(layout.id)));
}

TEST_F(LayoutBuilderFormTest, AFailedSaveKeepsTheWindowOpenWithEverythingInItAndSaysWhy) {
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing);
        // The list is emptied and stored too, so that the second round does not start with the
        // first round's "Wider", which would refuse the name.
        rig.layouts.layouts.set({});
        rig.layouts.save();
        std::optional<CustomLayoutTemplate> existing;
        if (editing) existing = rig.addLayout("Wide", std::nullopt, kJ);
        const auto before = rig.layouts.layouts.get();
        LayoutBuilderForm& form = rig.open(existing);
        form.name.set("Wider");
        record(form, kK);
        // The hook runs before the finished file is renamed into place, so throwing here makes the
        // write fail while the rest of the store works as usual.
        rig.layoutDefaults.setBeforeRenameHookForTesting(
            [](const std::filesystem::path&) { throw std::runtime_error("the disk is full"); });
        form.saveLayout();
        rig.layoutDefaults.setBeforeRenameHookForTesting({});

        EXPECT_EQ(rig.dismissals, 0);
        EXPECT_TRUE(form.hint().isError);
        EXPECT_TRUE(form.hint().text.starts_with(LayoutBuilderForm::saveFailedPrefix)) << form.hint().text;
        EXPECT_NE(form.hint().text.find("the disk is full"), std::string::npos) << form.hint().text;
        // The published list is back to what it was before the attempt. A layout left in it would
        // look saved and be lost at the next start.
        EXPECT_EQ(rig.layouts.layouts.get(), before);
        EXPECT_TRUE(rig.registered.empty());
        EXPECT_EQ(*form.name, "Wider");
        EXPECT_EQ(held(form.recorderName()), kK);

        // Saved once the disk takes it.
        form.saveLayout();
        EXPECT_EQ(rig.dismissals, 1);
        ASSERT_EQ(rig.layouts.layouts->size(), 1u);
        EXPECT_EQ(rig.layouts.layouts->front().name, "Wider");
        EXPECT_EQ(rig.layouts.layouts->front().shortcutKeyCode, kK.keyCode);
        // The rig is shared by both rounds, so the counts are cleared for the next one.
        rig.dismissals = 0;
        rig.registered.clear();
    }
}

// The program's store writes in the background: the window stays open
// until the write ended, closes once it is stored, and a failed write keeps
// it open with the reason, as a store that writes at once does.
TEST(LayoutBuilderFormInBackground, TheWindowClosesOnlyOnceTheLayoutIsStored) {
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing);
        LayoutBuilderRig rig(true);
        std::optional<CustomLayoutTemplate> existing;
        if (editing) existing = rig.addLayout("Wide");
        // Lets the write of the added layout finish first; otherwise the failing hook set below
        // would hit that write as well as the form's.
        rig.scheduler().runUntilIdle();
        LayoutBuilderForm& form = rig.open(existing);
        form.name.set("Wider");
        rig.layoutDefaults.setBeforeRenameHookForTesting(
            [](const std::filesystem::path&) { throw std::runtime_error("the disk is full"); });
        form.saveLayout();
        EXPECT_EQ(rig.dismissals, 0) << "closed before the write ended";
        // The write happens in here, so the hook has to stay in place until this returns. Taken
        // away right after saveLayout(), it would let the write succeed.
        rig.scheduler().runUntilIdle();
        rig.layoutDefaults.setBeforeRenameHookForTesting({});
        EXPECT_EQ(rig.dismissals, 0);
        EXPECT_TRUE(form.hint().text.starts_with(LayoutBuilderForm::saveFailedPrefix)) << form.hint().text;
        // The failed change is taken back out of the published list: the edited layout remains,
        // and a new one is gone.
        EXPECT_EQ(rig.layouts.layouts->size(), editing ? 1u : 0u);
        EXPECT_TRUE(rig.registered.empty());

        form.saveLayout();
        form.saveLayout();  // pressed again while the first is written
        EXPECT_EQ(rig.dismissals, 0);
        rig.scheduler().runUntilIdle();
        EXPECT_EQ(rig.dismissals, 1);
        ASSERT_EQ(rig.layouts.layouts->size(), 1u);
        EXPECT_EQ(rig.layouts.layouts->front().name, "Wider");
        // The second press was ignored while the write was pending. Without that a new layout
        // could be appended twice, or one layout registered twice.
        EXPECT_EQ(rig.registered.size(), 1u);
    }
}

TEST_F(LayoutBuilderFormTest, AFailedSaveOfAnEditThenACloseLeavesTheStoredLayoutAndShortcut) {
    const CustomLayoutTemplate layout = rig.addLayout("Wide", std::nullopt, kJ);
    LayoutBuilderForm& form = rig.open(layout);
    record(form, kK);
    rig.layoutDefaults.setBeforeRenameHookForTesting(
        [](const std::filesystem::path&) { throw std::runtime_error("the disk is full"); });
    form.saveLayout();
    rig.layoutDefaults.setBeforeRenameHookForTesting({});
    // The failed save must not count as saved. If it did, the close would skip putting the
    // shortcut back and leave K in the registry beside a record that says J.
    form.cancel();

    EXPECT_EQ(rig.stored(layout.id), layout);
    EXPECT_EQ(held(ShortcutName::layout(layout.id)), kJ);
}

TEST_F(LayoutBuilderFormTest, SavingAnEditKeepsWhatChangedElsewhereWhileTheWindowWasOpen) {
    const CustomLayoutTemplate layout = rig.addLayout("Wide", std::nullopt, kJ);
    LayoutBuilderForm& form = rig.open(layout);
    form.name.set("Wider");
    // The form still has the template from before this change. Saving writes its own fields onto
    // the record now in the store; storing the old template whole would lose the folder and the
    // new shortcut.
    rig.layouts.setFolder("Games", {layout.id});
    // What a card's recorder does.
    rig.layouts.update(layout.id, [](CustomLayoutTemplate& record) { setLayoutShortcut(record, kL); });
    form.saveLayout();

    const auto saved = rig.stored(layout.id);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, "Wider");
    EXPECT_EQ(saved->folder, "Games");
    // Nothing was recorded in the form, so the shortcut set elsewhere stands and the J the form
    // was opened with does not return.
    EXPECT_EQ(saved->shortcutKeyCode, kL.keyCode);
    EXPECT_EQ(held(ShortcutName::layout(layout.id)), kL);
}

TEST_F(LayoutBuilderFormTest, EveryCloseOfAnEditPutsTheStoredShortcutBackUnlessItWasSaved) {
    struct Case {
        const char* how;
        std::function<void(LayoutBuilderForm&)> close;
        std::optional<Shortcut> expected;
    };
    // The title-bar row goes past the form's own methods and runs just the window's clean-up, so
    // putting the shortcut back cannot depend on cancel() being called.
    const std::vector<Case> cases{
        {"cancel", [](LayoutBuilderForm& form) { form.cancel(); }, kJ},
        {"title bar", [this](LayoutBuilderForm&) { rig.close(); }, kJ},
        {"save", [](LayoutBuilderForm& form) { form.saveLayout(); }, kK},
    };
    for (const Case& c : cases) {
        const CustomLayoutTemplate layout = rig.addLayout(std::string("Layout ") + c.how, std::nullopt, kJ);
        LayoutBuilderForm& form = rig.open(layout);
        // Recording replaces J in the registry at once, before a save is decided on. That is why a
        // close without saving has to undo it.
        record(form, kK);
        c.close(form);
        EXPECT_EQ(held(ShortcutName::layout(layout.id)), c.expected) << c.how;
        rig.layouts.deleteLayouts({layout.id});
    }
}

TEST_F(LayoutBuilderFormTest, EveryCloseOfANewLayoutEmptiesTheTemporaryName) {
    for (const bool cancelled : {true, false}) {
        LayoutBuilderForm& form = rig.open();
        record(form, kJ);
        // Both ways end in the window's clean-up. A shortcut left under the temporary name would
        // be carried into the next new layout.
        if (cancelled) form.cancel(); else rig.close();
        EXPECT_FALSE(held(ShortcutName::tempLayoutShortcut())) << cancelled;
    }
}

TEST_F(LayoutBuilderFormTest, AClashingRecordingGivesBackWhatTheNameHeldAndSaysWhoHasIt) {
    rig.addLayout("Halves", std::nullopt, kK);
    struct Case {
        Shortcut candidate;
        std::string expected;
    };
    const std::vector<Case> cases{
        {kK, "Ctrl+Alt+Shift+K is used by the layout \u201CHalves\u201D. Kept Ctrl+Alt+Shift+J."},
        {kLeftHalfDefault, "Ctrl+Alt+Left is used by the action \u201CLeft Half\u201D. Kept Ctrl+Alt+Shift+J."},
    };
    for (const Case& c : cases) {
        LayoutBuilderForm& form = rig.open();
        // J is recorded first, so the temporary name holds it whatever the row before left there.
        // The clashing candidate then overwrites it, and the form has to put J back and name both
        // in its hint.
        record(form, kJ);
        record(form, c.candidate);
        EXPECT_EQ(held(ShortcutName::tempLayoutShortcut()), kJ);
        EXPECT_EQ(form.hint(), (NameRecorderHint{c.expected, true}));
        // The next accepted recording takes the notice away.
        record(form, kL);
        EXPECT_EQ(form.hint().text, LayoutBuilderForm::nameHint);
    }
}

TEST_F(LayoutBuilderFormTest, AClashWithNothingRecordedBeforeEmptiesTheName) {
    rig.addLayout("Halves", std::nullopt, kK);
    LayoutBuilderForm& form = rig.open();
    // There is no earlier shortcut to give back, so the name is emptied and the hint ends without
    // a "Kept" sentence.
    record(form, kK);
    EXPECT_FALSE(held(ShortcutName::tempLayoutShortcut()));
    EXPECT_EQ(form.hint().text, "Ctrl+Alt+Shift+K is used by the layout \u201CHalves\u201D.");
}

TEST_F(LayoutBuilderFormTest, RecordingAnEditedLayoutsOwnShortcutAgainIsNoClash) {
    const CustomLayoutTemplate layout = rig.addLayout("Wide", std::nullopt, kJ);
    LayoutBuilderForm& form = rig.open(layout);
    // The search for a clash has to leave out the layout being edited, which already holds J under
    // the same name the recorder uses.
    record(form, kJ);
    EXPECT_EQ(held(ShortcutName::layout(layout.id)), kJ);
    EXPECT_FALSE(form.hint().isError);
}

TEST_F(LayoutBuilderFormTest, AddPaneAppendsTheSamePaneUntilThereAreSix) {
    LayoutBuilderForm& form = rig.open();
    // The form starts with one pane, so four calls bring it to five, one short of the limit.
    for (int i = 0; i < 4; ++i) form.addPane();
    ASSERT_EQ(form.panes->size(), 5u);
    EXPECT_TRUE(form.canAddPane());
    form.addPane();
    ASSERT_EQ(form.panes->size(), 6u);
    EXPECT_EQ(form.panes->back().frame, Rect(0.2, 0.2, 0.4, 0.6));
    // Added panes share one frame and lie on top of each other, so the ids are what tells them
    // apart.
    EXPECT_NE(form.panes->back().id, (*form.panes)[4].id);
    EXPECT_FALSE(form.canAddPane());
    // addPane() checks the limit itself and does not rely on the caller asking canAddPane() first.
    form.addPane();
    EXPECT_EQ(form.panes->size(), 6u);
}

TEST_F(LayoutBuilderFormTest, ThePaneCountTakesTheSingularOnlyForOne) {
    LayoutBuilderForm& form = rig.open();
    const std::vector<std::pair<std::size_t, std::string>> cases{
        {0, "0 panes"}, {1, "1 pane"}, {2, "2 panes"}, {7, "7 panes"}};
    for (const auto& [count, text] : cases) {
        // The vector is filled with copies of one pane, so their ids are equal. That does no harm
        // here because just the count is read.
        form.panes.set(BuilderPanes(count, BuilderPane{Uuid::random(), Rect(0, 0, 1, 1)}));
        EXPECT_EQ(form.paneCountText(), text);
    }
}

TEST_F(LayoutBuilderFormTest, ThePickerListsGlobalThenTheStoredSpacesInStoredOrderOnce) {
    const WorkspaceSpace zeta = rig.spaces->addSpace("Zeta");
    // A copy of the fallback space with the same id under another name. The picker already starts
    // with Global, so this entry has to be left out by its id; comparing names would let it
    // through.
    WorkspaceSpace strayGlobal = rig.spaces->defaultFallbackSpace();
    strayGlobal.name = "Global copy";
    rig.spaces->insertSpaceIfMissing(strayGlobal);
    const WorkspaceSpace alpha = rig.spaces->addSpace("Alpha");
    LayoutBuilderForm& form = rig.open();
    // Zeta stays before Alpha because it was stored first; the list is not sorted by name. Global
    // is given as no id at all.
    EXPECT_EQ(form.spaceItems(), (std::vector<BuilderSpaceItem>{
                                     {std::nullopt, "Global"}, {zeta.id, "Zeta"}, {alpha.id, "Alpha"}}));
}

TEST_F(LayoutBuilderFormTest, ANewLayoutStartsInTheActiveSpaceAndAnEditedOneKeepsItsOwn) {
    const WorkspaceSpace work = rig.spaces->addSpace("Work");
    const WorkspaceSpace home = rig.spaces->addSpace("Home");
    const CustomLayoutTemplate homeLayout = rig.addLayout("Home layout", home.id);
    struct Case {
        std::optional<Uuid> active;
        std::optional<CustomLayoutTemplate> existing;
        std::optional<Uuid> expected;
    };
    // The global space's id is turned into an empty selection, the form the picker uses for
    // Global. In the last row Work is active, but the edited layout stays in Home.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, std::nullopt},
        {LayoutBuilderRig::globalId(), std::nullopt, std::nullopt},
        {work.id, std::nullopt, work.id},
        {work.id, homeLayout, home.id},
    };
    for (const Case& c : cases) {
        rig.workspaces->setActiveSpaceId(c.active);
        LayoutBuilderForm& form = rig.open(c.existing);
        // The active space is taken over when the form comes on screen, so without this call the
        // rows for new layouts would not test it.
        form.cameOnScreen();
        EXPECT_EQ(*form.selectedSpaceId, c.expected);
    }
    // Work was the active space in the last row, so an empty selection here shows that without a
    // workspace service the form falls back to Global.
    rig.spaces->setWorkspaceService(nullptr);
    LayoutBuilderForm& form = rig.open();
    form.cameOnScreen();
    EXPECT_EQ(*form.selectedSpaceId, std::nullopt);
}

TEST_F(LayoutBuilderFormTest, TheNameFieldTakesTheFocusAThirdOfASecondAndABitAfterComingOnScreen) {
    LayoutBuilderForm& form = rig.open();
    form.cameOnScreen();
    // The request is due between 0.34 and 0.36 seconds after the form came on screen, so the two
    // checks stand just before and just after it.
    rig.advance(0.34);
    EXPECT_EQ(*form.nameFocusRequests, 0u);
    rig.advance(0.02);
    EXPECT_EQ(*form.nameFocusRequests, 1u);
    // A window closed before then focuses nothing.
    rig.open().cameOnScreen();
    // The form is let go while its delayed focus request is still pending. Advancing the clock
    // then runs past the due time, and the task must not use the form that is gone.
    rig.form.reset();
    rig.advance(1);
}

TEST_F(LayoutBuilderFormTest, PanesThatCannotBeStoredAreRefusedAndNothingIsSaved) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Rect> frames{Rect(nan, 0, 0.5, 1), Rect(0, 0, inf, 1), Rect(0, -inf, 0.5, 1)};
    for (const Rect& frame : frames) {
        LayoutBuilderForm& form = rig.open();
        form.name.set("Broken");
        // A sound pane comes first, so the check has to look at the whole list; one bad pane
        // refuses the save.
        form.panes.set({{Uuid::random(), Rect(0, 0, 0.5, 1)}, {Uuid::random(), frame}});
        form.saveLayout();
        EXPECT_EQ(form.hint(), (NameRecorderHint{LayoutBuilderForm::panesInvalid, true}));
    }
    EXPECT_TRUE(rig.layouts.layouts->empty());
    EXPECT_EQ(rig.dismissals, 0);
}

TEST_F(LayoutBuilderFormTest, ALayoutStoredWithAPaneWithoutSizeCanStillBeRenamed) {
    // Just values that are not finite are refused. A width or height of zero, or below it, can be
    // stored, and refusing it here would leave such a layout impossible to rename.
    for (const Rect& odd : {Rect(0, 0, 0, 1), Rect(0.5, 0.5, 0.5, 0), Rect(0, 0, 0.5, -0.1)}) {
        CustomLayoutTemplate layout = rig.addLayout("Odd");
        // Added straight to the stored record as its third pane, after the two that addLayout()
        // gives it.
        rig.layouts.update(layout.id, [&odd](CustomLayoutTemplate& record) { record.panes.push_back(odd); });
        LayoutBuilderForm& form = rig.open(*rig.stored(layout.id));
        form.name.set("Renamed");
        form.saveLayout();

        EXPECT_FALSE(form.hint().isError) << form.hint().text;
        const auto saved = rig.stored(layout.id);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->name, "Renamed");
        ASSERT_EQ(saved->panes.size(), 3u);
        // The pane has to come back as it was, a height of -0.1 included, and not be raised to the
        // canvas's minimum size by a save that changes the name.
        EXPECT_TRUE(saved->panes.back().isExactly(odd)) << saved->panes.back().description();
        rig.layouts.deleteLayouts({layout.id});
    }
    EXPECT_EQ(rig.dismissals, 3);
}

}  // namespace
}  // namespace quorvale::testing
