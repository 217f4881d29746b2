// Tests of which window a request shows, reuses or replaces, of what a form's closing clears, and of the settings window's Escape.
#include "shell/window_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "shell/window_manager_rig.h"

namespace quorvale {
namespace {

using testing::WindowManagerRig;
using Kind = SecondaryWindowKind;

// Asks for a window of the kind; `n` tells one request's inputs from another's.
using Request = std::function<void(WindowManager&, int n)>;

// One row of the table that two tests below run over: how to ask for a kind of window, and what a
// second request for it must find. The three flags are separate facts: a window can still be held
// after its closing and yet not be shown again.
struct KindCase {
    Kind kind;
    // Called first with 1 and then with 2, so the inputs of the two requests can be told apart
    // through inputsOf where the kind carries any.
    Request request;
    // A second request while the first window is open: the same window
    // comes to the front (false: the open one is closed, a new one built).
    bool reusedWhileOpen;
    // A second request after the user closed the first window: the same
    // window shows again.
    bool reusedAfterClose;
    // The manager still holds a window the user closed.
    bool keptAfterClose;
};

// The other fields keep their defaults, so the name is what a test recognises the workspace by.
Workspace workspaceNamed(const std::string& name) {
    Workspace workspace;
    workspace.name = name;
    return workspace;
}

// The three booleans in a row follow the field order of KindCase: reused while open, reused after
// close, kept after close. They are positional and of one type, so swapping two fields there would
// still compile and quietly change the table. For newLayout, true, false, true means: an open form
// comes to the front, a closed one is still held by the manager, yet the next request builds a new
// form.
std::vector<KindCase> kindCases() {
    return {
        {Kind::settings, [](WindowManager& m, int) { m.showSettings(); }, true, true, true},
        {Kind::workspaceManager, [](WindowManager& m, int) { m.showWorkspaceManager(); }, true, true, true},
        {Kind::about, [](WindowManager& m, int) { m.showAbout(); }, true, true, true},
        {Kind::saveWorkspace, [](WindowManager& m, int n) { m.showSaveWorkspacePopup(std::vector<WindowInfo>(n), false); },
         true, false, false},
        {Kind::editWorkspace,
         [](WindowManager& m, int n) { m.showEditWorkspacePopup(workspaceNamed("Desk " + std::to_string(n))); }, true,
         false, false},
        {Kind::addSpace, [](WindowManager& m, int) { m.showAddSpacePopup(); }, true, false, false},
        {Kind::editSpace,
         [](WindowManager& m, int n) {
             // The number goes into the name, so an open form that took over the second request's
             // input would read "Space 2" instead of "Space 1".
             WorkspaceSpace space;
             space.name = "Space " + std::to_string(n);
             m.showEditSpacePopup(space);
         },
         true, false, false},
        {Kind::newLayout, [](WindowManager& m, int) { m.showAddLayoutPopup(); }, true, false, true},
        {Kind::editLayout,
         [](WindowManager& m, int n) {
             CustomLayoutTemplate layout;
             layout.name = "Layout " + std::to_string(n);
             m.showEditLayoutPopup(layout);
         },
         false, false, true},
        {Kind::onboarding, [](WindowManager& m, int) { m.showOnboarding(); }, false, false, false},
        {Kind::followBanner, [](WindowManager& m, int) { m.showFollowOnXBanner(); }, true, false, false},
    };
}

// What a request carried, as the form would show it.
std::string inputsOf(const WindowRequest& request) {
    // The first item present names the request. With none of them the window count is the text, so
    // a save request made with n = 2 gives "2 windows", and a kind that carries nothing, such as
    // addSpace, gives "0 windows".
    if (request.workspace) return request.workspace->name;
    if (request.space) return request.space->name;
    if (request.layout) return request.layout->name;
    return std::to_string(request.windowInfos.size()) + " windows";
}

// Every kind gets a rig of its own, so the number of built windows starts from zero and tells
// reuse (still 1) from replacement (2).
TEST(WindowManagerTest, ASecondRequestWhileTheWindowIsOpenReusesOrReplacesItByItsKind) {
    for (const KindCase& c : kindCases()) {
        // The assertions are the same for every row; the trace puts the window's title into a
        // failure so the kind can be found.
        SCOPED_TRACE(std::string(secondaryWindowTitle(c.kind)));
        WindowManagerRig rig;
        c.request(rig.manager, 1);
        // Work the request put on the scheduler gets 0.1 of simulated time to run before the
        // window is looked at.
        rig.scheduler().advance(0.1);
        // An ASSERT because built[0] is read next and would be out of bounds on an empty list. It
        // leaves the whole test, so the kinds after a failing one are not run.
        ASSERT_EQ(rig.factory.built.size(), 1u);
        const auto first = rig.factory.built[0];
        // The focus is taken away by hand. If the window is key afterwards, the second request
        // gave it the focus; for the banner the same reset shows that it did not.
        first->key = false;
        // Copied now, because the same window object is read again after the second request. A
        // save form must still say "1 windows" then, not "2 windows".
        const std::string firstInputs = inputsOf(first->request);
        const int presentedBefore = first->presentations;

        c.request(rig.manager, 2);
        rig.scheduler().advance(0.1);

        if (c.reusedWhileOpen) {
            EXPECT_EQ(rig.factory.built.size(), 1u);
            EXPECT_TRUE(first->visible);
            // The open form keeps what it was opened with.
            EXPECT_EQ(inputsOf(first->request), firstInputs);
            // Compares addresses: the manager must hold this very window, not one that merely
            // looks like it.
            EXPECT_EQ(rig.manager.window(c.kind), first.get());
            if (c.kind == Kind::followBanner) {
                // A banner on screen is left alone: no focus, no second slide.
                EXPECT_FALSE(first->key);
                EXPECT_EQ(first->presentations, presentedBefore);
            } else {
                EXPECT_TRUE(first->key) << "brought to the front with the focus";
            }
        } else {
            // Reached by editLayout and onboarding, the two rows with reusedWhileOpen false. The
            // index 1 below needs the second window to exist.
            ASSERT_EQ(rig.factory.built.size(), 2u);
            EXPECT_FALSE(first->visible) << "the open one is closed first";
            EXPECT_EQ(first->cleanUps, 1) << "and its clean-up runs";
            // Built for the new request.
            if (c.kind == Kind::editLayout) {
                // The first request carried "Layout 1", so this text can come only from the
                // second. Onboarding carries no input and has nothing to compare.
                EXPECT_EQ(inputsOf(rig.factory.built[1]->request), "Layout 2");
            }
            EXPECT_TRUE(rig.factory.built[1]->visible);
            EXPECT_EQ(rig.manager.window(c.kind), rig.factory.built[1].get());
        }
    }
}

// Differs from the test above in that the user's closing comes between the two requests, so the
// first window is either shown once more or left behind for a new one.
TEST(WindowManagerTest, ARequestAfterTheUserClosedTheWindowShowsItAgainOrBuildsAFreshOneByItsKind) {
    for (const KindCase& c : kindCases()) {
        SCOPED_TRACE(std::string(secondaryWindowTitle(c.kind)));
        WindowManagerRig rig;
        c.request(rig.manager, 1);
        rig.scheduler().advance(0.1);
        ASSERT_EQ(rig.factory.built.size(), 1u);
        const auto first = rig.factory.built[0];
        first->userCloses();
        // Whatever the closing queued runs here, so window() below is asked about the settled
        // state.
        rig.scheduler().runUntilIdle();
        EXPECT_EQ(first->cleanUps, 1);
        // Both sides are booleans, so the row is checked in both directions: saveWorkspace must
        // give null, newLayout must not.
        EXPECT_EQ(rig.manager.window(c.kind) != nullptr, c.keptAfterClose);

        c.request(rig.manager, 2);
        rig.scheduler().advance(0.1);

        if (c.reusedAfterClose) {
            EXPECT_EQ(rig.factory.built.size(), 1u);
            EXPECT_TRUE(first->visible && first->key) << "shown again, in front";
        } else {
            // This holds for newLayout and editLayout too, where the manager still had the closed
            // window until this request.
            ASSERT_EQ(rig.factory.built.size(), 2u);
            EXPECT_TRUE(rig.factory.built[1]->visible);
            // Still 1 from the user's closing: giving up the old window for the new one must not
            // run its clean-up again.
            EXPECT_EQ(first->cleanUps, 1) << "a closed window is not cleaned up twice";
            EXPECT_EQ(rig.manager.window(c.kind), rig.factory.built[1].get());
        }
    }
}

// The factory's hook sends requests from inside a build, when the manager has no finished window
// to find yet. Without a guard the inner save request would start a second form.
TEST(WindowManagerTest, ARequestMadeWhileTheSameWindowIsBeingBuiltIsDroppedAfterItsEntryLine) {
    WindowManagerRig rig;
    int nested = 0;
    rig.factory.duringBuild = [&](const WindowRequest& request, WindowManager& manager) {
        // The counter rises only for save requests, since the kind is tested first. The first save
        // build goes on to send the nested requests; About's build and the later save build return
        // here, which also keeps the hook from calling itself without end.
        if (request.kind != Kind::saveWorkspace || nested++ > 0) return;
        manager.showSaveWorkspacePopup({}, false);
        // A different kind is not held back by it.
        manager.showAbout();
    };
    rig.manager.showSaveWorkspacePopup(std::vector<WindowInfo>(3), false);
    rig.scheduler().advance(0.1);

    // Two windows, not three: the nested save request built nothing. About comes first in the list
    // although it was asked for second, because its build finished inside the save form's.
    ASSERT_EQ(rig.factory.built.size(), 2u);
    EXPECT_EQ(rig.factory.built[0]->request.kind, Kind::about);
    // The outer request carried 3 windows and the dropped one carried none, so 3 shows whose form
    // survived.
    EXPECT_EQ(rig.factory.built[1]->request.windowInfos.size(), 3u);
    // One line from the outer call and one from the nested call: the entry line is written before
    // the guard turns a request away.
    EXPECT_EQ(rig.log.linesContaining("showSaveWorkspacePopup called with").size(), 2u);

    // Once built, the guard is down again: the next request finds the form.
    rig.factory.built[1]->userCloses();
    // Makes the third window, after About and the first save form. The closed form is not reused,
    // and the hook stays quiet because its counter is already 1.
    rig.manager.showSaveWorkspacePopup({}, false);
    EXPECT_EQ(rig.factory.built.size(), 3u);
}

TEST(WindowManagerTest, TheSettingsWindowIsTitledSettingsBeforeEachShowingAndNoOtherIsRetitled) {
    WindowManagerRig rig;
    rig.manager.showSettings();
    rig.scheduler().advance(0);
    const auto settings = rig.last();
    // Stops here rather than read a title through an empty pointer.
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->title, "Settings");
    // The window names its page meanwhile; shown again, open or closed, it
    // is titled "Settings" first once more.
    for (const bool closeFirst : {false, true}) {
        // Without this change the title would still be "Settings" from the first showing, and the
        // check below would pass even if nothing set it again.
        settings->title = "Layouts";
        if (closeFirst) settings->userCloses();
        rig.manager.showSettings();
        // Read without running the scheduler, so the title has to be set within the call itself.
        EXPECT_EQ(settings->title, "Settings") << (closeFirst ? "closed" : "open");
    }
    rig.manager.showAbout();
    EXPECT_EQ(rig.last()->title, "");
}

TEST(WindowManagerTest, AKindTheProgramHasNoWindowForSaysSoEachTime) {
    WindowManagerRig rig;
    // The factory gives no window for these two kinds, which is how a build fails here.
    rig.factory.missing = {Kind::settings, Kind::editLayout};
    for (int i = 0; i < 2; ++i) {
        rig.manager.showSettings();
        rig.manager.showEditLayoutPopup(CustomLayoutTemplate{});
    }
    // Two kinds asked for twice make 4 calls: a failure is not remembered, and the factory is
    // asked again at the next request.
    EXPECT_EQ(rig.factory.buildCalls, 4);
    // "Initialized" is written once, then each round adds three lines, two for the settings and
    // one for the layout form: 1 + 2 * 3 = 7.
    EXPECT_EQ(rig.log.messages(WindowManager::serviceName),
              (std::vector<std::string>{"Initialized", "Opening Settings window", "Settings is not available",
                                        "Edit Layout is not available", "Opening Settings window",
                                        "Settings is not available", "Edit Layout is not available"}));
}

// Compares the whole log in order, so an added, dropped or reworded line in the manager has to be
// matched here.
TEST(WindowManagerTest, ThePopupsWriteTheirLinesAndForgetTheirWindowOnClosing) {
    WindowManagerRig rig;
    Workspace desk = workspaceNamed("Desk");
    rig.manager.showEditWorkspacePopup(desk);
    rig.manager.showEditWorkspacePopup(workspaceNamed("Other"));
    // The second request reused the open form, so index 0 is the only edit form, and its closing
    // writes the last expected line.
    rig.factory.built[0]->userCloses();
    // The ID differs from run to run, so the line is taken from the log instead of being spelled
    // out. at(0) throws when there is no such line, which fails the test.
    const std::string id = rig.log.linesContaining("controller created with ID: ").at(0);
    EXPECT_NE(id.find("Edit workspace window controller created with ID: 0x"), std::string::npos) << id;
    // The line found above starts with a prefix that messages() leaves out, so only its tail from
    // "Edit workspace window controller" on goes into the list.
    const std::vector<std::string> expected{"Initialized",
                                            "showEditWorkspacePopup called for workspace: Desk",
                                            "Creating new edit workspace popup window",
                                            "Created edit workspace window",
                                            id.substr(id.find("Edit workspace window controller")),
                                            "Window should now be visible",
                                            "showEditWorkspacePopup called for workspace: Other",
                                            "Edit workspace popup already open, bringing to front",
                                            "Edit workspace window is closing, clearing reference"};
    EXPECT_EQ(rig.log.messages(WindowManager::serviceName), expected);

    // Empties the log so that the count of 4 below covers the save request alone.
    rig.log.clear();
    rig.manager.showSaveWorkspacePopup(std::vector<WindowInfo>(2), false);
    const std::vector<std::string> entries = rig.log.entries(WindowManager::serviceName);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0], "[userInterface] showSaveWorkspacePopup called with 2 window infos");
    // The line reports the window's state at the time of writing, so the form must already be
    // shown and have the focus by then, with no scheduler run in between.
    EXPECT_EQ(entries[3],
              "[userInterface] Save workspace window should now be visible. Window visible: true, Window key: true");
}

// The unsaved combination lives in the shared registry under a temporary name, not in the form. If
// closing left it there, the next add-space form would start with it.
TEST(WindowManagerTest, ClosingTheAddSpaceFormLosesItsUnsavedShortcutEachTime) {
    WindowManagerRig rig;
    const Shortcut recorded(18, 0x140000);
    // The second round opens a newly built form, so clearing must be set up for every form and not
    // just for the first.
    for (int session = 1; session <= 2; ++session) {
        SCOPED_TRACE(session);
        rig.manager.showAddSpacePopup();
        rig.registry.setShortcut(recorded, ShortcutName::tempSpaceShortcut());
        ASSERT_TRUE(rig.registry.getShortcut(ShortcutName::tempSpaceShortcut()));
        const auto form = rig.last();
        // Cancel, the title bar and Escape all end as the window's closing.
        form->userCloses();
        // Checked before the scheduler runs: the combination is gone by the time the closing
        // returns, not at some later turn.
        EXPECT_FALSE(rig.registry.getShortcut(ShortcutName::tempSpaceShortcut()));
        EXPECT_EQ(form->cleanUps, 1);
        rig.scheduler().runUntilIdle();
        EXPECT_EQ(rig.manager.window(Kind::addSpace), nullptr);
    }
    // Another form's closing leaves the add-space recorder alone.
    rig.registry.setShortcut(recorded, ShortcutName::tempSpaceShortcut());
    // Only the add-space form owns the temporary name, so the combination set above must outlive
    // this form's closing.
    rig.manager.showEditSpacePopup(WorkspaceSpace{});
    rig.last()->userCloses();
    EXPECT_TRUE(rig.registry.getShortcut(ShortcutName::tempSpaceShortcut()));
}

// Counts clean-ups along the three ways a window can go: the user's closing, closeAll and the
// manager's destruction. Together they must come to one for each window.
TEST(WindowManagerTest, ClosingEverythingRunsTheCleanUpOfEachOpenWindowOnceAndNeverAgain) {
    testing::WindowManagerServices services;
    testing::FakeWindowFactory factory;
    const Shortcut recorded(18, 0x140000);
    {
        // The inner block ends the manager's life before the last checks. The services and the
        // factory are declared outside it because the manager uses them and the counts are read
        // afterwards.
        WindowManager manager(services.parts(factory));
        manager.showSettings();
        manager.showAddSpacePopup();
        manager.showEditSpacePopup(WorkspaceSpace{});
        manager.showAddLayoutPopup();
        services.desk.scheduler().advance(0);
        // Closed by the user before the quit: its clean-up has run already.
        manager.showEditLayoutPopup(CustomLayoutTemplate{});
        factory.built.back()->userCloses();
        // Recorded after the layout form was closed and while the add-space form is open, so only
        // closeAll is left to clear it.
        services.registry.setShortcut(recorded, ShortcutName::tempSpaceShortcut());

        manager.closeAll();
        for (const auto& window : factory.built) {
            SCOPED_TRACE(std::string(secondaryWindowTitle(window->request.kind)));
            EXPECT_FALSE(window->visible);
            // For the four open windows the 1 comes from closeAll; for the layout form it was
            // there before, and closeAll must not add to it.
            EXPECT_EQ(window->cleanUps, 1);
        }
        EXPECT_FALSE(services.registry.getShortcut(ShortcutName::tempSpaceShortcut()))
            << "the add-space form's unsaved recording is lost at the quit too";

        // Put back so that a second closeAll, or the destructor, would have something to wipe if
        // it cleared without an open form.
        services.registry.setShortcut(recorded, ShortcutName::tempSpaceShortcut());
        manager.closeAll();
    }
    for (const auto& window : factory.built) EXPECT_EQ(window->cleanUps, 1) << "nor again when the manager goes";
    EXPECT_TRUE(services.registry.getShortcut(ShortcutName::tempSpaceShortcut()))
        << "closing nothing clears nothing";
}

// Each row varies the three conditions for closing: the settings exist, they are key, and nothing
// inside claims Escape. Only the row where all three hold closes them.
TEST(WindowManagerTest, EscapeClosesTheSettingsOnlyWhenTheyHaveTheFocusAndNothingInsideWantsIt) {
    struct Case {
        const char* what;
        bool settingsShown;
        bool settingsKey;
        bool somethingInsideWantsIt;
        // Expected twice over: as handleEscape's answer, and as the settings window no longer
        // being visible.
        bool closes;
    };
    const Case cases[] = {
        {"settings key, nothing inside wants it", true, true, false, true},
        {"a recorder or rename inside wants it", true, true, true, false},
        {"another window has the focus", true, false, false, false},
        {"no settings window yet", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowManagerRig rig;
        // Opened first in every row, so About is built[0] and the settings window, where there is
        // one, is last().
        rig.manager.showAbout();
        if (c.settingsShown) rig.manager.showSettings();
        rig.scheduler().advance(0);
        if (c.settingsShown) {
            auto settings = rig.last();
            // Both flags are set after the showing, which would otherwise leave the settings
            // window with the focus in every row.
            settings->key = c.settingsKey;
            settings->escapeWanted = c.somethingInsideWantsIt;
        }
        EXPECT_EQ(rig.manager.handleEscape(), c.closes);
        if (c.settingsShown) {
            EXPECT_EQ(rig.last()->visible, !c.closes);
        }
        // Covers the row without a settings window too: Escape must not fall through to another
        // open window.
        EXPECT_TRUE(rig.factory.built[0]->visible) << "About is never closed by it";
    }
}

// Windows made here differ by app and x alone, so two windows of one app at different x still
// count as different.
WindowInfo windowOf(const std::string& app, double x) {
    WindowInfo window;
    window.appBundleIdentifier = app;
    window.frame = Rect(x, 0, 0.5, 1);
    return window;
}

// The request reads the screen first and builds the form afterwards, so the form's list shows
// which moment the capture belongs to.
TEST(WindowManagerTest, EveryNewWorkspaceOpensTheSaveFormOverTheWindowsOnScreenAtThatRequest) {
    const std::vector<std::pair<std::string, Request>> openers{
        {"the palette's New Workspace",
         [](WindowManager& m, int) { m.openFromPalette({PaletteExternalAction::Kind::newWorkspace, {}, {}, {}}); }},
        {"the menu's, shortcut's, address's and Workspaces page's New Workspace",
         [](WindowManager& m, int) { m.saveCurrentWorkspace(); }},
    };
    for (const auto& [opener, open] : openers) {
        SCOPED_TRACE(opener);
        WindowManagerRig rig;
        // Two windows share an app and the list is not sorted, so the comparison below fails if
        // the capture is merged by app or reordered on its way to the form.
        rig.onScreen = {windowOf("org.example.Notes", 0), windowOf("xterm", 0.5), windowOf("xterm", 0)};
        open(rig.manager, 1);
        // The capture does not run on the main thread, so the form exists only once the queued
        // work has finished.
        rig.scheduler().runUntilIdle();
        ASSERT_EQ(rig.factory.built.size(), 1u);
        EXPECT_EQ(rig.last()->request.kind, Kind::saveWorkspace);
        EXPECT_EQ(rig.last()->request.windowInfos, rig.onScreen);
        EXPECT_FALSE(rig.last()->request.closeNonWorkspaceWindows);

        // Closed, then asked for again over other windows: the new form
        // takes what is on screen then, not the first capture.
        rig.last()->userCloses();
        rig.scheduler().runUntilIdle();
        rig.onScreen = {windowOf("org.example.Mail", 0)};
        open(rig.manager, 2);
        rig.scheduler().runUntilIdle();
        ASSERT_EQ(rig.factory.built.size(), 2u);
        EXPECT_EQ(rig.last()->request.windowInfos, rig.onScreen);
        // One for each of the two requests: the second neither reuses the first capture nor reads
        // the screen more than once.
        EXPECT_EQ(rig.captures, 2);
        // Reading every window takes round trips the hot keys must not wait for.
        EXPECT_EQ(rig.capturesOnMainThread, 0);
    }
}

TEST(WindowManagerTest, WithoutACaptureANewWorkspaceStartsFromNoWindows) {
    testing::WindowManagerServices services;
    testing::FakeWindowFactory factory;
    WindowManagerParts parts = services.parts(factory);
    // An empty function means there is no way to read the screen. The request must still open the
    // form, not call the empty function, which would throw.
    parts.captureWindows = {};
    WindowManager manager(std::move(parts));
    manager.openFromPalette({PaletteExternalAction::Kind::newWorkspace, {}, {}, {}});
    // The scheduler is not run before this: with no capture to wait for, the form is built within
    // the call.
    ASSERT_EQ(factory.built.size(), 1u);
    EXPECT_EQ(factory.built.back()->request.kind, Kind::saveWorkspace);
    EXPECT_TRUE(factory.built.back()->request.windowInfos.empty());
}

TEST(WindowManagerTest, ThePalettesRequestsOpenTheirFormsAndItsTogglingReachesItsHost) {
    WindowManagerRig rig;
    Workspace desk = workspaceNamed("Desk");
    WorkspaceSpace space;
    space.name = "Home";
    CustomLayoutTemplate layout;
    layout.name = "Columns";
    using Action = PaletteExternalAction::Kind;
    // The braces hold the kind, then the space, the workspace and the layout. The three new-item
    // rows leave all of them empty, so inputsOf falls back to the window count, which is 0 as the
    // rig has no windows on screen.
    const std::vector<std::pair<PaletteExternalAction, std::string>> cases{
        {{Action::editSpace, space, {}, {}}, "Edit Space: Home"},
        {{Action::editWorkspace, {}, desk, {}}, "Edit Workspace: Desk"},
        {{Action::editLayout, {}, {}, layout}, "Edit Layout: Columns"},
        {{Action::newSpace, {}, {}, {}}, "Add Space: 0 windows"},
        {{Action::newWorkspace, {}, {}, {}}, "Save Workspace: 0 windows"},
        {{Action::newLayout, {}, {}, {}}, "New Layout: 0 windows"},
    };
    for (const auto& [action, opened] : cases) {
        rig.manager.openFromPalette(action);
        // New Workspace waits for its capture, so last() would still be the form before it without
        // this.
        rig.scheduler().runUntilIdle();
        const auto form = rig.last();
        EXPECT_EQ(std::string(secondaryWindowTitle(form->request.kind)) + ": " + inputsOf(form->request), opened);
    }
    // The palette is not a window of the factory; the request is passed on to its host, and the
    // rig counts it.
    rig.manager.showCommandPalette();
    EXPECT_EQ(rig.paletteShown, 1);
}

}  // namespace
}  // namespace quorvale
