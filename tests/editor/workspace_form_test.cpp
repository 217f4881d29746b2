// Tests the workspace form's rules: list order, name checks per space, the save rule, selection and its lines, the preview's close, the recorder's check, held-back hot keys and the delayed focus.
#include "editor/workspace_form.h"

#include <gtest/gtest.h>

#include "editor/editor_rig.h"

namespace quorvale::testing {
namespace {


// Drives a workspace form through a rig and checks its state, its log lines and the hot keys held
// in the registry. GoogleTest builds a fresh fixture for each test, so nothing carries over
// between tests, while the table-driven loops inside a test share one rig and have to undo what a
// case leaves behind. A test first fills spaces and workspaces, then opens a save or edit window,
// and from then on works on the form that the rig currently shows. Opening another window changes
// which form that is, so the loops fetch the form again after each opening. Time moves when a test
// advances the scheduler, which makes the delayed focus repeatable.
struct WorkspaceFormTest : ::testing::Test {
    EditorRig rig;

    // A save window over one window each of Browser, Editor and Notes, in that list order.
    WorkspaceForm& threeApps() {
        // The windows go in as Notes, Browser, Editor on purpose, so the order of the rows comes
        // from the form's sorting. Tests that use row numbers rely on it: 0 is Browser, 1 is
        // Editor, 2 is Notes.
        rig.openSave({editorWindow("org.example.Notes"), editorWindow("org.example.Browser"),
                      editorWindow("org.example.Editor")});
        return rig.form();
    }
    // Reads the flags in list order, so position i in the result is the row number that
    // setSelected and rowClicked take.
    std::vector<bool> selection() {
        std::vector<bool> flags;
        for (const auto& item : *rig.form().appItems) flags.push_back(*item->isSelected);
        return flags;
    }
};

TEST_F(WorkspaceFormTest, TheListLeavesOutTheProgramsOwnWindowsAndIsSortedByNameThenDisplayThenPlace) {
    const Uuid left = rig.layout.uuidForDisplay(1);
    const Uuid right = rig.layout.uuidForDisplay(2);
    auto on = [](WindowInfo w, Uuid display) {
        w.monitorID = display;
        return w;
    };
    // Six windows go in and five rows come out, because the one with the program's own ID is
    // dropped. Among the Notes windows, display 1 comes before display 2, and on display 1 the
    // window at x 0.1 (#2) comes before the one at x 0.5 (#0), so the window index does not decide
    // the order.
    rig.openSave({
        on(editorWindow("org.example.Notes", 0, Rect(0.5, 0.1, 0.2, 0.2)), left),
        on(editorWindow("org.example.Notes", 1, Rect(0.1, 0.1, 0.2, 0.2)), right),
        editorWindow(EditorRig::ownID),
        on(editorWindow("org.example.Notes", 2, Rect(0.1, 0.1, 0.2, 0.2)), left),
        editorWindow(std::nullopt),
        editorWindow("org.example.Browser"),
    });
    // The window index is added to each label because two Notes windows on display 1 have the same
    // label, and a swap of the two would otherwise go unseen.
    std::vector<std::string> labels;
    for (const auto& item : *rig.form().appItems) {
        labels.push_back(displayLabel(item->windowInfo, rig.form().itemContext()) + " #" +
                         std::to_string(item->windowInfo.windowIndex));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Browser #0", "Notes (Display 1) #2", "Notes (Display 1) #0",
                                                "Notes (Display 2) #1", "Unknown App #0"}));
    EXPECT_EQ(*rig.form().selectedCount, 5);
    EXPECT_EQ(rig.form().selectionSummary(), "Selected: 5 of 5 apps");
    EXPECT_TRUE(rig.log().contains(
        "Prepared 5 app items for selection (excluding Quorvale windows), all selected by default"));
}

TEST_F(WorkspaceFormTest, ANameIsCheckedTrimmedAndCaselessAgainstTheChosenSpaceAndTheGlobalOne) {
    const WorkspaceSpace work = rig.spaces.manager->addSpace("Work");
    const WorkspaceSpace home = rig.spaces.manager->addSpace("Home");
    rig.addWorkspace("Mail");
    rig.addWorkspace("Code", work.id);
    const Workspace photos = rig.addWorkspace("Photos", home.id);
    const std::string inSpace = WorkspaceService::nameTakenMessage(true);
    const std::string global = WorkspaceService::nameTakenMessage(false);
    // A case without an error expects the name to be accepted; otherwise it holds the exact
    // message expected.
    struct Case {
        bool editPhotos;
        std::optional<Uuid> space;
        std::string typed;
        std::optional<std::string> error;
    };
    // A named space is checked together with the global one, so "MAIL" clashes in Work with the
    // global Mail, and the message is still the one for a space. "Photos" is free in Work because
    // it belongs to Home. The last case edits Photos from Home but chooses Work, and clashes with
    // Code there: the name check follows the space chosen now, not the one the workspace was saved
    // in.
    const std::vector<Case> cases{
        {false, std::nullopt, " \n\t", WorkspaceService::nameRequiredMessage},
        {false, std::nullopt, " mail\n", global},
        // A name of a named space is free in the global one.
        {false, std::nullopt, "CODE", std::nullopt},
        {false, work.id, "code ", inSpace},
        {false, work.id, "MAIL", inSpace},
        {false, work.id, "Photos", std::nullopt},
        {false, home.id, "photos", inSpace},
        // The edited workspace never clashes with itself.
        {true, home.id, " PHOTOS ", std::nullopt},
        {true, home.id, "mail", inSpace},
        {true, work.id, "Code", inSpace},
    };
    for (const Case& c : cases) {
        if (c.editPhotos) {
            rig.openEdit(photos);
        } else {
            rig.openSave({editorWindow("org.example.Notes")});
        }
        WorkspaceForm& form = rig.form();
        form.selectedSpaceId.set(c.space);
        form.name.set(c.typed);
        // The focus requests are a running count, so the check below compares with the value from
        // just before the validation: a refusal adds exactly one, an accepted name adds none.
        const std::uint64_t focus = *form.nameFocusRequests;
        EXPECT_EQ(form.validateName(), !c.error) << c.typed;
        EXPECT_EQ(*form.nameError, c.error) << c.typed;
        EXPECT_EQ(*form.nameFocusRequests, focus + (c.error ? 1 : 0)) << c.typed;
        // The hint line shows the error, flagged as one, in place of the usual caption, and
        // returns to the caption when the name is accepted.
        const NameRecorderHint hint =
            c.error ? NameRecorderHint{*c.error, true} : NameRecorderHint{WorkspaceForm::nameCaption, false};
        EXPECT_EQ(form.hint(), hint) << c.typed;
    }
}

TEST_F(WorkspaceFormTest, ARefusedNameKeepsTheHostsSaveUncalledAndTheNextKeystrokeTakesTheErrorAway) {
    rig.addWorkspace("Mail");
    WorkspaceForm& form = threeApps();
    form.name.set("mail");
    // "mail" clashes with the global "Mail" regardless of case. The press therefore ends at the
    // name check: the workspace count stays at one and the window is not dismissed.
    form.savePressed();
    EXPECT_EQ(rig.service().workspaces->size(), 1u);
    EXPECT_EQ(rig.dismissals, 0);
    EXPECT_EQ(*form.nameError, WorkspaceService::nameTakenMessage(false));
    // Setting the name is enough to remove the error; validateName is not called again here.
    form.name.set("mail2");
    EXPECT_FALSE(form.nameError->has_value());
    EXPECT_EQ(form.saveTitle(), "Save Workspace");
    EXPECT_EQ(rig.log().entries(WorkspaceForm::serviceName).front(), "[general] Save button pressed");
}

TEST_F(WorkspaceFormTest, SaveIsDisabledByAnEmptyNameOrByAListWithNothingSelected) {
    struct Case {
        std::string name;
        bool emptyList;
        int selected;  // of three; -1 for an empty list
        bool disabled;
    };
    // Two cases are easy to misread. A name of two blanks leaves the button on, since the button
    // looks at the text as typed, and the refusal comes from the name check on saving. "Desk" with
    // an empty list can also be saved: having nothing selected disables the button only when there
    // are rows to select.
    const std::vector<Case> cases{
        {"", false, 3, true},  {"", true, -1, true},   {"  ", false, 3, false}, {"Desk", true, -1, false},
        {"Desk", false, 0, true}, {"Desk", false, 1, false}, {"Desk", false, 3, false},
    };
    for (const Case& c : cases) {
        if (c.emptyList) {
            rig.openSave({editorWindow(EditorRig::ownID)});
        } else {
            threeApps();
        }
        WorkspaceForm& form = rig.form();
        form.name.set(c.name);
        // Rows start out selected, so the selection is cleared first and then the first few rows
        // are switched on. With -1 the loop does not run at all.
        form.deselectAll();
        for (int i = 0; i < c.selected; ++i) form.setSelected(static_cast<std::size_t>(i), true);
        EXPECT_EQ(form.isSaveDisabled(), c.disabled) << "'" << c.name << "' " << c.selected;
        // Return reaches the form even while the button is off: it saves no more than the button.
        form.savePressed();
        // The condition covers both ways to save nothing: a disabled save, and the blank name that
        // passes the button but fails the check.
        EXPECT_EQ(rig.service().workspaces->size(), c.disabled || c.name == "  " ? 0u : 1u) << c.name;
        // Removes what the case saved. Otherwise the next "Desk" would clash with the previous
        // one, and the count above would include workspaces from earlier cases.
        rig.service().workspaces.set({});
    }
}

TEST_F(WorkspaceFormTest, SelectAllDeselectAllSwitchesAndRowClicksKeepTheCountAndSayWhatTheyDid) {
    WorkspaceForm& form = threeApps();
    form.deselectAll();
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(*form.selectedCount, 0);
    // setSelected puts a row into a given state, while rowClicked flips it. The count runs 0, 1
    // with Editor, 2 with Notes, 1 after the second click on Notes, and 3 after selecting
    // everything.
    form.setSelected(1, true);
    EXPECT_EQ(*form.selectedCount, 1);
    form.rowClicked(2);
    EXPECT_EQ(selection(), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(form.selectionSummary(), "Selected: 2 of 3 apps");
    form.rowClicked(2);
    form.setSelected(7, true);  // no such row
    form.selectAll();
    EXPECT_EQ(*form.selectedCount, 3);
    // The whole list of lines is compared, so this also proves that the call for row 7 logged
    // nothing. Each line carries the count after its change, not before it.
    EXPECT_EQ(rig.log().entries(WorkspaceForm::serviceName),
              (std::vector<std::string>{
                  "[userInterface] Deselect All pressed: 0 apps selected",
                  "[userInterface] Toggle changed for Editor: true, Selected count: 1",
                  "[userInterface] Row tapped for Notes: true, Selected count: 2",
                  "[userInterface] Row tapped for Notes: false, Selected count: 1",
                  "[userInterface] Select All pressed: 3 apps selected",
              }));
}

TEST_F(WorkspaceFormTest, TypingADeeplinkChangesOnlyItsWindowAndLogsItWithoutItsQuery) {
    rig.openSave({editorWindow("org.example.Notes", 0), editorWindow("org.example.Notes", 1),
                  editorWindow(std::nullopt, 4)});
    WorkspaceForm& form = rig.form();
    // The two Notes windows share a bundle ID, so the link has to be stored by row: row 1 changes
    // and row 0 stays empty. The window without a bundle ID sorts last and becomes row 2.
    form.setDeeplink(1, " https://meet.example/room?pwd=secret ");
    form.setDeeplink(2, "ls");
    EXPECT_EQ(*(*form.appItems)[0]->deeplink, "");
    EXPECT_EQ(*(*form.appItems)[1]->deeplink, " https://meet.example/room?pwd=secret ");
    const auto lines = rig.log().linesContaining("🔗 DeeplinkTextField SET: ");
    ASSERT_EQ(lines.size(), 2u);
    // The field keeps the text exactly as typed, with its blanks and query, while the log cuts it
    // at the question mark. The leading blank survives in the line, and the trailing one goes with
    // the query.
    EXPECT_NE(lines[0].find("[WorkspaceFormView] [userInterface] 🔗 DeeplinkTextField SET: app=Notes "
                            "bundleID=org.example.Notes windowIndex=1 value=' https://meet.example/room'"),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[0].find("secret"), std::string::npos);
    EXPECT_NE(lines[1].find("app=Unknown App bundleID=nil windowIndex=4 value='ls'"), std::string::npos) << lines[1];
}

TEST_F(WorkspaceFormTest, ClosingAWindowInThePreviewDeselectsTheFirstSelectedWindowOfThatAppAtThatPlace) {
    const Rect place(0.2, 0.3, 0.4, 0.4);
    rig.openSave({editorWindow("org.example.Notes", 0, place), editorWindow("org.example.Notes", 1, place),
                  editorWindow("org.example.Notes", 2, Rect(0.2, 0.3, 0.9, 0.9)),
                  editorWindow("org.example.Browser", 0, place)});
    WorkspaceForm& form = rig.form();
    // The list: Browser, then Notes by place: #0 and #1 at (0.2, 0.3) and #2 there too, larger.
    form.setSelected(1, false);
    // Only the app and the top left corner agree with the rows; the index 9 and the size 0.1 by
    // 0.1 match none of them. Row 1 has the same corner but is already deselected, so row 2 is
    // taken. Row 3 also fits and stays selected, because one close removes one window. The count
    // goes from 4 to 3 by hand and to 2 by the close.
    const WindowInfo closed = editorWindow("org.example.Notes", 9, Rect(0.2, 0.3, 0.1, 0.1));
    form.closeFromPreview(closed);
    EXPECT_EQ(selection(), (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(*form.selectedCount, 2);
    EXPECT_EQ(form.previewWindowInfos().size(), 2u);
    EXPECT_TRUE(rig.log().contains("Window closed from preview: Notes, Selected count: 2"));

    // Without clearing the log, the line from the successful close would still be there and the
    // last check would fail.
    rig.log().clear();
    // Neither call finds a row. The first is 0.05 off in x from the Notes windows, and the second
    // has no bundle ID, so it does not match the Browser window, although that one is selected and
    // sits at the same place.
    form.closeFromPreview(editorWindow("org.example.Notes", 0, Rect(0.25, 0.3, 0.4, 0.4)));
    form.closeFromPreview(editorWindow(std::nullopt, 0, place));
    EXPECT_EQ(selection(), (std::vector<bool>{true, false, false, true}));
    EXPECT_FALSE(rig.log().contains("Window closed from preview"));
}

TEST_F(WorkspaceFormTest, TheMultiWindowNoteNamesEachAppOnceAtItsSecondSelectedWindow) {
    rig.openSave({editorWindow("org.example.Notes", 0), editorWindow("org.example.Notes", 1),
                  editorWindow("org.example.Notes", 2), editorWindow("org.example.Browser", 0),
                  editorWindow("org.example.Browser", 1), editorWindow(std::nullopt),
                  editorWindow(std::nullopt), editorWindow("org.example.Editor")});
    WorkspaceForm& form = rig.form();
    // Notes has three windows but is named once. The two windows without a bundle ID are not
    // counted as one app with several windows, and Editor has just one.
    EXPECT_EQ(form.multiWindowAppNames(), (std::vector<std::string>{"Browser", "Notes"}));
    EXPECT_EQ(form.multiWindowWarning(),
              (std::vector<std::string>{"Multiple Browser, Notes windows detected.",
                                        "Select the ones you want included in this layout.",
                                        "Multi-window restore is partially supported. Window positions may vary."}));
    // Row 0 is a Browser window because the list is sorted by name. One Browser window remains
    // selected, which no longer counts as several, so the app leaves the note.
    form.setSelected(0, false);  // a Browser window
    EXPECT_EQ(form.multiWindowAppNames(), (std::vector<std::string>{"Notes"}));
    form.deselectAll();
    EXPECT_FALSE(form.multiWindowWarning());
}

TEST_F(WorkspaceFormTest, TheSpaceMenuOffersGlobalFirstAndNeverTheBuiltInGlobalSpaceAgain) {
    const WorkspaceSpace zeta = rig.spaces.manager->addSpace("zeta");
    const WorkspaceSpace alpha = rig.spaces.manager->addSpace("Alpha");
    WorkspaceForm& form = threeApps();
    // Global stands for no space ID, the same empty value that selectedSpaceId takes. The named
    // spaces follow by name, not in the order they were added: zeta was created before Alpha.
    // Comparing the full list would also reveal a second global entry.
    EXPECT_EQ(form.spaceChoices(), (std::vector<SpaceChoice>{
                                       {std::nullopt, "Global"}, {alpha.id, "Alpha"}, {zeta.id, "zeta"}}));
}

TEST_F(WorkspaceFormTest, TheDisplayWarningShowsOnlyForAnEditedWorkspaceWhoseDisplaysChanged) {
    rig.criticalDisplayChange = true;
    // A new workspace has no saved arrangement to compare with, so the display change is ignored
    // and the preview gets no arrangement.
    threeApps();
    EXPECT_FALSE(rig.form().displayWarning());
    EXPECT_FALSE(rig.form().previewArrangement());
    Workspace saved = rig.addWorkspace("Desk");
    // The arrangement is put on the local copy, which is then handed to openEdit, so the form
    // takes it from the workspace it is given.
    saved.displayArrangement = rig.layout.captureCurrentDisplayArrangement();
    rig.openEdit(saved);
    EXPECT_TRUE(rig.form().displayWarning());
    EXPECT_EQ(rig.form().saveTitle(), "Save Changes");
    EXPECT_EQ(rig.form().previewArrangement()->displayFingerprints.size(), 2u);
    // The flag changes while the form is open and the warning goes away, so the answer is worked
    // out at each call and not fixed on opening.
    rig.criticalDisplayChange = false;
    EXPECT_FALSE(rig.form().displayWarning());
}

TEST_F(WorkspaceFormTest, TheExplanationFollowsTheCloseOtherAppsOption) {
    rig.openSave({}, true);
    WorkspaceForm& form = rig.form();
    EXPECT_EQ(form.explanation(),
              "Choose which apps define this space. All other apps will be closed when you activate it.");
    // The text is derived from the option each time it is asked for, so switching it in an open
    // form changes the explanation at once.
    form.closeNonWorkspaceWindows.set(false);
    EXPECT_EQ(form.explanation(), "Choose which apps to include. Only selected apps will be restored.");
}

TEST_F(WorkspaceFormTest, TheNameFieldTakesTheFocusAFractionOfASecondAfterShowingAndNotOnceTheFormIsGone) {
    WorkspaceForm& form = threeApps();
    // The two steps bracket the delay: nothing has happened at 0.34 seconds, and one request has
    // been made by 0.36.
    rig.scheduler().advance(fromSeconds(0.34));
    EXPECT_EQ(*form.nameFocusRequests, 0u);
    rig.scheduler().advance(fromSeconds(0.02));
    EXPECT_EQ(*form.nameFocusRequests, 1u);

    // The first focus has already run, so the form is told again that it is on screen, to leave
    // one pending when it is destroyed. There is nothing to compare afterwards; the test passes if
    // the late callback does not touch the destroyed form.
    rig.editor->cameOnScreen();
    rig.editor.reset();
    rig.scheduler().advance(fromSeconds(1));  // the pending focus finds the form gone
}

// The recorder of a new workspace compares with the chosen space's
// workspaces and the global ones; an edited one with its saved space's.
TEST_F(WorkspaceFormTest, ARecordedCombinationIsCheckedAgainstTheTargetSpaceAndAClashGoesBackAndIsNamed) {
    const WorkspaceSpace work = rig.spaces.manager->addSpace("Work");
    const WorkspaceSpace home = rig.spaces.manager->addSpace("Home");
    rig.addWorkspace("Mail", std::nullopt, editorKeyJ);
    rig.addWorkspace("Code", work.id, editorKeyK);
    const Workspace photos = rig.addWorkspace("Photos", home.id, editorKeyL);
    struct Case {
        bool editPhotos;
        std::optional<Uuid> chosen;
        Shortcut candidate;
        std::optional<std::string> owner;
    };
    // With no space chosen, the combination of Code in Work is refused as well, since a global
    // workspace is active in every space and would meet it there. With Home chosen the same
    // combination is free, because Work and Home are separate named spaces. The last case records
    // the combination Photos already has, which is no clash with itself.
    const std::vector<Case> cases{
        {false, std::nullopt, editorKeyK, "Code"},
        {false, work.id, editorKeyK, "Code"},
        {false, work.id, editorKeyJ, "Mail"},
        {false, home.id, editorKeyK, std::nullopt},
        // An edit checks against the space it was saved in, whatever is chosen now.
        {true, work.id, editorKeyK, std::nullopt},
        {true, home.id, editorKeyJ, "Mail"},
        {true, home.id, editorKeyL, std::nullopt},
    };
    for (const Case& c : cases) {
        // Several cases expect the same owner, so a conflict line left from an earlier case could
        // satisfy the check for a later one.
        rig.log().clear();
        if (c.editPhotos) {
            rig.openEdit(photos);
        } else {
            rig.openSave({editorWindow("org.example.Notes")});
        }
        WorkspaceForm& form = rig.form();
        form.selectedSpaceId.set(c.chosen);
        rig.record(c.candidate);
        // A refused recording falls back to what the recorder held before: the stored combination
        // for an edit, nothing for a new workspace.
        const std::optional<Shortcut> before = c.editPhotos ? std::optional(editorKeyL) : std::nullopt;
        EXPECT_EQ(rig.held(form.recorderName()), c.owner ? before : std::optional(c.candidate)) << c.owner.value_or("-");
        EXPECT_EQ(form.notice->has_value(), c.owner.has_value());
        if (c.owner) {
            EXPECT_NE(form.hint().text.find("workspace \u201C" + *c.owner + "\u201D"), std::string::npos)
                << form.hint().text;
            EXPECT_TRUE(rig.log().contains("[WorkspaceFormView] [shortcuts] 🎹 WORKSPACE SHORTCUT CONFLICT: Shortcut "
                                           "conflicts with workspace '" + *c.owner + "', resetting shortcut"));
        }
        // The fifth case records another combination for Photos, yet the sixth expects the
        // original one as its fallback. A recording that was not saved must therefore be gone once
        // the form is closed and opened again.
        rig.close();
    }
}

TEST_F(WorkspaceFormTest, TheRecordersLinesNameTheWindowsMode) {
    const Workspace desk = rig.addWorkspace("Desk");
    threeApps();
    rig.record(editorKeyJ);
    // Recording an empty value means clearing the shortcut. It still runs the full callback, with
    // its own middle line between the start and the completed lines.
    rig.record(std::nullopt);
    rig.openEdit(desk);
    rig.record(editorKeyK);
    EXPECT_EQ(rig.log().entries(WorkspaceForm::serviceName),
              (std::vector<std::string>{
                  "[shortcuts] 🎹 SHORTCUT CHANGE: Save space onChange callback triggered",
                  "[shortcuts] 🎹 SHORTCUT CHANGE: Save space - new shortcut recorded: Ctrl+Alt+Shift+J",
                  "[shortcuts] 🎹 SHORTCUT CHANGE: Save space onChange completed",
                  "[shortcuts] 🎹 SHORTCUT CHANGE: Save space onChange callback triggered",
                  "[shortcuts] 🎹 SHORTCUT CHANGE: Save space - shortcut cleared",
                  "[shortcuts] 🎹 SHORTCUT CHANGE: Save space onChange completed",
                  "[shortcuts] 🎹 SHORTCUT CHANGE: Edit space onChange callback triggered",
                  "[shortcuts] 🎹 SHORTCUT CHANGE: Edit space - new shortcut recorded: Ctrl+Alt+Shift+K",
                  "[shortcuts] 🎹 SHORTCUT CHANGE: Edit space onChange completed",
              }));
    // An edit records under the workspace's own shortcut name, so the name has to come from its
    // ID.
    EXPECT_EQ(rig.form().recorderName(), ShortcutName::workspace(*desk.id));
}

// While a form for a named space shows, other named spaces' workspaces let
// go of their hot keys; their stored combinations stay, and global
// workspaces keep theirs, since they work in every space.
TEST_F(WorkspaceFormTest, OtherSpacesHotKeysAreLetGoWhileTheFormShowsAndTakenBackWhenItLeaves) {
    rig.registry().setEnabled(true);
    const WorkspaceSpace work = rig.spaces.manager->addSpace("Work");
    const WorkspaceSpace home = rig.spaces.manager->addSpace("Home");
    const Workspace mail = rig.addWorkspace("Mail", std::nullopt, editorKeyJ);
    const Workspace code = rig.addWorkspace("Code", work.id, editorKeyK);
    const Workspace photos = rig.addWorkspace("Photos", home.id, editorKeyL);
    for (const Workspace& w : {mail, code, photos}) rig.bind(ShortcutName::workspace(*w.id));
    // Lists the workspaces whose hot keys respond at the moment, in the fixed order Mail, Code,
    // Photos. This is separate from the stored combination, which rig.held reads and which must
    // survive being held back.
    const auto liveNames = [&] {
        std::vector<std::string> names;
        for (const Workspace& w : {mail, code, photos}) {
            if (rig.live(ShortcutName::workspace(*w.id))) names.push_back(w.name);
        }
        return names;
    };
    using Names = std::vector<std::string>;

    // The active space is set before opening, because a new form starts in it. With Work active,
    // Photos from Home is the one to let go.
    rig.spaces.workspaceService->setActiveSpaceId(work.id);
    rig.openSave({editorWindow("org.example.Notes")});
    EXPECT_EQ(liveNames(), (Names{"Mail", "Code"}));
    EXPECT_EQ(rig.held(ShortcutName::workspace(*photos.id)), editorKeyL);
    rig.editor->cameOnScreen();  // shown again: nothing twice
    EXPECT_EQ(rig.form().suspendedNames().size(), 1u);
    rig.close();
    EXPECT_EQ(liveNames(), (Names{"Mail", "Code", "Photos"}));

    // The global space held back nothing; an edit holds back by its saved space.
    rig.spaces.workspaceService->setActiveSpaceId(std::nullopt);
    rig.openSave({editorWindow("org.example.Notes")});
    EXPECT_EQ(liveNames(), (Names{"Mail", "Code", "Photos"}));
    rig.close();
    rig.openEdit(photos);
    // The active space is global here, yet Code is held back: the form goes by Home, where Photos
    // was saved.
    EXPECT_EQ(liveNames(), (Names{"Mail", "Photos"}));
    // Closed without a word of leaving the screen: the clean-up after the
    // close gives them back, and so does the form when it goes.
    std::exchange(rig.cleanUp, {})();
    EXPECT_EQ(liveNames(), (Names{"Mail", "Code", "Photos"}));
    rig.openEdit(photos);
    // Drops the clean-up without running it, so that destroying the form is the one thing left
    // that can give the hot key back.
    rig.cleanUp = {};
    rig.editor.reset();
    EXPECT_EQ(liveNames(), (Names{"Mail", "Code", "Photos"}));
}

// Two open windows hold one hot key back: the first to close must not take
// it again while the other still shows, and neither may undo the user's
// own switching off.
TEST_F(WorkspaceFormTest, AHotKeyTwoFormsHoldBackIsTakenAgainOnlyWhenBothAreGoneAndNeverWhenSwitchedOff) {
    rig.registry().setEnabled(true);
    const WorkspaceSpace work = rig.spaces.manager->addSpace("Work");
    const WorkspaceSpace home = rig.spaces.manager->addSpace("Home");
    const ShortcutName photos = ShortcutName::workspace(*rig.addWorkspace("Photos", home.id, editorKeyL).id);
    rig.bind(photos);
    rig.service().setActiveSpaceId(work.id);
    // The first round starts with the hot key on, the second with it switched off by the user
    // before either window opens. The same steps must end with it live in the first round and
    // still off in the second.
    for (const bool switchedOff : {false, true}) {
        if (switchedOff) rig.registry().disable(photos);
        // A second editor is built from the rig's parts beside the one the rig owns, so both work
        // on the same hot key. It lives inside the loop body and is gone before the next round
        // begins.
        WorkspaceEditor other(rig.parts(), {editorWindow("org.example.Browser")}, false);
        std::function<void()> otherCleanUp = other.cleanUpAfterClose();
        other.cameOnScreen();
        rig.openSave({editorWindow("org.example.Notes")});
        EXPECT_FALSE(rig.live(photos));
        rig.close();
        EXPECT_FALSE(rig.live(photos)) << "the other window still holds it back";
        other.leftScreen();
        // Leaving the screen has already released this window's hold, and the clean-up runs on top
        // of it, as in a normal close. Releasing twice must neither upset the result nor switch on
        // a hot key the user has turned off.
        otherCleanUp();
        EXPECT_EQ(rig.live(photos), !switchedOff);
    }
    // After both rounds the user's switch is the last thing keeping the hot key off. If a hold had
    // been left behind, enabling it would not make it live.
    rig.registry().enable(photos);
    EXPECT_TRUE(rig.live(photos));
}

}  // namespace
}  // namespace quorvale::testing
