// The space form window's wiring: typing enables saving, Return adds and closes, Escape cancels, a refusal (of the name, or of the save by the store) shows in the hint line, the name field takes the focus.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "platform/hot_keys.h"
#include "shortcuts/views/recorder_views.h"
#include "views/fixtures/space_form_samples.h"
#include "views/kit_rig.h"

namespace quorvale::testing {
namespace {

struct SpaceFormWindowTest : ::testing::Test {
    ViewRig view;

    // The window dismissal closes on a later turn of the form's main queue.
    static void runQueue(SpaceFormSample& sample) { sample.rig.scheduler().runUntilIdle(); }
};

TEST_F(SpaceFormWindowTest, TypingANameEnablesAddingAndReturnAddsTheSpaceAndCloses) {
    SpaceFormSample sample(view);
    sample.show();
    SpaceFormWindow& window = sample.window();
    EXPECT_EQ(sample.windowTitle(), "Add Space");
    EXPECT_EQ(window.saveButton()->text(), "Add");
    EXPECT_FALSE(window.saveButton()->isEnabled());

    typeText(window.nameField(), " ");
    EXPECT_TRUE(window.saveButton()->isEnabled());
    typeText(window.nameField(), "Desk");
    EXPECT_EQ(*sample.form().name, " Desk");

    pressKey(window.nameField(), Qt::Key_Return);
    ASSERT_EQ(sample.rig.manager().storedSpaces().size(), 1u);
    EXPECT_EQ(sample.rig.manager().storedSpaces().front().name, " Desk");
    runQueue(sample);
    EXPECT_FALSE(sample.isVisible());
}

TEST_F(SpaceFormWindowTest, ReturnDoesNothingWhileTheNameIsEmptyAndEscapeCancels) {
    SpaceFormSample sample(view);
    sample.show();
    pressKey(sample.window().nameField(), Qt::Key_Return);
    runQueue(sample);
    EXPECT_TRUE(sample.isVisible());

    pressKey(sample.window().nameField(), Qt::Key_Escape);
    runQueue(sample);
    EXPECT_FALSE(sample.isVisible());
    EXPECT_TRUE(sample.rig.manager().storedSpaces().empty());
}

TEST_F(SpaceFormWindowTest, ARefusedNameShowsInTheHintUntilTheNextKeystroke) {
    SpaceFormSample sample(view);
    sample.show();
    SpaceFormWindow& window = sample.window();
    EXPECT_EQ(window.hintLabel()->text(), SpaceForm::nameHint);
    typeText(window.nameField(), "  ");
    window.saveButton()->click();
    EXPECT_EQ(window.hintLabel()->text(), SpaceForm::nameEmpty);
    EXPECT_EQ(window.hintLabel()->maximumWidth(), SpaceFormWindow::errorWidth);
    EXPECT_TRUE(sample.isVisible());
    typeText(window.nameField(), "x");
    EXPECT_EQ(window.hintLabel()->text(), SpaceForm::nameHint);
}

// An add the spaces file refuses (a read-only folder) leaves the window open
// on the name and the recorded combination, with the reason in the hint line;
// Return once the file can be written adds the space and closes.
TEST_F(SpaceFormWindowTest, AnAddTheStoreRefusesKeepsTheWindowItsNameAndShortcutAndSaysWhy) {
    SpaceFormSample sample(view);
    sample.show();
    SpaceFormWindow& window = sample.window();
    typeText(window.nameField(), "Desk");
    sample.rig.record(Shortcut(38, modifier::control | modifier::option | modifier::shift));
    sample.rig.refuseWrites = true;

    pressKey(window.nameField(), Qt::Key_Return);
    runQueue(sample);
    ASSERT_TRUE(sample.isVisible()) << "a refused add closed the window";
    EXPECT_EQ(window.nameField()->text(), "Desk");
    EXPECT_EQ(window.recorder()->recorder()->accessibleValue(), "Ctrl+Alt+Shift+J");
    const QString why = window.hintLabel()->text();
    EXPECT_TRUE(why.startsWith(SpaceForm::notSavedPrefix)) << why.toStdString();
    EXPECT_TRUE(why.contains("read-only file system")) << why.toStdString();
    EXPECT_TRUE(sample.rig.manager().storedSpaces().empty());

    sample.rig.refuseWrites = false;
    pressKey(window.nameField(), Qt::Key_Return);
    runQueue(sample);
    EXPECT_FALSE(sample.isVisible());
    ASSERT_EQ(sample.rig.manager().storedSpaces().size(), 1u);
    EXPECT_EQ(sample.rig.manager().storedSpaces().front().shortcutKeyCode, 38);
}

TEST_F(SpaceFormWindowTest, AnEditWindowShowsTheSpacesNameAndSavesChanges) {
    WorkspaceSpace space;
    space.id = Uuid::random();
    space.name = "Work";
    SpaceFormSample sample(view, space);
    sample.show();
    SpaceFormWindow& window = sample.window();
    EXPECT_EQ(sample.windowTitle(), "Edit Space");
    EXPECT_EQ(window.nameField()->text(), "Work");
    EXPECT_EQ(window.saveButton()->text(), "Save Changes");
    typeText(window.nameField(), "shop");
    window.saveButton()->click();
    EXPECT_EQ(sample.rig.stored(space.id)->name, "Workshop");
}

struct NameFocusCase {
    const char* what;
    // Done after the form showed, before its moment is up.
    void (*meanwhile)(SpaceFormWindow& window);
    // Whether the name field has the keyboard afterwards, else Cancel.
    bool nameFocused;
};

TEST_F(SpaceFormWindowTest, TheNameFieldTakesTheFocusAMomentAfterShowingUnlessTheUserWentElsewhere) {
    const NameFocusCase cases[] = {
        {"nothing in the window has the keyboard", [](SpaceFormWindow& window) { window.nameField()->clearFocus(); },
         true},
        {"the user went to Cancel", [](SpaceFormWindow& window) { window.cancelButton()->setFocus(); }, false},
        {"a refused save sends the user back to the name",
         [](SpaceFormWindow& window) {
             typeText(window.nameField(), " ");
             window.cancelButton()->setFocus();
             window.saveButton()->click();
         },
         true},
    };
    for (const NameFocusCase& c : cases) {
        SCOPED_TRACE(c.what);
        SpaceFormSample sample(view);
        sample.show();
        EXPECT_EQ(sample.focusWidget(), sample.window().nameField());
        c.meanwhile(sample.window());
        sample.rig.scheduler().advance(fromSeconds(SpaceForm::nameFocusDelay));
        EXPECT_EQ(sample.focusWidget(),
                  c.nameFocused ? static_cast<QWidget*>(sample.window().nameField()) : sample.window().cancelButton());
    }
}

}  // namespace
}  // namespace quorvale::testing
