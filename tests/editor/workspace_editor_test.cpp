// Tests the save and edit windows' work: what a save stores, Update Positions, cancelling and closing, the shortcut's way into the record, and renumbering.
#include "editor/workspace_editor.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "editor/editor_rig.h"

namespace quorvale::testing {
namespace {


using Deeplinks = std::map<std::string, std::string>;

// Width, height and y are fixed, so x alone tells the windows of one application apart once the
// editor has sorted and renumbered them.
WindowInfo at(std::optional<std::string> bundleID, std::int64_t index, double x) {
    return editorWindow(std::move(bundleID), index, Rect(x, 0.1, 0.3, 0.3));
}

// GoogleTest builds a new fixture, and with it a new rig, for every test. The loops inside a test
// run over one rig, so they reset the counters and captures they check themselves.
struct WorkspaceEditorTest : ::testing::Test {
    EditorRig rig;

    // The pairs follow the record's own window order, so comparing them checks the order as well
    // as the numbering. The x values compare exactly, which works while the editor passes frames
    // through and does not recompute them.
    std::vector<std::pair<double, std::int64_t>> placesAndIndices(const Workspace& workspace) {
        std::vector<std::pair<double, std::int64_t>> out;
        for (const WindowInfo& w : workspace.windowInfos) out.emplace_back(w.frame.x(), w.windowIndex);
        return out;
    }
    // Counts every refresh posted since `posted` was last cleared, not just those of the last
    // save. A test that changes the store first and wants only the save's own posts must clear the
    // list before it.
    std::size_t refreshes() const {
        return static_cast<std::size_t>(std::count(rig.spaces.posted.begin(), rig.spaces.posted.end(),
                                                   notification_names::refreshStatusMenu));
    }
};

// Runs twice: once with a recorded shortcut and both options on, once with neither. The second run
// shows that what was left out is stored as absent.
TEST_F(WorkspaceEditorTest, SavingStoresTheKeptWindowsTrimmedNameChosenSpaceOptionsDeeplinksAndRecordedShortcut) {
    const WorkspaceSpace work = rig.spaces.manager->addSpace("Work");
    rig.service().setActiveSpaceId(work.id);
    struct Case {
        std::optional<Shortcut> recorded;
        bool options;
    };
    for (const Case& c : {Case{editorKeyJ, true}, Case{std::nullopt, false}}) {
        // Both cases save a workspace named Desk through one rig, so the first one's record,
        // toasts, posts and registrations must go before the second, or the counts of one below
        // would run on.
        rig.service().workspaces.set({});
        rig.registered.clear();
        rig.tempAtRegistration.clear();
        rig.spaces.shownToasts.clear();
        rig.spaces.posted.clear();
        rig.dismissals = 0;
        WorkspaceEditor& editor = rig.openSave({at("org.example.Notes", 0, 0.1), at("org.example.Notes", 1, 0.2),
                                                at("org.example.Browser", 0, 0.1)},
                                               c.options);
        EXPECT_EQ(editor.windowTitle(), "Save Workspace");
        WorkspaceForm& form = editor.form();
        // Nobody chose this space in the form: a save window starts in the space that is active
        // when it opens.
        EXPECT_EQ(*form.selectedSpaceId, work.id);
        form.name.set(" Desk \n");
        form.skipLaunchMissingApps.set(c.options);
        // The form lists windows by application name, not in capture order: row 0 is Browser, row
        // 1 Notes #0, row 2 Notes #1. The blanks and the tab around this text must be gone from
        // the stored deeplink.
        form.setDeeplink(1, "  ~/notes/today\t");
        // A dropped window's deeplink is not stored for a window the workspace lacks.
        form.setDeeplink(2, "~/notes/old");
        form.setSelected(2, false);
        rig.record(c.recorded);
        form.savePressed();

        ASSERT_EQ(rig.service().workspaces->size(), 1u);
        const Workspace saved = rig.service().workspaces->front();
        ASSERT_TRUE(saved.id);
        EXPECT_EQ(saved.name, "Desk");
        // Notes #1 at 0.2 was deselected, which leaves one window of each application. Both have x
        // 0.1 and index 0, so these pairs cannot say which comes first; the bundle identifier
        // checked next does.
        EXPECT_EQ(placesAndIndices(saved), (std::vector<std::pair<double, std::int64_t>>{{0.1, 0}, {0.1, 0}}));
        EXPECT_EQ(saved.windowInfos[0].appBundleIdentifier, "org.example.Browser");
        EXPECT_EQ(saved.spaceId, work.id);
        // An option that is off is stored as no value at all, not as false.
        EXPECT_EQ(saved.closeNonWorkspaceWindows, c.options ? std::optional(true) : std::nullopt);
        EXPECT_EQ(saved.skipLaunchMissingApps, c.options ? std::optional(true) : std::nullopt);
        EXPECT_EQ(saved.appDeeplinks, (Deeplinks{{"org.example.Notes|0", "~/notes/today"}}));
        EXPECT_EQ(shortcutFromFields(saved.shortcutKeyCode, saved.shortcutModifiers), c.recorded);
        EXPECT_EQ(saved.displayArrangement->displayFingerprints.size(), 2u);
        EXPECT_FALSE(saved.folder);
        EXPECT_FALSE(saved.customLayout);
        // The registration read the recording before the temporary name was emptied.
        ASSERT_EQ(rig.registered.size(), 1u);
        // The registration is handed the record with the id under which it was stored, since the
        // shortcut is to be bound to that workspace.
        EXPECT_EQ(rig.registered[0].id, saved.id);
        EXPECT_EQ(rig.tempAtRegistration[0], c.recorded);
        EXPECT_FALSE(rig.held(ShortcutName::tempWorkspaceShortcut()));
        EXPECT_EQ(rig.toastMessages(), std::vector<std::string>{"Desk saved"});
        EXPECT_EQ(refreshes(), 1u);
        EXPECT_EQ(rig.dismissals, 1);
    }
}

// The first window opens while no space is active, and an empty space id stands for the global
// space. The second opens after Work became active, so it must start there.
TEST_F(WorkspaceEditorTest, TheSaveWindowStartsInTheActiveSpaceOrTheGlobalOneAndKeepsAChosenSpace) {
    const WorkspaceSpace work = rig.spaces.manager->addSpace("Work");
    const WorkspaceSpace home = rig.spaces.manager->addSpace("Home");
    rig.openSave({at("org.example.Notes", 0, 0.1)});
    EXPECT_FALSE(rig.form().selectedSpaceId->has_value());
    rig.service().setActiveSpaceId(work.id);
    rig.openSave({at("org.example.Notes", 0, 0.1)});
    EXPECT_EQ(*rig.form().selectedSpaceId, work.id);
    rig.form().selectedSpaceId.set(home.id);
    // Leaving and coming back on screen runs the window's appearance work again. Work is still the
    // active space, so a form that took its starting space anew each time would lose the choice of
    // Home.
    rig.editor->leftScreen();
    rig.editor->cameOnScreen();
    EXPECT_EQ(*rig.form().selectedSpaceId, home.id);
}

// The log is compared line by line and in order, so a line added, dropped or moved in the save
// path fails here and the expected list has to change with it.
TEST_F(WorkspaceEditorTest, SavingLogsTheDisplaysAndEachKeptWindowWithTheScreenHoldingItsStoredCentre) {
    Uuid display = rig.layout.uuidForDisplay(1);
    WindowInfo first = editorWindow("org.example.Notes", 0, Rect(0.25, 0.5, 0.5, 0.25));
    first.monitorID = display;
    first.isFullscreen = true;
    // The centre of this frame is (-4.5, -4.5), left of and above both displays, so no screen can
    // hold it. The first window's centre, (0.5, 0.625), falls on the first display. With no bundle
    // identifier and no monitor, this window also covers the two "unknown" lines.
    WindowInfo lost = editorWindow(std::nullopt, 0, Rect(-5, -5, 1, 1));
    rig.openSave({first, lost});
    rig.form().name.set("Desk");
    // Opening the window may log too; from here on the log holds what the save writes.
    rig.log().clear();
    rig.editor->save();
    const auto lines = rig.log().entries(WorkspaceEditor::saveServiceName);
    // The two displays stand side by side, hence vertical=false, and the second has a scale of 2,
    // hence hasRetina=true. The line about the view disappearing precedes the dismissal's because
    // the rig's dismissal takes the window off screen before it runs the completion.
    const std::vector<std::string> expected{
        "[workspaces] Saving workspace: vertical=false, hasRetina=true",
        "[windowPositioning] Saving workspace with 2 windows:",
        "[windowPositioning] Window 0:",
        "[windowPositioning]   - Frame: (0.25, 0.5, 0.5, 0.25)",
        "[windowPositioning]   - Frame details: x=0.25, y=0.5, width=0.5, height=0.25",
        "[windowPositioning]   - App: org.example.Notes",
        "[windowPositioning]   - Monitor ID: " + display.uuidString(),
        "[windowPositioning]   - Fullscreen: true",
        "[screenDetection]   - Screen frame: (0.0, 0.0, 1440.0, 900.0)",
        "[screenDetection]   - Screen visible frame: (0.0, 0.0, 1440.0, 875.0)",
        "[screenDetection]   - Screen number: 1",
        "[screenDetection]   - Screen backing scale factor: 1.0",
        "[windowPositioning] Window 1:",
        "[windowPositioning]   - Frame: (-5.0, -5.0, 1.0, 1.0)",
        "[windowPositioning]   - Frame details: x=-5.0, y=-5.0, width=1.0, height=1.0",
        "[windowPositioning]   - App: unknown",
        "[windowPositioning]   - Monitor ID: unknown",
        "[windowPositioning]   - Fullscreen: false",
        "[screenDetection]   - No screen found containing this window",
        "[shortcuts] Saving workspace without shortcut",
        "[workspaces] Captured display arrangement for workspace: 2 displays",
        "[workspaces] Workspace 'Desk' saved successfully with 2 windows",
        // The window closed by then.
        "[userInterface] View disappeared, temporary shortcut reset",
        "[workspaces] Save Workspace modal dismissed successfully",
    };
    EXPECT_EQ(lines, expected);
    // The entries compared above come without the warning sign, so the full line is fetched to
    // check that this message is logged with it.
    const auto lostLine = rig.log().linesContaining("No screen found containing this window");
    ASSERT_EQ(lostLine.size(), 1u);
    EXPECT_NE(lostLine[0].find("\u26A0\uFE0F"), std::string::npos) << lostLine[0];  // a warning
}

// Selection and deeplinks are carried over by different rules. Whether a row is selected follows
// its application, so a new window of a known application takes that application's state; a
// deeplink follows the application and the window index together, so it never moves to another
// window.
TEST_F(WorkspaceEditorTest, UpdatePositionsCarriesSelectionByAppAndDeeplinksByWindowIndexAndLogsItsBox) {
    rig.openSave({at("org.example.Notes", 0, 0.1), at("org.example.Notes", 1, 0.2), at("org.example.Browser", 0, 0.1)});
    WorkspaceForm& form = rig.form();
    form.setDeeplink(1, "zero");   // Notes #0
    form.setDeeplink(2, "one");    // Notes #1
    form.setSelected(0, false);    // Browser
    // Five windows are captured and four are listed, since the program's own window is filtered
    // out. Notes #0 is no longer there, while Notes #2 and Editor are new.
    rig.onScreen = {at("org.example.Notes", 1, 0.5), at("org.example.Notes", 2, 0.6), at("org.example.Browser", 0, 0.4),
                    at("org.example.Editor", 0, 0.1), at(EditorRig::ownID, 0, 0.1)};
    rig.log().clear();
    form.updatePositionsPressed();

    std::vector<std::string> rows;
    for (const auto& item : *form.appItems) {
        rows.push_back(appName(item->windowInfo, rig.catalogue) + " #" + std::to_string(item->windowInfo.windowIndex) +
                       (*item->isSelected ? " on '" : " off '") + *item->deeplink + "'");
    }
    // Browser stays off as it was, and Editor, unknown to the old list, starts selected. "one"
    // stays with Notes #1 although that window moved from 0.2 to 0.5; "zero" goes with the
    // vanished Notes #0 and is not handed to Notes #2.
    EXPECT_EQ(rows, (std::vector<std::string>{"Browser #0 off ''", "Editor #0 on ''", "Notes #1 on 'one'",
                                              "Notes #2 on ''"}));
    EXPECT_EQ(*form.selectedCount, 3);
    EXPECT_EQ(rig.toastMessages(), std::vector<std::string>{"Window positions updated"});
    // A save window captures the display arrangement when it saves, so updating positions takes
    // none. An edit window does it the other way round.
    EXPECT_EQ(rig.arrangementCaptures, 0);
    // The box's top edge is a corner and 73 strokes, built by a lambda that is called on the spot.
    const std::string top = "┌" + [] {
        std::string line;
        for (int i = 0; i < 73; ++i) line += "─";
        return line;
    }();
    // The corner takes several bytes in UTF-8, so it is cut off by its byte length; cutting a
    // single character would leave a broken sequence in front of the strokes.
    const std::string bottom = "└" + top.substr(std::string("┌").size());
    EXPECT_EQ(rig.log().entries(WorkspaceEditor::saveServiceName),
              (std::vector<std::string>{
                  "[workspaces] " + top,
                  "[workspaces] │ UPDATING WORKSPACE POSITIONS - STARTED",
                  "[workspaces] " + bottom,
                  "[workspaces] │ DISPLAY ARRANGEMENT:",
                  "[workspaces] │ - Total displays: 2",
                  "[workspaces] │ - Arrangement: Horizontal",
                  "[workspaces] │ - Has Retina displays: true",
                  "[workspaces] │ DISPLAY #0:",
                  "[workspaces] │ - Frame: (0.0, 0.0, 1440.0, 900.0)",
                  "[workspaces] │ - Visible Frame: (0.0, 0.0, 1440.0, 875.0)",
                  "[workspaces] │ - Scale Factor: 1.0",
                  "[workspaces] │ DISPLAY #1:",
                  "[workspaces] │ - Frame: (1440.0, 0.0, 1920.0, 1080.0)",
                  "[workspaces] │ - Visible Frame: (1440.0, 0.0, 1920.0, 1080.0)",
                  "[workspaces] │ - Scale Factor: 2.0",
                  "[workspaces] │ WINDOW CAPTURE:",
                  "[workspaces] │ - Windows after filtering: 4",
                  "[workspaces] " + top,
                  "[workspaces] │ UPDATING WORKSPACE POSITIONS - COMPLETED",
                  "[workspaces] │ - Updated with 4 windows, 3 selected",
                  "[workspaces] " + bottom,
              }));
    // The count goes by lead bytes: the corner and the strokes each begin with 0xE2 and hold it
    // nowhere else, so 1 + 73 gives 74.
    EXPECT_EQ(std::count(top.begin(), top.end(), '\xe2'), 74);  // 74 characters of three bytes each
}

// The three ways reach the clean-up by different paths. Cancel goes through the dismissal, which
// closes the window; the close button closes it without a dismissal; the last takes it off screen
// and never runs the close clean-up. Each must empty the temporary name, or the next save window
// would start with a combination nobody recorded in it.
TEST_F(WorkspaceEditorTest, CancelTheCloseButtonAndLeavingTheScreenStoreNothingAndEmptyTheTemporaryName) {
    for (const std::string way : {"cancel", "close button", "left screen"}) {
        rig.openSave({at("org.example.Notes", 0, 0.1)});
        rig.form().name.set("Desk");
        rig.record(editorKeyJ);
        rig.dismissals = 0;
        if (way == "cancel") {
            rig.form().cancelPressed();
            EXPECT_EQ(rig.dismissals, 1);
            EXPECT_TRUE(rig.log().contains("Cancel clicked, temporary shortcut reset"));
        } else if (way == "close button") {
            rig.close();
        } else {
            rig.editor->leftScreen();
        }
        EXPECT_FALSE(rig.held(ShortcutName::tempWorkspaceShortcut())) << way;
        EXPECT_TRUE(rig.service().workspaces->empty()) << way;
        EXPECT_TRUE(rig.registered.empty()) << way;
    }
}

// The recorder checked the space chosen then; the save checks the space
// chosen at the end, so that no two workspaces of one space share a key.
TEST_F(WorkspaceEditorTest, SavingRefusesACombinationTakenInTheFinallyChosenSpaceAndKeepsTheWindowOpen) {
    // Code holds K in Work and Photos holds L in Home. K is therefore free while Home is chosen
    // and taken once Work is, which lets the recorder accept what the save must refuse.
    const WorkspaceSpace work = rig.spaces.manager->addSpace("Work");
    const WorkspaceSpace home = rig.spaces.manager->addSpace("Home");
    rig.addWorkspace("Code", work.id, editorKeyK);
    const Workspace photos = rig.addWorkspace("Photos", home.id, editorKeyL);
    for (const bool edit : {false, true}) {
        rig.registered.clear();
        if (edit) {
            rig.openEdit(photos);
        } else {
            rig.openSave({at("org.example.Notes", 0, 0.1)});
            rig.form().selectedSpaceId.set(home.id);
            rig.form().name.set("Desk");
        }
        rig.record(editorKeyK);
        // If the recording were refused here already, the save's own check would not be tested at
        // all.
        ASSERT_FALSE(rig.form().notice->has_value());
        rig.form().selectedSpaceId.set(work.id);
        // `auto` makes a copy, so the list can be compared with what it was before the press.
        const auto before = rig.service().workspaces.get();
        rig.dismissals = 0;
        rig.form().savePressed();

        EXPECT_EQ(rig.dismissals, 0);
        EXPECT_EQ(rig.service().workspaces->size(), before.size());
        EXPECT_EQ(rig.stored(photos.id)->spaceId, home.id);
        // The refused combination does not stay in the registry. An edit gets its stored L back
        // under the workspace's own name, and a new workspace, which had none to return to, leaves
        // the temporary name empty.
        EXPECT_EQ(rig.held(rig.form().recorderName()), edit ? std::optional(editorKeyL) : std::nullopt);
        EXPECT_EQ(*rig.form().notice, std::string("Ctrl+Alt+Shift+K is used by the workspace \u201CCode\u201D.") +
                                          (edit ? " Kept Ctrl+Alt+Shift+L." : ""));
        EXPECT_TRUE(rig.registered.empty());

        // Saved again as it now stands, it goes through.
        rig.form().savePressed();
        // The refusal already replaced K, so the second press has nothing left to clash: Photos
        // moves to Work with L, and the new workspace is stored there without a shortcut.
        EXPECT_EQ(rig.dismissals, 1);
        const Workspace saved = edit ? *rig.stored(photos.id) : rig.service().workspaces->back();
        EXPECT_EQ(saved.spaceId, work.id);
        EXPECT_EQ(shortcutFromFields(saved.shortcutKeyCode, saved.shortcutModifiers),
                  edit ? std::optional(editorKeyL) : std::nullopt);
    }
}

TEST_F(WorkspaceEditorTest, AnEditRenumbersEachAppsKeptWindowsFromZeroAndMovesTheirDeeplinksAlong) {
    // Numbers are given in the order of the old indices. Notes 0, 2 and 5 become 0, 1 and 2, so
    // the window at 0.2 gets 0, the one at 0.3 gets 1 and the one at 0.1 gets 2. Browser's two
    // kept windows both had 4 and become 0 and 1 in list order.
    const Workspace workspace = rig.addWorkspace(
        "Desk", std::nullopt, std::nullopt,
        {at("org.example.Notes", 5, 0.1), at("org.example.Notes", 0, 0.2), at("org.example.Notes", 2, 0.3),
         at("org.example.Browser", 4, 0.1), at("org.example.Browser", 4, 0.2), at("org.example.Browser", 1, 0.3),
         at(std::nullopt, 7, 0.1)},
        Deeplinks{{"org.example.Notes|5", "five"}, {"org.example.Notes|0", "zero"}, {"org.example.Notes|2", "two"}});
    rig.openEdit(workspace);
    WorkspaceForm& form = rig.form();
    // The list: Browser x0.1, x0.2, x0.3, Notes x0.1, x0.2, x0.3, Unknown.
    form.setDeeplink(1, "https://b.example");
    // Dropped: its deeplink must not take the key its kept twin now has.
    form.setDeeplink(2, "https://dropped.example");
    form.setSelected(2, false);
    form.savePressed();

    const Workspace saved = *rig.stored(workspace.id);
    // Two windows stored under one index get numbers of their own; a window
    // without an application keeps its index.
    EXPECT_EQ(placesAndIndices(saved), (std::vector<std::pair<double, std::int64_t>>{
                                           {0.1, 0}, {0.2, 1}, {0.1, 2}, {0.2, 0}, {0.3, 1}, {0.1, 7}}));
    // Old and new keys overlap: "two" leaves Notes|2 for Notes|1 while "five" arrives at Notes|2.
    // Renaming the keys one after another in the same map could overwrite a deeplink that has not
    // moved yet. Browser|1 was the dropped window's old key and now belongs to the window at 0.2.
    EXPECT_EQ(saved.appDeeplinks, (Deeplinks{{"org.example.Browser|1", "https://b.example"},
                                             {"org.example.Notes|0", "zero"},
                                             {"org.example.Notes|1", "two"},
                                             {"org.example.Notes|2", "five"}}));
}

TEST_F(WorkspaceEditorTest, ADeeplinkUnderTheOlderBareKeyShowsForTheFirstWindowAndIsSavedUnderTheFullKey) {
    // The bare key names the application without an index. The window with index 0 is put second
    // on purpose, so that "first" is shown to mean the lowest index and not the top row.
    const Workspace workspace =
        rig.addWorkspace("Desk", std::nullopt, std::nullopt,
                         {at("org.example.Notes", 1, 0.1), at("org.example.Notes", 0, 0.2)},
                         Deeplinks{{"org.example.Notes", "~/legacy"}});
    rig.openEdit(workspace);
    std::vector<std::string> typed;
    for (const auto& item : *rig.form().appItems) typed.push_back(*item->deeplink);
    EXPECT_EQ(typed, (std::vector<std::string>{"", "~/legacy"}));
    rig.form().savePressed();
    // The whole map is compared, so the bare key must be gone once its text is stored under the
    // full one; left behind, it would be a second source for the same window.
    EXPECT_EQ(rig.stored(workspace.id)->appDeeplinks, (Deeplinks{{"org.example.Notes|0", "~/legacy"}}));
}

// The window opens on a copy; the store may change while it is open.
TEST_F(WorkspaceEditorTest, AnEditIsWrittenOverTheStoredRecordSoChangesMadeMeanwhileToWhatItDoesNotEditStay) {
    const WorkspaceSpace work = rig.spaces.manager->addSpace("Work");
    Workspace opened = rig.addWorkspace("Desk", work.id, editorKeyJ);
    // Taken from the layout manager directly and not through the editor's parts, so the rig's
    // capture counter stays at zero and any later count is the editor's own.
    opened.displayArrangement = rig.layout.captureCurrentDisplayArrangement();
    opened.closeNonWorkspaceWindows = true;
    rig.service().updateWorkspace(opened);
    // Before the window shows: options as stored then, name as opened.
    Workspace meanwhile = opened;
    meanwhile.name = "Renamed elsewhere";
    meanwhile.closeNonWorkspaceWindows.reset();
    meanwhile.skipLaunchMissingApps = true;
    meanwhile.customLayout = CustomLayout{Uuid::random(), "Mine", {Rect(0, 0, 1, 1)}};
    rig.service().updateWorkspace(meanwhile);
    rig.openEdit(opened);
    EXPECT_EQ(rig.editor->windowTitle(), "Edit Workspace");
    EXPECT_EQ(*rig.form().name, "Desk");
    EXPECT_EQ(*rig.form().selectedSpaceId, work.id);
    // The opened copy says the opposite of both options, so these values can only have come from
    // the store.
    EXPECT_FALSE(*rig.form().closeNonWorkspaceWindows);
    EXPECT_TRUE(*rig.form().skipLaunchMissingApps);
    // After it shows: a folder given elsewhere.
    rig.service().setFolderForWorkspaces("Projects", {*opened.id});
    rig.form().name.set(" Desk 2 ");
    rig.form().selectedSpaceId.set(std::nullopt);
    // The changes above are not the save's, so their posts must not count towards the one refresh
    // expected below.
    rig.spaces.posted.clear();
    rig.form().savePressed();

    const Workspace saved = *rig.stored(opened.id);
    EXPECT_EQ(saved.name, "Desk 2");
    EXPECT_EQ(saved.folder, "Projects");
    ASSERT_TRUE(saved.customLayout);
    EXPECT_EQ(saved.customLayout->name, "Mine");
    EXPECT_FALSE(saved.spaceId);
    EXPECT_FALSE(saved.closeNonWorkspaceWindows);
    EXPECT_EQ(saved.skipLaunchMissingApps, true);
    // Positions were not updated in this window, so the stored arrangement still describes the
    // displays the frames belong to. Capturing a new one at the save would pair old frames with
    // whatever displays are attached now.
    EXPECT_EQ(saved.displayArrangement->arrangementFingerprint, opened.displayArrangement->arrangementFingerprint);
    EXPECT_EQ(rig.arrangementCaptures, 0);
    EXPECT_EQ(rig.toastMessages(), std::vector<std::string>{"Desk 2 updated"});
    EXPECT_EQ(refreshes(), 1u);
}

// One workspace is edited twice: J is first replaced by K, then K is removed. For a workspace with
// an id the registry decides, so an empty entry there clears the shortcut fields of the record
// instead of leaving the old ones.
TEST_F(WorkspaceEditorTest, AnEditSavesTheShortcutTheRegistryHoldsForTheWorkspaceAndSaysWhereItLooked) {
    const Workspace desk = rig.addWorkspace("Desk", std::nullopt, editorKeyJ);
    for (const std::optional<Shortcut>& recorded : {std::optional(editorKeyK), std::optional<Shortcut>()}) {
        rig.log().clear();
        // Opened from the stored record each time, so the second round starts from the K that the
        // first one saved.
        rig.openEdit(*rig.stored(desk.id));
        rig.record(recorded);
        rig.form().savePressed();
        const Workspace saved = *rig.stored(desk.id);
        EXPECT_EQ(shortcutFromFields(saved.shortcutKeyCode, saved.shortcutModifiers), recorded);
        // Saved, the close leaves the registry as recorded.
        EXPECT_EQ(rig.held(ShortcutName::workspace(*desk.id)), recorded);
        const std::string name = "workspace_" + desk.id->uuidString();
        std::vector<std::string> expected{
            "[workspaces] [✗] Desk",
            "[workspaces] Processing workspace 'Desk' with ID " + desk.id->uuidString(),
            "[shortcuts] Looking for shortcut with name: " + name,
        };
        if (recorded) {
            // 40 is the key code that K's combination is built with, and 917504 is its Ctrl, Alt
            // and Shift modifiers combined into one number.
            expected.insert(expected.end(), {
                                                "[shortcuts] Found shortcut in registry: Ctrl+Alt+Shift+K",
                                                "[shortcuts] Saved shortcut - Key: 40, Modifiers: 917504",
                                                "[shortcuts] Converted to keyCode: 40, modifiers: 917504",
                                                "[shortcuts] Display string for shortcut: 'Ctrl+Alt+Shift+K'",
                                            });
        } else {
            expected.push_back("[shortcuts] No shortcut found in registry for " + name + ", shortcut data cleared");
        }
        expected.insert(expected.end(), {
                                            "[workspaces] Updating workspace in service",
                                            "[userInterface] Posting notification to refresh menu",
                                            "[userInterface] Refresh menu notification posted",
                                            "[userInterface] Attempting to close window after save",
                                            "[userInterface] Edit Workspace modal dismissed successfully",
                                        });
        EXPECT_EQ(rig.log().entries(WorkspaceEditor::editServiceName), expected);
    }
}

// A recording goes into the workspace's own registry name at once; only a
// save keeps it.
TEST_F(WorkspaceEditorTest, AnEditClosedWithoutSavingGivesTheWorkspacesShortcutEntryBackOrEmptiesItWhenTheWorkspaceIsGone) {
    struct Case {
        std::string way;
        std::optional<Shortcut> stored;
        std::optional<Shortcut> after;
    };
    // `after` is what the workspace's registry name must hold once the window is closed: the
    // stored combination if the record still exists, nothing if it had no shortcut or was deleted.
    const std::vector<Case> cases{
        {"cancel", editorKeyJ, editorKeyJ},
        {"close button", editorKeyJ, editorKeyJ},
        {"cancel", std::nullopt, std::nullopt},
        {"deleted meanwhile", editorKeyJ, std::nullopt},
    };
    for (const Case& c : cases) {
        const Workspace desk = rig.addWorkspace("Desk " + c.way, std::nullopt, c.stored);
        rig.openEdit(desk);
        rig.record(editorKeyK);
        EXPECT_EQ(rig.held(ShortcutName::workspace(*desk.id)), editorKeyK);
        if (c.way == "cancel") {
            rig.form().cancelPressed();
        } else if (c.way == "close button") {
            rig.close();
        } else {
            rig.service().deleteWorkspace(desk.id);
            // Puts the recording back whatever the deletion did to the entry, so that an empty
            // name afterwards is the work of the close and not of the deletion.
            rig.registry().setShortcut(editorKeyK, ShortcutName::workspace(*desk.id));
            rig.close();
        }
        EXPECT_EQ(rig.held(ShortcutName::workspace(*desk.id)), c.after) << c.way;
        // The deleted workspace has no record left to compare. For the others the recording must
        // not have reached the stored fields.
        if (const auto stillStored = rig.stored(desk.id)) {
            EXPECT_EQ(shortcutFromFields(stillStored->shortcutKeyCode, stillStored->shortcutModifiers), c.stored);
        }
        EXPECT_TRUE(rig.registered.empty()) << c.way;
    }
}

// The save must not bring a deleted workspace back, neither by adding it anew nor by writing it
// over the one that remains.
TEST_F(WorkspaceEditorTest, SavingAnEditOfAWorkspaceGoneMeanwhileShowsTheErrorStoresNothingAndStaysOpen) {
    const Workspace desk = rig.addWorkspace("Desk");
    const Workspace other = rig.addWorkspace("Other");
    rig.openEdit(desk);
    rig.service().deleteWorkspace(desk.id);
    rig.form().name.set("Desk 2");
    rig.form().savePressed();
    // The service's own message stands under the name, and the hint shows the same text. No toast
    // comes with it, unlike a save that succeeds.
    EXPECT_EQ(*rig.form().nameError, std::string(WorkspaceService::workspaceGoneMessage));
    EXPECT_EQ(rig.form().hint(), (NameRecorderHint{WorkspaceService::workspaceGoneMessage, true}));
    ASSERT_EQ(rig.service().workspaces->size(), 1u);
    EXPECT_EQ(rig.service().workspaces->front().name, other.name);
    EXPECT_EQ(rig.dismissals, 0);
    EXPECT_TRUE(rig.toastMessages().empty());
    EXPECT_TRUE(rig.registered.empty());
    // Nothing was cleared beforehand, so this covers the whole test: neither the refused save nor
    // the changes before it posted a refresh.
    EXPECT_EQ(refreshes(), 0u);
}

TEST_F(WorkspaceEditorTest, AWorkspaceWithoutAnIdIsEditedWithItsStoredShortcutFieldsAndNoRegistration) {
    Workspace legacy;
    legacy.name = "Old";
    legacy.windowInfos = {at("org.example.Notes", 0, 0.1)};
    // Fills only the record. The registry knows nothing of J, so the saved fields below can have
    // come from nowhere else.
    setShortcutFields(legacy, editorKeyJ);
    rig.service().addWorkspace(legacy);
    rig.openEdit(legacy);
    // Without an id no registry name of its own can be formed, so the recorder falls back to the
    // temporary one. That name is empty here, and the save must not take this for a removed
    // shortcut: J stays in the record.
    EXPECT_EQ(rig.form().recorderName(), ShortcutName::tempWorkspaceShortcut());
    rig.form().name.set("Older");
    rig.form().savePressed();
    ASSERT_EQ(rig.service().workspaces->size(), 1u);
    const Workspace saved = rig.service().workspaces->front();
    EXPECT_EQ(saved.name, "Older");
    EXPECT_EQ(shortcutFromFields(saved.shortcutKeyCode, saved.shortcutModifiers), editorKeyJ);
    EXPECT_TRUE(rig.registered.empty());
    EXPECT_EQ(rig.dismissals, 1);
    EXPECT_FALSE(rig.log().contains("Looking for shortcut"));
}

// An older store's records have no id: the one edited is still itself, so
// its own name is free to it, and another record's name is not.
TEST_F(WorkspaceEditorTest, AWorkspaceWithoutAnIdSavesUnderItsOwnNameAndStillClashesWithAnothers) {
    Workspace first;
    first.name = "Old";
    first.windowInfos = {at("org.example.Notes", 0, 0.1)};
    // A copy that differs only in its name. Neither record has an id, so an editor matching on the
    // id alone would find `first` when it looks for `second`.
    Workspace second = first;
    second.name = "Older";
    rig.service().addWorkspace(first);
    rig.service().addWorkspace(second);
    rig.addWorkspace("Mail");

    rig.openEdit(second);
    // "old" differs from the first record's name in case, and " MAIL" in case and a leading blank.
    // Both count as taken, so names are compared trimmed and without regard to case.
    for (const std::string taken : {"old", " MAIL"}) {
        rig.form().name.set(taken);
        rig.form().savePressed();
        EXPECT_EQ(*rig.form().nameError, std::string(WorkspaceService::nameTakenMessage(false))) << taken;
        EXPECT_EQ(rig.dismissals, 0) << taken;
    }
    rig.form().name.set("Older");
    rig.form().skipLaunchMissingApps.set(true);
    rig.form().savePressed();
    // The error of the refused attempts must go once a save succeeds.
    EXPECT_EQ(*rig.form().nameError, std::nullopt);
    EXPECT_EQ(rig.dismissals, 1);
    const std::vector<Workspace>& stored = rig.service().workspaces.get();
    ASSERT_EQ(stored.size(), 3u);
    // Written over itself, not over the first record without an id.
    EXPECT_EQ(stored[0].name, "Old");
    // The option was changed along with the save so that a write to the wrong record would show
    // here, even though the name stays the same.
    EXPECT_FALSE(stored[0].skipLaunchMissingApps.has_value());
    EXPECT_EQ(stored[1].name, "Older");
    EXPECT_EQ(stored[1].skipLaunchMissingApps, true);
    EXPECT_FALSE(stored[1].id.has_value());
}

// The record starts without a display arrangement, so the one found at the end must have been
// captured by this window.
TEST_F(WorkspaceEditorTest, AnEditsUpdatePositionsTakesTheFreshWindowsAndTheDisplaysTheyWereCapturedOn) {
    const Workspace desk = rig.addWorkspace("Desk", std::nullopt, std::nullopt,
                                            {at("org.example.Notes", 0, 0.1), at("org.example.Browser", 0, 0.1)},
                                            Deeplinks{{"org.example.Notes|0", "~/a"}});
    rig.openEdit(desk);
    rig.form().setSelected(0, false);  // Browser
    rig.onScreen = {at("org.example.Notes", 0, 0.7), at("org.example.Browser", 0, 0.6), at("org.example.Editor", 0, 0.5)};
    rig.form().updatePositionsPressed();
    // Browser keeps its deselected state, and the new Editor window joins Notes as selected, which
    // makes two of three.
    EXPECT_EQ(*rig.form().selectedCount, 2);
    EXPECT_TRUE(rig.log().contains("[EditWorkspaceView] [workspaces] Updated positions with 3 windows, 2 selected"));
    EXPECT_EQ(rig.toastMessages(), std::vector<std::string>{"Window positions updated"});
    rig.form().savePressed();

    const Workspace saved = *rig.stored(desk.id);
    // Editor comes before Notes because the windows are stored in the list's order by application
    // name. Both frames are the fresh ones, and the deeplink stays with Notes #0 although it moved
    // from 0.1 to 0.7.
    EXPECT_EQ(placesAndIndices(saved), (std::vector<std::pair<double, std::int64_t>>{{0.5, 0}, {0.7, 0}}));
    EXPECT_EQ(saved.appDeeplinks, (Deeplinks{{"org.example.Notes|0", "~/a"}}));
    // One capture for the update and none for the save. Frames are fractions of a display, so they
    // have to be stored with the displays present when they were taken.
    EXPECT_EQ(rig.arrangementCaptures, 1);
    EXPECT_EQ(saved.displayArrangement->displayFingerprints.size(), 2u);
}

}  // namespace
}  // namespace quorvale::testing
