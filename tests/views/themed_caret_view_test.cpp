// The accent caret sits on the focused field of its window, any field there,
// and its timer goes with its host.
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "kit_rig.h"
#include "ui/views/themed_caret_view.h"

namespace quorvale {
namespace {

TEST(ThemedCaretView, FollowsTheFocusedFieldAndStopsWithItsHost) {
    testing::KitRig rig;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    auto* button = new QPushButton("OK", &window);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(button);
    auto* caret = new ThemedCaret(*rig.styler, rig.appearance, rig.scheduler, first);
    window.show();
    window.activateWindow();

    second->setFocus();
    rig.scheduler.advance(CaretPresenter::tickSeconds);
    ASSERT_NE(caret->bar(), nullptr);
    EXPECT_EQ(caret->bar()->parentWidget(), second);
    EXPECT_FALSE(caret->bar()->isHidden());

    button->setFocus();
    rig.scheduler.advance(CaretPresenter::tickSeconds);
    EXPECT_TRUE(caret->bar()->isHidden());

    delete first;
    rig.scheduler.advance(1.0);
    SUCCEED();
}

}  // namespace
}  // namespace quorvale
