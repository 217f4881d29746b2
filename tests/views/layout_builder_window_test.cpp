// The builder window's wiring: typing enables saving, Return saves and closes, Escape cancels, Add Pane adds, the hint shows a refusal, the controls go before the form.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "builder/views/layout_builder_canvas_view.h"
#include "builder/views/layout_builder_window.h"
#include "views/fixtures/layout_builder_samples.h"
#include "ui/views/settings_controls.h"
#include "views/kit_rig.h"

namespace quorvale::testing {
namespace {

struct LayoutBuilderWindowTest : ::testing::Test {
    ViewRig view;

    // The window dismissal closes on a later turn of the form's main queue.
    static void runQueue(LayoutBuilderSample& sample) { sample.rig.scheduler().runUntilIdle(); }
};

TEST_F(LayoutBuilderWindowTest, TypingANameEnablesSavingAndReturnSavesAndCloses) {
    LayoutBuilderSample sample(view);
    sample.show();
    LayoutBuilderWindow& window = sample.window();
    EXPECT_EQ(sample.windowTitle(), "New Layout");
    EXPECT_EQ(window.saveButton()->text(), "Save Layout");
    EXPECT_FALSE(window.saveButton()->isEnabled());

    typeText(window.nameField(), "  ");
    EXPECT_FALSE(window.saveButton()->isEnabled());
    typeText(window.nameField(), "Desk");
    EXPECT_EQ(*sample.form().name, "  Desk");
    EXPECT_TRUE(window.saveButton()->isEnabled());

    pressKey(window.nameField(), Qt::Key_Return);
    ASSERT_EQ(sample.rig.layouts.layouts->size(), 1u);
    EXPECT_EQ(sample.rig.layouts.layouts->front().name, "Desk");
    runQueue(sample);
    EXPECT_FALSE(sample.isVisible());
}

TEST_F(LayoutBuilderWindowTest, ReturnDoesNothingWhileTheNameIsEmptyAndEscapeCancels) {
    LayoutBuilderSample sample(view);
    sample.show();
    pressKey(sample.window().nameField(), Qt::Key_Return);
    runQueue(sample);
    EXPECT_TRUE(sample.isVisible());

    pressKey(sample.window().nameField(), Qt::Key_Escape);
    runQueue(sample);
    EXPECT_FALSE(sample.isVisible());
    EXPECT_TRUE(sample.rig.layouts.layouts->empty());
}

TEST_F(LayoutBuilderWindowTest, AddPaneAddsAPaneUntilThereAreSix) {
    LayoutBuilderSample sample(view);
    LayoutBuilderWindow& window = sample.window();
    EXPECT_EQ(window.paneCountLabel()->text(), "1 pane");
    EXPECT_EQ(window.addPaneButton()->focusPolicy(), Qt::NoFocus);
    for (int i = 0; i < 5; ++i) window.addPaneButton()->click();
    EXPECT_EQ(sample.form().panes->size(), 6u);
    EXPECT_EQ(window.paneCountLabel()->text(), "6 panes");
    EXPECT_FALSE(window.addPaneButton()->isEnabled());
}

TEST_F(LayoutBuilderWindowTest, ARefusedNameShowsInTheHintUntilTheNextKeystroke) {
    LayoutBuilderSample sample(view);
    sample.rig.addLayout("Desk");
    sample.show();
    LayoutBuilderWindow& window = sample.window();
    typeText(window.nameField(), "desk");
    window.saveButton()->click();
    EXPECT_EQ(window.hintLabel()->text(), "A layout with this name already exists.");
    EXPECT_EQ(window.hintLabel()->maximumWidth(), QWIDGETSIZE_MAX) << "the error runs the column's whole width";
    EXPECT_TRUE(sample.isVisible());
    typeText(window.nameField(), "2");
    EXPECT_EQ(window.hintLabel()->text(), LayoutBuilderForm::nameHint);
}

TEST_F(LayoutBuilderWindowTest, ThePickerShowsTheSpacesAndWritesTheChoice) {
    LayoutBuilderSample sample(view);
    const WorkspaceSpace work = sample.rig.spaces->addSpace("Work");
    QComboBox* picker = sample.window().spacePicker();
    ASSERT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->itemText(0), "Global");
    EXPECT_EQ(picker->itemText(1), "Work");
    picker->setCurrentIndex(1);
    emit picker->activated(1);
    EXPECT_EQ(*sample.form().selectedSpaceId, work.id);
}

TEST_F(LayoutBuilderWindowTest, TheControlsBoundToTheFormGoBeforeTheFormWhenTheWindowHoldsItAlone) {
    LayoutBuilderSample sample(view);
    auto form = std::make_shared<LayoutBuilderForm>(sample.rig.parts(), std::nullopt);
    const std::weak_ptr<LayoutBuilderForm> watched = form;
    auto* window = new LayoutBuilderWindow(
        *view.styler, *sample.colors, std::move(form),
        chordwell::ChordwellServices{*view.styler, sample.rig.registry, sample.rig.notifications()});
    std::vector<std::string> goneAfterTheForm;
    const auto watch = [&](QObject* control, const char* name) {
        QObject::connect(control, &QObject::destroyed, [&goneAfterTheForm, &watched, name] {
            if (watched.expired()) goneAfterTheForm.push_back(name);
        });
    };
    watch(window->canvas(), "canvas");
    watch(window->applyToAllDisplaysRow(), "switch");
    delete window;
    EXPECT_TRUE(watched.expired());
    EXPECT_TRUE(goneAfterTheForm.empty()) << goneAfterTheForm.front();
}

}  // namespace
}  // namespace quorvale::testing
