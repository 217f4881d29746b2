// Every page of the settings window by keyboard alone and as assistive technologies meet it: Tab reaches every
// control, each recorder is a button named after its item with its refusal as its description, the focus stays with
// the recorder that recorded, a row's "⋮" opens by Space, and the arrows walk the sidebar.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QVariantAnimation>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/keysyms.h"
#include "settings/views/settings_window_view.h"
#include "settings/views/sidebar.h"
#include "shortcuts/chordwell/views/chordwell_view.h"
#include "themes/views/theme_cards.h"
#include "ui/views/settings_controls.h"
#include "views/fixtures/settings_window_samples.h"
#include "views/kit_rig.h"

namespace quorvale::testing {
namespace {

using chordwell::ChordwellView;

// A key as Qt delivers it, and what it set off.
void type(QWidget* in, int key, Keysym keysym, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The key is given both as a Qt key and as a keysym, and the two must name the same key.
    // Pending events are run before returning, so callers can check the outcome at once.
    pressKeyInWindow(in, key, keysym, modifiers);
    QApplication::processEvents();
}

// Asks the accessibility interface rather than the widget's own property, so it also finds names
// that Qt derives, such as a button's text. A null widget or one without an interface gives an
// empty string.
QString accessibleName(QWidget* widget) {
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(widget);
    return shown != nullptr ? shown->text(QAccessible::Name) : QString();
}

// Accepts null because the focus may be nowhere when a check fails. For a recorder the class name
// is that of a base class, so the accessible name is what tells it apart.
std::string describe(QWidget* widget) {
    if (widget == nullptr) return "nothing";
    return std::string(widget->metaObject()->className()) + " \"" + accessibleName(widget).toStdString() + "\"";
}

struct SettingsKeyboardTest : ::testing::Test {
    SettingsKeyboardTest() {
        rig.appearance.setReduceMotion(true);
        window = settingsWindowWithEveryPage(rig);
        window->show();
        window->activateWindow();
        QApplication::processEvents();
    }
    // The window is built on the rig and must go before it. The members' order, with the rig
    // declared first, gives the same guarantee.
    ~SettingsKeyboardTest() override { window.reset(); }

    // Selects through the presenter, without a click. Use the page returned here until the next
    // switch only, since a switch replaces the current page.
    QWidget* showPage(const std::string& id) {
        window->presenter().selectTab(id);
        // Setting the animation to its full duration ends the switch at once, without waiting for
        // real time; with no transition running there is nothing to finish.
        if (QVariantAnimation* switching = window->pageTransition()) switching->setCurrentTime(switching->duration());
        QApplication::processEvents();
        return window->currentPage();
    }
    std::vector<ChordwellView*> recorders(QWidget* page) const {
        std::vector<ChordwellView*> shown;
        // The recorder has no meta-object of its own: it is told by its type.
        for (QWidget* widget : page->findChildren<QWidget*>()) {
            auto* recorder = dynamic_cast<ChordwellView*>(widget);
            if (recorder != nullptr && recorder->isVisibleTo(window.get())) shown.push_back(recorder);
        }
        return shown;
    }
    // What the keyboard must reach: the buttons, cards, recorders, menus and
    // fields shown and usable now.
    std::vector<QWidget*> controls() const {
        std::vector<QWidget*> wanted;
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            // Widgets that are windows of their own, such as menus, are not part of this window's
            // Tab order, and Tab passes over hidden and disabled ones.
            if (widget->isWindow() || !widget->isVisibleTo(window.get()) || !widget->isEnabled()) continue;
            // A scroll bar is also a QAbstractSlider, so it is taken out by name; other sliders
            // must be reachable.
            if (qobject_cast<QAbstractButton*>(widget) != nullptr || dynamic_cast<ChordwellView*>(widget) != nullptr ||
                qobject_cast<QComboBox*>(widget) != nullptr || qobject_cast<QLineEdit*>(widget) != nullptr ||
                (qobject_cast<QAbstractSlider*>(widget) != nullptr && qobject_cast<QScrollBar*>(widget) == nullptr)) {
                wanted.push_back(widget);
            }
        }
        return wanted;
    }
    // Where Tab goes from `start` until it comes back there (or stops going
    // anywhere), in order.
    std::vector<QWidget*> tabRound(QWidget* start) {
        start->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        std::vector<QWidget*> visited;
        // The limit ends the walk if Tab falls into a ring that never comes back to `start`.
        for (int step = 0; step < 500; ++step) {
            QWidget* from = QApplication::focusWidget();
            if (from == nullptr) break;
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(from, &tab);
            QApplication::processEvents();
            QWidget* to = QApplication::focusWidget();
            // The start itself is never listed, and a Tab that moves nothing ends the walk. If the
            // focus is lost, a null entry is recorded and the next step stops; the caller's name
            // check then fails on it.
            if (to == start || to == from) break;
            visited.push_back(to);
        }
        return visited;
    }

    ViewRig rig;
    std::unique_ptr<SettingsWindowView> window;
};

// Each walk starts at the page's own sidebar entry, so it must take in the other entries as well
// as the page's controls. The check runs both ways: every wanted control is reached, and every
// stop has a name.
TEST_F(SettingsKeyboardTest, TabReachesEveryControlOfEveryPageAndEachStopIsNamed) {
    for (const std::string& id : everySettingsPage()) {
        SCOPED_TRACE(id);
        showPage(id);
        SidebarButton* entry = window->sidebar()->button(id);
        ASSERT_NE(entry, nullptr);
        const std::vector<QWidget*> visited = tabRound(entry);
        const std::set<QWidget*> reached(visited.begin(), visited.end());
        for (QWidget* control : controls()) {
            // tabRound leaves its starting widget out, so the entry would be reported as missed.
            if (control == entry) continue;
            EXPECT_TRUE(reached.count(control) > 0) << "Tab never reached " << describe(control);
        }
        for (QWidget* stop : visited) {
            // Scroll areas take the Tab focus by default in Qt, which would add a stop where there
            // is nothing to operate.
            EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(stop), nullptr) << "Tab stopped on " << describe(stop);
            EXPECT_FALSE(accessibleName(stop).isEmpty()) << "an unnamed stop: " << describe(stop);
        }
    }
}

TEST_F(SettingsKeyboardTest, EachRecorderIsAButtonNamedAfterItsItemWithItsRefusalAsItsDescription) {
    // Collected over all pages and checked after the loop, so it does not matter which page shows
    // an item.
    std::set<std::string> names;
    for (const std::string& id : everySettingsPage()) {
        SCOPED_TRACE(id);
        QWidget* page = showPage(id);
        for (ChordwellView* recorder : recorders(page)) {
            QAccessibleInterface* button = QAccessible::queryAccessibleInterface(recorder);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->role(), QAccessible::Button);
            ASSERT_NE(button->actionInterface(), nullptr);
            EXPECT_TRUE(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
            const std::string name = button->text(QAccessible::Name).toStdString();
            EXPECT_NE(name, ChordwellView::accessibleNameText) << "a recorder named after nothing";
            // " shortcut" is 9 characters long, so the size check demands an item's name before
            // it: "Mail shortcut" passes, " shortcut" alone does not.
            EXPECT_TRUE(name.ends_with(" shortcut") && name.size() > 9) << name;
            names.insert(name);
        }
        const std::vector<ChordwellView*> shown = recorders(page);
        if (shown.empty()) continue;
        // A key the recorder refuses: its description says so while it
        // stands, and goes back to the combination after.
        ChordwellView* first = shown.front();
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(first);
        // Recording is started through the accessible press action, as a screen reader would do
        // it, not by a key or the mouse.
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        ASSERT_TRUE(first->controller().isRecording.get());
        // A plain A has no modifier and is refused; the refusal must be readable in the
        // description while it stands.
        type(first, Qt::Key_A, 'a');
        EXPECT_EQ(button->text(QAccessible::Description), "A: Add Ctrl, Alt or Super");
        type(first, Qt::Key_Escape, ks::escape);
        EXPECT_EQ(button->text(QAccessible::Description), first->accessibleValue());
    }
    for (const char* item : {"Coding", "Mail and Calendar", "Evening Reading", "Side by Side", "Office", "Home"}) {
        EXPECT_TRUE(names.count(std::string(item) + " shortcut") > 0) << "no recorder is named after " << item;
    }
}

TEST_F(SettingsKeyboardTest, AfterARecordingTheFocusStaysOnTheRecorderThatRecordedAndReturnArmsNone) {
    // Counts only the pages that have a recorder, since the others are skipped before it is
    // raised. It must stay below 9, or the key would run past the digit '9'.
    int digit = 0;
    for (const std::string& id : everySettingsPage()) {
        SCOPED_TRACE(id);
        QWidget* page = showPage(id);
        const std::vector<ChordwellView*> shown = recorders(page);
        if (shown.empty()) continue;
        ChordwellView* used = shown.front();
        // The name is copied because the recording may replace the row; the focus is compared by
        // shortcut name below, so a rebuilt recorder counts as the same one.
        const ShortcutName name = used->controller().name();
        used->setFocus(Qt::TabFocusReason);
        type(used, Qt::Key_Return, ks::returnKey);
        ASSERT_TRUE(used->controller().isRecording.get()) << "Return did not start recording";
        // Ctrl+Alt+Shift and a digit of its own on each page.
        const Keysym key = '1' + digit++;
        // The Qt key and the keysym move together: on the third page with a recorder, key is '3'
        // and the Qt key is Qt::Key_3.
        type(used, Qt::Key_1 + (key - '1'), key, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);

        auto* focused = dynamic_cast<ChordwellView*>(QApplication::focusWidget());
        ASSERT_NE(focused, nullptr) << "the focus went to " << describe(QApplication::focusWidget());
        EXPECT_EQ(focused->controller().name(), name) << "the focus went to " << describe(focused);
        EXPECT_FALSE(focused->controller().isRecording.get());

        type(focused, Qt::Key_Return, ks::returnKey);
        // The recorders are looked up again from the current page, not taken from `shown`, whose
        // pointers may be out of date after the recording.
        for (ChordwellView* recorder : recorders(window->currentPage())) {
            EXPECT_FALSE(recorder->controller().isRecording.get()) << "Return armed " << describe(recorder);
        }
    }
}

TEST_F(SettingsKeyboardTest, SpaceOnARowsMoreActionsOpensItsMenu) {
    QWidget* page = showPage("workspaces");
    EllipsisMenuButton* more = nullptr;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        // Keeps the first button found; once it is set, the rest of the loop changes nothing.
        if (more == nullptr) more = dynamic_cast<EllipsisMenuButton*>(widget);
    }
    ASSERT_NE(more, nullptr);
    more->setFocus(Qt::TabFocusReason);
    QStringList offered;
    // The menu runs a loop of its own: it is read and closed from inside.
    QTimer::singleShot(0, more, [&offered] {
        auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // If no menu opened, `offered` stays empty and the comparison at the end fails.
        if (open == nullptr) return;
        for (QAction* action : open->actions()) {
            if (!action->isSeparator()) offered.push_back(action->text());
        }
        // Closing the menu ends its loop; without it the key press below would not return.
        open->close();
    });
    // The timer has to be set before this, because control comes back only after the menu has
    // closed.
    pressKey(more, Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(offered, (QStringList{"Edit", "Clone", "Delete"}));
}

TEST_F(SettingsKeyboardTest, UpAndDownWalkTheSidebarAndReturnSelects) {
    showPage(SettingsWindow::generalPage);
    const std::vector<SidebarButton*>& entries = window->sidebar()->buttons();
    // The steps below use entries 0 to 2, so a shorter sidebar must stop the test here.
    ASSERT_GE(entries.size(), 3u);
    entries[0]->setFocus(Qt::TabFocusReason);
    // Up on the first entry stays there; the walk does not wrap round to the last.
    pressKey(entries[0], Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), entries[0]) << "Up left the first entry";
    pressKey(entries[0], Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), entries[1]);
    pressKey(entries[1], Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), entries[2]);
    pressKey(entries[2], Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), entries[1]);
    // Focus and selection are separate: the focus is on entry 1 after the arrows, yet General is
    // still the page shown until Return is pressed.
    EXPECT_EQ(*window->presenter().selectedTab, SettingsWindow::generalPage) << "moving the focus chose a page";
    pressKey(entries[1], Qt::Key_Return);
    EXPECT_EQ(*window->presenter().selectedTab, entries[1]->page().id);
}

}  // namespace
}  // namespace quorvale::testing
