// The theme cards: which buttons they carry, where a click goes at rest and under the pointer, the keys that select
// one, the outline by state, and the compact card's check mark giving way to the buttons.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "kit_rig.h"
#include "themes/views/theme_cards.h"

namespace quorvale {
namespace {

using testing::KitRig;

// A left click at `point` of `card`, delivered to what lies there the way
// Qt routes the pointer: the topmost child that takes mouse events, else
// the card.
void clickAt(QWidget* card, QPoint point) {
    // childAt passes over hidden children and those transparent for mouse events, so a button that
    // is not taking clicks leaves the point to the card.
    QWidget* target = card->childAt(point);
    if (!target) target = card;
    // Mouse handlers read positions in their own widget's coordinates, so the card's point is
    // mapped to the target.
    const QPointF local = target->mapFrom(card, QPointF(point));
    QMouseEvent press(QEvent::MouseButtonPress, local, target->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent delivers at once, so the log is complete when clickAt returns. It also bypasses
    // any widget mask, so the card itself has to refuse a point it does not want.
    QApplication::sendEvent(target, &press);
    // The buttons argument is the state after the event: left is held after the press, nothing
    // after the release.
    QMouseEvent release(QEvent::MouseButtonRelease, local, target->mapToGlobal(local), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

QPoint centreOf(QWidget* child) { return child->geometry().center(); }

// Records which actions ran, in order. The callbacks capture this object's address, so it must
// stay in place and outlive the card; the tests declare it before the card for that reason.
struct Calls {
    std::vector<std::string> log;
    // Selecting is always wired. An action not asked for stays unset, which is how a card is told
    // to carry no such button.
    ThemeCardActions actions(bool edit, bool remove) {
        ThemeCardActions out;
        out.onSelect = [this] { log.push_back("select"); };
        if (edit) out.onEdit = [this] { log.push_back("edit"); };
        if (remove) out.onDelete = [this] { log.push_back("delete"); };
        return out;
    }
};

enum class CardLayout { grid, compact };

// Builds a shown card 200 px wide. The palette is worked out from the rig's appearance here, so
// changes to the rig must come before the call.
std::unique_ptr<ThemeCard> makeCard(KitRig& rig, CardLayout kind, bool active, ThemeCardActions actions,
                                    const std::string& name = "Ocean") {
    ThemeDefinition theme;
    // The same id serves each card, also those the tests call built-in: what sets the two kinds
    // apart here is which actions they are given.
    theme.id = "custom.00000000-0000-4000-8000-000000000001";
    theme.name = name;
    theme.dark = ThemeAppearanceColors{};
    const ThemePreviewPalette palette = ThemePreviewPalette::make(theme, rig.appearance);
    std::unique_ptr<ThemeCard> card;
    if (kind == CardLayout::grid) {
        card = std::make_unique<ThemePreviewCard>(*rig.styler, theme, active, std::move(actions), palette);
    } else {
        card = std::make_unique<CompactThemeCard>(*rig.styler, theme, active, std::move(actions), palette);
    }
    // The edge positions in the tests follow from this width; the height is whatever the card asks
    // for.
    card->resize(200, card->sizeHint().height());
    card->show();
    return card;
}

TEST(ThemeCards, ButtonsOnlyForTheActionsGivenAndClicksGoWhereThePointerIs) {
    KitRig rig;
    // The clicks come straight after setHovering, so the buttons must reach their end state at
    // once and not partway through a fade.
    rig.appearance.setReduceMotion(true);
    struct Case {
        bool edit, remove;
    };
    for (const CardLayout kind : {CardLayout::grid, CardLayout::compact}) {
        for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
            SCOPED_TRACE(std::string(kind == CardLayout::grid ? "grid" : "compact") + (c.edit ? " edit" : "") +
                         (c.remove ? " delete" : ""));
            Calls calls;
            auto card = makeCard(rig, kind, false, calls.actions(c.edit, c.remove));
            EXPECT_EQ(card->editButton() != nullptr, c.edit);
            EXPECT_EQ(card->deleteButton() != nullptr, c.remove);
            // Tab reaches the card, but a click on it does not move the focus there.
            EXPECT_EQ(card->focusPolicy(), Qt::TabFocus);

            // The group keeps its place at the trailing end, whichever buttons it holds.
            ThemeCardGlyphButton* last = c.remove ? card->deleteButton() : card->editButton();
            // Null when the card has neither action. With both, delete is the trailing one, so it
            // is the one measured against the edge.
            if (last) {
                const int inset = kind == CardLayout::grid ? 6 : 12;
                // QRect::right() is the last pixel inside, hence the + 1. On a 200 px card the
                // group ends at 194 in the grid and at 188 in the compact list.
                EXPECT_EQ(last->geometry().right() + 1, card->width() - inset);
                EXPECT_EQ(last->toolTip(), c.remove ? "Remove this imported theme" : "Edit this imported theme");
            }

            // At rest the corner and the hidden buttons' place select.
            clickAt(card.get(), kind == CardLayout::grid ? QPoint(card->width() - 12, 12)
                                                   : QPoint(card->width() - 16, card->height() / 2));
            // The click fell at x 188 in the grid and x 184 in the compact list. A single entry
            // also shows that press and release together count as one click.
            EXPECT_EQ(calls.log, std::vector<std::string>{"select"});
            calls.log.clear();

            // Under the pointer a visible button does only its own action.
            card->setHovering(true);
            if (c.edit) clickAt(card.get(), centreOf(card->editButton()));
            if (c.remove) clickAt(card.get(), centreOf(card->deleteButton()));
            std::vector<std::string> expected;
            if (c.edit) expected.push_back("edit");
            if (c.remove) expected.push_back("delete");
            // The whole log is compared, so a button that also passed its click on to the card
            // would add a "select" and fail. With no buttons both sides are empty.
            EXPECT_EQ(calls.log, expected);
            calls.log.clear();
            card->setHovering(false);
            // The button keeps its geometry when the pointer leaves, yet the same point must now
            // select the theme instead of editing it.
            if (c.edit) {
                clickAt(card.get(), centreOf(card->editButton()));
                EXPECT_EQ(calls.log, std::vector<std::string>{"select"});
            }
        }
    }
}

TEST(ThemeCards, ReturnEnterAndSpaceOnAFocusedCardSelectItsTheme) {
    KitRig rig;
    rig.appearance.setReduceMotion(true);
    for (const CardLayout kind : {CardLayout::grid, CardLayout::compact}) {
        SCOPED_TRACE(kind == CardLayout::grid ? "grid" : "compact");
        Calls calls;
        auto card = makeCard(rig, kind, false, calls.actions(true, true));
        card->activateWindow();
        card->setFocus(Qt::TabFocusReason);
        // Activation and focus may arrive as events, so they are run before the check. Without
        // focus on the card the keys below would go elsewhere.
        QApplication::processEvents();
        ASSERT_TRUE(card->hasFocus());
        // Each key comes as a keyboard would send it: keypad Enter carries the keypad modifier and
        // Space carries text, so a card accepting only bare key codes without modifiers would miss
        // Enter.
        for (const auto& [key, modifiers, text] :
             {std::tuple{Qt::Key_Return, Qt::KeyboardModifiers(Qt::NoModifier), QString()},
              std::tuple{Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier), QString()},
              std::tuple{Qt::Key_Space, Qt::KeyboardModifiers(Qt::NoModifier), QStringLiteral(" ")}}) {
            // Both halves of the stroke are sent, so three entries for three keys show that none
            // acts on press and again on release.
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, key, modifiers, text);
                // Sent to the native window, not to the card, so Qt's own focus routing has to
                // bring the key to the card.
                QApplication::sendEvent(card->windowHandle(), &event);
            }
        }
        EXPECT_EQ(calls.log, (std::vector<std::string>{"select", "select", "select"}));
    }
}

TEST(ThemeCards, GridCardTakesClicksOnlyInsideItsRoundedShape) {
    KitRig rig;
    Calls calls;
    // No buttons are given, so nothing but the card can answer these clicks.
    auto card = makeCard(rig, CardLayout::grid, false, calls.actions(false, false));
    clickAt(card.get(), QPoint(0, 0));
    clickAt(card.get(), QPoint(card->width() - 1, card->height() - 1));
    // The two opposite corners lie within the widget's rectangle but outside its rounding. The
    // centre click that follows proves the card does take clicks, so this empty log is not empty
    // for another reason.
    EXPECT_TRUE(calls.log.empty());
    clickAt(card.get(), QPoint(card->width() / 2, card->height() / 2));
    EXPECT_EQ(calls.log, std::vector<std::string>{"select"});
}

TEST(ThemeCards, OutlineByStateInTheAppliedThemesAccent) {
    KitRig rig;
    rig.appearance.setReduceMotion(true);
    // The theme is applied before the accent is read and the cards are made. The cards show a
    // different theme, so an outline using the card's own accent could be told from the applied
    // one.
    rig.selectTheme("dracula");
    const QColor accent = rig.styler->color(KitToken::accent);
    struct Case {
        bool active, hovering;
        QColor colour;
        double width;
    };
    for (const CardLayout kind : {CardLayout::grid, CardLayout::compact}) {
        Calls calls;
        // This card only lends its palette: the resting border comes from the card's own theme,
        // unlike the accent. The cases build their own cards.
        auto resting = makeCard(rig, kind, false, calls.actions(true, true));
        const QColor border = toQColor(resting->previewPalette().border);
        // Being active wins over hovering: an active card keeps the full accent at width 2 under
        // the pointer, while an inactive one gets the accent at 0.45 and width 1.
        const Case cases[] = {
            {true, false, accent, 2},
            {true, true, accent, 2},
            {false, true, withOpacity(accent, 0.45), 1},
            {false, false, border, 1},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind == CardLayout::grid ? "grid" : "compact") + (c.active ? " active" : "") +
                         (c.hovering ? " hovering" : ""));
            auto card = makeCard(rig, kind, c.active, calls.actions(true, true));
            card->setHovering(c.hovering);
            // rgba() includes the alpha, which is what separates the hover outline from the active
            // one; rgb() would leave it out.
            EXPECT_EQ(card->outlineColor().rgba(), c.colour.rgba());
            EXPECT_EQ(card->outlineWidth(), c.width);
        }
    }
}

TEST(ThemeCards, CompactCheckMarkGivesWayToTheButtonsOnlyOnImportedThemes) {
    KitRig rig;
    rig.appearance.setReduceMotion(true);
    struct Case {
        const char* what;
        bool active, imported;
        double atRest, underPointer;
    };
    const Case cases[] = {
        {"active imported", true, true, 1, 0},
        {"active built-in", true, false, 1, 1},
        {"inactive imported", false, true, 0, 0},
        {"inactive built-in", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Calls calls;
        // An imported theme is stood for by having both buttons, a built-in one by having neither.
        auto card = makeCard(rig, CardLayout::compact, c.active, calls.actions(c.imported, c.imported));
        auto* compact = static_cast<CompactThemeCard*>(card.get());
        EXPECT_EQ(compact->checkOpacity(), c.atRest);
        card->setHovering(true);
        // A built-in card has no buttons to make room for, so its mark stays at 1 under the
        // pointer. An inactive card has no mark in either state.
        EXPECT_EQ(compact->checkOpacity(), c.underPointer);
        // Hovering itself completes on each card, so a mark that stays is not down to a hover that
        // never took hold.
        EXPECT_EQ(compact->hoverProgress(), 1.0);
    }
}

TEST(ThemeCards, CompactCheckMarkSharesTheButtonsPlaceOnImportedThemes) {
    KitRig rig;
    struct Case {
        const char* what;
        bool edit, remove;
    };
    const Case cases[] = {
        {"both buttons", true, true},
        {"edit only", true, false},
        {"delete only", false, true},
        {"built-in", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Calls calls;
        auto card = makeCard(rig, CardLayout::compact, true, calls.actions(c.edit, c.remove));
        const QRectF check = static_cast<CompactThemeCard*>(card.get())->checkRect();
        EXPECT_EQ(check.size(), QSizeF(11, 11));
        QRect buttons;
        for (ThemeCardGlyphButton* button : {card->editButton(), card->deleteButton()}) {
            // Uniting with a null QRect gives the other rectangle, so one button yields its own
            // geometry and two yield the span of both.
            if (button) buttons |= button->geometry();
        }
        if (buttons.isEmpty()) {
            // In the trailing slot, at the inset.
            EXPECT_DOUBLE_EQ(check.right(), card->width() - 12);
            // Half a pixel is allowed, since an odd leftover height cannot be split evenly in
            // whole pixels.
            EXPECT_NEAR(check.center().y(), card->height() / 2.0, 0.5);
        } else {
            // The centre is taken as a QRectF because QRect::center() works in whole pixels: a 26
            // px span from x 162 would give 174 instead of 175.
            EXPECT_EQ(check.center(), QRectF(buttons).center());
        }
    }
}

TEST(ThemeCards, CompactNameKeepsTheButtonsRoomFreeEvenWhileTheyAreHidden) {
    KitRig rig;
    Calls calls;
    // Far wider than the card, so the name would run under the buttons if its rectangle did not
    // stop it.
    const std::string longName(200, 'W');
    auto imported = makeCard(rig, CardLayout::compact, false, calls.actions(true, true), longName);
    auto builtIn = makeCard(rig, CardLayout::compact, false, calls.actions(false, false), longName);
    const QRect importedName = static_cast<CompactThemeCard*>(imported.get())->nameRect();
    const QRect builtInName = static_cast<CompactThemeCard*>(builtIn.get())->nameRect();
    // 12 inset, the 26 px slot and the 8 px gap before it.
    EXPECT_EQ(importedName.right() + 1, imported->width() - 12 - 26 - 8);
    // With no buttons the name may run to the inset: 200 - 12 = 188, against 154 on the imported
    // card.
    EXPECT_EQ(builtInName.right() + 1, builtIn->width() - 12);
    // The card is not hovered here, so this compares the name with the place of a button still
    // hidden.
    EXPECT_LT(importedName.right(), imported->editButton()->geometry().left());
    // One line, whatever the name's length.
    EXPECT_EQ(imported->height(), imported->sizeHint().height());
}

}  // namespace
}  // namespace quorvale
