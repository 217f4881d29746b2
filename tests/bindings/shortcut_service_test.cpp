// Tests which shortcuts the service binds for the active space, and that it rebinds once per burst of changes.
#include "bindings/shortcut_service.h"

#include <gtest/gtest.h>

#include "bindings/shortcut_service_rig.h"
#include "platform/notification_names.h"
#include "shortcuts/unavailable_shortcuts.h"

namespace quorvale::testing {
namespace {

// The six combinations share their modifiers and differ in the key code, so a grabbed combination
// points to one item of the fixture. The codes do not follow the digits at the end: 23 belongs to
// ⌃⌥⇧5 and 22 to ⌃⌥⇧6, so putting them in numeric order would swap the two layouts.
const KeyCombination kGlobalWorkspaceKey{18, kControlOptionShift};  // ⌃⌥⇧1
const KeyCombination kSpaceWorkspaceKey{19, kControlOptionShift};   // ⌃⌥⇧2
const KeyCombination kWorkSpaceKey{20, kControlOptionShift};        // ⌃⌥⇧3
const KeyCombination kHomeSpaceKey{21, kControlOptionShift};        // ⌃⌥⇧4
const KeyCombination kGlobalLayoutKey{23, kControlOptionShift};     // ⌃⌥⇧5
const KeyCombination kSpaceLayoutKey{22, kControlOptionShift};      // ⌃⌥⇧6

// Two named spaces with shortcuts, a workspace and a layout of the global
// space and of "Work", each with a shortcut of its own.
struct ShortcutServiceTest : ::testing::Test {
    // SetUp fills the stores but does not start the service. Each test starts it itself, so it can
    // first place records, registry entries or combinations held elsewhere that the first binding
    // has to meet.
    ShortcutServiceRig rig;
    WorkspaceSpace work;
    WorkspaceSpace home;

    void SetUp() override {
        // The space gets its id from addSpace, so the shortcut is filled in on the local copy
        // afterwards and reaches the store through updateSpace. Home is built complete and
        // inserted in one step.
        work = rig.spaces->addSpace("Work");
        work.shortcutKeyCode = kWorkSpaceKey.keyCode;
        work.shortcutModifiers = kWorkSpaceKey.modifiers;
        rig.spaces->updateSpace(work);
        home = spaceWithShortcut("Home", kHomeSpaceKey);
        rig.spaces->insertSpaceIfMissing(home);
        // A workspace given no space id belongs to the global space. Mail goes in before Code, and
        // a later test reads Code at index 1 of the list, so this order has to stay.
        rig.workspaces->addWorkspace(workspaceWithShortcut("Mail", kGlobalWorkspaceKey));
        rig.workspaces->addWorkspace(workspaceWithShortcut("Code", kSpaceWorkspaceKey, work.id));
        rig.layouts.layouts = {layoutWithShortcut("Wide", kGlobalLayoutKey),
                               layoutWithShortcut("Focus", kSpaceLayoutKey, work.id)};
        // Runs whatever the changes above have queued, so that a test starts the service on a
        // quiet scheduler.
        rig.scheduler().runUntilIdle();
    }

    // The tests read rig.calls straight after this without running the scheduler themselves. A
    // press made through rig.hotKeys.keys instead leaves its action queued until the scheduler
    // runs.
    bool press(const KeyCombination& key) { return rig.press(key.keyCode, key.modifiers); }

    // Which of the item combinations act, in the order of the constants.
    std::vector<bool> working() {
        std::vector<bool> out;
        // This order gives each position of the result its meaning; the expected vectors of the
        // cases list Mail, Code, Work, Home, Wide, Focus in the same order.
        for (const auto& key : {kGlobalWorkspaceKey, kSpaceWorkspaceKey, kWorkSpaceKey, kHomeSpaceKey,
                                kGlobalLayoutKey, kSpaceLayoutKey}) {
            out.push_back(isGrabbed(key));
        }
        return out;
    }
    // Asks the hot key layer which combinations are grabbed, not the service what it believes to
    // be bound, so a binding that was recorded but never grabbed counts as missing.
    bool isGrabbed(const KeyCombination& key) {
        for (const auto& grabbed : rig.hotKeys.keys.registered()) {
            if (grabbed == key) return true;
        }
        return false;
    }
};

TEST_F(ShortcutServiceTest, BindsTheActiveSpacesWorkspacesEveryNamedSpaceAndTheActiveSpacesLayouts) {
    struct Case {
        const char* active;
        std::vector<bool> expected;  // Mail, Code, Work, Home, Wide, Focus
    };
    // Workspaces are bound for the active space alone: Mail gives way to Code in Work, and Home,
    // which has no workspace, binds neither. Layouts add up instead: Wide, which has no space,
    // stays bound in all three cases, and Focus joins it in Work. The shortcuts of both named
    // spaces work everywhere, that of the active one included.
    const Case cases[] = {
        {"Global", {true, false, true, true, true, false}},
        {"Work", {false, true, true, true, true, true}},
        {"Home", {false, false, true, true, true, false}},
    };
    rig.start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.active);
        const std::string name = c.active;
        // No id stands for the global space. The two named spaces get their ids in SetUp, so the
        // cases can only name them and the id is looked up here.
        rig.workspaces->setActiveSpaceId(name == "Work"   ? std::optional<Uuid>(work.id)
                                         : name == "Home" ? std::optional<Uuid>(home.id)
                                                          : std::nullopt);
        rig.scheduler().runUntilIdle();
        EXPECT_EQ(working(), c.expected);
    }
    // The global space itself never has a shortcut.
    EXPECT_FALSE(rig.service->isBound(ShortcutName::space(rig.spaces->defaultFallbackSpace().id)));
}

TEST_F(ShortcutServiceTest, ItemPressesRestoreSwitchAndApply) {
    rig.start();
    // No space has been chosen yet, so the items of the global space are the ones bound.
    EXPECT_TRUE(press(kGlobalWorkspaceKey));
    EXPECT_TRUE(press(kGlobalLayoutKey));
    EXPECT_EQ(rig.calls, (std::vector<std::string>{"restoreWorkspace Mail", "applyCustomLayout Wide"}));
    EXPECT_EQ(rig.count("Workspace shortcut triggered for 'Mail'"), 1);

    // The space switch is persisted by the workspace service and rebinds
    // the shortcuts of the new space.
    EXPECT_TRUE(press(kWorkSpaceKey));
    EXPECT_EQ(rig.workspaces->activeSpaceId.get(), work.id);
    EXPECT_EQ(rig.workspaceDefaults.string(WorkspaceService::activeSpaceIdKeyV2), work.id.uuidString());
    EXPECT_EQ(rig.count("Space shortcut triggered for 'Work'"), 1);
    // Drops the calls for Mail and Wide, so that the comparison below covers the new space alone.
    rig.calls.clear();
    // Neither combination was bound before the switch to Work. That both act at once, with no run
    // of the scheduler in the test, shows that the press above also let the rebinding finish.
    EXPECT_TRUE(press(kSpaceWorkspaceKey));
    EXPECT_TRUE(press(kSpaceLayoutKey));
    EXPECT_EQ(rig.calls, (std::vector<std::string>{"restoreWorkspace Code", "applyCustomLayout Focus"}));
}

TEST_F(ShortcutServiceTest, EachKindOfChangeRebindsOnce) {
    // The combination in newKey must be free before the change and grabbed after the refresh. The
    // first three cases bring a new item with a new key; the last one adds nothing and brings in
    // Code's existing key by making Work active.
    struct Case {
        const char* change;
        std::function<void()> make;
        KeyCombination newKey;
    };
    const KeyCombination notes{31, kControlOptionShift};   // ⌃⌥⇧O
    const KeyCombination garden{35, kControlOptionShift};  // ⌃⌥⇧P
    const KeyCombination tall{37, kControlOptionShift};    // ⌃⌥⇧L
    const Case cases[] = {
        {"workspace list", [&] { rig.workspaces->addWorkspace(workspaceWithShortcut("Notes", notes)); }, notes},
        {"space list", [&] { rig.spaces->insertSpaceIfMissing(spaceWithShortcut("Garden", garden)); }, garden},
        {"layout list",
         [&] {
             rig.layouts.layouts.push_back(layoutWithShortcut("Tall", tall));
             // The list is edited in place, so the edit has to be announced by a call of its own.
             rig.layouts.changed();
         },
         tall},
        {"active space", [&] { rig.workspaces->setActiveSpaceId(work.id); }, kSpaceWorkspaceKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        ShortcutServiceRig& r = rig;
        // Each case gets a new service on the same rig. The records added by earlier cases stay in
        // the stores, which does no harm because each case waits for a key of its own.
        r.service.reset();
        r.start();
        // The start registers shortcuts and logs it too; without this the counts below would
        // include those lines.
        r.log().clear();
        // Without this check a key that was already grabbed would let the case pass even if the
        // change had no effect.
        EXPECT_FALSE(isGrabbed(c.newKey));
        c.make();
        // Nothing happens inside the change itself.
        EXPECT_EQ(r.count("Updating shortcuts..."), 0);
        // The change only queues the refresh; this carries it out. One line for each stage then
        // shows a single pass: begun, old bindings dropped, new ones made.
        r.scheduler().runUntilIdle();
        EXPECT_EQ(r.count("Updating shortcuts..."), 1);
        EXPECT_EQ(r.count("All shortcuts unregistered"), 1);
        EXPECT_EQ(r.count("All shortcuts registered."), 1);
        EXPECT_TRUE(isGrabbed(c.newKey));
        // Undo, so that the next case starts as this one did.
        r.workspaces->setActiveSpaceId(std::nullopt);
        r.scheduler().runUntilIdle();
    }
}

TEST_F(ShortcutServiceTest, ABurstOfChangesGrabsAndLetsGoOfEachKeyOnce) {
    rig.start();
    // Forgets the grabs of the start, so that the counters hold what the burst causes and nothing
    // before it.
    rig.hotKeys.resetCounts();
    rig.log().clear();

    // Five changes of different kinds arrive before the scheduler runs even once, so they must end
    // in one refresh. Five separate ones would raise the counts of the keys that stay bound above
    // 1.
    rig.workspaces->addWorkspace(workspaceWithShortcut("Notes", KeyCombination{31, kControlOptionShift}));
    rig.spaces->insertSpaceIfMissing(spaceWithShortcut("Garden"));
    rig.layouts.changed();
    rig.workspaces->setActiveSpaceId(work.id);
    rig.notifications.post(notification_names::windowManagementEnabledChanged, true);
    rig.scheduler().runUntilIdle();

    EXPECT_EQ(rig.count("Updating shortcuts..."), 1);
    // The loop below would pass without checking anything if the refresh had grabbed no key at
    // all.
    ASSERT_FALSE(rig.hotKeys.grabs.empty());
    for (const auto& [key, grabs] : rig.hotKeys.grabs) {
        SCOPED_TRACE(std::to_string(key.first) + " " + std::to_string(key.second));
        EXPECT_EQ(grabs, 1);
    }
    for (const auto& [key, releases] : rig.hotKeys.releases) {
        SCOPED_TRACE(std::to_string(key.first) + " " + std::to_string(key.second));
        EXPECT_EQ(releases, 1);
    }
    // What stays bound was let go and grabbed again; the rest only let go.
    EXPECT_EQ(rig.hotKeys.releases.count(CountingHotKeys::key(kGlobalWorkspaceKey)), 1u);
    // The refresh goes by the space that is active when it runs, not by the one at the first
    // change of the burst. Work is active by then, so Mail's key is released and not grabbed
    // again, not even for a moment.
    EXPECT_EQ(rig.hotKeys.grabs.count(CountingHotKeys::key(kGlobalWorkspaceKey)), 0u);
}

TEST_F(ShortcutServiceTest, ARefreshEndsARunningCycleAndForgetsThePendingSpace) {
    rig.start();
    // Drops what the start asked of the cycle, so that the one endCycle found below comes from the
    // refresh.
    rig.cycling.calls.clear();
    // Previewing leaves a space pending without making it active. The assertion after it makes
    // sure there is something for the refresh to forget.
    rig.spaces->previewNextSpace();
    ASSERT_TRUE(rig.spaces->pendingSpaceId());
    // Notes has no shortcut, so no binding changes. The change of the list alone is enough to
    // bring on the refresh.
    rig.workspaces->addWorkspace(makeWorkspace("Notes"));
    rig.scheduler().runUntilIdle();
    EXPECT_EQ(rig.cycling.calls, std::vector<std::string>{"endCycle"});
    EXPECT_FALSE(rig.spaces->pendingSpaceId());
}

TEST_F(ShortcutServiceTest, AnItemShortcutComesFromTheRecordElseTheRegistryElseNowhere) {
    Workspace registryOnly = makeWorkspace("Registry only");
    const KeyCombination held{31, kControlOptionShift};
    // The combination is stored under the workspace's name in the registry while the record itself
    // has none, so the service can find it only by falling back to the registry.
    rig.registry.setShortcut(Shortcut(held.keyCode, held.modifiers), ShortcutName::workspace(*registryOnly.id));
    Workspace keyWithoutModifiers = makeWorkspace("Half a shortcut");
    // A key code without modifiers is no complete shortcut. The record then counts as having none,
    // and since the registry holds nothing under this name either, the search ends with the log
    // line checked below.
    keyWithoutModifiers.shortcutKeyCode = 35;
    rig.workspaces->addWorkspace(registryOnly);
    rig.workspaces->addWorkspace(keyWithoutModifiers);
    rig.start();

    EXPECT_TRUE(rig.service->isBound(ShortcutName::workspace(*registryOnly.id)));
    EXPECT_FALSE(rig.service->isBound(ShortcutName::workspace(*keyWithoutModifiers.id)));
    EXPECT_EQ(rig.count("No shortcut found for 'Half a shortcut'"), 1);
    // Counted as registered all the same.
    EXPECT_TRUE(rig.service->registeredWorkspaceShortcuts().contains(*keyWithoutModifiers.id));
    // A record's own combination is written to the registry and, through
    // the bridge's name map, to the older store.
    EXPECT_EQ(rig.olderStore.getShortcut("space_" + work.id.uuidString()),
              Shortcut(kWorkSpaceKey.keyCode, kWorkSpaceKey.modifiers));
    // The action belongs to the workspace whose combination the registry alone knew, so the
    // fallback leads to a working binding and not just to an entry in a table.
    EXPECT_TRUE(press(held));
    EXPECT_EQ(rig.calls, std::vector<std::string>{"restoreWorkspace Registry only"});
}

// A refresh registers every workspace of the list again; with thousands of
// them, storing each record's combination anew would rewrite the settings
// and announce a change per workspace at every change of the list.
TEST_F(ShortcutServiceTest, ARefreshStoresAndAnnouncesNothingForCombinationsTheRegistryHoldsAlready) {
    rig.start();
    // Each space's items have been registered once.
    rig.workspaces->setActiveSpaceId(work.id);
    // This visit to Work registers Code and Focus for the first time and so stores their
    // combinations. Without it the later switch to Work would announce them, and the list expected
    // to be empty would not be.
    rig.scheduler().runUntilIdle();
    const std::vector<bool> inWork = working();
    rig.workspaces->setActiveSpaceId(std::nullopt);
    rig.scheduler().runUntilIdle();
    rig.log().clear();
    std::vector<std::string> announced;
    // Collects the name carried by each announcement, so that a failure shows which item was
    // stored again and not only how many were.
    auto observer = rig.notifications.addObserver(notification_names::shortcutByNameDidChange, [&](const Notification& n) {
        announced.push_back(std::any_cast<std::string>(n.userInfo.at("name")));
    });
    // Two changes, one refresh. It ends in Work, where the earlier snapshot was taken, so the two
    // sets of working keys can be compared.
    rig.workspaces->addWorkspace(makeWorkspace("Notes"));
    rig.workspaces->setActiveSpaceId(work.id);
    rig.scheduler().runUntilIdle();
    EXPECT_EQ(rig.count("Updating shortcuts..."), 1);
    EXPECT_EQ(announced, std::vector<std::string>{});
    EXPECT_EQ(working(), inWork);

    // A record whose combination changed is stored and announced.
    Workspace code = rig.workspaces->workspaces.get()[1];
    // The index relies on the order in which SetUp adds its workspaces. Stopping here keeps the
    // rest from editing another record.
    ASSERT_EQ(code.name, "Code");
    // Only the key code changes; the modifiers stay, so the record now asks for 31 with ⌃⌥⇧.
    code.shortcutKeyCode = 31;
    rig.workspaces->updateWorkspace(code);
    rig.scheduler().runUntilIdle();
    // Exactly one name: the refresh goes through the other items as well but stores none of them
    // again.
    EXPECT_EQ(announced, std::vector<std::string>{ShortcutName::workspace(*code.id).rawValue()});
    EXPECT_TRUE(isGrabbed(KeyCombination{31, kControlOptionShift}));
    EXPECT_FALSE(isGrabbed(kSpaceWorkspaceKey));
}

// Many items over few combinations, as a large list has them: a refresh,
// asked for or after a change, binds exactly what the start bound, the first
// item in list order (workspaces before layouts) keeps a combination several
// share, a combination another program holds is told once per item and not
// again, and one the registry alone holds still counts.
TEST_F(ShortcutServiceTest, ARefreshOfManyItemsSharingCombinationsBindsTheSameInTheSameOrder) {
    const KeyCombination shared{31, kControlOptionShift};  // ⌃⌥⇧O
    const KeyCombination taken{35, kControlOptionShift};   // ⌃⌥⇧P
    const KeyCombination held{37, kControlOptionShift};    // ⌃⌥⇧L
    // Must come before the start, so that the service meets this combination as already held by
    // another program on its first attempt.
    rig.hotKeys.keys.holdElsewhere(taken);
    std::vector<std::string> sharedCalls;
    std::vector<ShortcutName> names;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "W" + std::to_string(i);
        // The 60 workspaces fall into three groups of 20: i = 0, 3, 6 and so on share one
        // combination, i = 1, 4, 7 ask for the one held elsewhere, and the rest have none.
        const std::optional<KeyCombination> key = i % 3 == 0 ? std::optional(shared)
                                                  : i % 3 == 1 ? std::optional(taken)
                                                               : std::nullopt;
        const Workspace workspace = workspaceWithShortcut(name, key);
        rig.workspaces->addWorkspace(workspace);
        names.push_back(ShortcutName::workspace(*workspace.id));
        if (key == shared) sharedCalls.push_back("restoreWorkspace " + name);
    }
    Workspace registryOnly = makeWorkspace("Registry only");
    rig.registry.setShortcut(Shortcut(held.keyCode, held.modifiers), ShortcutName::workspace(*registryOnly.id));
    rig.workspaces->addWorkspace(registryOnly);
    // Has the shared combination too but belongs to Work, which is not active here, so it is left
    // out of sharedCalls and must not take part.
    rig.workspaces->addWorkspace(workspaceWithShortcut("Elsewhere", shared, work.id));
    for (int i = 0; i < 30; ++i) {
        const std::string name = "L" + std::to_string(i);
        // Every second layout, 15 in all, also wants the shared combination. That makes 35 items
        // competing for it, with W0 first because workspaces come before layouts.
        rig.layouts.layouts.push_back(layoutWithShortcut(name, i % 2 == 0 ? std::optional(shared) : std::nullopt));
        names.push_back(ShortcutName::layout(rig.layouts.layouts.back().id));
        if (i % 2 == 0) sharedCalls.push_back("applyCustomLayout " + name);
    }
    rig.scheduler().runUntilIdle();
    rig.start();
    const auto rawName = [](const ShortcutName& name) { return name.rawValue(); };
    const std::vector<std::string> notices =
        unavailableShortcutNotices(rig.registry, names, rawName, UnavailableNoticeStyle::standardError);
    // The held combination, and the shared one that the first keeps.
    ASSERT_EQ(notices.size(), 2u);
    const int told = rig.count("is taken by another application");
    // One line for each of the 20 workspaces that ask for the held combination, although the
    // notices above put them together into one.
    EXPECT_EQ(told, 20);
    const std::vector<KeyCombination> grabbed = rig.hotKeys.keys.registered();
    const std::size_t workspacesCounted = rig.service->registeredWorkspaceShortcuts().size();

    // The first round asks for a refresh with nothing changed, the second causes one by a change.
    // Both are compared with the state recorded after the start.
    for (int refresh = 0; refresh < 2; ++refresh) {
        SCOPED_TRACE(refresh);
        if (refresh == 0) {
            rig.service->refreshShortcuts();
        } else {
            rig.workspaces->addWorkspace(makeWorkspace("Added"));
            rig.layouts.changed();
        }
        rig.scheduler().runUntilIdle();
        EXPECT_EQ(rig.hotKeys.keys.registered(), grabbed);
        EXPECT_EQ(unavailableShortcutNotices(rig.registry, names, rawName, UnavailableNoticeStyle::standardError),
                  notices);
        // The log is not cleared between the rounds, so an unchanged total means that the refresh
        // told nothing again.
        EXPECT_EQ(rig.count("is taken by another application"), told);
        // Items without a combination count as well: Mail, the 60 and the registry-only one make
        // 62 after the start. The second round adds a workspace, giving 62 + 1 = 63.
        EXPECT_EQ(rig.service->registeredWorkspaceShortcuts().size(), workspacesCounted + refresh);
        // The 30 layouts made here and Wide. Focus belongs to Work and is not counted.
        EXPECT_EQ(rig.service->registeredLayoutShortcuts().size(), 31u);
        rig.calls.clear();
        EXPECT_TRUE(press(shared));
        // One press runs one action, that of W0, and none of the other 34 items.
        EXPECT_EQ(rig.calls, std::vector<std::string>{sharedCalls.front()});
        rig.calls.clear();
        EXPECT_FALSE(press(taken));
        EXPECT_TRUE(press(held));
        EXPECT_EQ(rig.calls, std::vector<std::string>{"restoreWorkspace Registry only"});
    }
}

// A refresh over thousands of workspaces goes through them over several
// turns; a key pressed meanwhile still does what it did, and the new
// bindings all come at once at the end.
TEST_F(ShortcutServiceTest, AKeyPressedWhileALongRefreshRunsActsAndTheNewBindingsComeTogether) {
    rig.start();
    std::vector<Workspace> many;
    // Enough workspaces that the refresh cannot finish in its first turn; with a short list the
    // task posted below would find it already complete.
    for (int i = 0; i < 2500; ++i) many.push_back(makeWorkspace("Plain " + std::to_string(i)));
    const KeyCombination added{31, kControlOptionShift};
    const Workspace last = workspaceWithShortcut("Last", added);
    many.push_back(last);
    rig.workspaces->addWorkspaces(SharedList<Workspace>(std::move(many)), false);
    rig.layouts.layouts.push_back(layoutWithShortcut("Tall", KeyCombination{37, kControlOptionShift}));
    rig.layouts.changed();
    rig.log().clear();
    // Left empty, these differ from false in the checks below, so the test also fails if the
    // posted task never runs.
    std::optional<bool> boundMeanwhile;
    std::optional<bool> layoutBoundMeanwhile;
    int startedMeanwhile = 0;
    int doneMeanwhile = 0;
    // Runs after the refresh's first turn, before the rest.
    rig.scheduler().post([&] {
        startedMeanwhile = rig.count("Updating shortcuts...");
        doneMeanwhile = rig.count("All shortcuts registered.");
        boundMeanwhile = rig.service->isBound(ShortcutName::workspace(*last.id));
        layoutBoundMeanwhile = rig.service->isBound(ShortcutName::layout(rig.layouts.layouts.back().id));
        // Pressed on the key layer itself, since this runs inside a scheduler task. The action is
        // queued and carried out by the run that is already going on.
        EXPECT_TRUE(rig.hotKeys.keys.press(kGlobalWorkspaceKey));
    });
    rig.scheduler().runUntilIdle();
    // One start logged and no end: the posted task really ran in the middle of the refresh.
    EXPECT_EQ(startedMeanwhile, 1);
    EXPECT_EQ(doneMeanwhile, 0);
    EXPECT_EQ(boundMeanwhile, false);
    EXPECT_EQ(layoutBoundMeanwhile, false);
    EXPECT_EQ(rig.calls, std::vector<std::string>{"restoreWorkspace Mail"});
    EXPECT_EQ(rig.count("Updating shortcuts..."), 1);
    EXPECT_EQ(rig.count("All shortcuts registered."), 1);
    EXPECT_TRUE(rig.service->isBound(ShortcutName::workspace(*last.id)));
    // Mail, the 2500 plain workspaces and Last. Code belongs to Work and is left out.
    EXPECT_EQ(rig.service->registeredWorkspaceShortcuts().size(), 2502u);
    EXPECT_TRUE(press(added));
    EXPECT_TRUE(press(KeyCombination{37, kControlOptionShift}));
    // The calls were not cleared, so Mail's restore from the middle of the refresh still comes
    // first.
    EXPECT_EQ(rig.calls, (std::vector<std::string>{"restoreWorkspace Mail", "restoreWorkspace Last",
                                                   "applyCustomLayout Tall"}));
}

TEST_F(ShortcutServiceTest, APressQueuedBeforeTheServiceIsGoneDoesNothing) {
    rig.start();
    // The key is grabbed, so the press is accepted, but its action waits in the scheduler. The
    // service goes away before the scheduler runs, and the waiting action must then do nothing.
    EXPECT_TRUE(rig.hotKeys.keys.press(kGlobalWorkspaceKey));
    rig.service.reset();
    rig.scheduler().runUntilIdle();
    EXPECT_TRUE(rig.calls.empty());
    // And nothing of it stays grabbed.
    EXPECT_TRUE(rig.hotKeys.keys.registered().empty());
}

TEST_F(ShortcutServiceTest, BridgeTablesHoldTheMappedNamesAndTheResetTable) {
    rig.start();
    rig.service->syncBridgeMaps();
    std::size_t predefined = 0;
    for (const auto& [name, older] : rig.bridge.nameMap()) {
        EXPECT_EQ(name.rawValue(), older);
        // Names with these prefixes belong to single items and depend on the fixture's records.
        // Leaving them out makes the count one of the fixed names alone.
        if (!name.rawValue().starts_with("workspace_") && !name.rawValue().starts_with("space_") &&
            !name.rawValue().starts_with("layout_")) {
            ++predefined;
        }
    }
    EXPECT_EQ(predefined, 29u);
    // These two names are known to the service but have no counterpart in the older store, so the
    // map must not offer one.
    EXPECT_FALSE(rig.bridge.olderName(ShortcutName::newLayout()));
    EXPECT_FALSE(rig.bridge.olderName(ShortcutName::cycleSpaces()));
    EXPECT_EQ(rig.bridge.defaultShortcuts().size(), 19u);
    EXPECT_EQ(rig.bridge.defaultShortcuts().at("quitApp"), Shortcut(12, kControlOption));
    EXPECT_EQ(rig.bridge.defaultShortcuts().at("moveToPreviousDisplay"),
              Shortcut(123, kControlOption | modifier::command));
    EXPECT_FALSE(rig.bridge.defaultShortcuts().contains("center"));
}

TEST_F(ShortcutServiceTest, TheFirstLaunchGivesQuitControlOptionQ) {
    // A rig of its own, without the spaces, workspaces and layouts that SetUp puts into the
    // fixture's.
    ShortcutServiceRig fresh;
    fresh.start();
    fresh.service->runShortcutMigrations();
    fresh.service->setupAllShortcuts();
    // Nothing in this test sets a shortcut, so the press can act only through what the start, the
    // migrations and the setup leave behind.
    EXPECT_TRUE(fresh.press(12, kControlOption));
    EXPECT_EQ(fresh.calls, std::vector<std::string>{"quit"});
}

}  // namespace
}  // namespace quorvale::testing
