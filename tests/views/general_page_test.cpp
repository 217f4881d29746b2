// The General page's wiring: its sections in order, a click reaching the stored setting, the hooks, the
// controls that follow the presenter, and the reset from the footer.
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/notification_names.h"
#include "platform/settings_keys.h"
#include "shortcuts/views/recorder_views.h"
#include "ui/views/settings_controls.h"
#include "views/fixtures/general_page_samples.h"
#include "ui/kit_banner.h"

namespace quorvale {
namespace {

using testing::GeneralPageSample;
using testing::ViewRig;
namespace keys = settings_keys;

TEST(GeneralPage, ShowsTheEightSectionsInOrderWithSevenRecordersOf150Points) {
    ViewRig rig;
    GeneralPageSample sample(rig);
    const std::vector<QString> expected{"Application", "Appearance",         "Excluded Apps",   "Drag to Snap",
                                        "Layouts",     "Keyboard Shortcuts", "Import & Export", "Support"};
    EXPECT_EQ(sample.page()->sectionTitles(), expected);
    std::vector<const QuorvaleChordwell*> recorders;
    // Collects the recorders by their C++ type from all descendants of the page, so one nested in
    // any section is counted.
    for (const QWidget* child : sample.page()->findChildren<QWidget*>()) {
        if (const auto* recorder = dynamic_cast<const QuorvaleChordwell*>(child)) recorders.push_back(recorder);
    }
    ASSERT_EQ(recorders.size(), 7u);
    sample.show();
    // Widths are given out by the layout, so they are read only after the page is shown and its
    // pending events have run.
    QApplication::processEvents();
    for (const QuorvaleChordwell* recorder : recorders) EXPECT_EQ(recorder->width(), GeneralPage::recorderWidth);
}

// In the page's order, as a screen reader meets them.
TEST(GeneralPage, EachRecorderIsAButtonNamedAfterItsShortcutWithItsCombinationAsValue) {
    ViewRig rig;
    GeneralPageSample sample(rig);
    std::vector<QuorvaleChordwell*> recorders;
    for (QWidget* child : sample.page()->findChildren<QWidget*>()) {
        if (auto* recorder = dynamic_cast<QuorvaleChordwell*>(child)) recorders.push_back(recorder);
    }
    const std::vector<GeneralShortcutRow>& rows = GeneralSettings::shortcutRows();
    // The loop indexes both lists with the same i, so unequal lengths must stop the test here.
    ASSERT_EQ(recorders.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].title);
        // Pairs the i-th recorder found with the i-th shortcut row. This holds only while the page
        // creates its recorders in the order of shortcutRows(); a recorder made out of turn fails
        // on its name.
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(recorders[i]->recorder());
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->role(), QAccessible::Button);
        EXPECT_EQ(button->text(QAccessible::Name).toStdString(), rows[i].title + " shortcut");
        // The expected value comes from the registry, so the sample may have shortcuts stored or
        // not: a stored one is read out as its display string, a missing one as "Not set".
        const std::optional<Shortcut> stored = sample.registry.getShortcut(rows[i].name);
        EXPECT_EQ(button->text(QAccessible::Value).toStdString(),
                  stored ? ShortcutConverter::displayString(*stored).value_or("?") : std::string("Not set"));
    }
}

TEST(GeneralPage, AClickOnASwitchStoresItsKeyAndAnnouncesIt) {
    ViewRig rig;
    GeneralPageSample sample(rig);
    sample.show();
    // Declared before the observer, which writes to it by reference, so that it outlives the
    // token.
    std::vector<bool> heard;
    const ObserverToken token = rig.notifications.addObserver(
        notification_names::dragToSnapEnabledChanged,
        [&](const Notification& n) { heard.push_back(*n.objectAs<bool>()); });
    ToggleRow* row = sample.page()->toggleRow("Drag to snap");
    ASSERT_NE(row, nullptr);
    row->toggle()->click();
    EXPECT_EQ(rig.defaults.object(keys::dragToSnapEnabled), Json(false));
    // Comparing the whole list also checks the number of announcements: one click must give
    // exactly one, carrying the new value.
    EXPECT_EQ(heard, std::vector<bool>{false});
}

TEST(GeneralPage, TheHooksRunFromTheirButtonsAndTheImportSectionIsMadeOnce) {
    ViewRig rig;
    GeneralPageSample sample(rig);
    // The import and export hook has already run while the page was built, before any click. The
    // longer list below still has it once, so the clicks did not make that section again.
    EXPECT_EQ(sample.hookCalls, std::vector<std::string>{"importExport"});
    sample.page()->manageButton()->click();
    sample.page()->contactButton()->click();
    EXPECT_EQ(sample.hookCalls, (std::vector<std::string>{"importExport", "excludedApps", "feedback"}));
    EXPECT_EQ(sample.page()->manageButton()->text(), QString::fromUtf8("Manage\u2026"));
}

TEST(GeneralPage, DependentRowsFollowTheirSwitches) {
    ViewRig rig;
    GeneralPageSample sample(rig);
    sample.show();
    GeneralPage& page = *sample.page();
    ToggleRow* showWindowMenu = page.toggleRow("Show Window Menu");
    ASSERT_NE(showWindowMenu, nullptr);
    // The starting state is checked first, so the change after the click can be put down to the
    // switch.
    EXPECT_TRUE(showWindowMenu->toggle()->isEnabled());
    page.toggleRow("Window Snapping")->toggle()->click();
    EXPECT_FALSE(showWindowMenu->toggle()->isEnabled());

    // isVisible() is true only when all ancestors are shown too, which is why the sample is shown
    // first. On a hidden page the later check that the details are gone would pass without proving
    // anything.
    EXPECT_TRUE(page.layoutLockDetails()->isVisible());
    page.toggleRow("Layout Lock")->toggle()->click();
    EXPECT_FALSE(page.layoutLockDetails()->isVisible());
    EXPECT_EQ(rig.defaults.object(keys::layoutLockEnabled), Json(false));
}

TEST(GeneralPage, TheSlidersAndPickerStoreWhatTheyShowAndTheFooterResetBringsTheControlsBack) {
    ViewRig rig;
    GeneralPageSample sample(rig);
    sample.show();
    GeneralPage& page = *sample.page();
    // Moves off index 1, the choice the reset is expected to return to, so that the reset has
    // something to undo.
    page.modifierPicker()->setCurrentIndex(2);
    EXPECT_EQ(rig.defaults.object(keys::snapModifiers), Json(std::uint64_t{0x80000}));
    page.spacingSlider()->setValue(8);
    EXPECT_EQ(page.spacingLabel()->text(), QStringLiteral("8 pt"));
    // The slider works in whole numbers, but the setting is stored as a floating-point number,
    // hence 8.0 and not 8.
    EXPECT_EQ(rig.defaults.object(keys::layoutSpacing), Json(8.0));
    page.translucencySlider()->setValue(290);
    EXPECT_EQ(page.translucencyLabel()->text(), QStringLiteral("28%"));
    // Switched off here only so that the reset can be seen to switch it on again.
    page.toggleRow("Drag to snap")->toggle()->click();

    page.resetButton()->click();
    EXPECT_EQ(page.modifierPicker()->currentIndex(), 1);
    // Zero spacing is worded as "Off" and not "0 pt", so the label and the slider's value are
    // checked separately.
    EXPECT_EQ(page.spacingLabel()->text(), QStringLiteral("Off"));
    EXPECT_EQ(page.spacingSlider()->value(), 0);
    EXPECT_TRUE(page.toggleRow("Drag to snap")->toggle()->isChecked());
    EXPECT_EQ(page.translucencyLabel()->text(), QStringLiteral("28%")) << "the reset leaves translucency alone";
}

TEST(GeneralPage, TheTwoSlidersAreOfOneWidthWithTheirValuesEndingAtOneEdge) {
    ViewRig rig;
    GeneralPageSample sample(rig);
    sample.show();
    QApplication::processEvents();
    GeneralPage& page = *sample.page();
    // Brings each widget's rectangle into the page's coordinates. Their own positions are relative
    // to their parents, so those of widgets in different rows could not be compared.
    const auto inPage = [&page](const QWidget* widget) { return QRect(widget->mapTo(&page, QPoint(0, 0)), widget->size()); };
    const QRect translucency = inPage(page.translucencySlider());
    const QRect spacing = inPage(page.spacingSlider());
    EXPECT_EQ(spacing.width(), translucency.width());
    EXPECT_EQ(spacing.right(), translucency.right());
    EXPECT_EQ(inPage(page.spacingLabel()).right(), inPage(page.translucencyLabel()).right());
    EXPECT_EQ(inPage(page.spacingLabel()).center().y(), spacing.center().y()) << "the value beside its slider";
}

TEST(GeneralPage, ScrolledToTheEndTheLastSectionEndsAtTheColumnsBottomMargin) {
    ViewRig rig;
    GeneralPageSample sample(rig);
    sample.show();
    QApplication::processEvents();
    QScrollArea* scroll = sample.page()->scrollArea();
    // The scroll range is known only once the content has been laid out, so the events are run
    // before maximum() is read, and again afterwards to let the scroll take effect.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
    const QWidget* content = scroll->widget();
    int lowest = 0;
    for (const QWidget* section : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Hidden sections are skipped, since their geometry takes no part in what the user sees.
        // Only direct children count, because their positions are already in the content's
        // coordinates.
        if (section->isVisibleTo(content)) lowest = std::max(lowest, section->geometry().bottom());
    }
    const int bottomMargin = content->layout()->contentsMargins().bottom();
    // QRect::bottom() is the last row inside the rectangle, not the one after it, hence the extra
    // 1. For example, content 1000 high with a section ending at row 979 leaves rows 980 to 999:
    // 1000 - 1 - 979 = 20.
    EXPECT_EQ(content->height() - 1 - lowest, bottomMargin) << "no bare page under the last section";
    // The point just past the content's last row must fall just past the viewport's last row, so
    // the page can be scrolled exactly to its end and no further.
    EXPECT_EQ(content->mapTo(scroll->viewport(), QPoint(0, content->height())).y(), scroll->viewport()->height());
}

TEST(GeneralPage, ShowAgainRemovesTheBannerKeys) {
    ViewRig rig;
    GeneralPageSample sample(rig);
    // Every key is set first, so that its absence afterwards is the button's doing.
    for (const char* key : bannerKeys::tipsShownAgain) rig.defaults.setBool(key, true);
    sample.page()->showAgainButton()->click();
    // Asks whether the key exists, not what it holds: storing false in its place would fail.
    for (const char* key : bannerKeys::tipsShownAgain) EXPECT_FALSE(rig.defaults.contains(key)) << key;
}

TEST(GeneralPage, ComingOnScreenStoresTheModifierWhenNoneIsStored) {
    ViewRig rig;
    GeneralPageSample sample(rig);
    // Building the page must leave the setting alone; it is showing the page that stores the
    // modifier.
    EXPECT_FALSE(rig.defaults.contains(keys::snapModifiers));
    sample.show();
    EXPECT_EQ(rig.defaults.object(keys::snapModifiers), Json(std::uint64_t{0x100000}));
    EXPECT_EQ(sample.page()->modifierPicker()->currentText(), QStringLiteral("Super"));
}

// On Linux, assistive technologies name a closed box by its value ("Super"):
// what the box chooses comes from the label it is labelled by.
TEST(GeneralPage, TheModifierBoxIsLabelledByWhatItChooses) {
    ViewRig rig;
    GeneralPageSample sample(rig);
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(sample.page()->modifierPicker());
    ASSERT_NE(box, nullptr);
    std::vector<QString> labels;
    // Each relation pairs another accessible object with its role towards the box; asking for
    // Label leaves just the objects that label it. The names are compared as a whole list, so a
    // second label would fail as well as a missing one.
    for (const auto& [other, relation] : box->relations(QAccessible::Label)) {
        labels.push_back(other->text(QAccessible::Name));
    }
    EXPECT_EQ(labels, std::vector<QString>{QStringLiteral("Modifier key")});
}

}  // namespace
}  // namespace quorvale
