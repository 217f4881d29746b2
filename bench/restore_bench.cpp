// Wall time of a workspace restore on a real X server against the fixed pauses its steps prescribe.
//
// Two workspaces, measured one after the other: 3 windows (3 test-client
// processes with one window each) and 10 windows (5 processes with two
// each), spread over both monitors. Each is captured once, then restored
// again and again by the whole restore engine on the program's real-time
// scheduler, in this process. Each round runs, in turn and with the kind that
// went first going second next time:
//
//   disturbed   every window moved and resized elsewhere first (untimed),
//               then restored;
//   in place    restored while every window is already where it was saved;
//   bare moves  the same frames written directly, one window after the
//               other, until each reads back (the server's and window
//               manager's own cost of the moves, for comparison).
//
// A restore is timed from restoreWorkspace() until the restoring flag drops
// on the main queue. The fixed pauses it prescribes, and the only ones
// counted: the pause after every positioning task has ended and the pause
// after each raise (0.1 s each: 0.4 s for 3 windows, 1.1 s for 10). Not
// counted: read-back waits that end as soon as a frame holds (placement,
// unminimise, readiness polls), the corrections and retries that run only
// on a mismatch, the close wait (no application is closed) and the settle
// passes, which run 1.5 s, 3 s and 5 s after the placements, outside the
// restore; each round waits them out before it goes on. Overhead = wall
// time - fixed pauses, also as a share of the pauses. Run by hand through
// bench/run:
//
//   --rounds N   rounds per workspace (8)

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_children.h"
#include "bench_stats.h"
#include "displays/window_layout_manager.h"
#include "layouts/layout_lock_manager.h"
#include "logging/logging_service.h"
#include "platform/notification_center.h"
#include "platform/qt/qt_scheduler.h"
#include "platform/user_defaults.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_hot_keys.h"
#include "platform/x11/x11_input_idle.h"
#include "restore/restore_engine.h"
#include "shortcuts/shortcut_registry.h"
#include "ui/pipbloom/toast_manager.h"
#include "workspaces/window_capture_service.h"
#include "workspaces/workspace_service.h"

namespace {

using namespace quorvale;
using namespace quorvale::bench;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The pause the raising step prescribes after the positioning and after
// each raise (src/restore/restore_stacking.cpp).
constexpr double kRaisePause = 0.1;
// The settle passes' last offset, and a margin for the pass itself.
constexpr auto kSettleWait = 5500ms;
constexpr auto kOperationLimit = 30s;

struct Options {
    int rounds = 8;
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            o.rounds = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: quorvale_bench_restore [--rounds N]\n");
            std::exit(2);
        }
    }
    return o;
}

bool near(const Rect& a, const Rect& b) {
    return std::abs(a.x() - b.x()) <= 2 && std::abs(a.y() - b.y()) <= 2 && std::abs(a.width() - b.width()) <= 2 &&
           std::abs(a.height() - b.height()) <= 2;
}

class Bench {
public:
    explicit Bench(X11Desktop& x11) : x11_(x11) {}

    // Turns both main queues (Qt's and the X connection's) until `done`
    // holds or the limit passes.
    bool pump(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (true) {
            QCoreApplication::processEvents();
            x11_.processPendingEvents();
            if (done()) return true;
            if (Clock::now() >= deadline) return false;
            std::this_thread::sleep_for(1ms);
        }
    }

    Rect frame(const AXElement& w) {
        AXAttributeValue position, size;
        if (x11_.accessibility().copyAttributeValue(w, ax::position, position) != AXError::success ||
            x11_.accessibility().copyAttributeValue(w, ax::size, size) != AXError::success) {
            return Rect::null();
        }
        return Rect(std::get<Point>(*position.asWrapped()), std::get<Size>(*size.asWrapped()));
    }

    void write(const AXElement& w, const Rect& target) {
        x11_.accessibility().setAttributeValue(w, ax::size, target.size);
        x11_.accessibility().setAttributeValue(w, ax::position, target.origin);
        x11_.accessibility().setAttributeValue(w, ax::size, target.size);
    }

    // Writes every frame, one window after the other; false when one did
    // not read back in time.
    bool place(const std::vector<AXElement>& windows, const std::vector<Rect>& frames) {
        for (std::size_t i = 0; i < windows.size(); ++i) {
            write(windows[i], frames[i]);
            if (!pump([&] { return near(frame(windows[i]), frames[i]); }, 3000ms)) return false;
        }
        return true;
    }

    bool allAt(const std::vector<AXElement>& windows, const std::vector<Rect>& frames) {
        for (std::size_t i = 0; i < windows.size(); ++i) {
            if (!near(frame(windows[i]), frames[i])) return false;
        }
        return true;
    }

private:
    X11Desktop& x11_;
};

struct Case {
    int apps;
    int windowsPerApp;
    int windows() const { return apps * windowsPerApp; }
    // The pause after the positioning and one after each raise.
    double fixedPauses() const { return kRaisePause + windows() * kRaisePause; }
};

struct Engine {
    X11Desktop& x11;
    Bench& bench;
    WorkspaceService& service;
    WindowCaptureService& capture;
    WindowLayoutManager& layout;
};

// Starts the case's clients, captures them as a workspace and times its
// restores; false when the scene could not be set up. The clients stop on
// the way out.
bool run(const Case& c, const Options& options, Engine& engine) {
    X11Desktop& x11 = engine.x11;
    Bench& bench = engine.bench;
    WorkspaceService& service = engine.service;
    const int count = c.windows();
    Children children;

    // Saved frames: a grid over the two monitors, alternating between them.
    std::vector<Rect> saved, elsewhere;
    for (int i = 0; i < count; ++i) {
        const double monitorX = (i % 2) * 1920.0;
        const int cell = i / 2;
        saved.emplace_back(monitorX + 60 + (cell % 3) * 600, 80 + (cell / 3) * 480, 520 + cell * 10, 380);
        elsewhere.emplace_back(1920.0 - monitorX + 200 + cell * 40, 150 + cell * 30, 700, 500 - cell * 10);
    }

    std::vector<AXElement> windows;
    for (int a = 0; a < c.apps; ++a) {
        const std::string id = "org.quorvale.Bench" + std::string(1, static_cast<char>('A' + a));
        const pid_t pid = children.start({QUORVALE_X11_TEST_CLIENT, "--class", id, "--title", id, "--windows",
                                          std::to_string(c.windowsPerApp), "--geometry", "400x300+300+300"});
        std::vector<AXElement> own;
        bench.pump(
            [&] {
                own.clear();
                for (const auto& e : x11.windowServer().onScreenWindows().value_or(std::vector<WindowServerEntry>{})) {
                    if (e.ownerPid == pid) own.push_back(AXElement{pid, e.windowNumber});
                }
                return own.size() == static_cast<std::size_t>(c.windowsPerApp);
            },
            10000ms);
        if (own.size() != static_cast<std::size_t>(c.windowsPerApp)) {
            std::fprintf(stderr, "quorvale_bench_restore: the windows of %s did not appear\n", id.c_str());
            return false;
        }
        windows.insert(windows.end(), own.begin(), own.end());
    }
    if (!bench.place(windows, saved)) {
        std::fprintf(stderr, "quorvale_bench_restore: the windows did not reach their saved frames\n");
        return false;
    }

    Workspace workspace;
    workspace.id = Uuid::random();
    workspace.name = std::to_string(count) + " windows";
    workspace.windowInfos = engine.capture.captureCurrentWindows();
    workspace.displayArrangement = engine.layout.captureCurrentDisplayArrangement();
    if (workspace.windowInfos.size() != static_cast<std::size_t>(count)) {
        std::fprintf(stderr, "quorvale_bench_restore: captured %zu windows, not %d\n", workspace.windowInfos.size(),
                     count);
        return false;
    }

    std::optional<Clock::time_point> finishedAt;
    Subscription restoring = service.isRestoring.subscribe([&](const bool& value) {
        if (!value) finishedAt = Clock::now();
    });
    std::vector<double> disturbed, inPlace, bare;
    int failures = 0;
    auto restore = [&](std::vector<double>& into) {
        finishedAt.reset();
        const auto start = Clock::now();
        service.restoreWorkspace(workspace, false);
        if (!bench.pump([&] { return finishedAt.has_value(); }, kOperationLimit)) {
            ++failures;
            return;
        }
        const double seconds = std::chrono::duration<double>(*finishedAt - start).count();
        if (bench.allAt(windows, saved)) {
            into.push_back(seconds);
        } else {
            ++failures;
        }
        // The settle passes of this restore, before anything moves again.
        bench.pump([] { return false; }, std::chrono::duration_cast<std::chrono::milliseconds>(kSettleWait));
    };
    auto disturbedRestore = [&] {
        if (!bench.place(windows, elsewhere)) {
            ++failures;
            return;
        }
        restore(disturbed);
    };
    auto bareMoves = [&] {
        if (!bench.place(windows, elsewhere)) {
            ++failures;
            return;
        }
        const auto start = Clock::now();
        if (bench.place(windows, saved)) {
            bare.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        } else {
            ++failures;
        }
    };
    std::vector<std::function<void()>> kinds{disturbedRestore, [&] { restore(inPlace); }, bareMoves};
    for (int round = 0; round < options.rounds; ++round) {
        for (std::size_t k = 0; k < kinds.size(); ++k) kinds[(k + static_cast<std::size_t>(round)) % kinds.size()]();
    }
    restoring = {};

    const double pauses = c.fixedPauses();
    const Summary d = summarize(disturbed), p = summarize(inPlace), b = summarize(bare);
    // Beyond the pauses, as a share of them.
    auto overhead = [&](std::vector<double> samples) {
        for (double& s : samples) s = (s - pauses) / pauses * 100;
        return summarize(std::move(samples));
    };
    const Summary dOver = overhead(disturbed), pOver = overhead(inPlace);
    std::printf("workspace of %d windows (%d applications), %d rounds; median [p10-p90]\n", count, c.apps,
                options.rounds);
    std::printf("  fixed pauses of the steps: %s s (0.1 s after the positioning, 0.1 s after each of %d raises)\n",
                fixed(pauses, 2).c_str(), count);
    std::printf("  restore, disturbed:  wall %s s  beyond the pauses %s %%  (n %zu)\n", describe(d, 3).c_str(),
                describe(dOver, 1).c_str(), d.count);
    std::printf("  restore, in place:   wall %s s  beyond the pauses %s %%  (n %zu)\n", describe(p, 3).c_str(),
                describe(pOver, 1).c_str(), p.count);
    std::printf("  bare moves of the %d windows, one after the other: %s s  (n %zu)\n", count,
                describe(b, 3).c_str(), b.count);
    if (failures) std::printf("  %d operations failed or ended off the saved frames (left out)\n", failures);
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGINT, SIG_DFL);
    const Options options = parse(argc, argv);
    QCoreApplication app(argc, argv);
    qt::QtScheduler scheduler;
    NotificationCenter notifications;
    UserDefaults defaults;
    // The log as the user set it up, as the program has it.
    LoggingService::installShared(UserDefaults::standard(), NotificationCenter::defaultCenter());
    LoggingService& logger = LoggingService::shared();

    std::string error;
    auto x11 = X11Desktop::open(notifications, {}, &error);
    if (!x11) {
        std::fprintf(stderr, "quorvale_bench_restore: %s\n", error.c_str());
        return 1;
    }
    const ScratchFolder scratch({}, "quorvale-bench-restore");
    Bench bench(*x11);

    X11HotKeys hotKeys(x11->connection());
    UserDefaults registryDefaults;
    ShortcutRegistry registry(hotKeys, registryDefaults, notifications, logger);
    WorkspaceServiceOptions serviceOptions;
    serviceOptions.backupFile = scratch.path() / "workspaces-backup.json";
    WorkspaceService service(nullptr, defaults, notifications, registry, logger, serviceOptions);
    Desktop desktop = x11->desktop(scheduler);
    X11InputIdleTimes input(x11->connection());
    WindowLayoutManager layout(x11->screens(), logger, &scheduler);
    UserDefaults toastDefaults;
    pipbloom::ToastManager toasts(scheduler, toastDefaults, logger);
    auto restoreEngine = std::make_unique<RestoreEngine>(service, desktop, input, layout, toasts,
                                                         LayoutLockManager::shared(), logger);
    WindowCaptureService capture(x11->windowServer(), x11->accessibility(), x11->applications(), x11->screens(),
                                 defaults, layout, logger);

    Engine engine{*x11, bench, service, capture, layout};
    int status = 0;
    for (const Case& c : {Case{3, 1}, Case{5, 2}}) {
        if (!run(c, options, engine)) status = 1;
    }
    scheduler.waitForBackgroundWork();
    restoreEngine.reset();
    return status;
}
