// Tests that the program's shortcut owners are collected in the finder's order and that the lookup finds them.
#include "bindings/shortcut_owners.h"

#include <gtest/gtest.h>

#include "bindings/shortcut_service_rig.h"
#include "customlayouts/custom_layout_store.h"

namespace quorvale::testing {
namespace {

// Checks how workspaces, spaces and layouts are gathered into lists of shortcut owners, and how
// the conflict lookup answers from the same sources. The fixture gives one item of each kind a
// combination, and the three differ, so a hit names exactly one owner. The collecting tests
// compare names in order; the lookup tests ask for a combination and compare the kind and name
// returned.
const KeyCombination kWorkspaceKey{18, kControlOptionShift};
const KeyCombination kSpaceKey{19, kControlOptionShift};
const KeyCombination kLayoutKey{20, kControlOptionShift};

// Keeps the order and any repeats, so one comparison catches a missing, doubled or misplaced
// owner.
std::vector<std::string> namesOf(const std::vector<ShortcutOwner>& owners) {
    std::vector<std::string> names;
    for (const auto& owner : owners) names.push_back(owner.name);
    return names;
}

// Key code and modifiers are set together or left unset together. The layout is not stored; the
// caller puts it into the store.
CustomLayoutTemplate layoutNamed(const std::string& name, std::optional<Uuid> spaceId,
                                 std::optional<KeyCombination> key = std::nullopt) {
    CustomLayoutTemplate layout;
    layout.id = Uuid::random();
    layout.name = name;
    layout.spaceId = spaceId;
    if (key) {
        layout.shortcutKeyCode = key->keyCode;
        layout.shortcutModifiers = key->modifiers;
    }
    return layout;
}

// "Zeta" stored before "Alpha", a stray stored copy of the global space, a
// workspace of each, layouts of both spaces.
struct ShortcutOwnersTest : ::testing::Test {
    ShortcutServiceRig rig;
    UserDefaults layoutDefaults;
    // Built from the four members it names, so the rig and the defaults have to be declared above
    // it.
    CustomLayoutStore store{layoutDefaults, rig.registry, rig.window.log.service(), rig.scratch.path()};
    WorkspaceSpace zeta;
    WorkspaceSpace alpha;

    void SetUp() override {
        zeta = spaceWithShortcut("Zeta", kSpaceKey);
        rig.spaces->insertSpaceIfMissing(zeta);
        // The copy keeps the fallback space's id and changes only its name. If the stored copy
        // were listed, "Global copy" would give it away.
        WorkspaceSpace strayGlobal = rig.spaces->defaultFallbackSpace();
        strayGlobal.name = "Global copy";
        rig.spaces->insertSpaceIfMissing(strayGlobal);
        alpha = rig.spaces->addSpace("Alpha");
        rig.workspaces->addWorkspace(workspaceWithShortcut("Mail", kWorkspaceKey, zeta.id));
        rig.workspaces->addWorkspace(workspaceWithShortcut("Notes", std::nullopt));
        store.layouts = {layoutNamed("Wide", alpha.id, kLayoutKey), layoutNamed("Tall", std::nullopt)};
    }
};

TEST_F(ShortcutOwnersTest, ListsEachKindInTheFindersOrderWithTheGlobalSpaceOnceAndFirst) {
    const ShortcutOwners owners = collectShortcutOwners(*rig.spaces, store);

    EXPECT_EQ(namesOf(owners.workspaces), (std::vector<std::string>{"Mail", "Notes"}));
    EXPECT_EQ(owners.workspaces[0].spaceId, zeta.id);
    // Four spaces could be listed, but the stray copy neither appears a second time nor lends its
    // name to the first entry.
    EXPECT_EQ(namesOf(owners.spaces), (std::vector<std::string>{"Global", "Zeta", "Alpha"}));
    EXPECT_EQ(namesOf(owners.layouts), (std::vector<std::string>{"Wide", "Tall"}));
    EXPECT_EQ(owners.layouts[0].shortcut, ShortcutConverter::toShortcut(kLayoutKey));
    EXPECT_FALSE(owners.layouts[1].shortcut);
}

TEST_F(ShortcutOwnersTest, WithoutAWorkspaceServiceThereAreNoWorkspaces) {
    // The rig's workspace service still exists; the space manager just no longer points to it.
    // Collecting reaches the workspaces through the space manager, so the list comes out empty.
    rig.spaces->setWorkspaceService(nullptr);
    EXPECT_TRUE(collectShortcutOwners(*rig.spaces, store).workspaces.empty());
}

TEST_F(ShortcutOwnersTest, TheLookupFindsEachKindAndLeavesOutTheExcludedItem) {
    const ShortcutConflictLookup lookup = shortcutConflictLookup(rig.registry, *rig.spaces, store);
    struct Case {
        KeyCombination key;
        ShortcutConflictQuery query;
        std::optional<ShortcutConflict> expected;
    };
    // Leaves "Wide" out by id, as is needed when an item's own combination must not count as a
    // conflict with itself.
    ShortcutConflictQuery excludingWide;
    excludingWide.excludeLayoutId = store.layouts->front().id;
    const std::vector<Case> cases{
        {kWorkspaceKey, {}, ShortcutConflict{"workspace", "Mail"}},
        {kSpaceKey, {}, ShortcutConflict{"space", "Zeta"}},
        {kLayoutKey, {}, ShortcutConflict{"layout", "Wide"}},
        {kLayoutKey, excludingWide, std::nullopt},
        {KeyCombination{21, kControlOptionShift}, {}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(lookup(c.key, c.query), c.expected) << c.key.keyCode;
}

TEST_F(ShortcutOwnersTest, TheLookupSeesTheItemsAsTheyAreAtEachCall) {
    const ShortcutConflictLookup lookup = shortcutConflictLookup(rig.registry, *rig.spaces, store);
    const KeyCombination later{22, kControlOptionShift};
    EXPECT_FALSE(lookup(later, {}));
    // The lookup was built before this layout existed. One that had copied the items when it was
    // built would still find nothing.
    store.layouts = {layoutNamed("Added later", std::nullopt, later)};
    EXPECT_EQ(lookup(later, {}), (ShortcutConflict{"layout", "Added later"}));
}

}  // namespace
}  // namespace quorvale::testing
