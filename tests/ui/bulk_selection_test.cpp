// The bulk bar: completeness, select all or none, the plural title and the
// order of deleting and clearing.
#include <gtest/gtest.h>

#include <vector>

#include "ui/bulk_selection.h"

namespace quorvale {
namespace {

// Drives the bulk bar against a selection that the rig and the presenter share: tests write the
// set through the rig, call the bar, then read the set back. The confirm callback copies the
// selection as it stands when the callback runs, which shows whether deleting comes before
// clearing. The selection and the record are declared ahead of the bar because its initializer
// uses the one and its callback reaches both through the rig's own address.
struct BulkRig {
    Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random(), stray = Uuid::random();
    Published<UuidSet> selection;
    std::vector<UuidSet> deletedWith;
    BulkSelectionPresenter bar{selection, {a, b, c}, "layout", "This action cannot be undone.",
                               [this] { deletedWith.push_back(selection.get()); }};
};

TEST(BulkSelectionTest, SelectAllReadsAndActsOnCompleteness) {
    struct Case {
        const char* name;
        int selected;  // how many of a, b, c
        bool withStray;
        const char* title;
        bool emptiesAfter;
    };
    // Completeness means the selection equals the selectable set, not that it contains it. With a,
    // b, c and the stray chosen, the count reads 4 and the title is still Select All.
    const Case cases[] = {{"none", 0, false, "Select All", false},
                          {"some", 2, false, "Select All", false},
                          {"all", 3, false, "Deselect All", true},
                          {"all and one more", 3, true, "Select All", false},
                          {"only a stray", 0, true, "Select All", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BulkRig rig;
        UuidSet chosen;
        const Uuid all[] = {rig.a, rig.b, rig.c};
        for (int i = 0; i < c.selected; ++i) chosen.insert(all[i]);
        if (c.withStray) chosen.insert(rig.stray);
        rig.selection.set(chosen);
        EXPECT_EQ(rig.bar.selectAllTitle(), c.title);
        EXPECT_EQ(rig.bar.countText(), std::to_string(chosen.size()) + " selected");
        rig.bar.toggleSelectAll();
        // Selecting all replaces the set rather than adding to it, so the stray is gone afterwards
        // in both cases that had one.
        EXPECT_EQ(rig.selection.get(), (c.emptiesAfter ? UuidSet{} : UuidSet{rig.a, rig.b, rig.c}));
    }
}

TEST(BulkSelectionTest, TheConfirmationTitleIsSingularForExactlyOne) {
    BulkRig rig;
    // The number is the size of the selection, selectable or not: the stray alone counts as 1
    // layout. Zero takes the plural.
    const std::pair<UuidSet, const char*> cases[] = {{{}, "Delete 0 layouts?"},
                                                     {{rig.a}, "Delete 1 layout?"},
                                                     {{rig.a, rig.b, rig.c}, "Delete 3 layouts?"},
                                                     {{rig.stray}, "Delete 1 layout?"}};
    for (const auto& [chosen, title] : cases) {
        rig.selection.set(chosen);
        EXPECT_EQ(rig.bar.confirmTitle(), title);
    }
}

TEST(BulkSelectionTest, DeleteRunsOnceWithTheSelectionThenEmptiesItAndCancelKeepsIt) {
    BulkRig rig;
    rig.selection.set({rig.a, rig.stray});
    rig.bar.requestDelete();
    EXPECT_TRUE(rig.bar.showDeleteConfirm.get());
    rig.bar.cancelDelete();
    EXPECT_FALSE(rig.bar.showDeleteConfirm.get());
    EXPECT_TRUE(rig.deletedWith.empty());
    EXPECT_EQ(rig.selection.get(), (UuidSet{rig.a, rig.stray}));

    rig.bar.requestDelete();
    rig.bar.confirmDelete();
    ASSERT_EQ(rig.deletedWith.size(), 1u);
    // Had the bar emptied the selection before calling back, this copy would be an empty set.
    EXPECT_EQ(rig.deletedWith[0], (UuidSet{rig.a, rig.stray}));
    EXPECT_TRUE(rig.selection->empty());
    EXPECT_FALSE(rig.bar.showDeleteConfirm.get());
}

TEST(BulkSelectionTest, ClearEmptiesAndNothingSelectableHidesSelectAll) {
    BulkRig rig;
    rig.selection.set({rig.a});
    rig.bar.clear();
    EXPECT_TRUE(rig.selection->empty());
    // An empty selection does not hide the control; only having nothing to select does, as the
    // next step shows.
    EXPECT_TRUE(rig.bar.showsSelectAll());
    rig.bar.setSelectable({});
    EXPECT_FALSE(rig.bar.showsSelectAll());
}

}  // namespace
}  // namespace quorvale
