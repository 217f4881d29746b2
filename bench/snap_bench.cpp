// End-to-end snap latency on a real X server and window manager, against a
// bare _NET_MOVERESIZE_WINDOW to the same frames, for our test client and for
// xterm (which has resize increments): WindowSnappingService::snapWindow
// called in this process, until it returned and the window manager's
// configure with the final area was read.
//
// It alternates the window between the left half and the right two
// thirds of its monitor (halves of one monitor have the same size: only
// moving between them would leave the resize out), interleaves the snaps
// with bare moves in small rounds, the two kinds taking turns to go first,
// and reports medians with their 10th-90th percentile spread. Every
// operation ends on a ConfigureNotify read on this benchmark's own
// connection. Run by hand through bench/run, which starts a private Xvfb and
// openbox and passes its arguments on:
//
//   --rounds N        direct-snap rounds per client (12)
//   --round-size N    operations of each kind in a round (5)
//   --clients LIST    test-client, xterm, or both (both)
//   --trace           every operation's configure events, on standard error

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_children.h"
#include "bench_stats.h"
#include "frame_watch.h"
#include "layouts/layout_lock_manager.h"
#include "logging/logging_service.h"
#include "platform/notification_center.h"
#include "platform/qt/qt_scheduler.h"
#include "platform/user_defaults.h"
#include "platform/x11/x11_desktop.h"
#include "window/snap_position.h"
#include "window/window_control.h"

namespace {

using namespace quorvale;
using namespace quorvale::bench;
using namespace std::chrono_literals;

// How long one operation may take before it counts as failed.
constexpr auto kOperationLimit = 3s;

struct Options {
    int rounds = 12;
    int roundSize = 5;
    std::vector<std::string> clients{"test-client", "xterm"};
    bool trace = false;
};

[[noreturn]] void usage(const std::string& why) {
    std::fprintf(stderr, "quorvale_bench_snap: %s\n", why.c_str());
    std::exit(2);
}

std::vector<std::string> splitCommas(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!part.empty()) out.push_back(part);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage("missing value for " + arg);
            return argv[++i];
        };
        auto count = [&](int minimum) {
            const int n = std::atoi(value().c_str());
            if (n < minimum) usage(arg + " needs a number of at least " + std::to_string(minimum));
            return n;
        };
        if (arg == "--rounds") {
            o.rounds = count(0);
        } else if (arg == "--round-size") {
            o.roundSize = count(1);
        } else if (arg == "--clients") {
            o.clients = splitCommas(value());
            for (const auto& c : o.clients) {
                if (c != "test-client" && c != "xterm") usage("unknown client " + c);
            }
        } else if (arg == "--trace") {
            o.trace = true;
        } else {
            usage("unknown argument " + arg);
        }
    }
    return o;
}

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// One of the two places the window alternates between.
struct Place {
    SnapPosition position;
    RootRect frame;                  // the frame the snap asks for, root pixels
    ClientArea requested;            // the client area inside that frame
    std::optional<ClientArea> bareFinal, snapFinal;  // where each way ends, learned untimed
};

// Operations of one kind: their times, and what went wrong.
struct Series {
    std::vector<double> milliseconds;
    int failures = 0;   // never reached the expected area
    int errors = 0;     // the snap call threw
    std::string firstError;
    int strays = 0;     // configure events that came between operations
};

struct Row {
    std::string client;
    std::string figure;
    Series bare;
    Series snap;
    std::vector<std::string> notes;

    void note(const std::string& text) {
        if (std::find(notes.begin(), notes.end(), text) == notes.end()) notes.push_back(text);
    }
};

// The benchmark's shared pieces: this process's own wiring of the services,
// its watch on the window, and what it started.
struct Bench {
    Options options;
    X11Desktop& x11;
    WindowControl& control;
    FrameWatch& watch;
    Children children;
};

RootRect rootFrame(const Rect& screenRect, const X11CoordinateSpace& space) {
    // Screen space has y up from the primary monitor's bottom edge.
    const double accessibilityY = space.primary().height - screenRect.maxY();
    return {space.rootX(screenRect.x()), space.rootY(accessibilityY),
            static_cast<std::int32_t>(std::lround(screenRect.width())),
            static_cast<std::int32_t>(std::lround(screenRect.height()))};
}

void printTrace(Bench& bench, const std::string& what, Clock::time_point t0) {
    if (!bench.options.trace) return;
    std::string line = what + ":";
    for (const ConfigureEvent& e : bench.watch.takeTrace()) {
        line += " +" + fixed(millisecondsBetween(t0, e.at), 2) + (e.frame ? " F " : e.synthetic ? " S " : " R ") +
                e.carried.description() + "->" + e.area.description();
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Runs `rounds` rounds of `size` operations of each kind, the kinds taking
// turns to go first, so that a change of the machine's load falls on both.
void interleave(int rounds, int size, const std::function<void()>& first, const std::function<void()>& second) {
    for (int r = 0; r < rounds; ++r) {
        const auto& a = r % 2 == 0 ? first : second;
        const auto& b = r % 2 == 0 ? second : first;
        for (int i = 0; i < size; ++i) a();
        for (int i = 0; i < size; ++i) b();
    }
}

// A bare move: one request from this process, until the configure that
// carries what the window manager applied.
void bareMove(Bench& bench, Place& to, Series& series) {
    series.strays += bench.watch.drain();
    bench.watch.takeTrace();
    const Clock::time_point t0 = Clock::now();
    bench.watch.requestFrame(to.frame);
    const auto reached = bench.watch.awaitArea(*to.bareFinal, kOperationLimit);
    if (reached) {
        series.milliseconds.push_back(millisecondsBetween(t0, *reached));
    } else {
        ++series.failures;
    }
    printTrace(bench, "bare " + to.position.description(), t0);
}

// A verified snap called here; the clock stops once the call has returned
// and the configure with the final area has been read, whichever is later.
void directSnap(Bench& bench, const AXElement& window, Place& to, Series& series) {
    series.strays += bench.watch.drain();
    bench.watch.takeTrace();
    const Clock::time_point t0 = Clock::now();
    try {
        bench.control.snapping.snapWindow(window, to.position);
    } catch (const std::exception& e) {
        if (series.errors++ == 0) series.firstError = e.what();
    }
    const auto reached = bench.watch.awaitArea(*to.snapFinal, kOperationLimit);
    if (reached) {
        series.milliseconds.push_back(millisecondsBetween(t0, *reached));
    } else {
        ++series.failures;
    }
    printTrace(bench, "snap " + to.position.description(), t0);
}

std::string noteOfFinals(const Place& p, const std::optional<ClientArea>& other, const std::string& how) {
    if (!other || *other == *p.bareFinal) return {};
    return p.position.description() + ": " + how + " ends at " + other->description() + ", a bare move at " +
           p.bareFinal->description() + " (asked " + p.requested.description() + ")";
}

Row directFigure(Bench& bench, const std::string& client, const AXElement& window, Place (&places)[2]) {
    Row row{client, "direct snap", {}, {}, {}};
    // Untimed: where a snap ends, and the services warmed up.
    for (Place& p : places) {
        try {
            bench.control.snapping.snapWindow(window, p.position);
        } catch (const std::exception& e) {
            row.note(std::string("an untimed snap threw: ") + e.what());
        }
        p.snapFinal = bench.watch.settle(std::nullopt, 300ms, kOperationLimit).area;
        if (const std::string n = noteOfFinals(p, p.snapFinal, "a direct snap"); !n.empty()) row.note(n);
    }
    int at = 1;
    auto next = [&]() -> Place& {
        at = 1 - at;
        return places[at];
    };
    interleave(
        bench.options.rounds, bench.options.roundSize, [&] { directSnap(bench, window, next(), row.snap); },
        [&] { bareMove(bench, next(), row.bare); });
    return row;
}

std::optional<AXElement> windowOf(X11Desktop& x11, pid_t pid) {
    for (int i = 0; i < 500; ++i) {
        x11.processPendingEvents();
        if (auto list = x11.onScreenWindows()) {
            for (const auto& e : *list) {
                if (e.ownerPid == pid) return AXElement{pid, e.windowNumber};
            }
        }
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

std::vector<Row> benchClient(Bench& bench, const std::string& client) {
    const std::vector<std::string> argv =
        client == "xterm" ? std::vector<std::string>{"xterm", "-title", "Bench xterm", "-geometry", "80x24+200+150",
                                                      "-e", "sleep", "1000000"}
                          : std::vector<std::string>{QUORVALE_X11_TEST_CLIENT, "--title", "Bench", "--geometry",
                                                     "800x600+200+150"};
    std::vector<Row> rows;
    const pid_t pid = bench.children.start(argv);
    const std::optional<AXElement> window = pid > 0 ? windowOf(bench.x11, pid) : std::nullopt;
    auto fail = [&](const std::string& why) {
        rows.push_back(Row{client, "-", {}, {}, {why}});
        bench.children.stop(pid);
        return rows;
    };
    if (!window) return fail("its window did not appear");
    bench.x11.activate(pid);
    const auto xWindow = static_cast<xcb_window_t>(window->id);
    for (int i = 0; i < 200 && bench.watch.activeWindow() != xWindow; ++i) std::this_thread::sleep_for(10ms);
    if (bench.watch.activeWindow() != xWindow) return fail("its window could not be activated");
    if (!bench.watch.watch(xWindow)) return fail("its window could not be watched");

    // Both places as the snap computes them, on the monitor the window is on.
    Place places[2] = {{SnapPosition::leftHalf, {}, {}, {}, {}}, {SnapPosition::rightTwoThirds, {}, {}, {}, {}}};
    const std::optional<UsableScreens> usable = bench.control.screenDetection.detectScreens(*window);
    if (!usable) return fail("no screen for its window");
    const WindowInfo info = bench.control.snappingElement.getWindowInfo(*window);
    for (Place& p : places) {
        const Rect target = bench.control.calculation.calculate(directionFor(p.position), info, usable->currentScreen);
        p.frame = rootFrame(target, bench.x11.coordinateSpace());
        p.requested = bench.watch.clientAreaFor(p.frame);
    }
    // Untimed: where a bare move ends (a window with resize increments ends
    // short of what was asked).
    for (Place& p : places) {
        bench.watch.requestFrame(p.frame);
        p.bareFinal = bench.watch.settle(std::nullopt, 300ms, kOperationLimit).area;
    }

    if (bench.options.rounds > 0) rows.push_back(directFigure(bench, client, *window, places));
    bench.children.stop(pid);
    return rows;
}

std::string pad(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

void remarkOn(const Row& r, const std::string& kind, const Series& s, std::vector<std::string>& out) {
    const std::string who = r.client + ", " + r.figure + ", " + kind + ": ";
    const std::size_t tried = s.milliseconds.size() + static_cast<std::size_t>(s.failures);
    if (s.failures) {
        out.push_back(who + std::to_string(s.failures) + " of " + std::to_string(tried) +
                      " never reached the expected area within 3 s (left out)");
    }
    if (s.errors) {
        out.push_back(who + std::to_string(s.errors) + " of " + std::to_string(tried) + " snap calls threw \"" +
                      s.firstError + "\"");
    }
    if (s.strays) {
        out.push_back(who + std::to_string(s.strays) +
                      " configure events came between operations: something moved the window after the operation "
                      "had ended");
    }
}

void printTable(const std::vector<Row>& rows, const Options& options) {
    std::printf("milliseconds, median [p10-p90]; ratio = snap median / bare move median of the same rounds\n");
    std::printf("%s%s%s%s%s%s\n", pad("client", 13).c_str(), pad("figure", 14).c_str(), pad("bare move", 22).c_str(),
                pad("snap", 26).c_str(), pad("ratio", 10).c_str(), "n snap/bare");
    std::vector<std::string> remarks;
    for (const Row& r : rows) {
        const Summary bare = summarize(r.bare.milliseconds), snap = summarize(r.snap.milliseconds);
        std::printf("%s%s%s%s%s%zu/%zu\n", pad(r.client, 13).c_str(), pad(r.figure, 14).c_str(),
                    pad(describe(bare), 22).c_str(), pad(describe(snap), 26).c_str(), pad(ratio(snap, bare), 10).c_str(),
                    snap.count, bare.count);
        remarkOn(r, "bare move", r.bare, remarks);
        remarkOn(r, "snap", r.snap, remarks);
        for (const std::string& n : r.notes) remarks.push_back(r.client + ", " + r.figure + ": " + n);
    }
    std::printf("(%d rounds of %d + %d, whichever went first last time going second)\n", options.rounds,
                options.roundSize, options.roundSize);
    for (const std::string& line : remarks) std::printf("  %s\n", line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    QCoreApplication app(argc, argv);
    qt::QtScheduler scheduler;
    NotificationCenter notifications;
    // In memory: the user's own settings (a layout gap) must not shape the frames.
    UserDefaults defaults;
    LoggingService& logger = LoggingService::shared();

    std::string error;
    auto x11 = X11Desktop::open(notifications, {}, &error);
    auto watch = x11 ? FrameWatch::open(&error) : nullptr;
    if (!x11 || !watch) {
        std::fprintf(stderr, "quorvale_bench_snap: %s\n", error.c_str());
        return 1;
    }
    watch->setTrace(options.trace);
    Desktop desktop = x11->desktop(scheduler);
    WindowControl control(desktop, defaults, LayoutLockManager::shared(), logger);

    std::vector<Row> rows;
    try {
        Bench bench{options, *x11, control, *watch, {}};
        for (const std::string& client : options.clients) {
            for (Row& r : benchClient(bench, client)) rows.push_back(std::move(r));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvale_bench_snap: %s\n", e.what());
        printTable(rows, options);
        return 1;
    }
    printTable(rows, options);
    return 0;
}
