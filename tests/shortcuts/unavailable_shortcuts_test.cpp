// Tests of the notices for shortcuts another program holds or the keyboard cannot type.
#include "shortcuts/unavailable_shortcuts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/notification_center.h"
#include "platform/sim/sim_scheduler.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut_registry.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

// Drives a real ShortcutRegistry over a fake hot key backend that refuses chosen combinations,
// then checks what the user is told. Refusals arise when the registry is enabled and a name has
// both a combination and a handler. The first test asks for the notices directly, in both styles
// and one name at a time. The second lets UnavailableShortcutReport send lines through a simulated
// main queue, so nothing appears until the scheduler runs.
constexpr KeyCombination kControlOptionXKey{7, kControlOption};
constexpr std::uint16_t kNoSuchKey = 200;

// Another program holds `held`; the keyboard has no key for `kNoSuchKey`.
class RefusingHotKeys final : public HotKeys {
public:
    // Filled by a test before it enables the registry, because registerHotKey reads it at the
    // moment of the call.
    std::vector<KeyCombination> held;

    void setHotKeyHandler(Handler) override {}
    Result registerHotKey(std::uint32_t, const KeyCombination& combination) override {
        // Checked before the held list, so this key is reported as unsupported even if a test also
        // listed it as held.
        if (combination.keyCode == kNoSuchKey) return Result::unsupported;
        if (std::find(held.begin(), held.end(), combination) != held.end()) return Result::taken;
        // Accepted combinations are not remembered, so the same one would be accepted twice. A
        // clash between two names of the program must therefore be found by the registry, not
        // here.
        return Result::registered;
    }
    void unregisterHotKey(std::uint32_t) override {}
    bool isTaken(const KeyCombination& combination) override {
        return std::find(held.begin(), held.end(), combination) != held.end();
    }
};

// Prefixes raw names with "Title ", so an expected line shows whether the text went through this
// function or used the raw name.
std::string titleOf(const ShortcutName& name) {
    return name == ShortcutName::leftHalf() ? std::string("Left Half") : "Title " + name.rawValue();
}

TEST(UnavailableShortcutsTest, EachCombinationThatDoesNotWorkIsNamedOnceWithTheNamesItFailsFor) {
    RefusingHotKeys hotKeys;
    // 123 with Ctrl+Alt is the combination Left Half has by default; the test never sets it, yet
    // expects a notice for it.
    hotKeys.held = {KeyCombination{123, kControlOption}, kControlOptionXKey};
    UserDefaults defaults;
    NotificationCenter center;
    testing::LogCapture log;
    ShortcutRegistry registry(hotKeys, defaults, center, log.service());

    // The raw names differ from the variables: keeps is "first", second is "second" and alsoSet is
    // "third", which is how they appear in the expected lines.
    const ShortcutName a("a"), b("b"), missing("missing"), idle("idle"), off("off"), keeps("first"), second("second"),
        alsoSet("third");
    const Shortcut x(kControlOptionXKey.keyCode, kControlOptionXKey.modifiers);
    const Shortcut twice(8, kControlOption);
    registry.setShortcut(x, a);
    registry.setShortcut(x, b);
    registry.setShortcut(Shortcut(kNoSuchKey, kControlOption), missing);
    // Held elsewhere too, but the program does not want them grabbed.
    registry.setShortcut(x, idle);
    // Also a held combination, the same as Left Half's, so the absence of this name from the
    // notices shows that a disabled name is skipped.
    registry.setShortcut(Shortcut(123, kControlOption), off);
    registry.disable(off);
    // Three names on one free combination: the first keeps it.
    for (const ShortcutName* name : {&keeps, &second, &alsoSet}) registry.setShortcut(twice, *name);

    // idle is left out on purpose: it has a held combination but no handler, so it is never
    // grabbed and must not be reported.
    for (const ShortcutName* name : {&ShortcutName::leftHalf(), &ShortcutName::rightHalf(), &a, &b, &missing, &off,
                                     &keeps, &second, &alsoSet}) {
        registry.onKeyDown(*name, [] {});
    }
    // This order differs from the binding order and decides the order of the text. b comes after
    // missing but joins a's line, which stays at a's place, and alsoSet comes before second,
    // giving "Title third, Title second".
    const std::vector<ShortcutName> names{ShortcutName::leftHalf(), ShortcutName::rightHalf(), a, missing, b, idle,
                                          off, alsoSet, keeps, second};

    EXPECT_TRUE(unavailableShortcutNotices(registry, names, titleOf, UnavailableNoticeStyle::standardError).empty())
        << "nothing is grabbed while switched off";

    // From here on the registry tries to grab what is bound, so the same call that just returned
    // nothing now has refusals to tell.
    registry.setEnabled(true);
    EXPECT_EQ(unavailableShortcutNotices(registry, names, titleOf, UnavailableNoticeStyle::standardError),
              (std::vector<std::string>{
                  "Ctrl+Alt+Left (Left Half) is held by another program; left to it",
                  "Ctrl+Alt+X (Title a, Title b) is held by another program; left to it",
                  "Ctrl+Alt+[200] (Title missing) has no key on this keyboard",
                  "Ctrl+Alt+C (Title third, Title second) is set for Title first as well, which keeps it",
              }));
    // The same groups in the same order, worded for a window: the names come first, then the
    // combination and the reason.
    EXPECT_EQ(unavailableShortcutNotices(registry, names, titleOf, UnavailableNoticeStyle::window),
              (std::vector<std::string>{
                  "Left Half: Ctrl+Alt+Left is used by another program",
                  "Title a, Title b: Ctrl+Alt+X is used by another program",
                  "Title missing: Ctrl+Alt+[200] has no key on this keyboard",
                  "Title third, Title second: Ctrl+Alt+C is kept by Title first",
              }));

    // One name at a time, for the row that shows it.
    const std::pair<const ShortcutName*, std::optional<std::string>> reasons[] = {
        {&ShortcutName::leftHalf(), "Ctrl+Alt+Left is used by another program"},
        {&missing, "Ctrl+Alt+[200] has no key on this keyboard"},
        {&second, "Ctrl+Alt+C is kept by Title first"},
        {&keeps, std::nullopt},
        {&ShortcutName::rightHalf(), std::nullopt},
        {&idle, std::nullopt},
        {&off, std::nullopt},
    };
    // The reason leaves out the name itself, but titleOf is still needed for the name that keeps
    // the combination. Names that work, have no handler or are disabled give no reason.
    for (const auto& [name, reason] : reasons) {
        EXPECT_EQ(unavailableShortcutReason(registry, *name, titleOf), reason) << name->rawValue();
    }
}

// The report on standard error: what the start binds, on the first turn of
// the main queue; what is bound later, on the turn after; nothing twice.
TEST(UnavailableShortcutsTest, TheReportTellsEachCombinationOnceAsItIsBoundWithItsItemsTitled) {
    sim::SimScheduler scheduler;
    RefusingHotKeys hotKeys;
    const KeyCombination superF1{122, modifier::command};
    // Key 37 is L, so this holds New Layout's default Ctrl+Alt+L; Super+F1 is given to the
    // workspace below.
    hotKeys.held = {KeyCombination{37, kControlOption}, superF1};
    UserDefaults defaults;
    NotificationCenter center;
    testing::LogCapture log;
    ShortcutRegistry registry(hotKeys, defaults, center, log.service());
    const Uuid work = *Uuid::parse("11111111-0000-0000-0000-000000000001");
    const Uuid grid = *Uuid::parse("22222222-0000-0000-0000-000000000001");
    ShortcutOwners owners;
    owners.workspaces.push_back({work, "Work", std::nullopt, std::nullopt});
    owners.layouts.push_back({grid, "Grid", std::nullopt, std::nullopt});

    registry.setShortcut(Shortcut(superF1.keyCode, superF1.modifiers), ShortcutName::workspace(work));
    // Written into the settings file on Right Two Thirds' combination.
    registry.setShortcut(*registry.getShortcut(ShortcutName::rightTwoThirds()), ShortcutName::cycleSpaces());
    registry.setEnabled(true);
    // newLayout is bound before cycleSpaces, yet Next Space is told first below, so the order of
    // the lines does not follow the order of these calls.
    for (const ShortcutName& name : {ShortcutName::rightTwoThirds(), ShortcutName::newLayout(),
                                     ShortcutName::cycleSpaces(), ShortcutName::workspace(work)}) {
        registry.onKeyDown(name, [] {});
    }

    std::vector<std::string> told;
    // The callbacks capture told, ownersRead and owners by reference, so these are declared before
    // the report and outlive it.
    int ownersRead = 0;
    // Created after the names are bound, so it must pick up refusals that already exist as well as
    // later ones.
    UnavailableShortcutReport report(
        registry, scheduler,
        [&] {
            ++ownersRead;
            return owners;
        },
        [&told](const std::string& line) { told.push_back(line); });
    EXPECT_TRUE(told.empty()) << "told before the main queue ran";
    scheduler.runUntilIdle();
    // In the order the program binds them.
    EXPECT_EQ(told, (std::vector<std::string>{
                        "Ctrl+Alt+T (Next Space) is set for Right Two Thirds as well, which keeps it",
                        "Ctrl+Alt+L (New Layout) is held by another program; left to it",
                        "Super+F1 (workspace \u201CWork\u201D) is held by another program; left to it",
                    }));

    // Bound again (a refresh), nothing is new.
    told.clear();
    // Dropping the handlers and binding the same names again repeats the same refusals. The report
    // has to remember what it told, and must find that nothing is new before it asks for the item
    // lists.
    registry.removeAllHandlers();
    for (const ShortcutName& name : {ShortcutName::rightTwoThirds(), ShortcutName::newLayout(),
                                     ShortcutName::cycleSpaces(), ShortcutName::workspace(work)}) {
        registry.onKeyDown(name, [] {});
    }
    scheduler.runUntilIdle();
    EXPECT_TRUE(told.empty()) << told.front();
    EXPECT_EQ(ownersRead, 1) << "the lists were read with nothing to tell";

    // A layout loaded after the start, on a combination held elsewhere.
    registry.setShortcut(Shortcut(superF1.keyCode, superF1.modifiers), ShortcutName::layout(grid));
    // Super+F1 was already told for the workspace, but this name is new to it, so a line appears
    // and names the layout alone. What has been told is thus not remembered by combination only.
    registry.onKeyDown(ShortcutName::layout(grid), [] {});
    scheduler.runUntilIdle();
    EXPECT_EQ(told, (std::vector<std::string>{
                        "Super+F1 (layout \u201CGrid\u201D) is held by another program; left to it",
                    }));
}

}  // namespace
}  // namespace quorvale
