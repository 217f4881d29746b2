// Four real windows of two applications on two monitors, captured, disturbed and checked after a restore.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "displays/window_layout_manager.h"
#include "support/log_capture.h"
#include "workspaces/window_capture_service.h"
#include "workspaces/workspace.h"
#include "x11/program_fixture.h"

namespace quorvale::testing {

// The application that is quit and has to be launched again: its desktop
// entry's id is its class, which is how the backend names its windows'
// application; the titles its entry gives tell a launch through the entry
// from anything else.
inline constexpr const char* kLaunchedId = "org.quorvale.RestoreAlpha";
// An application launched through its entry that shows its first window 3 s
// after it starts and its second 1 s after that, as a large program's cold
// start on a busy machine does.
inline constexpr const char* kSlowId = "org.quorvale.RestoreSlow";
inline constexpr const char* kRunningId = "org.quorvale.RestoreBeta";
// An application whose entry declares a new-window action: a process of its
// own whose window is titled "Fresh", so that a window made by the action
// is told from one made by its new-window key.
inline constexpr const char* kActionsId = "org.quorvale.RestoreActions";
// A terminal, by an entry that names it by the class its windows carry, so
// that the system's own xterm entries cannot claim them; its categories make
// it a terminal.
inline constexpr const char* kTerminalId = "org.quorvale.RestoreTerm";
inline constexpr const char* kTerminalClass = "QuorvaleRestoreTerm";

// A restored frame may be off by this much per coordinate; exactly this passes.
inline constexpr double kRestoreTolerance = 2.0;

// Holds the scene's windows and checks a restore of them. Whether the
// restore runs in the test or in the program itself is the test's matter.
class RestoreSceneTest : public ProgramTest {
protected:
    explicit RestoreSceneTest(std::string homeName = "quorvale-restore-scene") : ProgramTest(std::move(homeName)) {}

    // One saved window: its title at capture, its application and its frame then.
    struct Saved {
        std::string title;
        std::string app;
        Rect frame;
    };

    struct Scene {
        Client alpha;
        Client beta;
        std::map<std::string, AXElement> byTitle;
        // The captured workspace and its slots, back to front.
        Workspace workspace;
        std::vector<Saved> saved;
    };

    void TearDown() override {
        if (desk_) {
            // Launched by a restore or opened again by a deeplink, so no
            // child of the test's; processes of one class are one
            // application, so each window's own process goes too.
            std::set<pid_t> launched;
            for (const std::string id : {kLaunchedId, kSlowId, kActionsId}) {
                for (const auto& app : desk_->applications().runningApplications()) {
                    if (app.bundleIdentifier == id) launched.insert(app.pid);
                }
                for (const AXElement& window : windowsOf(id)) {
                    const pid_t owner = ownerOf(desk_->connection().xcb(), static_cast<xcb_window_t>(window.id));
                    if (owner > 0) launched.insert(owner);
                }
            }
            for (const pid_t pid : launched) stop(pid);
        }
        desk_.reset();
        ProgramTest::TearDown();
        dataHome_.reset();
    }

    // Adds the launched application's desktop entry to a data folder of the
    // test's own and opens the backend again, since it reads the entries
    // when it opens.
    void openSceneDesktop() {
        dataHome_ = std::make_unique<ScratchDataHome>("quorvale-x11-restore");
        dataHome_->addEntry(kLaunchedId, std::string("Type=Application\nName=Restore Alpha\nExec=\"") +
                                             QUORVALE_X11_TEST_CLIENT + "\" --class " + kLaunchedId +
                                             " --title Relaunched --windows 2 --new-window-key" +
                                             " --geometry 500x350+300+300 --record-keys\n");
        dataHome_->addEntry(kSlowId, std::string("Type=Application\nName=Restore Slow\nExec=\"") +
                                         QUORVALE_X11_TEST_CLIENT + "\" --class " + kSlowId +
                                         " --title Slow --windows 2 --new-window-key --record-keys" +
                                         " --show-after 3000 --between-windows 1000 --geometry 500x350+300+300\n");
        dataHome_->addEntry(kActionsId, std::string("Type=Application\nName=Restore Actions\nExec=\"") +
                                            QUORVALE_X11_TEST_CLIENT + "\" --class " + kActionsId +
                                            " --title Launched --new-window-key --record-keys\n"
                                            "Actions=new-window;\n[Desktop Action new-window]\nName=New Window\n"
                                            "Exec=\"" + QUORVALE_X11_TEST_CLIENT + "\" --class " + kActionsId +
                                            " --title Fresh --new-window-key --record-keys --geometry 500x350+400+400\n");
        dataHome_->addEntry(kTerminalId, std::string("Type=Application\nName=Restore Term\nCategories=System;"
                                                     "TerminalEmulator;\nStartupWMClass=") +
                                             kTerminalClass + "\nExec=xterm -class " + kTerminalClass +
                                             " -title Term -e /bin/sh\n");
        desk_.reset();
        std::string error;
        desk_ = X11Desktop::open(notifications_, {}, &error);
        ASSERT_TRUE(desk_) << error;
    }

    // One window of each application on each monitor (left 0..1920, right
    // 1920..3840), all of them apart, stacked in an order that is neither
    // the order of starting nor of placing; then captured.
    void arrangeScene(Scene& scene) {
        scene.alpha = launch({"--class", kLaunchedId, "--title", "Alpha", "--windows", "2", "--geometry",
                              "500x350+300+300", "--new-window-key"},
                             2);
        scene.beta = launch({"--class", kRunningId, "--title", "Beta", "--windows", "2", "--geometry",
                             "500x350+2300+300", "--new-window-key"},
                            2);
        ASSERT_EQ(scene.alpha.windows.size(), 2u);
        ASSERT_EQ(scene.beta.windows.size(), 2u);
        for (const Client* c : {&scene.alpha, &scene.beta}) {
            for (const AXElement& w : c->windows) scene.byTitle[titleOf(w)] = w;
        }
        for (const auto& [title, target] : targets()) {
            ASSERT_TRUE(scene.byTitle.count(title)) << title;
            ASSERT_NO_FATAL_FAILURE(place(scene.byTitle[title], target));
        }
        for (const char* title : {"Alpha 2", "Beta 1", "Alpha 1", "Beta 2"}) {
            ASSERT_EQ(desk_->accessibility().performAction(scene.byTitle[title], ax::raiseAction), AXError::success);
        }
        ASSERT_TRUE(eventually([&] {
            const auto list = ordinaryWindows();
            return !list.empty() && list.front().windowNumber == scene.byTitle["Beta 2"].id;
        }));

        scene.workspace = captured("Two monitors");
        ASSERT_EQ(scene.workspace.windowInfos.size(), 4u);
        auto records = scene.workspace.windowInfos;
        std::sort(records.begin(), records.end(),
                  [](const WindowInfo& a, const WindowInfo& b) { return a.zOrder > b.zOrder; });
        for (const WindowInfo& record : records) {
            const std::string title = record.windowTitle.value_or("");
            ASSERT_TRUE(targets().count(title)) << title;
            scene.saved.push_back({title, record.appBundleIdentifier.value_or(""), targets().at(title)});
        }
        // The captured id is the desktop entry's, so that a restore can launch it.
        for (const Saved& s : scene.saved) {
            EXPECT_EQ(s.app, s.title.starts_with("Alpha") ? kLaunchedId : kRunningId) << s.title;
        }
    }

    // The windows on screen now, captured as a workspace named `name`.
    Workspace captured(const std::string& name) {
        LogCapture log;
        UserDefaults captureDefaults;
        WindowLayoutManager layout(desk_->screens(), log.service());
        WindowCaptureService capture(desk_->windowServer(), desk_->accessibility(), desk_->applications(),
                                     desk_->screens(), captureDefaults, layout, log.service());
        Workspace workspace;
        workspace.id = Uuid::random();
        workspace.name = name;
        workspace.windowInfos = capture.captureCurrentWindows();
        workspace.displayArrangement = layout.captureCurrentDisplayArrangement();
        return workspace;
    }

    // Beta 1 goes to the other monitor, larger, then down to the taskbar;
    // Beta 2 is closed; Alpha quits. Beta still runs with nothing on screen.
    // The windows are found by their saved frames, so that this can follow a
    // restore too (a window opened again has a title of its own).
    void disturbScene(const Scene& scene) {
        std::optional<AXElement> first, other;
        for (const AXElement& w : windowsOf(kRunningId)) {
            (near(frame(w), targets().at("Beta 1")) ? first : other) = w;
        }
        ASSERT_TRUE(first && other) << "Beta's windows are not where they were saved";
        ASSERT_NO_FATAL_FAILURE(place(*first, Rect(200, 600, 900, 420)));
        ASSERT_EQ(desk_->accessibility().setAttributeValue(*first, ax::minimized, AXAttributeValue(true)),
                  AXError::success);
        closeWindow(*other);
        const auto alphas = windowsOf(kLaunchedId);
        ASSERT_FALSE(alphas.empty());
        ASSERT_TRUE(desk_->applications().terminate(alphas.front().pid));
        std::string left;
        ASSERT_TRUE(eventually([&] {
            left.clear();
            for (const std::string& id : {kLaunchedId, kRunningId}) {
                for (const AXElement& w : windowsOf(id)) {
                    left += id + " \"" + titleOf(w) + "\" " + ::testing::PrintToString(frame(w)) + "; ";
                }
            }
            return left.empty();
        })) << "still on screen: " << left;
        ASSERT_TRUE(readBool(*first, ax::minimized));
        const auto apps = desk_->applications().runningApplications();
        ASSERT_TRUE(std::any_of(apps.begin(), apps.end(),
                                [&](const RunningApplication& a) { return a.pid == scene.beta.pid; }));
    }

    // What is not as saved after a restore, empty when everything is: every
    // saved window has a window of its application at its frame, on its
    // monitor, not minimised, each live window answering one slot; Alpha
    // came back through its desktop entry as a process other than
    // `quitAlpha`, Beta stayed the process it was; the four stack as saved.
    std::string restoreMismatch(const Scene& scene, pid_t quitAlpha) {
        std::string problems;
        std::vector<std::uint64_t> slotOfWindow;  // per slot, back to front: the live window's number
        for (const Saved& s : scene.saved) {
            std::optional<AXElement> found;
            std::string seen;
            for (const AXElement& w : windowsOf(s.app)) {
                seen += titleOf(w) + " " + ::testing::PrintToString(frame(w)) + "; ";
                const bool taken = std::find(slotOfWindow.begin(), slotOfWindow.end(), w.id) != slotOfWindow.end();
                if (!taken && near(frame(w), s.frame)) found = w;
            }
            if (!found) {
                problems += s.title + ": no window at " + ::testing::PrintToString(s.frame) + " among " + seen + "\n";
                continue;
            }
            if (monitorAt(frame(*found)) != monitorAt(s.frame)) problems += s.title + ": on the wrong monitor\n";
            if (readBool(*found, ax::minimized)) problems += s.title + ": still minimised\n";
            slotOfWindow.push_back(found->id);
        }
        const auto relaunched = windowsOf(kLaunchedId);
        if (relaunched.size() != 2) problems += std::to_string(relaunched.size()) + " windows of Alpha, not 2\n";
        for (const AXElement& w : relaunched) {
            if (w.pid == quitAlpha) problems += "Alpha is the process that quit\n";
            if (!titleOf(w).starts_with("Relaunched")) problems += "Alpha not launched by its entry: " + titleOf(w) + "\n";
        }
        for (const AXElement& w : windowsOf(kRunningId)) {
            if (w.pid != scene.beta.pid) problems += "Beta is another process\n";
        }
        if (!problems.empty()) return problems;
        std::vector<std::uint64_t> backToFront;
        const auto list = ordinaryWindows();
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if (std::find(slotOfWindow.begin(), slotOfWindow.end(), it->windowNumber) != slotOfWindow.end()) {
                backToFront.push_back(it->windowNumber);
            }
        }
        if (backToFront != slotOfWindow) {
            return "stacked " + ::testing::PrintToString(backToFront) + ", saved " +
                   ::testing::PrintToString(slotOfWindow) + "\n";
        }
        return {};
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

    std::filesystem::path dataFolder() const { return dataHome_->folder(); }

private:
    static const std::map<std::string, Rect>& targets() {
        static const std::map<std::string, Rect> frames{
            {"Alpha 1", Rect(100, 150, 600, 400)},
            {"Alpha 2", Rect(2100, 200, 700, 450)},
            {"Beta 1", Rect(2600, 500, 800, 500)},
            {"Beta 2", Rect(900, 300, 640, 480)},
        };
        return frames;
    }

    std::optional<std::uint32_t> monitorAt(const Rect& frame) const {
        const Point centre(frame.x() + frame.width() / 2, frame.y() + frame.height() / 2);
        for (const ScreenInfo& screen : desk_->screens().screens()) {
            if (screen.frame.contains(centre)) return screen.number;
        }
        return std::nullopt;
    }

    static bool near(const Rect& a, const Rect& b) {
        return std::abs(a.x() - b.x()) <= kRestoreTolerance && std::abs(a.y() - b.y()) <= kRestoreTolerance &&
               std::abs(a.width() - b.width()) <= kRestoreTolerance &&
               std::abs(a.height() - b.height()) <= kRestoreTolerance;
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
};

}  // namespace quorvale::testing
