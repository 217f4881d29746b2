// The window manager over a simulated desktop, with windows that record what was done to them and a factory that builds them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/notification_center.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_hot_keys.h"
#include "platform/user_defaults.h"
#include "shell/follow_on_x_service.h"
#include "shell/window_manager.h"
#include "shortcuts/shortcut_registry.h"
#include "support/log_capture.h"

namespace quorvale::testing {

// A window as the manager drives it: on screen or not, key or not, where it
// was put and how, and each close and clean-up.
class FakeSecondaryWindow final : public SecondaryWindow {
public:
    explicit FakeSecondaryWindow(WindowRequest made) : request(std::move(made)) {}

    bool isVisible() const override { return visible; }
    bool isKey() const override { return key; }
    Size size() const override { return frameSize; }
    void showTransparent(bool makeKey, std::optional<Rect> at) override {
        // Only a window not on screen yet is placed by it.
        if (at && !visible) frame = at;
        visible = true;
        opaque = false;
        if (makeKey) key = true;
    }
    void present(std::optional<Rect> to, WindowEntrance how) override {
        if (to) frame = to;
        visible = true;
        opaque = true;
        if (how == WindowEntrance::popInAsKey) key = true;
        entrance = how;
        ++presentations;
    }
    void bringToFront() override {
        visible = true;
        opaque = true;
        key = true;
        ++broughtToFront;
    }
    // A close of a window that is not open is no closing: nothing to report.
    void close() override {
        if (!visible) return;
        visible = false;
        key = false;
        slidingOut = false;
        reportClosed();
    }
    void slideOutAndClose() override { slidingOut = true; }
    void setTitle(const std::string& given) override { title = given; }
    bool wantsEscape() const override { return escapeWanted; }

    // The user closes it (its title bar, Cancel, Escape all end here).
    void userCloses() { close(); }
    // The slide out ends.
    void finishSlide() {
        if (slidingOut) close();
    }

    const WindowRequest request;
    Size frameSize{400, 300};
    bool visible = false;
    bool key = false;
    bool opaque = false;
    bool escapeWanted = false;
    bool slidingOut = false;
    std::optional<Rect> frame;
    std::optional<WindowEntrance> entrance;
    // The last title the manager gave it; empty when it gave none.
    std::string title;
    int presentations = 0;
    int broughtToFront = 0;
    int cleanUps = 0;
};

class FakeWindowFactory final : public SecondaryWindowFactory {
public:
    BuiltWindow build(const WindowRequest& request, WindowManager& manager) override {
        ++buildCalls;
        if (duringBuild) duringBuild(request, manager);
        if (missing.count(request.kind)) return {};
        auto window = std::make_shared<FakeSecondaryWindow>(request);
        if (sizes) window->frameSize = *sizes;
        built.push_back(window);
        FakeSecondaryWindow* raw = window.get();
        return {window, [raw] { ++raw->cleanUps; }};
    }

    // The windows built, oldest first.
    std::vector<std::shared_ptr<FakeSecondaryWindow>> built;
    std::set<SecondaryWindowKind> missing;
    std::optional<Size> sizes;
    int buildCalls = 0;
    // Runs inside each build, before the window exists.
    std::function<void(const WindowRequest&, WindowManager&)> duringBuild;
};

// What a window manager is built over, on a simulated desktop with one
// screen and the pointer on it; `manager` makes one over a factory.
struct WindowManagerServices {
    WindowManagerServices() {
        desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        desk.setMouseLocation({700, 400});
    }

    WindowManagerParts parts(SecondaryWindowFactory& factory) {
        return WindowManagerParts{
            .factory = factory,
            .screens = desk,
            .scheduler = desk.scheduler(),
            .shortcuts = registry,
            .followOnX = followOnX,
            .logger = log.service(),
            .showCommandPalette = [this] { ++paletteShown; },
            .captureWindows = [this] {
                ++captures;
                if (desk.scheduler().isMainThread()) ++capturesOnMainThread;
                return onScreen;
            },
        };
    }

    sim::SimDesktop desk;
    LogCapture log;
    UserDefaults defaults;
    NotificationCenter center;
    sim::SimHotKeys hotKeys;
    ShortcutRegistry registry{hotKeys, defaults, center, log.service()};
    FollowOnXService followOnX{defaults, center, desk.scheduler()};
    int paletteShown = 0;
    // What a capture finds on screen now, and how many were made.
    std::vector<WindowInfo> onScreen;
    int captures = 0;
    int capturesOnMainThread = 0;
};

struct WindowManagerRig : WindowManagerServices {
    sim::SimScheduler& scheduler() { return desk.scheduler(); }
    std::shared_ptr<FakeSecondaryWindow> last() { return factory.built.empty() ? nullptr : factory.built.back(); }

    FakeWindowFactory factory;
    WindowManager manager{parts(factory)};
};

}  // namespace quorvale::testing
