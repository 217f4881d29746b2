// Names longer than their place: elided with "…" in every row, card, field, menu and notice that shows one, whole in the tooltip, with their direction and control characters kept to themselves.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "builder/views/layouts_settings_view.h"
#include "manager/views/workspace_card_view.h"
#include "shell/views/status_menu_view.h"
#include "shortcuts/chordwell/views/chordwell_pill.h"
#include "shortcuts/shortcut_name.h"
#include "shortcuts/views/recorder_views.h"
#include "ui/item_names.h"
#include "ui/views/qt_text.h"
#include "ui/views/shown_text.h"
#include "ui/views/toast_window.h"
#include "views/fixtures/layout_builder_samples.h"
#include "views/fixtures/layouts_page_samples.h"
#include "views/fixtures/spaces_page_samples.h"
#include "views/fixtures/workspace_manager_samples.h"
#include "views/fixtures/workspaces_page_samples.h"
#include "workspaces/workspace_service_rig.h"

namespace quorvale::testing {
namespace {

// Puts names too long for their place through the name functions alone, then a bare label, then
// whole pages, a card, a form, a menu and a notice. The page and card tests build a sample window,
// fill it with one name, show it and hand it to expectElidedWithin, which finds the label through
// labelShowing and checks its text, tooltip, accessible name and place. Elision depends on the
// width a layout gives, so a window must be shown and its events processed before anything is
// measured.
const QChar ellipsis(0x2026);

// Each longer than any row, card or menu gives a name.
const std::vector<std::string> longNames{
    "Quarterly Planning Review With The Whole Design Team And Every Guest",
    "週次の計画会議と設計レビューのために開く作業環境と資料一式の長い名前です週次の計画会議と設計",
    "مساحة عمل طويلة جدا لمراجعة التصميم الأسبوعية مع الفريق كله والضيوف",
};

// The one label showing `name` under `root`.
ElidedLabel* labelShowing(QWidget* root, const std::string& name) {
    // Matches on the full text, not the drawn one, so a label already cut with "…" is still found.
    // Labels hidden below `root` are passed over, and the first match wins.
    for (QLabel* label : root->findChildren<QLabel*>()) {
        auto* elided = dynamic_cast<ElidedLabel*>(label);
        if (elided != nullptr && elided->fullText() == qText(name) && elided->isVisibleTo(root)) return elided;
    }
    return nullptr;
}

// `name` shows cut with "…" inside `window`, and whole in the tooltip.
void expectElidedWithin(QWidget* window, const std::string& name) {
    SCOPED_TRACE(name);
    // Lets pending layout run first, as the label's width decides whether it is cut.
    QApplication::processEvents();
    ElidedLabel* label = labelShowing(window, name);
    // A fatal failure leaves only this helper, and the calling test goes on with its next name.
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->elided());
    EXPECT_TRUE(label->text().contains(ellipsis)) << label->text().toStdString();
    const QFontMetrics metrics = label->fontMetrics();
    EXPECT_LT(metrics.horizontalAdvance(label->text()), metrics.horizontalAdvance(qText(name)));
    // The tooltip is expected in shownName's form, which wraps the Arabic name in isolate marks,
    // while the accessible name is expected without them.
    EXPECT_EQ(label->toolTip(), qText(shownName(name)));
    EXPECT_EQ(label->accessibleName(), qText(name));
    // Mapped into the window's coordinates, since the label's own geometry is relative to its
    // parent.
    const QRect shown(label->mapTo(window, QPoint(0, 0)), label->size());
    EXPECT_TRUE(window->rect().contains(shown)) << "the name pushed its row out of the window";
}

TEST(ShownNameTest, ControlCharactersShowAsPicturesAndADirectionStaysInsideTheName) {
    // U+2068 opens an isolate that takes its direction from its content, U+2069 closes it, and
    // U+202E forces what follows to run right to left.
    const QString fsi(QChar(0x2068)), pdi(QChar(0x2069)), rlo(QChar(0x202E));
    struct Case {
        QString name;
        QString shown;
    };
    // Control characters alone bring no isolate; a right-to-left letter or a direction mark does.
    // The null character is joined on as a QChar because it would end a literal. In the last case
    // the first U+2069 closes the name's own U+2067 and the second closes the isolate put around
    // the name.
    const std::vector<Case> cases{
        {"Work", "Work"},
        {QString::fromUtf8("bell\aesc\x1b"), QString::fromUtf8("bell␇esc␛")},
        {QString("nul") + QChar(0) + "del" + QChar(0x7F), QString::fromUtf8("nul␀del␡")},
        {"two\nlines", QString::fromUtf8("two␊lines")},
        {rlo + "txt.exe", fsi + rlo + "txt.exe" + pdi},
        {QString::fromUtf8("عمل"), fsi + QString::fromUtf8("عمل") + pdi},
        // A closing mark of its own would end the isolate early, an isolate
        // it leaves open would hold the closing mark back.
        {"a" + pdi + rlo + "b", fsi + "a" + rlo + "b" + pdi},
        {QChar(0x2067) + QString("open"), fsi + QChar(0x2067) + "open" + pdi + pdi},
    };
    for (const Case& c : cases) EXPECT_EQ(shownName(c.name), c.shown) << c.name.toStdString();

    // Inside a sentence the override turns the name only.
    EXPECT_EQ(qText(deleteQuestionTitle((rlo + "txt.exe").toStdString())),
              "Delete \"" + fsi + rlo + "txt.exe" + pdi + "\"?");
}

TEST(ShownNameTest, ElidingKeepsTheEllipsisInsideTheNamesIsolate) {
    const QFontMetrics metrics(QApplication::font());
    // The Arabic name is used because it gets isolate marks, which the checks on the first and
    // last characters need.
    const QString arabic = qText(longNames[2]);
    const QString shown = elidedName(arabic, metrics, 80);
    ASSERT_TRUE(isElided(arabic, metrics, 80));
    EXPECT_EQ(shown.front(), QChar(0x2068));
    EXPECT_EQ(shown.back(), QChar(0x2069));
    // The last place, size - 1, holds the closing mark, so the "…" has to be at size - 2.
    EXPECT_EQ(shown.at(shown.size() - 2), ellipsis) << "the \"…\" takes the name's direction";
    // Cut in the middle, a combination keeps both its first modifier and its key.
    const QString combination = elidedName("Ctrl+Alt+Shift+Super+Page Down", metrics, 80, Qt::ElideMiddle);
    EXPECT_TRUE(combination.startsWith("Ctrl")) << combination.toStdString();
    EXPECT_TRUE(combination.endsWith("Down")) << combination.toStdString();
    EXPECT_FALSE(isElided("Work", metrics, 80));
}

TEST(ElidedLabelTest, AsksForTheWholeNameShowsItWholeWhenItFitsAndLeavesTheTooltipToItsHolder) {
    ViewRig view;
    QWidget holder;
    holder.setToolTip("Ready to restore");
    auto* label = new ElidedLabel("Work", &holder);
    label->setFullText(qText(longNames[0]));
    holder.show();
    // The holder has no layout, so the test sizes the label itself. The holder is shown beforehand
    // because Qt holds back the resize event of a hidden widget.
    label->resize(label->sizeHint());
    EXPECT_FALSE(label->elided());
    EXPECT_EQ(label->text(), qText(longNames[0]));
    // With no tooltip of its own, the label lets Qt pass the request up to the holder, whose
    // "Ready to restore" then shows.
    EXPECT_TRUE(label->toolTip().isEmpty());
    // The small minimum is what lets a layout squeeze the label instead of widening its row.
    EXPECT_LT(label->minimumSizeHint().width(), label->sizeHint().width() / 4);
    label->resize(label->sizeHint().width() / 2, label->height());
    EXPECT_TRUE(label->elided());
    EXPECT_EQ(label->toolTip(), qText(longNames[0]));
    // Widening again checks that the tooltip set while the name was cut is taken away.
    label->resize(label->sizeHint());
    EXPECT_FALSE(label->elided());
    EXPECT_TRUE(label->toolTip().isEmpty());
}

TEST(LongNamesTest, TheManagerCardElidesItsNameBesideTheDisplayChangedBadgeAndItsCombinationInItsColumn) {
    for (const std::string& name : longNames) {
        ViewRig view;
        const Uuid id = Uuid::random();
        WorkspaceManagerSample sample(view, {makeWorkspace(name, id)}, name);
        // The id made above ties this shortcut to the workspace on the card. It gives the longest
        // set of modifiers, read back below as Ctrl+Alt+Shift+Super+J.
        sample.rig.service().updateWorkspaceShortcut(id, 38, kControlOption | modifier::shift | modifier::command);
        sample.show();
        expectElidedWithin(&sample, name);
        ASSERT_EQ(sample.view().cards().size(), 1u);
        WorkspaceCardView* card = sample.view().cards()[0];
        ASSERT_NE(card->statusBadge(), nullptr);
        // The badge must keep its full hinted width, so the name is what gives up room.
        EXPECT_EQ(card->statusBadge()->width(), card->statusBadge()->sizeHint().width()) << "the badge gave way";
        ShortcutTag* tag = card->shortcutTag();
        ASSERT_NE(tag, nullptr);
        // The parent's rect and the tag's geometry are both in the parent's coordinates, so no
        // mapping is needed.
        EXPECT_TRUE(tag->parentWidget()->rect().contains(tag->geometry()))
            << "the combination is cut at its column's sides";
        EXPECT_EQ(tag->toolTip(), "Ctrl+Alt+Shift+Super+J");
    }
}

TEST(LongNamesTest, WorkspaceRowsAndCardsOnTheirPageElideTheName) {
    for (const char* style : {"list", "grid"}) {
        for (const std::string& name : longNames) {
            SCOPED_TRACE(style);
            ViewRig view;
            WorkspacesPageSampleWindow window(view);
            // Stored before open(), so the style is already in the defaults when the page is
            // opened.
            window.pageDefaults.setString(WorkspacesSettingsPage::viewStyleKey, style);
            window.add(name);
            window.open(true);
            window.show();
            expectElidedWithin(&window, name);
        }
    }
}

TEST(LongNamesTest, LayoutRowsAndCardsOnTheirPageElideTheName) {
    for (bool rows : {false, true}) {
        for (const std::string& name : longNames) {
            SCOPED_TRACE(rows ? "rows" : "cards");
            ViewRig view;
            LayoutsPageSampleWindow window(view);
            window.add(name, {Rect(0, 0, 1, 1)});
            LayoutsSettingsView& page = window.open();
            window.show();
            // The page is expected to open with cards, so only the rows case clicks;
            // expectElidedWithin then processes the events that follow.
            if (rows) page.styleButton()->click();
            expectElidedWithin(&window, name);
        }
    }
}

TEST(LongNamesTest, SpaceRowsElideTheName) {
    for (const std::string& name : longNames) {
        ViewRig view;
        SpacesPageSampleWindow window(view);
        window.add(name);
        window.open();
        window.show();
        expectElidedWithin(&window, name);
    }
}

QWidget* information(LayoutBuilderWindow& window) {
    // Climbs exactly two parents from the name field, so it depends on how the form nests its
    // widgets.
    return window.nameField()->parentWidget()->parentWidget();
}

// Gives the first pill below the recorder, hidden or not, or null when there is none.
chordwell::ChordwellPill* pillOf(QWidget* recorder) {
    for (QWidget* child : recorder->findChildren<QWidget*>()) {
        if (auto* pill = dynamic_cast<chordwell::ChordwellPill*>(child)) return pill;
    }
    return nullptr;
}

TEST(LongNamesTest, AShortcutFieldHeldNarrowElidesTheCombinationInTheMiddleAndShowsItWholeInTheTooltip) {
    ViewRig view;
    WorkspacesPageSampleWindow window(view);
    const Workspace work = window.add("Work");
    // Registered under the workspace's own id before the page opens, so its row has a combination
    // to show.
    window.items.recorders.registry.setShortcut(
        Shortcut(38, kControlOption | modifier::shift | modifier::command), ShortcutName::workspace(*work.id));
    window.open(true);
    window.show();
    QApplication::processEvents();
    std::vector<chordwell::ChordwellPill*> pills;
    for (QWidget* child : window.findChildren<QWidget*>()) {
        // Hidden pills are left out, so that the count of one below speaks for what the page
        // shows.
        if (auto* pill = dynamic_cast<chordwell::ChordwellPill*>(child); pill && pill->isVisibleTo(&window)) {
            pills.push_back(pill);
        }
    }
    ASSERT_EQ(pills.size(), 1u);
    EXPECT_EQ(pills[0]->text(), "Ctrl+Alt+Shift+Super+J");
    // Confirms that the pill really is held narrow, without which the tooltip check would say
    // nothing about elision.
    EXPECT_LT(pills[0]->width(), pills[0]->sizeHint().width());
    EXPECT_EQ(pills[0]->toolTip(), "Ctrl+Alt+Shift+Super+J");
}

TEST(LongNamesTest, TheFormsGiveTheNameItsRoomTheRecorderItsCombinationAndTheHintItsLines) {
    ViewRig view;
    LayoutBuilderSample sample(view);
    sample.rig.registry.setShortcut(Shortcut(13, kControlOption | modifier::shift), ShortcutName::tempLayoutShortcut());
    sample.form().name.set("Three Pane Copy");
    sample.show();
    QApplication::processEvents();
    LayoutBuilderWindow& window = sample.window();
    QLineEdit* name = window.nameField();
    // Asks for 20 pixels beyond the text's own advance, so the name has room to spare.
    EXPECT_GE(name->width(), name->fontMetrics().horizontalAdvance("Three Pane Copy") + 20);
    chordwell::ChordwellPill* pill = pillOf(window.recorder());
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->text(), "Ctrl+Alt+Shift+W");
    EXPECT_GE(pill->width(), pill->sizeHint().width()) << "the recorder is held narrower than its combination";
    // The counterpart of the narrow field: at its full width the pill needs no tooltip.
    EXPECT_TRUE(pill->toolTip().isEmpty());
    // What a recording can leave in the hint: a notice of several lines.
    sample.form().notice.set("Ctrl+Alt+Shift+W is used by the workspace \u201cQuarterly Planning Review\u201d. "
                             "Kept the shortcut this layout had before.");
    // The longer hint needs another layout pass before its height can be judged.
    QApplication::processEvents();
    QLabel* hint = window.hintLabel();
    // Makes sure the notice wraps to more than two line heights; a one-line hint would pass the
    // next check without testing it.
    EXPECT_GT(hint->heightForWidth(hint->width()), 2 * hint->fontMetrics().height()) << "not a notice of lines";
    EXPECT_GE(hint->height(), hint->heightForWidth(hint->width())) << "the hint is cut";
    EXPECT_TRUE(information(window)->rect().contains(QRect(hint->mapTo(information(window), QPoint(0, 0)),
                                                          hint->size())));
}

TEST(LongNamesTest, TheTrayMenuAndTheNoticeGrowOnlyToASensibleWidth) {
    ViewRig view;
    // 500 wide letters without a space, so there is nowhere to wrap between words and only a width
    // limit can hold them.
    const std::string name(500, 'W');
    MenuItem item;
    item.title = name;
    item.action = StatusMenuAction::none;
    QMenu menu;
    renderMenu(menu, {item}, {}, nullptr);
    // The size hint is enough here, so the menu is never opened.
    EXPECT_LE(menu.sizeHint().width(), 600);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_TRUE(menu.actions()[0]->text().contains(ellipsis));
    EXPECT_EQ(menu.actions()[0]->toolTip(), qText(name));

    ToastCapsule capsule(*view.styler);
    pipbloom::ToastData saved;
    saved.message = "Saved " + name;
    capsule.setToast(saved);
    // Allows 100 pixels beyond the message's maximum for the rest of the capsule.
    EXPECT_LE(capsule.width(), ToastCapsule::messageMaximumWidth + 100);
    // The capsule still reports the whole message, so the limit applies to its width and not to
    // the text it holds.
    EXPECT_EQ(capsule.message(), qText("Saved " + name));
}

}  // namespace
}  // namespace quorvale::testing
