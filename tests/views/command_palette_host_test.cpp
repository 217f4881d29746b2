// Tests of the palette's window: show toggles, a hidden palette comes back as it was, a closed one starts afresh, pop
// in/out, and a click beside the program's windows hides it.
#include "palette/views/command_palette_host.h"

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QMessageBox>
#include <QPointer>

#include <algorithm>
#include <cstdint>
#include <vector>
#include <QLineEdit>

#include "platform/notification_names.h"
#include "platform/sim/sim_attention_watch.h"
#include "views/fixtures/palette_samples.h"

namespace quorvale {
namespace {

using testing::PaletteRig;
using testing::ViewRig;

// The host is declared after the rig, the palette and the attention watch, so it is destroyed
// before them. It holds references and callbacks into all three.
struct CommandPaletteHostTest : ::testing::Test {
    ViewRig rig;
    PaletteRig palette;
    sim::SimAttentionWatch attention;
    std::unique_ptr<CommandPaletteHost> host;

    void SetUp() override {
        // The host takes the colour service by reference, so the rig makes it first and keeps it.
        ThemeColorService& colors = rig.makeColors();
        host = std::make_unique<CommandPaletteHost>(CommandPaletteHostParts{
            .services = [this] { return palette.services(); },
            .styler = *rig.styler,
            .colors = colors,
            .logger = palette.log().service(),
            .showSettings = [this] { ++settingsShown; },
            .openEditor = [this](PaletteExternalAction) { ++editorsOpened; },
            .checkForUpdates = {},
            .quit = {},
            .attention = &attention,
        });
    }
    void settle() { QApplication::processEvents(); }
    // Runs the deferred deletions as well, which processEvents leaves alone.
    void settleDeletions() {
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Counts the log lines that contain the text. The log tells apart paths that end in the same
    // visible state, such as one close and two.
    int logged(const std::string& text) {
        const auto& lines = palette.log().lines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }
    // Sets the animation's time directly, so that each stage can be looked at without waiting. The
    // assertion leaves only this helper; the calling test goes on.
    static void jumpTo(QAbstractAnimation* animation, int milliseconds) {
        ASSERT_NE(animation, nullptr);
        animation->setCurrentTime(milliseconds);
    }
    // Sends the event Qt would deliver on a loss of focus, so no window manager has to take part.
    static void deactivate(QWidget* window) {
        QEvent event(QEvent::WindowDeactivate);
        QApplication::sendEvent(window, &event);
    }
    // A point over no window of the program, beside the palette.
    QPoint besideThePalette() const { return host->window()->geometry().topLeft() - QPoint(20, 20); }
    // A click there, which the desktop tells of as one beside the palette.
    void clickBeside() {
        // The pointer is moved before the watch reports, because the report carries no position
        // and the host judges the click by where the pointer is.
        QCursor::setPos(besideThePalette());
        attention.leave(host->window()->winId(), AttentionDeparture::clickOutside);
    }
    std::vector<std::uint64_t> watched() const { return attention.watchedWindows(); }
    int settingsShown = 0;
    int editorsOpened = 0;
};

// Closing by the toggle drops the state, unlike closeCommandPalette(false), so the text typed
// before it must not return.
TEST_F(CommandPaletteHostTest, TheShowRequestTogglesAndTheThirdBuildsAFreshPalette) {
    host->showCommandPalette();
    ASSERT_TRUE(host->isVisible());
    host->palette()->setSearchText("half");
    host->showCommandPalette();
    settle();
    EXPECT_FALSE(host->isVisible());
    EXPECT_EQ(host->palette(), nullptr);
    host->showCommandPalette();
    ASSERT_NE(host->palette(), nullptr);
    EXPECT_EQ(host->palette()->state->searchText, "");
}

TEST_F(CommandPaletteHostTest, AHiddenPaletteComesBackAsItWasWithItsPreviousApplication) {
    host->showCommandPalette();
    CommandPalette* first = host->palette();
    first->setSearchText("left");
    // Moves the selection from the first row to the second, index 1, giving a second piece of
    // state that has to survive.
    first->navigateDown();
    host->closeCommandPalette(false);
    EXPECT_FALSE(host->isVisible());
    host->showCommandPalette();
    settle();
    EXPECT_EQ(host->palette(), first);
    EXPECT_EQ(first->state->searchText, "left");
    EXPECT_EQ(first->state->selectedIndex, 1);
    const auto& lines = palette.log().lines();
    // Only a newly built window logs this text. A count of one shows that the second request
    // brought back the kept window.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("window shown") != std::string::npos; }),
              1);
}

TEST_F(CommandPaletteHostTest, OpeningTheSettingsClosesThePaletteFirst) {
    host->showCommandPalette();
    host->palette()->openSettings();
    // At once, not when the window has faded.
    EXPECT_EQ(host->palette(), nullptr);
    EXPECT_EQ(settingsShown, 1);
    // Runs the fade to its end and deletes what is left of the window, to show that neither calls
    // the settings a second time.
    jumpTo(host->popOutMotion(), 180);
    settleDeletions();
    EXPECT_EQ(settingsShown, 1);
}

TEST_F(CommandPaletteHostTest, TheWindowPopsInWhenBuiltAndWhenShownAgain) {
    // The first round builds the window and the second shows the kept one again, and both must go
    // through the same motion.
    for (const bool rebuilt : {true, false}) {
        SCOPED_TRACE(rebuilt ? "built" : "shown again");
        host->showCommandPalette();
        QWidget* window = host->window();
        ASSERT_NE(window, nullptr);
        QAbstractAnimation* pop = host->popInMotion();
        ASSERT_NE(pop, nullptr);
        EXPECT_EQ(pop->duration(), 250);
        // Goes back to the start explicitly, since some time may have passed since the motion
        // began.
        jumpTo(pop, 0);
        EXPECT_TRUE(window->isVisible());
        EXPECT_LT(window->windowOpacity(), 0.05);
        jumpTo(pop, 250);
        EXPECT_DOUBLE_EQ(window->windowOpacity(), 1);
        EXPECT_EQ(window->size(), QSize(CommandPaletteView::panelWidth, CommandPaletteView::panelHeight));
        // Hidden with its state kept, to be shown again in the next round.
        host->closeCommandPalette(false);
        jumpTo(host->popOutMotion(), 180);
        EXPECT_FALSE(window->isVisible());
    }
}

TEST_F(CommandPaletteHostTest, AClosedPaletteIsGoneAtOnceWhileItsWindowShrinksAndFades) {
    host->showCommandPalette();
    jumpTo(host->popInMotion(), 250);
    // A QPointer turns null when its widget is deleted, which is how the end of the test can tell
    // that the window is really gone.
    const QPointer<QWidget> window = host->window();
    const QRect frame = window->geometry();
    // Taken before the close, because the palette behind the window no longer exists once the fade
    // begins.
    const QImage look = window->grab().toImage();
    host->showCommandPalette();
    EXPECT_FALSE(host->isVisible());
    EXPECT_EQ(host->palette(), nullptr);
    EXPECT_EQ(host->window(), nullptr);
    // The host gives the window up at once and only keeps it on the list of fading ones, so that a
    // new palette can be built meanwhile.
    ASSERT_EQ(host->fadingWindows(), std::vector<QWidget*>{window.data()});

    QAbstractAnimation* fade = host->popOutMotion();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration(), 180);
    // What fades is a picture of the palette as it was.
    jumpTo(fade, 0);
    EXPECT_EQ(window->grab().toImage(), look);
    jumpTo(fade, 90);
    EXPECT_TRUE(window->isVisible());
    EXPECT_GT(window->windowOpacity(), 0.05);
    EXPECT_LT(window->windowOpacity(), 0.95);
    EXPECT_LT(window->width(), frame.width());
    // Shrinking happens around the centre. One pixel of play allows for sizes and positions being
    // whole numbers.
    EXPECT_NEAR(window->geometry().center().x(), frame.center().x(), 1);
    jumpTo(fade, 180);
    EXPECT_FALSE(window->isVisible());
    // The faded window is deleted through a posted event, so it exists until those are delivered.
    settleDeletions();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(host->fadingWindows().empty());
    EXPECT_EQ(logged("closing (resetState=true)"), 1);
}

TEST_F(CommandPaletteHostTest, AShowRequestDuringThePopOutReshowsAHiddenPaletteAndRebuildsAClosedOne) {
    struct Case {
        bool resetState;
        const char* searchAfter;
    };
    for (const Case c : {Case{false, "left"}, Case{true, ""}}) {
        SCOPED_TRACE(c.resetState ? "closed" : "hidden");
        host->showCommandPalette();
        jumpTo(host->popInMotion(), 250);
        const QPointer<QWidget> first = host->window();
        host->palette()->setSearchText("left");
        host->closeCommandPalette(c.resetState);
        ASSERT_NE(host->popOutMotion(), nullptr);
        // Held weakly, because the next show request may stop and delete the motion.
        const QPointer<QAbstractAnimation> fade = host->popOutMotion();
        // A third of the way through the 180 ms, so that the request arrives while the window is
        // still fading.
        jumpTo(fade, 60);

        host->showCommandPalette();
        EXPECT_TRUE(host->isVisible());
        ASSERT_NE(host->palette(), nullptr);
        EXPECT_EQ(host->palette()->state->searchText, c.searchAfter);
        // Both sides are booleans: the window must be the same one when the palette was hidden,
        // and a different one when it was closed.
        EXPECT_EQ(host->window() == first.data(), !c.resetState);
        EXPECT_EQ(logged("re-showing preserved window"), c.resetState ? 0 : 1);
        // A closed palette's old window fades on beside the new one and has to be brought to its
        // end here. For a hidden one the motion may already be stopped or deleted, hence both
        // checks.
        if (fade && fade->state() == QAbstractAnimation::Running) jumpTo(fade, 180);
        jumpTo(host->popInMotion(), 250);
        settleDeletions();
        // The window shows exactly when the host says so.
        EXPECT_TRUE(host->window()->isVisible());
        EXPECT_DOUBLE_EQ(host->window()->windowOpacity(), 1);
        if (c.resetState) {
            EXPECT_TRUE(first.isNull());
        }
        EXPECT_TRUE(host->fadingWindows().empty());

        // The palette is showing, so this request closes it and drops its state. The next round
        // then builds a new one, and the cleared log lets it count from zero.
        host->showCommandPalette();
        jumpTo(host->popOutMotion(), 180);
        settleDeletions();
        palette.log().clear();
    }
}

TEST_F(CommandPaletteHostTest, AClosedPaletteNoLongerAnswersTheKeysWhileItFades) {
    palette.spaces->addSpace("Studio");
    host->showCommandPalette();
    // Puts the row that would open an editor first in the old palette, so an answer from it would
    // show in the count of editors.
    host->palette()->setSearchText("New Space");
    host->showCommandPalette();
    settle();
    host->showCommandPalette();
    // The old window must still be fading at this point, or the key press below would prove
    // nothing.
    ASSERT_EQ(host->fadingWindows().size(), 1u);
    // The new palette's first row is the global space, which only switches.
    palette.notifications().post(notification_names::paletteConfirm);
    EXPECT_EQ(editorsOpened, 0);
    EXPECT_TRUE(host->isVisible());
}

TEST_F(CommandPaletteHostTest, UnderReduceMotionTheWindowAppearsAndGoesAtOnce) {
    rig.appearance.setReduceMotion(true);
    // Hidden comes first, so the second round shows the kept window again and then closes it for
    // good.
    for (const bool resetState : {false, true}) {
        SCOPED_TRACE(resetState ? "closed" : "hidden");
        host->showCommandPalette();
        const QPointer<QWidget> window = host->window();
        EXPECT_EQ(host->popInMotion(), nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_DOUBLE_EQ(window->windowOpacity(), 1);
        host->closeCommandPalette(resetState);
        EXPECT_EQ(host->popOutMotion(), nullptr);
        // A closed window may already be deleted or merely hidden, and either counts as gone.
        EXPECT_TRUE(window.isNull() || !window->isVisible());
        EXPECT_EQ(host->palette() != nullptr, !resetState);
    }
}

TEST_F(CommandPaletteHostTest, LosingTheFocusFadesThePaletteOutWithItsStateKept) {
    host->showCommandPalette();
    jumpTo(host->popInMotion(), 250);
    CommandPalette* shown = host->palette();
    shown->setSearchText("left");
    QWidget* window = host->window();
    deactivate(window);
    EXPECT_FALSE(host->isVisible());
    jumpTo(host->popOutMotion(), 90);
    EXPECT_TRUE(window->isVisible());
    EXPECT_LT(window->width(), CommandPaletteView::panelWidth);
    // The window keeps losing the focus while it fades: one close.
    deactivate(window);
    // The second loss of focus neither restarts the motion nor closes again, which the single log
    // line at the end confirms.
    jumpTo(host->popOutMotion(), 180);
    EXPECT_FALSE(window->isVisible());
    // The size shrunk by the fade has to be restored, as this same window is used for the next
    // showing.
    EXPECT_EQ(window->size(), QSize(CommandPaletteView::panelWidth, CommandPaletteView::panelHeight));
    EXPECT_EQ(host->palette(), shown);
    EXPECT_EQ(shown->state->searchText, "left");
    EXPECT_EQ(logged("closing (resetState=false)"), 1);
}

TEST_F(CommandPaletteHostTest, AWindowActionRunsOnceAtTheFocusReturnWhileThePaletteStillFades) {
    // The editor is put in front before the palette opens, since the palette notes the application
    // it has to return to when it is shown.
    palette.desk().setFrontmost(*palette.editor);
    host->showCommandPalette();
    jumpTo(host->popInMotion(), 250);
    ASSERT_TRUE(host->palette()->previousApp().has_value());
    host->palette()->setSearchText("left half");
    host->palette()->confirm();
    EXPECT_EQ(palette.applications.activations, 1);
    // Confirming only asks for the editor to be activated. The window is moved while this runs,
    // once the focus is back.
    palette.run();
    // The left half of the usable screen, reached although the palette's window has not finished
    // fading.
    EXPECT_EQ(palette.editorWindow->screenFrame(), Rect(0, 0, 720, 875));
    ASSERT_EQ(host->fadingWindows().size(), 1u);
    QWidget* fading = host->fadingWindows().front();
    EXPECT_TRUE(fading->isVisible());

    // A new palette opened meanwhile is not hidden by the old one's focus loss.
    host->showCommandPalette();
    // The event goes to the old window. Only the window on show may hide the palette by losing the
    // focus, so the new one has to stay.
    deactivate(fading);
    jumpTo(host->popOutMotion(), 180);
    settleDeletions();
    EXPECT_TRUE(host->isVisible());
    // The one close is the one made by confirming. A second line would mean that the late event
    // had been taken for the new palette's.
    EXPECT_EQ(logged("Command palette: closing"), 1);
    EXPECT_EQ(palette.applications.activations, 1);
}

// A window manager may leave the focus where it was on a click on the
// desktop, and then only the click tells that the user went elsewhere.
TEST_F(CommandPaletteHostTest, AClickBesideEveryWindowOfTheProgramHidesThePaletteWithItsStateKept) {
    host->showCommandPalette();
    jumpTo(host->popInMotion(), 250);
    CommandPalette* shown = host->palette();
    shown->setSearchText("left");
    // The watch knows windows by their native id, so the id is kept here for comparison after the
    // window has been hidden and shown.
    const std::uint64_t window = host->window()->winId();
    EXPECT_EQ(watched(), std::vector<std::uint64_t>{window});

    clickBeside();
    EXPECT_FALSE(host->isVisible());
    EXPECT_EQ(host->palette(), shown);
    EXPECT_EQ(logged("closing (resetState=false)"), 1);
    EXPECT_TRUE(watched().empty()) << "a hidden palette is still watched";

    host->showCommandPalette();
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(shown->state->searchText, "left");
    // The watch has to start again on each showing. The id is unchanged because the kept window
    // was used.
    EXPECT_EQ(watched(), std::vector<std::uint64_t>{window});
    host->closeCommandPalette(true);
    EXPECT_TRUE(watched().empty()) << "a closed palette is still watched";
}

// Qt tells of the other ways of leaving by the window's deactivation; a
// click on a window of the program's own is none, and the palette asking
// whether to delete stays with its question. After each the next click
// beside still hides it.
TEST_F(CommandPaletteHostTest, OtherDeparturesAndClicksOnItsOwnWindowsLeaveThePaletteShownAndStillWatched) {
    palette.addWorkspace("Mail and Calendar");
    struct Case {
        const char* what;
        AttentionDeparture how;
        bool pointerOverPalette;
        bool asksWhetherToDelete;
    };
    const Case cases[] = {
        {"another window made active", AttentionDeparture::otherWindowActive, false, false},
        {"the window minimised", AttentionDeparture::minimised, false, false},
        {"a click on its question, answered and gone when told", AttentionDeparture::clickOutside, true, false},
        {"a click beside it while it asks", AttentionDeparture::clickOutside, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host->showCommandPalette();
        jumpTo(host->popInMotion(), 250);
        ASSERT_TRUE(host->isVisible());
        QWidget* window = host->window();
        auto* view = window->findChild<CommandPaletteView*>();
        ASSERT_NE(view, nullptr);
        // An open question must hold the palette even against a click that would otherwise hide
        // it.
        if (c.asksWhetherToDelete) {
            host->palette()->requestDelete(host->palette()->allItems().front());
            ASSERT_NE(view->deleteAlert(), nullptr);
        }
        // In the two click cases the departure is the same, so the pointer and the open question
        // are what tells them from a click that hides.
        QCursor::setPos(c.pointerOverPalette ? window->geometry().center() : besideThePalette());
        attention.leave(window->winId(), c.how);
        EXPECT_TRUE(host->isVisible());
        EXPECT_EQ(watched(), std::vector<std::uint64_t>{window->winId()});
        // The question is withdrawn before the last click, which would otherwise be ignored for
        // the same reason as the first.
        if (c.asksWhetherToDelete) host->palette()->cancelDelete();
        settle();
        ASSERT_EQ(view->deleteAlert(), nullptr);

        // Proves that the watch still works and not just that it is listed. It also leaves the
        // palette hidden, so the next case's request shows it instead of toggling it away.
        clickBeside();
        EXPECT_FALSE(host->isVisible());
    }
}

}  // namespace
}  // namespace quorvale
