// The workspace editor windows closed the way the program closes them: the window factory's window under the window manager, and the shortcut registry afterwards.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

#include "platform/hot_keys.h"
#include "shell/views/qt_window_factory.h"
#include "shell/window_manager_rig.h"
#include "views/fixtures/workspace_editor_samples.h"
#include "views/kit_rig.h"

namespace quorvale::testing {
namespace {

// The two combinations differ only in their key code, so comparing a stored shortcut with either
// one shows which was kept.
const Shortcut closingKeyJ{38, modifier::control | modifier::option | modifier::shift};
const Shortcut closingKeyK{40, modifier::control | modifier::option | modifier::shift};

// Ways out of an open editor window.
enum class ClosingWay { save, cancel, titleBar };

struct WorkspaceEditorClosingTest : ::testing::Test, WindowManagerServices {
    WorkspaceEditorClosingTest() {
        // As the program's entry builds the window, over the editor rig's services.
        const QtWindowFactory::Entry entry = [this](const WindowRequest& request, WindowManager&) {
            const bool edit = request.kind == SecondaryWindowKind::editWorkspace && request.workspace.has_value();
            editor = edit ? std::make_shared<WorkspaceEditor>(rig.parts(), *request.workspace)
                          : std::make_shared<WorkspaceEditor>(rig.parts(), request.windowInfos,
                                                              request.closeNonWorkspaceWindows);
            shown = new WorkspaceEditorWindow(rig.viewServices(), editor);
            auto window = factory.window(shown);
            window->setTitle(editor->windowTitle());
            return BuiltWindow{std::move(window), editor->cleanUpAfterClose()};
        };
        factory.setEntry(SecondaryWindowKind::saveWorkspace, entry);
        factory.setEntry(SecondaryWindowKind::editWorkspace, entry);
    }
    ~WorkspaceEditorClosingTest() override {
        // This has to happen in the destructor's body, while all members still exist: the entry
        // writes to the fixture, and work left in the queues may still use the rig.
        manager.closeAll();
        settle();
    }

    // Both main queues and Qt's events, until nothing is left to do.
    void settle() {
        // One pass is not always enough, since a turn in one queue can post work to another or
        // leave a deferred delete behind. Three passes let such chains run out.
        for (int turn = 0; turn < 3; ++turn) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            desk.scheduler().runUntilIdle();
            rig.spaces.scheduler.runUntilIdle();
        }
    }
    void close(ClosingWay way) {
        switch (way) {
        case ClosingWay::save:
            shown->saveButton()->click();
            break;
        case ClosingWay::cancel:
            shown->cancelButton()->click();
            break;
        case ClosingWay::titleBar:
            // Closes the native window as the platform does, without going through either of the
            // form's buttons.
            shown->window()->windowHandle()->close();
            break;
        }
        settle();
    }
    ShortcutRegistry& registry() { return rig.spaces.registry; }

    // The order of these members matters: the rig is built from the view, the factory uses the
    // view's styler, and the manager uses the factory. They are destroyed in reverse.
    ViewRig view;
    WorkspaceEditorRig rig{view};
    QtWindowFactory factory{*view.styler, desk, [] { return true; }};
    WindowManager manager{parts(factory)};
    std::shared_ptr<WorkspaceEditor> editor;
    // Not an owner. The tests set it back to null after each close, so the next round's null check
    // proves that a new form was built and no old pointer is used.
    WorkspaceEditorWindow* shown = nullptr;
};

struct SaveClosingCase {
    const char* what;
    ClosingWay way;
    // How many workspaces this way of closing adds to the list.
    std::size_t stored;
};

TEST_F(WorkspaceEditorClosingTest, TheSaveWindowLeavesTheTemporaryNameEmptyHoweverItCloses) {
    const SaveClosingCase cases[] = {
        {"saved", ClosingWay::save, 1},
        {"cancelled", ClosingWay::cancel, 0},
        {"closed by its title bar", ClosingWay::titleBar, 0},
    };
    for (const SaveClosingCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so a workspace saved in the first is still there in the
        // next. The count is therefore compared with its value before each case.
        const std::size_t before = rig.workspaces().workspaces->size();
        manager.showSaveWorkspacePopup({rig.window("org.kde.kate", Rect(0.0, 0.0, 0.5, 0.5))}, false);
        settle();
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(shown->isVisible());
        typeText(shown->nameField(), "Desk");
        // What the recorder leaves in the registry.
        registry().setShortcut(closingKeyJ, ShortcutName::tempWorkspaceShortcut());

        close(c.way);
        // The temporary name must be empty after a save as well, or the next new workspace would
        // start with this one's combination.
        EXPECT_FALSE(registry().getShortcut(ShortcutName::tempWorkspaceShortcut()).has_value());
        EXPECT_EQ(rig.workspaces().workspaces->size(), before + c.stored);
        shown = nullptr;
    }
}

TEST_F(WorkspaceEditorClosingTest, AnEditClosedWithoutSavingGivesTheWorkspaceItsShortcutBack) {
    for (const ClosingWay way : {ClosingWay::cancel, ClosingWay::titleBar}) {
        SCOPED_TRACE(way == ClosingWay::cancel ? "cancelled" : "closed by its title bar");
        Workspace mail;
        // A fresh id in each round gives the workspace a registry entry of its own, so the second
        // result cannot be left over from the first.
        mail.id = Uuid::random();
        mail.name = "Mail";
        mail.windowInfos = {rig.window("org.kde.kate", Rect(0.0, 0.0, 0.5, 0.5))};
        mail.shortcutKeyCode = closingKeyJ.keyCode;
        mail.shortcutModifiers = closingKeyJ.modifiers();
        rig.workspaces().addWorkspace(mail);
        const ShortcutName entry = ShortcutName::workspace(*mail.id);
        registry().setShortcut(closingKeyJ, entry);

        manager.showEditWorkspacePopup(mail);
        settle();
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(shown->isVisible());
        // A new combination recorded in the window, then given up.
        registry().setShortcut(closingKeyK, entry);

        close(way);
        // The registry held K just before the close, so finding J shows that closing put back the
        // combination the workspace was stored with.
        EXPECT_EQ(registry().getShortcut(entry), closingKeyJ);
        shown = nullptr;
    }
}

}  // namespace
}  // namespace quorvale::testing
