// End-to-end snap latency on a real X server and window manager, against a
// bare _NET_MOVERESIZE_WINDOW to the same frames, for our test client, xterm
// (which has resize increments) and a GTK application with client-side
// decorations (gtk3-demo). Two figures per client:
//
//   direct snap   WindowSnappingService::snapWindow called in this process,
//                 until it returned and the window manager's configure with
//                 the final area was read;
//   key -> frame  the real program, started here with a fresh HOME, snapping
//                 the focused window on a default shortcut typed through
//                 XTest with no gap between its key events, until the
//                 configure that brought the area the window then keeps was
//                 read; a press that moved nothing within 3 s is lost. Its
//                 baselines are the bare move and ("vs on a key") the same
//                 move sent by this process the moment it reads the press of
//                 a shortcut of its own (ctrl+alt+Pause): a focused client
//                 answers any key grab (a GTK window redraws as it loses and
//                 regains focus), and that work falls on both alike.
//   key held      the same, with the keys pressed in one write and let go
//                 of in another a set time later, as a person types them
//                 (the press as typed, the clock from the press); its
//                 baseline on a key is held as long.
//
// Each figure alternates the window between the left half and the right two
// thirds of its monitor (halves of one monitor have the same size: only
// moving between them would leave the resize out), interleaves the snaps
// with bare moves in small rounds, the two kinds taking turns to go first,
// and reports medians with their 10th-90th percentile spread. Every
// operation ends on a ConfigureNotify read on this benchmark's own
// connection. Run by hand through bench/run, which starts a private Xvfb and
// openbox and passes its arguments on:
//
//   --rounds N        direct-snap rounds per client (12)
//   --key-rounds N    key-press rounds per client (8)
//   --round-size N    operations of each kind in a round (5)
//   --hold MS         how long the keys of the held figure stay down (80;
//                     0 leaves that figure out)
//   --quiet MS        how long without a configure ends a key press and the
//                     bare move beside it (400)
//   --clients LIST    some of test-client, xterm and gtk (all three)
//   --scratch DIR     where the program's fresh HOME is made (the system's
//                     temporary folder)
//   --program-log F   switches the program's logging on and appends its output
//                     to F (it logs errors only: it sets that level at every
//                     launch)
//   --trace           every operation's configure events, on standard error

#include <QCoreApplication>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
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
namespace fs = std::filesystem;

constexpr std::uint32_t kLetterT = 0x74;
constexpr std::uint32_t kPause = 0xff13;

// How long one operation may take before it counts as failed.
constexpr auto kOperationLimit = 3s;

struct Options {
    int rounds = 12;
    int keyRounds = 8;
    int roundSize = 5;
    std::chrono::milliseconds quiet{400};
    std::chrono::milliseconds hold{80};
    std::vector<std::string> clients{"test-client", "xterm", "gtk"};
    fs::path scratch;
    std::optional<fs::path> programLog;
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
        } else if (arg == "--key-rounds") {
            o.keyRounds = count(0);
        } else if (arg == "--round-size") {
            o.roundSize = count(1);
        } else if (arg == "--hold") {
            o.hold = std::chrono::milliseconds(count(0));
        } else if (arg == "--quiet") {
            o.quiet = std::chrono::milliseconds(count(1));
        } else if (arg == "--clients") {
            o.clients = splitCommas(value());
            for (const auto& c : o.clients) {
                if (c != "test-client" && c != "xterm" && c != "gtk") usage("unknown client " + c);
            }
        } else if (arg == "--scratch") {
            o.scratch = value();
        } else if (arg == "--program-log") {
            o.programLog = fs::absolute(value());
        } else if (arg == "--trace") {
            o.trace = true;
        } else {
            usage("unknown argument " + arg);
        }
    }
    return o;
}

// One of the two places the window alternates between.
struct Place {
    SnapPosition position;
    std::uint32_t keysym = 0;
    std::string keyName;
    RootRect frame;                  // the frame the snap asks for, root pixels
    ClientArea requested;            // the client area inside that frame
    std::optional<ClientArea> bareFinal, snapFinal, keyFinal;  // where each way ends, learned untimed
};

// Operations of one kind: their times, and what went wrong.
struct Series {
    std::vector<double> milliseconds;
    int failures = 0;   // never reached the expected area
    int errors = 0;     // the snap call threw
    std::string firstError;
    int strays = 0;     // configure events that came between operations
    std::vector<double> lastEvent;  // to the last configure of any kind
    std::vector<double> events;     // configure events per operation
    // Key presses after which the program was still at work when the frame
    // had settled, and until when (from the press, to within a few ms).
    std::vector<double> busyUntil;

    // An operation begun at `t0` that reached its area then, or never.
    void record(Clock::time_point t0, const std::optional<Clock::time_point>& reached) {
        if (reached) {
            milliseconds.push_back(millisecondsBetween(t0, *reached));
        } else {
            ++failures;
        }
    }
    // One ended on the window manager going quiet: without a configure it
    // moved nothing, and counts as failed.
    void record(Clock::time_point t0, const Settled& s) {
        if (s.reached && s.events > 0) {
            milliseconds.push_back(millisecondsBetween(t0, s.lastChange));
            lastEvent.push_back(millisecondsBetween(t0, *s.lastEvent));
            events.push_back(s.events);
        } else {
            ++failures;
        }
    }
};

struct Row {
    std::string client;
    std::string figure;
    Series bare;
    Series snap;
    std::vector<std::string> notes;
    // Key presses only: a bare move sent by this process on a press of a
    // shortcut of its own, the baseline that a focused client's answer to
    // the key grab falls on too.
    std::optional<Series> keyedBare;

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
    fs::path scratch;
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

// Reads what came since the last operation ended (configure events then are
// strays) and gives up once the X server is gone: every later operation
// would only wait out its limit.
int beginOperation(Bench& bench) {
    const int late = bench.watch.drain();
    if (bench.watch.isBroken()) throw std::runtime_error("the connection to the X server broke");
    bench.watch.takeTrace();
    return late;
}

// Runs `rounds` rounds of `size` operations of each kind, the kinds taking
// turns to go first, so that a change of the machine's load falls on all.
// Each operation takes the window to the place it is not at, starting from
// the second: an operation that found it there already would time nothing.
void interleave(int rounds, int size, Place (&places)[2], const std::vector<std::function<void(Place&)>>& kinds) {
    int at = 1;
    auto next = [&]() -> Place& {
        at = 1 - at;
        return places[at];
    };
    const auto n = static_cast<int>(kinds.size());
    for (int r = 0; r < rounds; ++r) {
        for (int k = 0; k < n; ++k) {
            for (int i = 0; i < size; ++i) kinds[static_cast<std::size_t>((r + k) % n)](next());
        }
    }
}

// A bare move: one request from this process, until the configure that
// carries what the window manager applied.
void bareMove(Bench& bench, Place& to, Series& series) {
    series.strays += beginOperation(bench);
    const Clock::time_point t0 = Clock::now();
    bench.watch.requestFrame(to.frame);
    series.record(t0, bench.watch.awaitArea(*to.bareFinal, kOperationLimit));
    printTrace(bench, "bare " + to.position.description(), t0);
}

// The same request, ended as the key press is: on the last change before the
// window manager went quiet.
void bareMoveSettled(Bench& bench, Place& to, Series& series) {
    series.strays += beginOperation(bench);
    const Clock::time_point t0 = Clock::now();
    bench.watch.requestFrame(to.frame);
    series.record(t0, bench.watch.settle(to.bareFinal, bench.options.quiet, kOperationLimit));
    printTrace(bench, "bare " + to.position.description(), t0);
}

// A verified snap called here; the clock stops once the call has returned
// and the configure with the final area has been read, whichever is later.
void directSnap(Bench& bench, const AXElement& window, Place& to, Series& series) {
    series.strays += beginOperation(bench);
    const Clock::time_point t0 = Clock::now();
    try {
        bench.control.snapping.snapWindow(window, to.position);
    } catch (const std::exception& e) {
        if (series.errors++ == 0) series.firstError = e.what();
    }
    series.record(t0, bench.watch.awaitArea(*to.snapFinal, kOperationLimit));
    printTrace(bench, "snap " + to.position.description(), t0);
}

// Ctrl+Alt+key pressed and let go of in one write.
bool tapShortcut(FrameWatch& watch, std::uint32_t keysym) { return watch.tap({kControlL, kAltL, keysym}); }

// Ctrl+Alt+key typed: in one write when not held, else pressed now and let
// go of `hold` later, by the wait that follows.
std::optional<FrameWatch::Meanwhile> typeShortcut(FrameWatch& watch, std::uint32_t keysym,
                                                  std::chrono::milliseconds hold) {
    if (hold.count() == 0) {
        tapShortcut(watch, keysym);
        return std::nullopt;
    }
    const std::vector<std::uint32_t> keys{kControlL, kAltL, keysym};
    const Clock::time_point pressed = Clock::now();
    watch.press(keys);
    return FrameWatch::Meanwhile{pressed + hold, [&watch, keys] { watch.release(keys); }};
}

// Waits, untimed, until the program has finished with the last press:
// a snap that keeps verifying after the frame settled would otherwise
// move the window under the next operation. Idle counts once it held for
// 20 ms: a busy worker waits on a lock now and then too. When the program
// was not idle at once, until when it worked (from `t0`).
std::optional<double> awaitProgramIdle(pid_t program, Clock::time_point t0) {
    const Clock::time_point deadline = Clock::now() + 5s;
    std::optional<Clock::time_point> idleSince;
    bool busy = false;
    while (Clock::now() < deadline) {
        const Clock::time_point now = Clock::now();
        if (!workersIdle(program)) {
            busy = true;
            idleSince.reset();
        } else if (!idleSince) {
            idleSince = now;
        } else if (now - *idleSince >= 20ms) {
            break;
        }
        std::this_thread::sleep_for(2ms);
    }
    if (!busy) return std::nullopt;
    return millisecondsBetween(t0, idleSince.value_or(Clock::now()));
}

void keyPress(Bench& bench, pid_t program, Place& to, Series& series, std::chrono::milliseconds hold) {
    series.strays += beginOperation(bench);
    const Clock::time_point t0 = Clock::now();
    auto letGo = typeShortcut(bench.watch, to.keysym, hold);
    series.record(t0, bench.watch.settle(to.keyFinal, bench.options.quiet, kOperationLimit, std::move(letGo)));
    if (const auto busy = awaitProgramIdle(program, t0)) series.busyUntil.push_back(*busy);
    printTrace(bench, "key " + to.keyName, t0);
}

// The same request sent the moment this process reads the press of its own
// shortcut (ctrl+alt+Pause), typed as the program's are.
void bareMoveOnKey(Bench& bench, Place& to, Series& series, std::chrono::milliseconds hold) {
    series.strays += beginOperation(bench);
    bench.watch.moveOnShortcut(to.frame);
    const Clock::time_point t0 = Clock::now();
    auto letGo = typeShortcut(bench.watch, kPause, hold);
    series.record(t0, bench.watch.settle(to.bareFinal, bench.options.quiet, kOperationLimit, std::move(letGo)));
    printTrace(bench, "bare on key " + to.position.description(), t0);
}

// A snap that ends elsewhere than a bare move would time two different
// frames: the row says so.
void noteFinals(Row& row, const Place& p, const std::optional<ClientArea>& other, const std::string& how) {
    if (!other || *other == *p.bareFinal) return;
    row.note(p.position.description() + ": " + how + " ends at " + other->description() + ", a bare move at " +
             p.bareFinal->description() + " (asked " + p.requested.description() + ")");
}

Row directFigure(Bench& bench, const std::string& client, const AXElement& window, Place (&places)[2]) {
    Row row{client, "direct snap", {}, {}, {}, {}};
    // Untimed: where a snap ends, and the services warmed up.
    for (Place& p : places) {
        try {
            bench.control.snapping.snapWindow(window, p.position);
        } catch (const std::exception& e) {
            row.note(std::string("an untimed snap threw: ") + e.what());
        }
        p.snapFinal = bench.watch.settle(std::nullopt, 300ms, kOperationLimit).area;
        noteFinals(row, p, p.snapFinal, "a direct snap");
    }
    interleave(bench.options.rounds, bench.options.roundSize, places,
               {[&](Place& to) { directSnap(bench, window, to, row.snap); },
                [&](Place& to) { bareMove(bench, to, row.bare); }});
    return row;
}

// Presses the shortcut until the window moves: the program grabs its keys a
// moment after it starts, and a press before that changes nothing.
std::optional<ClientArea> learnKey(Bench& bench, pid_t program, const Place& p, ClientArea from) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        beginOperation(bench);
        const Clock::time_point t0 = Clock::now();
        tapShortcut(bench.watch, p.keysym);
        const Settled s = bench.watch.settle(std::nullopt, 2500ms, 8s);
        awaitProgramIdle(program, t0);
        printTrace(bench, "learn " + p.keyName, t0);
        if (s.area != from) return s.area;
    }
    return std::nullopt;
}

void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// The key figures: typed in one write, and held (when a hold is set).
std::vector<Row> keyFigures(Bench& bench, const std::string& client, Place (&places)[2]) {
    std::vector<Row> rows{Row{client, "key -> frame", {}, {}, {}, {}}};
    Row& row = rows.front();
    // A fresh HOME and runtime folder: no settings, no socket of another run.
    ScratchFolder home(bench.scratch, "quorvale-home");
    Children::Options options = freshProgramHome(home.path());
    if (bench.options.programLog) {
        writeFile(home.path() / ".config/quorvale/defaults.json", "{\"Tallywick.isEnabled\": true}\n");
        options.output = *bench.options.programLog;
    }
    // Grabbed before the program starts, which has no use for it.
    const bool keyedBaseline = bench.watch.grabShortcut(kPause);
    if (!keyedBaseline) row.note("ctrl+alt+Pause could not be grabbed: no bare move on a key");
    const pid_t program = bench.children.start({QUORVALE_PROGRAM}, options);
    if (program <= 0) {
        row.note("the program could not be started");
        return rows;
    }

    // Start from the second place, then learn where each shortcut ends.
    bench.watch.requestFrame(places[1].frame);
    bench.watch.settle(places[1].bareFinal, 300ms, kOperationLimit);
    const auto first = learnKey(bench, program, places[0], bench.watch.area());
    const auto second = first ? learnKey(bench, program, places[1], *first) : std::nullopt;
    if (!first || !second) {
        row.note(bench.children.running(program) ? "the program never answered the shortcut"
                                                             : "the program ended before answering the shortcut");
        bench.children.stop(program);
        return rows;
    }
    places[0].keyFinal = first;
    places[1].keyFinal = second;
    for (const Place& p : places) noteFinals(row, p, p.keyFinal, "the shortcut");

    const std::chrono::milliseconds hold = bench.options.hold;
    Row held{client, "key held " + std::to_string(hold.count()), {}, {}, {}, {}};
    std::vector<std::function<void(Place&)>> kinds{
        [&](Place& to) { keyPress(bench, program, to, row.snap, 0ms); },
        [&](Place& to) { bareMoveSettled(bench, to, row.bare); }};
    if (hold.count() > 0) kinds.push_back([&](Place& to) { keyPress(bench, program, to, held.snap, hold); });
    if (keyedBaseline) {
        row.keyedBare.emplace();
        kinds.push_back([&](Place& to) { bareMoveOnKey(bench, to, *row.keyedBare, 0ms); });
        if (hold.count() > 0) {
            held.keyedBare.emplace();
            kinds.push_back([&](Place& to) { bareMoveOnKey(bench, to, *held.keyedBare, hold); });
        }
    }
    interleave(bench.options.keyRounds, bench.options.roundSize, places, kinds);

    if (!bench.children.running(program)) {
        row.note("the program ended during the run");
    } else if (!bench.children.stop(program)) {
        row.note("the program did not end within 2 s of SIGTERM");
    }
    if (hold.count() > 0) {
        // One bare move serves both: it has no key to hold.
        held.bare = row.bare;
        rows.push_back(std::move(held));
    }
    return rows;
}

std::optional<AXElement> windowOf(X11Desktop& x11, pid_t pid) {
    for (int i = 0; i < 500; ++i) {
        x11.processPendingEvents();
        if (auto list = x11.windowServer().onScreenWindows()) {
            for (const auto& e : *list) {
                if (e.ownerPid == pid) return AXElement{pid, e.windowNumber};
            }
        }
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

std::vector<Row> benchClient(Bench& bench, const std::string& client) {
    std::vector<std::string> argv{QUORVALE_X11_TEST_CLIENT, "--title", "Bench", "--geometry", "800x600+200+150"};
    if (client == "xterm") {
        argv = {"xterm", "-title", "Bench xterm", "-geometry", "80x24+200+150", "-e", "sleep", "1000000"};
    } else if (client == "gtk") {
        argv = {"gtk3-demo"};
    }
    std::vector<Row> rows;
    const pid_t pid = bench.children.start(argv);
    const std::optional<AXElement> window = pid > 0 ? windowOf(bench.x11, pid) : std::nullopt;
    auto fail = [&](const std::string& why) {
        rows.push_back(Row{client, "-", {}, {}, {why}, {}});
        bench.children.stop(pid);
        return rows;
    };
    if (!window) return fail("its window did not appear");
    bench.x11.applications().activate(pid);
    const auto xWindow = static_cast<xcb_window_t>(window->id);
    for (int i = 0; i < 200 && bench.watch.activeWindow() != xWindow; ++i) std::this_thread::sleep_for(10ms);
    if (bench.watch.activeWindow() != xWindow) return fail("its window could not be activated");
    if (!bench.watch.watch(xWindow)) return fail("its window could not be watched");

    // Both places as the snap computes them, on the monitor the window is on.
    Place places[2] = {{SnapPosition::leftHalf, kLeft, "ctrl+alt+Left", {}, {}, {}, {}, {}},
                       {SnapPosition::rightTwoThirds, kLetterT, "ctrl+alt+T", {}, {}, {}, {}, {}}};
    const std::optional<UsableScreens> usable = bench.control.screenDetection.detectScreens(*window);
    if (!usable) return fail("no screen for its window");
    const WindowInfo info = bench.control.snappingElement.getWindowInfo(*window);
    for (Place& p : places) {
        const Rect target = bench.control.calculation.calculate(directionFor(p.position), info, usable->currentScreen);
        p.frame = rootFrame(target, bench.x11.screens().coordinateSpace());
        p.requested = bench.watch.clientAreaFor(p.frame);
    }
    // Untimed: where a bare move ends (a window with resize increments ends
    // short of what was asked).
    for (Place& p : places) {
        bench.watch.requestFrame(p.frame);
        p.bareFinal = bench.watch.settle(std::nullopt, 300ms, kOperationLimit).area;
    }

    if (bench.options.rounds > 0) rows.push_back(directFigure(bench, client, *window, places));
    if (bench.options.keyRounds > 0) {
        for (Row& r : keyFigures(bench, client, places)) rows.push_back(std::move(r));
    }
    bench.children.stop(pid);
    return rows;
}

void remarkOn(const Row& r, const std::string& kind, const Series& s, std::vector<std::string>& out) {
    const std::string who = r.client + ", " + r.figure + ", " + kind + ": ";
    const std::size_t tried = s.milliseconds.size() + static_cast<std::size_t>(s.failures);
    if (kind == "key press") {
        out.push_back(who + "presses lost (nothing moved, or not to the expected area, within 3 s): " +
                      std::to_string(s.failures) + " of " + std::to_string(tried));
    } else if (s.failures) {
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
    if (!s.events.empty()) {
        out.push_back(who + "configure events per operation " + describe(summarize(s.events), 0) +
                      ", the last of them at " + describe(summarize(s.lastEvent)) + " ms");
    }
    if (!s.busyUntil.empty()) {
        out.push_back(who + "the program was still at work after the frame had settled in " +
                      std::to_string(s.busyUntil.size()) + " of " + std::to_string(tried) + ", until " +
                      describe(summarize(s.busyUntil), 0) + " ms after the press");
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
                    pad(describe(bare), 22).c_str(), pad(describe(snap), 26).c_str(),
                    pad(ratio(snap, bare), 10).c_str(), snap.count, bare.count);
        if (r.keyedBare) {
            const Summary keyed = summarize(r.keyedBare->milliseconds);
            std::printf("%s%s%s%s%s%zu/%zu\n", pad("", 13).c_str(), pad("  vs on a key", 14).c_str(),
                        pad(describe(keyed), 22).c_str(), pad("", 26).c_str(), pad(ratio(snap, keyed), 10).c_str(),
                        snap.count, keyed.count);
            remarkOn(r, "bare move on a key", *r.keyedBare, remarks);
        }
        remarkOn(r, "bare move", r.bare, remarks);
        remarkOn(r, r.figure == "direct snap" ? "snap" : "key press", r.snap, remarks);
        for (const std::string& n : r.notes) remarks.push_back(r.client + ", " + r.figure + ": " + n);
    }
    std::printf("(rounds of %d + %d, whichever went first last time going second; direct: %d rounds, key: %d "
                "rounds; a key press, and the bare move beside it, end on the last change before %lld ms without a "
                "configure; a held key is let go of %lld ms after its press, the clock running from the press)\n",
                options.roundSize, options.roundSize, options.rounds, options.keyRounds,
                static_cast<long long>(options.quiet.count()), static_cast<long long>(options.hold.count()));
    for (const std::string& line : remarks) std::printf("  %s\n", line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // Started in the background by bench/run, which leaves Ctrl+C ignored in
    // it; run by hand, it should stop on Ctrl+C all the same.
    std::signal(SIGINT, SIG_DFL);
    const Options options = parse(argc, argv);
    QCoreApplication app(argc, argv);
    qt::QtScheduler scheduler;
    NotificationCenter notifications;
    // In memory: the user's own settings (a layout gap) must not shape the frames.
    UserDefaults defaults;
    // The log as the user set it up, as the program has it.
    LoggingService::installShared(UserDefaults::standard(), NotificationCenter::defaultCenter());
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
        Bench bench{options, *x11, control, *watch, {}, options.scratch};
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
