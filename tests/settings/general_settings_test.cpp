// The General page's presenter: the load step, each switch's key and announcement, the labels, the modifier
// picker, Layout Lock, the shortcut rows and "Show Again".
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/notification_names.h"
#include "platform/settings_keys.h"
#include "settings/general_settings_rig.h"
#include "ui/kit_banner.h"

namespace quorvale {
namespace {

using testing::GeneralSettingsRig;
namespace names = notification_names;
namespace keys = settings_keys;

// Drives the General page's presenter and checks a change wherever it has to show: in the page's
// own values, in the stored defaults, in the notifications and in the services behind the
// switches. A typical test loads the page, starts listening, makes one change and compares.
// Listening starts after load(), so that loading is not mistaken for the change. Data runs both
// ways: a switch set on the page is stored and then announced, while a change made elsewhere
// reaches the page and must not be announced a second time. Tables of cases use a fresh rig for
// each row where stored state would carry over.
struct LoadCase {
    const char* what;
    std::optional<Json> stored;
    int expectedIndex;
    std::uint64_t expectedFlags;
    // What the key holds afterwards, exactly (type included).
    Json expectedStored;
};

TEST(GeneralSettings, TheLoadStepPicksTheModifierAndStoresCommandOnlyWhenNothingUsableIsStored) {
    // A text or a negative number counts as nothing stored and is replaced by 0x100000, which is
    // 1048576. A stored zero is a valid choice and means "None". 0x120000 is 0x100000 and 0x20000
    // together and matches no single option: the picker shows position 1, but the flags and the
    // stored value stay as they were.
    const std::vector<LoadCase> cases{
        {"no key", std::nullopt, 1, 0x100000, Json(std::uint64_t{1048576})},
        {"a text", Json("0x80000"), 1, 0x100000, Json(std::uint64_t{1048576})},
        {"a negative number", Json(-4), 1, 0x100000, Json(std::uint64_t{1048576})},
        {"two modifiers", Json(std::int64_t{0x120000}), 1, 0x120000, Json(std::int64_t{0x120000})},
        {"none", Json(std::int64_t{0}), 0, 0, Json(std::int64_t{0})},
        {"Alt", Json(std::uint64_t{0x80000}), 2, 0x80000, Json(std::uint64_t{0x80000})},
        {"Shift", Json(std::int64_t{0x20000}), 4, 0x20000, Json(std::int64_t{0x20000})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GeneralSettingsRig rig;
        // Without a value the key stays absent, which is the first case.
        if (c.stored) rig.defaults.setObject(keys::snapModifiers, *c.stored);
        // page() makes the presenter once and returns the same one afterwards, so the checks below
        // see the loaded page.
        rig.page().load();
        EXPECT_EQ(rig.page().selectedModifier().get(), c.expectedIndex);
        EXPECT_EQ(rig.page().snapModifiers(), c.expectedFlags);
        const auto stored = rig.defaults.object(keys::snapModifiers);
        ASSERT_TRUE(stored);
        // A usable value must not be rewritten, not even from signed to unsigned. Equality alone
        // would miss that, since JSON compares the two by value.
        EXPECT_EQ(stored->type(), c.expectedStored.type());
        EXPECT_EQ(*stored, c.expectedStored);
    }
}

TEST(GeneralSettings, TheModifierPickerNamesTheKeysAsTheDesktopDoes) {
    std::vector<std::string> labels;
    std::vector<std::uint64_t> flags;
    for (const auto& option : GeneralSettings::modifierOptions()) {
        labels.push_back(option.label);
        flags.push_back(option.flags);
    }
    // The order is part of the contract: selectedModifier() and applyModifierSelection() speak in
    // positions of this list, so Ctrl is 3.
    EXPECT_EQ(labels, (std::vector<std::string>{"None", "Super", "Alt", "Ctrl", "Shift"}));
    EXPECT_EQ(flags, (std::vector<std::uint64_t>{0, 0x100000, 0x80000, 0x40000, 0x20000}));
}

TEST(GeneralSettings, OnAppearanceStartAtLoginShowsTheAutostartEntryAndTheKeyFollowsIt) {
    for (const bool entryExists : {true, false}) {
        SCOPED_TRACE(entryExists);
        GeneralSettingsRig rig;
        // The key starts out as the opposite of the entry, so in both passes the page can be right
        // only by following the file.
        rig.defaults.setBool(keys::startAtLogin, !entryExists);
        if (entryExists) {
            ASSERT_TRUE(rig.loginItems.setStartAtLogin(true).ok());
        }
        rig.page().load();
        EXPECT_EQ(rig.page().startAtLogin.get(), entryExists);
        EXPECT_EQ(rig.defaults.boolValue(keys::startAtLogin), entryExists);
        // Loading corrects the key, not the file: it neither creates nor removes the entry.
        EXPECT_EQ(std::filesystem::exists(rig.autostartEntry), entryExists);
    }
}

TEST(GeneralSettings, AStartAtLoginThatDoesNotHoldPutsTheSwitchBackAndSaysWhy) {
    GeneralSettingsRig rig;
    GeneralSettings& page = rig.page();
    page.load();
    const std::filesystem::path autostart = rig.autostartEntry.parent_path();
    std::filesystem::remove_all(autostart);
    // The parent folder has to exist, or the file below could not be written.
    std::filesystem::create_directories(autostart.parent_path());
    // A regular file in the folder's place makes the entry impossible to create, whatever rights
    // the user running the test has.
    std::ofstream(autostart) << "a file where the folder belongs\n";
    ASSERT_TRUE(std::filesystem::is_regular_file(autostart));
    std::vector<bool> shown;
    // Collects what a view would be shown. Only the last value is checked, so a brief true before
    // the switch goes back is allowed.
    const Subscription watch = page.startAtLogin.subscribe([&](bool on) { shown.push_back(on); });

    page.startAtLogin.set(true);
    EXPECT_FALSE(page.startAtLogin.get());
    EXPECT_EQ(shown.back(), false) << "a view following the switch ends on what holds";
    // The key must not claim a start at login that did not take hold.
    EXPECT_FALSE(rig.defaults.boolValue(keys::startAtLogin));
    EXPECT_EQ(page.startAtLoginProblem.get(), "Start at login stays off: " + autostart.string() + " is not a folder.");

    // Once the folder is there, the next try holds and the line goes.
    std::filesystem::remove(autostart);
    // The page is not loaded again: the failed try left the switch at false, so this is a new
    // change.
    page.startAtLogin.set(true);
    EXPECT_TRUE(page.startAtLogin.get());
    EXPECT_TRUE(std::filesystem::exists(rig.autostartEntry));
    // Success clears the earlier message; an empty text means there is no problem to show.
    EXPECT_EQ(page.startAtLoginProblem.get(), "");
}

TEST(GeneralSettings, SwitchesShowTheirFallbacksWhenNothingIsStored) {
    GeneralSettingsRig rig;
    GeneralSettings& page = rig.page();
    page.load();
    // With no autostart entry the switch is off. This and auto-restore are the two that start off.
    EXPECT_FALSE(page.startAtLogin.get());
    EXPECT_TRUE(page.windowManagementEnabled.get());
    EXPECT_TRUE(page.showWindowMenu.get());
    EXPECT_TRUE(page.toastsEnabled.get());
    EXPECT_FALSE(page.autoRestoreOnWake.get());
    EXPECT_TRUE(page.showSpaceLabel.get());
    EXPECT_TRUE(page.dragToSnapEnabled.get());
    EXPECT_TRUE(page.avoidSystemConflicts.get());
    EXPECT_TRUE(page.layoutLockEnabled.get());
    EXPECT_TRUE(page.dividerDragEnabled.get());
    EXPECT_EQ(page.spacingText(), "Off");
    // No translucency is stored either, so this is the value the theme manager starts with.
    EXPECT_EQ(page.translucencyLabel(), "70%");
}

// One row of the switch table. What is stored is kept apart from what the switch is turned to,
// because Show Window Menu is saved under a key that means hiding: turning it off stores true.
struct SwitchCase {
    const char* title;
    // A pointer to the member, so one loop can set any of the page's switches.
    Published<bool> GeneralSettings::*flag;
    const char* key;
    bool turnedTo;
    // What the key holds afterwards.
    bool stored;
    // The announcements, in order; the first carries the flag.
    std::vector<std::string> posts;
    // Without a value the presenter must log nothing at all.
    std::optional<std::string> logLine;
};

TEST(GeneralSettings, EachSwitchStoresItsKeyAndAnnouncesOnlyAfterStoring) {
    // Each row turns its switch to the opposite of its fallback, so that setting it is a real
    // change.
    const std::vector<SwitchCase> cases{
        {"Window Snapping", &GeneralSettings::windowManagementEnabled, keys::windowManagementEnabled, false, false,
         {names::windowManagementEnabledChanged, names::refreshStatusMenu}, "Window management features disabled"},
        {"Show Window Menu", &GeneralSettings::showWindowMenu, keys::hideWindowManagementMenuItems, false, true,
         {names::refreshStatusMenu}, std::nullopt},
        {"Notifications", &GeneralSettings::toastsEnabled, pipbloom::ToastManager::enabledKey, false, false, {},
         "Toast notifications disabled"},
        {"Auto-Restore", &GeneralSettings::autoRestoreOnWake, keys::autoRestoreOnWakeEnabled, true, true, {},
         "Auto-restore on display change enabled"},
        {"Active Space", &GeneralSettings::showSpaceLabel, keys::showSpaceLabelInStatusBar, false, false, {},
         std::nullopt},
        {"Start at login", &GeneralSettings::startAtLogin, keys::startAtLogin, true, true, {}, std::nullopt},
        {"Drag to snap", &GeneralSettings::dragToSnapEnabled, keys::dragToSnapEnabled, false, false,
         {names::dragToSnapEnabledChanged}, std::nullopt},
        {"Conflicts", &GeneralSettings::avoidSystemConflicts, keys::avoidSystemConflicts, false, false,
         {names::avoidSystemConflictsChanged}, std::nullopt},
        {"Layout Lock", &GeneralSettings::layoutLockEnabled, keys::layoutLockEnabled, false, false, {}, std::nullopt},
        {"Divider drag", &GeneralSettings::dividerDragEnabled, keys::dividerDragEnabled, false, false, {},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        GeneralSettingsRig rig;
        GeneralSettings& page = rig.page();
        page.load();
        // All five notifications are listened to in each row, so one that does not belong to the
        // switch shows up as a surplus name.
        for (const char* name : {names::windowManagementEnabledChanged, names::refreshStatusMenu,
                                 names::dragToSnapEnabledChanged, names::avoidSystemConflictsChanged,
                                 names::snapModifiersChanged}) {
            rig.listen(name, c.key);
        }
        // Drops what loading logged, so that only the switch's own line is left to compare.
        rig.log.clear();
        (page.*c.flag).set(c.turnedTo);
        // Checked before the value, because a read of a missing key could not show that the switch
        // wrote anything.
        ASSERT_TRUE(rig.defaults.contains(c.key));
        EXPECT_EQ(rig.defaults.boolValue(c.key), c.stored);
        EXPECT_EQ(rig.heardNames(), c.posts);
        // The value seen at the time of each post is already the new one, which proves that
        // storing comes first.
        for (const auto& heard : rig.heard) EXPECT_EQ(heard.storedThen, Json(c.stored)) << heard.name;
        // The menu refresh carries no flag to check, so rows that post nothing or start with it
        // are passed over.
        if (!c.posts.empty() && c.posts.front() != names::refreshStatusMenu) {
            const bool* object = std::any_cast<bool>(&rig.heard.front().object);
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(*object, c.turnedTo);
        }
        const auto messages = rig.log.messages(GeneralSettings::serviceName);
        if (c.logLine) {
            EXPECT_EQ(messages, std::vector<std::string>{*c.logLine});
        } else {
            EXPECT_TRUE(messages.empty());
        }
    }
}

TEST(GeneralSettings, SwitchesReachTheServicesBehindThem) {
    GeneralSettingsRig rig;
    GeneralSettings& page = rig.page();
    page.load();
    page.startAtLogin.set(true);
    EXPECT_TRUE(std::filesystem::exists(rig.autostartEntry));
    // Turning the switch off removes the file again, so the entry's presence follows the switch.
    page.startAtLogin.set(false);
    EXPECT_FALSE(std::filesystem::exists(rig.autostartEntry));

    page.toastsEnabled.set(false);
    EXPECT_FALSE(rig.toasts.isEnabled().get());

    page.showSpaceLabel.set(false);
    // The label has no notification; the presenter calls the status item's refresh function
    // directly.
    EXPECT_EQ(rig.statusItemRefreshes, 1);

    page.layoutLockEnabled.set(false);
    // Turning the lock off must stop the running lock at once, and the page does so with a direct
    // call.
    EXPECT_EQ(rig.layoutLock.stops, 1);
    page.layoutLockEnabled.set(true);
    EXPECT_EQ(rig.layoutLock.stops, 1) << "turning Layout Lock on starts nothing";
}

TEST(GeneralSettings, TurningWindowSnappingOffDisablesShowWindowMenuAndKeepsItsKey) {
    GeneralSettingsRig rig;
    // Hiding is stored, so the window menu switch starts off.
    rig.defaults.setBool(keys::hideWindowManagementMenuItems, true);
    GeneralSettings& page = rig.page();
    page.load();
    EXPECT_FALSE(page.showWindowMenuDisabled());
    page.windowManagementEnabled.set(false);
    // The disabled state follows Window Snapping alone. The menu's own setting is neither changed
    // nor lost.
    EXPECT_TRUE(page.showWindowMenuDisabled());
    EXPECT_TRUE(rig.defaults.boolValue(keys::hideWindowManagementMenuItems));
    page.windowManagementEnabled.set(true);
    EXPECT_FALSE(page.showWindowMenuDisabled());
    // With snapping back on, the switch can be used again and still shows the user's earlier
    // choice.
    EXPECT_FALSE(page.showWindowMenu.get());
}

TEST(GeneralSettings, TheTranslucencyLabelTruncatesThePercentage) {
    // 0.29 times 100 is slightly below 29 in floating point, so dropping the fraction gives 28.
    // For the same reason 0.999 gives 99 and not 100. Values outside 0 to 1 are held to the ends:
    // 1.5 reads 100% and -0.2 reads 0%.
    const std::vector<std::pair<double, std::string>> cases{
        {0.29, "28%"}, {0.7, "70%"}, {1.0, "100%"}, {0.0, "0%"}, {0.999, "99%"}, {1.5, "100%"}, {-0.2, "0%"}};
    for (const auto& [value, label] : cases) EXPECT_EQ(GeneralSettings::percentageLabel(value), label) << value;

    GeneralSettingsRig rig;
    rig.page().setTranslucency(0.29);
    EXPECT_EQ(rig.page().translucencyLabel(), "28%");
    // Only the label is cut; the stored value keeps its full precision.
    EXPECT_DOUBLE_EQ(rig.defaults.doubleValue(keys::vibrancyTranslucency), 0.29);
}

TEST(GeneralSettings, TheSpacingLabelIsOffAtZeroAndWholePointsOtherwise) {
    // The fraction is dropped, not rounded, so 8.9 still reads "8 pt".
    const std::vector<std::pair<double, std::string>> cases{{0, "Off"}, {1, "1 pt"}, {8, "8 pt"}, {8.9, "8 pt"}, {20, "20 pt"}};
    for (const auto& [value, label] : cases) EXPECT_EQ(GeneralSettings::spacingLabel(value), label) << value;
}

TEST(GeneralSettings, TheSpacingSliderStoresWholePointsUpToTwenty) {
    GeneralSettingsRig rig;
    GeneralSettings& page = rig.page();
    // Pairs of the value asked for and the value kept: 3.4 becomes 3, 25 is held to 20 and -1 to
    // 0.
    for (const auto& [asked, stored] : std::vector<std::pair<double, double>>{{1, 1}, {3.4, 3}, {25, 20}, {-1, 0}}) {
        page.setLayoutSpacing(asked);
        EXPECT_EQ(rig.defaults.object(keys::layoutSpacing), Json(stored)) << asked;
        // The page must show the corrected value, not the one it was asked for.
        EXPECT_EQ(page.layoutSpacing().get(), stored);
    }
    page.setLayoutSpacing(1);
    EXPECT_EQ(page.spacingText(), "1 pt");
}

TEST(GeneralSettings, ChoosingAModifierStoresItsFlagsAndAnnouncesThemAfterStoring) {
    // A fresh rig starts each pass at position 1, the choice load() makes when nothing is stored.
    // In the pass for position 1 the selection therefore does not change, yet it is still stored
    // and announced.
    for (int position = 0; position < 5; ++position) {
        SCOPED_TRACE(position);
        GeneralSettingsRig rig;
        GeneralSettings& page = rig.page();
        page.load();
        rig.listen(names::snapModifiersChanged, keys::snapModifiers);
        page.applyModifierSelection(position);
        const std::uint64_t flags = GeneralSettings::modifierOptions()[static_cast<std::size_t>(position)].flags;
        const Json stored(flags);
        EXPECT_EQ(rig.defaults.object(keys::snapModifiers), stored);
        // The flags are written as an unsigned number, also for "None", where the value is 0.
        EXPECT_TRUE(rig.defaults.object(keys::snapModifiers)->is_number_unsigned());
        ASSERT_EQ(rig.heard.size(), 1u);
        EXPECT_EQ(rig.heard[0].storedThen, stored);
        const auto* object = std::any_cast<std::uint64_t>(&rig.heard[0].object);
        // Null would mean that the payload has another type, even with the right value.
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(*object, flags);
        EXPECT_EQ(page.selectedModifier().get(), position);
    }
}

TEST(GeneralSettings, APositionOutsideThePickerChangesNothing) {
    GeneralSettingsRig rig;
    GeneralSettings& page = rig.page();
    page.load();
    rig.listen(names::snapModifiersChanged);
    // These lie just outside the five options, one on each side. The position would index the
    // list, so it has to be refused before anything is stored or posted.
    for (const int position : {-1, 5}) page.applyModifierSelection(position);
    EXPECT_TRUE(rig.heard.empty());
    EXPECT_EQ(page.selectedModifier().get(), 1);
}

TEST(GeneralSettings, ResetLearnedSizesForgetsThemAll) {
    GeneralSettingsRig rig;
    rig.learnedSizes.raise("org.gnome.Nautilus", 400, 300);
    // The second press finds nothing left to forget and must do no harm.
    for (int press = 0; press < 2; ++press) rig.page().resetLearnedSizes();
    EXPECT_FALSE(rig.defaults.contains(LearnedMinSizeStore::key));
}

TEST(GeneralSettings, ShowAgainRemovesExactlyTheFiveBannerKeys) {
    GeneralSettingsRig rig;
    for (const char* key : bannerKeys::tipsShownAgain) rig.defaults.setBool(key, true);
    // These share the beginning of their names with the five, so removing by prefix would wrongly
    // take them too.
    const std::vector<std::string> kept{"quorvale.banner.spaces.groupingTips", "quorvale.banner.importTheme.usage"};
    for (const auto& key : kept) rig.defaults.setBool(key, true);
    rig.page().showTipsAgain();
    for (const char* key : bannerKeys::tipsShownAgain) EXPECT_FALSE(rig.defaults.contains(key)) << key;
    for (const auto& key : kept) EXPECT_TRUE(rig.defaults.boolValue(key)) << key;
    // Pins the spelling, because the loops above would pass with any name. Under another name, a
    // tip already dismissed would come back.
    EXPECT_EQ(bannerKeys::tipsShownAgain[2], std::string("quorvale.banner.spaces.intro"));
}

TEST(GeneralSettings, AShortcutRowsChangeLogsUnderShortcutsAndRebuildsTheStatusMenuOnce) {
    GeneralSettingsRig rig;
    rig.listen(names::refreshStatusMenu);
    rig.page().shortcutChanged("Quit Quorvale");
    // The list must match exactly, so a second rebuild of the menu would fail.
    EXPECT_EQ(rig.heardNames(), std::vector<std::string>{names::refreshStatusMenu});
    // The tag shows the category, which differs from the presenter's usual one for this message.
    EXPECT_EQ(rig.log.entries(GeneralSettings::serviceName),
              std::vector<std::string>{"[shortcuts] Quit Quorvale shortcut changed"});
    const auto lines = rig.log.linesContaining("Quit Quorvale shortcut changed");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("\U0001F50D")) << lines[0];
}

TEST(GeneralSettings, AChangeAnnouncedElsewhereShowsOnThePageWithoutBeingAnnouncedAgain) {
    GeneralSettingsRig rig;
    GeneralSettings& page = rig.page();
    page.load();
    rig.listen(names::dragToSnapEnabledChanged);
    rig.listen(names::snapModifiersChanged);
    // The value is stored before the post, the same order the page keeps for its own changes.
    rig.defaults.setBool(keys::dragToSnapEnabled, false);
    rig.notifications.post(names::dragToSnapEnabledChanged, false);
    rig.defaults.setObject(keys::snapModifiers, Json(std::uint64_t{0x40000}));
    rig.notifications.post(names::snapModifiersChanged, std::uint64_t{0x40000});
    EXPECT_FALSE(page.dragToSnapEnabled.get());
    // 0x40000 is Ctrl, position 3 in the picker.
    EXPECT_EQ(page.selectedModifier().get(), 3);
    // Both are the test's own posts. A third would mean that the page answered a change from
    // elsewhere as if the user had made it.
    EXPECT_EQ(rig.heard.size(), 2u);
}

// An import made from the page writes settings that have no notification of
// their own; the status menu's refresh, and the toast switch, bring them in.
TEST(GeneralSettings, SettingsWrittenWithoutTheirOwnNotificationShowAfterTheMenuRefresh) {
    GeneralSettingsRig rig;
    GeneralSettings& page = rig.page();
    page.load();
    rig.defaults.setBool(keys::hideWindowManagementMenuItems, true);
    rig.defaults.setDouble(keys::layoutSpacing, 8);
    // This one post has to bring in both values written above.
    rig.notifications.post(names::refreshStatusMenu);
    // The stored value means hiding, so the switch shows its opposite.
    EXPECT_FALSE(page.showWindowMenu.get());
    EXPECT_EQ(page.layoutSpacing().get(), 8);
    // Added after the test's own post, so anything heard from here on comes from the page.
    rig.listen(names::refreshStatusMenu);
    // The page learns of this from the toast manager itself, with no notification posted by the
    // test.
    rig.toasts.setEnabled(false);
    EXPECT_FALSE(page.toastsEnabled.get());
    EXPECT_TRUE(rig.heard.empty()) << "a change shown from elsewhere is not announced again";
}

}  // namespace
}  // namespace quorvale
