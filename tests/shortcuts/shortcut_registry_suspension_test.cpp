// Tests of the registry's suspension: every grab let go while one lives, and the right ones back after.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/notification_center.h"
#include "platform/sim/sim_hot_keys.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut_registry.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

using sim::SimHotKeys;

// These two combinations are the ones leftHalf and rightHalf hold by default: the rig stores
// nothing itself, yet its grabs must equal them.
constexpr KeyCombination kLeftHalfCombo{123, kControlOption};
constexpr KeyCombination kRightHalfCombo{124, kControlOption};
// Neither name the rig handles holds this combination, so a change can move either of them to it
// without meeting the other.
constexpr KeyCombination kCtrlAltXCombo{7, kControlOption};

// Takes its argument by value, so the caller's list keeps its order. Sorting both sides lets the
// tests compare which combinations are grabbed without depending on the order the simulated
// keyboard lists them in.
std::vector<KeyCombination> sortedCombinations(std::vector<KeyCombination> combinations) {
    std::sort(combinations.begin(), combinations.end(), [](const KeyCombination& a, const KeyCombination& b) {
        return std::tie(a.keyCode, a.modifiers) < std::tie(b.keyCode, b.modifiers);
    });
    return combinations;
}

// A registry on its own simulated keyboard, with leftHalf and rightHalf
// handled and grabbed.
struct SuspensionRig {
    SimHotKeys hotKeys;
    UserDefaults defaults;
    NotificationCenter center;
    testing::LogCapture log;
    // Built from references to the four members above, so it must stay declared after them:
    // members are built in this order and destroyed in reverse, and the registry goes while its
    // keyboard and stores still exist.
    ShortcutRegistry registry{hotKeys, defaults, center, log.service()};
    std::vector<std::string> calls;

    SuspensionRig() {
        // Switched on before the handlers are added, so each handle call below ends with its
        // name's combination grabbed.
        registry.setEnabled(true);
        handle(ShortcutName::leftHalf());
        handle(ShortcutName::rightHalf());
    }
    void handle(const ShortcutName& name) {
        // The handler keeps a pointer to this rig and its own copy of the name's text. The rig
        // must therefore stay where it was built for as long as its registry can call handlers.
        registry.onKeyDown(name, [this, raw = name.rawValue()] { calls.push_back(raw); });
    }
};

TEST(ShortcutRegistrySuspensionTest, LetsGoOfEveryGrabAndTakesThemBackWithoutTouchingWhatIsStored) {
    SuspensionRig rig;
    const auto before = sortedCombinations(rig.hotKeys.registered());
    ASSERT_EQ(before, sortedCombinations({kLeftHalfCombo, kRightHalfCombo}));
    // Taken after the rig has seeded its defaults, so a difference found later can come only from
    // suspending or resuming.
    const Json storedBefore = rig.defaults.dictionaryRepresentation();

    {
        // The returned object is the suspension, and it lasts until the end of this block. Without
        // a variable to hold it, it would end in the same statement.
        const auto suspension = rig.registry.suspend();
        EXPECT_TRUE(rig.registry.isSuspended());
        EXPECT_TRUE(rig.hotKeys.registered().empty());
        EXPECT_FALSE(rig.hotKeys.press(kLeftHalfCombo));
        // What the views read of the names stays as it was.
        EXPECT_EQ(rig.registry.registrationResult(ShortcutName::leftHalf()), HotKeys::Result::registered);
        EXPECT_EQ(rig.registry.heldShortcut(ShortcutName::leftHalf()), ShortcutConverter::toShortcut(kLeftHalfCombo));
        // The program's own combinations still do not count as someone else's.
        EXPECT_FALSE(rig.registry.isTaken(ShortcutConverter::toShortcut(kLeftHalfCombo)));
    }

    EXPECT_FALSE(rig.registry.isSuspended());
    EXPECT_EQ(sortedCombinations(rig.hotKeys.registered()), before);
    EXPECT_EQ(rig.defaults.dictionaryRepresentation(), storedBefore);
    // Being listed as registered is not enough: a real press must reach the handler again, and
    // just once, although the press made during the suspension was refused.
    EXPECT_TRUE(rig.hotKeys.press(kLeftHalfCombo));
    EXPECT_EQ(rig.calls, std::vector<std::string>{"leftHalf"});
}

TEST(ShortcutRegistrySuspensionTest, GrabsComeBackOnlyWhenTheLastSuspensionEnds) {
    SuspensionRig rig;
    std::optional<ShortcutRegistry::Suspension> first = rig.registry.suspend();
    std::optional<ShortcutRegistry::Suspension> second = rig.registry.suspend();

    // One of two suspensions ends here, so the count goes from two to one and the keyboard must
    // stay empty.
    first.reset();
    EXPECT_TRUE(rig.hotKeys.registered().empty());

    // A moved-from suspension ends nothing; the one it moved to does.
    ShortcutRegistry::Suspension moved = std::move(*second);
    // The optional still contains the moved-from object, so this runs its destructor. If that
    // counted as an ending, the grabs would return while moved still lives.
    second.reset();
    EXPECT_TRUE(rig.hotKeys.registered().empty());
    // The right side is evaluated first, so two suspensions live for a moment and the count goes
    // 1, 2, 1. It does not touch zero, which would bring the grabs back.
    moved = rig.registry.suspend();  // the old one ends on assignment, the new one holds
    EXPECT_TRUE(rig.hotKeys.registered().empty());
    { const ShortcutRegistry::Suspension last = std::move(moved); }
    EXPECT_EQ(sortedCombinations(rig.hotKeys.registered()), sortedCombinations({kLeftHalfCombo, kRightHalfCombo}));
}

// Each change, made while suspended, must leave the platform holding exactly
// what a registry that was never suspended holds after the same change.
TEST(ShortcutRegistrySuspensionTest, ChangesMadeWhileSuspendedComeOutRightWhenItEnds) {
    struct Case {
        const char* what;
        // The registry and its rig come in as arguments instead of being captured, so the same
        // change can be run on the reference rig and on the suspended one.
        std::function<void(ShortcutRegistry&, SuspensionRig&)> change;
    };
    const std::vector<Case> cases{
        {"a new combination for a grabbed name",
         [](ShortcutRegistry& r, SuspensionRig&) {
             r.setShortcut(ShortcutConverter::toShortcut(kCtrlAltXCombo), ShortcutName::leftHalf());
         }},
        {"a grabbed name cleared",
         [](ShortcutRegistry& r, SuspensionRig&) { r.setShortcut(std::nullopt, ShortcutName::rightHalf()); }},
        {"a handler for a new name", [](ShortcutRegistry&, SuspensionRig& rig) { rig.handle(ShortcutName::topHalf()); }},
        {"every handler removed", [](ShortcutRegistry& r, SuspensionRig&) { r.removeAllHandlers(); }},
        {"a name disabled", [](ShortcutRegistry& r, SuspensionRig&) { r.disable(ShortcutName::leftHalf()); }},
        {"the registry switched off", [](ShortcutRegistry& r, SuspensionRig&) { r.setEnabled(false); }},
        {"a change inside a batch",
         [](ShortcutRegistry& r, SuspensionRig&) {
             // The batch closes when this lambda returns, still inside the suspension, so the end
             // of a batch must not grab anything either.
             const ShortcutRegistry::Batch batch(r);
             r.setShortcut(ShortcutConverter::toShortcut(kCtrlAltXCombo), ShortcutName::rightHalf());
         }},
        {"two names swap combinations",
         [](ShortcutRegistry& r, SuspensionRig&) {
             // After this first call both names want the same combination, and the second call
             // settles it. The set of grabs is the same before and after the swap, so only the
             // check by name further down can tell who holds which.
             r.setShortcut(ShortcutConverter::toShortcut(kRightHalfCombo), ShortcutName::leftHalf());
             r.setShortcut(ShortcutConverter::toShortcut(kLeftHalfCombo), ShortcutName::rightHalf());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // New rigs for each case keep one change from leaking into the next.
        SuspensionRig reference;
        c.change(reference.registry, reference);

        SuspensionRig rig;
        {
            const auto suspension = rig.registry.suspend();
            c.change(rig.registry, rig);
            // Checked after the change and before the suspension ends: a store, a new handler or a
            // closing batch must not grab early.
            EXPECT_TRUE(rig.hotKeys.registered().empty());
        }
        EXPECT_EQ(sortedCombinations(rig.hotKeys.registered()), sortedCombinations(reference.hotKeys.registered()));
        // topHalf is compared too, because one of the cases gives it a handler.
        for (const auto& name : {ShortcutName::leftHalf(), ShortcutName::rightHalf(), ShortcutName::topHalf()}) {
            EXPECT_EQ(rig.registry.heldShortcut(name), reference.registry.heldShortcut(name)) << name.rawValue();
        }
    }
}

// A press read after its grab was let go of runs no handler: during a
// suspension it goes to the newest suspension that takes presses, as stored;
// once the name's combination is gone for good it does nothing at all.
TEST(ShortcutRegistrySuspensionTest, APressReadLateGoesToTheNewestTakerAndNeverToAHandler) {
    SuspensionRig rig;
    std::vector<std::string> taken;
    // Builds a taker that notes its own label and the key code, such as "inner:123". It writes
    // into taken by reference, so taken is declared before the suspensions that use it.
    const auto taker = [&taken](const char* who) {
        return [&taken, who](const KeyCombination& pressed) {
            taken.push_back(std::string(who) + ":" + std::to_string(pressed.keyCode));
        };
    };
    {
        const auto outer = rig.registry.suspend(taker("outer"));
        {
            // Of the three suspensions now alive, silent is the newest but has no taker. The press
            // must pass over it and go to inner, not to outer.
            const auto inner = rig.registry.suspend(taker("inner"));
            const auto silent = rig.registry.suspend();
            EXPECT_TRUE(rig.hotKeys.pressReadLate(kLeftHalfCombo));
        }
        // inner and silent have ended, so outer is now the newest one with a taker and gets key
        // code 124.
        EXPECT_TRUE(rig.hotKeys.pressReadLate(kRightHalfCombo));
    }
    EXPECT_EQ(taken, (std::vector<std::string>{"inner:123", "outer:124"}));
    EXPECT_TRUE(rig.calls.empty());

    {
        // No living suspension takes presses here, so the press is used up without reaching a
        // taker or a handler.
        const auto silent = rig.registry.suspend();
        EXPECT_TRUE(rig.hotKeys.pressReadLate(kLeftHalfCombo));
    }
    rig.registry.setShortcut(std::nullopt, ShortcutName::leftHalf());
    EXPECT_TRUE(rig.hotKeys.pressReadLate(kLeftHalfCombo));
    // Still the two entries from the first part: neither the silent suspension nor the cleared
    // name added one.
    EXPECT_EQ(taken.size(), 2U);
    EXPECT_TRUE(rig.calls.empty());
}

TEST(ShortcutRegistrySuspensionTest, ACombinationAnotherProgramTookMeanwhileIsLeftToIt) {
    SuspensionRig rig;
    {
        const auto suspension = rig.registry.suspend();
        // Possible only because the suspension let the combination go. When the block ends, the
        // registry asks for it again and is refused, while rightHalf comes back as usual.
        rig.hotKeys.holdElsewhere(kLeftHalfCombo);
    }
    EXPECT_EQ(rig.hotKeys.registered(), std::vector<KeyCombination>{kRightHalfCombo});
    // The result is renewed when the suspension ends. The earlier answer, registered, would now be
    // false.
    EXPECT_EQ(rig.registry.registrationResult(ShortcutName::leftHalf()), HotKeys::Result::taken);
    EXPECT_EQ(rig.registry.heldShortcut(ShortcutName::leftHalf()), std::nullopt);
    EXPECT_TRUE(rig.log.contains("'leftHalf'"));
    EXPECT_TRUE(rig.hotKeys.press(kRightHalfCombo));
    EXPECT_EQ(rig.calls, std::vector<std::string>{"rightHalf"});
}

}  // namespace
}  // namespace quorvale
