// Tests of the Snaps page's rules: its groups and filter, list or grid, Clear All, Reset to Defaults and try-it.
#include "shortcuts/shortcut_settings_page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/notification_names.h"
#include "platform/sim/sim_hot_keys.h"
#include "platform/user_defaults.h"
#include "shortcuts/chordwell/shortcut_recording_controller.h"
#include "shortcuts/shortcut_registry.h"
#include "shortcuts/shortcut_stores.h"
#include "support/window_rig.h"
#include "window/snap_position_table.h"

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using Style = ShortcutSettingsPage::ViewStyle;

// The page over the shortcut stores as a launch leaves them, on a settings
// file whose writes are counted and coalesced per turn as the program's
// are, with an editor window to try snaps on and this program frontmost.
class ShortcutSettingsPageTest : public ::testing::Test {
protected:
    // Builds things in the order they depend on each other: settings, the two stores, the bridge
    // between them, the desktop with its applications, and then the page. It ends by letting
    // scheduled work finish, so that a test starts from a settled state.
    void SetUp() override {
        folder_ = fs::path(std::getenv("HOME")) / "shortcut-settings-page";
        // Removes what an interrupted run may have left, since old settings would keep defaults
        // from being seeded. HOME must be set for the path to be built.
        fs::remove_all(folder_);
        defaults_ = std::make_unique<UserDefaults>(folder_ / "defaults.json");
        // Writes now wait for the rig's scheduler, so several changes made in one turn reach the
        // file together once it runs.
        defaults_->coalesceWritesOn(&rig_.desk.scheduler());
        // The hook is called for each write of the file, just before the new file is renamed into
        // place, which makes writes_ a count of real writes.
        defaults_->setBeforeRenameHookForTesting([this](const fs::path&) { ++writes_; });
        registry_ = std::make_unique<ShortcutRegistry>(hotKeys_, *defaults_, notifications(), rig_.log.service());
        older_ = std::make_unique<ArchivedShortcutManager>(*defaults_, notifications(), rig_.log.service());
        // Refers to both stores, so they must exist before it and outlive it.
        bridge_ = std::make_unique<ShortcutRegistryBridge>(*registry_, *older_, notifications(), rig_.log.service());
        // As the shortcut service maps them.
        for (const ShortcutName& name : ShortcutName::predefinedNames()) {
            bridge_->mapName(name, name.rawValue());
            // Reading the name seeds its default, as on a first launch. It comes after the
            // mapping, so the bridge already knows the name when that happens.
            registry_->getShortcut(name);
        }
        for (const SnapPositionRow& row : snapPositionRows()) {
            // Rows without a default combination are skipped, and the bridge is told nothing for
            // them.
            if (const auto& keys = row.defaultCombination) {
                bridge_->setDefaultShortcut(row.name(), Shortcut(keys->keyCode, keys->modifiers));
            }
        }
        // The second rectangle leaves 25 of the 900 points of height out, so a snapped half is 875
        // high and not 900.
        rig_.desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        self_ = &rig_.desk.addApplication("com.quorvale.Quorvale", "Quorvale", ActivationPolicy::accessory);
        rig_.desk.setSelf(*self_);
        editor_ = &rig_.desk.addApplication("org.example.Editor", "Editor");
        window_ = &editor_->addWindow(Rect(100, 100, 500, 400));
        page_ = makePage();
        refreshObserver_ = notifications().addObserver(notification_names::refreshStatusMenu,
                                                       [this](const Notification&) { ++menuRefreshes_; });
        // Lets the writes caused by seeding land before the counter is set to zero. Otherwise they
        // would be counted as the first action of a test.
        rig_.desk.scheduler().runUntilIdle();
        writes_ = 0;
    }
    // Runs while all members still exist. The page goes first, then the settings are taken off the
    // scheduler, and then their folder is removed.
    void TearDown() override {
        page_.reset();
        defaults_->coalesceWritesOn(nullptr);
        fs::remove_all(folder_);
    }

    NotificationCenter& notifications() { return rig_.desk.notifications(); }

    // Each call builds another page on the same stores, which is how the tests play a page being
    // shown again. The callbacks refer to this fixture and read its fields when they are called,
    // so a test may set previousApp_ after the page is made.
    std::unique_ptr<ShortcutSettingsPage> makePage() {
        return std::make_unique<ShortcutSettingsPage>(ShortcutSettingsPageParts{
            .registry = *registry_,
            .bridge = *bridge_,
            .defaults = *defaults_,
            .notifications = notifications(),
            .logger = rig_.log.service(),
            .snapping = rig_.snapping,
            .previousFrontmostApp = [this] { return previousApp_; },
            .refreshShortcuts = [this] { ++rebinds_; },
            .runMigrations = [this] { ++migrationRuns_; },
        });
    }

    // Puts the entries of all visible groups into one list, in the order the page shows them.
    std::vector<std::string> visibleTitles() const {
        std::vector<std::string> titles;
        for (const auto& group : page_->visibleGroups()) {
            for (const auto& entry : group.entries) titles.push_back(entry.title);
        }
        return titles;
    }
    // Gives the title and the number of entries for each visible group, so an empty group left in
    // the list would show up as a count of zero.
    std::vector<std::pair<std::string, std::size_t>> visibleCounts() const {
        std::vector<std::pair<std::string, std::size_t>> counts;
        for (const auto& group : page_->visibleGroups()) counts.emplace_back(group.title, group.entries.size());
        return counts;
    }
    // Runs the turn in which a user's action happened, so its write lands.
    void finishTurn() { rig_.desk.scheduler().runUntilIdle(); }

    // Declared first so that it is destroyed last: the stores and pages below use its scheduler,
    // notifications and log.
    testing::WindowRig rig_;
    sim::SimHotKeys hotKeys_;
    fs::path folder_;
    std::unique_ptr<UserDefaults> defaults_;
    std::unique_ptr<ShortcutRegistry> registry_;
    std::unique_ptr<ArchivedShortcutManager> older_;
    std::unique_ptr<ShortcutRegistryBridge> bridge_;
    std::unique_ptr<ShortcutSettingsPage> page_;
    // These three point at objects that belong to rig_.desk. SetUp fills them in, and nothing here
    // deletes them.
    sim::SimApplication* self_ = nullptr;
    sim::SimApplication* editor_ = nullptr;
    sim::SimWindow* window_ = nullptr;
    // Empty until a test sets it, which means that there is no earlier application to try a snap
    // on.
    std::optional<RunningApplication> previousApp_;
    ObserverToken refreshObserver_;
    // SetUp sets only this counter back to zero. Tests that count menu refreshes, rebinds or
    // migrations reset those themselves or compare with an earlier value.
    int writes_ = 0;
    int menuRefreshes_ = 0;
    int rebinds_ = 0;
    int migrationRuns_ = 0;
};

using Counts = std::vector<std::pair<std::string, std::size_t>>;

TEST_F(ShortcutSettingsPageTest, TheFilterKeepsTitlesThatContainItIgnoringCaseAndDropsEmptyGroups) {
    struct Case {
        const char* filter;
        Counts groups;
        std::vector<std::string> titles;  // checked when given
    };
    // With no filter the groups hold 4 + 4 + 9 + 4 = 21 entries, all that the page has. The filter
    // "LEFT" keeps 1 + 2 + 2 = 5 of them and drops the group Other altogether.
    const Case cases[] = {
        {"", {{"Halves", 4}, {"Quarters", 4}, {"Thirds", 9}, {"Other", 4}}, {}},
        {"third", {{"Thirds", 9}}, {}},
        {"LEFT",
         {{"Halves", 1}, {"Quarters", 2}, {"Thirds", 2}},
         {"Left Half", "Top Left Quarter", "Bottom Left Quarter", "Left Third", "Left Two Thirds"}},
        {"display", {{"Other", 2}}, {"Previous Display", "Next Display"}},
        // A blank is a real filter: all but the one-word titles.
        {" ", {{"Halves", 4}, {"Quarters", 4}, {"Thirds", 9}, {"Other", 2}}, {}},
        // Action names are never searched.
        {"leftHalf", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("filter \"") + c.filter + "\"");
        page_->searchText = c.filter;
        EXPECT_EQ(visibleCounts(), c.groups);
        // hasResults must agree with the groups: it is false just for "leftHalf", which is an
        // action name and part of no title.
        EXPECT_EQ(page_->hasResults(), !c.groups.empty());
        // An empty list of titles means that the case does not check them, not that none are
        // expected.
        if (!c.titles.empty()) {
            EXPECT_EQ(visibleTitles(), c.titles);
        }
    }
    page_->searchText = "leftHalf";
    // The message repeats the filter as it was typed, in quotes.
    EXPECT_EQ(page_->noResultsMessage(), "No snaps match \"leftHalf\".");
}

TEST_F(ShortcutSettingsPageTest, EveryEntryResolvesToItsOwnShortcutNameAndHasATryItButton) {
    const auto names = ShortcutSettingsPage::entryNames();
    // An assertion that stops the test, because the loop below indexes names by position and must
    // not run past its end.
    ASSERT_EQ(names.size(), 21u);
    // Counts through the flat list of names while the loops go through the groups, so the two must
    // also agree in order.
    std::size_t at = 0;
    for (const auto& group : ShortcutSettingsPage::groups()) {
        for (const auto& entry : group.entries) {
            EXPECT_EQ(names[at++].rawValue(), entry.action);
            EXPECT_TRUE(ShortcutSettingsPage::canTryIt(entry.action)) << entry.action;
        }
    }
    // A name that exists but is not an entry of this page has no try-it action.
    EXPECT_FALSE(ShortcutSettingsPage::canTryIt("saveWorkspace"));
}

TEST_F(ShortcutSettingsPageTest, TheViewStyleIsStoredAndReadBackByTheNextPage) {
    struct Case {
        std::optional<std::string> stored;
        Style shown;
    };
    // The stored text must match exactly: "Grid" and "tiles" are not recognised and give the list,
    // just as a missing value does.
    for (const Case& c : {Case{std::nullopt, Style::list}, Case{"grid", Style::grid}, Case{"Grid", Style::list},
                          Case{"list", Style::list}, Case{"tiles", Style::list}}) {
        SCOPED_TRACE(c.stored.value_or("<none>"));
        if (c.stored) {
            defaults_->setString(ShortcutSettingsPage::viewStyleKey, *c.stored);
        } else {
            defaults_->removeObject(ShortcutSettingsPage::viewStyleKey);
        }
        // A new page is needed in each round, because the style is read when a page is built;
        // page_ was built before any of these values were stored.
        EXPECT_EQ(*makePage()->viewStyle, c.shown);
    }
    defaults_->removeObject(ShortcutSettingsPage::viewStyleKey);
    // The loop above left "tiles" in the settings, so the value is removed and the page rebuilt to
    // start from the list.
    page_ = makePage();
    page_->toggleViewStyle();
    EXPECT_EQ(*page_->viewStyle, Style::grid);
    EXPECT_EQ(defaults_->string(ShortcutSettingsPage::viewStyleKey), "grid");
    EXPECT_EQ(*makePage()->viewStyle, Style::grid);
    page_->toggleViewStyle();
    // Switching back stores "list" in words and does not remove the key.
    EXPECT_EQ(defaults_->string(ShortcutSettingsPage::viewStyleKey), "list");
    EXPECT_EQ(*makePage()->viewStyle, Style::list);
}

TEST_F(ShortcutSettingsPageTest, EachShowingOfThePageAsksForTheMigrations) {
    // The page built in SetUp has already asked once, so the test counts from here.
    const int before = migrationRuns_;
    // The page is thrown away at once: building it is enough to ask for the migrations.
    makePage();
    makePage();
    EXPECT_EQ(migrationRuns_ - before, 2);
}

TEST_F(ShortcutSettingsPageTest, ClearAllClearsTheTwentyOneWhateverTheFilterAndLeavesEveryOtherNameAlone) {
    const ShortcutName workspace = ShortcutName::workspace(Uuid::parse("0F6F9A0B-3C7E-4C84-9F5B-2D5B1C2A3E4F").value());
    registry_->setShortcut(Shortcut(18, kControlOption), workspace);
    // Gives a combination to a name of the page that has none by default, so that clearing it has
    // something to remove.
    registry_->setShortcut(Shortcut(2, kControlOption), ShortcutName::topThird());
    // Lets the writes of the preparation land now, so that they are not counted with those of
    // Clear All.
    finishTurn();
    const auto saveWorkspace = registry_->getShortcut(ShortcutName::saveWorkspace());
    const auto quitApp = registry_->getShortcut(ShortcutName::quitApp());
    // Both must hold something. If they were empty, the comparisons after the clearing would pass
    // even if Clear All had reached them.
    ASSERT_TRUE(saveWorkspace && quitApp);
    writes_ = menuRefreshes_ = 0;
    const auto version = *page_->shortcutsVersion;

    // This filter shows 9 of the 21 entries. Clear All has to work on the full set and not on what
    // is visible.
    page_->searchText = "third";
    page_->clearAll();
    // The changes wait for the scheduler, so the single write to be counted happens here.
    finishTurn();

    for (const ShortcutName& name : ShortcutSettingsPage::entryNames()) {
        EXPECT_EQ(registry_->getShortcut(name), std::nullopt) << name.rawValue();
        // The bridge must carry each clearing over to the older store, or a combination could live
        // on there.
        EXPECT_FALSE(defaults_->contains(ArchivedShortcutManager::userDefaultsPrefix + name.rawValue()))
            << "the older store follows: " << name.rawValue();
    }
    EXPECT_EQ(registry_->getShortcut(ShortcutName::saveWorkspace()), saveWorkspace);
    EXPECT_EQ(registry_->getShortcut(ShortcutName::quitApp()), quitApp);
    EXPECT_EQ(registry_->getShortcut(workspace), Shortcut(18, kControlOption));
    EXPECT_EQ(menuRefreshes_, 1) << "the tray menu is told once, after the clearing";
    EXPECT_EQ(writes_, 1) << "one user action, one write of the settings";
    // The version goes up by one for the whole action and not by one for each of the 21 names, so
    // views that follow it read the page once.
    EXPECT_EQ(*page_->shortcutsVersion, version + 1);
    // Clearing does not go through the callback that binds the shortcuts anew; resetting does.
    EXPECT_EQ(rebinds_, 0);
    EXPECT_FALSE(rig_.log.contains("Updating shortcuts..."));
}

TEST_F(ShortcutSettingsPageTest, ResetRestoresTheDefaultTableRebindsOnceAndTellsTheMenuOnceAfter) {
    // Three kinds of starting value: a changed default, a name without a default, and a name that
    // does not belong to the page.
    registry_->setShortcut(Shortcut(0, kControlOption | modifier::command), ShortcutName::leftHalf());
    registry_->setShortcut(Shortcut(2, kControlOption), ShortcutName::topThird());
    registry_->setShortcut(Shortcut(7, kControlOption), ShortcutName::quitApp());
    page_->clearAll();
    finishTurn();
    writes_ = menuRefreshes_ = 0;
    // Starts at -1, a value the count of refreshes cannot have, so a callback that was not called
    // can be told from one called before any refresh.
    int refreshesAtRebind = -1;
    // A page of its own is built here, since its rebind callback has to note how many menu
    // refreshes have happened so far.
    auto parts = ShortcutSettingsPageParts{*registry_, *bridge_, *defaults_, notifications(), rig_.log.service(), rig_.snapping,
                                          [] { return std::optional<RunningApplication>(); },
                                          [&] { refreshesAtRebind = menuRefreshes_; }};
    ShortcutSettingsPage page(parts);

    page.resetAllShortcuts();
    finishTurn();

    for (const ShortcutName& name : ShortcutSettingsPage::entryNames()) {
        // A name without a default must end up holding nothing, and not keep what it had before.
        const auto expected = name.defaultShortcut();
        EXPECT_EQ(registry_->getShortcut(name),
                  expected ? std::optional<Shortcut>(Shortcut(expected->keyCode, expected->modifiers)) : std::nullopt)
            << name.rawValue();
    }
    // Checked against fixed values as well, so the test does not rest on the table of defaults
    // alone.
    EXPECT_EQ(registry_->getShortcut(ShortcutName::leftHalf()), Shortcut(123, kControlOption));
    EXPECT_EQ(registry_->getShortcut(ShortcutName::topThird()), std::nullopt);
    EXPECT_EQ(registry_->getShortcut(ShortcutName::quitApp()), Shortcut(7, kControlOption)) << "not the page's";
    // 0 means that the rebinding ran and came first. -1 would mean it did not run, and 1 that the
    // menu had been refreshed too early.
    EXPECT_EQ(refreshesAtRebind, 0) << "rebound before the menu is told";
    EXPECT_EQ(menuRefreshes_, 1);
    // Clearing, restoring and rebinding all happen in one turn and reach the file as a single
    // write.
    EXPECT_EQ(writes_, 1);
}

TEST_F(ShortcutSettingsPageTest, BulkActionsBringTheHotKeysInStepOnceAndFreeTheOldCombinations) {
    // Without a handler the registry has no reason to grab the combination, and the presses below
    // would prove nothing.
    registry_->onKeyDown(ShortcutName::leftHalf(), [] {});
    registry_->setEnabled(true);
    const KeyCombination stock{123, kControlOption};
    ASSERT_TRUE(registry_->heldShortcut(ShortcutName::leftHalf()));
    page_->clearAll();
    EXPECT_FALSE(hotKeys_.press(stock)) << "the cleared combination is let go of";
    page_->resetAllShortcuts();
    // The handler outlives both actions, so restoring the stored default is enough to have the key
    // grabbed again.
    EXPECT_TRUE(hotKeys_.press(stock));
}

TEST_F(ShortcutSettingsPageTest, TryItActsOnThePreviousApplicationsFocusedWindowAndIsOffWithoutOne) {
    // This program is in front, so the frontmost application is no use as a target; the page has
    // to ask for the previous one.
    rig_.desk.setFrontmost(*self_);
    // An empty function stands for a button that is off. It is checked here as a condition and not
    // called.
    EXPECT_FALSE(page_->tryItAction("rightHalf")) << "no application to act on yet";
    EXPECT_FALSE(page_->tryItAction("saveWorkspace"));

    // Set after the page was built, which works because the page asks for the previous application
    // when it is needed.
    previousApp_ = editor_->info();
    const auto tryIt = page_->tryItAction("rightHalf");
    ASSERT_TRUE(tryIt);
    tryIt();
    // The snap may finish in scheduled work, so the window's frame is read only after that has
    // run.
    rig_.desk.scheduler().runUntilIdle();
    // The right half of the visible area: x is 1440 / 2 = 720, the width is 720 and the height
    // 875, so the strip outside the visible area stays free.
    EXPECT_EQ(window_->screenFrame(), Rect(720, 0, 720, 875));
}

TEST_F(ShortcutSettingsPageTest, TheNoticeNamesTheCombinationsOfThePageAnotherProgramHolds) {
    hotKeys_.holdElsewhere(KeyCombination{123, kControlOption});
    hotKeys_.holdElsewhere(KeyCombination{1, kControlOption});  // saveWorkspace's: not this page's
    // All predefined names get handlers, so the grab for saveWorkspace is refused as well. Its
    // absence from the notice then shows that the page reports its own entries only.
    for (const ShortcutName& name : ShortcutName::predefinedNames()) registry_->onKeyDown(name, [] {});
    registry_->setEnabled(true);
    // One line for each refused entry comes first, and then a single line on what to do about it.
    EXPECT_EQ(page_->unavailableNotices(),
              (std::vector<std::string>{"Left Half: Ctrl+Alt+Left is used by another program",
                                        "Record other keys for these below, or free them in the program that holds "
                                        "them (often the window manager: openbox keeps its keys in "
                                        "~/.config/openbox/rc.xml) and start Quorvale again."}));
    EXPECT_TRUE(page_->isUnavailable({"Left Half", "leftHalf"}));
    EXPECT_FALSE(page_->isUnavailable({"Right Half", "rightHalf"}));
}

// Right Half's default is another program's, and the user records a free
// combination in its place: the notice the page reads at the change must
// not pair the new combination with what the platform said of the old one.
TEST_F(ShortcutSettingsPageTest, TheNoticeReadAtARecordedChangeNeverBlamesTheNewCombination) {
    hotKeys_.holdElsewhere(KeyCombination{124, kControlOption});
    // Handlers come first and switching on second, so the refusal for Right Half is already known
    // when the notice is first read.
    for (const ShortcutName& name : ShortcutName::predefinedNames()) registry_->onKeyDown(name, [] {});
    registry_->setEnabled(true);
    ASSERT_EQ(page_->unavailableNotices(),
              (std::vector<std::string>{"Right Half: Ctrl+Alt+Right is used by another program",
                                        ShortcutSettingsPage::heldElsewhereWayOut}));
    // One element for each change of the version, holding the notice as it read at that very
    // moment. Reading it after the recording instead would miss a wrong text shown in between.
    std::vector<std::vector<std::string>> read;
    // The subscription is kept in a variable so that it stays alive through the recording.
    const Subscription reading =
        page_->shortcutsVersion.subscribe([&](const std::uint64_t&) { read.push_back(page_->unavailableNotices()); });

    chordwell::ShortcutRecordingController recorder(*registry_, notifications(), ShortcutName::rightHalf());
    recorder.startRecording();
    recorder.handleKeyEvent({KeyEvent::Type::keyDown, 16, kControlOption | modifier::shift});  // Ctrl+Alt+Shift+Y
    // Shows that the key press was accepted and ended the recording. If it had been refused, no
    // change would follow and the checks below would mean nothing.
    ASSERT_FALSE(*recorder.isRecording);

    // The outer list has one element and that element is empty: the page changed once, and its
    // notice had nothing to report at that moment.
    EXPECT_EQ(read, std::vector<std::vector<std::string>>{{}});
    EXPECT_TRUE(hotKeys_.press(KeyCombination{16, kControlOption | modifier::shift}));
}

TEST_F(ShortcutSettingsPageTest, ARowLogsWhatItHoldsAndWhatItsRecorderDidAndOnlyNewWorkspaceRefreshesTheMenu) {
    const ShortcutSettingsEntry left{"Left Half", "leftHalf"};
    page_->rowAppeared(left);
    EXPECT_EQ(rig_.log.linesContaining("ShortcutSettingsRow appeared for 'Left Half' (leftHalf) using shortcutName: "
                                       "leftHalf").size(),
              1u);
    EXPECT_EQ(rig_.log.linesContaining("Found existing shortcut for 'Left Half': Ctrl+Alt+Left").size(), 1u);
    // One diagnostic handler per name and page, however often the row is
    // built: a press logs once.
    page_->rowAppeared(left);
    // Switched on only after the row has appeared twice, so the press below would find two
    // handlers if the second appearance had added another.
    registry_->setEnabled(true);
    ASSERT_TRUE(hotKeys_.press(KeyCombination{123, kControlOption}));
    // Gives scheduled work its turn before the log is read.
    rig_.desk.scheduler().runUntilIdle();
    EXPECT_EQ(rig_.log.linesContaining("onKeyDown triggered for 'Left Half' (leftHalf)").size(), 1u);
    EXPECT_EQ(rig_.log.linesContaining("Current shortcut: Ctrl+Alt+Left").size(), 1u);
    // Also one line after two appearances, so the second did not announce a handler again.
    EXPECT_EQ(rig_.log.linesContaining("Registering onKeyDown handler for 'Left Half' (leftHalf)").size(), 1u);
    registry_->setShortcut(std::nullopt, ShortcutName::leftHalf());
    page_->rowAppeared(left);
    EXPECT_EQ(rig_.log.linesContaining("No existing shortcut found for 'Left Half' (leftHalf)").size(), 1u);

    struct Case {
        ShortcutSettingsEntry entry;
        std::optional<Shortcut> value;
        // How many log lines this one change should add: three for a new value, four for a
        // removal, and four for New Workspace.
        std::size_t lines;
        int menuRefreshes;
    };
    for (const Case& c : {Case{left, Shortcut(4, 0xe0000), 3, 0}, Case{left, std::nullopt, 4, 0},
                          Case{{"New Workspace", "saveWorkspace"}, Shortcut(1, 0xc0000), 4, 1}}) {
        // The earlier appearances and cases have already written lines with this tag, so only the
        // difference is compared.
        const std::size_t before = rig_.log.linesContaining("[ShortcutSettingsRow] [shortcuts]").size();
        menuRefreshes_ = 0;
        // Called directly, as a row's recorder would report a change. The value comes from the
        // case, and nothing is stored in the registry first.
        page_->rowShortcutChanged(c.entry, c.value);
        const auto lines = rig_.log.linesContaining("[ShortcutSettingsRow] [shortcuts]");
        EXPECT_EQ(lines.size() - before, c.lines) << c.entry.action;
        EXPECT_EQ(menuRefreshes_, c.menuRefreshes) << c.entry.action;
        if (!c.value) {
            // The removal must be the last line logged, not merely one of the four.
            EXPECT_NE(lines.back().find("Shortcut removed for 'Left Half'"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace quorvale
