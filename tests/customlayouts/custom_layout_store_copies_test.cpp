// Tests of the layout store's copy and its clearing of every layout shortcut (names, kept fields, one save each), of grouping that changes nothing writing nothing, and of a combination going into a record.
#include "customlayouts/custom_layout_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/sim/sim_hot_keys.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut_registry.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

namespace fs = std::filesystem;

// The store saves into a defaults file of its own whose writes are counted;
// the registry keeps its entries apart, in memory.
struct LayoutCopiesTest : ::testing::Test {
    // A random name gives each test a folder of its own, so no test reads a file another one left.
    // It stands first because members are built in this order and makeDefaults() below already
    // uses it.
    fs::path folder = fs::temp_directory_path() / ("layout-copies-test-" + Uuid::random().uuidString());
    sim::SimHotKeys hotKeys;
    UserDefaults registryDefaults;
    NotificationCenter center;
    testing::LogCapture log;
    ShortcutRegistry registry{hotKeys, registryDefaults, center, log.service()};
    // Must come after folder, which makeDefaults() reads, and before store, which is built over
    // *defaults. Members go in reverse order, so the store is destroyed before the defaults it was
    // built over.
    std::unique_ptr<UserDefaults> defaults = makeDefaults();
    CustomLayoutStore store{*defaults, registry, log.service(), folder / "quarantine"};
    // Tests set this back to 0 once their layouts are in place, so that it counts the writes of
    // the step under test and not those of the setup.
    int saves = 0;

    std::unique_ptr<UserDefaults> makeDefaults() {
        fs::create_directories(folder);
        auto made = std::make_unique<UserDefaults>(folder / "defaults.json");
        // The hook runs just before the written file is renamed into place, so one call stands for
        // one write of the defaults file.
        made->setBeforeRenameHookForTesting([this](const fs::path&) { ++saves; });
        return made;
    }
    ~LayoutCopiesTest() override {
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Appends a record straight to the list without saving it. A shortcut goes into both the
    // record and the registry, the two places the store has to keep in step. The result is a copy:
    // changing it does nothing to the store until it is handed to update().
    CustomLayoutTemplate add(std::string name, std::optional<Uuid> space = std::nullopt,
                             std::optional<Shortcut> shortcut = std::nullopt) {
        CustomLayoutTemplate l;
        l.id = Uuid::random();
        l.name = std::move(name);
        l.spaceId = space;
        l.panes = {Rect(0, 0, 0.5, 1), Rect(0.5, 0, 0.5, 1)};
        if (shortcut) {
            // The record holds only 16 bits of key code. The codes used here, such as 4 and 18,
            // fit, so the cast loses nothing; setLayoutShortcut is the way that checks this.
            l.shortcutKeyCode = static_cast<std::uint16_t>(shortcut->keyCode);
            l.shortcutModifiers = shortcut->modifiers();
            registry.setShortcut(*shortcut, ShortcutName::layout(l.id));
        }
        // The list is changed as a copy and set as a whole.
        auto list = store.layouts.get();
        list.push_back(l);
        store.layouts.set(std::move(list));
        return l;
    }
};

TEST_F(LayoutCopiesTest, ACopyOfABuiltInCopyKeepsEverythingButItsIdNameAndShortcutAndComesLast) {
    const Uuid other = Uuid::random();
    // A local copy: the fields filled in below reach the store only through update(source).
    CustomLayoutTemplate source = add("Halves", other, Shortcut(4, 0x140000));
    source.defaultTemplateKey = "halves";
    source.folder = "Daily";
    source.templateDescription = "two columns";
    source.applyToAllDisplays = true;
    store.update(source);
    add("Later");
    // Names of layouts in other spaces count as taken.
    add("Halves Copy", Uuid::random());
    saves = 0;

    const auto copy = store.cloneLayout(source.id);
    ASSERT_TRUE(copy);
    EXPECT_EQ(saves, 1);
    // The source, "Later", "Halves Copy" and the new copy, which must be last and not beside its
    // source.
    ASSERT_EQ(store.layouts->size(), 4u);
    EXPECT_EQ(store.layouts->back().id, copy->id);
    EXPECT_NE(copy->id, source.id);
    // "Halves Copy" is the first choice but is already in the list, so the number 2 is added.
    EXPECT_EQ(copy->name, "Halves Copy 2");
    EXPECT_FALSE(copy->shortcutKeyCode);
    EXPECT_FALSE(copy->shortcutModifiers);
    // The registry is asked as well as the record, since a binding could stand under the new id
    // while the record's own fields are empty.
    EXPECT_FALSE(registry.getShortcut(ShortcutName::layout(copy->id)));
    EXPECT_EQ(copy->spaceId, other);
    EXPECT_EQ(copy->folder, "Daily");
    EXPECT_EQ(copy->defaultTemplateKey, "halves");
    EXPECT_EQ(copy->templateDescription, "two columns");
    EXPECT_EQ(copy->panes, source.panes);
    EXPECT_TRUE(copy->applyToAllDisplays);
    // The source keeps its shortcut.
    EXPECT_EQ(registry.getShortcut(ShortcutName::layout(source.id)), Shortcut(4, 0x140000));
}

// An unknown id gives an empty result, and neither the list nor the file is touched.
TEST_F(LayoutCopiesTest, CopyingAnIdTheStoreDoesNotHoldStoresNothing) {
    add("Work");
    saves = 0;
    EXPECT_FALSE(store.cloneLayout(Uuid::random()));
    EXPECT_EQ(store.layouts->size(), 1u);
    EXPECT_EQ(saves, 0);
}

TEST_F(LayoutCopiesTest, ClearingAllLayoutShortcutsReachesEverySpaceAndThePredefinedNamesInOneSave) {
    const Uuid a = Uuid::random();
    const Uuid b = Uuid::random();
    registry.setShortcut(Shortcut(3, 0x140000), ShortcutName::applyLayoutFull());
    registry.setShortcut(Shortcut(5, 0x140000), ShortcutName::applyLayoutMainRight());
    add("A", a, Shortcut(18, 0x100000));
    add("B", b, Shortcut(19, 0x100000));
    add("G", std::nullopt, Shortcut(20, 0x40000));
    const auto without = add("None");
    // A registry entry the record does not know of counts too.
    registry.setShortcut(Shortcut(21, 0x40000), ShortcutName::layout(without.id));
    // This one belongs to no layout: it must be left out of the count and survive the clearing.
    registry.setShortcut(Shortcut(9, 0x40000), ShortcutName::saveWorkspace());
    // Two predefined names, the records A, B and G, and the entry known only to the registry make
    // 2 + 3 + 1 = 6.
    EXPECT_EQ(store.layoutShortcutCount(), 6u);
    saves = 0;

    store.clearAllLayoutShortcuts();
    // Three records lose their shortcut, yet the list is written once and not once per record.
    EXPECT_EQ(saves, 1);
    for (const auto& layout : store.layouts.get()) {
        SCOPED_TRACE(layout.name);
        EXPECT_FALSE(layout.shortcutKeyCode);
        EXPECT_FALSE(layout.shortcutModifiers);
        EXPECT_FALSE(registry.getShortcut(ShortcutName::layout(layout.id)));
    }
    // Goes through all built-in templates, not just the two bound above.
    for (LayoutTemplate t : layout_templates::allCases()) {
        EXPECT_FALSE(registry.getShortcut(CustomLayoutStore::predefinedName(t)));
    }
    EXPECT_EQ(registry.getShortcut(ShortcutName::saveWorkspace()), Shortcut(9, 0x40000)) << "not a layout's";
    EXPECT_EQ(store.layoutShortcutCount(), 0u);

    // Nothing left to clear: no save.
    store.clearAllLayoutShortcuts();
    // The counter was not reset, so 1 is still the save of the first call.
    EXPECT_EQ(saves, 1);
}

TEST_F(LayoutCopiesTest, GroupingOrMovingThatChangesNothingWritesNothing) {
    const Uuid space = Uuid::random();
    const auto work = add("Work", space);
    // Puts the layout into the group that the cases below drop it on and rename; this is setup,
    // hence the reset that follows.
    store.setFolder("Desk", {work.id});
    saves = 0;

    // The cases run one after another on the same store and the counter is not reset between them,
    // so after a failure the first trace printed names the case that wrote.
    const struct {
        const char* what;
        std::function<void()> act;
    } unchanged[] = {
        {"a drop back onto its own group", [&] { store.setFolder("Desk", {work.id}); }},
        {"a folder for an id nobody has", [&] { store.setFolder("Other", {Uuid::random()}); }},
        {"a move to the space it is in", [&] { store.moveToSpace(space, {work.id}); }},
        {"a rename to the same name", [&] { store.renameFolder("Desk", "Desk"); }},
        {"a rename of a group nobody is in", [&] { store.renameFolder("Nowhere", "Desk"); }},
    };
    for (const auto& c : unchanged) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_EQ(saves, 0);
    }

    // The counterpart: a rename that does change a record is written, which also shows that the
    // counter would have noticed the cases above.
    store.renameFolder("Desk", "Home");
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(store.layouts.get().back().folder, std::optional<std::string>("Home"));
}

TEST_F(LayoutCopiesTest, AnUpdateThatKeepsTheCombinationLeavesItsRegistryEntryUnwritten) {
    const auto work = add("Work", std::nullopt, Shortcut(18, 0x100000));
    // The record keeps a flag bit that the registry drops (Caps Lock): the
    // entry still holds the record's combination.
    auto list = store.layouts.get();
    // The record now holds 0x110000 while the registry entry holds 0x100000. An update comparing
    // the raw numbers would take them for different combinations and bind again.
    list.back().shortcutModifiers = 0x100000 | 0x10000;
    store.layouts.set(std::move(list));
    int changes = 0;
    // Added after the layout was bound, so the notification from that setup is not counted.
    const auto token = center.addObserver(notification_names::shortcutByNameDidChange,
                                          [&](const Notification&) { ++changes; });

    // Only the name is edited, so the list is saved but the registry has nothing to do.
    EXPECT_EQ(store.update(work.id, [](CustomLayoutTemplate& r) { r.name = "Desk"; }).kind,
              CustomLayoutStore::UpdateOutcome::Kind::saved);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(registry.getShortcut(ShortcutName::layout(work.id)), Shortcut(18, 0x100000));
}

// setLayoutShortcut writes both fields or clears both, and returns whether the record now holds
// the combination. A key code fits from 0 to 0xFFFF. Cut to 16 bits, 0x10012 would turn into 0x12,
// which is key 18, and -1 into 0xFFFF, so both are refused instead.
TEST(LayoutShortcutTest, TheRecordTakesEveryFlagBitButNoKeyCodeBeyondSixteenBits) {
    struct Case {
        std::optional<Shortcut> given;
        bool kept;
    };
    const Case cases[] = {
        {Shortcut(18, 0x140000 | 0x10000), true},
        {Shortcut(0, 0x40000), true},
        {Shortcut(0xFFFF, 0x40000), true},
        // Cut to 16 bits it would be another key; the record keeps none.
        {Shortcut(0x10012, 0x40000), false},
        {Shortcut(-1, 0x40000), false},
        {std::nullopt, false},
    };
    for (const Case& c : cases) {
        // -2 marks the case without a shortcut, because -1 is itself a key code under test.
        SCOPED_TRACE(c.given ? c.given->keyCode : -2);
        CustomLayoutTemplate layout;
        // The record starts with another combination, so a refused one has to clear the old
        // values; leaving 5 and 0x100000 in place would fail the checks below.
        layout.shortcutKeyCode = 5;
        layout.shortcutModifiers = 0x100000;
        EXPECT_EQ(setLayoutShortcut(layout, c.given), c.kept);
        if (c.kept) {
            EXPECT_EQ(layout.shortcutKeyCode, static_cast<std::uint16_t>(c.given->keyCode));
            EXPECT_EQ(layout.shortcutModifiers, c.given->modifiers());
        } else {
            EXPECT_FALSE(layout.shortcutKeyCode);
            EXPECT_FALSE(layout.shortcutModifiers);
        }
    }
}

}  // namespace
}  // namespace quorvale
