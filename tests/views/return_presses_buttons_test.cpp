// Return and Enter press the focused button in any window, once, and leave switches, disabled buttons and a dialog's own default handling alone.
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>

#include "ui/views/settings_controls.h"
#include "views/kit_rig.h"

namespace quorvale::testing {
namespace {

// A key as Qt delivers it: to the window, which hands it to the focused widget.
void deliverReturnKey(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                        bool autoRepeat = false) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(window->windowHandle(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(window->windowHandle(), &release);
    QApplication::processEvents();
}

struct ReturnPressesButtonsTest : ::testing::Test {
    ViewRig rig;

    // Shows `window` with `button` focused; counts the button's clicks.
    int* focus(QWidget& window, QAbstractButton* button) {
        window.show();
        window.activateWindow();
        button->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        auto* clicks = new int(0);
        owned.emplace_back(clicks);
        QObject::connect(button, &QAbstractButton::clicked, button, [clicks] { ++*clicks; });
        return clicks;
    }
    std::vector<std::unique_ptr<int>> owned;
};

TEST_F(ReturnPressesButtonsTest, ReturnAndEnterPressTheFocusedButtonOfAPlainWindowOnceEvenWhenHeld) {
    QWidget window;
    auto* line = new QHBoxLayout(&window);
    auto* push = new QPushButton("Push", &window);
    auto* tool = new QToolButton(&window);
    tool->setFocusPolicy(Qt::TabFocus);
    line->addWidget(push);
    line->addWidget(tool);
    int* pushes = focus(window, push);
    ASSERT_EQ(QApplication::focusWidget(), push);
    deliverReturnKey(&window, Qt::Key_Return);
    deliverReturnKey(&window, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(*pushes, 2);
    deliverReturnKey(&window, Qt::Key_Return, Qt::NoModifier, true);
    EXPECT_EQ(*pushes, 2) << "a held key presses once";
    deliverReturnKey(&window, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(*pushes, 2) << "Ctrl+Return is not Return";

    int* tools = focus(window, tool);
    deliverReturnKey(&window, Qt::Key_Return);
    EXPECT_EQ(*tools, 1);
    EXPECT_EQ(*pushes, 2);
}

TEST_F(ReturnPressesButtonsTest, ASwitchADisabledButtonAndADialogsDefaultButtonKeepTheirOwnWays) {
    QWidget window;
    auto* line = new QHBoxLayout(&window);
    bool on = false;
    auto* toggle = new KitSwitch(*rig.styler, &window);
    QObject::connect(toggle, &QAbstractButton::toggled, toggle, [&on](bool checked) { on = checked; });
    line->addWidget(toggle);
    focus(window, toggle);
    ASSERT_EQ(QApplication::focusWidget(), toggle);
    deliverReturnKey(&window, Qt::Key_Return);
    EXPECT_FALSE(on) << "Space toggles a switch; Return is the form's";

    auto* off = new QPushButton("Off", &window);
    line->addWidget(off);
    int* offClicks = focus(window, off);
    off->setEnabled(false);
    deliverReturnKey(&window, Qt::Key_Return);
    EXPECT_EQ(*offClicks, 0);

    // Qt presses a dialog's default button itself: once, not twice.
    QDialog dialog;
    auto* buttons = new QHBoxLayout(&dialog);
    auto* cancel = new QPushButton("Cancel", &dialog);
    auto* confirm = new QPushButton("OK", &dialog);
    cancel->setAutoDefault(false);
    confirm->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    int* confirms = focus(dialog, confirm);
    deliverReturnKey(&dialog, Qt::Key_Return);
    EXPECT_EQ(*confirms, 1);
    // A button a dialog keeps from being its default is pressed where it has the focus.
    int* cancels = focus(dialog, cancel);
    deliverReturnKey(&dialog, Qt::Key_Return);
    EXPECT_EQ(*cancels, 1);
    EXPECT_EQ(*confirms, 1);
}

}  // namespace
}  // namespace quorvale::testing
