// Tests of the workspace manager window's wiring: cards and their menus, the delete question, Escape and Return, the notice and the empty state.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTextLayout>
#include <QWindow>

#include <algorithm>
#include <optional>

#include "manager/views/workspace_card_view.h"
#include "platform/atomic_file.h"
#include "platform/json_codec.h"
#include "shortcuts/shortcut.h"
#include "ui/views/settings_controls.h"
#include "views/kit_rig.h"
#include "views/fixtures/workspace_manager_samples.h"
#include "workspaces/workspace_service_rig.h"

namespace quorvale::testing {
namespace {

// Runs the manager window on sample workspaces and checks what its cards, questions and keys do to
// the stored list. Menus are compared as lists of texts, with a dash for a separator and "(off)"
// after a disabled item. The presenter changes the list at once, but the cards are rebuilt on a
// later turn of the event loop, so cards and menus are fetched again after each change. Importing
// and exporting work in the background, so the rig's scheduler has to run before their outcome
// shows. The file chooser is played by the rig, which keeps a pending choice until the test
// answers it.
std::vector<std::string> managerMenuTexts(QMenu* menu) {
    std::vector<std::string> out;
    for (QAction* action : menu->actions()) {
        out.push_back(action->isSeparator() ? "—" : action->text().toStdString() + (action->isEnabled() ? "" : " (off)"));
    }
    return out;
}

// Compares the whole text and gives null when nothing matches; callers trigger the result
// directly, so the title must be one the menu has.
QAction* managerActionTitled(QMenu* menu, const QString& title) {
    for (QAction* action : menu->actions()) {
        if (action->text() == title) return action;
    }
    return nullptr;
}

TEST(WorkspaceManagerViewTest, CardsShowTheirStatusAndShortcutAndBothMenusCarryTheSameItems) {
    ViewRig view;
    const Uuid coding = Uuid::random();
    // The last argument names the workspace whose displays count as changed, which gives the
    // second card its badge, its dimming and a disabled Restore.
    WorkspaceManagerSample sample(view, {makeWorkspace("Coding", coding), makeWorkspace("Presentation")},
                                  "Presentation");
    // Set before the window shows; the first card must spell it as Ctrl+Alt+J, while the second,
    // without a shortcut, says None.
    sample.rig.service().updateWorkspaceShortcut(coding, 38, kControlOption);
    sample.show();
    QApplication::processEvents();
    const auto& cards = sample.view().cards();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0]->shortcutTag()->tag().text, "Ctrl+Alt+J");
    // A workspace that can be restored carries no badge; its tooltip alone tells the state.
    EXPECT_EQ(cards[0]->statusBadge(), nullptr);
    EXPECT_EQ(cards[0]->toolTip(), "Ready to restore");
    EXPECT_EQ(cards[1]->shortcutTag()->tag().text, "None");
    ASSERT_NE(cards[1]->statusBadge(), nullptr);
    EXPECT_EQ(cards[1]->statusBadge()->text(), "Display Changed");
    EXPECT_NE(cards[1]->graphicsEffect(), nullptr) << "the display-changed card is not dimmed";

    const std::vector<std::string> expected{"Restore (off)", "—", "Edit", "Clone", "—", "Delete"};
    EXPECT_EQ(managerMenuTexts(cards[1]->menuButton()->itemMenu()), expected);
    EXPECT_EQ(managerMenuTexts(cards[1]->contextMenu()), expected);

    managerActionTitled(cards[0]->contextMenu(), "Clone")->trigger();
    // The list has the clone as soon as the action returns; its card comes only with the events
    // processed next.
    EXPECT_EQ(namesOf(sample.view().presenter().listed.get()),
              (std::vector<std::string>{"Coding", "Presentation", "Coding Copy"}));
    QApplication::processEvents();
    ASSERT_EQ(sample.view().cards().size(), 3u);
    // The first card is fetched anew, since the rebuild may have replaced the one whose menu was
    // used before.
    managerActionTitled(sample.view().cards()[0]->menuButton()->itemMenu(), "Edit")->trigger();
    EXPECT_EQ(sample.rig.edited, (std::vector<std::string>{"Coding"}));
}

TEST(WorkspaceManagerViewTest, DeleteAsksInTheWindowAndOnlyTheDestructiveAnswerDeletes) {
    ViewRig view;
    WorkspaceManagerSample sample(view, {makeWorkspace("Mail"), makeWorkspace("Chat")});
    sample.show();
    QMenu* menu = sample.view().cards()[0]->menuButton()->itemMenu();
    // Delete is the last item of the menu.
    QAction* remove = menu->actions().back();
    remove->trigger();
    QMessageBox* question = sample.view().deleteQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), "Delete \"Mail\"?");
    EXPECT_EQ(question->informativeText(), "This action cannot be undone.");
    EXPECT_EQ(question->parentWidget(), &sample.view());
    // Escape's button stands for backing out: the question goes, and both workspaces must still be
    // listed.
    question->escapeButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(namesOf(sample.view().presenter().listed.get()), (std::vector<std::string>{"Mail", "Chat"}));

    // Starts again from the view, as neither the menu nor the question of the first round is to be
    // relied on.
    sample.view().cards()[0]->menuButton()->itemMenu()->actions().back()->trigger();
    question = sample.view().deleteQuestion();
    ASSERT_NE(question, nullptr);
    for (QAbstractButton* button : question->buttons()) {
        // Picked by role, so the check holds whatever the button is called.
        if (question->buttonRole(button) == QMessageBox::DestructiveRole) button->click();
    }
    QApplication::processEvents();
    EXPECT_EQ(namesOf(sample.view().presenter().listed.get()), (std::vector<std::string>{"Chat"}));
    EXPECT_EQ(sample.view().cards().size(), 1u);
    // The flag must fall back once the question is answered, or the presenter would still count it
    // as open.
    EXPECT_FALSE(sample.view().presenter().showingDeleteAlert.get());
}

// A file with a command asks before it adds; the default answer and
// Escape keep the command out, and only "Import With Commands" keeps it.
TEST(WorkspaceManagerViewTest, AnImportWithCommandsAsksAndTheDefaultLeavesThemOut) {
    ViewRig view;
    WorkspaceManagerSample sample(view, {});
    sample.show();
    Workspace dev = makeWorkspace("Dev");
    dev.appDeeplinks = std::map<std::string, std::string>{{"debian-xterm|0", "echo hi > ~/file"}};
    // The file is an array of workspaces even for a single one.
    atomicfile::write(sample.rig.file("in.json"), Json(std::vector<Workspace>{dev}).dump());
    const auto ask = [&] {
        sample.view().presenter().importFile(sample.rig.file("in.json"));
        // The file is read on a background task and handed back.
        sample.rig.spaces.scheduler.runUntilIdle();
        QMessageBox* question = sample.view().commandQuestion();
        // A lambda that returns a value cannot use ASSERT_NE, which returns nothing, so the
        // callers repeat the check as a fatal one before they touch the pointer.
        EXPECT_NE(question, nullptr);
        return question;
    };

    QMessageBox* question = ask();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), "Import terminal commands?");
    // U+2066 and U+2069 open and close a left-to-right isolate around the command, which keeps its
    // direction from mixing with the text around it.
    EXPECT_TRUE(question->informativeText().contains(QString::fromUtf8("Dev: \u2066echo hi > ~/file\u2069")))
        << question->informativeText().toStdString();
    // Escape gives up the whole import: not even the workspace without its command is added.
    question->escapeButton()->click();
    QApplication::processEvents();
    EXPECT_TRUE(sample.rig.service().workspaces->empty());

    question = ask();
    ASSERT_NE(question, nullptr);
    // The default button does import, but without the commands, so Return pressed in haste brings
    // none in.
    question->defaultButton()->click();
    QApplication::processEvents();
    ASSERT_EQ(sample.rig.service().workspaces->size(), 1u);
    // The optional is unset altogether, not an empty map.
    EXPECT_FALSE(sample.rig.service().workspaces->back().appDeeplinks);

    question = ask();
    ASSERT_NE(question, nullptr);
    for (QAbstractButton* button : question->buttons()) {
        // The button that keeps the commands is found by its text, as it is neither the default
        // nor the escape button.
        if (button->text() == "Import With Commands") button->click();
    }
    QApplication::processEvents();
    // The same file is imported once more and adds a second workspace; back() is the one that just
    // came.
    ASSERT_EQ(sample.rig.service().workspaces->size(), 2u);
    EXPECT_EQ(sample.rig.service().workspaces->back().appDeeplinks, dev.appDeeplinks);
    EXPECT_FALSE(sample.view().commandQuestion());
}

// Whether each character of `line` that draws stands right of the one
// typed before it, laid out in `font` as a label lays it out; the first
// character out of order otherwise.
std::optional<int> firstOutOfTypedOrder(const QString& line, const QFont& font) {
    QTextLayout layout(line, font);
    layout.beginLayout();
    QTextLine laidOut = layout.createLine();
    // Wide enough that the line does not break; a wrapped line would start again at the left and
    // look out of order.
    laidOut.setLineWidth(1e6);
    layout.endLayout();
    std::optional<qreal> before;
    for (int i = 0; i < line.size(); ++i) {
        // The isolates that keep the name and the command apart draw nothing.
        if (QChar::category(line.at(i).unicode()) == QChar::Other_Format) continue;
        const qreal x = laidOut.cursorToX(i);
        // cursorToX takes positions in typed order, so x grows as long as the text runs left to
        // right. Positions 0, 7, 14 pass, while 0, 7, 5 give index 2. An equal x counts as well,
        // as that character takes up no width.
        if (before && x <= *before) return i;
        before = x;
    }
    return std::nullopt;
}

// A name and a command from a file that hold a right-to-left override and
// an escape sequence show in the order they were typed, those characters
// spelled out instead of acting, so that the user judges what will run.
TEST(WorkspaceManagerViewTest, TheCommandQuestionShowsNameAndCommandInTypedOrderWithTheirControlsVisible) {
    ViewRig view;
    WorkspaceManagerSample sample(view, {});
    sample.show();
    // U+202E is the right-to-left override: acting, it would draw all that follows it backwards.
    Workspace dev = makeWorkspace("Dev \u202Ereverse");
    dev.appDeeplinks = std::map<std::string, std::string>{{"debian-xterm|0", "echo hi \x1b]0;pwned \u202Eok"}};
    atomicfile::write(sample.rig.file("in.json"), Json(std::vector<Workspace>{dev}).dump());
    sample.view().presenter().importFile(sample.rig.file("in.json"));
    sample.rig.spaces.scheduler.runUntilIdle();
    QMessageBox* question = sample.view().commandQuestion();
    ASSERT_NE(question, nullptr);
    // This is the object name that Qt gives to the informative label of a message box; the label
    // is needed for its font as well as its text.
    auto* label = question->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(label, nullptr);
    QString line;
    // The question has several lines; the one with the command is the one to judge.
    for (const QString& each : label->text().split(QLatin1Char('\n'))) {
        if (each.contains(QLatin1String("echo"))) line = each;
    }
    const QString name = QString::fromUtf8("Dev \u27E8U+202E\u27E9reverse");
    // Each control is spelled as its code point between the brackets U+27E8 and U+27E9, and the
    // characters around it stay in place.
    const QString command = QString::fromUtf8("echo hi \u27E8U+001B\u27E9]0;pwned \u27E8U+202E\u27E9ok");
    EXPECT_TRUE(line.contains(name)) << line.toStdString();
    EXPECT_TRUE(line.contains(command)) << line.toStdString();
    EXPECT_LT(line.indexOf(name), line.indexOf(command));
    EXPECT_FALSE(line.contains(QChar(0x202E))) << "an override acts on what follows it";
    EXPECT_FALSE(line.contains(QChar(0x1B))) << "an escape shows as nothing";
    // Finding the right characters is not enough, since direction marks could still reorder them
    // on screen, so the line is laid out and measured.
    EXPECT_EQ(firstOutOfTypedOrder(line, label->font()), std::nullopt) << line.toStdString();
    question->escapeButton()->click();
    QApplication::processEvents();
}

TEST(WorkspaceManagerViewTest, EscapeStartsImportAndReturnStartsExportWhileWorkspacesAreListed) {
    ViewRig view;
    WorkspaceManagerSample sample(view, {makeWorkspace("Mail")});
    sample.show();

    pressKey(&sample.view(), Qt::Key_Escape);
    EXPECT_TRUE(sample.rig.pendingChoice) << "Escape did not start Import";
    // Import proposes no file name, so an empty one tells its chooser from that of Export.
    EXPECT_TRUE(sample.rig.proposedName.empty());
    // Answers with nothing chosen, so that the next pending choice can only come from the next
    // key.
    sample.rig.choose(std::nullopt);

    // From a card, which leaves the key alone.
    pressKey(sample.view().cards()[0], Qt::Key_Return);
    EXPECT_TRUE(sample.rig.pendingChoice) << "Return did not start Export";
    EXPECT_EQ(sample.rig.proposedName, "Quorvale_Workspaces.json");
    sample.rig.choose(sample.rig.file("out.json"));
    // Written on a background task, which hands the outcome back.
    sample.rig.spaces.scheduler.runUntilIdle();
    ASSERT_NE(sample.view().notice(), nullptr);
    EXPECT_EQ(sample.view().notice()->text(), "Workspaces exported successfully!");
    // The scheduler's clock is moved, not waited for; after 3.1 seconds the notice must have gone
    // by itself.
    sample.rig.spaces.scheduler.advance(3.1);
    EXPECT_EQ(sample.view().notice(), nullptr);

    // The keypad sends Key_Enter with its own modifier, which Qt keeps apart from Key_Return.
    pressKey(&sample.view(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(sample.rig.pendingChoice) << "the keypad's Enter did not start Export";
    sample.rig.choose(std::nullopt);
    // The modifier has to be checked: Return with Ctrl must not count as plain Return.
    pressKey(&sample.view(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(sample.rig.pendingChoice) << "a combination with Return started Export";
}

TEST(WorkspaceManagerViewTest, ReturnAsTheWindowOpensExportsWhicheverControlItFocused) {
    ViewRig view;
    WorkspaceManagerSample sample(view, {makeWorkspace("Mail"), makeWorkspace("Code")});
    sample.show();
    sample.activateWindow();
    QApplication::processEvents();
    const auto press = [&sample](int key) {
        // The event goes to the native window and not to a widget, so Qt itself picks the receiver
        // by focus, as for a real key. Press and release are both sent because a focused button
        // may act on either.
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, Qt::NoModifier);
            QApplication::sendEvent(sample.windowHandle(), &event);
        }
        QApplication::processEvents();
    };
    press(Qt::Key_Return);
    EXPECT_TRUE(sample.rig.pendingChoice) << "Return as the window opened started no Export; the focus was on "
                                          << (QApplication::focusWidget() != nullptr
                                                  ? QApplication::focusWidget()->accessibleName().toStdString()
                                                  : std::string("nothing"));
    // Ends the pending choice before the window goes.
    sample.rig.choose(std::nullopt);
}

TEST(WorkspaceManagerViewTest, AnEmptyListShowsTheHintWithoutImportOrExportAndLeavesEscapeAlone) {
    ViewRig view;
    WorkspaceManagerSample sample(view, {});
    sample.show();
    EXPECT_TRUE(sample.view().showsEmptyState());
    ASSERT_NE(sample.view().emptyHint(), nullptr);
    EXPECT_EQ(sample.view().emptyHint()->text(), "Save your current window layout using Ctrl+Alt+S or the tray menu.");
    EXPECT_FALSE(sample.view().importButton()->isVisible());
    // With nothing listed the window must leave Escape alone, where a listed workspace would make
    // it start Import.
    pressKey(&sample.view(), Qt::Key_Escape);
    EXPECT_FALSE(sample.rig.pendingChoice);

    // Added through the service and not the view, so the view has to notice the change by itself.
    sample.rig.service().addWorkspace(makeWorkspace("Mail"));
    QApplication::processEvents();
    EXPECT_FALSE(sample.view().showsEmptyState());
    EXPECT_TRUE(sample.view().importButton()->isVisible());
}

TEST(WorkspaceManagerViewTest, AnImportBuildsTheCardsOnceOnTheNextTurnOfTheEventLoop) {
    ViewRig view;
    WorkspaceManagerSample sample(view, {makeWorkspace("Mail")});
    sample.show();
    const auto settle = [] {
        QApplication::processEvents();
        // Cards taken down are deleted through deleteLater, and processEvents alone does not
        // reliably carry that out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // Cards taken down wait for their deletion: every card built is counted.
    const auto built = [&] {
        const QList<QWidget*> widgets = sample.view().findChildren<QWidget*>();
        return static_cast<std::size_t>(std::count_if(widgets.begin(), widgets.end(), [](QWidget* widget) {
            // dynamic_cast goes by the C++ type and so finds every card below the view, including
            // those that cards() no longer lists.
            return dynamic_cast<WorkspaceCardView*>(widget) != nullptr;
        }));
    };
    settle();
    ASSERT_EQ(built(), 1u);

    Json file = Json::array();
    for (int i = 0; i < 3; ++i) {
        Workspace imported = makeWorkspace("Imported " + std::to_string(i));
        // Key codes 40, 41 and 42 give each workspace a shortcut of its own, so the import has
        // shortcuts to bring in besides the entries.
        setShortcutFields(imported, Shortcut(40 + i, kControlOption | modifier::shift));
        file.push_back(Json(imported));
    }
    atomicfile::write(sample.rig.file("in.json"), file.dump());
    sample.view().presenter().importFile(sample.rig.file("in.json"));
    sample.rig.spaces.scheduler.runUntilIdle();
    // The import is finished, but the changes may only have asked for a rebuild; the count is
    // still that of the old card.
    EXPECT_EQ(built(), 1u) << "cards were built while the import announced its changes";

    QApplication::processEvents();
    // The old card still waits for its deletion beside the 4 new ones, which makes 5. Had the
    // cards been built twice, the first set would be waiting as well, and the count would be 9.
    EXPECT_EQ(built(), 1u + 4u) << "the cards were not built exactly once";
    for (WorkspaceCardView* card : sample.view().cards()) EXPECT_TRUE(card->isVisible()) << "drawn a turn late";
    settle();
    ASSERT_EQ(sample.view().cards().size(), 4u);
    // After the deletions only the cards in use are left.
    EXPECT_EQ(built(), 4u);
    // Place 1 holds the first imported workspace; its card must show the shortcut although it was
    // built just once.
    EXPECT_TRUE(sample.view().cards()[1]->shortcutTag()->tag().present);
}

}  // namespace
}  // namespace quorvale::testing
