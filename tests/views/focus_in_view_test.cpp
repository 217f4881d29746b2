// Tab and Shift+Tab round every window the program keeps and every settings page: wherever the keyboard goes, the control it lands on is in sight.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ui/views/settings_controls.h"
#include "views/fixtures/gallery.h"
#include "views/fixtures/settings_window_samples.h"
#include "views/fixtures/view_rig.h"

namespace quorvale::testing {
namespace {

std::string describeControl(QWidget* widget) {
    if (widget == nullptr) return "nothing";
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    const QString name = accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
    return std::string(widget->metaObject()->className()) + " \"" + name.toStdString() + "\"";
}

// "(x, y) w×h", in logical pixels.
std::string rectText(const QRect& rect) {
    return "(" + std::to_string(rect.x()) + ", " + std::to_string(rect.y()) + ") " + std::to_string(rect.width()) +
           "\u00D7" + std::to_string(rect.height());
}

// Whether `part` (in `frame`'s coordinates) shows within `frame`'s rectangle:
// whole, or, where it is larger, across all of it.
bool showsWithin(const QRect& part, const QWidget& frame) {
    const QRect visible = part.intersected(frame.rect());
    return visible.width() >= std::min(part.width(), frame.width()) &&
           visible.height() >= std::min(part.height(), frame.height());
}

// What hides `control` from sight: the viewport of a scroll area around it,
// or its window's edge, that it lies outside of. Empty when it is in sight.
std::string whereHidden(QWidget* control) {
    QWidget* window = control->window();
    for (QWidget* above = control->parentWidget(); above != nullptr && above != window;
         above = above->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(above);
        if (area == nullptr || !area->viewport()->isAncestorOf(control)) continue;
        const QRect inViewport(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
        if (!showsWithin(inViewport, *area->viewport())) {
            return "outside the viewport of " + describeControl(area) + ": " + rectText(inViewport) + " of " +
                   rectText(area->viewport()->rect());
        }
    }
    const QRect inWindow(control->mapTo(window, QPoint(0, 0)), control->size());
    if (!showsWithin(inWindow, *window)) {
        return "outside its window: " + rectText(inWindow) + " of " + rectText(window->rect());
    }
    return {};
}

// A window of the program, or the settings window on one of its pages, by
// its gallery sample: at its size, with the sample's items.
struct KeptWindow {
    std::string sample;
    friend void PrintTo(const KeptWindow& window, std::ostream* out) { *out << window.sample; }
};

// Every settings page in the settings window, the pages that have a second
// arrangement in it (grid or list), each secondary window and form, the
// palette and the sheets, with lists long enough to scroll where they have
// lists. The follow banner, the menus and the overlays take no focus.
std::vector<KeptWindow> everyKeptWindow() {
    std::vector<KeptWindow> windows;
    for (const std::string& page : everySettingsPage()) windows.push_back({"settings-window-" + page});
    for (const char* sample : {
             "snaps-grid",
             "workspaces-page-grid",
             "layouts-list",
             "themes-compact",
             "spaces-grouped",
             "workspace-manager",
             "workspace-editor-many",
             "workspace-editor-edit",
             "space-form-add",
             "space-form-edit",
             "layout-builder-new",
             "layout-builder-three-panes",
             "import-theme-preview",
             "about",
             "onboarding-welcome",
             "onboarding-workspaces",
             "palette-all",
             "excluded-apps-many",
             "import-preview-commands",
             "layouts-group-sheet",
         }) {
        windows.push_back({sample});
    }
    return windows;
}

struct FocusInViewTest : ::testing::TestWithParam<KeptWindow> {
    // Presses `key` where the focus is, as Qt delivers it, and lets what it
    // set off run: what is on screen once the turn is over.
    static QWidget* press(int key, Qt::KeyboardModifiers modifiers) {
        QWidget* from = QApplication::focusWidget();
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(from, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(QApplication::focusWidget(), &up);
        QApplication::processEvents();
        return QApplication::focusWidget();
    }

    // Goes round the window by `key` twice, from wherever the focus is, and
    // says each stop that was out of sight. The second round comes back into
    // each scrolling page from outside it (a sidebar, a footer), with the
    // page left scrolled to the far end by the first.
    static void goRoundTwice(QWidget* window, int key, Qt::KeyboardModifiers modifiers, const char* keyName) {
        QWidget* first = nullptr;
        int rounds = 0;
        for (int step = 0; step < 400 && rounds < 2; ++step) {
            QWidget* now = press(key, modifiers);
            ASSERT_NE(now, nullptr) << keyName << " left nothing with the focus";
            ASSERT_EQ(now->window(), window) << keyName << " went to another window: " << describeControl(now);
            if (first == nullptr) {
                first = now;
            } else if (now == first) {
                ++rounds;
            }
            const std::string hidden = whereHidden(now);
            EXPECT_TRUE(hidden.empty())
                << keyName << " step " << step + 1 << " landed on " << describeControl(now) << ", " << hidden;
        }
    }

    ViewRig rig;
};

TEST_P(FocusInViewTest, EveryControlTabAndShiftTabReachComesIntoSight) {
    rig.appearance.setReduceMotion(true);
    const GallerySample* sample = findGallerySample(GetParam().sample);
    ASSERT_NE(sample, nullptr) << "no sample " << GetParam().sample;
    std::unique_ptr<QWidget> window = sample->make(rig);
    window->show();
    window->activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(window->isActiveWindow());
    if (QApplication::focusWidget() == nullptr) window->setFocus(Qt::TabFocusReason);
    goRoundTwice(window.get(), Qt::Key_Tab, Qt::NoModifier, "Tab");
    goRoundTwice(window.get(), Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab");
}

INSTANTIATE_TEST_SUITE_P(EveryKeptWindow, FocusInViewTest, ::testing::ValuesIn(everyKeptWindow()),
                         [](const ::testing::TestParamInfo<KeptWindow>& param) {
                             std::string name = param.param.sample;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// A click lands where the control shows: scrolling it whole into view as the
// button goes down would move it from under the pointer, and the release,
// landing elsewhere, would leave it unclicked.
TEST(FocusInViewClickTest, ASwitchHalfOutOfSightTakesAClickWhereItShows) {
    ViewRig rig;
    rig.appearance.setReduceMotion(true);
    std::unique_ptr<QWidget> window = findGallerySample("settings-window-general")->make(rig);
    window->show();
    window->activateWindow();
    QApplication::processEvents();
    QScrollArea* area = nullptr;
    for (QScrollArea* candidate : window->findChildren<QScrollArea*>()) {
        if (candidate->isVisible() && (area == nullptr || candidate->height() > area->height())) area = candidate;
    }
    ASSERT_NE(area, nullptr);
    // The page's last switch, far below its top.
    QAbstractButton* control = nullptr;
    for (QWidget* widget : area->widget()->findChildren<QWidget*>()) {
        auto* kitSwitch = dynamic_cast<KitSwitch*>(widget);
        if (kitSwitch == nullptr || !kitSwitch->isVisible()) continue;
        if (control == nullptr ||
            widget->mapTo(area->widget(), QPoint(0, 0)).y() > control->mapTo(area->widget(), QPoint(0, 0)).y()) {
            control = kitSwitch;
        }
    }
    ASSERT_NE(control, nullptr);
    // Its upper half shows at the bottom of the page.
    const int top = control->mapTo(area->widget(), QPoint(0, 0)).y();
    area->verticalScrollBar()->setValue(top + control->height() / 2 - area->viewport()->height());
    const int scrolled = area->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    const bool wasOn = control->isChecked();

    // Pressed and let go as the window hears it, a little into the part
    // that shows.
    const QPoint at(control->width() / 2, control->height() / 4);
    QWindow* handle = window->windowHandle();
    const QPointF local = control->mapTo(window.get(), at);
    const QPointF global = control->mapToGlobal(at);
    QMouseEvent down(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &up);
    QApplication::processEvents();

    EXPECT_EQ(QApplication::focusWidget(), control);
    EXPECT_NE(control->isChecked(), wasOn) << "the click did not reach the switch";
    EXPECT_EQ(area->verticalScrollBar()->value(), scrolled);
}

}  // namespace
}  // namespace quorvale::testing
