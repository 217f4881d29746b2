// The General page's "Reset to Defaults": exactly its keys and shortcuts, its four announcements in order, and
// everything else left as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/notification_names.h"
#include "platform/settings_keys.h"
#include "settings/general_settings_rig.h"
#include "shortcuts/shortcut.h"
#include "ui/kit_banner.h"

namespace quorvale {
namespace {

using testing::GeneralSettingsRig;
namespace names = notification_names;
namespace keys = settings_keys;

// Moves the page's settings away from their defaults, presses the reset and compares stored
// values, announcements and the page itself. The moving comes before load(), so the page starts
// from the changed values. Listeners are added after load(), so they hear the reset alone. This
// combination is given to seven shortcuts: six must lose it, and newLayout must keep it. The last
// test skips the moving, to show that a reset with nothing to change still runs in full.
const Shortcut kUserCombination{40, modifier::command | modifier::shift};

// Every setting the reset touches, and many it must not, away from their
// defaults.
void moveEverythingAwayFromDefaults(GeneralSettingsRig& rig) {
    // Writes the autostart entry, so the reset has a file to remove. A failed assertion here
    // leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(rig.loginItems.setStartAtLogin(true).ok());
    // Kept in step with the entry, because load() makes the key follow the file.
    rig.defaults.setBool(keys::startAtLogin, true);
    for (const ShortcutName* name : {&ShortcutName::saveWorkspace(), &ShortcutName::quitApp(),
                                     &ShortcutName::addSpace(), &ShortcutName::cycleWorkspaces(),
                                     &ShortcutName::cycleSpaces(), &ShortcutName::commandPalette(),
                                     &ShortcutName::newLayout()}) {
        rig.registry.setShortcut(kUserCombination, *name);
    }
    rig.defaults.setBool(keys::windowManagementEnabled, false);
    rig.toasts.setEnabled(false);
    rig.defaults.setBool(keys::dragToSnapEnabled, false);
    // This is Alt, position 2 in the picker, while the default is 0x100000 at position 1.
    rig.defaults.setObject(keys::snapModifiers, Json(std::uint64_t{0x80000}));
    rig.defaults.setBool(keys::avoidSystemConflicts, false);
    rig.defaults.setDouble(keys::layoutSpacing, 8);
    // Left alone by the reset:
    rig.manager->setVibrancyTranslucency(0.4);
    rig.defaults.setBool(keys::layoutLockEnabled, false);
    rig.defaults.setBool(keys::dividerDragEnabled, false);
    // Learning one size creates the store's key, whose survival is checked after the reset.
    rig.learnedSizes.raise("org.gnome.Nautilus", 400, 300);
    rig.defaults.setBool(keys::hideWindowManagementMenuItems, true);
    rig.defaults.setBool(keys::autoRestoreOnWakeEnabled, true);
    rig.defaults.setBool(keys::showSpaceLabelInStatusBar, false);
    // "Show Again" is what removes this key, so it must outlive the reset.
    rig.defaults.setBool(bannerKeys::tipsShownAgain[0], true);
}

std::optional<Shortcut> defaultOf(const ShortcutName& name) {
    // The name must have a default, since the result is dereferenced. Shortcuts without one are
    // compared with nullopt instead.
    return ShortcutConverter::toShortcut(*name.defaultShortcut());
}

TEST(GeneralSettingsReset, PutsBackExactlyItsSettings) {
    GeneralSettingsRig rig;
    moveEverythingAwayFromDefaults(rig);
    GeneralSettings& page = rig.page();
    page.load();
    page.resetToDefaults();

    EXPECT_FALSE(std::filesystem::exists(rig.autostartEntry));
    // The stored object is compared, so the reset has to write false; a removed key would fail
    // here.
    EXPECT_EQ(rig.defaults.object(keys::startAtLogin), Json(false));
    EXPECT_EQ(rig.registry.getShortcut(ShortcutName::saveWorkspace()), defaultOf(ShortcutName::saveWorkspace()));
    EXPECT_EQ(rig.registry.getShortcut(ShortcutName::addSpace()), defaultOf(ShortcutName::addSpace()));
    // The one default Quit has throughout the program: Ctrl+Alt+Shift+Q.
    EXPECT_EQ(rig.registry.getShortcut(ShortcutName::quitApp()),
              (Shortcut{12, modifier::shift | modifier::control | modifier::option}));
    // These have no default combination, so putting them back means clearing them.
    for (const ShortcutName* name :
         {&ShortcutName::cycleWorkspaces(), &ShortcutName::cycleSpaces(), &ShortcutName::commandPalette()}) {
        EXPECT_EQ(rig.registry.getShortcut(*name), std::nullopt) << name->rawValue();
    }
    EXPECT_EQ(rig.defaults.object(keys::windowManagementEnabled), Json(true));
    // Both the toast manager's live state and its stored key must change. One without the other
    // would differ again after a restart.
    EXPECT_TRUE(rig.toasts.isEnabled().get());
    EXPECT_EQ(rig.defaults.object(pipbloom::ToastManager::enabledKey), Json(true));
    EXPECT_EQ(rig.defaults.object(keys::dragToSnapEnabled), Json(true));
    const auto modifiers = rig.defaults.object(keys::snapModifiers);
    ASSERT_TRUE(modifiers);
    // The number type is checked by itself, because JSON equality treats a signed and an unsigned
    // number of the same value as equal.
    EXPECT_TRUE(modifiers->is_number_unsigned());
    EXPECT_EQ(*modifiers, Json(std::uint64_t{0x100000}));
    EXPECT_EQ(rig.defaults.object(keys::avoidSystemConflicts), Json(true));
    EXPECT_EQ(rig.defaults.object(keys::layoutSpacing), Json(0.0));

    // From here on the values are the ones set by the helper, not the defaults.
    EXPECT_EQ(rig.registry.getShortcut(ShortcutName::newLayout()), kUserCombination);
    EXPECT_DOUBLE_EQ(rig.defaults.doubleValue(keys::vibrancyTranslucency), 0.4);
    EXPECT_EQ(rig.defaults.object(keys::layoutLockEnabled), Json(false));
    EXPECT_EQ(rig.defaults.object(keys::dividerDragEnabled), Json(false));
    EXPECT_TRUE(rig.defaults.contains(LearnedMinSizeStore::key));
    EXPECT_EQ(rig.defaults.object(keys::hideWindowManagementMenuItems), Json(true));
    EXPECT_EQ(rig.defaults.object(keys::autoRestoreOnWakeEnabled), Json(true));
    EXPECT_EQ(rig.defaults.object(keys::showSpaceLabelInStatusBar), Json(false));
    EXPECT_TRUE(rig.defaults.contains(bannerKeys::tipsShownAgain[0]));
}

TEST(GeneralSettingsReset, AnnouncesEachChangeOnceInOrderAfterStoringIt) {
    GeneralSettingsRig rig;
    moveEverythingAwayFromDefaults(rig);
    GeneralSettings& page = rig.page();
    page.load();
    // Each listener notes what its key holds at the moment of the post. An announcement sent
    // before storing would show the old value, here false.
    rig.listen(names::windowManagementEnabledChanged, keys::windowManagementEnabled);
    rig.listen(names::dragToSnapEnabledChanged, keys::dragToSnapEnabled);
    rig.listen(names::snapModifiersChanged, keys::snapModifiers);
    rig.listen(names::avoidSystemConflictsChanged, keys::avoidSystemConflicts);
    // Nothing is expected from this one. It is listened to so that a menu refresh sent by the
    // reset would appear in the list and fail the comparison.
    rig.listen(names::refreshStatusMenu);
    page.resetToDefaults();

    EXPECT_EQ(rig.heardNames(),
              (std::vector<std::string>{names::windowManagementEnabledChanged, names::dragToSnapEnabledChanged,
                                        names::snapModifiersChanged, names::avoidSystemConflictsChanged}));
    // Guards the indexing below.
    ASSERT_EQ(rig.heard.size(), 4u);
    // Positions 0, 1 and 3 carry a switch; position 2 carries the modifier flags and is checked
    // separately.
    for (const std::size_t flag : {0u, 1u, 3u}) {
        EXPECT_EQ(rig.heard[flag].storedThen, Json(true)) << rig.heard[flag].name;
        // The cast gives null unless the payload is exactly a bool, so observers can rely on the
        // type as well as the value.
        const bool* object = std::any_cast<bool>(&rig.heard[flag].object);
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(*object);
    }
    EXPECT_EQ(rig.heard[2].storedThen, Json(std::uint64_t{0x100000}));
    // The payload must be exactly this 64-bit type; a plain int with the same value would give
    // null.
    const auto* flags = std::any_cast<std::uint64_t>(&rig.heard[2].object);
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(*flags, 0x100000u);

    const auto messages = rig.log.messages(GeneralSettings::serviceName);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "Resetting general settings to defaults");
    EXPECT_EQ(messages.back(), "General settings reset to defaults");
}

TEST(GeneralSettingsReset, ThePageShowsTheNewValuesAndKeepsLayoutLockAsItWas) {
    GeneralSettingsRig rig;
    moveEverythingAwayFromDefaults(rig);
    GeneralSettings& page = rig.page();
    page.load();
    // Shows that the page did take in Alt, so that position 1 after the reset is a real change.
    ASSERT_EQ(page.selectedModifier().get(), 2);
    page.resetToDefaults();
    EXPECT_FALSE(page.startAtLogin.get());
    EXPECT_TRUE(page.windowManagementEnabled.get());
    EXPECT_TRUE(page.toastsEnabled.get());
    EXPECT_TRUE(page.dragToSnapEnabled.get());
    EXPECT_TRUE(page.avoidSystemConflicts.get());
    EXPECT_EQ(page.selectedModifier().get(), 1);
    EXPECT_EQ(page.snapModifiers(), 0x100000u);
    // The spacing was 8 before the reset, and 0 reads as "Off".
    EXPECT_EQ(page.spacingText(), "Off");
    EXPECT_FALSE(page.layoutLockEnabled.get());
    // Neither loading with Layout Lock off nor the reset may tell the lock to stop.
    EXPECT_EQ(rig.layoutLock.stops, 0);
}

TEST(GeneralSettingsReset, RunsWholeEachTimeItIsPressed) {
    GeneralSettingsRig rig;
    GeneralSettings& page = rig.page();
    page.load();
    // load() has already stored 0x100000 by now, as no modifier was set, so its own work is not
    // heard.
    rig.listen(names::snapModifiersChanged);
    page.resetToDefaults();
    page.resetToDefaults();
    // Neither press changes the stored modifier, yet each one announces it: the reset does not
    // skip values that are already right.
    EXPECT_EQ(rig.heard.size(), 2u);
    EXPECT_EQ(rig.log.linesContaining("General settings reset to defaults").size(), 2u);
}

}  // namespace
}  // namespace quorvale
