// The key cap shows its label unchanged; the global badge takes no room off a
// named space.
#include <QHBoxLayout>
#include <gtest/gtest.h>

#include "kit_rig.h"
#include "ui/views/key_tag.h"

namespace quorvale {
namespace {

using testing::KitRig;

TEST(KeyTagView, ShowsItsLabelUnchanged) {
    // The label is a single character, yet the size hint has to pass 10, so the cap asks for room
    // of its own.
    KitRig rig;
    KeyTag tag(*rig.styler, "\u2318");
    EXPECT_EQ(tag.label(), QString::fromUtf8("\u2318"));
    EXPECT_EQ(tag.accessibleName(), QString::fromUtf8("\u2318"));
    EXPECT_GT(tag.sizeHint().width(), 10);
}

TEST(GlobalBadgeView, TakesNoRoomInItsRowOffANamedSpace) {
    KitRig rig;
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    // With no margins the row's width hint is that of its visible items alone. A box layout skips
    // a hidden widget, so the hint is exactly 40 until the badge shows.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* name = new QWidget(&row);
    name->setFixedSize(40, 10);
    layout->addWidget(name);
    auto* badge = new GlobalBadge(*rig.styler, false, 9, false, &row);
    layout->addWidget(badge);
    // isVisible() is false under a hidden parent, so the row must be shown first.
    row.show();
    EXPECT_FALSE(badge->isVisible());
    EXPECT_EQ(row.sizeHint().width(), 40);
    badge->setOnNamedSpace(true);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_GT(row.sizeHint().width(), 40);
    EXPECT_EQ(badge->accessibleName(), "global");
}

}  // namespace
}  // namespace quorvale
