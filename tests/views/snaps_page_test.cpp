// The Snaps page's wiring: the filter and the style switch rebuild the groups, the footer's buttons and the try-it buttons reach the presenter, the notice shows what another program holds.
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "shortcuts/chordwell/views/chordwell_pill.h"
#include "shortcuts/views/recorder_views.h"
#include "ui/views/kit_banner_view.h"
#include "ui/views/settings_controls.h"
#include "views/fixtures/snaps_page_samples.h"
#include "views/kit_rig.h"

namespace quorvale::testing {
namespace {

using Style = ShortcutSettingsPage::ViewStyle;

// Typed into the filter as a user types, one key at a time.
void type(ShortcutSettingsView& page, const QString& text) { testing::typeText(page.searchBar()->field(), text); }

TEST(SnapsPageTest, TypingInTheFilterAndSwitchingTheStyleRebuildTheGroups) {
    ViewRig rig;
    SnapsPageSampleWindow window(rig);
    ShortcutSettingsView& page = window.page();
    EXPECT_EQ(page.groupTitles(), (std::vector<QString>{"Halves", "Quarters", "Thirds", "Other"}));
    EXPECT_EQ(page.rows().size(), 21u);
    EXPECT_TRUE(page.cards().empty());
    EXPECT_EQ(page.styleButton()->accessibleName(), "Switch to grid view");

    type(page, "third");
    EXPECT_EQ(page.groupTitles(), (std::vector<QString>{"Thirds"}));
    EXPECT_EQ(page.rows().size(), 9u);

    page.styleButton()->click();
    EXPECT_EQ(*page.page().viewStyle, Style::grid);
    EXPECT_EQ(window.recorders.defaults.string(ShortcutSettingsPage::viewStyleKey), "grid");
    EXPECT_EQ(page.cards().size(), 9u);
    EXPECT_TRUE(page.rows().empty());
    EXPECT_EQ(page.styleButton()->accessibleName(), "Switch to list view");
}

// The groups are made again at every filter change, after the footer: Tab
// from the filter still reaches the rows before Clear All, also at once.
TEST(SnapsPageTest, TabFromTheFilterReachesTheRowsBeforeTheFooter) {
    ViewRig rig;
    SnapsPageSampleWindow window(rig);
    ShortcutSettingsView& page = window.page();
    window.show();
    type(page, "left half");
    // No turn of the event loop before the Tabs: keys typed ahead (or
    // queued on a busy machine) come in one batch, before the loop's next
    // turn.
    ASSERT_EQ(page.rows().size(), 1u);
    const ShortcutSettingsRowView& row = *page.rows().front();
    ASSERT_NE(row.tryItButton(), nullptr);
    page.searchBar()->field()->setFocus(Qt::TabFocusReason);

    const std::vector<std::pair<QWidget*, const char*>> stops{
        {page.searchBar()->clearButton(), "Clear Search"},
        {row.recorder()->recorder(), "the Left Half recorder"},
        {row.tryItButton(), "its try-it button"},
        {page.clearAllButton(), "Clear All"},
        {page.resetButton(), "Reset to Defaults"},
    };
    for (const auto& [widget, name] : stops) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(window.focusWidget(), &tab);
        EXPECT_EQ(window.focusWidget(), widget) << "Tab did not reach " << name;
    }
}

TEST(SnapsPageTest, FooterButtonsClearAndResetAllTwentyOne) {
    ViewRig rig;
    SnapsPageSampleWindow window(rig);
    ShortcutSettingsView& page = window.page();
    page.clearAllButton()->click();
    EXPECT_EQ(window.recorders.registry.getShortcut(ShortcutName::leftHalf()), std::nullopt);
    EXPECT_EQ(window.recorders.registry.getShortcut(ShortcutName::moveToNextDisplay()), std::nullopt);
    page.resetButton()->click();
    EXPECT_EQ(window.recorders.registry.getShortcut(ShortcutName::leftHalf()), Shortcut(123, kControlOption));
    EXPECT_EQ(window.rebinds, 1);
}

TEST(SnapsPageTest, TryItIsOffWithoutAPreviousApplicationAndSnapsItsWindowWithOne) {
    ViewRig rig;
    {
        SnapsPageSampleWindow window(rig, false);
        auto* button = window.page().rows().front()->tryItButton();
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(button->toolTip(), "Switch to another app first");
    }
    SnapsPageSampleWindow window(rig);
    type(window.page(), "Right Half");
    auto* button = window.page().rows().front()->tryItButton();
    ASSERT_TRUE(button->isEnabled());
    button->click();
    window.desktop.desk.scheduler().runUntilIdle();
    EXPECT_EQ(window.editorWindow->screenFrame(), Rect(720, 0, 720, 875));
}

TEST(SnapsPageTest, TheNoticeShowsOnlyWhileAnotherProgramHoldsOneOfThePagesCombinations) {
    ViewRig rig;
    SnapsPageSampleWindow window(rig);
    EXPECT_TRUE(window.page().notice()->isHidden());
    window.recorders.hotKeys.holdElsewhere(KeyCombination{123, kControlOption});
    for (const ShortcutName& name : ShortcutName::predefinedNames()) window.recorders.registry.onKeyDown(name, [] {});
    window.recorders.registry.setEnabled(true);
    window.page().clearAllButton()->click();
    window.page().resetButton()->click();
    EXPECT_FALSE(window.page().notice()->isHidden());
    // The rig's other program holds Ctrl+Alt+T as well, Right Two Thirds' default.
    EXPECT_EQ(window.page().noticeText()->text().toStdString(),
              "Left Half: Ctrl+Alt+Left is used by another program\n"
              "Right Two Thirds: Ctrl+Alt+T is used by another program\n" +
                  std::string(ShortcutSettingsPage::heldElsewhereWayOut));
    // The rows of those combinations do not look like working ones.
    type(window.page(), "Half");
    std::vector<std::string> faded;
    for (const ShortcutSettingsRowView* row : window.page().rows()) {
        if (!row->showsUnavailable()) continue;
        faded.push_back(row->accessibleName().toStdString());
        EXPECT_FALSE(row->toolTip().isEmpty());
    }
    EXPECT_EQ(faded, std::vector<std::string>{"Left Half"});
}

// Assistive technologies read the try buttons by the titles the rows show.
TEST(SnapsPageTest, TheTryButtonsAreNamedByTheirRowsTitles) {
    ViewRig rig;
    SnapsPageSampleWindow window(rig);
    type(window.page(), "Top Left");
    ASSERT_EQ(window.page().rows().size(), 1u);
    EXPECT_EQ(window.page().rows().front()->tryItButton()->accessibleName().toStdString(), "Try Top Left Quarter");
}

// Each of the 21, in the list and in the grid, as a screen reader meets it.
TEST(SnapsPageTest, EachRecorderIsAButtonNamedAfterItsSnapWithItsCombinationAsValue) {
    ViewRig rig;
    SnapsPageSampleWindow window(rig);
    window.recorders.registry.setShortcut(std::nullopt, ShortcutName::center());
    for (const Style style : {Style::list, Style::grid}) {
        SCOPED_TRACE(style == Style::list ? "list" : "grid");
        if (*window.page().page().viewStyle != style) window.page().styleButton()->click();
        std::vector<QuorvaleChordwell*> recorders;
        for (auto* row : window.page().rows()) recorders.push_back(row->recorder());
        for (auto* card : window.page().cards()) recorders.push_back(card->recorder());
        ASSERT_EQ(recorders.size(), 21u);
        std::size_t at = 0;
        for (const ShortcutSettingsGroup& group : ShortcutSettingsPage::groups()) {
            for (const ShortcutSettingsEntry& entry : group.entries) {
                SCOPED_TRACE(entry.title);
                QAccessibleInterface* button = QAccessible::queryAccessibleInterface(recorders[at++]->recorder());
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(button->role(), QAccessible::Button);
                EXPECT_EQ(button->text(QAccessible::Name).toStdString(), entry.title + " shortcut");
                const std::optional<Shortcut> stored =
                    window.recorders.registry.getShortcut(ShortcutSettingsPage::rowShortcutName(entry.action));
                const std::string value =
                    stored ? ShortcutConverter::displayString(*stored).value_or("?") : std::string("Not set");
                EXPECT_EQ(button->text(QAccessible::Value).toStdString(), value);
            }
        }
    }
}

// Top Left Quarter's row is given Left Third's Ctrl+Alt+D.
TEST(SnapsPageTest, ARowRefusesACombinationAnotherSnapHasAndKeepsItsOwn) {
    ViewRig rig;
    SnapsPageSampleWindow window(rig);
    type(window.page(), "top left");
    ASSERT_EQ(window.page().rows().size(), 1u);
    QuorvaleChordwell* recorder = window.page().rows().front()->recorder();
    recorder->recorder()->controller().startRecording();
    recorder->recorder()->controller().handleKeyEvent(KeyEvent{KeyEvent::Type::keyDown, 2, kControlOption});
    EXPECT_EQ(window.recorders.registry.getShortcut(ShortcutName::topLeftQuarter()), Shortcut(32, kControlOption));
    EXPECT_EQ(window.recorders.registry.getShortcut(ShortcutName::leftThird()), Shortcut(2, kControlOption));
    EXPECT_EQ(recorder->recorder()->pill()->text(), QStringLiteral("Ctrl+Alt+D\nUsed by Left Third"));
}

}  // namespace
}  // namespace quorvale::testing
