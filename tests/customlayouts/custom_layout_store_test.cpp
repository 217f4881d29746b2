// Tests of the user layout store: seeding, the space lists, the name check, restoring defaults, damaged data.
#include "customlayouts/custom_layout_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/notification_center.h"
#include "platform/sim/sim_hot_keys.h"
#include "platform/user_defaults.h"
#include "shell/layout_shortcut_source.h"
#include "shortcuts/shortcut_registry.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

namespace fs = std::filesystem;

// The store and the registry share one defaults object held in memory. Tests can therefore plant
// or remove the stored list behind the store's back, and can build a second store over the same
// data to see what a restart would read.
struct LayoutStoreTest : ::testing::Test {
    sim::SimHotKeys hotKeys;
    UserDefaults defaults;
    NotificationCenter center;
    testing::LogCapture log;
    ShortcutRegistry registry{hotKeys, defaults, center, log.service()};
    // Only the path is chosen here, and the folder is not created: one test relies on its absence
    // until a save has something to keep. It must be declared before store, whose initialiser uses
    // it.
    fs::path quarantine = fs::temp_directory_path() / ("layout-store-test-" + Uuid::random().uuidString());
    std::unique_ptr<CustomLayoutStore> store = make();

    ~LayoutStoreTest() override {
        std::error_code ignored;
        fs::remove_all(quarantine, ignored);
    }

    // Builds a store over whatever the defaults hold at that moment. No scheduler is passed, so
    // the stored list is already read when the constructor returns.
    std::unique_ptr<CustomLayoutStore> make() {
        return std::make_unique<CustomLayoutStore>(defaults, registry, log.service(), quarantine);
    }

    static CustomLayoutTemplate layout(std::string name, std::optional<Uuid> space = std::nullopt) {
        CustomLayoutTemplate l;
        l.id = Uuid::random();
        l.name = std::move(name);
        l.spaceId = space;
        l.panes = {Rect(0, 0, 1, 1)};
        return l;
    }

    // Keeps the order of the list, so comparing names also checks the order.
    std::vector<std::string> names(const std::vector<CustomLayoutTemplate>& list) const {
        std::vector<std::string> out;
        for (const auto& l : list) out.push_back(l.name);
        return out;
    }

    // Reads what was saved, not what the store holds in memory. Call it only when a list is
    // stored, since the optional is used unchecked.
    Json storedList() const {
        const auto data = defaults.data(CustomLayoutStore::key);
        return jsoncodec::parseDocument(std::string(data->begin(), data->end()));
    }

    // Puts raw bytes where the store keeps its list. Tests call make() afterwards so that a new
    // store reads them.
    void storeRaw(const std::string& text) {
        defaults.setData(CustomLayoutStore::key, UserDefaults::Data(text.begin(), text.end()));
    }
};

TEST_F(LayoutStoreTest, FirstLaunchSeedsTheSixBuiltInsOnce) {
    store->seedDefaultLayoutsIfNeeded();
    const std::vector<std::string> six = {"Full", "Halves", "Thirds", "Fourths", "Main Left", "Main Right"};
    EXPECT_EQ(names(store->layouts.get()), six);
    EXPECT_EQ(storedList().size(), 6u);
    EXPECT_TRUE(defaults.boolValue(CustomLayoutStore::seededKey));

    // Removes "Full", leaving five. The second store below reads the same defaults, finds the
    // seeded flag set and must not bring the deleted built-in back.
    store->deleteLayouts({store->layouts.get()[0].id});
    auto again = make();
    again->seedDefaultLayoutsIfNeeded();
    EXPECT_EQ(again->layouts.get().size(), 5u);
}

// The combination moves rather than being doubled: it is written into the copy's record, bound
// under the copy's id and taken away from the predefined name.
TEST_F(LayoutStoreTest, SeedingCarriesAPredefinedShortcutOverToTheCopy) {
    registry.setShortcut(Shortcut(4, 0x180000), ShortcutName::applyLayoutHalves());
    store->seedDefaultLayoutsIfNeeded();
    // Index 1 is Halves in the seeding order. The reference points into the store's list, so the
    // list must not be changed while it is in use.
    const CustomLayoutTemplate& halves = store->layouts.get()[1];
    EXPECT_EQ(halves.shortcutKeyCode, 4);
    EXPECT_EQ(halves.shortcutModifiers, 0x180000u);
    const auto carried = registry.getShortcut(ShortcutName::layout(halves.id));
    ASSERT_TRUE(carried);
    EXPECT_EQ(carried->keyCode, 4);
    EXPECT_FALSE(registry.getShortcut(ShortcutName::applyLayoutHalves()));
    // "Full" had no predefined shortcut, so its copy gets none.
    EXPECT_FALSE(store->layouts.get()[0].shortcutKeyCode);
}

TEST_F(LayoutStoreTest, SeedingPutsTheMissingCopiesBeforeTheStoredRecords) {
    auto thirds = CustomLayoutTemplate::fromBuiltIn(LayoutTemplate::thirds);
    // The new name does not matter: the record still counts as the copy of thirds, so seeding adds
    // five layouts and not six.
    thirds.name = "My Thirds";
    store->layouts.set({thirds});
    store->seedDefaultLayoutsIfNeeded();
    EXPECT_EQ(names(store->layouts.get()),
              (std::vector<std::string>{"Full", "Halves", "Fourths", "Main Left", "Main Right", "My Thirds"}));
}

TEST_F(LayoutStoreTest, LayoutsForSpaceListTheSpaceFirstThenTheGlobalOnes) {
    const Uuid a = Uuid::random();
    const Uuid b = Uuid::random();
    // The spaces are mixed on purpose. For space a the result is A1, A2, then G1, G2: the space's
    // own layouts move ahead of the global ones, and each group keeps its order from the list.
    store->layouts.set({layout("G1"), layout("A1", a), layout("B1", b), layout("G2"), layout("A2", a)});
    EXPECT_EQ(names(store->layoutsForSpace(a)), (std::vector<std::string>{"A1", "A2", "G1", "G2"}));
    EXPECT_EQ(names(store->layoutsForSpace(std::nullopt)), (std::vector<std::string>{"G1", "G2"}));
    EXPECT_EQ(names(store->layoutsForSpace(b)), (std::vector<std::string>{"B1", "G1", "G2"}));
    // The shortcut service reads the same list without copying the layouts.
    std::vector<std::string> bound;
    // The names must match those of layoutsForSpace in content and order, or shortcuts would be
    // bound to a different list than the one shown for the space.
    for (const LayoutShortcutItem& item : LayoutShortcutSource(*store).layoutsForSpace(a)) bound.push_back(item.name);
    EXPECT_EQ(bound, (std::vector<std::string>{"A1", "A2", "G1", "G2"}));
}

TEST_F(LayoutStoreTest, NameAvailability) {
    const Uuid a = Uuid::random();
    const Uuid b = Uuid::random();
    const auto global = layout("Halves");
    // The field edited is the id of the layout being renamed, which does not count against itself;
    // space is where the name is to be used, with none meaning the global space.
    struct Case {
        const char* name;
        std::vector<CustomLayoutTemplate> list;
        std::string candidate;
        std::optional<Uuid> edited;
        std::optional<Uuid> space;
        bool available;
    };
    const Case cases[] = {
        {"only blanks", {}, "  \t ", std::nullopt, std::nullopt, false},
        {"a global layout has it", {global}, " HALVES ", std::nullopt, a, false},
        {"only another space has it", {layout("Halves", b)}, " HALVES ", std::nullopt, a, true},
        {"the edited layout keeps its name", {global}, "Halves", global.id, std::nullopt, true},
        {"the global space ignores named spaces", {layout("Halves", a)}, "Halves", std::nullopt, std::nullopt, true},
    };
    for (const Case& c : cases) {
        store->layouts.set(c.list);
        // Blanks at the ends and letter case are ignored, so " HALVES " collides with "Halves". A
        // named space is checked against its own and the global layouts, the global space only
        // against the global ones.
        EXPECT_EQ(store->isNameAvailable(c.candidate, c.edited, c.space), c.available) << c.name;
    }
}

TEST_F(LayoutStoreTest, UpdateRebindsTheShortcutAndIgnoresAnUnknownId) {
    auto l = layout("Mine");
    store->layouts.set({l});
    l.shortcutKeyCode = 7;
    l.shortcutModifiers = 0x100000;
    store->update(l);
    EXPECT_TRUE(registry.getShortcut(ShortcutName::layout(l.id)));
    // A key code without modifiers is not a complete combination, so the update has to remove the
    // binding made just before.
    l.shortcutModifiers.reset();
    store->update(l);
    EXPECT_FALSE(registry.getShortcut(ShortcutName::layout(l.id)));

    // With the stored list removed, any write by the next update would bring the key back and show
    // up.
    defaults.removeObject(CustomLayoutStore::key);
    store->update(layout("Stranger"));
    EXPECT_FALSE(defaults.data(CustomLayoutStore::key));
}

TEST_F(LayoutStoreTest, UpdateSaysWhatItCameToAndLeavesTheRegistryInStepWithTheListEitherWay) {
    // A store over a file of its own, because the failure below is raised just before a file is
    // renamed. It shares the fixture's registry, where its bindings are checked.
    UserDefaults onDisk(quarantine / "defaults.json");
    CustomLayoutStore disk(onDisk, registry, log.service(), quarantine / "kept");
    auto mine = layout("Mine");
    setLayoutShortcut(mine, Shortcut(7, 0x100000));
    disk.layouts.set({mine});
    // save() returns the failure, so an empty result means the list was stored. This is the state
    // the failed update has to return to.
    ASSERT_FALSE(disk.save());
    registry.setShortcut(Shortcut(7, 0x100000), ShortcutName::layout(mine.id));
    auto changed = mine;
    changed.name = "Yours";
    setLayoutShortcut(changed, Shortcut(8, 0x100000));

    // The update has to change the list and the binding together. When the write throws, both go
    // back: the list to the old record and the registry from key 8 to key 7.
    onDisk.setBeforeRenameHookForTesting([](const fs::path&) { throw std::runtime_error("the disk is full"); });
    const CustomLayoutStore::UpdateOutcome failed = disk.update(changed);
    // Clears the hook so that the same change can be tried again and succeed.
    onDisk.setBeforeRenameHookForTesting({});
    EXPECT_EQ(failed.kind, CustomLayoutStore::UpdateOutcome::Kind::saveFailed);
    EXPECT_NE(failed.failure.find("the disk is full"), std::string::npos) << failed.failure;
    EXPECT_EQ(disk.layouts.get(), std::vector<CustomLayoutTemplate>{mine});
    EXPECT_EQ(registry.getShortcut(ShortcutName::layout(mine.id)), Shortcut(7, 0x100000));

    // Success compares equal to a default-made outcome.
    EXPECT_EQ(disk.update(changed), (CustomLayoutStore::UpdateOutcome{}));
    EXPECT_EQ(disk.layouts.get(), std::vector<CustomLayoutTemplate>{changed});
    EXPECT_EQ(registry.getShortcut(ShortcutName::layout(mine.id)), Shortcut(8, 0x100000));

    EXPECT_EQ(disk.update(layout("Stranger")).kind, CustomLayoutStore::UpdateOutcome::Kind::notFound);
}

TEST_F(LayoutStoreTest, FoldersAndSpaces) {
    const Uuid a = Uuid::random();
    auto work = layout("W");
    work.folder = "Work";
    auto lower = layout("w");
    lower.folder = "work";
    store->layouts.set({work, lower, layout("Free", a)});
    // Group names are matched with their case, so "work" stays as it is. A single blank is kept as
    // a real name, and only the empty string below takes the layout out of its group.
    store->renameFolder("Work", " ");
    EXPECT_EQ(store->layouts.get()[0].folder, " ");
    store->renameFolder(" ", "");
    EXPECT_FALSE(store->layouts.get()[0].folder);
    EXPECT_EQ(store->layouts.get()[1].folder, "work");

    // Removing the stored list makes a write visible: clearing a space that no layout is in must
    // not store anything.
    defaults.removeObject(CustomLayoutStore::key);
    store->clearSpace(Uuid::random());
    EXPECT_FALSE(defaults.data(CustomLayoutStore::key));
    // The layout itself stays in the list; it only loses its space and so becomes a global one.
    store->clearSpace(a);
    EXPECT_FALSE(store->layouts.get()[2].spaceId);
}

TEST_F(LayoutStoreTest, ARenameTakesTheGroupWhicheverWayItsAccentWasTyped) {
    // "e" with a combining acute accent, the precomposed "é", and look-alikes
    // of other groups.
    const std::vector<std::string> stored = {"Cafe\xCC\x81", "Caf\xC3\xA9", "Cafe", "CAF\xC3\x89"};
    // The first two spellings are the same text in Unicode, once as "e" plus U+0301 and once as
    // U+00E9. Asking for either one must rename both, while plain "Cafe" and the upper-case form
    // are other groups.
    for (const std::string& group : {stored[0], stored[1]}) {
        SCOPED_TRACE(group);
        std::vector<CustomLayoutTemplate> list;
        for (const std::string& folder : stored) {
            list.push_back(layout(folder));
            list.back().folder = folder;
        }
        // Set afresh in each round, because the round before has already turned two of the folders
        // into "Bar".
        store->layouts.set(list);
        store->renameFolder(group, "Bar");
        std::vector<std::optional<std::string>> folders;
        for (const auto& l : store->layouts.get()) folders.push_back(l.folder);
        EXPECT_EQ(folders, (std::vector<std::optional<std::string>>{"Bar", "Bar", "Cafe", "CAF\xC3\x89"}));
    }
}

TEST_F(LayoutStoreTest, RestoreDefaultsRebuildsTheBuiltInsFirstAndKeepsEveryOtherRecord) {
    store->seedDefaultLayoutsIfNeeded();
    const auto seeded = store->layouts.get();
    // With all six built-ins in place and unchanged, restoring gives back an equal list.
    store->restoreDefaults();
    EXPECT_EQ(store->layouts.get(), seeded);

    // A second record with the template key of "Full". Its new id and name make it a different
    // layout that claims the same built-in.
    auto clone = seeded[0];
    clone.id = Uuid::random();
    clone.name = "Full again";
    auto stray = layout("Stray");
    // A template key that matches none of the built-ins; such a record must be kept too.
    stray.defaultTemplateKey = "quarters";
    // Thirds, seeded[2], is left out so that it has to be rebuilt.
    store->layouts.set({layout("A"), seeded[0], clone, seeded[1], layout("B"), seeded[3], seeded[4], seeded[5], stray});
    store->restoreDefaults();
    // The nine records given and the rebuilt Thirds make ten. Of the two records for Full, the
    // later one, "Full again", takes the built-in's place. Behind the six come the records without
    // a template key, A and B, and then those left over with one, "Full" and "Stray".
    EXPECT_EQ(names(store->layouts.get()),
              (std::vector<std::string>{"Full again", "Halves", "Thirds", "Fourths", "Main Left", "Main Right", "A", "B",
                                        "Full", "Stray"}));
    EXPECT_EQ(names(storedList().get<std::vector<CustomLayoutTemplate>>()), names(store->layouts.get()));
}

TEST_F(LayoutStoreTest, AnUnreadableRecordCostsOnlyItselfAndItsBytesAreKept) {
    const Json good = CustomLayoutTemplate::fromBuiltIn(LayoutTemplate::halves);
    Json bad = good;
    // One missing field is enough to make a record unreadable; the good record beside it must
    // still load.
    bad.erase("templateDescription");
    const std::string text = Json::array({good, bad}).dump();
    storeRaw(text);
    store = make();
    ASSERT_EQ(store->layouts.get().size(), 1u);
    // Records are counted from 0, so 1 is the second one.
    EXPECT_TRUE(log.contains("Skipping unreadable custom layout 1"));
    // Loading alone sets nothing aside, as the stored bytes are still in place. They are copied
    // out only when a save is about to replace them.
    EXPECT_FALSE(fs::exists(quarantine));

    store->save();
    ASSERT_TRUE(fs::exists(quarantine));
    std::vector<fs::path> files{fs::directory_iterator(quarantine), fs::directory_iterator()};
    ASSERT_EQ(files.size(), 1u);
    std::ifstream in(files[0], std::ios::binary);
    // The kept file is the whole stored text, byte for byte, and not just the record that was
    // skipped.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    EXPECT_EQ(storedList().size(), 1u);
}

// Text that breaks off loads as an empty list instead of failing. Seeding then saves, which is the
// first write over the old bytes, so by then they must be in the quarantine folder.
TEST_F(LayoutStoreTest, AStoredListThatIsNoJsonIsKeptBeforeTheFirstSave) {
    storeRaw("[{\"id\": ");
    store = make();
    EXPECT_TRUE(store->layouts.get().empty());
    store->seedDefaultLayoutsIfNeeded();
    // Exactly one file is expected. The iterator throws when the folder does not exist, so a
    // missing copy fails the test as well.
    EXPECT_EQ(std::distance(fs::directory_iterator(quarantine), fs::directory_iterator()), 1);
    EXPECT_EQ(storedList().size(), 6u);
}

}  // namespace
}  // namespace quorvale
