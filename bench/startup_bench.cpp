// Start-up on a real X server: from the exec of the program to its hot keys
// being live, against a minimal XCB program (startup_baseline.cpp) that grabs
// the same key combinations and moves the active window on a press, built
// twice: bare, and linked with every library the program links (loaded and
// initialised before its main runs, as the program's are); and from the exec
// to the program's tray icon shown in a tint2 panel.
//
// Keys live is seen from outside, the same way for both: from the exec on,
// ctrl+alt+Left is typed through XTest every 1.5 ms (press and release in one
// write) while a test client window has the focus, and the clock stops when
// the configure that moved that window is read. A press before the grab
// reaches the client and changes nothing. The tray icon counts once a window
// of the program's is viewable inside the tray's window (the owner of
// _NET_SYSTEM_TRAY_S0), polled every 4 ms.
//
// The kinds take turns in each round, whichever went first last time going
// last: the two baselines, the program on a fresh HOME (a first start,
// which writes its settings), the program on a HOME it has started in
// before (no workspace, layout or space of the user's), the same with no
// key typed (the tray icon as a user sees it, without the program answering
// a press every 1.5 ms meanwhile), the program on a HOME whose settings
// hold 10,000 workspaces (64 MB), and one whose settings and spaces file
// hold 10,000 workspaces, 10,000 layouts and 10,000 spaces. Medians with
// their 10th-90th percentile spread, and the worst. Run by hand through
// bench/run, which starts a private Xvfb and openbox:
//
//   --rounds N     rounds (10)
//   --scratch DIR  where the program's HOMEs are made (the temporary folder)
//   --other PATH   another build of the program (one before a change, say),
//                  its kinds taking turns with the others

#include <QCoreApplication>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench_children.h"
#include "bench_stats.h"
#include "frame_watch.h"
#include "heavy_workspaces.h"
#include "platform/hot_keys.h"
#include "platform/notification_center.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_desktop.h"
#include "platform/key_codes.h"
#include "platform/x11/x11_hot_keys.h"
#include "shortcuts/shortcut_name.h"
#include "tray_panel.h"

namespace {

using namespace quorvale;
using namespace quorvale::bench;
using namespace std::chrono_literals;
namespace fs = std::filesystem;


// Where the window starts each run (away from the left half the program's
// ctrl+alt+Left snaps it to), and where the baseline moves it.
constexpr RootRect kStartFrame{700, 300, 800, 600};
constexpr RootRect kBaselineFrame{100, 100, 600, 400};

constexpr auto kRunLimit = 5s;
// Workspaces, layouts and spaces, each.
constexpr int kHeavyItems = 10000;
constexpr auto kTapEvery = 1500us;
constexpr auto kTrayEvery = 4ms;

// The program's default key combinations as the baseline's arguments:
// keysym and X modifier mask, as X11HotKeys grabs them on a usual keymap.
std::vector<std::string> defaultCombinations() {
    std::vector<std::string> out;
    for (const ShortcutName& name : ShortcutName::predefinedNames()) {
        const auto& combination = name.defaultShortcut();
        if (!combination) continue;
        const auto keysyms = keysymsForKeyCode(combination->keyCode);
        if (keysyms.empty()) continue;
        unsigned mask = 0;
        if (combination->modifiers & modifier::shift) mask |= XCB_MOD_MASK_SHIFT;
        if (combination->modifiers & modifier::control) mask |= XCB_MOD_MASK_CONTROL;
        if (combination->modifiers & modifier::option) mask |= XCB_MOD_MASK_1;
        if (combination->modifiers & modifier::command) mask |= XCB_MOD_MASK_4;
        char text[32];
        std::snprintf(text, sizeof text, "%x:%x", static_cast<unsigned>(keysyms.front()), mask);
        out.emplace_back(text);
    }
    return out;
}

// The shared libraries the loader maps for an executable, each with the
// ones it needs in turn, by name; empty when it cannot be asked. The linked
// baseline is only a fair measure while the loader maps the same for it as
// for the program.
std::set<std::string> loadedLibraries(const std::string& path) {
    // In this mode the loader lists what it would map and runs nothing.
    const std::string command = "LD_TRACE_LOADED_OBJECTS=1 '" + path + "' 2>/dev/null";
    std::set<std::string> names;
    FILE* listing = ::popen(command.c_str(), "r");
    if (!listing) return names;
    char line[1024];
    while (std::fgets(line, sizeof line, listing)) {
        char name[512];
        if (std::sscanf(line, " %511s", name) == 1 && std::strchr(name, '/') == nullptr) names.emplace(name);
    }
    ::pclose(listing);
    return names;
}

struct Kind {
    std::string name;
    // The program's path; a baseline, started as `baselineArgv`, when empty.
    std::string program;
    std::vector<std::string> baselineArgv;
    bool freshHome = false;
    // Keys typed from the exec on; without, only the tray icon is timed.
    bool typeKeys = true;
    // The HOME of the later starts.
    std::shared_ptr<ScratchFolder> keptHome;
    std::vector<double> keys, tray;
    int keysMissed = 0, trayMissed = 0;
    // What the program printed in the last run that missed, to tell why.
    std::string missedOutput;
};

struct Bench {
    FrameWatch& watch;
    X11Desktop& x11;
    xcb_window_t window;
    pid_t client;
    Children children;
    fs::path scratch;
    // The tray panel, when tint2 started.
    std::optional<TrayPanel> panel;
};

// The test client focused and back at the start frame, with nothing left to read.
ClientArea resetWindow(Bench& bench) {
    if (bench.watch.activeWindow() != bench.window) {
        bench.x11.applications().activate(bench.client);
        for (int i = 0; i < 200 && bench.watch.activeWindow() != bench.window; ++i) std::this_thread::sleep_for(5ms);
    }
    bench.watch.requestFrame(kStartFrame);
    bench.watch.settle(std::nullopt, 150ms, 3s);
    return bench.watch.area();
}

void run(Bench& bench, Kind& kind) {
    const ClientArea from = resetWindow(bench);
    std::optional<ScratchFolder> freshHome;
    Children::Options options;
    std::vector<std::string> argv = kind.baselineArgv;
    if (!kind.program.empty()) {
        if (kind.freshHome) freshHome.emplace(bench.scratch, "first");
        options = freshProgramHome(kind.freshHome ? freshHome->path() : kind.keptHome->path());
        argv = {kind.program};
    }
    const bool tray = !kind.program.empty() && bench.panel;

    const Clock::time_point t0 = Clock::now();
    const pid_t pid = bench.children.start(argv, options);
    const Clock::time_point deadline = t0 + kRunLimit;
    std::optional<Clock::time_point> keysAt, trayAt;
    Clock::time_point nextTap = t0, nextTray = t0;
    // Nothing to wait for but the tray icon.
    if (!kind.typeKeys) keysAt = t0;
    while (pid > 0 && Clock::now() < deadline && (!keysAt || (tray && !trayAt))) {
        Clock::time_point now = Clock::now();
        if (!keysAt && now >= nextTap) {
            bench.watch.tap({kControlL, kAltL, kLeft});
            nextTap = now + kTapEvery;
        }
        if (tray && !trayAt && now >= nextTray) {
            if (bench.panel->shows(bench.x11.connection(), pid)) trayAt = Clock::now();
            nextTray = Clock::now() + kTrayEvery;
        }
        Clock::time_point until = deadline;
        if (!keysAt) until = std::min(until, nextTap);
        if (tray && !trayAt) until = std::min(until, nextTray);
        if (!keysAt) {
            keysAt = bench.watch.awaitChange(from, until);
        } else {
            std::this_thread::sleep_until(until);
        }
    }
    if (keysAt && kind.typeKeys) {
        kind.keys.push_back(millisecondsBetween(t0, *keysAt));
    } else if (kind.typeKeys) {
        ++kind.keysMissed;
    }
    if (trayAt) {
        kind.tray.push_back(millisecondsBetween(t0, *trayAt));
    } else if (tray) {
        ++kind.trayMissed;
    }
    if (pid > 0) bench.children.stop(pid);
    if (!kind.program.empty() && (!keysAt || (tray && !trayAt)) && options.output) {
        std::ifstream printed(*options.output);
        kind.missedOutput.assign(std::istreambuf_iterator<char>(printed), std::istreambuf_iterator<char>());
    }
    // Presses still queued in the program, or the window manager's answer
    // to the snap, settle before the next run.
    bench.watch.settle(std::nullopt, 100ms, 2s);
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGINT, SIG_DFL);
    int rounds = 10;
    fs::path scratch;
    std::string other;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--scratch" && i + 1 < argc) {
            scratch = argv[++i];
        } else if (arg == "--other" && i + 1 < argc) {
            other = fs::absolute(argv[++i]).string();
        } else {
            std::fprintf(stderr, "usage: quorvale_bench_startup [--rounds N] [--scratch DIR] [--other PATH]\n");
            return 2;
        }
    }
    QCoreApplication app(argc, argv);
    NotificationCenter notifications;
    std::string error;
    auto x11 = X11Desktop::open(notifications, {}, &error);
    auto watch = x11 ? FrameWatch::open(&error) : nullptr;
    if (!x11 || !watch) {
        std::fprintf(stderr, "quorvale_bench_startup: %s\n", error.c_str());
        return 1;
    }
    const std::string loadBefore = loadAverage();

    Children helpers;
    // Short names: the program's socket lives under each HOME, and a Unix
    // socket's path has room for 107 bytes only.
    ScratchFolder own(scratch, "startup");
    std::optional<TrayPanel> panel = TrayPanel::start(helpers, x11->connection(), own.path());
    const bool haveTray = panel.has_value();

    const pid_t client =
        helpers.start({QUORVALE_X11_TEST_CLIENT, "--title", "Startup bench", "--geometry", "800x600+700+300"});
    xcb_window_t window = XCB_WINDOW_NONE;
    for (int i = 0; i < 500 && window == XCB_WINDOW_NONE; ++i) {
        x11->processPendingEvents();
        if (auto list = x11->windowServer().onScreenWindows()) {
            for (const auto& e : *list) {
                if (e.ownerPid == client) window = static_cast<xcb_window_t>(e.windowNumber);
            }
        }
        if (window == XCB_WINDOW_NONE) std::this_thread::sleep_for(10ms);
    }
    if (window == XCB_WINDOW_NONE || !watch->watch(window)) {
        std::fprintf(stderr, "quorvale_bench_startup: the test client's window did not appear\n");
        return 1;
    }

    const std::string frame = std::to_string(kBaselineFrame.x) + "," + std::to_string(kBaselineFrame.y) + "," +
                              std::to_string(kBaselineFrame.width) + "," + std::to_string(kBaselineFrame.height);
    const std::vector<std::string> combinations = defaultCombinations();
    auto baselineArgv = [&](const char* path) {
        std::vector<std::string> line{path, frame};
        line.insert(line.end(), combinations.begin(), combinations.end());
        return line;
    };
    Bench bench{*watch, *x11, window, client, {}, own.path(), panel};

    // The ratios are to the linked baseline: what is left above it is the
    // program's own start, not the loading of its libraries.
    std::vector<Kind> kinds{
        {"baseline (xcb)", "", baselineArgv(QUORVALE_BENCH_STARTUP_BASELINE), false, true, nullptr, {}, {}, 0, 0, {}},
        {"baseline (linked)", "", baselineArgv(QUORVALE_BENCH_STARTUP_BASELINE_LINKED), false, true, nullptr, {}, {}, 0,
         0, {}}};
    constexpr std::size_t kLinkedBaseline = 1;
    auto addProgram = [&](const std::string& name, const std::string& path) {
        auto home = std::make_shared<ScratchFolder>(own.path(), "kept");
        kinds.push_back({name + ", first start", path, {}, true, true, home, {}, {}, 0, 0, {}});
        kinds.push_back({name + ", later start", path, {}, false, true, home, {}, {}, 0, 0, {}});
        kinds.push_back({name + ", no keys typed", path, {}, false, false, home, {}, {}, 0, 0, {}});
        auto heavy = std::make_shared<ScratchFolder>(own.path(), "heavy");
        storeHeavyWorkspaceList(heavy->path(), kHeavyItems);
        kinds.push_back({name + ", 10k workspaces", path, {}, false, true, heavy, {}, {}, 0, 0, {}});
        auto all = std::make_shared<ScratchFolder>(own.path(), "all");
        storeHeavyWorkspaceList(all->path(), kHeavyItems);
        storeLayoutList(all->path(), kHeavyItems);
        storeSpaceList(all->path(), kHeavyItems);
        kinds.push_back({name + ", 10k of each", path, {}, false, true, all, {}, {}, 0, 0, {}});
    };
    addProgram("program", QUORVALE_PROGRAM);
    if (!other.empty()) addProgram("other", other);
    // Untimed: the kept HOMEs get their settings, and the files are in the cache.
    for (Kind& k : kinds) {
        if (!k.freshHome && k.typeKeys) run(bench, k);
    }
    for (Kind& k : kinds) k.keys.clear(), k.tray.clear(), k.keysMissed = k.trayMissed = 0, k.missedOutput.clear();

    for (int r = 0; r < rounds; ++r) {
        for (std::size_t k = 0; k < kinds.size(); ++k) run(bench, kinds[(r + k) % kinds.size()]);
    }

    std::printf("milliseconds from exec, median [p10-p90] worst; ratio = median / the linked baseline's median "
                "(and / the bare one's)\n");
    std::printf("%s%s%s%s%s\n", pad("", 30).c_str(), pad("keys live", 32).c_str(), pad("ratio", 10).c_str(),
                pad("(xcb)", 10).c_str(), "tray icon");
    const Summary bare = summarize(kinds[0].keys);
    const Summary linked = summarize(kinds[kLinkedBaseline].keys);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const Kind& k = kinds[i];
        const Summary keys = summarize(k.keys);
        const bool compared = k.typeKeys && i != 0 && i != kLinkedBaseline;
        std::printf("%s%s%s%s%s\n", pad(k.name, 30).c_str(), pad(describeWithWorst(keys, 1), 32).c_str(),
                    pad(compared ? ratio(keys, linked) : "", 10).c_str(),
                    pad(k.typeKeys && i != 0 ? ratio(keys, bare) : "", 10).c_str(),
                    k.program.empty() ? "" : describeWithWorst(summarize(k.tray), 1).c_str());
    }
    std::printf("(%d rounds of the kinds in turn; a key press every %.1f ms from the exec; tray polled every "
                "%lld ms%s)\n",
                rounds, std::chrono::duration<double, std::milli>(kTapEvery).count(),
                static_cast<long long>(kTrayEvery.count()), haveTray ? "" : "; no tray: tint2 did not start");
    for (const Kind& k : kinds) {
        if (k.keysMissed) std::printf("  %s: keys never live within 5 s in %d runs\n", k.name.c_str(), k.keysMissed);
        if (!k.missedOutput.empty()) {
            std::printf("  %s, what it printed in the last run that missed:\n%s\n", k.name.c_str(),
                        k.missedOutput.c_str());
        }
        if (haveTray && k.trayMissed) {
            std::printf("  %s: no tray icon within 5 s in %d runs\n", k.name.c_str(), k.trayMissed);
        }
    }
    const std::set<std::string> programNeeds = loadedLibraries(QUORVALE_PROGRAM);
    const std::set<std::string> baselineNeeds = loadedLibraries(QUORVALE_BENCH_STARTUP_BASELINE_LINKED);
    for (const std::string& name : programNeeds) {
        if (!baselineNeeds.contains(name)) std::printf("  the linked baseline lacks %s\n", name.c_str());
    }
    for (const std::string& name : baselineNeeds) {
        if (!programNeeds.contains(name)) std::printf("  the linked baseline also loads %s\n", name.c_str());
    }
    std::printf("  load average before: %s, after: %s\n", loadBefore.c_str(), loadAverage().c_str());
    return 0;
}
