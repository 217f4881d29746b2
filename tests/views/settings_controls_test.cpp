// The settings controls and footers: each reflects and changes what it is
// bound to, disabled ones refuse, and keys reach their actions.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTranslator>
#include <gtest/gtest.h>

#include <string>

#include "kit_rig.h"
#include "platform/hot_keys.h"
#include "ui/views/kit_banner_view.h"
#include "ui/views/settings_controls.h"
#include "ui/views/settings_footers.h"

namespace quorvale {
namespace {

using testing::KitRig;

// The row and its flag are bound both ways: Space on the switch writes the flag, and setting the
// flag moves the switch. The last part shows that disabling stops the user's input only, while
// changes of the flag still come through.
TEST(SettingsControlsView, TheToggleRowReflectsAndChangesItsFlagUnlessDisabled) {
    KitRig rig;
    Published<bool> flag{false};
    ToggleRow row(*rig.styler, "Snap on drag", std::string("Drag a window to an edge."), flag, false);
    row.show();
    EXPECT_FALSE(row.toggle()->isChecked());
    EXPECT_EQ(row.toggle()->accessibleName(), "Snap on drag");
    ASSERT_NE(row.captionLabel(), nullptr);

    row.toggle()->setFocus();
    testing::pressKey(row.toggle(), Qt::Key_Space);
    EXPECT_TRUE(flag.get());
    // The key left the flag true, so only the binding can uncheck the switch here.
    flag.set(false);
    EXPECT_FALSE(row.toggle()->isChecked());

    row.setDisabled(true);
    flag.set(true);
    EXPECT_TRUE(row.toggle()->isChecked());
    EXPECT_FALSE(row.toggle()->isEnabled());
    // The flag is true by now, so a click that got through would turn it false; both checks below
    // would catch it.
    row.toggle()->click();
    EXPECT_TRUE(flag.get());
    EXPECT_TRUE(row.toggle()->isChecked());
}

TEST(SettingsControlsView, ARowWithoutCaptionIsOnlyItsTitleRow) {
    KitRig rig;
    Published<bool> flag{true};
    ToggleRow row(*rig.styler, "Title", std::nullopt, flag, true);
    // Without a caption there is no label at all, not an empty one, so whoever uses captionLabel()
    // must expect null.
    EXPECT_EQ(row.captionLabel(), nullptr);
    EXPECT_TRUE(row.toggle()->isChecked());
}

TEST(SettingsControlsView, TheSearchBarEditsItsTextAndClearsIt) {
    KitRig rig;
    Published<std::string> filter;
    QWidget page;
    // The page owns the bar and deletes it; the bar must not be deleted here as well.
    auto* bar = new SettingsSearchBar(*rig.styler, "Search layouts", filter, &page);
    page.show();
    // A child of a window not yet shown is never visible, so the page is shown first; otherwise
    // this check would pass whatever the bar did.
    EXPECT_FALSE(bar->clearButton()->isVisible());
    EXPECT_EQ(bar->field()->accessibleName(), "Search layouts");
    testing::typeText(bar->field(), "ab");
    EXPECT_EQ(filter.get(), "ab");
    EXPECT_TRUE(bar->clearButton()->isVisible());
    bar->clearButton()->click();
    EXPECT_EQ(filter.get(), "");
    EXPECT_EQ(bar->field()->text(), "");
    EXPECT_FALSE(bar->clearButton()->isVisible());
}

TEST(SettingsControlsView, TheTryItButtonRunsUnlessDisabled) {
    KitRig rig;
    int runs = 0;
    // The button starts disabled by the `true`: the first click leaves runs at 0, and the same
    // button runs its action once it is enabled.
    PlayCircleButton play(*rig.styler, [&] { ++runs; }, true, "Try this layout");
    play.show();
    EXPECT_EQ(play.toolTip(), "Try this layout");
    play.click();
    EXPECT_EQ(runs, 0);
    play.setDisabled(false);
    play.setFocus();
    testing::pressKey(&play, Qt::Key_Space);
    EXPECT_EQ(runs, 1);
}

TEST(SettingsControlsView, TheModalFooterCancelsOnEscapeAndSavesOnReturnOnlyWhenAllowed) {
    KitRig rig;
    int cancels = 0;
    int saves = 0;
    QWidget form;
    auto* footer = new ModalFooter(*rig.styler, "Save Layout", true, [&] { ++cancels; }, [&] { ++saves; }, &form);
    form.show();
    form.activateWindow();
    EXPECT_EQ(footer->saveButton()->text(), "Save Layout");
    EXPECT_EQ(footer->cancelButton()->text(), "Cancel");
    // Return goes to the Cancel button on purpose: saving must not depend on Save having the
    // focus. The single cancel counted at the end also shows that neither Return pressed Cancel.
    testing::pressKey(footer->cancelButton(), Qt::Key_Return);
    EXPECT_EQ(saves, 0);
    footer->setSaveDisabled(false);
    testing::pressKey(footer->cancelButton(), Qt::Key_Return);
    EXPECT_EQ(saves, 1);
    testing::pressKey(footer->saveButton(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
}

TEST(SettingsControlsView, TheEmptyStateShowsItsTextsAndItsButtonActs) {
    KitRig rig;
    int presses = 0;
    SettingsEmptyState empty(*rig.styler, "No Layouts", "rectangle.3.group", "Make your first layout.", "New Layout",
                             [&] { ++presses; });
    empty.show();
    // The labels are gathered whatever their order or nesting, so the layout may change as long as
    // both texts are shown.
    const QList<QLabel*> labels = empty.findChildren<QLabel*>();
    QStringList texts;
    for (QLabel* label : labels) texts << label->text();
    EXPECT_TRUE(texts.contains("No Layouts"));
    EXPECT_TRUE(texts.contains("Make your first layout."));
    empty.button()->click();
    EXPECT_EQ(presses, 1);
}

// Knows the switch's tooltips as whole sentences only.
class SentenceTranslator final : public QTranslator {
public:
    // A QTranslator that has loaded no file reports itself empty; this one answers from code, so
    // it must say otherwise.
    bool isEmpty() const override { return false; }
    // Only an exact, whole sentence matches. A tooltip put together from "Switch to " and "list
    // view" would look up the pieces, get a null string for each and stay English.
    QString translate(const char*, const char* source, const char*, int) const override {
        const std::string text = source;
        if (text == "Switch to compact view") return QStringLiteral("Kompaktansicht");
        if (text == "Switch to list view") return QStringLiteral("Listenansicht");
        if (text == "Switch to grid view") return QStringLiteral("Rasteransicht");
        return {};
    }
};

TEST(SettingsControlsView, TheArrangementSwitchTranslatesItsTooltipWhole) {
    KitRig rig;
    SentenceTranslator translator;
    QCoreApplication::installTranslator(&translator);
    struct Case {
        bool gridShown;
        const char* listHelp;
        const char* shown;
    };
    const Case cases[] = {
        {true, "Switch to compact view", "Kompaktansicht"},
        {true, nullptr, "Listenansicht"},
        {false, "Switch to compact view", "Rasteransicht"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        QToolButton button;
        // A null listHelp stands for leaving the argument out, which tests the default sentence:
        // with the grid shown it is "Switch to list view", hence "Listenansicht".
        if (c.listHelp) {
            showViewStyleSwitch(*rig.styler, &button, c.gridShown, c.listHelp);
        } else {
            showViewStyleSwitch(*rig.styler, &button, c.gridShown);
        }
        EXPECT_EQ(button.toolTip(), c.shown);
        EXPECT_EQ(button.accessibleName(), c.shown);
    }
    // The application object is shared, so a translator left installed would change the texts
    // other tests see.
    QCoreApplication::removeTranslator(&translator);
}

TEST(SettingsControlsView, CommandIsTheSuperKey) {
    // Shift is held as well, to show that the command bit is found among other modifiers; Control
    // alone must not set it.
    EXPECT_NE(heldModifierFlags(Qt::MetaModifier | Qt::ShiftModifier) & modifier::command, 0u);
    EXPECT_EQ(heldModifierFlags(Qt::ControlModifier) & modifier::command, 0u);
}

}  // namespace
}  // namespace quorvale
