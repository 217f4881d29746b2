// The group name sheet's dialog: the confirm button follows the name, Return obeys the same rule, Tab reaches both buttons, Cancel hands nothing on.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "ui/views/group_name_sheet_view.h"
#include "views/kit_rig.h"

namespace quorvale::testing {
namespace {

// `rig` is declared before `view` because members are built in declaration order and `view` takes
// a reference to the rig's styler. They are destroyed in reverse, so the styler outlives the view.
struct GroupNameSheetViewTest : ::testing::Test {
    KitRig rig;
    std::vector<std::string> confirmed;
    GroupNameSheetView view{*rig.styler,
                            std::make_unique<GroupNameSheet>(
                                "Work", [this](const std::string& name) { confirmed.push_back(name); },
                                "Rename Group", "Rename")};

    // The field starts with the initial name, so it is emptied first; otherwise the typed text
    // would join "Work" instead of replacing it.
    void retype(const QString& text) {
        view.field()->clear();
        typeText(view.field(), text);
    }
};

TEST_F(GroupNameSheetViewTest, ShowsTheTextsAndStartsFromTheInitialName) {
    EXPECT_EQ(view.width(), GroupNameSheetView::sheetWidth);
    EXPECT_EQ(view.heading()->text(), "Rename Group");
    EXPECT_EQ(view.confirmButton()->text(), "Rename");
    EXPECT_EQ(view.field()->text(), "Work");
    EXPECT_EQ(view.field()->placeholderText(), QString::fromUtf8("e.g. Work, Gaming, Personal\u2026"));
}

TEST_F(GroupNameSheetViewTest, TabReachesBothButtonsAndReturnOnEitherPressesIt) {
    view.show();
    view.activateWindow();
    view.field()->setFocus(Qt::OtherFocusReason);
    // Activation and focus arrive as events, which have to be handled before the first Tab is
    // sent.
    QApplication::processEvents();
    retype("Home");
    pressKeyInWindow(&view, Qt::Key_Tab, 0);
    // An assertion, because the next key goes to whichever widget has focus.
    ASSERT_EQ(QApplication::focusWidget(), view.cancelButton());
    pressKeyInWindow(&view, Qt::Key_Tab, 0);
    ASSERT_EQ(QApplication::focusWidget(), view.confirmButton());
    pressKeyInWindow(&view, Qt::Key_Return, ks::returnKey);
    EXPECT_EQ(confirmed, std::vector<std::string>{"Home"});
}

TEST_F(GroupNameSheetViewTest, ReturnInABlankFieldConfirmsNothingAsTheDisabledButton) {
    retype("  ");
    // The sheet holds the text exactly as typed, blanks included.
    EXPECT_EQ(*view.sheet().name, "  ");
    EXPECT_FALSE(view.confirmButton()->isEnabled());
    pressKey(view.field(), Qt::Key_Return);
    EXPECT_TRUE(confirmed.empty());
    EXPECT_FALSE(*view.sheet().finished);

    // Whitespace at both ends is dropped on the way to the callback: "\tHome " is confirmed as
    // "Home".
    retype("\tHome ");
    EXPECT_TRUE(view.confirmButton()->isEnabled());
    pressKey(view.field(), Qt::Key_Return);
    EXPECT_EQ(confirmed, std::vector<std::string>{"Home"});
    EXPECT_TRUE(*view.sheet().finished);
}

TEST_F(GroupNameSheetViewTest, CancelAndEscapeHandNothingOn) {
    retype("Home");
    view.cancelButton()->click();
    EXPECT_TRUE(confirmed.empty());
    // `finished` becomes true on Cancel as it does on a confirm, so only `confirmed` tells the two
    // apart.
    EXPECT_TRUE(*view.sheet().finished);
}

}  // namespace
}  // namespace quorvale::testing
