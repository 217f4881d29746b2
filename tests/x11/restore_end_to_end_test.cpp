// A workspace of real windows captured, disturbed and restored by the whole restore engine on the real clock.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "displays/window_layout_manager.h"
#include "platform/qt/qt_scheduler.h"
#include "platform/x11/x11_input_idle.h"
#include "restore/restore_engine.h"
#include "support/window_rig.h"
#include "ui/pipbloom/toast_manager.h"
#include "workspaces/workspace_service_rig.h"
#include "x11/qt_application.h"
#include "x11/restore_scene.h"
#include "x11/x11_deeplink_firing.h"

namespace quorvale::testing {
namespace {

class RestoreEndToEnd : public RestoreSceneTest {
protected:
    void SetUp() override {
        RestoreSceneTest::SetUp();
        if (!desk_) return;
        ASSERT_NO_FATAL_FAILURE(openSceneDesktop());

        ensureQtApplication();
        scheduler_ = std::make_unique<qt::QtScheduler>();
        desktop_ = std::make_unique<Desktop>(desk_->desktop(*scheduler_));
        input_ = std::make_unique<X11InputIdleTimes>(desk_->connection());
        layout_ = std::make_unique<WindowLayoutManager>(desk_->screens(), workspaces_.log.service(), scheduler_.get());
        toasts_ = std::make_unique<pipbloom::ToastManager>(*scheduler_, toastDefaults_, workspaces_.log.service());
        engine_ = std::make_unique<RestoreEngine>(workspaces_.service(), *desktop_, *input_, *layout_, *toasts_,
                                                  layoutLock_, workspaces_.log.service());
        // The deeplinks fire after the restore, as the program wires them.
        deeplinks_ = std::make_unique<X11DeeplinkFiring>(*desk_, notifications_, *scheduler_, *input_,
                                                         workspaces_.log.service(), home_.string(),
                                                         [](std::string, double) {});
        engine_->entry->setDeeplinkDispatcher(deeplinks_->firing);
        restoring_ = workspaces_.service().isRestoring.subscribe([this](const bool& value) {
            if (value) started_ = true;
            if (!value && started_) finished_ = true;
        });
    }

    void TearDown() override {
        restoring_ = {};
        // What the restore did, for the failure at hand.
        if (HasFailure()) {
            for (const std::string& line : workspaces_.log.lines()) std::fprintf(stderr, "%s\n", line.c_str());
        }
        // Settle passes still pending die with the scheduler's event loop
        // context; the engine goes first, once no task of it runs.
        if (scheduler_) scheduler_->waitForBackgroundWork();
        // Everything over the connection goes before it: the input watch
        // leaves the connection's listeners as it goes.
        engine_.reset();
        deeplinks_.reset();
        toasts_.reset();
        layout_.reset();
        input_.reset();
        desktop_.reset();
        scheduler_.reset();
        RestoreSceneTest::TearDown();
    }

    // eventually(), with Qt's main queue turned in between as well.
    bool pumping(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
        return eventually(
            [&] {
                QCoreApplication::processEvents();
                return condition();
            },
            limit);
    }

    WorkspaceRig workspaces_;
    UserDefaults toastDefaults_;
    CountingLayoutLock layoutLock_;
    std::unique_ptr<qt::QtScheduler> scheduler_;
    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<X11InputIdleTimes> input_;
    std::unique_ptr<WindowLayoutManager> layout_;
    std::unique_ptr<pipbloom::ToastManager> toasts_;
    std::unique_ptr<RestoreEngine> engine_;
    std::unique_ptr<X11DeeplinkFiring> deeplinks_;
    Subscription restoring_;
    bool started_ = false;
    bool finished_ = false;
};

TEST_F(RestoreEndToEnd, MovedMinimisedClosedAndQuitWindowsComeBackInPlaceAndInOrder) {
    Scene scene;
    ASSERT_NO_FATAL_FAILURE(arrangeScene(scene));
    ASSERT_NO_FATAL_FAILURE(disturbScene(scene));

    workspaces_.service().restoreWorkspace(scene.workspace, false);
    ASSERT_TRUE(pumping([&] { return finished_; }, std::chrono::milliseconds(30000)))
        << "the restore did not finish; status: " << workspaces_.service().restorationStatusMessage.get();
    EXPECT_EQ(restoreMismatch(scene, scene.alpha.pid), "");
}

// The restore launches the application that quit, and its folder deeplink
// opens it once more, late: its windows take the focus around the time the
// terminal's command is due. The command still runs in the terminal, and no
// key of it reaches the other application.
TEST_F(RestoreEndToEnd, ARestoreThatRelaunchesAnApplicationStillTypesTheTerminalsCommand) {
    if (std::system("command -v xterm >/dev/null 2>&1") != 0) GTEST_SKIP() << "xterm is not installed";
    startChild({"xterm", "-class", kTerminalClass, "-title", "Term", "-e", "/bin/sh"});
    const Client alpha = launch({"--class", kLaunchedId, "--title", "Alpha", "--windows", "2", "--geometry",
                                 "500x350+1000+300"},
                                2);
    ASSERT_EQ(alpha.windows.size(), 2u);
    std::vector<AXElement> terminal;
    ASSERT_TRUE(eventually([&] { return (terminal = windowsOf(kTerminalId)).size() == 1; }, 10000ms))
        << "the terminal's window did not come up as '" << kTerminalId << "'";
    Workspace workspace = captured("Terminal and files");
    ASSERT_EQ(workspace.windowInfos.size(), 3u);
    const std::filesystem::path folder = home_ / "Projects";
    std::filesystem::create_directories(folder);
    const std::filesystem::path marker = home_ / "command-ran";
    workspace.appDeeplinks = std::map<std::string, std::string>{
        {std::string(kTerminalId) + "|0", "echo $PPID > " + marker.string()},
        {std::string(kLaunchedId) + "|0", "~/Projects"},
    };

    // The terminal moves and the other application quits.
    const Rect saved = frame(terminal.front());
    ASSERT_EQ(setFrame(terminal.front(), Rect(saved.x() + 300, saved.y() + 200, saved.width(), saved.height())),
              AXError::success);
    ASSERT_TRUE(desk_->applications().terminate(alpha.pid));
    ASSERT_TRUE(eventually([&] { return windowsOf(kLaunchedId).empty(); }, 10000ms)) << "Alpha did not quit";

    workspaces_.service().restoreWorkspace(workspace, false);
    ASSERT_TRUE(pumping([&] { return contents(marker).find('\n') != std::string::npos; },
                        std::chrono::milliseconds(30000)))
        << "the restore did not run the terminal's command; status: "
        << workspaces_.service().restorationStatusMessage.get();
    EXPECT_EQ(contents(marker), std::to_string(terminal.front().pid) + "\n")
        << "the command ran in another process than the terminal";
    // The folder was opened with the launched application, whose windows
    // came up around the typing.
    EXPECT_TRUE(workspaces_.log.contains("opened path '" + folder.string() + "' with " + kLaunchedId));
    EXPECT_TRUE(pumping([&] { return windowsOf(kLaunchedId).size() == 4; }, std::chrono::milliseconds(10000)))
        << windowsOf(kLaunchedId).size() << " windows of Alpha, not the 2 restored and the 2 of the folder";
    X11Connection& x = desk_->connection();
    const xcb_atom_t keys = x11Atom(x, "_QUORVALE_TEST_KEY_PRESSES");
    for (const AXElement& window : windowsOf(kLaunchedId)) {
        EXPECT_EQ(cardinalsOf(x, static_cast<xcb_window_t>(window.id), keys), std::vector<std::uint32_t>{})
            << "keys reached " << titleOf(window);
    }
}

// The application the restore launches shows its windows late, every core
// of the machine busy meanwhile: the restore waits for them and makes none
// by key, so that it has the windows the workspace holds and no more.
TEST_F(RestoreEndToEnd, AnApplicationThatShowsItsWindowsLateOnABusyMachineGetsNoneByKey) {
    const Client slow =
        launch({"--class", kSlowId, "--title", "Slow", "--windows", "2", "--geometry", "500x350+300+300"}, 2);
    ASSERT_EQ(slow.windows.size(), 2u);
    const Workspace workspace = captured("Slow start");
    ASSERT_EQ(workspace.windowInfos.size(), 2u);
    ASSERT_TRUE(desk_->applications().terminate(slow.pid));
    ASSERT_TRUE(eventually([&] { return windowsOf(kSlowId).empty(); }, 10000ms)) << "the application did not quit";
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i) {
        ASSERT_GT(startChild({"sh", "-c", "while :; do :; done"}), 0);
    }

    workspaces_.service().restoreWorkspace(workspace, false);
    ASSERT_TRUE(pumping([&] { return finished_; }, std::chrono::milliseconds(60000)))
        << "the restore did not finish; status: " << workspaces_.service().restorationStatusMessage.get();
    // A window made by key comes at once; a while after the restore there is none.
    EXPECT_FALSE(pumping([&] { return windowsOf(kSlowId).size() > 2; }, std::chrono::milliseconds(3000)))
        << windowsOf(kSlowId).size() << " windows of the late application, not the 2 restored";
    EXPECT_EQ(windowsOf(kSlowId).size(), 2u);
    EXPECT_FALSE(workspaces_.log.contains("additional window"));
    X11Connection& x = desk_->connection();
    const xcb_atom_t keys = x11Atom(x, "_QUORVALE_TEST_KEY_PRESSES");
    for (const AXElement& window : windowsOf(kSlowId)) {
        EXPECT_EQ(cardinalsOf(x, static_cast<xcb_window_t>(window.id), keys), std::vector<std::uint32_t>{})
            << "keys reached " << titleOf(window);
    }
}

// Two windows of an application whose entry declares a new-window action,
// and two of a terminal whose entry declares none, are saved; one of each is
// left. The restore makes the application's second window with its action,
// never with a key, and opens no window of the terminal, which a key would
// have reached as typing: the terminal's shell reads nothing.
TEST_F(RestoreEndToEnd, AnApplicationsOwnNewWindowActionMakesTheWindowItLacksAndNoKeyReachesATerminal) {
    if (std::system("command -v xterm >/dev/null 2>&1") != 0) GTEST_SKIP() << "xterm is not installed";
    // Everything the terminal is typed goes to this file at once, byte by
    // byte, control characters included.
    const std::filesystem::path typed = home_ / "terminal-input";
    std::ofstream{typed};
    const auto terminal = [&](const char* title, const std::string& command) {
        return startChild({"xterm", "-class", kTerminalClass, "-title", title, "-geometry", "80x24+100+150", "-e",
                           "/bin/sh", "-c", command});
    };
    ASSERT_GT(terminal("Recorder", "stty raw -echo && exec cat > '" + typed.string() + "'"), 0);
    const pid_t second = terminal("Second", "exec cat > /dev/null");
    ASSERT_GT(second, 0);
    const Client actions = launch({"--class", kActionsId, "--title", "Main", "--windows", "2", "--geometry",
                                   "500x350+1000+300", "--new-window-key", "--record-keys"},
                                  2);
    ASSERT_EQ(actions.windows.size(), 2u);
    ASSERT_TRUE(eventually([&] { return windowsOf(kTerminalId).size() == 2; }, 10000ms))
        << "the terminals' windows did not come up as '" << kTerminalId << "'";
    const Workspace workspace = captured("Actions and terminals");
    ASSERT_EQ(workspace.windowInfos.size(), 4u);

    stop(second);
    X11Connection& x = desk_->connection();
    x.sendToWindowManager(static_cast<xcb_window_t>(actions.windows.back().id), x.ewmh()->_NET_CLOSE_WINDOW,
                          {XCB_CURRENT_TIME, 2, 0, 0, 0});
    x.flush();
    ASSERT_TRUE(eventually([&] { return windowsOf(kActionsId).size() == 1 && windowsOf(kTerminalId).size() == 1; }))
        << "a window of each did not go";

    workspaces_.service().restoreWorkspace(workspace, false);
    ASSERT_TRUE(pumping([&] { return finished_; }, std::chrono::milliseconds(60000)))
        << "the restore did not finish; status: " << workspaces_.service().restorationStatusMessage.get();
    // The one left, and one the action made.
    std::string titles;
    for (const AXElement& window : windowsOf(kActionsId)) titles += titleOf(window).substr(0, 5) + ";";
    EXPECT_TRUE(titles == "Main ;Fresh;" || titles == "Fresh;Main ;") << titles;
    EXPECT_TRUE(workspaces_.log.contains("[" + std::string(kActionsId) + "] open new window via its own new-window action"));
    const xcb_atom_t keys = x11Atom(x, "_QUORVALE_TEST_KEY_PRESSES");
    for (const AXElement& window : windowsOf(kActionsId)) {
        EXPECT_EQ(cardinalsOf(x, static_cast<xcb_window_t>(window.id), keys), std::vector<std::uint32_t>{})
            << "keys reached " << titleOf(window);
    }
    EXPECT_EQ(windowsOf(kTerminalId).size(), 1u);
    EXPECT_TRUE(workspaces_.log.contains("could not open additional window for " + std::string(kTerminalId) +
                                         ": it is a terminal"));
    EXPECT_FALSE(pumping([&] { return !contents(typed).empty(); }, std::chrono::milliseconds(1000)))
        << "the terminal was typed " << ::testing::PrintToString(contents(typed));

    // What reaches the terminal does reach the file.
    const std::vector<AXElement> recorder = windowsOf(kTerminalId);
    ASSERT_EQ(recorder.size(), 1u);
    ASSERT_TRUE(desk_->applications().activate(recorder.front().pid));
    ASSERT_TRUE(pumping([&] { return desk_->applications().postKeyEvent(recorder.front().pid, 45, 0x40000, true); },
                        std::chrono::milliseconds(5000)));
    desk_->applications().postKeyEvent(recorder.front().pid, 45, 0x40000, false);
    EXPECT_TRUE(pumping([&] { return contents(typed) == "\x0e"; }, std::chrono::milliseconds(5000)))
        << ::testing::PrintToString(contents(typed));
}

}  // namespace
}  // namespace quorvale::testing
