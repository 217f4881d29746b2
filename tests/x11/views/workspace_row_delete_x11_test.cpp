// A workspace deleted from its settings row on a real X server: its hot key restored it before, and afterwards the
// program holds no grab on it, so pressing it restores nothing.
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "manager/views/workspace_settings_row_view.h"
#include "manager/workspace_settings_item.h"
#include "platform/application_catalogue.h"
#include "platform/user_defaults.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_hot_keys.h"
#include "shortcuts/shortcut_registry.h"
#include "support/log_capture.h"
#include "themes/theme_color_service.h"
#include "ui/views/application_icons.h"
#include "views/fixtures/view_rig.h"
#include "workspaces/workspace_service.h"
#include "x11/views/x11_view_test.h"

namespace quorvale::testing {
namespace {

// Ctrl+Alt+Shift+K: neither openbox nor xfwm4 binds it out of the box.
constexpr KeyCombination kRestoreKeys{40, modifier::control | modifier::option | modifier::shift};
constexpr const char* kRestoreKeysTyped = "ctrl+alt+shift+k";
// Ctrl+Alt+Shift+J, pressed after it: X delivers keys in order, so once this
// one has arrived, the one before it has been handled too.
constexpr KeyCombination kSentinelKeys{38, modifier::control | modifier::option | modifier::shift};
constexpr const char* kSentinelKeysTyped = "ctrl+alt+shift+j";

// Counts the mouse buttons a widget sees pressed and released, so that a
// click that changed nothing tells whether it reached the widget at all.
class ClickCounter final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        presses += event->type() == QEvent::MouseButtonPress;
        releases += event->type() == QEvent::MouseButtonRelease;
        return QObject::eventFilter(watched, event);
    }
    int presses = 0;
    int releases = 0;
};

class WorkspaceRowDeleteX11Test : public X11ViewTest {
protected:
    void SetUp() override {
        X11ViewTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        view_ = std::make_unique<ViewRig>();
        hotKeys_ = std::make_unique<X11HotKeys>(desk_->connection());
        std::string error;
        othersConnection_ = X11Connection::open({}, &error);
        ASSERT_TRUE(othersConnection_) << error;
        othersHotKeys_ = std::make_unique<X11HotKeys>(*othersConnection_);
        registry_ = std::make_unique<ShortcutRegistry>(*hotKeys_, registryDefaults_, notifications_, log_.service());
        registry_->setEnabled(true);
        workspaces_ = std::make_unique<WorkspaceService>(nullptr, workspaceDefaults_, notifications_, *registry_,
                                                         log_.service());
        workspaces_->setRestorationHandler([this](Workspace workspace, bool) { restored_.push_back(workspace.name); });

        work_.id = Uuid::random();
        work_.name = "Work";
        workspaces_->addWorkspace(work_);
        workspaces_->updateWorkspaceShortcut(*work_.id, kRestoreKeys.keyCode, kRestoreKeys.modifiers);
        // As the shortcut service binds a workspace's name: its key restores it.
        registry_->onKeyDown(ShortcutName::workspace(*work_.id), [this] {
            for (const Workspace& stored : workspaces_->workspaces.get()) {
                if (stored.id == work_.id) workspaces_->restoreWorkspace(stored, false);
            }
        });
        registry_->setShortcut(ShortcutConverter::toShortcut(kSentinelKeys), sentinelName_);
        registry_->onKeyDown(sentinelName_, [this] { ++sentinels_; });
        ASSERT_TRUE(registry_->heldShortcut(sentinelName_)) << "the X server did not give the program "
                                                             << kSentinelKeysTyped;
        ASSERT_TRUE(registry_->heldShortcut(ShortcutName::workspace(*work_.id)))
            << "the X server did not give the program " << kRestoreKeysTyped;

        colors_ = std::make_unique<ThemeColorService>(*view_->manager, view_->appearance, view_->notifications,
                                                      view_->scheduler);
        catalogue_ = std::make_unique<ApplicationCatalogue>(desk_->applications());
        icons_ = std::make_unique<ApplicationIcons>(desk_->applications());
        window_ = std::make_unique<QWidget>();
        window_->setWindowTitle("Workspace row test");
        window_->resize(720, 80);
        auto item = std::make_unique<WorkspaceSettingsItem>(
            WorkspaceSettingsItemParts{
                .workspaces = *workspaces_,
                .registry = *registry_,
                .findConflict = [](const KeyCombination&, const ShortcutConflictQuery&) {
                    return std::optional<ShortcutConflict>();
                },
                .notifications = notifications_,
                .logger = log_.service(),
                .displayChangeReason = [](const Workspace&) { return std::optional<std::string>(); },
                .editWorkspace = [](const Workspace&) {},
                .applications = *catalogue_,
            },
            work_, WorkspaceSettingsItem::Kind::row);
        row_ = new WorkspaceSettingsRowView(
            WorkspaceItemViewServices{.styler = *view_->styler,
                                      .colors = *colors_,
                                      .icons = *icons_,
                                      .recorders = {*view_->styler, *registry_, notifications_}},
            std::move(item), false, window_.get());
        row_->setGeometry(0, 0, 720, 80);
        showActive(*window_);
    }
    void TearDown() override {
        window_.reset();
        icons_.reset();
        catalogue_.reset();
        colors_.reset();
        workspaces_.reset();
        registry_.reset();
        othersHotKeys_.reset();
        othersConnection_.reset();
        hotKeys_.reset();
        view_.reset();
        X11ViewTest::TearDown();
    }

    // Types each combination in turn as xdotool does, with no gap between keys.
    static void type(std::vector<std::string> combinations) {
        std::vector<std::string> argv{"xdotool", "key", "--clearmodifiers", "--delay", "0"};
        argv.insert(argv.end(), combinations.begin(), combinations.end());
        ASSERT_EQ(runToEnd(argv), 0);
    }
    void clickMiddleOf(QWidget* widget, const QRect& area) { click(widget->mapToGlobal(area.center())); }

    // The row's delete question, once it shows.
    QMessageBox* question() const { return row_->deleteConfirmation(); }
    bool stored() const {
        for (const Workspace& workspace : workspaces_->workspaces.get()) {
            if (workspace.id == work_.id) return true;
        }
        return false;
    }
    // Whether the program holds the combination, as another client of the
    // server finds when it tries to grab it.
    bool heldByTheProgram() { return othersHotKeys_->isTaken(kRestoreKeys); }

    UserDefaults registryDefaults_;
    UserDefaults workspaceDefaults_;
    LogCapture log_;
    std::unique_ptr<ViewRig> view_;
    std::unique_ptr<X11HotKeys> hotKeys_;
    std::unique_ptr<X11Connection> othersConnection_;
    std::unique_ptr<X11HotKeys> othersHotKeys_;
    std::unique_ptr<ShortcutRegistry> registry_;
    std::unique_ptr<WorkspaceService> workspaces_;
    std::unique_ptr<ThemeColorService> colors_;
    std::unique_ptr<ApplicationCatalogue> catalogue_;
    std::unique_ptr<ApplicationIcons> icons_;
    std::unique_ptr<QWidget> window_;
    WorkspaceSettingsRowView* row_ = nullptr;
    Workspace work_;
    std::vector<std::string> restored_;
    const ShortcutName sentinelName_{"workspaceRowTestSentinel"};
    int sentinels_ = 0;
};

TEST_F(WorkspaceRowDeleteX11Test, AWorkspaceDeletedFromItsRowLeavesItsKeysToOthers) {
    type({kRestoreKeysTyped});
    ASSERT_TRUE(waitFor([&] { return restored_.size() == 1; }))
        << kRestoreKeysTyped << " did not restore the workspace before it was deleted";
    EXPECT_TRUE(heldByTheProgram()) << "the program does not hold " << kRestoreKeysTyped;

    // The menu runs an event loop of its own until an item is chosen, so
    // its item is clicked from within that loop, once the menu shows.
    bool chose = false;
    QTimer chooser;
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (chose || !menu || !menu->isVisible()) return;
        const QRect item = menu->actionGeometry(row_->menuButton()->deleteAction());
        if (item.isEmpty()) return;
        chose = true;
        clickMiddleOf(menu, item);
    });
    chooser.start(20);
    clickMiddleOf(row_->menuButton(), row_->menuButton()->rect());
    ASSERT_TRUE(waitFor([&] { return chose; })) << "a click on the row's \"\u22ee\" opened no menu with Delete";
    chooser.stop();
    ASSERT_TRUE(waitFor([&] { return question() && question()->isVisible(); }))
        << "choosing Delete in the row's menu asked nothing";
    QPushButton* confirm = nullptr;
    for (QAbstractButton* button : question()->buttons()) {
        if (button->text() == "Delete") confirm = qobject_cast<QPushButton*>(button);
    }
    ASSERT_NE(confirm, nullptr) << "the delete question has no \"Delete\" button";
    ASSERT_TRUE(waitFor([&] { return confirm->isVisible(); }));
    // Where the box stands is the window manager's choice: openbox frames
    // and places it after Qt shows it.
    const std::optional<QPoint> onConfirm = pointAt(confirm);
    ASSERT_TRUE(onConfirm) << "the pointer did not reach the \"Delete\" button";
    ClickCounter clicks;
    confirm->installEventFilter(&clicks);
    click(*onConfirm);
    ASSERT_TRUE(waitFor([&] { return !stored(); }))
        << "the workspace is still stored after \"Delete\", which saw " << clicks.presses << " press(es) and "
        << clicks.releases << " release(s)";

    EXPECT_FALSE(registry_->getShortcut(ShortcutName::workspace(*work_.id)))
        << "the deleted workspace's name still holds a shortcut";
    EXPECT_TRUE(waitFor([&] { return !heldByTheProgram(); }))
        << "the program still grabs " << kRestoreKeysTyped << " after the workspace was deleted";
    type({kRestoreKeysTyped, kSentinelKeysTyped});
    ASSERT_TRUE(waitFor([&] { return sentinels_ == 1; })) << kSentinelKeysTyped << " never arrived";
    EXPECT_EQ(restored_.size(), 1u) << kRestoreKeysTyped << " restored something after the workspace was deleted";
}

}  // namespace
}  // namespace quorvale::testing
