// A workspace of real windows captured, disturbed and restored by the whole restore engine on the real clock.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "displays/window_layout_manager.h"
#include "platform/qt/qt_scheduler.h"
#include "platform/x11/x11_input_idle.h"
#include "restore/restore_engine.h"
#include "support/window_rig.h"
#include "ui/pipbloom/toast_manager.h"
#include "workspaces/workspace_service_rig.h"
#include "x11/restore_scene.h"

namespace quorvale::testing {
namespace {

class RestoreEndToEnd : public RestoreSceneTest {
protected:
    void SetUp() override {
        RestoreSceneTest::SetUp();
        if (!desk_) return;
        ASSERT_NO_FATAL_FAILURE(openSceneDesktop());

        // The real scheduler's main queue is Qt's event loop, which
        // eventually() turns between its checks.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "quorvale_x11_tests";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
        scheduler_ = std::make_unique<qt::QtScheduler>();
        desktop_ = std::make_unique<Desktop>(desk_->desktop(*scheduler_));
        input_ = std::make_unique<X11InputIdleTimes>(desk_->connection());
        layout_ = std::make_unique<WindowLayoutManager>(desk_->screens(), workspaces_.log.service(), scheduler_.get());
        toasts_ = std::make_unique<pipbloom::ToastManager>(*scheduler_, toastDefaults_, workspaces_.log.service());
        engine_ = std::make_unique<RestoreEngine>(workspaces_.service(), *desktop_, *input_, *layout_, *toasts_,
                                                  layoutLock_, workspaces_.log.service());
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

}  // namespace
}  // namespace quorvale::testing
