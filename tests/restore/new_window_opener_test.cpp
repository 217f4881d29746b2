// Tests of opening further windows: the tier each action takes, the menu searches, the application's own action, the keystroke and the verified attempts.
#include "restore/new_window_opener.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_menus.h"
#include "restore/window_probes.h"
#include "support/log_capture.h"
#include "workspaces/workspace_service.h"

namespace quorvale {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Tier = NewWindowOpener::Tier;

// A desktop and an opener on it; a table's case has one of its own.
struct OpenerRig {
    // Members are built in this order, and the probes and the opener are handed the desktop, its
    // scheduler and the log service. So desk and log must stay above them; moved below, they would
    // be used before they exist.
    sim::SimDesktop desk;
    testing::LogCapture log;
    WindowProbes probes{desk, desk, desk.scheduler(), log.service()};
    NewWindowOpener opener{desk, desk, desk.scheduler(), probes, log.service()};

    std::vector<std::string> messages() const { return log.messages(WorkspaceService::serviceName); }
};

// The framework builds a new fixture for each test, so no desktop or log is carried from one test
// to the next. Within a test that loops over a table the same desktop serves all rows, unless the
// loop makes a rig of its own.
struct NewWindowOpenerTest : ::testing::Test, OpenerRig {};

// The scoring is a static function of the title alone, so no application is needed. The table
// fixes the ranking the menu scan relies on: 4 for "New OS Window", 3 for a plain new-window
// title, 2 for a longer title around one, 1 for a bare "New". "Newsletter" gets 0 although it
// begins with the same letters, and "New Tab" gets 0 although it begins with the same word.
TEST_F(NewWindowOpenerTest, ScoresLiveMenuTitles) {
    const struct {
        const char* title;
        int score;
    } cases[] = {
        {"New OS Window", 4},   {"New Window", 3},       {"New Window with Profile", 2}, {"Neues Fenster", 3},
        {"Nouvelle Fenêtre", 2}, {"新建窗口", 3},         {"New", 1},                     {"New Tab", 0},
        {"New OS Window Tab", 2},  {"Open Recent", 0},      {"Newsletter", 0},              {"", 0},
    };
    for (const auto& c : cases) {
        // All rows run in one test and a failed EXPECT does not end it, so the title is attached
        // to each failure to tell which row it came from.
        SCOPED_TRACE(c.title);
        EXPECT_EQ(NewWindowOpener::liveScanScore(c.title), c.score);
    }
}

TEST_F(NewWindowOpenerTest, EachActionTakesTheFirstTierThatApplies) {
    // The expected tier decides which of the later fields count: menu and item are read for a
    // pressed menu item, keyModifiers for the keystroke. A row leaves the others at their
    // defaults.
    struct Case {
        const char* name;
        std::string bundleIdentifier;
        std::vector<sim::SimMenu> menus;  // empty: no menu bar at all
        std::optional<std::string> menuName;
        std::optional<std::string> itemTitle;
        Tier tier;
        // Menu and item of the pressed item (tiers 1 to 3).
        std::size_t menu = 0;
        // Counted from zero, as is the menu: menu 1, item 3 in shortcutMenus is "Blank".
        std::size_t item = 0;
        std::uint64_t keyModifiers = 0;  // tier 4
        // Null means that the row makes no claim about the log.
        const char* logLine = nullptr;
    };
    // "New Window with Profile" stands before "New Window" on purpose. It scores 2 and the plain
    // title 3, so a scan that stopped at the first match would press item 0, while the rows expect
    // item 1.
    const std::vector<sim::SimMenu> editorMenus{
        {"Editor", {"About"}},
        {"File", {"New Window with Profile", "New Window", "Close Window"}},
    };
    // No title here is one the live scan would take, so the choice falls to the shortcuts. Of the
    // three items before "Blank 2" bound to "n" with modifier value 1, "Tab Group" and the
    // disabled "Fresh" have to be passed over, which leaves "Blank" at index 3. "Blank 2" at index
    // 4 answers to the same key with modifier value 0.
    const std::vector<sim::SimMenu> shortcutMenus{
        {"App", {"About"}},
        {"File",
         {sim::SimMenuItem("Open").shortcut("o", 0), sim::SimMenuItem("Tab Group").shortcut("n", 1),
          sim::SimMenuItem("Fresh").shortcut("n", 1).disabled(), sim::SimMenuItem("Blank").shortcut("n", 1),
          sim::SimMenuItem("Blank 2").shortcut("n", 0)}},
    };
    // The first rows use up a saved item in different ways. "Close Window" exists in the menu but
    // is not pressed, and the scan presses "New Window" instead. The menu name may differ in case
    // ("file" finds "File"), the item title may not ("new window" is not found). A menu name
    // without an item title goes straight to the scan. In the later rows the bundle identifier
    // decides which shortcut is looked for, and the keystroke is what remains when no item carries
    // it.
    const Case cases[] = {
        {"saved item pressed directly", "org.example.Editor", editorMenus, "File", "Close Window", Tier::liveMenuScan,
         1, 1, 0, "\U0001FA9F [org.example.Editor] ignoring saved menu item 'Close Window': not a new-window action"},
        {"saved item found in a menu of another case", "org.example.Editor", editorMenus, "file", "New Window",
         Tier::savedMenuItem, 1, 1, 0,
         "\U0001FA9F [org.example.Editor] open new window via Tier 1 (saved menu: file \u2192 New Window)"},
        {"saved item title in another case is not found", "org.example.Editor", editorMenus, "File", "new window",
         Tier::liveMenuScan, 1, 1, 0, "\U0001FA9F [org.example.Editor] Tier 1 failed (saved item not found), falling through"},
        {"menu name without item title", "org.example.Editor", editorMenus, "File", std::nullopt, Tier::liveMenuScan,
         1, 1, 0, "\U0001FA9F [org.example.Editor] open new window via Tier 2 (live AX scan)"},
        {"shift-command for the editors", "com.microsoft.VSCodeInsiders", shortcutMenus, std::nullopt, std::nullopt,
         Tier::shortcutMenuItem, 1, 3, 0,
         "\U0001FA9F [com.microsoft.VSCodeInsiders] open new window via Tier 3 (shortcut-bound menu item)"},
        {"command for others", "org.example.Other", shortcutMenus, std::nullopt, std::nullopt,
         Tier::shortcutMenuItem, 1, 4, 0, nullptr},
        {"option-command for the Finder, no such item", "com.apple.finder", shortcutMenus, std::nullopt, std::nullopt,
         Tier::keystroke, 0, 0, 0x180000,
         "\U0001FA9F [com.apple.finder] open new window via Tier 4 (keyboard shortcut keyCode=45)"},
        {"no menu bar (X11)", "com.sublimetext.4", {}, "File", "New Window", Tier::keystroke, 0, 0, 0x120000,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        sim::SimApplication& app = desk.addApplication(c.bundleIdentifier);
        app.addWindow(Rect(0, 0, 400, 300));
        // The keystroke rows depend on this: a key is delivered only when the application is in
        // front, and otherwise no key events would be recorded.
        desk.setFrontmost(app);
        std::optional<sim::SimMenuBar> bar;
        // An empty list leaves the application without a menu bar rather than with an empty one,
        // and bar stays unset.
        if (!c.menus.empty()) bar = sim::setMenuBar(app, c.menus);
        // The log is cleared for each row but the key events of earlier rows stay on the shared
        // desktop, so a row looks only at what was added after this count.
        const std::size_t keysBefore = desk.keyEvents().size();

        EXPECT_EQ(opener.openNewWindowAction(app.element(), app.pid(), c.bundleIdentifier, c.menuName, c.itemTitle),
                  c.tier);
        if (c.tier == Tier::keystroke) {
            EXPECT_THAT(app.pressedElements(), IsEmpty());
            const auto keys = desk.keyEvents();
            // Has to stop the test on failure, because the lines below index both events. One
            // keystroke is exactly two events, the key going down and coming up.
            ASSERT_EQ(keys.size(), keysBefore + 2);
            EXPECT_TRUE(keys[keysBefore].keyDown);
            EXPECT_FALSE(keys[keysBefore + 1].keyDown);
            EXPECT_EQ(keys[keysBefore].keyCode, 45);
            EXPECT_EQ(keys[keysBefore].modifiers, c.keyModifiers);
            EXPECT_EQ(keys[keysBefore + 1].modifiers, c.keyModifiers);
            // The times come from the simulated clock, so the 0.05 s the key is held can be
            // compared exactly.
            EXPECT_EQ(keys[keysBefore + 1].at - keys[keysBefore].at, fromSeconds(0.05));
        } else {
            // A row that expects a pressed item must bring menus, since bar is dereferenced next.
            ASSERT_TRUE(bar);
            // Requires exactly one press, so a tier that pressed a wrong item before the right one
            // would fail too.
            EXPECT_THAT(app.pressedElements(), ElementsAre(bar->menus[c.menu].items[c.item]));
        }
        if (c.logLine) {
            EXPECT_THAT(messages(), ::testing::Contains(std::string(c.logLine)));
        }
        // Several rows use the same bundle identifier. Ending the application here keeps a later
        // row from running beside an older copy with its own windows and menus.
        app.terminate();
    }
}

// Without menus, as on X11: the application's own new-window action comes
// before the keystroke, and a terminal, whose shell would read the key,
// gets neither the key nor anything else unless it declares the action.
TEST_F(NewWindowOpenerTest, TheKeystrokeGoesOnlyWhereTheApplicationDeclaresNothingBetterAndNeverToATerminal) {
    struct Case {
        const char* name;
        std::string bundleIdentifier;
        // No entry and an entry without categories are different cases: with no entry, only the
        // identifier is left to tell a terminal by.
        std::optional<InstalledApplication> installed;  // none: no entry installed under the id
        std::vector<sim::SimMenu> menus;                // empty: no menu bar at all
        Tier tier;
        const char* logLine = nullptr;
    };
    // Uses the identifier as the name as well and derives the path from it, so a row states just
    // what matters here: the categories and whether the application declares the action.
    const auto entry = [](const std::string& id, std::vector<std::string> categories, bool action) {
        return InstalledApplication{id, id, "", "/apps/" + id + ".desktop", std::move(categories), action};
    };
    const std::vector<sim::SimMenu> fileMenu{{"App", {"About"}}, {"File", {"New Window"}}};
    // Read together, the rows give the order: menu item, then the application's own action, then
    // the keystroke. A terminal drops out only at the last step. "xterm" with a File menu still
    // has its item pressed, while without menus it ends in Tier::none. "debian-xterm" is known by
    // its categories, "xterm" and "org.gnome.Terminal.Devel" by their identifiers.
    const Case cases[] = {
        {"an application with its own action", "org.example.Editor", entry("org.example.Editor", {}, true), {},
         Tier::applicationAction, "\U0001FA9F [org.example.Editor] open new window via its own new-window action"},
        {"a terminal with its own action", "org.example.Term", entry("org.example.Term", {"TerminalEmulator"}, true),
         {}, Tier::applicationAction, nullptr},
        {"a menu item before the action", "org.example.Editor", entry("org.example.Editor", {}, true), fileMenu,
         Tier::liveMenuScan, nullptr},
        {"a terminal's menu item", "xterm", std::nullopt, fileMenu, Tier::liveMenuScan, nullptr},
        {"an application without an action", "org.example.Editor", entry("org.example.Editor", {}, false), {},
         Tier::keystroke, "\U0001FA9F [org.example.Editor] open new window via Tier 4 (keyboard shortcut keyCode=45)"},
        {"an application with no entry", "org.example.Editor", std::nullopt, {}, Tier::keystroke, nullptr},
        {"a terminal by its entry's categories", "debian-xterm", entry("debian-xterm", {"System", "TerminalEmulator"}, false),
         {}, Tier::none, nullptr},
        {"a terminal by its id, with no entry", "xterm", std::nullopt, {}, Tier::none, nullptr},
        {"a terminal's nightly build", "org.gnome.Terminal.Devel", std::nullopt, {}, Tier::none, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same identifier is installed with the action in one row, without it in another and
        // not at all in a third, so each row needs a desktop on which nothing was installed
        // before.
        OpenerRig own;
        if (c.installed) own.desk.installApplication(*c.installed);
        sim::SimApplication& app = own.desk.addApplication(c.bundleIdentifier);
        app.addWindow(Rect(0, 0, 400, 300));
        own.desk.setFrontmost(app);
        if (!c.menus.empty()) sim::setMenuBar(app, c.menus);

        EXPECT_EQ(own.opener.openNewWindowAction(app.element(), app.pid(), c.bundleIdentifier, {}, {}), c.tier);
        // Each of the three ways of acting is counted in every row, also where zero is expected.
        // That shows that the chosen tier was the only one that did anything.
        EXPECT_EQ(own.desk.newWindowActionRuns(),
                  c.tier == Tier::applicationAction ? std::vector<std::string>{c.bundleIdentifier}
                                                    : std::vector<std::string>{});
        EXPECT_EQ(own.desk.keyEvents().size(), c.tier == Tier::keystroke ? 2u : 0u);
        EXPECT_EQ(app.pressedElements().size(), c.tier == Tier::liveMenuScan ? 1u : 0u);
        // The refusal has to agree with the action for the same arguments: there is a reason
        // exactly in the rows that ended in Tier::none.
        EXPECT_EQ(own.opener.refusal(app.pid(), c.bundleIdentifier, {}, {}).has_value(), c.tier == Tier::none);
        if (c.logLine) {
            EXPECT_THAT(own.log.messages(WorkspaceService::serviceName), ::testing::Contains(std::string(c.logLine)));
        }
    }
}

TEST_F(NewWindowOpenerTest, OpensWindowsThroughTheApplicationsOwnActionAndVerifiesEach) {
    desk.installApplication({"org.example.Editor", "Editor", "", "/apps/org.example.Editor.desktop", {}, true});
    // The window comes 0.5 s after each run, so two windows opened one after the other take about
    // 1.0 s. The tolerance of 0.11 s below leaves room for the moment at which the new window is
    // noticed.
    desk.scriptNewWindowAction("org.example.Editor", {.windowAfter = fromSeconds(0.5)});
    sim::SimApplication& app = desk.addApplication("org.example.Editor");
    app.addWindow(Rect(0, 0, 400, 300));
    desk.setFrontmost(app);

    const double start = desk.scheduler().elapsedSeconds();
    opener.openAdditionalWindows(app.pid(), "org.example.Editor", 2, {}, {});
    // The windows the action brings are the application's, whichever of
    // its processes shows them.
    EXPECT_EQ(probes.axWindowCount(app.pid()), 3);
    // One run for each window asked for; a repeated attempt would show as a third entry.
    EXPECT_EQ(desk.newWindowActionRuns(), (std::vector<std::string>{"org.example.Editor", "org.example.Editor"}));
    EXPECT_THAT(desk.keyEvents(), IsEmpty());
    EXPECT_NEAR(desk.scheduler().elapsedSeconds() - start, 1.0, 0.11);
    EXPECT_FALSE(log.contains("could not open"));
}

// Nothing can be done for a terminal without an action of its own: it is
// not even brought forward, and the log says why at once.
TEST_F(NewWindowOpenerTest, ATerminalWithoutAnActionOfItsOwnIsLeftAloneAndTheLogSaysWhy) {
    // The last field, given as true for applications that declare the action, is left out here.
    desk.installApplication({"org.example.Term", "Term", "", "/apps/org.example.Term.desktop", {"TerminalEmulator"}});
    sim::SimApplication& terminal = desk.addApplication("org.example.Term");
    terminal.addWindow(Rect(0, 0, 400, 300));
    sim::SimApplication& other = desk.addApplication("org.example.Other");
    other.addWindow(Rect(0, 0, 400, 300));
    // Another application is in front, so bringing the terminal forward would show in the check of
    // the frontmost application.
    desk.setFrontmost(other);

    const double start = desk.scheduler().elapsedSeconds();
    opener.openAdditionalWindows(terminal.pid(), "org.example.Term", 1, {}, {});
    // Compared exactly: not even the short pause after bringing an application forward, nor any
    // watch for a window, may have run on the simulated clock.
    EXPECT_EQ(desk.scheduler().elapsedSeconds(), start);
    EXPECT_EQ(desk.frontmostApplication()->pid, other.pid());
    EXPECT_THAT(desk.keyEvents(), IsEmpty());
    EXPECT_THAT(desk.newWindowActionRuns(), IsEmpty());
    EXPECT_THAT(messages(), ::testing::Contains("\u274C could not open additional window for org.example.Term: it is a "
                                                "terminal that declares no new-window action of its own, and a key "
                                                "typed into it would reach its shell"));
}

TEST_F(NewWindowOpenerTest, TheKeystrokeReachesOnlyTheApplicationsOwnFocusedWindow) {
    sim::SimApplication& target = desk.addApplication("org.example.Target");
    target.addWindow(Rect(0, 0, 400, 300));
    sim::SimApplication& other = desk.addApplication("org.example.Other");
    other.addWindow(Rect(0, 0, 400, 300));
    desk.setFrontmost(other);

    // The returned tier names the way that was taken, not its success: it is the keystroke even
    // though the target is behind another application and no key event results.
    EXPECT_EQ(opener.openNewWindowAction(target.element(), target.pid(), "org.example.Target", {}, {}),
              Tier::keystroke);
    EXPECT_THAT(desk.keyEvents(), IsEmpty());

    desk.setFrontmost(target);
    opener.openNewWindowAction(target.element(), target.pid(), "org.example.Target", {}, {});
    ASSERT_EQ(desk.keyEvents().size(), 2u);
    // The count alone would not tell who received the key, so the receiving process is checked as
    // well.
    EXPECT_EQ(desk.keyEvents()[0].pid, target.pid());
}

TEST_F(NewWindowOpenerTest, OpensWindowsOneAtATimeAndVerifiesEach) {
    sim::SimApplication& app = desk.addApplication("org.example.Editor");
    app.addWindow(Rect(0, 0, 400, 300));
    const sim::SimMenuBar bar = sim::setMenuBar(app, {{"Editor", {"About"}}, {"File", {"New Window"}}});
    // Each press opens a window 0.5 s later.
    app.setPressHandler([&](const AXElement&) {
        // The wait runs on the simulated clock inside the press itself, so it is part of the time
        // measured below: two presses, 1.0 s.
        desk.scheduler().sleepFor(fromSeconds(0.5));
        app.addWindow(Rect(0, 0, 400, 300));
    });
    desk.setFrontmost(app);

    const double start = desk.scheduler().elapsedSeconds();
    opener.openAdditionalWindows(app.pid(), "org.example.Editor", 2, std::string("File"), std::string("New Window"));
    EXPECT_EQ(app.windows().size(), 3u);
    EXPECT_EQ(app.pressedElements().size(), 2u);
    // Already frontmost: no pause before either action; each window shows
    // at the first reading after 0.5 s.
    EXPECT_NEAR(desk.scheduler().elapsedSeconds() - start, 1.0, 0.11);
    // Each window has to be accepted on its first attempt. A retry would press the item again and
    // could leave more windows than were asked for.
    EXPECT_FALSE(log.contains("retrying"));

    // A count of nothing touches nothing.
    opener.openAdditionalWindows(app.pid(), "org.example.Editor", 0, {}, {});
    opener.openAdditionalWindows(app.pid(), "org.example.Editor", -3, {}, {});
    // Neither zero nor a negative count adds to the two presses made above.
    EXPECT_EQ(app.pressedElements().size(), 2u);
    (void)bar;
}

// A second attempt only follows an action that did not reach the
// application: one that did may still bring its window late, and a second
// one with it would be one more than asked for.
TEST(NewWindowOpenerAttempts, OnlyAnActionThatDidNotReachTheApplicationIsTakenAgain) {
    struct Case {
        const char* name;
        bool hasWindow;  // without one, no window of it can take the key
        // Taken together with windowsTried: the first row makes two attempts for each of two
        // windows. The second makes one attempt and gives up, leaving the second window untried
        // although two were asked for.
        std::size_t attemptsPerWindow;
        std::size_t windowsTried;
        std::size_t keyEvents;
        double seconds;
    };
    // The sums are 12.5 s and 3.25 s. A further attempt would add at least 3.15 s, so the
    // tolerance of 0.5 s used below cannot hide one.
    const Case cases[] = {
        // 0.2 s forward, then per window 3 s watch, 0.15 s, 3 s watch.
        {"the key never reaches it", false, 2, 2, 0, 0.2 + 3.0 + 0.15 + 3.0 + 3.0 + 0.15 + 3.0},
        // 0.2 s forward, the key pressed and let go, 3 s watch; no more.
        {"the key reaches it and no window comes", true, 1, 1, 2, 0.2 + 0.05 + 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenerRig own;
        sim::SimApplication& app = own.desk.addApplication("org.example.Stubborn");
        if (c.hasWindow) app.addWindow(Rect(0, 0, 400, 300));
        // With another application in front, the opener first has to bring this one forward, which
        // accounts for the 0.2 s at the start of both sums.
        own.desk.setFrontmost(own.desk.addApplication("org.example.Other"));

        const double start = own.desk.scheduler().elapsedSeconds();
        own.opener.openAdditionalWindows(app.pid(), "org.example.Stubborn", 2, {}, {});
        EXPECT_EQ(own.log.count("\u26A0\uFE0F new-window attempt 1 for org.example.Stubborn \u2014 no window appeared"),
                  c.windowsTried);
        EXPECT_EQ(own.log.count("new-window attempt 2 for org.example.Stubborn"),
                  c.attemptsPerWindow == 2 ? c.windowsTried : 0u);
        // The failure line carries the number of attempts made and is written once per window
        // tried: twice with 2 in the first row, once with 1 in the second.
        EXPECT_EQ(own.log.count("\u274C could not open additional window for org.example.Stubborn after " +
                               std::to_string(c.attemptsPerWindow)),
                  c.windowsTried);
        EXPECT_EQ(own.desk.keyEvents().size(), c.keyEvents);
        EXPECT_NEAR(own.desk.scheduler().elapsedSeconds() - start, c.seconds, 0.5);
    }
}

// As with a key: an action whose program could not be started is taken
// once more, one that started and brought no window is not, since its
// window may still come.
TEST(NewWindowOpenerAttempts, TheApplicationsOwnActionIsTakenAgainOnlyWhenItCouldNotStart) {
    struct Case {
        const char* name;
        sim::SimNewWindowAction action;
        std::size_t runs;
        double seconds;
    };
    // Four runs are two windows with two attempts each, 12.3 s in all. In the second row the
    // action starts but its window never comes, so there is one run and one watch of 3 s, and the
    // second window is not tried.
    const Case cases[] = {
        // Per window: 3 s watch, 0.15 s, 3 s watch; the application is frontmost.
        {"its program cannot be started", {.startFails = true}, 4, 3.0 + 0.15 + 3.0 + 3.0 + 0.15 + 3.0},
        {"it starts and brings no window", {.windowAfter = std::nullopt}, 1, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenerRig own;
        own.desk.installApplication({"org.example.Stubborn", "Stubborn", "", "/apps/org.example.Stubborn.desktop", {}, true});
        own.desk.scriptNewWindowAction("org.example.Stubborn", c.action);
        sim::SimApplication& app = own.desk.addApplication("org.example.Stubborn");
        app.addWindow(Rect(0, 0, 400, 300));
        // Already in front, so no pause for bringing it forward enters the sums.
        own.desk.setFrontmost(app);

        const double start = own.desk.scheduler().elapsedSeconds();
        own.opener.openAdditionalWindows(app.pid(), "org.example.Stubborn", 2, {}, {});
        // A start that fails is counted as a run too, which is how the first row reaches 4 without
        // a program ever starting.
        EXPECT_EQ(own.desk.newWindowActionRuns().size(), c.runs);
        // An action that fails is repeated as an action; it does not fall through to the
        // keystroke.
        EXPECT_THAT(own.desk.keyEvents(), IsEmpty());
        EXPECT_EQ(app.windows().size(), 1u);
        EXPECT_NEAR(own.desk.scheduler().elapsedSeconds() - start, c.seconds, 0.5);
    }
}

}  // namespace
}  // namespace quorvale
