// The excluded apps sheet's wiring: rows, clicks and switches, the list's two shapes, Escape, Done and the buttons.
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/general/views/excluded_apps_sheet.h"
#include "ui/views/settings_controls.h"
#include "ui/views/settings_footers.h"
#include "views/fixtures/excluded_apps_samples.h"
#include "views/fixtures/view_rig.h"
#include "views/kit_rig.h"

namespace quorvale {
namespace {

using testing::ExcludedAppsWorld;
using testing::ViewRig;

// A click on the row's name, away from its switch.
void clickRow(QWidget* row) {
    // The point is 60 pixels in from the row's left edge and halfway down it, in the row's own
    // coordinates. The events go to the row itself, so no child widget is hit-tested. If the
    // switch ever moved to the left end, the point would no longer stand for a click on the name.
    const QPointF at(60, row->height() / 2.0);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // Qt reports the buttons held after the event, so the left button is in the set on the
        // press and gone from it on the release. The button that caused the event is the left one
        // both times.
        QMouseEvent event(type, at, row->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers before it returns, so callers can check the result at once without
        // running the event loop.
        QApplication::sendEvent(row, &event);
    }
}

// Reads the settings store, not the presenter's items, so a test can tell an edit still pending in
// the sheet from one that was written.
std::optional<std::vector<std::string>> stored(const ExcludedAppsWorld& world) {
    return world.defaults.stringArray("userExcludedBundleIDs");
}

TEST(ExcludedAppsSheet, AClickAnywhereOnARowOrItsSwitchFlipsItAndTheCountFollows) {
    ViewRig rig;
    ExcludedAppsWorld world;
    world.fillFew();
    ExcludedAppsSheet sheet(*rig.styler, world.icons, world.parts());
    sheet.show();
    EXPECT_EQ(sheet.width(), ExcludedAppsSheet::sheetWidth);
    // An assertion that stops the test, because front() on an empty vector below would be
    // undefined.
    ASSERT_EQ(sheet.rows().size(), 6u);
    EXPECT_EQ(sheet.countLabel()->text(), "Excluded: 3 of 6 apps");

    ExclusionRowView* first = sheet.rows().front();  // GNU Image Manipulation Program, off
    clickRow(first);
    // The switch, the presenter's item and the count are checked separately, since a click on the
    // row has to reach all three: the count goes from 3 to 4 here and back to 3 through the
    // switch.
    EXPECT_TRUE(first->toggle()->isChecked());
    EXPECT_TRUE(sheet.presenter().items->front().isExcluded);
    EXPECT_EQ(sheet.countLabel()->text(), "Excluded: 4 of 6 apps");

    first->toggle()->click();
    EXPECT_FALSE(sheet.presenter().items->front().isExcluded);
    EXPECT_EQ(sheet.countLabel()->text(), "Excluded: 3 of 6 apps");
}

TEST(ExcludedAppsSheet, EscapeCancelsWithoutWritingAndDoneWrites) {
    ViewRig rig;
    ExcludedAppsWorld world;
    world.fillFew();
    // Taken before a sheet exists, so the comparison after Escape is with the untouched setting.
    const auto before = stored(world);
    {
        // The inner scope destroys the cancelled sheet before the second one is made from the same
        // world.
        ExcludedAppsSheet sheet(*rig.styler, world.icons, world.parts());
        sheet.show();
        // Gives Escape an edit to discard; without a change, the stored list would match whatever
        // Escape did.
        sheet.clearAllButton()->click();
        testing::pressKey(&sheet, Qt::Key_Escape);
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_EQ(stored(world), before);
    }
    ExcludedAppsSheet sheet(*rig.styler, world.icons, world.parts());
    sheet.show();
    sheet.clearAllButton()->click();
    EXPECT_EQ(sheet.countLabel()->text(), "Excluded: 0 of 6 apps");
    // With everything cleared, this one click takes the count from 0 to 1, so the stored list must
    // hold this app and no other. A list merged with the earlier exclusions would fail.
    clickRow(sheet.rows()[1]);  // Kate
    sheet.footer()->saveButton()->click();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(stored(world), std::vector<std::string>{"org.kde.kate"});
}

TEST(ExcludedAppsSheet, ReturnIsDoneAndExcludeAllSwitchesEveryRowOn) {
    ViewRig rig;
    ExcludedAppsWorld world;
    world.fillFew();
    ExcludedAppsSheet sheet(*rig.styler, world.icons, world.parts());
    sheet.show();
    sheet.excludeAllButton()->click();
    for (const ExclusionRowView* row : sheet.rows()) EXPECT_TRUE(row->toggle()->isChecked());
    testing::pressKey(&sheet, Qt::Key_Return);
    // All six are written, both the three that were already on and the three the button switched.
    EXPECT_EQ(stored(world)->size(), 6u);
}

TEST(ExcludedAppsSheet, NoAppsShowsTheEmptyLineAndMoreThanEightRowsScrollIn320Pixels) {
    ViewRig rig;
    {
        // The world is left unfilled, so the sheet is built for zero apps: the empty line exists
        // and the scroll area is null. The filled world below gives the reverse.
        ExcludedAppsWorld world;
        ExcludedAppsSheet sheet(*rig.styler, world.icons, world.parts());
        ASSERT_NE(sheet.emptyLabel(), nullptr);
        EXPECT_EQ(sheet.emptyLabel()->text(), "No apps available.");
        EXPECT_EQ(sheet.countLabel()->text(), "Excluded: 0 of 0 apps");
        EXPECT_EQ(sheet.listScrollArea(), nullptr);
    }
    ExcludedAppsWorld world;
    world.fillMany();
    ExcludedAppsSheet sheet(*rig.styler, world.icons, world.parts());
    sheet.show();
    // Checks the sample itself: with too few rows, the sheet would not be in the scrolling shape
    // that the next lines are about.
    EXPECT_GT(sheet.rows().size(), ExcludedApps::rowsShownWhole);
    ASSERT_NE(sheet.listScrollArea(), nullptr);
    EXPECT_EQ(sheet.listScrollArea()->height(), ExcludedAppsSheet::scrollingListHeight);
    EXPECT_EQ(sheet.emptyLabel(), nullptr);
}

}  // namespace
}  // namespace quorvale
