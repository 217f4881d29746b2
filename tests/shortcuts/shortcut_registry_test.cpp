// Tests of the shortcut registry: seeded defaults, storing, notifications, presses and shared hot keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/sim/sim_hot_keys.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut_registry.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

using sim::SimHotKeys;

// This is the combination seeded for leftHalf, which most tests press; the one below stands for a
// combination the user chose instead.
constexpr KeyCombination kLeftHalfDefault{123, kControlOption};
constexpr KeyCombination kControlOptionX{7, kControlOption};

// Keeps one keyboard, one settings store and one notification center, on which a test can build
// registries one after another. Replacing registry_ while defaults_ stays plays the part of the
// next launch.
class ShortcutRegistryTest : public ::testing::Test {
protected:
    // The observer is added before the registry is built, so changes_ would also show a
    // notification posted during construction.
    ShortcutRegistryTest() {
        changeObserver_ =
            center_.addObserver(notification_names::shortcutByNameDidChange, [this](const Notification& n) {
                const auto it = n.userInfo.find("name");
                changes_.push_back(it == n.userInfo.end() ? "<none>" : std::any_cast<std::string>(it->second));
            });
        registry_ = makeRegistry();
    }

    // When a test assigns the result to registry_, the new registry is built first and the old one
    // destroyed after, so for a moment both use the same keyboard and settings.
    std::unique_ptr<ShortcutRegistry> makeRegistry() {
        return std::make_unique<ShortcutRegistry>(hotKeys_, defaults_, center_, log_.service());
    }

    // Reads the settings directly and not through the registry, since asking the registry can seed
    // a default. It tells three states apart: no entry, the value false for a cleared default, and
    // a stored combination.
    std::optional<Json> entry(const ShortcutName& name) const {
        return defaults_.object(std::string(ShortcutRegistry::userDefaultsKeyPrefix) + name.rawValue());
    }
    // Writes past the registry, as an edited settings file would. The tests do this before they
    // first ask the registry for that name.
    void storeEntry(const ShortcutName& name, const Json& value) {
        defaults_.setObject(std::string(ShortcutRegistry::userDefaultsKeyPrefix) + name.rawValue(), value);
    }

    SimHotKeys hotKeys_;
    UserDefaults defaults_;
    NotificationCenter center_;
    testing::LogCapture log_;
    // Raw names in the order the notifications came, with repeats kept, so both the number and the
    // order of posts can be checked.
    std::vector<std::string> changes_;
    ObserverToken changeObserver_;
    // Declared last and so destroyed first, while the keyboard, settings, center and log it refers
    // to still exist.
    std::unique_ptr<ShortcutRegistry> registry_;
};

TEST_F(ShortcutRegistryTest, SeedsTheDefaultOnlyWhenNoEntryExists) {
    // Reading is what seeds: this first call finds no entry, writes the default and posts once, as
    // the next two checks show.
    EXPECT_EQ(registry_->getShortcut(ShortcutName::leftHalf()), Shortcut(123, kControlOption));
    // The stored form in numbers: kControlOption is 786432, or 0xc0000, and is kept under
    // "_modifiers".
    EXPECT_EQ(entry(ShortcutName::leftHalf()), Json::parse(R"({"keyCode": 123, "_modifiers": 786432})"));
    EXPECT_EQ(changes_, std::vector<std::string>{"leftHalf"});

    // A combination the user recorded earlier survives.
    storeEntry(ShortcutName::rightHalf(), Json(Shortcut(2, modifier::command)));
    EXPECT_EQ(registry_->getShortcut(ShortcutName::rightHalf()), Shortcut(2, modifier::command));

    // Names without a default write nothing.
    EXPECT_EQ(registry_->getShortcut(ShortcutName::center()), std::nullopt);
    EXPECT_FALSE(entry(ShortcutName::center()).has_value());
    // Still the single post from seeding leftHalf: neither the recorded rightHalf nor center,
    // which has no default, added one.
    EXPECT_EQ(changes_.size(), 1u);
}

TEST_F(ShortcutRegistryTest, ClearedDefaultStaysClearedAtTheNextLaunch) {
    registry_->setShortcut(std::nullopt, ShortcutName::leftHalf());
    // Clearing a name that has a default stores false instead of removing the entry. With no
    // entry, the next launch would seed the default again and undo the user's choice.
    EXPECT_EQ(entry(ShortcutName::leftHalf()), Json(false));
    EXPECT_EQ(changes_, (std::vector<std::string>{"leftHalf", "leftHalf"}));  // seeded, then cleared

    // The new registry reads the same settings, finds false and must leave it alone.
    registry_ = makeRegistry();
    EXPECT_EQ(registry_->getShortcut(ShortcutName::leftHalf()), std::nullopt);
    EXPECT_EQ(entry(ShortcutName::leftHalf()), Json(false));

    // Clearing again changes and posts nothing.
    registry_->setShortcut(std::nullopt, ShortcutName::leftHalf());
    // The count of two also shows that the second registry seeded nothing when it read the name.
    EXPECT_EQ(changes_.size(), 2u);
}

TEST_F(ShortcutRegistryTest, ClearingANameWithoutDefaultRemovesItsEntry) {
    // A name made from a random id has no default, so there is nothing to keep from being seeded
    // and its entry can simply go.
    const auto name = ShortcutName::workspace(Uuid::random());
    registry_->setShortcut(Shortcut(7, kControlOption), name);
    ASSERT_TRUE(entry(name).has_value());
    registry_->setShortcut(std::nullopt, name);
    EXPECT_FALSE(entry(name).has_value());
    // A name rebuilt from text is cleared as the constant would be.
    registry_->getShortcut(ShortcutName::quitApp());
    // Whether a name has a default must be found from its text and not from the object passed in.
    // Otherwise this call would remove the entry, and the default would come back at the next
    // launch.
    registry_->setShortcut(std::nullopt, ShortcutName("quitApp"));
    EXPECT_EQ(entry(ShortcutName::quitApp()), Json(false));
}

TEST_F(ShortcutRegistryTest, EveryStorePostsExceptClearingANameThatHoldsNothing) {
    const auto name = ShortcutName::space(Uuid::random());
    registry_->setShortcut(Shortcut(7, kControlOption), name);
    registry_->setShortcut(Shortcut(7, kControlOption), name);
    // Bits a hot key is not made of are not stored.
    registry_->setShortcut(Shortcut(7, kControlOption | 0x100), name);
    // The extra bit 0x100 is gone from the entry, so what is stored equals a combination saved
    // without it.
    EXPECT_EQ(entry(name), Json(Shortcut(7, kControlOption)));
    registry_->setShortcut(Shortcut(8, kControlOption), name);
    registry_->setShortcut(std::nullopt, name);
    registry_->setShortcut(std::nullopt, name);
    // Five posts for six calls: key 7, key 7 again, key 7 with the extra bit, key 8, and the first
    // clearing. The second clearing finds nothing held and is silent.
    EXPECT_EQ(changes_, std::vector<std::string>(5, name.rawValue()));
}

// Storing the value a name already holds is still a save and a change
// notification: the entry is written afresh in the registry's own form.
TEST_F(ShortcutRegistryTest, StoringTheHeldValueAgainSavesAndPosts) {
    struct Case {
        const char* what;
        ShortcutName name;
        std::optional<Json> entryBefore;  // none: no entry (a default is seeded)
        // The value handed to setShortcut; none means clearing the name.
        std::optional<Shortcut> stored;
        std::optional<Json> entryAfter;
        // Whether setShortcut itself posts. A post made by seeding beforehand is not counted.
        bool posted;
    };
    const Json canonical = Json(Shortcut(7, kControlOption));
    // In the second case 786688 is 786432 + 256, so the entry carries the extra bit 0x100. The
    // third has a field the registry does not write. Both must come out in the plain form, which
    // shows that the entry is replaced and not merged.
    const Case cases[] = {
        {"the same entry", ShortcutName::workspace(Uuid::random()), canonical, Shortcut(7, kControlOption),
         canonical, true},
        {"an entry with bits a hot key is not made of", ShortcutName::workspace(Uuid::random()),
         Json::parse(R"({"keyCode": 7, "_modifiers": 786688})"), Shortcut(7, kControlOption), canonical, true},
        {"an entry with a field of someone else's", ShortcutName::workspace(Uuid::random()),
         Json::parse(R"({"keyCode": 7, "_modifiers": 786432, "note": 1})"), Shortcut(7, kControlOption | 0x100),
         canonical, true},
        {"the seeded default", ShortcutName::leftHalf(), std::nullopt, Shortcut(123, kControlOption),
         Json(Shortcut(123, kControlOption)), true},
        {"none for a name without entry", ShortcutName::workspace(Uuid::random()), std::nullopt, std::nullopt,
         std::nullopt, false},
        {"none for a cleared default", ShortcutName::rightHalf(), Json(false), std::nullopt, Json(false), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.entryBefore) storeEntry(c.name, *c.entryBefore);
        // Reading first makes any seeding happen now. Clearing changes_ afterwards leaves only
        // what the store below posts; without this, the seeded default would count two posts
        // instead of one.
        registry_->getShortcut(c.name);
        changes_.clear();

        registry_->setShortcut(c.stored, c.name);

        EXPECT_EQ(entry(c.name), c.entryAfter);
        EXPECT_EQ(changes_, c.posted ? std::vector<std::string>{c.name.rawValue()} : std::vector<std::string>{});
    }
}

TEST_F(ShortcutRegistryTest, PressCallsTheNamesHandlersInOrderOnceEnabled) {
    std::vector<int> calls;
    registry_->onKeyDown(ShortcutName::leftHalf(), [&] { calls.push_back(1); });
    registry_->onKeyDown(ShortcutName::leftHalf(), [&] { calls.push_back(2); });
    // Both handlers are in place, but the registry is still switched off, so the keyboard has
    // nothing grabbed to match.
    EXPECT_FALSE(hotKeys_.press(kLeftHalfDefault)) << "grabbed before the registry was switched on";

    // Switching on grabs the combinations of names that already have handlers, so the order of the
    // two steps is free. Other tests switch on first.
    registry_->setEnabled(true);
    EXPECT_EQ(registry_->registrationResult(ShortcutName::leftHalf()), HotKeys::Result::registered);
    // Caps lock does not stop a hot key.
    EXPECT_TRUE(hotKeys_.press(KeyCombination{123, kControlOption | 0x10000}));
    // One press runs both handlers of the name, in the order they were added.
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    // Apart from caps lock the modifiers must match in full: control alone does not trigger a
    // combination of control and option.
    EXPECT_FALSE(hotKeys_.press(KeyCombination{123, modifier::control}));
}

// Two names on one combination (written so into the settings file): the
// one that got its handler first keeps it, and the other does nothing until
// the combination is let go.
TEST_F(ShortcutRegistryTest, TheFirstOfNamesSharingACombinationKeepsIt) {
    std::vector<std::string> calls;
    int troubles = 0;
    // The observer counts how often the registry reports that a name could not get its
    // combination.
    registry_->setTroubleObserver([&] { ++troubles; });
    const auto workspace = ShortcutName::workspace(Uuid::random());
    registry_->setShortcut(Shortcut(7, kControlOption), ShortcutName::cycleSpaces());
    // Storing a combination that another name already holds is allowed. The clash shows only when
    // both names have handlers and want the key grabbed.
    registry_->setShortcut(Shortcut(7, kControlOption), workspace);
    registry_->setEnabled(true);
    registry_->onKeyDown(ShortcutName::cycleSpaces(), [&] { calls.push_back("cycle"); });
    // The first handler gets the combination without trouble, although the second name has already
    // stored the same one.
    EXPECT_EQ(troubles, 0);
    registry_->onKeyDown(workspace, [&] { calls.push_back("workspace"); });
    EXPECT_EQ(troubles, 1) << "the second name on the combination was not told";
    // The platform is asked for the combination once, not once for each name.
    EXPECT_EQ(hotKeys_.registered().size(), 1u);
    EXPECT_TRUE(hotKeys_.press(kControlOptionX));
    EXPECT_EQ(calls, std::vector<std::string>{"cycle"});
    // keeperOf names the one standing in the way, so it answers cycleSpaces for the blocked
    // workspace and none for the keeper itself.
    EXPECT_EQ(registry_->keeperOf(workspace), ShortcutName::cycleSpaces());
    EXPECT_EQ(registry_->keeperOf(ShortcutName::cycleSpaces()), std::nullopt);
    // heldShortcut tells what is really grabbed for a name, not what is stored: the workspace has
    // the combination stored but does not hold it.
    EXPECT_EQ(registry_->heldShortcut(workspace), std::nullopt);
    EXPECT_EQ(registry_->heldShortcut(ShortcutName::cycleSpaces()), Shortcut(7, kControlOption));
    // wanted groups the names by combination. Two names on one combination give a single entry,
    // with the name that was handled first at the front.
    const auto wanted = registry_->wanted();
    ASSERT_EQ(wanted.size(), 1u);
    EXPECT_EQ(wanted[0].shortcut, Shortcut(7, kControlOption));
    EXPECT_EQ(wanted[0].names, (std::vector<ShortcutName>{ShortcutName::cycleSpaces(), workspace}));

    // The keeper lets it go: the other takes it.
    registry_->setShortcut(std::nullopt, ShortcutName::cycleSpaces());
    calls.clear();
    EXPECT_TRUE(hotKeys_.press(kControlOptionX));
    EXPECT_EQ(calls, std::vector<std::string>{"workspace"});
    EXPECT_EQ(registry_->keeperOf(workspace), std::nullopt);
    // Handing the combination on is no trouble, so the observer is not called again.
    EXPECT_EQ(troubles, 1);
}

TEST_F(ShortcutRegistryTest, ChangingTheCombinationMovesTheHotKey) {
    int calls = 0;
    registry_->setEnabled(true);
    registry_->onKeyDown(ShortcutName::leftHalf(), [&] { ++calls; });
    registry_->setShortcut(Shortcut(7, kControlOption), ShortcutName::leftHalf());

    // The old combination is let go of, not just joined by the new one. Otherwise key 123 would
    // stay blocked for other programs.
    EXPECT_EQ(hotKeys_.registered(), std::vector<KeyCombination>{kControlOptionX});
    EXPECT_FALSE(hotKeys_.press(kLeftHalfDefault));
    EXPECT_TRUE(hotKeys_.press(kControlOptionX));
    EXPECT_EQ(calls, 1);

    registry_->setShortcut(std::nullopt, ShortcutName::leftHalf());
    EXPECT_TRUE(hotKeys_.registered().empty());
    // None, and not the earlier result: a name without a combination has nothing registered to
    // report on.
    EXPECT_EQ(registry_->registrationResult(ShortcutName::leftHalf()), std::nullopt);
}

TEST_F(ShortcutRegistryTest, ObserversSeeTheHotKeyAlreadyMoved) {
    registry_->setEnabled(true);
    registry_->onKeyDown(ShortcutName::leftHalf(), [] {});
    std::vector<KeyCombination> seen;
    // The token is kept in a variable so that it lives until the test ends.
    auto token = center_.addObserver(notification_names::shortcutByNameDidChange,
                                     [&](const Notification&) { seen = hotKeys_.registered(); });
    // If the post came before the hot key moved, the observer would still see key 123 here. Code
    // that reads the registry on this notification relies on that order.
    registry_->setShortcut(Shortcut(7, kControlOption), ShortcutName::leftHalf());
    EXPECT_EQ(seen, std::vector<KeyCombination>{kControlOptionX});
}

TEST_F(ShortcutRegistryTest, TakenCombinationIsReportedAndLeftUnregistered) {
    // Held elsewhere before the registry asks for it, so the grab made when the handler is added
    // is refused.
    hotKeys_.holdElsewhere(kLeftHalfDefault);
    int calls = 0;
    int troubles = 0;
    registry_->setTroubleObserver([&] { ++troubles; });
    registry_->setEnabled(true);
    registry_->onKeyDown(ShortcutName::leftHalf(), [&] { ++calls; });

    // The refusal is kept as the name's result. The press further down finds nothing grabbed, and
    // the handler stays silent.
    EXPECT_EQ(registry_->registrationResult(ShortcutName::leftHalf()), HotKeys::Result::taken);
    EXPECT_EQ(troubles, 1);
    EXPECT_TRUE(hotKeys_.registered().empty());
    EXPECT_FALSE(hotKeys_.press(kLeftHalfDefault));
    EXPECT_EQ(calls, 0);
    // The whole list is compared, so a second line, or other wording, from this log source would
    // fail the test.
    EXPECT_EQ(log_.entries("KeyboardShortcutManager"),
              std::vector<std::string>{
                  "[shortcuts] Shortcut 'leftHalf' (Ctrl+Alt+Left) is taken by another application; it was not registered"});

    // Another handler for the same name does not try (and log) again.
    registry_->onKeyDown(ShortcutName::leftHalf(), [] {});
    EXPECT_EQ(log_.count("is taken by another application"), 1u);
    EXPECT_EQ(troubles, 1) << "told again of a name it had told of";

    // Moving to a free combination registers it.
    registry_->setShortcut(Shortcut(7, kControlOption), ShortcutName::leftHalf());
    // The earlier refusal belongs to the old combination and must not stop the attempt with the
    // new one.
    EXPECT_EQ(registry_->registrationResult(ShortcutName::leftHalf()), HotKeys::Result::registered);
}

TEST_F(ShortcutRegistryTest, IsTakenIgnoresTheRegistrysOwnHotKeys) {
    hotKeys_.holdElsewhere(kControlOptionX);
    registry_->setEnabled(true);
    registry_->onKeyDown(ShortcutName::leftHalf(), [] {});
    // The registry holds this combination itself for leftHalf. Asking the platform alone would
    // call it taken, and the user could not record it again.
    EXPECT_FALSE(registry_->isTaken(Shortcut(123, kControlOption)));
    EXPECT_TRUE(registry_->isTaken(Shortcut(7, kControlOption)));
    // Bits a hot key is not made of are dropped before the question is asked, so 0x100 makes no
    // difference to the answer.
    EXPECT_TRUE(registry_->isTaken(Shortcut(7, kControlOption | 0x100)));
    EXPECT_FALSE(registry_->isTaken(Shortcut(7, modifier::command)));
}

TEST_F(ShortcutRegistryTest, PausedRegistryCallsNoHandler) {
    int calls = 0;
    registry_->setEnabled(true);
    registry_->onKeyDown(ShortcutName::leftHalf(), [&] { ++calls; });
    registry_->setPaused(true);
    // A paused registry keeps its grabs, so the press is still caught and does not pass to another
    // program; only the handler is skipped. Switching the registry off lets go of the grabs
    // instead.
    EXPECT_TRUE(hotKeys_.press(kLeftHalfDefault));
    EXPECT_EQ(calls, 0);
    registry_->setPaused(false);
    hotKeys_.press(kLeftHalfDefault);
    EXPECT_EQ(calls, 1);
}

TEST_F(ShortcutRegistryTest, RemoveAllHandlersReleasesHotKeysButKeepsCombinations) {
    int calls = 0;
    registry_->setEnabled(true);
    registry_->onKeyDown(ShortcutName::leftHalf(), [&] { ++calls; });
    registry_->onKeyDown(ShortcutName::rightHalf(), [&] { ++calls; });
    EXPECT_EQ(hotKeys_.registered().size(), 2u);

    registry_->removeAllHandlers();
    EXPECT_TRUE(hotKeys_.registered().empty());
    EXPECT_FALSE(hotKeys_.press(kLeftHalfDefault));
    // Only handlers and grabs are gone. The stored combination stays, so a handler added later can
    // grab it again.
    EXPECT_EQ(registry_->getShortcut(ShortcutName::leftHalf()), Shortcut(123, kControlOption));

    registry_->onKeyDown(ShortcutName::leftHalf(), [&] { ++calls; });
    hotKeys_.press(kLeftHalfDefault);
    // Exactly one call: the new handler ran, and the one added before the removal did not come
    // back with the name.
    EXPECT_EQ(calls, 1) << "a handler from before removeAllHandlers ran again";
}

TEST_F(ShortcutRegistryTest, HandlerMayReplaceAllHandlers) {
    int calls = 0;
    registry_->setEnabled(true);
    // The handler removes itself while it is running and goes on using what it captured, so the
    // registry must keep it alive until it returns.
    registry_->onKeyDown(ShortcutName::leftHalf(), [&] {
        ++calls;
        registry_->removeAllHandlers();
        registry_->onKeyDown(ShortcutName::leftHalf(), [&] { calls += 10; });
    });
    hotKeys_.press(kLeftHalfDefault);
    // The handler added during the press must wait for the next one. If the running press picked
    // it up, the count would already be 11.
    EXPECT_EQ(calls, 1);
    hotKeys_.press(kLeftHalfDefault);
    // 1 from the first press plus 10 from the replacement. The first handler, had it survived,
    // would have added one more.
    EXPECT_EQ(calls, 11);
}

TEST_F(ShortcutRegistryTest, DisableLetsGoUntilEnabled) {
    int calls = 0;
    registry_->setEnabled(true);
    registry_->onKeyDown(ShortcutName::leftHalf(), [&] { ++calls; });
    // Disabling lets go of the grab, and the result becomes none; the stored combination and the
    // handler both stay, as enabling shows below.
    registry_->disable(ShortcutName::leftHalf());
    EXPECT_FALSE(hotKeys_.press(kLeftHalfDefault));
    EXPECT_EQ(registry_->registrationResult(ShortcutName::leftHalf()), std::nullopt);
    EXPECT_EQ(registry_->getShortcut(ShortcutName::leftHalf()), Shortcut(123, kControlOption));

    registry_->enable(ShortcutName::leftHalf());
    EXPECT_TRUE(hotKeys_.press(kLeftHalfDefault));
    EXPECT_EQ(calls, 1);

    // Switching off the whole registry lets go of names that are themselves enabled.
    registry_->setEnabled(false);
    EXPECT_TRUE(hotKeys_.registered().empty());
}

// Two windows hold one name back; the first to close must not give the
// key back while the other still shows, and the user's switch stays his.
TEST_F(ShortcutRegistryTest, AHeldBackNameIsGrabbedAgainOnlyAtTheLastReleaseAndNeverWhileDisabled) {
    const ShortcutName& name = ShortcutName::leftHalf();
    registry_->setEnabled(true);
    registry_->onKeyDown(name, [] {});
    // Uses heldShortcut because it tells whether the key is grabbed now. getShortcut would return
    // the stored value in every one of these states.
    const auto grabbed = [&] { return registry_->heldShortcut(name).has_value(); };

    registry_->release(name);  // nothing held: no count below zero
    registry_->holdBack(name);
    registry_->holdBack(name);
    // The count of hold-backs goes 0, 1, 2 here, then 1 and 0 with the two releases below. The key
    // returns only at 0.
    EXPECT_FALSE(grabbed());
    EXPECT_FALSE(hotKeys_.press(kLeftHalfDefault));
    registry_->release(name);
    EXPECT_FALSE(grabbed());
    registry_->release(name);
    EXPECT_TRUE(grabbed());
    registry_->release(name);
    registry_->holdBack(name);
    // Had the extra release taken the count to -1, this hold-back would only bring it to 0 and the
    // name would stay grabbed.
    EXPECT_FALSE(grabbed()) << "an extra release left no credit behind";
    registry_->release(name);

    // Disabled by the user: a hold-back and its release leave it off, and
    // enabling it during a hold-back does not grab it.
    registry_->disable(name);
    registry_->holdBack(name);
    registry_->release(name);
    // The user's switch and the hold-backs are separate conditions. The count is back at 0, but
    // the name is still disabled.
    EXPECT_FALSE(grabbed());
    registry_->holdBack(name);
    registry_->enable(name);
    // Now it is the other way round: the name is enabled, yet one hold-back is still open.
    EXPECT_FALSE(grabbed());
    registry_->release(name);
    EXPECT_TRUE(grabbed());
    EXPECT_EQ(registry_->getShortcut(name), Shortcut(123, kControlOption));
}

TEST_F(ShortcutRegistryTest, ResetGivesBackEachNamesOwnDefault) {
    const auto workspace = ShortcutName::workspace(Uuid::random());
    registry_->setShortcut(Shortcut(12, kControlOption), ShortcutName::quitApp());
    registry_->setShortcut(std::nullopt, ShortcutName::leftHalf());
    registry_->setShortcut(Shortcut(7, kControlOption), workspace);
    // Drops the posts made while setting up, so the check at the end sees those of the reset
    // alone.
    changes_.clear();

    registry_->reset({ShortcutName::quitApp(), ShortcutName::leftHalf(), workspace, ShortcutName::center()});
    // The default of quitApp has one more modifier bit than kControlOption: 0xe0000 against
    // 0xc0000.
    EXPECT_EQ(registry_->getShortcut(ShortcutName::quitApp()), Shortcut(12, 0xe0000));
    EXPECT_EQ(registry_->getShortcut(ShortcutName::leftHalf()), Shortcut(123, kControlOption));
    EXPECT_FALSE(entry(workspace).has_value());
    // Four names are reset but three post, in the order given: center has neither an entry nor a
    // default, so nothing changes for it.
    EXPECT_EQ(changes_, (std::vector<std::string>{"quitApp", "leftHalf", workspace.rawValue()}));
}

TEST_F(ShortcutRegistryTest, ResetAllRemovesEveryEntryAndSeedsAgainOnlyAtTheNextLaunch) {
    const auto layout = ShortcutName::layout(Uuid::random());
    registry_->setEnabled(true);
    registry_->onKeyDown(ShortcutName::leftHalf(), [] {});
    registry_->setShortcut(Shortcut(7, kControlOption), layout);
    // Leaves the entry false for rightHalf. resetAll must remove that mark too, or the default
    // could not be seeded at the next launch.
    registry_->setShortcut(std::nullopt, ShortcutName::rightHalf());
    // A setting outside the registry's key prefix, which must survive the removal.
    defaults_.setString("unrelated", "kept");
    changes_.clear();

    registry_->resetAll();
    EXPECT_FALSE(entry(ShortcutName::leftHalf()).has_value());
    EXPECT_FALSE(entry(ShortcutName::rightHalf()).has_value());
    EXPECT_FALSE(entry(layout).has_value());
    EXPECT_EQ(defaults_.string("unrelated"), "kept");
    EXPECT_TRUE(hotKeys_.registered().empty());
    // rightHalf held no combination, so only two names changed.
    std::sort(changes_.begin(), changes_.end());
    EXPECT_EQ(changes_, (std::vector<std::string>{layout.rawValue(), "leftHalf"}));
    // With its entry gone the name would look new, but this registry must not seed it a second
    // time. Otherwise the first read after a full reset would quietly write entries again.
    EXPECT_EQ(registry_->getShortcut(ShortcutName::leftHalf()), std::nullopt);

    // Only a registry built afresh on the same settings seeds the default again.
    registry_ = makeRegistry();
    EXPECT_EQ(registry_->getShortcut(ShortcutName::leftHalf()), Shortcut(123, kControlOption));
}

TEST_F(ShortcutRegistryTest, UnreadableEntryHoldsNothingAndBlocksSeeding) {
    // The entry has a key code but no modifiers, so no combination can be made of it. It still
    // counts as an entry, and the default is not written over it.
    storeEntry(ShortcutName::leftHalf(), Json::parse(R"({"keyCode": 123})"));
    EXPECT_EQ(registry_->getShortcut(ShortcutName::leftHalf()), std::nullopt);
    EXPECT_TRUE(changes_.empty());
    // Storing a proper value replaces the unreadable entry, so the name is not stuck.
    registry_->setShortcut(Shortcut(5, kControlOption), ShortcutName::leftHalf());
    EXPECT_EQ(registry_->getShortcut(ShortcutName::leftHalf()), Shortcut(5, kControlOption));
}

TEST_F(ShortcutRegistryTest, DestroyingTheRegistryReleasesItsHotKeys) {
    registry_->setEnabled(true);
    registry_->onKeyDown(ShortcutName::leftHalf(), [] {});
    // The keyboard outlives the registry, so grabs it did not let go of would still be listed
    // there.
    registry_.reset();
    EXPECT_TRUE(hotKeys_.registered().empty());
}


TEST_F(ShortcutRegistryTest, PuttingAStoredCombinationBackWritesOnlyWhenTheNameHoldsAnother) {
    const ShortcutName name = ShortcutName::layout(*Uuid::parse("AAAAAAAA-0000-0000-0000-000000000001"));
    const Shortcut j(38, kControlOption);
    // held is what the name has beforehand, stored is what is put back, and written tells whether
    // the registry should be called on to save.
    struct Case {
        const char* what;
        std::optional<Shortcut> held;
        std::optional<Shortcut> stored;
        bool written;
    };
    const Case cases[] = {
        {"the same combination", j, j, false},
        // A record keeps every bit; the registry only the hot-key ones.
        {"the same hot-key bits", j, Shortcut(38, kControlOption | modifier::capsLock), false},
        {"another combination", j, Shortcut(40, kControlOption), true},
        {"none for one held", j, std::nullopt, true},
        {"none for none", std::nullopt, std::nullopt, false},
        {"one for none", std::nullopt, j, true},
    };
    for (const Case& c : cases) {
        registry_->setShortcut(c.held, name);
        // Storing the held value may post as well, so its notification is dropped before the call
        // under test.
        changes_.clear();
        // A plain setShortcut would save and post even for an equal value. This function compares
        // first, in the registry's own form, so caps lock in a stored record is not taken for a
        // difference.
        setShortcutIfChanged(*registry_, c.stored, name);
        // Converting to the registry's form and back gives the value to expect: key 38 with caps
        // lock comes back as key 38 with kControlOption alone.
        EXPECT_EQ(registry_->getShortcut(name),
                  c.stored ? std::optional(ShortcutConverter::toShortcut(ShortcutConverter::toRegistryShortcut(*c.stored)))
                           : std::nullopt)
            << c.what;
        // The notification stands in for the write, because each store except clearing an empty
        // name posts once.
        EXPECT_EQ(changes_.size(), c.written ? 1u : 0u) << c.what;
    }
}

}  // namespace
}  // namespace quorvale
