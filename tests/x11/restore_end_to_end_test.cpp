// A workspace of real windows captured, disturbed and restored by the whole restore engine on the real clock.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "displays/window_layout_manager.h"
#include "platform/qt/qt_scheduler.h"
#include "platform/x11/x11_input_idle.h"
#include "restore/restore_engine.h"
#include "support/window_rig.h"
#include "ui/pipbloom/toast_manager.h"
#include "workspaces/window_capture_service.h"
#include "workspaces/workspace_service_rig.h"
#include "x11/x11_fixture.h"

namespace quorvale::testing {
namespace {

namespace fs = std::filesystem;

// What a restored frame may be off by, per coordinate; exactly this passes.
constexpr double kTolerance = 2.0;

// The application that is quit and has to be launched again: its desktop
// entry's id is its class, which is how the backend names its windows'
// application; the titles its entry gives tell a launch through the entry
// from anything else.
constexpr const char* kLaunchedId = "org.quorvale.RestoreAlpha";
constexpr const char* kRunningId = "org.quorvale.RestoreBeta";

// One saved window: its title at capture and its frame then.
struct Saved {
    std::string title;
    std::string app;
    Rect frame;
};

class RestoreEndToEnd : public X11DesktopTest {
protected:
    void SetUp() override {
        X11DesktopTest::SetUp();
        if (!desk_) return;
        dataHome_ = std::make_unique<ScratchDataHome>("quorvale-x11-restore");
        dataHome_->addEntry(kLaunchedId, std::string("Type=Application\nName=Restore Alpha\nExec=\"") +
                                             QUORVALE_X11_TEST_CLIENT + "\" --class " + kLaunchedId +
                                             " --title Relaunched --windows 2 --new-window-key" +
                                             " --geometry 500x350+300+300\n");
        // The backend reads the desktop entries when it opens.
        desk_.reset();
        std::string error;
        desk_ = X11Desktop::open(notifications_, {}, &error);
        ASSERT_TRUE(desk_) << error;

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
        capture_ = std::make_unique<WindowCaptureService>(desk_->windowServer(), desk_->accessibility(),
                                                          desk_->applications(), desk_->screens(), defaults_,
                                                          *layout_, workspaces_.log.service());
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
        capture_.reset();
        engine_.reset();
        toasts_.reset();
        layout_.reset();
        input_.reset();
        desktop_.reset();
        scheduler_.reset();
        if (desk_) {
            for (const auto& app : desk_->applications().runningApplications()) {
                if (app.bundleIdentifier == kLaunchedId) stop(app.pid);
            }
        }
        desk_.reset();
        X11DesktopTest::TearDown();
        dataHome_.reset();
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

    std::string titleOf(const AXElement& window) const {
        AXAttributeValue value;
        desk_->accessibility().copyAttributeValue(window, ax::title, value);
        return value.asString() ? *value.asString() : std::string();
    }

    // The ordinary windows of the server, front to back.
    std::vector<WindowServerEntry> ordinaryWindows() const {
        std::vector<WindowServerEntry> list;
        for (const auto& entry : desk_->windowServer().onScreenWindows().value_or(std::vector<WindowServerEntry>{})) {
            if (entry.layer == 0) list.push_back(entry);
        }
        return list;
    }

    // The windows on screen of the application with `id`, by the backend's
    // naming, front to back.
    std::vector<AXElement> windowsOf(const std::string& id) const {
        std::vector<AXElement> windows;
        for (const auto& app : desk_->applications().runningApplications()) {
            if (app.bundleIdentifier != id) continue;
            for (const auto& entry : ordinaryWindows()) {
                if (entry.ownerPid == app.pid) windows.push_back(AXElement{app.pid, entry.windowNumber});
            }
        }
        return windows;
    }

    std::optional<std::uint32_t> monitorAt(const Rect& frame) const {
        const Point centre(frame.x() + frame.width() / 2, frame.y() + frame.height() / 2);
        for (const ScreenInfo& screen : desk_->screens().screens()) {
            if (screen.frame.contains(centre)) return screen.number;
        }
        return std::nullopt;
    }

    static bool near(const Rect& a, const Rect& b) {
        return std::abs(a.x() - b.x()) <= kTolerance && std::abs(a.y() - b.y()) <= kTolerance &&
               std::abs(a.width() - b.width()) <= kTolerance && std::abs(a.height() - b.height()) <= kTolerance;
    }

    // Sets the frame and waits until the window manager has applied it.
    void place(const AXElement& window, const Rect& target) {
        ASSERT_EQ(setFrame(window, target), AXError::success) << titleOf(window);
        ASSERT_TRUE(eventually([&] { return near(frame(window), target); })) << titleOf(window) << " " << frame(window);
    }

    void closeWindow(const AXElement& window) {
        X11Connection& c = desk_->connection();
        c.sendToWindowManager(static_cast<xcb_window_t>(window.id), c.ewmh()->_NET_CLOSE_WINDOW,
                              {XCB_CURRENT_TIME, 2, 0, 0, 0});
        c.flush();
    }

    std::unique_ptr<ScratchDataHome> dataHome_;
    WorkspaceRig workspaces_;
    UserDefaults defaults_;
    UserDefaults toastDefaults_;
    CountingLayoutLock layoutLock_;
    std::unique_ptr<qt::QtScheduler> scheduler_;
    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<X11InputIdleTimes> input_;
    std::unique_ptr<WindowLayoutManager> layout_;
    std::unique_ptr<pipbloom::ToastManager> toasts_;
    std::unique_ptr<RestoreEngine> engine_;
    std::unique_ptr<WindowCaptureService> capture_;
    Subscription restoring_;
    bool started_ = false;
    bool finished_ = false;
};

TEST_F(RestoreEndToEnd, MovedMinimisedClosedAndQuitWindowsComeBackInPlaceAndInOrder) {
    const Client alpha = launch({"--class", kLaunchedId, "--title", "Alpha", "--windows", "2", "--geometry",
                                 "500x350+300+300", "--new-window-key"},
                                2);
    const Client beta = launch({"--class", kRunningId, "--title", "Beta", "--windows", "2", "--geometry",
                                "500x350+2300+300", "--new-window-key"},
                               2);
    ASSERT_EQ(alpha.windows.size(), 2u);
    ASSERT_EQ(beta.windows.size(), 2u);

    // One window of each application on each monitor (left 0..1920, right
    // 1920..3840), all of them apart.
    const std::map<std::string, Rect> targets{
        {"Alpha 1", Rect(100, 150, 600, 400)},
        {"Alpha 2", Rect(2100, 200, 700, 450)},
        {"Beta 1", Rect(2600, 500, 800, 500)},
        {"Beta 2", Rect(900, 300, 640, 480)},
    };
    std::map<std::string, AXElement> byTitle;
    for (const Client* c : {&alpha, &beta}) {
        for (const AXElement& w : c->windows) byTitle[titleOf(w)] = w;
    }
    for (const auto& [title, target] : targets) {
        ASSERT_TRUE(byTitle.count(title)) << title;
        ASSERT_NO_FATAL_FAILURE(place(byTitle[title], target));
    }
    // A stacking order that is neither the order of starting nor of placing.
    for (const char* title : {"Alpha 2", "Beta 1", "Alpha 1", "Beta 2"}) {
        ASSERT_EQ(desk_->accessibility().performAction(byTitle[title], ax::raiseAction), AXError::success);
    }
    ASSERT_TRUE(eventually([&] {
        const auto list = ordinaryWindows();
        return !list.empty() && list.front().windowNumber == byTitle["Beta 2"].id;
    }));

    Workspace workspace;
    workspace.id = Uuid::random();
    workspace.name = "Two monitors";
    workspace.windowInfos = capture_->captureCurrentWindows();
    workspace.displayArrangement = layout_->captureCurrentDisplayArrangement();
    ASSERT_EQ(workspace.windowInfos.size(), 4u);
    std::vector<Saved> saved;  // back to front
    {
        auto records = workspace.windowInfos;
        std::sort(records.begin(), records.end(),
                  [](const WindowInfo& a, const WindowInfo& b) { return a.zOrder > b.zOrder; });
        for (const WindowInfo& record : records) {
            const std::string title = record.windowTitle.value_or("");
            ASSERT_TRUE(targets.count(title)) << title;
            saved.push_back({title, record.appBundleIdentifier.value_or(""), targets.at(title)});
        }
    }
    // The captured id is the desktop entry's, so that a restore can launch it.
    for (const Saved& s : saved) EXPECT_EQ(s.app, s.title.starts_with("Alpha") ? kLaunchedId : kRunningId) << s.title;

    // Beta 1 goes to the other monitor, larger, then down to the taskbar;
    // Beta 2 is closed; Alpha quits.
    ASSERT_NO_FATAL_FAILURE(place(byTitle["Beta 1"], Rect(200, 600, 900, 420)));
    ASSERT_EQ(desk_->accessibility().setAttributeValue(byTitle["Beta 1"], ax::minimized, AXAttributeValue(true)),
              AXError::success);
    closeWindow(byTitle["Beta 2"]);
    ASSERT_TRUE(desk_->applications().terminate(alpha.pid));
    // Nothing of either application is left on screen, yet Beta still runs.
    ASSERT_TRUE(eventually([&] { return windowsOf(kLaunchedId).empty() && windowsOf(kRunningId).empty(); }));
    ASSERT_TRUE(readBool(byTitle["Beta 1"], ax::minimized));
    const auto apps = desk_->applications().runningApplications();
    ASSERT_TRUE(std::any_of(apps.begin(), apps.end(), [&](const RunningApplication& a) { return a.pid == beta.pid; }));

    workspaces_.service().restoreWorkspace(workspace, false);
    ASSERT_TRUE(pumping([&] { return finished_; }, std::chrono::milliseconds(30000)))
        << "the restore did not finish; status: " << workspaces_.service().restorationStatusMessage.get();

    // Every saved window has a window of its application at its frame, on
    // its monitor, none of them minimised; each live window answers one slot.
    std::vector<std::uint64_t> slotOfWindow;  // per slot, back to front: the live window's number
    for (const Saved& s : saved) {
        SCOPED_TRACE(s.title);
        std::optional<AXElement> found;
        std::string seen;
        for (const AXElement& w : windowsOf(s.app)) {
            seen += titleOf(w) + " " + ::testing::PrintToString(frame(w)) + "; ";
            const bool taken = std::find(slotOfWindow.begin(), slotOfWindow.end(), w.id) != slotOfWindow.end();
            if (!taken && near(frame(w), s.frame)) found = w;
        }
        ASSERT_TRUE(found) << "no window at " << s.frame << " among " << seen;
        EXPECT_EQ(monitorAt(frame(*found)), monitorAt(s.frame));
        EXPECT_FALSE(readBool(*found, ax::minimized));
        slotOfWindow.push_back(found->id);
    }

    // Alpha came back through its desktop entry, Beta stayed the process it was.
    const auto relaunched = windowsOf(kLaunchedId);
    ASSERT_EQ(relaunched.size(), 2u);
    for (const AXElement& w : relaunched) {
        EXPECT_NE(w.pid, alpha.pid);
        EXPECT_TRUE(titleOf(w).starts_with("Relaunched")) << titleOf(w);
    }
    for (const AXElement& w : windowsOf(kRunningId)) EXPECT_EQ(w.pid, beta.pid);

    // The four windows stack as saved: back to front in the server's order.
    std::vector<std::uint64_t> backToFront;
    const auto list = ordinaryWindows();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (std::find(slotOfWindow.begin(), slotOfWindow.end(), it->windowNumber) != slotOfWindow.end()) {
            backToFront.push_back(it->windowNumber);
        }
    }
    EXPECT_EQ(backToFront, slotOfWindow);
}

}  // namespace
}  // namespace quorvale::testing
