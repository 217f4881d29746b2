// The Layouts page's wiring: the style switch rebuilds the groups, the tips' look, Ctrl-click selects and brings the bar but only operates a control, the footer's buttons, its questions, drops on a section, and the preview's geometry.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include "builder/views/layout_card.h"
#include "builder/views/layout_preview.h"
#include "builder/views/layout_row.h"
#include "shortcuts/views/recorder_views.h"
#include "ui/views/group_section_view.h"
#include "ui/views/key_tag.h"
#include "ui/views/kit_banner_view.h"
#include "ui/views/settings_controls.h"
#include "ui/views/settings_footers.h"
#include "ui/views/styler.h"
#include "views/fixtures/layouts_page_samples.h"
#include "views/kit_rig.h"

namespace quorvale::testing {
namespace {

using Style = LayoutsSettingsPage::ViewStyle;

// Sends the press and its release straight to `widget`, so Qt looks for no child under `at`; a
// caller must name the widget itself. An event the widget ignores still goes up to its parents, as
// a real one would. The release reports no buttons held, because Qt gives the state after the
// event.
void click(QWidget* widget, Qt::KeyboardModifiers modifiers, QPointF at = QPointF(4, 4)) {
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      modifiers);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        modifiers);
    QApplication::sendEvent(widget, &release);
}

// Three layouts in two groups: Work in "Jobs", Play and Read in none, so they come under
// "Default". The members are built in the order they are declared: `window` needs `rig`, and each
// `add` needs `window`.
struct LayoutsPageViewTest : ::testing::Test {
    ViewRig rig;
    LayoutsPageSampleWindow window{rig};
    // The one layout of the first section, so `items()[0]` is Work's view in the tests below. The
    // fixture keeps a copy: a test that changes a layout must read it back from the page by its
    // id.
    CustomLayoutTemplate work = window.add("Work", {Rect(0, 0, 0.5, 1), Rect(0.5, 0, 0.5, 1)}, "Jobs");
    CustomLayoutTemplate play = window.add("Play", {Rect(0, 0, 1, 1)});
    CustomLayoutTemplate read = window.add("Read", {Rect(0, 0, 1, 1)});
};

TEST_F(LayoutsPageViewTest, TheStyleSwitchRebuildsTheGroupsAsCardsOrRows) {
    LayoutsSettingsView& page = window.open();
    window.show();
    ASSERT_EQ(page.sections().size(), 2u);
    ASSERT_NE(page.sections()[0]->header(), nullptr);
    EXPECT_EQ(page.sections()[1]->header()->text(), "Default");
    EXPECT_EQ(page.items().size(), 3u);
    EXPECT_NE(dynamic_cast<LayoutCardView*>(page.items()[0]), nullptr);
    EXPECT_EQ(page.styleButton()->toolTip(), "Switch to list view");

    // The switch makes the item views anew, so the checks below ask the page for them again
    // instead of keeping pointers from before it.
    page.styleButton()->click();
    EXPECT_EQ(*page.page().viewStyle, Style::list);
    // The choice is also written to the defaults, as a word.
    EXPECT_EQ(window.pageDefaults.string(LayoutsSettingsPage::viewStyleKey), "list");
    ASSERT_EQ(page.items().size(), 3u);
    EXPECT_NE(dynamic_cast<LayoutRowView*>(page.items()[0]), nullptr);
    EXPECT_EQ(page.styleButton()->toolTip(), "Switch to grid view");

    // Of the three names only "Play" contains "Pl", so the "Jobs" section goes and a single one is
    // left.
    testing::typeText(page.searchBar()->field(), "Pl");
    ASSERT_EQ(page.sections().size(), 1u);
    EXPECT_EQ(page.sections()[0]->header(), nullptr) << "one group: no header";
    EXPECT_FALSE(page.tipsBanner()->isVisibleTo(&page));
    // Whether this is added to "Pl" or replaces it, none of the three names matches.
    testing::typeText(page.searchBar()->field(), "zz");
    EXPECT_TRUE(page.sections().empty());
    EXPECT_NE(page.noResults(), nullptr);
}

TEST_F(LayoutsPageViewTest, TheTipsLinesTakeTheBannersFontAndColoursAndTheKeyTagKeepsItsOwn) {
    LayoutsSettingsView& page = window.open();
    window.show();
    // KeyTag has no meta-object of its own: findChildren<KeyTag*> would match every widget.
    std::vector<KeyTag*> tags;
    for (QWidget* child : page.tipsBanner()->findChildren<QWidget*>()) {
        if (auto* tag = dynamic_cast<KeyTag*>(child)) tags.push_back(tag);
    }
    // One tag, at 10 px where the banner's lines have 11: a banner font that reached down into its
    // children would show here.
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0]->font().pixelSize(), 10);
    EXPECT_EQ(tags[0]->font().weight(), Styler::font(10, KitWeight::semibold).weight());
    QLabel* title = nullptr;
    std::vector<QLabel*> lines;
    for (QLabel* label : page.tipsBanner()->findChildren<QLabel*>()) {
        if (label->text() == "Organize with groups") title = label;
        // The middle dot is how the test knows the tips' lines from the banner's other labels. A
        // new wording without it fails the count below.
        if (label->text().contains(QStringLiteral("\u00b7"))) lines.push_back(label);
    }
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(lines.size(), 2u);
    // The second round changes the look under labels that are already shown, so colours read only
    // once, when the banner was built, would fail it.
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        rig.setDark(dark);
        // A style sheet's font and colours reach a label when it is polished, so this comes before
        // they are read.
        for (QLabel* label : page.tipsBanner()->findChildren<QLabel*>()) label->ensurePolished();
        EXPECT_EQ(title->font().pixelSize(), 11);
        EXPECT_EQ(title->font().weight(), Styler::font(11, KitWeight::medium).weight());
        // Through a style sheet: the channels in 8 bits.
        EXPECT_EQ(title->palette().color(QPalette::WindowText).rgba(), rig.styler->color(KitToken::textPrimary).rgba());
        for (QLabel* line : lines) {
            EXPECT_EQ(line->font().pixelSize(), 11);
            EXPECT_EQ(line->font().weight(), Styler::font(11, KitWeight::regular).weight());
            EXPECT_EQ(line->palette().color(QPalette::WindowText).rgba(),
                      rig.styler->color(KitToken::textSecondary).rgba());
        }
    }
}

TEST_F(LayoutsPageViewTest, CtrlClickTogglesTheSelectionAndBringsTheBarInsteadOfTheFooter) {
    LayoutsSettingsView& page = window.open();
    window.show();
    LayoutItemView* first = page.items()[0];
    // The two clicks that must do nothing come first, while the selection is still empty; after
    // the Ctrl-click they could not be told from a toggle.
    click(first, Qt::NoModifier);
    EXPECT_TRUE(page.page().selection->empty()) << "a plain click selects nothing";
    click(first, Qt::MetaModifier);
    EXPECT_TRUE(page.page().selection->empty()) << "Super-click is the window manager's";

    click(first, Qt::ControlModifier);
    EXPECT_EQ(*page.page().selection, UuidSet{work.id});
    EXPECT_TRUE(first->isSelected());
    ASSERT_NE(page.selectionBar(), nullptr);
    // `isHidden` reads the footer's own hidden state, whatever its parents do.
    EXPECT_TRUE(page.footer()->isHidden());
    EXPECT_TRUE(page.moveToSpaceButton()->isHidden()) << "only the global space: nowhere to move to";

    page.groupSelectionButton()->click();
    ASSERT_NE(page.groupSheet(), nullptr);
    page.groupSheet()->field()->setText("Games");
    // `setText` emits `textChanged` but not `textEdited`, which Qt keeps for the user's typing, so
    // the test emits it by hand.
    emit page.groupSheet()->field()->textEdited("Games");
    // Confirming does four things, checked below: Work goes from "Jobs" to "Games", the selection
    // empties, the sheet's state is cleared and the footer comes back.
    page.groupSheet()->confirmButton()->click();
    EXPECT_EQ(page.page().layout(work.id).folder, "Games");
    EXPECT_TRUE(page.page().selection->empty());
    EXPECT_FALSE(page.page().activeGroupSheet->has_value());
    EXPECT_FALSE(page.footer()->isHidden());
}

TEST_F(LayoutsPageViewTest, SpaceOnAFocusedLayoutSelectsItAndShiftDownSelectsTheNextToo) {
    LayoutsSettingsView& page = window.open();
    window.show();
    // Keyboard focus belongs to the active window: without this and the turn of the event loop,
    // `focusWidget()` below could not name the item.
    window.activateWindow();
    QApplication::processEvents();
    const std::vector<LayoutItemView*> items = page.items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_NE(items[0]->focusPolicy() & Qt::TabFocus, 0);
    items[0]->setFocus(Qt::TabFocusReason);
    pressKey(items[0], Qt::Key_Space);
    EXPECT_EQ(*page.page().selection, UuidSet{work.id});
    // Cards two to a row: below the first group's one card, the next group.
    pressKey(items[0], Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), items[1]);
    // Shift-Down adds to the selection: Work, chosen with Space, stays in it beside the item that
    // now has the focus.
    EXPECT_EQ(page.page().selection->size(), 2u);
    ASSERT_NE(page.selectionBar(), nullptr);
}

TEST_F(LayoutsPageViewTest, CtrlClickOnTheRecorderApplyOrTheMenuOperatesOnlyThatControl) {
    LayoutsSettingsView& page = window.open();
    window.show();
    for (const Style style : {Style::grid, Style::list}) {
        SCOPED_TRACE(style == Style::grid ? "card" : "row");
        // Switching rebuilds the items, so `item` is fetched after this, once in each round.
        if (*page.page().viewStyle != style) page.styleButton()->click();
        // Laid out and on screen, as whatever the user clicks.
        QApplication::processEvents();
        LayoutItemView* item = page.items()[0];
        ASSERT_TRUE(item->recorder()->isVisible());
        // Run after each control: a click that also reached the item's own handling would have
        // toggled its selection.
        const auto selectsNothing = [&](const char* control) {
            EXPECT_TRUE(page.page().selection->empty()) << control;
            EXPECT_FALSE(item->isSelected()) << control;
        };

        // The recorder takes the press and lets its release through to the item.
        chordwell::ChordwellView* recorder = item->recorder()->recorder();
        click(recorder, Qt::ControlModifier);
        // Shows that the Ctrl-click did operate the recorder, and was not merely swallowed.
        EXPECT_TRUE(*recorder->controller().isRecording);
        // Ended before the next control is clicked, so that no recording is open during the rest
        // of the round.
        recorder->controller().stopRecording();
        selectsNothing("recorder");

        // The list of applied layouts carries over from the card's round to the row's, so each
        // round counts from where it starts.
        const std::size_t applied = window.applied.size();
        click(item->applyButton(), Qt::ControlModifier);
        EXPECT_EQ(window.applied.size(), applied + 1);
        selectsNothing("apply");

        // Where the menu button is, as a control that lets the click through would pass it on.
        const LayoutItemMenuButton* menu = item->menuButton();
        // The event goes to the item, not the button, so the item has only the position by which
        // to know the click as the menu's.
        click(item, Qt::ControlModifier, menu->mapTo(item, menu->rect().center()));
        selectsNothing("menu");
    }
}

TEST_F(LayoutsPageViewTest, TheFooterAsksBeforeClearingAndRestoresWhileACopyIsMissing) {
    // Only Play gets a shortcut, which is why the question below speaks of 1.
    window.recorders.registry.setShortcut(Shortcut(18, 0x40000), ShortcutName::layout(play.id));
    LayoutsSettingsView& page = window.open();
    window.show();
    EXPECT_TRUE(page.restoreButton()->isEnabled()) << "no built-in copies at all";
    page.clearAllButton()->click();
    ASSERT_NE(page.clearAllConfirmation(), nullptr);
    EXPECT_EQ(page.clearAllConfirmation()->text(), "Remove 1 layout shortcut?");
    // Asking changes nothing yet: the shortcut is there until the question is answered.
    EXPECT_TRUE(window.recorders.registry.getShortcut(ShortcutName::layout(play.id)));
    page.clearAllConfirmation()->button(QMessageBox::NoButton);
    // The button is found by its title, so a change of that title leaves the question unanswered
    // and the next check fails.
    for (QAbstractButton* button : page.clearAllConfirmation()->buttons()) {
        if (button->text() == "Clear All") button->click();
    }
    EXPECT_FALSE(window.recorders.registry.getShortcut(ShortcutName::layout(play.id)));
    EXPECT_EQ(window.rebinds, 1);

    page.restoreButton()->click();
    // The fixture's 3 layouts and 6 restored built-in copies make 9; with none missing, the button
    // is disabled.
    EXPECT_EQ(window.store->layouts->size(), 9u);
    EXPECT_FALSE(page.restoreButton()->isEnabled());
}

TEST_F(LayoutsPageViewTest, AQuestionWhoseRequestWentAwayClosesAndTheNextRequestAsksAtOnce) {
    LayoutsSettingsView& page = window.open();
    window.show();
    page.page().requestDelete(work.id);
    // A `QPointer` turns null when its object is deleted, so the test can tell a question that is
    // only closed from one already destroyed.
    const QPointer<QMessageBox> first = page.deleteConfirmation();
    ASSERT_NE(first, nullptr);
    page.page().cancelDelete();
    EXPECT_EQ(page.deleteConfirmation(), nullptr);
    ASSERT_NE(first, nullptr) << "deleted later, on the event loop";
    EXPECT_FALSE(first->isVisible());

    // No event loop runs in between, so the first box still exists while the second is made. Their
    // addresses therefore must differ, and the comparison below means something.
    page.page().requestDelete(play.id);
    QMessageBox* second = page.deleteConfirmation();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.data());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->text(), "Delete \"Play\"?");
    // The window's close button is a Cancel.
    second->close();
    EXPECT_EQ(page.deleteConfirmation(), nullptr);
    EXPECT_FALSE(page.page().pendingDelete->has_value());
    // Neither the cancelled request nor the closed question deleted a layout.
    EXPECT_EQ(window.store->layouts->size(), 3u);

    // The same rule for the other question, driven by its flag alone: true asks, false closes, and
    // true again makes a new box while the old one awaits deletion.
    page.page().showClearAllConfirm = true;
    const QPointer<QMessageBox> asked = page.clearAllConfirmation();
    ASSERT_NE(asked, nullptr);
    page.page().showClearAllConfirm = false;
    EXPECT_EQ(page.clearAllConfirmation(), nullptr);
    page.page().showClearAllConfirm = true;
    ASSERT_NE(page.clearAllConfirmation(), nullptr);
    EXPECT_NE(page.clearAllConfirmation(), asked.data());
    EXPECT_TRUE(page.clearAllConfirmation()->isVisible());
}

TEST_F(LayoutsPageViewTest, AnIdDroppedOnASectionMovesThatLayoutIntoItsGroup) {
    // Set before the page opens; the last part of the test needs the target's highlight to reach
    // 1.0 without an animation.
    rig.appearance.setReduceMotion(true);
    LayoutsSettingsView& page = window.open();
    window.show();
    GroupSectionView* jobs = page.sections()[0];
    QMimeData data;
    data.setText(ItemDragSource::payload(play.id));
    QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Sent to the widget that holds the section's items, as that is where the drop is taken.
    // Entering only marks the group as the target; the layout moves with the drop.
    QApplication::sendEvent(jobs->items(), &enter);
    EXPECT_EQ(*page.page().dropTargetFolder, std::optional<std::string>("Jobs"));
    EXPECT_TRUE(jobs->isTargeted());
    QDropEvent drop(QPointF(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(jobs->items(), &drop);
    EXPECT_EQ(page.page().layout(play.id).folder, "Jobs");
    EXPECT_FALSE(page.page().dropTargetFolder->has_value());

    // Set on the page with no drag under way: the highlight follows the page's state, not the drag
    // events. The sections are asked for again, since the drop has changed the groups. Read is
    // still ungrouped, so there is a second section to compare with.
    page.page().dropTargetFolder = std::string("Jobs");
    EXPECT_TRUE(page.sections()[0]->isTargeted());
    EXPECT_EQ(page.sections()[0]->targetProgress(), 1.0) << "at once under reduce motion";
    EXPECT_FALSE(page.sections()[1]->isTargeted());
}

TEST(LayoutPreviewTest, PanesFillTheirFractionOfTheBoxLessTheInsetWithYUp) {
    const QSizeF box(200, 140);
    // `pane` is in fractions of the box with y going up; `fill` is in pixels with y going down, as
    // Qt draws.
    struct Case {
        const char* name;
        Rect pane;
        QRectF fill;
    };
    const Case cases[] = {
        {"top-left quarter", Rect(0, 0.5, 0.5, 0.5), QRectF(1.5, 1.5, 97, 67)},
        {"whole box", Rect(0, 0, 1, 1), QRectF(1.5, 1.5, 197, 137)},
        {"bottom half", Rect(0, 0, 1, 0.5), QRectF(1.5, 71.5, 197, 67)},
        {"right half", Rect(0.5, 0, 0.5, 1), QRectF(101.5, 1.5, 97, 137)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each side loses 1.5, and y is turned over. For the bottom half, y 0 and height 0.5 give
        // a top of (1 - 0 - 0.5) × 140 = 70, so the fill starts at 71.5 and is 70 - 3 = 67 high.
        EXPECT_EQ(LayoutRectPreview::paneFills({c.pane}, box).front(), c.fill);
    }
    const std::vector<double> opacities{LayoutRectPreview::paneOpacity(0), LayoutRectPreview::paneOpacity(1),
                                        LayoutRectPreview::paneOpacity(2), LayoutRectPreview::paneOpacity(3),
                                        LayoutRectPreview::paneOpacity(4), LayoutRectPreview::paneOpacity(5)};
    // Panes 4 and 5 have the opacities of 0 and 1: the four values start over. The doubles are
    // compared exactly, with no tolerance.
    EXPECT_EQ(opacities, (std::vector<double>{0.8, 0.55, 0.35, 0.65, 0.8, 0.55}));
}

}  // namespace
}  // namespace quorvale::testing
