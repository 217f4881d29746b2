// End-to-end snap latency on a real X server and window manager: a verified
// snap through the snapping service (request until the frame is read back
// within tolerance), next to the bare cost of one _NET_MOVERESIZE_WINDOW
// waited for until the window manager applied it, and next to running
// `wmctrl -i -r <id> -e ...` as a process. Run by hand through bench/run,
// which starts a private Xvfb and openbox.

#include <QCoreApplication>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "layouts/layout_lock_manager.h"
#include "logging/logging_service.h"
#include "platform/notification_center.h"
#include "platform/qt/qt_scheduler.h"
#include "platform/user_defaults.h"
#include "platform/x11/x11_desktop.h"
#include "window/window_control.h"

namespace {

using namespace quorvale;
using Clock = std::chrono::steady_clock;

pid_t start(std::vector<std::string> argv) {
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::execvp(raw[0], raw.data());
        ::_exit(127);
    }
    return pid;
}

int run(std::vector<std::string> argv) {
    const pid_t pid = start(std::move(argv));
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Stats {
    double median = 0, p90 = 0, mean = 0;
};

Stats stats(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    Stats s;
    if (ms.empty()) return s;
    s.median = ms[ms.size() / 2];
    s.p90 = ms[std::min(ms.size() - 1, ms.size() * 9 / 10)];
    double sum = 0;
    for (double v : ms) sum += v;
    s.mean = sum / static_cast<double>(ms.size());
    return s;
}

double since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// The client window's geometry in root coordinates.
bool clientGeometry(X11Connection& c, xcb_window_t w, int& x, int& y, int& width, int& height) {
    auto geometry = X11Reply<xcb_get_geometry_reply_t>(xcb_get_geometry_reply(c.xcb(), xcb_get_geometry(c.xcb(), w), nullptr));
    auto translated = X11Reply<xcb_translate_coordinates_reply_t>(
        xcb_translate_coordinates_reply(c.xcb(), xcb_translate_coordinates(c.xcb(), w, c.root(), 0, 0), nullptr));
    if (!geometry || !translated) return false;
    x = translated->dst_x;
    y = translated->dst_y;
    width = geometry->width;
    height = geometry->height;
    return true;
}

// Moves the client to (x, y, w, h) with one _NET_MOVERESIZE_WINDOW and waits
// until the server shows it there.
void bareMove(X11Connection& c, xcb_window_t w, int x, int y, int width, int height) {
    const std::uint32_t flags = (1u << 8) | (1u << 9) | (1u << 10) | (1u << 11) | (2u << 12) | 1u;  // x y w h, source 2, NorthWest
    c.sendToWindowManager(w, c.ewmh()->_NET_MOVERESIZE_WINDOW,
                          {flags, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                           static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)});
    c.flush();
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    int gx = 0, gy = 0, gw = 0, gh = 0;
    while (Clock::now() < deadline) {
        if (clientGeometry(c, w, gx, gy, gw, gh) && gw == width && gh == height) {
            // The origin we compare is the client's, inside the frame.
            return;
        }
    }
    std::fprintf(stderr, "bare move was not applied within 2 s\n");
}

}  // namespace

int main(int argc, char** argv) {
    const int iterations = argc > 1 ? std::max(2, std::atoi(argv[1])) : 200;
    QCoreApplication app(argc, argv);
    qt::QtScheduler scheduler;
    NotificationCenter notifications;
    UserDefaults defaults;
    LoggingService& logger = LoggingService::shared();

    std::string error;
    auto x11 = X11Desktop::open(notifications, {}, &error);
    if (!x11) {
        std::fprintf(stderr, "no X11 display: %s\n", error.c_str());
        return 1;
    }
    Desktop desktop = x11->desktop(scheduler);

    const pid_t client = start({QUORVALE_X11_TEST_CLIENT, "--title", "Bench", "--geometry", "800x600+200+150"});
    std::optional<AXElement> window;
    for (int i = 0; i < 500 && !window; ++i) {
        x11->processPendingEvents();
        if (auto list = x11->onScreenWindows()) {
            for (const auto& e : *list) {
                if (e.ownerPid == client) window = AXElement{client, e.windowNumber};
            }
        }
        if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!window) {
        std::fprintf(stderr, "the test client's window did not appear\n");
        return 1;
    }
    x11->activate(client);

    WindowControl control(desktop, defaults, LayoutLockManager::shared(), logger);
    WindowSnappingService& snapping = control.snapping;

    // Verified snaps, alternating halves so that every snap moves the window.
    std::vector<double> snaps;
    for (int i = 0; i < iterations; ++i) {
        const auto t = Clock::now();
        snapping.snapWindow(*window, i % 2 ? SnapPosition::rightHalf : SnapPosition::leftHalf);
        snaps.push_back(since(t));
    }

    // The bare request and round trips, between the same two places.
    X11Connection& c = x11->connection();
    const auto w = static_cast<xcb_window_t>(window->id);
    std::vector<double> bare;
    for (int i = 0; i < iterations; ++i) {
        const auto t = Clock::now();
        bareMove(c, w, i % 2 ? 960 : 0, 0, i % 2 ? 950 : 940, 1000);
        bare.push_back(since(t));
    }

    // wmctrl as a process: its own connection, request and exit.
    std::vector<double> wmctrl;
    const bool haveWmctrl = run({"sh", "-c", "command -v wmctrl >/dev/null"}) == 0;
    for (int i = 0; haveWmctrl && i < std::min(iterations, 50); ++i) {
        char geometry[64];
        std::snprintf(geometry, sizeof geometry, "0,%d,0,%d,1000", i % 2 ? 960 : 0, i % 2 ? 950 : 940);
        const auto t = Clock::now();
        run({"wmctrl", "-i", "-r", std::to_string(w), "-e", geometry});
        wmctrl.push_back(since(t));
    }

    ::kill(client, SIGKILL);
    ::waitpid(client, nullptr, 0);

    const Stats s = stats(snaps), b = stats(bare), m = stats(wmctrl);
    std::printf("%-44s %10s %10s %10s\n", "operation (ms)", "median", "p90", "mean");
    std::printf("%-44s %10.3f %10.3f %10.3f\n", "verified snap (request until verified)", s.median, s.p90, s.mean);
    std::printf("%-44s %10.3f %10.3f %10.3f\n", "bare _NET_MOVERESIZE_WINDOW + round trips", b.median, b.p90, b.mean);
    if (haveWmctrl) {
        std::printf("%-44s %10.3f %10.3f %10.3f\n", "wmctrl -i -r <id> -e ... as a process", m.median, m.p90, m.mean);
    }
    std::printf("ratio verified snap / bare move (median): %.2f\n", b.median > 0 ? s.median / b.median : 0.0);
    if (haveWmctrl) std::printf("ratio verified snap / wmctrl (median): %.3f\n", m.median > 0 ? s.median / m.median : 0.0);
    return 0;
}
