// The bulk bar widget: counts and titles follow the page's selection, and the
// buttons and the confirmation reach the presenter.
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include "kit_rig.h"
#include "ui/views/bulk_selection_bar.h"
#include "ui/views/kit_banner_view.h"

namespace quorvale {
namespace {

using testing::KitRig;

// The bar comes last because members are initialised in this order and it needs the styler, the
// selection and both ids. It is also destroyed first, while they still exist. Its delete callback
// captures this, so a rig has to stay where it was built.
struct BarRig {
    KitRig kit;
    Uuid a = Uuid::random(), b = Uuid::random();
    Published<UuidSet> selection;
    int deletes = 0;
    BulkSelectionBar bar{*kit.styler, selection, {a, b}, "workspace", "This action cannot be undone.",
                         [this] { ++deletes; }};
};

TEST(BulkSelectionBarView, CountAndSelectAllFollowTheSelection) {
    BarRig rig;
    rig.bar.show();
    EXPECT_EQ(rig.bar.countLabel()->text(), "0 selected");
    EXPECT_EQ(rig.bar.selectAllButton()->text(), "Select All");

    rig.selection.set({rig.a});
    EXPECT_EQ(rig.bar.countLabel()->text(), "1 selected");

    // One of the two ids is already selected, so the click has to complete the selection rather
    // than clear it. The title turns over only when both are in.
    rig.bar.selectAllButton()->click();
    EXPECT_EQ(rig.selection.get(), (UuidSet{rig.a, rig.b}));
    EXPECT_EQ(rig.bar.countLabel()->text(), "2 selected");
    EXPECT_EQ(rig.bar.selectAllButton()->text(), "Deselect All");

    rig.bar.clearButton()->click();
    EXPECT_TRUE(rig.selection->empty());

    // With nothing left to select, the button has no purpose and is hidden.
    rig.bar.setSelectable({});
    EXPECT_FALSE(rig.bar.selectAllButton()->isVisible());
    // The hidden button is checked with the others, since it may come back and must then be usable
    // by keyboard and screen reader.
    for (QWidget* control : std::initializer_list<QWidget*>{rig.bar.selectAllButton(), rig.bar.clearButton(),
                                                             rig.bar.deleteButton()}) {
        EXPECT_FALSE(control->accessibleName().isEmpty());
        EXPECT_NE(control->focusPolicy() & Qt::TabFocus, 0);
    }
}

// The box is asked for again after each click on Delete, because a finished confirmation is given
// up and the bar then returns null.
TEST(BulkSelectionBarView, TheConfirmationNamesTheCountAndItsButtonsDecide) {
    BarRig rig;
    rig.bar.show();
    rig.selection.set({rig.a, rig.b});
    rig.bar.deleteButton()->click();
    QMessageBox* box = rig.bar.confirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Delete 2 workspaces?");
    EXPECT_EQ(box->informativeText(), "This action cannot be undone.");

    // Escape cancels and keeps the selection.
    testing::pressKey(box, Qt::Key_Escape);
    EXPECT_EQ(rig.bar.confirmation(), nullptr);
    EXPECT_EQ(rig.deletes, 0);
    EXPECT_EQ(rig.selection->size(), 2u);

    // One item left, so that the question has to drop the plural ending.
    rig.selection.set({rig.a});
    rig.bar.deleteButton()->click();
    box = rig.bar.confirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Delete 1 workspace?");
    // Found by its role and not by its caption, so the wording may change. It stays null if no
    // button is destructive, which the assertion catches before the click.
    QAbstractButton* remove = nullptr;
    for (QAbstractButton* button : box->buttons()) {
        if (box->buttonRole(button) == QMessageBox::DestructiveRole) remove = button;
    }
    ASSERT_NE(remove, nullptr);
    remove->click();
    EXPECT_EQ(rig.deletes, 1);
    // The rig's callback only counts, so it is the confirmed deletion in the bar that empties the
    // selection.
    EXPECT_TRUE(rig.selection->empty());
    EXPECT_EQ(rig.bar.confirmation(), nullptr);
}

TEST(BulkSelectionBarView, EntersRisingFromTheBottomEdgeAndLeavesTheSameWayBeforeItsCompletionRuns) {
    BarRig rig;
    rig.bar.hide();

    rig.bar.enter();
    ASSERT_NE(rig.bar.transition(), nullptr);
    EXPECT_TRUE(rig.bar.isVisible());
    // The bar starts squeezed to no height and grows from there, although it already counts as
    // visible.
    EXPECT_EQ(rig.bar.maximumHeight(), 0);
    // Jumps to the end of the motion instead of waiting for it, so the test depends on no clock.
    rig.bar.transition()->setCurrentTime(rig.bar.transition()->totalDuration());
    // The height limit is lifted altogether, not left at the final height, so that the layout is
    // free to size the bar again. The effect used on the way is removed too.
    EXPECT_EQ(rig.bar.maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(rig.bar.graphicsEffect(), nullptr);

    int completions = 0;
    bool hiddenWhenCompleted = false;
    rig.bar.leave([&] {
        ++completions;
        hiddenWhenCompleted = !rig.bar.isVisible();
    });
    ASSERT_NE(rig.bar.transition(), nullptr);
    EXPECT_EQ(completions, 0);
    // Entering again midway stops the exit, which still completes once.
    rig.bar.enter();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(hiddenWhenCompleted);
    rig.bar.transition()->setCurrentTime(rig.bar.transition()->totalDuration());
    EXPECT_TRUE(rig.bar.isVisible());
    // The second entrance ending must not run the exit's completion again.
    EXPECT_EQ(completions, 1);
}

// Without a motion there is no transition to wait for, so the completion has already run when
// leave() returns.
TEST(BulkSelectionBarView, UnderReduceMotionTheBarComesAndGoesAtOnce) {
    BarRig rig;
    rig.kit.appearance.setReduceMotion(true);
    rig.bar.hide();
    rig.bar.enter();
    EXPECT_EQ(rig.bar.transition(), nullptr);
    EXPECT_TRUE(rig.bar.isVisible());
    int completions = 0;
    rig.bar.leave([&] { ++completions; });
    EXPECT_FALSE(rig.bar.isVisible());
    EXPECT_EQ(completions, 1);
}

}  // namespace
}  // namespace quorvale
