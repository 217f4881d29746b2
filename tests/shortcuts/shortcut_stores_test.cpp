// Tests of the older shortcut store, the bridge between it and the registry, and the one-time migrations.
#include <gtest/gtest.h>

#include <any>
#include <optional>
#include <string>
#include <vector>

#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/sim/sim_hot_keys.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut_migrations.h"
#include "shortcuts/shortcut_registry.h"
#include "shortcuts/shortcut_stores.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {


using OptShortcut = std::optional<Shortcut>;

// The shortcuts as a launch leaves them: registry, older store and bridge on
// one set of user defaults and one notification centre, each posted name
// recorded.
class ShortcutStoresTest : public ::testing::Test {
protected:
    // The status menu posts are only counted, while the two change posts keep the name they carry,
    // in order, so a test can check how often and for whom each store spoke. The callbacks capture
    // this, and the tokens sit in observers_, declared last and so destroyed before the counters
    // the callbacks write to.
    ShortcutStoresTest() {
        observers_.push_back(center_.addObserver(notification_names::refreshStatusMenu,
                                                 [this](const Notification&) { ++refreshes_; }));
        observers_.push_back(center_.addObserver(notification_names::shortcutByNameDidChange,
                                                 [this](const Notification& n) { registryPosts_.push_back(nameOf(n)); }));
        observers_.push_back(center_.addObserver(notification_names::shortcutManagerShortcutChanged,
                                                 [this](const Notification& n) { olderPosts_.push_back(nameOf(n)); }));
    }

    // Turns a post's "name" entry into text that can be compared. The pointer form of any_cast
    // gives null for another type instead of throwing, so a missing name or a number shows up as a
    // marker in the recorded list rather than ending the test.
    static std::string nameOf(const Notification& n) {
        const auto it = n.userInfo.find("name");
        if (it == n.userInfo.end()) return "<none>";
        const auto* text = std::any_cast<std::string>(&it->second);
        return text ? *text : "<not a text>";
    }

    // As the binding service maps: each name to its own raw value; a table
    // row for some (quitApp's row differs from the name's own default).
    void mapLikeTheService(bool saveWorkspaceRow = true) {
        // The order of this list becomes the order of the bridge's map, and the log lines of a
        // full reset and of the first migration are expected in that order, not in the order the
        // rows are added below.
        for (const auto* name : {&ShortcutName::leftHalf(), &ShortcutName::rightHalf(), &ShortcutName::topHalf(),
                                 &ShortcutName::center(), &ShortcutName::saveWorkspace(), &ShortcutName::quitApp()}) {
            bridge_.mapName(*name, name->rawValue());
        }
        // Only four of the six mapped names get a row. topHalf and center are left without one, so
        // that tests can tell a reset from the table apart from a reset to a store's own default.
        bridge_.setDefaultShortcut("leftHalf", Shortcut(123, kControlOption));
        bridge_.setDefaultShortcut("rightHalf", Shortcut(124, kControlOption));
        bridge_.setDefaultShortcut("quitApp", Shortcut(12, kControlOption));
        if (saveWorkspaceRow) bridge_.setDefaultShortcut("saveWorkspace", Shortcut(1, kControlOption));
    }

    // The constants met once, so their defaults are seeded, and the record
    // of what happened so far forgotten.
    void launch() {
        // Asking the registry for a name it holds nothing for stores that name's default. With
        // mapLikeTheService called first, the defaults of mapped names reach the older store too:
        // leftHalf then has an older record of 123 with Control+Option. Calling launch before the
        // mapping would lose that.
        for (const auto& name : ShortcutName::predefinedNames()) registry_.getShortcut(name);
        forget();
    }

    // Empties the records of posts and log lines only. Both stores and the migration flags keep
    // their contents, so it can be called between steps of one test.
    void forget() {
        refreshes_ = 0;
        registryPosts_.clear();
        olderPosts_.clear();
        log_.clear();
    }

    // Looks at the raw record in the defaults instead of asking older_. That tells a missing
    // record from a default: with leftHalf's record removed this is empty, while
    // older_.getShortcut still answers 123 with Control+Option.
    std::optional<Json> olderEntry(const std::string& name) const {
        return defaults_.object(ArchivedShortcutManager::userDefaultsPrefix + name);
    }
    // Writes past older_, so nothing is posted and the bridge copies nothing into the registry. It
    // also allows records that older_ itself would not write, such as a plain text.
    void storeOlderEntry(const std::string& name, const Json& value) {
        defaults_.setObject(ArchivedShortcutManager::userDefaultsPrefix + name, value);
    }
    // Builds the older store's record format. The registry's entries have a form of their own,
    // made directly from a Shortcut.
    static Json archived(std::int64_t keyCode, std::uint64_t modifiers) {
        return archiveShortcut(ArchivedShortcut{keyCode, modifiers});
    }

    // Members are initialised in the order they are declared, and the registry, the older store
    // and the bridge are built from the ones above them. Moving log_ or center_ below registry_
    // would hand it an object that does not exist yet.
    sim::SimHotKeys hotKeys_;
    UserDefaults defaults_;
    NotificationCenter center_;
    testing::LogCapture log_;
    ShortcutRegistry registry_{hotKeys_, defaults_, center_, log_.service()};
    ArchivedShortcutManager older_{defaults_, center_, log_.service()};
    ShortcutRegistryBridge bridge_{registry_, older_, center_, log_.service()};

    int refreshes_ = 0;
    std::vector<std::string> registryPosts_;
    std::vector<std::string> olderPosts_;
    std::vector<ObserverToken> observers_;
};

// --- the older store ---

TEST_F(ShortcutStoresTest, OlderStoreReadsItsRecordElseItsOwnDefault) {
    struct Case {
        const char* name;
        std::optional<Json> stored;
        OptShortcut expected;
    };
    // A stored record wins over the store's own default: leftHalf answers 123 with nothing stored,
    // but 2 with Command once that is stored. topHalf has no default here, so without a record it
    // answers nothing.
    const Case cases[] = {
        {"leftHalf", std::nullopt, Shortcut(123, kControlOption)},
        {"rightHalf", std::nullopt, Shortcut(124, kControlOption)},
        {"topHalf", std::nullopt, std::nullopt},
        {"leftHalf", archived(2, modifier::command), Shortcut(2, modifier::command)},
        // Every bit comes back, not only the hot-key ones.
        {"center", archived(7, kControlOption | modifier::capsLock | 0x100), Shortcut(7, kControlOption | modifier::capsLock | 0x100)},
    };
    for (const auto& c : cases) {
        if (c.stored) storeOlderEntry(c.name, *c.stored);
        EXPECT_EQ(older_.getShortcut(c.name), c.expected) << c.name;
        // leftHalf appears twice in the table, so each case takes its record away again and the
        // next one starts from an empty entry.
        defaults_.removeObject(ArchivedShortcutManager::userDefaultsPrefix + std::string(c.name));
    }
    // A missing record is an ordinary state and must not be logged as an unreadable one.
    EXPECT_TRUE(log_.linesContaining("Ignoring").empty());
}

TEST_F(ShortcutStoresTest, UnreadableOlderRecordsCountAsNoneAreLoggedAndHarmNothingElse) {
    struct Case {
        const char* name;
        Json stored;
        OptShortcut expected;
        const char* problem;
    };
    // The expected answer is the one a missing record would give: the store's own default for
    // leftHalf and rightHalf, nothing for center. The problem text is the end of the log line, so
    // each kind of damage has to be told apart.
    const Case cases[] = {
        {"leftHalf", Json("garbage"), Shortcut(123, kControlOption), "expected an object, found string"},
        {"center", Json::parse(R"({"keyCode": 7, "_modifiers": 1})"), std::nullopt, "no version"},
        {"center", Json::parse(R"({"version": 1, "keyCode": 99999, "_modifiers": 0})"), std::nullopt,
         "key code out of range"},
        // A huge blob: kept in a value file of its own by the defaults store.
        {"rightHalf", Json::binary(std::vector<std::uint8_t>(UserDefaults::largeValueBytes * 4, 0xff)),
         Shortcut(124, kControlOption), "expected an object, found data"},
    };
    // The older store has no default for topHalf, so an answer of 126 with Command can come only
    // from this record. It is read again after every broken one to show that it was not disturbed.
    storeOlderEntry("topHalf", archived(126, modifier::command));
    for (const auto& c : cases) {
        // Cleared for each case because the log is compared as a whole below: one read of a bad
        // record has to give exactly one line.
        log_.clear();
        storeOlderEntry(c.name, c.stored);
        EXPECT_EQ(older_.getShortcut(c.name), c.expected) << c.name;
        EXPECT_EQ(log_.messages(ArchivedShortcutManager::serviceName),
                  std::vector<std::string>{std::string("Ignoring the stored shortcut for '") + c.name +
                                           "': " + c.problem});
        // Left in place (a later write replaces it), and no other name touched.
        EXPECT_EQ(olderEntry(c.name), c.stored);
        EXPECT_EQ(older_.getShortcut("topHalf"), Shortcut(126, modifier::command));
    }
    // Reading posts nothing, even when the record is bad; a post here would make the bridge copy
    // the fallback answer into the registry for a mapped name.
    EXPECT_TRUE(olderPosts_.empty());

    // Writing over an unreadable record works as on any other.
    older_.setShortcut(Shortcut(5, kControlOption), "center");
    // center still holds the record with key code 99999 from the table, since these cases do not
    // clean up after themselves. The write therefore really goes over an unreadable record.
    EXPECT_EQ(older_.getShortcut("center"), Shortcut(5, kControlOption));
}

TEST_F(ShortcutStoresTest, OlderStoreWritesEveryBitRemovesAndPostsEachTime) {
    forget();
    older_.setShortcut(Shortcut(7, kControlOption | 0x100), "cycleSpaces");
    // Control+Option is 0xc0000, so with the extra bit the record holds 0xc0100, the same number
    // as in the log line below. The registry would have dropped that bit.
    EXPECT_EQ(olderEntry("cycleSpaces"), archived(7, kControlOption | 0x100));
    older_.setShortcut(std::nullopt, "cycleSpaces");
    EXPECT_FALSE(olderEntry("cycleSpaces").has_value());
    // Removing what is not there still announces it.
    older_.setShortcut(std::nullopt, "cycleSpaces");
    // One write and two removals make three posts, the last of them for a name that had no record
    // any more.
    EXPECT_EQ(olderPosts_, std::vector<std::string>(3, "cycleSpaces"));
    // Each call logs an unregistering line before its own, whether or not there was something to
    // unregister, so three calls give six lines.
    EXPECT_EQ(log_.entries(ArchivedShortcutManager::serviceName),
              (std::vector<std::string>{
                  "[shortcuts] Unregistering shortcut for 'cycleSpaces'",
                  "[shortcuts] Setting shortcut for 'cycleSpaces' - Key code: 7, Modifiers: 0xc0100",
                  "[shortcuts] Unregistering shortcut for 'cycleSpaces'",
                  "[shortcuts] Removing shortcut for 'cycleSpaces'",
                  "[shortcuts] Unregistering shortcut for 'cycleSpaces'",
                  "[shortcuts] Removing shortcut for 'cycleSpaces'",
              }));
}

TEST_F(ShortcutStoresTest, OlderStoreResetsToItsOwnDefaultsOrRemoves) {
    storeOlderEntry("leftHalf", archived(2, modifier::command));
    storeOlderEntry("center", archived(3, modifier::command));
    // A reset writes the default out as a record when the store has one, and removes the record
    // when it has none. leftHalf therefore ends with a stored 123, and center with no entry at
    // all.
    older_.resetToDefault("leftHalf");
    older_.resetToDefault("center");
    EXPECT_EQ(olderEntry("leftHalf"), archived(123, kControlOption));
    EXPECT_FALSE(olderEntry("center").has_value());
    EXPECT_TRUE(log_.logged(ArchivedShortcutManager::serviceName,
                            "Resetting shortcut for 'leftHalf' to default - Key code: 123, Modifiers: 0xc0000"));
    EXPECT_TRUE(log_.logged(ArchivedShortcutManager::serviceName, "No default shortcut for 'center', removing shortcut"));

    storeOlderEntry("rightHalf", archived(4, modifier::command));
    older_.resetAllToDefaults();
    EXPECT_EQ(olderEntry("rightHalf"), archived(124, kControlOption));
    // The first two posts come from the single resets, the last two from resetting all. That call
    // goes through the names with a default of their own, so center is not announced again, while
    // leftHalf is, although it already held its default.
    EXPECT_EQ(olderPosts_, (std::vector<std::string>{"leftHalf", "center", "leftHalf", "rightHalf"}));
}

// --- the bridge ---

TEST_F(ShortcutStoresTest, ARecordedCombinationIsCopiedIntoTheOlderStoreOnce) {
    mapLikeTheService();
    launch();
    // The registry stores this and posts the name; the bridge hears the post and writes the value
    // into the older store, which posts in turn. Caps Lock is dropped on the way in, so 2 with
    // Command is what both stores keep.
    registry_.setShortcut(Shortcut(2, modifier::command | modifier::capsLock), ShortcutName::leftHalf());
    // The registry keeps hot-key bits only, and so does the copy.
    EXPECT_EQ(olderEntry("leftHalf"), archived(2, modifier::command));
    EXPECT_EQ(refreshes_, 1);
    // One post from each store shows that the older store's answer to the copy was not copied
    // back. Without that guard the two stores would keep waking each other.
    EXPECT_EQ(registryPosts_, std::vector<std::string>{"leftHalf"});
    EXPECT_EQ(olderPosts_, std::vector<std::string>{"leftHalf"});
    // The flag covers the copy alone and has to be down again afterwards, or later changes would
    // be taken for the bridge's own.
    EXPECT_FALSE(bridge_.isUpdatingShortcut());

    // Names outside the map: the older store is not touched.
    const auto workspace = ShortcutName::workspace(Uuid::random());
    registry_.setShortcut(Shortcut(3, kControlOption), workspace);
    registry_.setShortcut(Shortcut(45, modifier::command), ShortcutName::addSpace());
    EXPECT_FALSE(olderEntry(workspace.rawValue()).has_value());
    EXPECT_FALSE(olderEntry("addSpace").has_value());
    // The count is still the one from leftHalf: a registry change to an unmapped name does not
    // refresh the status menu through the bridge. A change in the older store does, even for a
    // name that is not mapped.
    EXPECT_EQ(refreshes_, 1);
}

TEST_F(ShortcutStoresTest, ClearingInTheRegistryRemovesTheOlderRecord) {
    mapLikeTheService();
    launch();
    // center has no default to be seeded by launch, so it needs a combination first; otherwise
    // there would be no older record whose removal could be checked.
    registry_.setShortcut(Shortcut(3, kControlOption), ShortcutName::center());
    struct Case {
        const ShortcutName& name;
        OptShortcut olderAfter;  // what the older store then answers
    };
    // Clearing removes the older record instead of storing an empty one, so the older store falls
    // back to its own defaults. For leftHalf and rightHalf the two stores then disagree on
    // purpose: none in the registry, 123 or 124 in the older store.
    const Case cases[] = {
        {ShortcutName::leftHalf(), Shortcut(123, kControlOption)},
        {ShortcutName::rightHalf(), Shortcut(124, kControlOption)},
        {ShortcutName::saveWorkspace(), std::nullopt},
        {ShortcutName::center(), std::nullopt},
    };
    for (const auto& c : cases) {
        // Makes sure there is a record to lose. Without this the check after the clearing would
        // also pass for a name that was never copied.
        ASSERT_TRUE(olderEntry(c.name.rawValue()).has_value()) << c.name.rawValue();
        registry_.setShortcut(std::nullopt, c.name);
        EXPECT_FALSE(olderEntry(c.name.rawValue()).has_value()) << c.name.rawValue();
        EXPECT_EQ(older_.getShortcut(c.name.rawValue()), c.olderAfter) << c.name.rawValue();
        // The older store's default did not travel back.
        EXPECT_EQ(registry_.getShortcut(c.name), std::nullopt) << c.name.rawValue();
    }
}

TEST_F(ShortcutStoresTest, AnOlderStoreChangeIsCopiedIntoTheRegistry) {
    mapLikeTheService();
    // The one mapping here whose older name differs from the raw value. A bridge that looked up
    // changes by raw value would pass the other cases and fail this one.
    bridge_.mapName(ShortcutName::cycleSpaces(), "cycleSpacesOld");
    launch();
    struct Case {
        const char* olderName;
        OptShortcut written;
        const ShortcutName& name;
        OptShortcut registryAfter;
    };
    // The order matters: the third case clears the combination that the first one gave to center.
    // In the first case the registry also drops Caps Lock, so its value differs from the one
    // written.
    const Case cases[] = {
        {"center", Shortcut(3, kControlOption | modifier::capsLock), ShortcutName::center(), Shortcut(3, kControlOption)},
        {"cycleSpacesOld", Shortcut(9, modifier::command), ShortcutName::cycleSpaces(), Shortcut(9, modifier::command)},
        {"center", std::nullopt, ShortcutName::center(), std::nullopt},
        // Removed in the older store, which then answers its own default.
        {"leftHalf", std::nullopt, ShortcutName::leftHalf(), Shortcut(123, kControlOption)},
    };
    for (const auto& c : cases) {
        forget();
        older_.setShortcut(c.written, c.olderName);
        EXPECT_EQ(registry_.getShortcut(c.name), c.registryAfter) << c.olderName;
        EXPECT_EQ(refreshes_, 1) << c.olderName;
        // Copied once, never back.
        EXPECT_EQ(olderPosts_, std::vector<std::string>{c.olderName});
        // At most one, not exactly one: in the leftHalf case the registry already holds 123 with
        // Control+Option from launch, so the copy brings it the value it has.
        EXPECT_LE(registryPosts_.size(), 1u) << c.olderName;
    }

    // An older name nobody maps changes nothing, yet the status menu is told.
    forget();
    older_.setShortcut(Shortcut(4, kControlOption), "nobodysName");
    EXPECT_TRUE(registryPosts_.empty());
    EXPECT_EQ(refreshes_, 1);
}

TEST_F(ShortcutStoresTest, NotificationsWithoutAUsableNameAreIgnored) {
    mapLikeTheService();
    launch();
    for (const char* notification :
         {notification_names::shortcutByNameDidChange, notification_names::shortcutManagerShortcutChanged}) {
        // Three unusable forms: no name at all, a number, and a ShortcutName object where its raw
        // text is expected. std::any matches the exact type, so the last one does not pass for a
        // string either.
        center_.post(notification);
        center_.post(notification, {}, {{"name", std::any(42)}});
        center_.post(notification, {}, {{"name", std::any(ShortcutName::leftHalf())}});
    }
    EXPECT_EQ(refreshes_, 0);
    // Both stores still hold what launch seeded, so none of the six posts was taken for a change
    // or for a clearing.
    EXPECT_EQ(olderEntry("leftHalf"), archived(123, kControlOption));
    EXPECT_EQ(registry_.getShortcut(ShortcutName::leftHalf()), Shortcut(123, kControlOption));
}

TEST_F(ShortcutStoresTest, BridgeSetShortcutWritesBothStoresAndPostsNothingItself) {
    mapLikeTheService();
    launch();
    const auto workspace = ShortcutName::workspace(Uuid::random());
    struct Case {
        ShortcutName name;
        OptShortcut value;
        std::optional<Json> olderAfter;
    };
    // The second case depends on the first, which gives center the combination and the older
    // record that are then removed.
    const Case cases[] = {
        {ShortcutName::center(), Shortcut(3, kControlOption), archived(3, kControlOption)},
        {ShortcutName::center(), std::nullopt, std::nullopt},
        // Not in the map: the registry alone.
        {workspace, Shortcut(4, kControlOption), std::nullopt},
    };
    for (const auto& c : cases) {
        forget();
        bridge_.setShortcut(c.value, c.name);
        EXPECT_EQ(registry_.getShortcut(c.name), c.value) << c.name.rawValue();
        EXPECT_EQ(olderEntry(c.name.rawValue()), c.olderAfter) << c.name.rawValue();
        // The registry announces its own write, but the bridge does not treat that as a change to
        // pass on. Whoever sets a shortcut through the bridge gets no status menu refresh from it,
        // unlike after a direct change to a mapped name in either store.
        EXPECT_EQ(refreshes_, 0);
        EXPECT_EQ(registryPosts_, std::vector<std::string>{c.name.rawValue()});
        EXPECT_FALSE(bridge_.isUpdatingShortcut());
    }
}

TEST_F(ShortcutStoresTest, BridgeReadsTheRegistryThenTheOlderStore) {
    mapLikeTheService();
    launch();
    // The answer has Shift, as the registry was seeded, while the table row for quitApp has not.
    // Reading therefore does not consult the table; only resets and migrations do.
    EXPECT_EQ(bridge_.getShortcut(ShortcutName::quitApp()), Shortcut(12, modifier::shift | kControlOption));
    // Cleared in the registry: the older store answers for a mapped name.
    registry_.setShortcut(std::nullopt, ShortcutName::leftHalf());
    // The clearing has also removed the older record, so this 123 is the older store's own
    // default. A mapped name can thus read as set through the bridge although the registry has it
    // cleared.
    EXPECT_EQ(bridge_.getShortcut(ShortcutName::leftHalf()), Shortcut(123, kControlOption));
    registry_.setShortcut(std::nullopt, ShortcutName::addSpace());
    // addSpace had a seeded default, but clearing it is remembered: reading again neither brings
    // the default back nor finds another store to ask.
    EXPECT_EQ(bridge_.getShortcut(ShortcutName::addSpace()), std::nullopt);
}

TEST_F(ShortcutStoresTest, ResetToDefaultTakesTheTableRowElseEachStoresOwnDefault) {
    mapLikeTheService();
    launch();
    struct Case {
        const ShortcutName& name;
        OptShortcut registryAfter;
        std::optional<Json> olderAfter;
        const char* logLine;  // nothing: no line from the bridge
    };
    const Case cases[] = {
        // The table row, not the name's own default (Shift+Control+Option+Q).
        {ShortcutName::quitApp(), Shortcut(12, kControlOption), archived(12, kControlOption), "Reset shortcut for quitApp to default: Ctrl+Alt+Q"},
        // Mapped without a row: the registry's own default, the older store
        // its own way (removal: it has no default for topHalf).
        {ShortcutName::topHalf(), Shortcut(126, kControlOption), std::nullopt, nullptr},
        {ShortcutName::center(), std::nullopt, std::nullopt, nullptr},
        // Not mapped: the registry alone.
        {ShortcutName::addSpace(), Shortcut(45, kControlOption), std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        // Command with key code 0 is no default of any case, so a reset that did nothing would be
        // noticed. For mapped names the bridge copies it into the older store as well, which gives
        // topHalf and center a record to lose.
        registry_.setShortcut(Shortcut(0, modifier::command), c.name);
        forget();
        bridge_.resetToDefault(c.name);
        EXPECT_EQ(registry_.getShortcut(c.name), c.registryAfter) << c.name.rawValue();
        EXPECT_EQ(olderEntry(c.name.rawValue()), c.olderAfter) << c.name.rawValue();
        // Unlike setShortcut, a reset through the bridge refreshes the status menu once, also for
        // a name without a row and for one outside the map.
        EXPECT_EQ(refreshes_, 1) << c.name.rawValue();
        // The bridge logs only when it used a table row. Without a row it leaves the work to the
        // stores, and its own part of the log stays empty.
        EXPECT_EQ(log_.entries(ShortcutRegistryBridge::serviceName),
                  c.logLine ? std::vector<std::string>{std::string("[shortcuts] ") + c.logLine}
                            : std::vector<std::string>{})
            << c.name.rawValue();
        EXPECT_FALSE(bridge_.isUpdatingShortcut());
    }
}

TEST_F(ShortcutStoresTest, ResetAllClearsEveryNameThenWritesTheTableIntoBothStores) {
    mapLikeTheService();
    launch();
    const auto workspace = ShortcutName::workspace(Uuid::random());
    for (const auto* name : {&workspace, &ShortcutName::tempWorkspaceShortcut(), &ShortcutName::center(),
                             &ShortcutName::leftHalf(), &ShortcutName::quitApp()}) {
        // Covers the kinds of name a full reset has to clear: two outside the map, one mapped
        // without a row, and two with rows. The mapped ones get an older record with the same
        // value.
        registry_.setShortcut(Shortcut(0, modifier::command), *name);
    }
    forget();

    bridge_.resetAllToDefaults();

    struct Expect {
        const ShortcutName& name;
        OptShortcut registry;
        std::optional<Json> older;
    };
    // Clearing here is not passed on to the older store, unlike a direct clearing in the registry.
    // So center keeps its 0 with Command there, and topHalf the 126 copied at launch. Nor does
    // topHalf get its registry default back, as it would from resetToDefault.
    const Expect expected[] = {
        {workspace, std::nullopt, std::nullopt},
        {ShortcutName::tempWorkspaceShortcut(), std::nullopt, std::nullopt},
        // Mapped, no row: stays without a combination; the older record is
        // left as it was.
        {ShortcutName::center(), std::nullopt, archived(0, modifier::command)},
        {ShortcutName::topHalf(), std::nullopt, archived(126, kControlOption)},
        {ShortcutName::leftHalf(), Shortcut(123, kControlOption), archived(123, kControlOption)},
        {ShortcutName::rightHalf(), Shortcut(124, kControlOption), archived(124, kControlOption)},
        {ShortcutName::quitApp(), Shortcut(12, kControlOption), archived(12, kControlOption)},
        {ShortcutName::saveWorkspace(), Shortcut(1, kControlOption), archived(1, kControlOption)},
        // Not mapped: cleared, and seeded again only at the next launch.
        {ShortcutName::addSpace(), std::nullopt, std::nullopt},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(registry_.getShortcut(e.name), e.registry) << e.name.rawValue();
        EXPECT_EQ(olderEntry(e.name.rawValue()), e.older) << e.name.rawValue();
    }
    // One refresh for the whole reset, however many names were cleared and written.
    EXPECT_EQ(refreshes_, 1);
    // The rows are written in the order of the map, so saveWorkspace comes before quitApp although
    // its row was added last.
    EXPECT_EQ(log_.messages(ShortcutRegistryBridge::serviceName),
              (std::vector<std::string>{"Reset shortcut for leftHalf to default: Ctrl+Alt+Left",
                                        "Reset shortcut for rightHalf to default: Ctrl+Alt+Right",
                                        "Reset shortcut for saveWorkspace to default: Ctrl+Alt+S",
                                        "Reset shortcut for quitApp to default: Ctrl+Alt+Q"}));
    EXPECT_FALSE(bridge_.isUpdatingShortcut());
}

TEST_F(ShortcutStoresTest, MappingANameAgainKeepsItsPlaceAndUpdatesTheTable) {
    bridge_.mapName(ShortcutName::center(), "a", Shortcut(1, kControlOption));
    bridge_.mapName(ShortcutName::topHalf(), "b");
    // A separate object with the same raw text counts as the same name. The map stays at two
    // entries, and the first one now points to "c" instead of "a".
    bridge_.mapName(ShortcutName("center"), "c", Shortcut(2, kControlOption));
    ASSERT_EQ(bridge_.nameMap().size(), 2u);
    EXPECT_EQ(bridge_.nameMap()[0].second, "c");
    EXPECT_EQ(bridge_.olderName(ShortcutName::topHalf()), "b");
    EXPECT_EQ(bridge_.olderName(ShortcutName::leftHalf()), std::nullopt);
    // The table is keyed by the older name, so mapping center anew adds a row for "c" and leaves
    // the one for "a" standing, although no name points to it now.
    EXPECT_EQ(bridge_.defaultShortcuts().at("a"), Shortcut(1, kControlOption));
    EXPECT_EQ(bridge_.defaultShortcuts().at("c"), Shortcut(2, kControlOption));
}

// --- the migrations ---

TEST_F(ShortcutStoresTest, FirstLaunchWritesTheTableAndTheFixIntoBothStoresAndSetsBothFlags) {
    mapLikeTheService();
    // launch is left out, so nothing is stored or seeded when the migrations start, and each row
    // of the table should reach both stores.
    runShortcutMigrations(bridge_, registry_, defaults_, log_.service());

    for (const auto& [name, olderName] : bridge_.nameMap()) {
        const auto row = bridge_.defaultShortcuts().find(olderName);
        // topHalf and center have no row, and the first migration is not expected to give them
        // one.
        if (row == bridge_.defaultShortcuts().end()) continue;
        EXPECT_EQ(registry_.getShortcut(name), row->second) << olderName;
        EXPECT_EQ(older_.getShortcut(olderName), row->second) << olderName;
    }
    EXPECT_EQ(registry_.getShortcut(ShortcutName::quitApp()), Shortcut(12, kControlOption));
    EXPECT_EQ(olderEntry("saveWorkspace"), archived(1, kControlOption));
    EXPECT_TRUE(defaults_.boolValue(shortcut_migrations::completedKey));
    EXPECT_TRUE(defaults_.boolValue(shortcut_migrations::saveWorkspaceFixKey));
    // The log shows the fixed order: the general migration runs and sets its flag before the Save
    // Workspace fix is looked at. The fix is still applied here, because no Save Workspace
    // shortcut was stored beforehand.
    EXPECT_EQ(log_.entries(shortcut_migrations::serviceName),
              (std::vector<std::string>{
                  "[shortcuts] Migrating existing shortcuts...",
                  "[shortcuts] First-time migration needed",
                  "[shortcuts] Migration marked as completed",
                  "[shortcuts] Applying one-time Save Workspace shortcut fix",
                  "[shortcuts] Save Workspace shortcut fix applied - reset to Ctrl+Alt+S",
                  "[shortcuts] Migration complete.",
              }));
}

TEST_F(ShortcutStoresTest, ASecondRunChangesNothing) {
    mapLikeTheService();
    runShortcutMigrations(bridge_, registry_, defaults_, log_.service());
    // Changes made after the first run, which a second run would overwrite if it ignored either
    // flag: the table has 123 for leftHalf, and the fix has 1 for Save Workspace.
    registry_.setShortcut(Shortcut(2, modifier::command), ShortcutName::leftHalf());
    registry_.setShortcut(Shortcut(3, modifier::command), ShortcutName::saveWorkspace());
    // Both stores and the flags live in these defaults, so comparing the whole dictionary catches
    // any write, also one to a key this test does not name.
    const Json before = defaults_.dictionaryRepresentation();
    forget();

    runShortcutMigrations(bridge_, registry_, defaults_, log_.service());

    EXPECT_EQ(defaults_.dictionaryRepresentation(), before);
    EXPECT_TRUE(registryPosts_.empty());
    EXPECT_TRUE(olderPosts_.empty());
    EXPECT_EQ(refreshes_, 0);
    EXPECT_EQ(log_.entries(shortcut_migrations::serviceName),
              (std::vector<std::string>{
                  "[shortcuts] Migrating existing shortcuts...",
                  "[shortcuts] Migration already completed, using existing values",
                  "[shortcuts] Save Workspace shortcut fix already applied",
                  "[shortcuts] Migration complete.",
              }));
}

// Each migration on its own flag, whatever the other did.
TEST_F(ShortcutStoresTest, EachMigrationRunsOnlyWhileItsFlagIsUnset) {
    struct Case {
        const char* what;
        std::optional<Json> completed;
        std::optional<Json> fixApplied;
        bool saveWorkspaceRow;
        // Whether Super+D on left half and Super+F on Save Workspace were
        // stored before.
        bool stored;
        OptShortcut leftHalfAfter;
        OptShortcut saveWorkspaceAfter;
        // The older store follows the registry.
        OptShortcut olderSaveWorkspaceAfter;
    };
    const OptShortcut table(Shortcut(123, kControlOption));
    const OptShortcut fix(Shortcut(1, kControlOption));
    const OptShortcut own(Shortcut(2, modifier::command));
    const OptShortcut ownSave(Shortcut(3, modifier::command));
    // The second and third rows differ only in the completed flag. With it unset, this run is the
    // first and the stored Save Workspace shortcut, 3 with Command, is kept; with it set, the fix
    // replaces it by 1 with Control+Option. leftHalf keeps its stored value in both.
    const Case cases[] = {
        {"neither ran, nothing stored", std::nullopt, std::nullopt, true, false, table, fix, fix},
        // A first start keeps what the settings hold.
        {"neither ran", std::nullopt, std::nullopt, true, true, own, ownSave, ownSave},
        // After an earlier run the user's Save Workspace combination is
        // replaced once.
        {"fix only", Json(true), std::nullopt, true, true, own, fix, fix},
        {"fix only, flag false", Json(true), Json(false), true, true, own, fix, fix},
        {"reset only", std::nullopt, Json(true), true, true, own, ownSave, ownSave},
        {"reset only, no row", std::nullopt, Json(true), false, true, own, ownSave, ownSave},
        {"both ran", Json(true), Json(true), true, true, own, ownSave, ownSave},
        // Flags read as the defaults store reads booleans.
        {"both ran, as texts", Json("YES"), Json("true"), true, true, own, ownSave, ownSave},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets stores of its own, because flags and shortcuts left by one run would
        // decide the outcome of the next.
        sim::SimHotKeys hotKeys;
        UserDefaults defaults;
        NotificationCenter center;
        testing::LogCapture log;
        ShortcutRegistry registry(hotKeys, defaults, center, log.service());
        ArchivedShortcutManager older(defaults, center, log.service());
        ShortcutRegistryBridge bridge(registry, older, center, log.service());
        bridge.mapName(ShortcutName::leftHalf(), "leftHalf", Shortcut(123, kControlOption));
        // Mapped without a default, so that the row can be left out by the next line. The name
        // stays mapped either way, and its older record follows the registry.
        bridge.mapName(ShortcutName::saveWorkspace(), "saveWorkspace");
        if (c.saveWorkspaceRow) bridge.setDefaultShortcut("saveWorkspace", Shortcut(1, kControlOption));
        if (c.stored) {
            // Stored through the registry after the mapping, so the bridge has copied both values
            // into the older store before the migrations start.
            registry.setShortcut(own, ShortcutName::leftHalf());
            registry.setShortcut(ownSave, ShortcutName::saveWorkspace());
        }
        // Written as raw values rather than with setBool, since some cases need a flag that is a
        // text or an explicit false. An explicit false counts like a missing flag.
        if (c.completed) defaults.setObject(shortcut_migrations::completedKey, *c.completed);
        if (c.fixApplied) defaults.setObject(shortcut_migrations::saveWorkspaceFixKey, *c.fixApplied);

        runShortcutMigrations(bridge, registry, defaults, log.service());

        EXPECT_EQ(registry.getShortcut(ShortcutName::leftHalf()), c.leftHalfAfter);
        EXPECT_EQ(registry.getShortcut(ShortcutName::saveWorkspace()), c.saveWorkspaceAfter);
        EXPECT_EQ(older.getShortcut("leftHalf"), c.leftHalfAfter);
        EXPECT_EQ(older.getShortcut("saveWorkspace"), c.olderSaveWorkspaceAfter);
        // Whatever the flags were before, and whether or not the fix had anything to replace, both
        // read as true afterwards, so neither step runs again.
        EXPECT_TRUE(defaults.boolValue(shortcut_migrations::completedKey));
        EXPECT_TRUE(defaults.boolValue(shortcut_migrations::saveWorkspaceFixKey));
    }
}

// A settings file written before the first start, as the README tells users
// to: the registry's entries stay, what the defaults were seeded with and
// the older store's records do not.
TEST_F(ShortcutStoresTest, TheFirstStartKeepsShortcutsTheSettingsHeldAndDefaultsTheRest) {
    const auto workspace = ShortcutName::workspace(Uuid::random());
    const auto registryEntry = [](std::int64_t keyCode, std::uint64_t modifiers) {
        return Json(Shortcut(keyCode, modifiers));
    };
    const std::string prefix = ShortcutRegistry::userDefaultsKeyPrefix;
    // Put straight into the defaults before the registry has been asked for any name, as a file
    // read at start would be. No post goes out, so the older store knows nothing of these yet.
    defaults_.setObject(prefix + "leftHalf", registryEntry(0, modifier::command));
    defaults_.setObject(prefix + "saveWorkspace", registryEntry(1, modifier::command));
    defaults_.setObject(prefix + "commandPalette", registryEntry(40, kControlOption));
    defaults_.setObject(prefix + workspace.rawValue(), registryEntry(13, kControlOption));
    // Cleared by the user: stays cleared.
    defaults_.setObject(prefix + "rightHalf", Json(false));
    // The older store's record is not the user's word.
    storeOlderEntry("quitApp", archived(7, modifier::command));
    mapLikeTheService();
    // The launch meets every constant first, seeding the defaults of those
    // the settings leave unset.
    launch();

    runShortcutMigrations(bridge_, registry_, defaults_, log_.service());

    struct Expect {
        const ShortcutName& name;
        OptShortcut registry;
        OptShortcut older;
    };
    // Keeping a value also brings the older store into line for a mapped name, as leftHalf shows.
    // commandPalette and the workspace are not mapped, so they stay in the registry alone.
    const Expect expected[] = {
        {ShortcutName::leftHalf(), Shortcut(0, modifier::command), Shortcut(0, modifier::command)},
        {ShortcutName::saveWorkspace(), Shortcut(1, modifier::command), Shortcut(1, modifier::command)},
        // The older store's own default for a name it holds nothing for.
        {ShortcutName::rightHalf(), std::nullopt, Shortcut(124, kControlOption)},
        {ShortcutName::commandPalette(), Shortcut(40, kControlOption), std::nullopt},
        {workspace, Shortcut(13, kControlOption), std::nullopt},
        // The table's row, not the seeded default of the name (with Shift).
        {ShortcutName::quitApp(), Shortcut(12, kControlOption), Shortcut(12, kControlOption)},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(registry_.getShortcut(e.name), e.registry) << e.name.rawValue();
        EXPECT_EQ(older_.getShortcut(e.name.rawValue()), e.older) << e.name.rawValue();
    }
    // The entry that says "cleared" must survive as it is. If it were removed, the next launch
    // would take the name for one never met and seed its default.
    EXPECT_EQ(defaults_.object(prefix + "rightHalf"), Json(false));
    // One line for each mapped name with a row, in map order. A cleared shortcut counts as stored
    // and is logged as kept, with "none" in place of a combination.
    EXPECT_EQ(log_.messages(ShortcutRegistryBridge::serviceName),
              (std::vector<std::string>{"Kept the stored shortcut for leftHalf: Super+A",
                                        "Kept the stored shortcut for rightHalf: none",
                                        "Kept the stored shortcut for saveWorkspace: Super+S",
                                        "Reset shortcut for quitApp to default: Ctrl+Alt+Q"}));
    // The user's Super+S was kept by the migration in this same run, so the fix leaves it alone
    // instead of replacing it with Ctrl+Alt+S.
    EXPECT_EQ(log_.linesContaining("Save Workspace shortcut fix not needed").size(), 1u);
}

TEST_F(ShortcutStoresTest, TheFixReachesTheOlderStoreOnlyForAMappedName) {
    // Nothing mapped: the registry is fixed, the older store untouched.
    defaults_.setBool(shortcut_migrations::completedKey, true);
    // With the general migration marked as done, the fix is the only step that can still write a
    // shortcut in this run.
    runShortcutMigrations(bridge_, registry_, defaults_, log_.service());
    EXPECT_EQ(registry_.getShortcut(ShortcutName::saveWorkspace()), Shortcut(1, kControlOption));
    EXPECT_FALSE(olderEntry("saveWorkspace").has_value());
    // The name is outside the map, so the bridge passes nothing on, and the fix itself does not
    // ask for a status menu refresh either.
    EXPECT_EQ(refreshes_, 0);
}

}  // namespace
}  // namespace quorvale
