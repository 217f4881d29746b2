// Tests of the notices for shortcuts another program holds or the keyboard cannot type.
#include "shortcuts/unavailable_shortcuts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/notification_center.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut_registry.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

constexpr KeyCombination kControlOptionXKey{7, kControlOption};
constexpr std::uint16_t kNoSuchKey = 200;

// Another program holds `held`; the keyboard has no key for `kNoSuchKey`.
class RefusingHotKeys final : public HotKeys {
public:
    std::vector<KeyCombination> held;

    void setHotKeyHandler(Handler) override {}
    Result registerHotKey(std::uint32_t, const KeyCombination& combination) override {
        if (combination.keyCode == kNoSuchKey) return Result::unsupported;
        if (std::find(held.begin(), held.end(), combination) != held.end()) return Result::taken;
        return Result::registered;
    }
    void unregisterHotKey(std::uint32_t) override {}
    bool isTaken(const KeyCombination& combination) override {
        return std::find(held.begin(), held.end(), combination) != held.end();
    }
};

TEST(UnavailableShortcutsTest, EachRefusedCombinationIsNamedOnceWithTheNamesThatWantIt) {
    RefusingHotKeys hotKeys;
    hotKeys.held = {KeyCombination{123, kControlOption}, kControlOptionXKey};
    UserDefaults defaults;
    NotificationCenter center;
    testing::LogCapture log;
    ShortcutRegistry registry(hotKeys, defaults, center, log.service());

    const ShortcutName a("a"), b("b"), missing("missing"), idle("idle"), off("off");
    registry.setShortcut(Shortcut(kControlOptionXKey.keyCode, kControlOptionXKey.modifiers), a);
    registry.setShortcut(Shortcut(kControlOptionXKey.keyCode, kControlOptionXKey.modifiers), b);
    registry.setShortcut(Shortcut(kNoSuchKey, kControlOption), missing);
    // Held elsewhere too, but the program does not want them grabbed.
    registry.setShortcut(Shortcut(kControlOptionXKey.keyCode, kControlOptionXKey.modifiers), idle);
    registry.setShortcut(Shortcut(123, kControlOption), off);
    registry.disable(off);

    for (const ShortcutName* name : {&ShortcutName::leftHalf(), &ShortcutName::rightHalf(), &a, &b, &missing, &off}) {
        registry.onKeyDown(*name, [] {});
    }
    const std::vector<ShortcutName> names{ShortcutName::leftHalf(), ShortcutName::rightHalf(), a, missing, b, idle,
                                          off};

    EXPECT_TRUE(unavailableShortcutNotices(registry, names).empty()) << "nothing is grabbed while switched off";

    registry.setEnabled(true);
    EXPECT_EQ(unavailableShortcutNotices(registry, names),
              (std::vector<std::string>{
                  "Ctrl+Alt+Left (leftHalf) is held by another program; left to it",
                  "Ctrl+Alt+X (a, b) is held by another program; left to it",
                  "Ctrl+Alt+[200] (missing) has no key on this keyboard",
              }));
    // In a window the shortcuts go by their titles.
    const auto title = [](const ShortcutName& name) {
        return name == ShortcutName::leftHalf() ? std::string("Left Half") : "Title " + name.rawValue();
    };
    EXPECT_EQ(unavailableShortcutNotices(registry, names, title),
              (std::vector<std::string>{
                  "Left Half: Ctrl+Alt+Left is used by another program",
                  "Title a, Title b: Ctrl+Alt+X is used by another program",
                  "Title missing: Ctrl+Alt+[200] has no key on this keyboard",
              }));
}

}  // namespace
}  // namespace quorvale
