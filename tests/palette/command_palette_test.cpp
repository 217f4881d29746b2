// Tests of the command palette: search, positions, keys, confirm per kind, clone, delete and the footer.
#include "palette/command_palette.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "palette/palette_rig.h"
#include "platform/notification_names.h"
#include "platform/text.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_name.h"

namespace quorvale {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::PaletteRig;

// Titles come out in the order of the items, so one matcher on the result checks both which rows
// are listed and how they are sorted.
std::vector<std::string> titles(const std::vector<PaletteItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(paletteItemTitle(item));
    return out;
}

// Items holding another alternative of the variant are passed over, so an expectation on actions
// does not depend on which spaces, workspaces or layouts the search also keeps.
std::vector<std::string> actionTitles(const std::vector<PaletteItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) {
        if (std::holds_alternative<PaletteAction>(item)) out.push_back(paletteItemTitle(item));
    }
    return out;
}

// The order is part of the expectation: the empty search is compared element by element with these
// titles followed by allAppActions. The 21 entries here and the five there also enter the position
// sum in the wrap-around test, so a new action has to be counted there too.
const std::vector<std::string> allWindowActions{
    "Left Half",          "Right Half",         "Top Half",          "Bottom Half",       "Top Left Quarter",
    "Top Right Quarter",  "Bottom Left Quarter", "Bottom Right Quarter", "Left Third",     "Center Third",
    "Right Third",        "Left Two Thirds",    "Center Two Thirds", "Right Two Thirds",  "Top Third",
    "Center Vertical Third", "Bottom Third",    "Fullscreen",        "Center",            "Next Display",
    "Previous Display"};
const std::vector<std::string> allAppActions{"New Space", "New Workspace", "New Layout", "Check for Updates",
                                             "Quit Quorvale"};

// Setting this state replaces the whole palette state, so every field but the index returns to its
// default, an open panel included. The index is not checked, which lets tests place the highlight
// outside the list.
PaletteState highlighted(int index) {
    PaletteState state;
    state.selectedIndex = index;
    return state;
}

// GoogleTest builds a new fixture for each test, so stores, counters and clock start afresh.
// Records may be added before or after rig.open(), because the palette reads the stores as they
// change. A reference taken from open() must not be used once an action has made the rig drop its
// palette; tests that go on after a confirm check rig.palette first or look only at the rig.
struct PaletteTest : ::testing::Test {
    PaletteRig rig;
};

TEST_F(PaletteTest, SearchKeepsTheRowsWhoseNamesContainTheTextAsTyped) {
    struct Case {
        const char* search;
        std::vector<std::string> actions;
    };
    // The text may stand anywhere in the title and its case does not count: "half" and "HALF" both
    // keep the four halves, and "quorvale" finds the second word of "Quit Quorvale".
    const Case cases[] = {
        {"half", {"Left Half", "Right Half", "Top Half", "Bottom Half"}},
        {"HALF", {"Left Half", "Right Half", "Top Half", "Bottom Half"}},
        // Keys are not searched.
        {"moveToNext", {}},
        {"next", {"Next Display"}},
        {"quorvale", {"Quit Quorvale"}},
    };
    CommandPalette& palette = rig.open();
    for (const Case& c : cases) {
        palette.setSearchText(c.search);
        EXPECT_THAT(actionTitles(palette.allItems()), ElementsAreArray(c.actions)) << c.search;
    }
}

TEST_F(PaletteTest, ABlankIsSearchedForLikeAnyOtherCharacter) {
    rig.addWorkspace("Deep Work");
    rig.addWorkspace("Mail");
    CommandPalette& palette = rig.open();
    // The blank is neither trimmed nor taken for an empty search, which would list everything.
    // Titles of two words contain it and stay, while one-word titles such as "Center" and "Mail"
    // drop out.
    palette.setSearchText(" ");
    const auto kept = titles(palette.allItems());
    EXPECT_THAT(kept, ::testing::Contains("Left Half"));
    EXPECT_THAT(kept, ::testing::Contains("Deep Work"));
    for (const char* gone : {"Center", "Fullscreen", "Mail"}) EXPECT_THAT(kept, ::testing::Not(::testing::Contains(gone)));
}

TEST_F(PaletteTest, LettersBeyondAsciiFoldTheirCaseButKeepTheirAccents) {
    struct Case {
        const char* candidate;
        const char* search;
        bool kept;
    };
    // Full case folding turns ß into ss, so "Straße" and "STRASSE" both become "strasse"; lowering
    // letter by letter would not make them equal. The é of "Café" stays different from e, and two
    // blanks do not match one, since runs of blanks are not collapsed.
    for (const Case c : {Case{"Café Morning", "CAFÉ", true}, Case{"Café Morning", "cafe", false},
                         Case{"Straße", "STRASSE", true}, Case{"Left Half", "LEFT h", true},
                         Case{"Left Half", "left  half", false}}) {
        EXPECT_EQ(CommandPalette::matches(c.candidate, c.search), c.kept) << c.candidate << " / " << c.search;
    }
}

TEST_F(PaletteTest, AnEmptySearchListsSpacesWorkspacesLayoutsThenTheActionsInTableOrder) {
    const WorkspaceSpace home = rig.spaces->addSpace("Home");
    rig.addWorkspace("Mail");
    rig.addLayout("Split", "two columns");
    CommandPalette& palette = rig.open();
    // Global comes first although the test never adds it: it joins the list because Home exists.
    std::vector<std::string> expected{"Global", "Home", "Mail", "Split"};
    expected.insert(expected.end(), allWindowActions.begin(), allWindowActions.end());
    expected.insert(expected.end(), allAppActions.begin(), allAppActions.end());
    EXPECT_THAT(titles(palette.allItems()), ElementsAreArray(expected));
    // Four records take positions 0 to 3, so the first window action is at 4. A row id starts with
    // a prefix for its kind, "a-" for actions and "g-" for spaces, followed by the action's key or
    // the record's id.
    EXPECT_EQ(paletteItemId(palette.allItems()[4]), "a-leftHalf");
    EXPECT_EQ(paletteItemId(palette.allItems().back()), "a-quit");
    EXPECT_EQ(paletteItemId(palette.allItems()[1]), "g-" + home.id.uuidString());
}

TEST_F(PaletteTest, SpacesAreListedOnlyWhenTheUserHasOneOfTheirOwn) {
    CommandPalette& palette = rig.open();
    // The search stays the same for both checks. At first Global is held back although its name
    // matches; adding Home brings it into the list, while Home itself does not contain the text.
    palette.setSearchText("Global");
    EXPECT_TRUE(palette.filteredSpaces().empty());
    rig.spaces->addSpace("Home");
    EXPECT_THAT(titles(palette.allItems()), ElementsAre("Global"));
}

TEST_F(PaletteTest, ALayoutIsFoundByItsDescriptionToo) {
    rig.addLayout("Split", "two columns");
    rig.addLayout("Focus", "one window");
    CommandPalette& palette = rig.open();
    // The title "Split" does not contain the text, so the row can only come from "two columns",
    // matched in part and without regard to case.
    palette.setSearchText("COLUMN");
    EXPECT_THAT(titles(palette.allItems()), ElementsAre("Split"));
}

TEST_F(PaletteTest, NothingMatchingLeavesNoRowsNoSelectionAndTheEmptyText) {
    CommandPalette& palette = rig.open();
    // Without a search the actions fill the list, so there is no empty text to show.
    EXPECT_EQ(palette.emptyText(), std::nullopt);
    palette.setSearchText("zzz");
    EXPECT_TRUE(palette.allItems().empty());
    EXPECT_FALSE(palette.selectedItem());
    EXPECT_EQ(palette.emptyText(), "No results for \"zzz\"");
    // With no rows there is nothing to wrap around to, and a remainder by a row count of zero
    // would be undefined. The index has to stay at 0 and the panel closed.
    palette.navigateDown();
    palette.navigateUp();
    palette.openItemActions();
    EXPECT_EQ(palette.state->selectedIndex, 0);
    EXPECT_FALSE(palette.state->showingItemActions);
    // Return with nothing selected still closes the palette, and does so once.
    palette.confirm();
    EXPECT_EQ(rig.dismissals, 1);
}

TEST_F(PaletteTest, ASelectionOutsideTheListSelectsNothing) {
    CommandPalette& palette = rig.open();
    const int count = static_cast<int>(palette.allItems().size());
    // These are the nearest indexes outside the valid range, which runs from 0 to count - 1. Both
    // the item and the row id have to come back empty for them.
    for (const int index : {-1, count}) {
        palette.state.set(highlighted(index));
        EXPECT_FALSE(palette.selectedItem()) << index;
        EXPECT_FALSE(palette.selectedRowId()) << index;
    }
}

TEST_F(PaletteTest, EachPositionGivesItsOwnItemAndNothingOutsideTheList) {
    rig.spaces->addSpace("Home");
    rig.addWorkspace("Mail");
    rig.addLayout("Split");
    CommandPalette& palette = rig.open();
    // The letter drops Global, Mail and Split but keeps Home, which moves from position 1 to 0.
    // Positions must therefore be counted over the filtered rows and not over the stores.
    palette.setSearchText("e");
    const std::vector<PaletteItem> items = palette.allItems();
    ASSERT_GT(items.size(), 3u);
    // The loop goes one step beyond each end, so the first and last valid positions are tested
    // together with their invalid neighbours.
    for (int position = -1; position <= static_cast<int>(items.size()); ++position) {
        const std::optional<PaletteItem> item = palette.itemAt(position);
        if (position < 0 || position == static_cast<int>(items.size())) {
            EXPECT_FALSE(item) << position;
        } else {
            ASSERT_TRUE(item) << position;
            EXPECT_EQ(paletteItemId(*item), paletteItemId(items[static_cast<std::size_t>(position)])) << position;
        }
    }
}

TEST_F(PaletteTest, PositionsRunOnAcrossSectionsAndTheHighlightWrapsAround) {
    rig.spaces->addSpace("Home");
    rig.spaces->addSpace("Work");
    rig.addWorkspace("Mail");
    rig.addWorkspace("Code");
    rig.addLayout("Split");
    CommandPalette& palette = rig.open();
    // Global, Home and Work take positions 0 to 2, the two workspaces 3 and 4, so the only layout
    // is at 5 and the window actions begin at 6. Positions do not restart with each section.
    palette.state.set(highlighted(5));
    const auto sections = palette.sections();
    ASSERT_EQ(sections.size(), 5u);
    EXPECT_EQ(sections[2].title, "Layouts");
    EXPECT_EQ(sections[2].rows[0].position, 5);
    EXPECT_TRUE(sections[2].rows[0].isSelected);
    EXPECT_EQ(sections[3].rows[0].position, 6);
    // Five spaces and workspaces, one layout, 21 window actions and five app actions make 32 rows,
    // so the last position, counted from zero, is 31.
    EXPECT_EQ(sections[4].rows.back().position, 5 + 1 + 21 + 5 - 1);

    const int last = static_cast<int>(palette.allItems().size()) - 1;
    struct Move {
        int from;
        bool down;
        int to;
    };
    // The moves agree with a remainder by the row count. With 32 rows, down from 31 gives 0 and up
    // from 0 gives 31. From the stale index 32, down gives 33 mod 32 = 1 and up gives 31, so a
    // highlight left past the end finds its way back into the list.
    for (const Move m : {Move{last, true, 0}, Move{0, false, last}, Move{4, true, 5}, Move{last + 1, true, 1},
                         Move{last + 1, false, last}}) {
        palette.state.set(highlighted(m.from));
        m.down ? palette.navigateDown() : palette.navigateUp();
        EXPECT_EQ(palette.state->selectedIndex, m.to) << m.from << (m.down ? " down" : " up");
    }
}

TEST_F(PaletteTest, TheKeyNotificationsReachTheirOperations) {
    // The workspace gives row 0 entries of its own. Without it the first row would be a window
    // action, on which the panel does not open.
    rig.addWorkspace("Mail");
    CommandPalette& palette = rig.open();
    // The state is checked right after each post with nothing run in between, so the operations
    // have to happen during the post itself.
    rig.notifications().post(notification_names::paletteNavigateDown);
    EXPECT_EQ(palette.state->selectedIndex, 1);
    rig.notifications().post(notification_names::paletteNavigateUp);
    EXPECT_EQ(palette.state->selectedIndex, 0);
    rig.notifications().post(notification_names::paletteOpenItemActions);
    EXPECT_TRUE(palette.state->showingItemActions);
    // Escape goes back one level at a time: the first press closes only the panel, the second
    // closes the palette.
    rig.notifications().post(notification_names::paletteEscape);
    EXPECT_FALSE(palette.state->showingItemActions);
    rig.notifications().post(notification_names::paletteEscape);
    EXPECT_EQ(rig.dismissals, 1);
}

TEST_F(PaletteTest, ConfirmingASpaceSwitchesToItAndKeepsThePaletteOpen) {
    const WorkspaceSpace home = rig.spaces->addSpace("Home");
    rig.addWorkspace("Home mail", home.id);
    CommandPalette& palette = rig.open();
    // Global is at position 0 and Home at 1.
    palette.state.set(highlighted(1));
    palette.confirm();
    EXPECT_EQ(rig.workspaces->activeSpaceId.get(), home.id);
    // An assertion that ends the test is needed here, because the lines below go on using the
    // palette.
    ASSERT_TRUE(rig.palette);
    // The list now shows the workspaces of Home, yet the highlight stays on the space that was
    // confirmed, and only the active mark moves from Global to Home.
    EXPECT_EQ(palette.state->selectedIndex, 1);
    EXPECT_THAT(titles(palette.allItems()), ::testing::Contains("Home mail"));
    const auto sections = palette.sections();
    EXPECT_FALSE(sections[0].rows[0].isActive);
    EXPECT_TRUE(sections[0].rows[1].isActive);
}

TEST_F(PaletteTest, ConfirmingAWorkspaceAsksForARestoreTheUserChoseAndCloses) {
    const Workspace mail = rig.addWorkspace("Mail");
    // With no space of the user's own, Mail is row 0, where the highlight starts, so no navigation
    // is needed.
    rig.open().confirm();
    ASSERT_EQ(rig.restores.size(), 1u);
    EXPECT_EQ(rig.restores[0].first.id, mail.id);
    EXPECT_FALSE(rig.restores[0].second);
    EXPECT_EQ(rig.dismissals, 1);
}

TEST_F(PaletteTest, ConfirmingALayoutClosesAtOnceAndTheLayoutIsApplied) {
    rig.addLayout("Split");
    rig.open().confirm();
    // The dismissal is checked before anything is run, so closing does not wait for the layout to
    // be applied. The window is measured only after the queue has run, the layout service is idle
    // and the queue has run again.
    EXPECT_EQ(rig.dismissals, 1);
    rig.run();
    rig.layoutService->waitForIdle();
    rig.run();
    EXPECT_EQ(rig.editorWindow->screenFrame().width(), 720);
}

TEST_F(PaletteTest, AWindowActionRunsOnceThePreviousApplicationIsActiveAgain) {
    // The activation takes 0.6 seconds, so a check at 0.4 seconds falls while it is still under
    // way. The window may move only after the editor is in front; otherwise the action could reach
    // whichever window has the focus.
    rig.applications.activationDelay = fromSeconds(0.6);
    const Rect before = rig.editorWindow->screenFrame();
    CommandPalette& palette = rig.open();
    palette.setSearchText("left half");
    palette.confirm();
    EXPECT_EQ(rig.dismissals, 1);
    EXPECT_EQ(rig.applications.activations, 1);
    // Later than a fixed delay would have run, the window still waits.
    rig.advance(0.4);
    EXPECT_EQ(rig.editorWindow->screenFrame(), before);
    rig.run();
    EXPECT_EQ(rig.desk().desktop().applications.frontmostApplication()->pid, rig.editor->pid());
    EXPECT_EQ(rig.editorWindow->screenFrame(), Rect(0, 0, 720, 875));
}

TEST_F(PaletteTest, AWindowActionRunsAfterTheBoundWhenTheActivationNeverComes) {
    rig.applications.refuseActivation = true;
    rig.open().setSearchText("right half");
    rig.palette->confirm();
    // The first check falls 0.1 seconds before the limit and the second 0.1 seconds after it. The
    // action must not give up on the activation early, and must still run when the activation is
    // refused.
    rig.advance(CommandPalette::focusReturnLimit - 0.1);
    EXPECT_NE(rig.editorWindow->screenFrame(), Rect(720, 0, 720, 875));
    rig.advance(0.2);
    rig.run();
    EXPECT_EQ(rig.editorWindow->screenFrame(), Rect(720, 0, 720, 875));
}

TEST_F(PaletteTest, WithoutAPreviousApplicationOnlyTheActivationIsSkipped) {
    rig.previousIsEditor = false;
    rig.open().setSearchText("left half");
    rig.palette->confirm();
    EXPECT_EQ(rig.applications.activations, 0);
    // There is no activation to wait for, so the action runs after the plain actionDelay. The
    // small extra carries the clock just past it.
    rig.advance(CommandPalette::actionDelay + 0.01);
    rig.run();
    EXPECT_EQ(rig.editorWindow->screenFrame(), Rect(0, 0, 720, 875));
}

TEST_F(PaletteTest, AppActionsRunAtOnceAndLeaveTheClosingToTheHost) {
    struct Case {
        const char* search;
        int dismissals;
        int updateChecks;
        int quits;
        std::optional<PaletteExternalAction::Kind> request;
    };
    // Who closes the palette differs by action. The three creating actions only send a request and
    // count no dismissal, the update check closes the palette itself, and quitting does neither.
    // Each search leaves one row, which the starting highlight confirms.
    const Case cases[] = {
        {"New Space", 0, 0, 0, PaletteExternalAction::Kind::newSpace},
        {"New Workspace", 0, 0, 0, PaletteExternalAction::Kind::newWorkspace},
        {"New Layout", 0, 0, 0, PaletteExternalAction::Kind::newLayout},
        {"Check for Updates", 1, 1, 0, std::nullopt},
        {"Quit", 0, 0, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case needs its own rig, since the counters add up and a confirm may end the
        // palette.
        PaletteRig fresh;
        fresh.open().setSearchText(c.search);
        fresh.palette->confirm();
        EXPECT_EQ(fresh.dismissals, c.dismissals) << c.search;
        EXPECT_EQ(fresh.updateChecks, c.updateChecks) << c.search;
        EXPECT_EQ(fresh.quits, c.quits) << c.search;
        if (c.request) {
            ASSERT_EQ(fresh.requests.size(), 1u) << c.search;
            EXPECT_EQ(fresh.requests[0].kind, *c.request) << c.search;
        } else {
            EXPECT_TRUE(fresh.requests.empty()) << c.search;
        }
        // Unlike window actions, these do not bring the previous application to the front.
        EXPECT_EQ(fresh.applications.activations, 0) << c.search;
    }
}

TEST_F(PaletteTest, ItemActionsPerKindInOrderWithNewIdsEachTime) {
    const WorkspaceSpace home = rig.spaces->addSpace("Home");
    const Workspace mail = rig.addWorkspace("Mail");
    const CustomLayoutTemplate split = rig.addLayout("Split");
    CommandPalette& palette = rig.open();
    auto names = [&](const PaletteItem& item) {
        std::vector<std::string> out;
        for (const auto& a : palette.itemActions(item)) out.push_back(a.name);
        return out;
    };
    EXPECT_THAT(names(home), ElementsAre("Edit Space", "Delete Space"));
    EXPECT_THAT(names(mail), ElementsAre("Edit Workspace", "Clone Workspace", "Delete Workspace"));
    EXPECT_THAT(names(split), ElementsAre("Edit Layout", "Clone Layout", "Delete Layout"));
    // Window actions have no entries, which is why the panel cannot be opened on their rows.
    EXPECT_TRUE(palette.itemActions(palette.windowActions()[0]).empty());
    // Two calls for the same item give entries with different ids, so an id from one call cannot
    // be looked up in the result of another.
    EXPECT_NE(palette.itemActions(mail)[0].id, palette.itemActions(mail)[0].id);
    EXPECT_EQ(palette.itemActions(mail)[2].tint, PaletteItemActionTint::destructive);
    EXPECT_EQ(palette.itemActions(mail)[1].icon, "DocumentOnDocumentFilled");
}

TEST_F(PaletteTest, CommandKTogglesThePanelOnlyOnRowsWithEntriesAndOpensItAtTheFirstEntry) {
    rig.addWorkspace("Mail");
    CommandPalette& palette = rig.open();
    palette.openItemActions();
    // While the panel is open the arrow keys move within it. Up from entry 0 wraps to 2, the last
    // of the three workspace entries.
    palette.navigateUp();
    EXPECT_EQ(palette.state->itemActionIndex, 2);
    palette.openItemActions();
    EXPECT_FALSE(palette.state->showingItemActions);
    // Opening again starts at entry 0 and does not return to the 2 that was highlighted when the
    // panel closed.
    palette.openItemActions();
    EXPECT_TRUE(palette.state->showingItemActions);
    EXPECT_EQ(palette.state->itemActionIndex, 0);
    EXPECT_TRUE(palette.state->panelChangeAnimated);
    // Typing closes the panel, unanimated, and highlights the first row.
    palette.setSearchText("left");
    EXPECT_FALSE(palette.state->showingItemActions);
    EXPECT_FALSE(palette.state->panelChangeAnimated);
    // The highlighted row is now "Left Half", which has no entries, so the request is ignored.
    palette.openItemActions();
    EXPECT_FALSE(palette.state->showingItemActions);
}

TEST_F(PaletteTest, FooterHintsFollowTheModeAndTheHighlightedRow) {
    rig.addWorkspace("Mail");
    CommandPalette& palette = rig.open();
    // The keys in the desktop's words: the actions open on Ctrl+K, which the
    // panel answers, not on a key of another platform.
    const std::vector<PaletteHint> withActions{
        {"Return", "activate"}, {"Up/Down", "navigate"}, {"Ctrl+K", "actions"}, {"Esc", "close"}};
    const std::vector<PaletteHint> without{{"Return", "activate"}, {"Up/Down", "navigate"}, {"Esc", "close"}};
    const std::vector<PaletteHint> panel{{"Return", "activate"}, {"Up/Down", "navigate"}, {"Esc", "back"}};
    EXPECT_EQ(palette.footerHints(), withActions);
    palette.openItemActions();
    EXPECT_EQ(palette.footerHints(), panel);
    palette.escape();
    EXPECT_EQ(palette.footerHints(), withActions);
    // Row 1 is the first window action, so the hint for the actions goes away. An index outside
    // the list, 1000 below, gives the same hints as a row without entries.
    palette.navigateDown();
    EXPECT_EQ(palette.footerHints(), without);
    palette.state.set(highlighted(1000));
    EXPECT_EQ(palette.footerHints(), without);
}

TEST_F(PaletteTest, EditSendsTheRecordToTheHost) {
    const Workspace mail = rig.addWorkspace("Mail");
    CommandPalette& palette = rig.open();
    palette.openItemActions();
    // The panel opens on "Edit Workspace", so Return runs it. The rig drops its palette on the
    // request, and the reference must not be used after this line.
    palette.confirm();
    ASSERT_EQ(rig.requests.size(), 1u);
    EXPECT_EQ(rig.requests[0].kind, PaletteExternalAction::Kind::editWorkspace);
    EXPECT_EQ(rig.requests[0].workspace->id, mail.id);
    EXPECT_FALSE(rig.palette);
}

TEST_F(PaletteTest, CloningAWorkspaceKeepsItsContentFolderAndSkipOptionButNotItsShortcut) {
    // A name in another space is taken too: copies are named over every workspace.
    Workspace elsewhere;
    elsewhere.id = Uuid::random();
    elsewhere.name = "Work Copy";
    elsewhere.spaceId = rig.spaces->addSpace("Away").id;
    rig.workspaces->addWorkspace(elsewhere);
    Workspace source;
    source.id = Uuid::random();
    source.name = "Work";
    source.shortcutKeyCode = 18;
    source.shortcutModifiers = 0x100000;
    source.closeNonWorkspaceWindows = true;
    source.skipLaunchMissingApps = true;
    source.folder = "Jobs";
    const WorkspaceSpace home = rig.spaces->addSpace("Home");
    source.spaceId = home.id;
    source.appDeeplinks = std::map<std::string, std::string>{{"org.example.Editor|0", "editor://file"}};
    rig.workspaces->addWorkspace(source);
    CommandPalette& palette = rig.open();
    // The same source is passed twice, so the second copy gets a free name only if the store is
    // read anew and the first copy is already in it.
    palette.cloneWorkspace(source);
    palette.cloneWorkspace(source);
    const auto& list = rig.workspaces->workspaces.get();
    // The workspace in Away, the source and two copies make four. Copies are appended, so they are
    // at 2 and 3.
    ASSERT_EQ(list.size(), 4u);
    // Named as the Layouts page names copies: "Work Copy" is taken, then "Work Copy 2".
    EXPECT_EQ(list[2].name, "Work Copy 2");
    EXPECT_EQ(list[3].name, "Work Copy 3");
    for (const Workspace* copy : {&list[2], &list[3]}) {
        EXPECT_NE(copy->id, source.id);
        // Both fields of the shortcut are left out; otherwise several workspaces would carry the
        // same combination.
        EXPECT_FALSE(copy->shortcutKeyCode);
        EXPECT_FALSE(copy->shortcutModifiers);
        EXPECT_EQ(copy->skipLaunchMissingApps, true);
        EXPECT_EQ(copy->folder, "Jobs");
        EXPECT_EQ(copy->spaceId, home.id);
        EXPECT_EQ(copy->closeNonWorkspaceWindows, true);
        EXPECT_EQ(copy->appDeeplinks, source.appDeeplinks);
    }
    EXPECT_NE(list[2].id, list[3].id);
}

TEST_F(PaletteTest, CloningALayoutKeepsSpaceFolderPanesAndAppendsAndSaves) {
    CustomLayoutTemplate source = rig.addLayout("Split", "two columns");
    source.folder = "Daily";
    source.shortcutKeyCode = 18;
    source.shortcutModifiers = 0x100000;
    source.defaultTemplateKey = "halves";
    // The fields set above changed only the local record. The update brings the store into line
    // with it before it is cloned.
    rig.layouts.update(source);
    CommandPalette& palette = rig.open();
    palette.cloneCustomLayout(source);
    palette.cloneCustomLayout(source);
    const auto& list = rig.layouts.layouts.get();
    ASSERT_EQ(list.size(), 3u);
    // Named as the Layouts page names copies: the second one is numbered.
    EXPECT_EQ(list[1].name, "Split Copy");
    // The source is at 0 and the copies at 1 and 2, so the last element is the second copy.
    const CustomLayoutTemplate& copy = list.back();
    EXPECT_EQ(copy.name, "Split Copy 2");
    EXPECT_NE(copy.id, source.id);
    EXPECT_EQ(copy.folder, "Daily");
    EXPECT_EQ(copy.panes, source.panes);
    EXPECT_EQ(copy.templateDescription, "two columns");
    EXPECT_EQ(copy.defaultTemplateKey, "halves");
    EXPECT_FALSE(copy.shortcutKeyCode);
    // Saved: a store reading the same defaults finds the copy.
    CustomLayoutStore reread(rig.layoutDefaults, rig.registry, rig.log().service(), rig.folder);
    EXPECT_EQ(reread.layouts->size(), 3u);
}

TEST_F(PaletteTest, DeleteAsksFirstAndCancelChangesNothing) {
    const Workspace mail = rig.addWorkspace("Work");
    CommandPalette& palette = rig.open();
    // With no delete pending there is no name to put into the title.
    EXPECT_EQ(palette.deleteAlertTitle(), "Delete?");
    palette.openItemActions();
    // Up from the first entry wraps to the last one, "Delete Workspace".
    palette.navigateUp();
    palette.confirm();
    ASSERT_TRUE(palette.state->itemPendingDelete);
    EXPECT_EQ(palette.deleteAlertTitle(), "Delete \"Work\"?");
    EXPECT_EQ(palette.deleteAlertMessage(), "This action cannot be undone.");
    // Return ran the entry and closed the panel.
    EXPECT_FALSE(palette.state->showingItemActions);
    palette.cancelDelete();
    EXPECT_FALSE(palette.state->itemPendingDelete);
    // Asking and cancelling leave the record in the store and the palette open.
    EXPECT_EQ(rig.workspaces->workspaces->size(), 1u);
    EXPECT_EQ(rig.dismissals, 0);
}

TEST_F(PaletteTest, ConfirmedDeletesGoThroughTheOwnersAndClearTheShortcut) {
    const Workspace mail = rig.addWorkspace("Work");
    rig.workspaces->updateWorkspaceShortcut(*mail.id, 18, 0x100000);
    const CustomLayoutTemplate split = rig.addLayout("Split");
    rig.registry.setShortcut(Shortcut(19, 0x100000), ShortcutName::layout(split.id));
    CommandPalette& palette = rig.open();
    palette.openItemActions();
    // Entry 2 of a workspace is "Delete Workspace". It only sets the pending item; the record goes
    // when confirmDelete is called.
    palette.activateItemActionAt(2);
    // A click runs the entry and leaves the panel.
    EXPECT_TRUE(palette.state->showingItemActions);
    palette.confirmDelete();
    EXPECT_TRUE(rig.workspaces->workspaces->empty());
    EXPECT_FALSE(rig.registry.getShortcut(ShortcutName::workspace(*mail.id)));
    EXPECT_FALSE(palette.state->itemPendingDelete);
    EXPECT_FALSE(palette.state->showingItemActions);
    EXPECT_FALSE(palette.state->panelChangeAnimated);

    // A delete may also be requested straight for an item, without the panel. The layout's
    // shortcut has to leave the registry together with the layout.
    palette.requestDelete(split);
    palette.confirmDelete();
    EXPECT_TRUE(rig.layouts.layouts->empty());
    EXPECT_FALSE(rig.registry.getShortcut(ShortcutName::layout(split.id)));
}

TEST_F(PaletteTest, DeletingASpaceMovesItsRecordsAndTheGlobalSpaceStays) {
    const WorkspaceSpace home = rig.spaces->addSpace("Home");
    rig.addWorkspace("Home mail", home.id);
    CommandPalette& palette = rig.open();
    palette.requestDelete(home);
    EXPECT_EQ(palette.deleteAlertMessage(), "Its workspaces will be reassigned to the default space.");
    palette.confirmDelete();
    EXPECT_TRUE(rig.spaces->storedSpaces().empty());
    // A record without a space id belongs to the Global space, so clearing the id is how the
    // workspace is reassigned.
    EXPECT_EQ(rig.workspaces->workspaces->front().spaceId, std::nullopt);

    rig.spaces->addSpace("Work");
    // The request for the Global space is taken and then cleared on confirming, but nothing is
    // removed. The two spaces counted below are Global and Work.
    palette.requestDelete(rig.spaces->defaultFallbackSpace());
    palette.confirmDelete();
    EXPECT_EQ(rig.spaces->spaces().size(), 2u);
    EXPECT_FALSE(palette.state->itemPendingDelete);
}

TEST_F(PaletteTest, DeletingTheLastRowLeavesTheHighlightPastTheEndAndReturnCloses) {
    CommandPalette& palette = rig.open();
    const Workspace mail = rig.addWorkspace("Mail");
    palette.setSearchText("Mail");
    palette.requestDelete(mail);
    palette.confirmDelete();
    // The search has left one row, and it is gone. Index 0 now equals the row count, so it lies
    // past the end and selects nothing.
    EXPECT_EQ(palette.state->selectedIndex, 0);
    EXPECT_FALSE(palette.selectedItem());
    palette.confirm();
    EXPECT_EQ(rig.dismissals, 1);
}

TEST_F(PaletteTest, AWorkspaceWithoutIdKeepsOneRowIdAndGetsNoShortcut) {
    Workspace loose;
    loose.name = "Loose";
    rig.workspaces->addWorkspace(loose);
    CommandPalette& palette = rig.open();
    const auto first = palette.sections()[0].rows[0];
    EXPECT_EQ(first.rowId, palette.sections()[0].rows[0].rowId);
    // With no id to build on, the row gets a substitute that is the same on every call. One drawn
    // at random each time would keep the highlight from being matched to its row.
    EXPECT_EQ(first.rowId, "w-#0");
    EXPECT_EQ(palette.selectedRowId(), "w-#0");
    EXPECT_FALSE(first.shortcutText);
}

// A desktop that holds Ctrl+Alt+Left (its workspace switch) gets the press:
// neither the row nor the palette's key cap offers a combination that
// would not reach the program; those it holds still show.
TEST_F(PaletteTest, ACombinationAnotherProgramHoldsIsNotShownAsTheItemsShortcut) {
    const KeyCombination taken{123, modifier::control | modifier::option};
    rig.hotKeys.holdElsewhere(taken);
    rig.bind(ShortcutName::leftHalf(), ShortcutConverter::toShortcut(taken));
    rig.bind(ShortcutName::rightHalf(), Shortcut(124, modifier::control | modifier::option));
    rig.bind(ShortcutName::commandPalette(), ShortcutConverter::toShortcut(taken));
    CommandPalette& palette = rig.open();
    palette.setSearchText("half");

    std::map<std::string, std::optional<std::string>> shown;
    for (const auto& section : palette.sections()) {
        for (const auto& row : section.rows) shown[row.name] = row.shortcutText;
    }
    // This has to come before the lookup: operator[] inserts an empty value for an unknown key, so
    // the next expectation would also pass if the row were not listed at all.
    ASSERT_TRUE(shown.contains("Left Half"));
    EXPECT_EQ(shown["Left Half"], std::nullopt);
    EXPECT_EQ(shown["Right Half"], "Ctrl+Alt+Right");
    EXPECT_EQ(palette.paletteShortcutText(), std::nullopt);
}

TEST_F(PaletteTest, RowsCarryShortcutsAndTheGlobalBadgeOnlyBesideNamedSpaces) {
    rig.addWorkspace("Mail");
    rig.bind(ShortcutName::leftHalf(), Shortcut(4, 0x100000));
    CommandPalette& palette = rig.open();
    auto sections = palette.sections();
    // With no space of the user's own there is no spaces section, so the sections are workspaces,
    // window actions and app actions. Once Home is added, spaces come first and each of the others
    // moves up by one index.
    EXPECT_FALSE(sections[0].rows[0].badgeText);
    EXPECT_EQ(sections[1].rows[0].shortcutText, "Super+H");
    EXPECT_EQ(sections[1].rows[0].icon, "Command");
    EXPECT_EQ(sections[2].rows[0].icon, "MenuIcon");

    const WorkspaceSpace home = rig.spaces->addSpace("Home");
    sections = palette.sections();
    EXPECT_EQ(sections[1].title, "Workspaces");
    EXPECT_EQ(sections[1].rows[0].badgeText, "Global");
    EXPECT_FALSE(sections[1].rows[0].isOnNamedSpace);
    EXPECT_TRUE(sections[0].rows[0].isActive);
    rig.spaces->setActiveSpace(home.id);
    // The flag follows the active space: it was false while Global was active and turns true when
    // Home is, with no change to the workspace.
    EXPECT_TRUE(palette.sections()[1].rows[0].isOnNamedSpace);
}

TEST_F(PaletteTest, AShortcutChangedWhileThePaletteIsOpenShowsOnItsRowAtOnce) {
    const WorkspaceSpace home = rig.spaces->addSpace("Home");
    const Workspace mail = rig.addWorkspace("Mail");
    const CustomLayoutTemplate split = rig.addLayout("Split");
    CommandPalette& palette = rig.open();
    auto shortcutOnRow = [&palette](const std::string& rowId) -> std::optional<std::string> {
        for (const PaletteSectionModel& section : palette.sections()) {
            for (const PaletteRowModel& row : section.rows) {
                if (row.rowId == rowId) return row.shortcutText;
            }
        }
        // An empty result also means a row without a shortcut, so an unknown row id has to be
        // reported as a failure of its own.
        ADD_FAILURE() << "no row " << rowId;
        return std::nullopt;
    };
    const Shortcut shortcut(18, 0x100000);
    const std::optional<std::string> shown = ShortcutConverter::displayString(shortcut);
    // If the shortcut had no display text, the comparison below would pass for a row that shows
    // nothing.
    ASSERT_TRUE(shown);
    struct Case {
        std::string rowId;
        ShortcutName name;
    };
    const Case cases[] = {
        {"g-" + home.id.uuidString(), ShortcutName::space(home.id)},
        {"w-" + mail.id->uuidString(), ShortcutName::workspace(*mail.id)},
        {"cl-" + split.id.uuidString(), ShortcutName::layout(split.id)},
        {"a-leftHalf", ShortcutName::leftHalf()},
    };
    for (const Case& c : cases) {
        // The row is read once before the change, so a shortcut text kept from this read would
        // show up as stale in the next check.
        shortcutOnRow(c.rowId);
        rig.bind(c.name, shortcut);
        EXPECT_EQ(shortcutOnRow(c.rowId), shown) << c.rowId;
        // Removing the shortcut tests the way back and also frees the combination for the next
        // case, which binds the same one.
        rig.registry.setShortcut(std::nullopt, c.name);
        EXPECT_EQ(shortcutOnRow(c.rowId), std::nullopt) << c.rowId;
    }
}

TEST_F(PaletteTest, TheSameSearchSeesEachChangeOfTheStoresAtOnce) {
    const WorkspaceSpace travel = rig.spaces->addSpace("Travel");
    WorkspaceSpace home = rig.spaces->addSpace("Alpha Home");
    Workspace mail = rig.addWorkspace("Alpha Mail");
    CustomLayoutTemplate split = rig.addLayout("Alpha Split", "two columns");
    // The steps capture by reference, and later ones delete or use what earlier ones created, so
    // these records must outlive the single step.
    Workspace code, trip;
    CustomLayoutTemplate grid;
    WorkspaceSpace away;
    CommandPalette& palette = rig.open();
    palette.setSearchText("ALPHA");
    ASSERT_THAT(titles(palette.allItems()), ElementsAre("Alpha Home", "Alpha Mail", "Alpha Split"));

    struct Step {
        const char* change;
        std::function<void()> apply;
        std::vector<std::string> listed;
    };
    // Each step builds on the stores as the one before left them, so the order cannot be changed.
    // The search text is set only once, above; a list that were refreshed only on typing would
    // fail at the first step.
    const Step steps[] = {
        {"workspace added", [&] { code = rig.addWorkspace("Alpha Code"); },
         {"Alpha Home", "Alpha Mail", "Alpha Code", "Alpha Split"}},
        {"workspace renamed", [&] { mail.name = "Beta Mail"; rig.workspaces->updateWorkspace(mail); },
         {"Alpha Home", "Alpha Code", "Alpha Split"}},
        {"workspace deleted", [&] { rig.workspaces->deleteWorkspace(code.id); }, {"Alpha Home", "Alpha Split"}},
        {"layout added", [&] { grid = rig.addLayout("Alpha Grid"); }, {"Alpha Home", "Alpha Split", "Alpha Grid"}},
        {"layout renamed", [&] { split.name = "Beta Split"; split.templateDescription = "halves";
                                 rig.layouts.update(split); },
         {"Alpha Home", "Alpha Grid"}},
        {"layout deleted", [&] { rig.layouts.deleteLayouts({grid.id}); }, {"Alpha Home"}},
        // Spaces stay sorted by name.
        {"space added", [&] { away = rig.spaces->addSpace("Alpha Away"); }, {"Alpha Away", "Alpha Home"}},
        {"space renamed", [&] { home.name = "Beta Home"; rig.spaces->updateSpace(home); }, {"Alpha Away"}},
        {"space deleted", [&] { rig.spaces->deleteSpace(away.id); }, {}},
        {"workspace added to another space", [&] { trip = rig.addWorkspace("Alpha Trip", travel.id); }, {}},
        {"that space made active", [&] { rig.spaces->setActiveSpace(travel.id); }, {"Alpha Trip"}},
    };
    for (const Step& step : steps) {
        step.apply();
        EXPECT_THAT(titles(palette.allItems()), ElementsAreArray(step.listed)) << step.change;
        // The empty text must be there exactly when no row is listed, so it has to follow the
        // stores as well.
        EXPECT_EQ(palette.emptyText().has_value(), step.listed.empty()) << step.change;
    }
}

TEST_F(PaletteTest, ASwitchOfTheLocaleRefoldsTheNames) {
    // The locale is shared by the whole process. Restoring it in a destructor keeps later tests
    // unaffected even when an assertion leaves this one early.
    struct LocaleGuard {
        std::string saved = text::currentLocale();
        ~LocaleGuard() { text::setCurrentLocale(saved); }
    } guard;
    text::setCurrentLocale("en_US");
    rig.addWorkspace("IMAP Inbox");
    CommandPalette& palette = rig.open();
    palette.setSearchText("imap");
    EXPECT_THAT(titles(palette.allItems()), ElementsAre("IMAP Inbox"));
    // A Turkish capital I is the dotless one.
    text::setCurrentLocale("tr_TR");
    // Under Turkish rules "IMAP" folds to a word with a dotless first letter, while the typed
    // "imap" keeps its dotted one. Neither the search nor the store has changed, so names folded
    // under the old locale must not be used again.
    EXPECT_THAT(titles(palette.allItems()), ::testing::IsEmpty());
    // The two escaped bytes are the dotless i in UTF-8. The second escape ends before the m only
    // because m is not a hexadecimal digit.
    palette.setSearchText("\xC4\xB1map");  // ımap
    EXPECT_THAT(titles(palette.allItems()), ElementsAre("IMAP Inbox"));
}

TEST_F(PaletteTest, TheSearchFieldTakesTheFocusShortlyAfterShowing) {
    CommandPalette& palette = rig.open();
    palette.onAppear();
    EXPECT_FALSE(palette.state->searchFocused);
    // Advancing by exactly the delay is enough. Before that the field must not report the focus,
    // even though onAppear has been called.
    rig.advance(CommandPalette::focusDelay);
    EXPECT_TRUE(palette.state->searchFocused);
}

}  // namespace
}  // namespace quorvale
