// Tests the space form's rules: texts, the name table, adding and editing, what a close puts back, conflicts and the delayed focus.
#include "spaces/space_form.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "spaces/space_form_rig.h"

namespace quorvale::testing {
namespace {

// Drives a space form the way its window would: open it, type a name, record a combination, then
// save, cancel or close. The form works on a space manager and a shortcut registry that live in
// the rig, so the checks look at stored spaces and held combinations as well as at the form's own
// texts. Recording changes the registry at once, before any save, and that is why a close has to
// put something back. Work handed to the scheduler, such as toasts and the delayed focus, shows up
// only once the test runs it.
constexpr std::uint64_t kControlOptionShift = kControlOption | modifier::shift;
const Shortcut kCtrlAlt1{18, kControlOption};
const Shortcut kJ{38, kControlOptionShift};  // Ctrl+Alt+Shift+J
const Shortcut kK{40, kControlOptionShift};  // Ctrl+Alt+Shift+K
const Shortcut kL{37, kControlOptionShift};  // Ctrl+Alt+Shift+L
const Shortcut kLeftHalfDefault{123, kControlOption};

struct SpaceFormTest : ::testing::Test {
    SpaceFormRig rig;
};

TEST_F(SpaceFormTest, EachWindowHasItsTitleSaveButtonAndRecorderNameAndStartsWithItsName) {
    const WorkspaceSpace work = rig.addSpace(" Work ");
    SpaceForm& add = rig.open();
    EXPECT_EQ(add.windowTitle(), "Add Space");
    EXPECT_EQ(add.saveTitle(), "Add");
    EXPECT_EQ(add.recorderName(), ShortcutName::tempSpaceShortcut());
    EXPECT_EQ(*add.name, "");
    EXPECT_EQ(add.hint(), (NameRecorderHint{SpaceForm::nameHint, false}));

    // The rig keeps one form at a time, so opening the edit form lets go of the add form; the add
    // reference must not be used below this line.
    SpaceForm& edit = rig.open(work);
    EXPECT_EQ(edit.windowTitle(), "Edit Space");
    EXPECT_EQ(edit.saveTitle(), "Save Changes");
    EXPECT_EQ(edit.recorderName(), ShortcutName::space(work.id));
    EXPECT_EQ(*edit.name, " Work ");
}

TEST_F(SpaceFormTest, OnlyTheEmptyNameDisablesSaving) {
    SpaceForm& form = rig.open();
    // Blanks leave the button enabled although a save would refuse them: the button looks at the
    // raw text, while the check on saving trims it first.
    for (const auto& [typed, enabled] : std::vector<std::pair<std::string, bool>>{
             {"", false}, {" ", true}, {"\t\n", true}, {"a", true}}) {
        form.name.set(typed);
        EXPECT_EQ(form.canSave(), enabled) << "\"" << typed << "\"";
    }
}

TEST_F(SpaceFormTest, ANameIsCheckedTrimmedAndCaselessAgainstTheGlobalAndTheOtherStoredSpaces) {
    const WorkspaceSpace work = rig.addSpace("Work");
    rig.addSpace(" Home ");
    struct Case {
        bool edit;
        std::string typed;
        std::optional<std::string> error;
    };
    // Only the typed text is trimmed. Typing " home " is compared as "home", which differs from
    // the stored " Home " by its blanks and so passes, while "wORK" matches the stored "Work". In
    // an edit the space's own name does not count against it, but the global name stays taken.
    const std::vector<Case> cases{
        {false, "", SpaceForm::nameEmpty},
        {false, " \t\n ", SpaceForm::nameEmpty},
        {false, "global", SpaceForm::nameTaken},
        {false, "  GLOBAL\n", SpaceForm::nameTaken},
        {false, "wORK", SpaceForm::nameTaken},
        // Stored names are compared as stored, blanks included.
        {false, "Home", std::nullopt},
        {false, " home ", std::nullopt},
        {false, "Desk", std::nullopt},
        {true, "WORK", std::nullopt},
        {true, " Global ", SpaceForm::nameTaken},
        {true, "Desk", std::nullopt},
    };
    for (const Case& c : cases) {
        SpaceForm& form = rig.open(c.edit ? std::optional(work) : std::nullopt);
        form.name.set(c.typed);
        // Focus requests are a running count, so the test compares against the value before the
        // check: a failed check adds one, a passed one adds nothing.
        const std::uint64_t focusBefore = *form.nameFocusRequests;
        EXPECT_EQ(form.validateName(), !c.error) << c.typed;
        EXPECT_EQ(*form.nameError, c.error) << c.typed;
        EXPECT_EQ(*form.nameFocusRequests, focusBefore + (c.error ? 1 : 0)) << c.typed;
        if (c.error) {
            EXPECT_EQ(form.hint(), (NameRecorderHint{*c.error, true})) << c.typed;
        }
    }
}

TEST_F(SpaceFormTest, ARefusedSaveStoresNothingKeepsTheWindowAndTheNextKeystrokeTakesTheErrorAway) {
    rig.addSpace("Work");
    for (const std::string typed : {"   ", "work"}) {
        SpaceForm& form = rig.open();
        rig.record(kJ);
        form.name.set(typed);
        // The first name fails as empty once trimmed, the second as taken; either way the save
        // stops before it touches the stored spaces or the window.
        form.save();
        EXPECT_EQ(rig.manager().storedSpaces().size(), 1u);
        EXPECT_EQ(rig.dismissals, 0);
        EXPECT_EQ(rig.held(ShortcutName::tempSpaceShortcut()), kJ);
        EXPECT_TRUE(form.nameError->has_value());
        form.name.set(typed + "2");
        EXPECT_EQ(form.hint(), (NameRecorderHint{SpaceForm::nameHint, false}));
    }
}

TEST_F(SpaceFormTest, AddingStoresTheNameAsTypedWithTheRecordedShortcutAndSwitchesToTheNewSpace) {
    for (const std::optional<Shortcut>& recorded : {std::optional<Shortcut>(kCtrlAlt1), std::optional<Shortcut>()}) {
        // Both passes share one rig, so the toasts and posts of the pass before must go or the
        // counts below would add up.
        rig.spaces.shownToasts.clear();
        rig.spaces.posted.clear();
        const std::string name = recorded ? " Desk " : "Plain";
        SpaceForm& form = rig.open();
        form.name.set(name);
        rig.record(recorded);
        form.save();
        rig.scheduler().runUntilIdle();

        const WorkspaceSpace& added = rig.manager().storedSpaces().back();
        EXPECT_EQ(added.name, name);
        EXPECT_EQ(added.shortcutKeyCode, recorded ? std::optional<std::uint16_t>(18) : std::nullopt);
        // 786432 is kControlOption as a plain number. Without a recording both fields stay empty
        // rather than zero, since zero is a valid key code.
        EXPECT_EQ(added.shortcutModifiers, recorded ? std::optional<std::uint64_t>(786432) : std::nullopt);
        EXPECT_FALSE(added.folder);
        EXPECT_EQ(rig.spaces.activeSpace(), added.id);
        EXPECT_EQ(rig.spaces.toastMessages(), std::vector<std::string>{"Switched to " + name});
        EXPECT_FALSE(rig.held(ShortcutName::tempSpaceShortcut()));
        // The space comes with its shortcut in one write: the menu is rebuilt once.
        EXPECT_EQ(std::count(rig.spaces.posted.begin(), rig.spaces.posted.end(),
                             std::string(notification_names::refreshStatusMenu)),
                  1);
    }
    EXPECT_EQ(rig.dismissals, 2);
}

TEST_F(SpaceFormTest, SavingAnEditChangesOnlyNameAndShortcutOfTheSpaceAsStoredNow) {
    for (const std::optional<Shortcut>& recorded : {std::optional<Shortcut>(kK), std::optional<Shortcut>()}) {
        WorkspaceSpace space = rig.addSpace("Work", kJ);
        // The form gets a copy of the space as it was before it had a folder. Writing that copy
        // back on save would lose Jobs, so a save has to start from the record stored at that
        // moment.
        SpaceForm& form = rig.open(space);
        // Grouped on the settings page while the window was open.
        rig.manager().setFolderForSpaces("Jobs", {space.id});
        form.name.set("Office ");
        rig.record(recorded);
        form.save();

        const auto saved = rig.stored(space.id);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->name, "Office ");
        EXPECT_EQ(saved->folder, "Jobs");
        EXPECT_EQ(shortcutFromFields(saved->shortcutKeyCode, saved->shortcutModifiers), recorded);
        EXPECT_EQ(rig.held(ShortcutName::space(space.id)), recorded);
        rig.manager().deleteSpace(space.id);
    }
    EXPECT_EQ(rig.dismissals, 2);
}

TEST_F(SpaceFormTest, SavingAnEditOfASpaceDeletedMeanwhileStoresNothingAndCloses) {
    const WorkspaceSpace space = rig.addSpace("Work");
    SpaceForm& form = rig.open(space);
    // The form stays open on a space that no longer exists. Saving must not bring it back, and the
    // close has no stored combination to restore, so the name that is given kK below ends up
    // empty.
    rig.manager().deleteSpace(space.id);
    form.name.set("Office");
    rig.record(kK);
    form.save();
    EXPECT_TRUE(rig.manager().storedSpaces().empty());
    EXPECT_EQ(rig.dismissals, 1);
    EXPECT_FALSE(rig.held(ShortcutName::space(space.id)));
}

// A save the spaces file refuses (a read-only folder) keeps the window open
// on the name and the recorded combination, says why under the name, and
// stores and switches nothing; the same save once the file can be written
// goes through.
TEST_F(SpaceFormTest, ASaveTheStoreRefusesKeepsTheWindowWithWhatWasTypedAndRecordedAndSaysWhy) {
    const WorkspaceSpace work = rig.addSpace("Work", kJ);
    const Uuid activeBefore = rig.manager().activeSpaceId();
    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "edit" : "add");
        rig.dismissals = 0;
        SpaceForm& form = rig.open(edit ? std::optional(work) : std::nullopt);
        form.name.set("Desk");
        rig.record(kK);
        const std::vector<WorkspaceSpace> before = rig.manager().storedSpaces();

        // Refusing starts only here, because the spaces added while setting up need their own
        // writes to succeed.
        rig.refuseWrites = true;
        form.save();
        rig.scheduler().runUntilIdle();
        EXPECT_EQ(rig.dismissals, 0) << "a refused save closed the window";
        EXPECT_EQ(*form.name, "Desk");
        EXPECT_EQ(rig.held(form.recorderName()), kK) << "the recorded combination was dropped";
        const std::string why = form.nameError->value_or("");
        EXPECT_TRUE(why.starts_with(SpaceForm::notSavedPrefix)) << why;
        EXPECT_NE(why.find("read-only file system"), std::string::npos) << why;
        EXPECT_EQ(form.hint(), (NameRecorderHint{why, true}));
        EXPECT_EQ(rig.manager().storedSpaces(), before);
        EXPECT_EQ(rig.manager().activeSpaceId(), activeBefore);

        rig.refuseWrites = false;
        // Nothing is typed or recorded again, so this save can only succeed with what the form and
        // the registry kept.
        form.save();
        rig.scheduler().runUntilIdle();
        EXPECT_EQ(rig.dismissals, 1);
        const WorkspaceSpace& saved = edit ? *rig.manager().storedSpace(work.id) : rig.manager().storedSpaces().back();
        EXPECT_EQ(saved.name, "Desk");
        EXPECT_EQ(shortcutFromFields(saved.shortcutKeyCode, saved.shortcutModifiers), kK);
        if (!edit) {
            EXPECT_EQ(rig.manager().activeSpaceId(), saved.id);
            // The edit pass types Desk and records kK as well; a leftover space would make the
            // name taken and the combination a clash. Deleting it also makes the global space
            // active again, as the next comparison expects.
            rig.manager().deleteSpace(saved.id);
        }
    }
}

// While the spaces file loads, a save is told its outcome once it has: the
// window waits open, and a second press meanwhile adds nothing more.
TEST_F(SpaceFormTest, ASaveWhileTheSpacesLoadClosesOnceTheyHaveAndAddsTheSpaceOnce) {
    // Replaces the rig's manager with one that reads its file on the simulated scheduler, so it
    // stays loading until the scheduler is run. The form has to be opened after the swap, since it
    // is handed the manager of that moment.
    rig.spaces.manager.reset();
    SpaceManagerOptions options = rig.refusableOptions();
    options.background = &rig.scheduler();
    rig.spaces.make(std::move(options)).setWorkspaceService(rig.spaces.workspaceService.get());
    SpaceForm& form = rig.open();
    form.name.set("Desk");
    form.save();
    // The first save is still waiting for its outcome, so this one must not queue a second Desk.
    form.save();
    EXPECT_EQ(rig.dismissals, 0);
    rig.scheduler().runUntilIdle();
    EXPECT_EQ(rig.dismissals, 1);
    EXPECT_EQ(testing::namesOf(rig.manager().storedSpaces()), std::vector<std::string>{"Desk"});
}

TEST_F(SpaceFormTest, ClosingAnEditWithoutSavingGivesTheSpacesNameItsStoredShortcutBack) {
    struct Case {
        std::optional<Shortcut> stored;
        std::optional<Shortcut> recorded;
    };
    // The three ways a recording can differ from what is stored: another combination, one cleared,
    // and one where there was none.
    const std::vector<Case> cases{{kJ, kK}, {kJ, std::nullopt}, {std::nullopt, kK}};
    for (const Case& c : cases) {
        const WorkspaceSpace space = rig.addSpace("Work", c.stored);
        SpaceForm& form = rig.open(space);
        rig.record(c.recorded);
        form.cancel();
        EXPECT_EQ(rig.held(ShortcutName::space(space.id)), c.stored);
        EXPECT_EQ(shortcutFromFields(rig.stored(space.id)->shortcutKeyCode, rig.stored(space.id)->shortcutModifiers),
                  c.stored);
        rig.manager().deleteSpace(space.id);
    }
    // A close by the title bar or Escape runs the same clean-up.
    const WorkspaceSpace space = rig.addSpace("Home", kJ);
    rig.open(space);
    rig.record(kL);
    // Goes past the form's buttons to show that the clean-up hangs on the window closing, not on
    // cancel.
    rig.close();
    EXPECT_EQ(rig.held(ShortcutName::space(space.id)), kJ);
}

TEST_F(SpaceFormTest, AClashingRecordingGivesBackWhatTheNameHeldAndSaysWhoHasIt) {
    // One owner of each kind is set up here: a space, a workspace and a layout. The left-half
    // action needs no set-up, as it holds its combination by default.
    rig.addSpace("Home", kK);
    Workspace mail;
    mail.id = Uuid::random();
    mail.name = "Mail";
    mail.shortcutKeyCode = 37;
    mail.shortcutModifiers = kControlOptionShift;
    rig.spaces.workspaceService->addWorkspace(mail);
    CustomLayoutTemplate halves;
    halves.id = Uuid::random();
    halves.name = "Halves";
    halves.panes = {Rect(0, 0, 0.5, 1)};
    halves.shortcutKeyCode = 18;
    halves.shortcutModifiers = kControlOption;
    rig.layouts.layouts.set({halves});
    const WorkspaceSpace work = rig.addSpace("Work", kJ);

    struct Case {
        bool edit;
        Shortcut candidate;
        std::string notice;
        std::string logged;
    };
    // The notice names a kept combination only when the name held one before: the edited space
    // goes back to kJ, while the temporary name goes back to empty and the notice ends after the
    // owner.
    const std::vector<Case> cases{
        {false, kK, "Ctrl+Alt+Shift+K is used by the space \u201CHome\u201D.",
         "conflicts with space 'Home', resetting temporary shortcut"},
        {true, kL, "Ctrl+Alt+Shift+L is used by the workspace \u201CMail\u201D. Kept Ctrl+Alt+Shift+J.",
         "conflicts with workspace 'Mail', resetting shortcut"},
        {true, kCtrlAlt1, "Ctrl+Alt+1 is used by the layout \u201CHalves\u201D. Kept Ctrl+Alt+Shift+J.",
         "conflicts with layout 'Halves', resetting shortcut"},
        {true, kLeftHalfDefault, "Ctrl+Alt+Left is used by the action \u201CLeft Half\u201D. Kept Ctrl+Alt+Shift+J.",
         "conflicts with predefined 'leftHalf', resetting shortcut"},
    };
    for (const Case& c : cases) {
        rig.spaces.log.clear();
        SpaceForm& form = rig.open(c.edit ? std::optional(work) : std::nullopt);
        form.name.set("Desk");
        rig.record(c.candidate);
        EXPECT_EQ(rig.held(form.recorderName()), c.edit ? std::optional(kJ) : std::nullopt) << c.notice;
        EXPECT_EQ(form.hint(), (NameRecorderHint{c.notice, true}));
        EXPECT_EQ(*form.name, "Desk");
        const auto warned = rig.spaces.log.linesContaining("🎹 MODE SHORTCUT CONFLICT: Shortcut " + c.logged);
        ASSERT_EQ(warned.size(), 1u) << c.notice;
        EXPECT_NE(warned[0].find("[SpaceFormView] [shortcuts]"), std::string::npos) << warned[0];
        // The next recording that nobody owns takes the notice away.
        rig.record(Shortcut(4, kControlOptionShift));
        EXPECT_EQ(form.hint().text, SpaceForm::nameHint);
        // The name now holds the last recording. Closing puts kJ back from the stored space, and
        // the next edit case counts on finding it there.
        rig.close();
    }
}

TEST_F(SpaceFormTest, AnEditedSpacesOwnCombinationIsNoConflict) {
    const WorkspaceSpace work = rig.addSpace("Work", kJ);
    SpaceForm& form = rig.open(work);
    // The edited space is itself an owner of kJ, in the stored list and in the registry, so the
    // search for a clash has to leave it out.
    rig.record(kJ);
    EXPECT_EQ(rig.held(ShortcutName::space(work.id)), kJ);
    EXPECT_FALSE(form.notice->has_value());
}

TEST_F(SpaceFormTest, TheRecordersLinesAndTheButtonsLinesGoToTheirCategories) {
    SpaceForm& form = rig.open();
    rig.record(kJ);
    rig.record(std::nullopt);
    form.cancel();
    // The whole list is compared, so order and number count too: each recording gives one line for
    // the callback and one for its outcome.
    EXPECT_EQ(rig.spaces.log.entries(SpaceForm::serviceName),
              (std::vector<std::string>{
                  "[shortcuts] 🎹 MODE SHORTCUT CHANGE: Save space onChange callback triggered",
                  "[shortcuts] 🎹 MODE SHORTCUT CHANGE: Save space - new shortcut recorded: Ctrl+Alt+Shift+J",
                  "[shortcuts] 🎹 MODE SHORTCUT CHANGE: Save space onChange callback triggered",
                  "[shortcuts] 🎹 MODE SHORTCUT CHANGE: Save space - shortcut cleared",
                  "[general] Cancel button pressed",
              }));
}

TEST_F(SpaceFormTest, TheNameFieldTakesTheFocusAFractionOfASecondAfterTheFormShowsAndNotOnceItIsGone) {
    SpaceForm& form = rig.open();
    form.cameOnScreen();
    // Together the two steps pin the delay between 0.34 and 0.36 seconds after the form came on
    // screen.
    rig.scheduler().advance(fromSeconds(0.34));
    EXPECT_EQ(*form.nameFocusRequests, 0u);
    rig.scheduler().advance(fromSeconds(0.02));
    EXPECT_EQ(*form.nameFocusRequests, 1u);

    rig.open().cameOnScreen();
    // Destroys the form while its focus request is still pending. The test passes by getting to
    // its end without the late work touching a form that is gone.
    rig.form.reset();
    rig.scheduler().advance(fromSeconds(1));
}

}  // namespace
}  // namespace quorvale::testing
