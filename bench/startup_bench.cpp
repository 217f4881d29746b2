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
// their 10th-90th percentile spread, and the worst.
//
// A second table times each list's shortcuts, which the program binds only
// once the list has loaded after the start: a space's, a workspace's and a
// layout's (one kind each, since a space's press switches the space, which
// rebinds the others), on a HOME that has one of each and on one that has
// 10,000 of each, each kind a HOME of its own. Once the snap keys are live,
// the item's combination is typed every 2 ms while the test client has the
// focus, and the clock stops at the first press that no longer reaches the
// client: the bench's own connection selects key presses on its window,
// and a round trip after each tap tells whether one arrived. A press a
// passive grab takes goes to the grabbing program alone.
//
// Run by hand through bench/run, which starts a private Xvfb and openbox:
//
//   --rounds N     rounds (10)
//   --scratch DIR  where the program's HOMEs are made (the temporary folder)
//   --other PATH   another build of the program (one before a change, say),
//                  its kinds taking turns with the others
//   --lists-only   only the lists' kinds, each program's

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
#include <stdexcept>
#include <string>
#include <string_view>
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
#include "platform/user_defaults.h"
#include "shortcuts/shortcut_name.h"
#include "tray_panel.h"
#include "workspaces/workspace_service.h"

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
// A list of 10,000 can take seconds to load on a busy machine.
constexpr auto kListRunLimit = 15s;
// Workspaces, layouts and spaces, each.
constexpr int kHeavyItems = 10000;
constexpr auto kTapEvery = 1500us;
constexpr auto kListTapEvery = 2ms;
constexpr auto kTrayEvery = 4ms;
// How often the test client is asked for the focus again while another
// window holds it.
constexpr auto kActivateEvery = 100ms;

// The lone items' shortcuts: Ctrl+Alt+Shift+1, 2 and 3, which no predefined
// name takes by default and stock openbox binds to nothing.
constexpr std::uint64_t kControlOptionShift = modifier::control | modifier::option | modifier::shift;
constexpr KeyCombination kLoneSpaceKeys{18, kControlOptionShift};
constexpr KeyCombination kLoneWorkspaceKeys{19, kControlOptionShift};
constexpr KeyCombination kLoneLayoutKeys{20, kControlOptionShift};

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

// The keysyms that type `keys` on a usual keymap, the modifiers first; empty
// when the key code names no key.
std::vector<std::uint32_t> keysymsTyping(const KeyCombination& keys) {
    const auto main = keysymsForKeyCode(keys.keyCode);
    if (main.empty()) return {};
    std::vector<std::uint32_t> out;
    if (keys.modifiers & modifier::control) out.push_back(kControlL);
    if (keys.modifiers & modifier::option) out.push_back(kAltL);
    if (keys.modifiers & modifier::shift) out.push_back(kShiftL);
    if (keys.modifiers & modifier::command) out.push_back(kSuperL);
    out.push_back(static_cast<std::uint32_t>(main.front()));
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

    // A list's kind: its item's combination, typed once the snap keys are
    // live; empty for the others.
    std::vector<std::uint32_t> listKeys;
    // The press switches the active space, which the program stores: it is
    // taken back after each run, so that every run starts in the global
    // space.
    bool switchesSpace = false;
    std::vector<double> listAfterKeys, listAfterExec;
    // Runs in which the list's keys did not answer within the limit, and
    // in which another window had the focus at a tap.
    int listMissed = 0, focusAway = 0;

    bool isList() const { return !listKeys.empty(); }
    void clearFigures() {
        keys.clear(), tray.clear(), listAfterKeys.clear(), listAfterExec.clear();
        keysMissed = trayMissed = listMissed = focusAway = 0;
        missedOutput.clear();
    }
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

// Types the list's combination every kListTapEvery until a press of it
// no longer reaches the test client: when that press was typed, or nothing
// when every press reached it until `deadline`. A tap while another window
// has the focus tells nothing: the client is asked for it again.
std::optional<Clock::time_point> awaitListKeys(Bench& bench, Kind& kind, Clock::time_point deadline) {
    bool focusAway = false;
    Clock::time_point nextActivation = Clock::now();
    for (Clock::time_point next = Clock::now(); next < deadline;
         next = std::max(next + kListTapEvery, Clock::now())) {
        std::this_thread::sleep_until(next);
        const Clock::time_point typed = Clock::now();
        const std::optional<FrameWatch::TapSeen> seen = bench.watch.tapAndSee(kind.listKeys);
        if (!seen) break;
        if (seen->focus != bench.window) {
            focusAway = true;
            if (typed >= nextActivation) {
                bench.x11.applications().activate(bench.client);
                nextActivation = typed + kActivateEvery;
            }
            continue;
        }
        if (!seen->reached) {
            kind.focusAway += focusAway;
            return typed;
        }
    }
    kind.focusAway += focusAway;
    return std::nullopt;
}

// The active space stored in `home`'s settings goes: the global space is
// active at the next start.
void forgetActiveSpace(const fs::path& home) {
    UserDefaults store(settingsFileOf(home));
    store.removeObject(WorkspaceService::activeSpaceIdKeyV2);
    if (!store.synchronize()) throw std::runtime_error("cannot write " + settingsFileOf(home).string());
}

void run(Bench& bench, Kind& kind) {
    const ClientArea from = resetWindow(bench);
    std::optional<ScratchFolder> freshHome;
    Children::Options options;
    std::vector<std::string> argv = kind.baselineArgv;
    if (!kind.program.empty()) {
        if (kind.freshHome) freshHome.emplace(bench.scratch, "first");
        options = freshProgramHome(kind.freshHome ? freshHome->path() : kind.keptHome->path());
        // What it prints is this run's alone.
        std::error_code ignored;
        fs::remove(*options.output, ignored);
        argv = {kind.program};
    }
    const bool tray = !kind.program.empty() && bench.panel && !kind.isList();

    const Clock::time_point t0 = Clock::now();
    const pid_t pid = bench.children.start(argv, options);
    const Clock::time_point deadline = t0 + (kind.isList() ? kListRunLimit : kRunLimit);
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
    std::optional<Clock::time_point> listAt;
    if (pid > 0 && keysAt && kind.isList()) listAt = awaitListKeys(bench, kind, deadline);
    if (keysAt && kind.typeKeys) {
        kind.keys.push_back(millisecondsBetween(t0, *keysAt));
    } else if (kind.typeKeys) {
        ++kind.keysMissed;
    }
    if (listAt) {
        kind.listAfterKeys.push_back(millisecondsBetween(*keysAt, *listAt));
        kind.listAfterExec.push_back(millisecondsBetween(t0, *listAt));
    } else if (kind.isList()) {
        ++kind.listMissed;
    }
    if (trayAt) {
        kind.tray.push_back(millisecondsBetween(t0, *trayAt));
    } else if (tray) {
        ++kind.trayMissed;
    }
    if (pid > 0) bench.children.stop(pid);
    if (kind.switchesSpace) forgetActiveSpace(kind.keptHome->path());
    if (!kind.program.empty() && (!keysAt || (tray && !trayAt) || (kind.isList() && !listAt)) && options.output) {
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
    bool listsOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--scratch" && i + 1 < argc) {
            scratch = argv[++i];
        } else if (arg == "--other" && i + 1 < argc) {
            other = fs::absolute(argv[++i]).string();
        } else if (arg == "--lists-only") {
            listsOnly = true;
        } else {
            std::fprintf(stderr,
                         "usage: quorvale_bench_startup [--rounds N] [--scratch DIR] [--other PATH] [--lists-only]\n");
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
    if (!watch->watchKeyPresses()) {
        std::fprintf(stderr, "quorvale_bench_startup: cannot select key presses on the test client's window\n");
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
    std::vector<Kind> kinds;
    auto baseline = [&](const char* name, const char* path) {
        Kind k;
        k.name = name;
        k.baselineArgv = baselineArgv(path);
        kinds.push_back(std::move(k));
    };
    auto programKind = [&](std::string name, const std::string& path, std::shared_ptr<ScratchFolder> home) {
        Kind k;
        k.name = std::move(name);
        k.program = path;
        k.keptHome = std::move(home);
        return k;
    };
    if (!listsOnly) {
        baseline("baseline (xcb)", QUORVALE_BENCH_STARTUP_BASELINE);
        baseline("baseline (linked)", QUORVALE_BENCH_STARTUP_BASELINE_LINKED);
    }
    constexpr std::size_t kLinkedBaseline = 1;
    // A list's kind whose combination this keymap cannot type.
    std::string untypable;
    auto addProgram = [&](const std::string& name, const std::string& path) {
        if (!listsOnly) {
            auto home = std::make_shared<ScratchFolder>(own.path(), "kept");
            Kind first = programKind(name + ", first start", path, home);
            first.freshHome = true;
            kinds.push_back(std::move(first));
            kinds.push_back(programKind(name + ", later start", path, home));
            Kind untyped = programKind(name + ", no keys typed", path, home);
            untyped.typeKeys = false;
            kinds.push_back(std::move(untyped));
            auto heavy = std::make_shared<ScratchFolder>(own.path(), "heavy");
            storeHeavyWorkspaceList(heavy->path(), kHeavyItems);
            kinds.push_back(programKind(name + ", 10k workspaces", path, heavy));
            auto all = std::make_shared<ScratchFolder>(own.path(), "all");
            storeHeavyWorkspaceList(all->path(), kHeavyItems);
            storeLayoutList(all->path(), kHeavyItems);
            storeSpaceList(all->path(), kHeavyItems);
            kinds.push_back(programKind(name + ", 10k of each", path, all));
        }
        // Each list's kind on a HOME of its own, its item in the global
        // space (the active one at the start) so that it is bound then.
        // Heavy lists: their first items, whose combinations no other list
        // has.
        struct ListKind {
            const char* list;
            KeyCombination lone, heavy;
        };
        const ListKind lists[] = {{"space", kLoneSpaceKeys, {0, kHeavySpaceModifiers}},
                                  {"workspace", kLoneWorkspaceKeys, {0, kHeavyWorkspaceModifiers}},
                                  {"layout", kLoneLayoutKeys, {0, kHeavyLayoutModifiers}}};
        for (const bool heavy : {false, true}) {
            for (const ListKind& list : lists) {
                auto home = std::make_shared<ScratchFolder>(own.path(), "list");
                if (heavy) {
                    storeHeavyWorkspaceList(home->path(), kHeavyItems);
                    storeLayoutList(home->path(), kHeavyItems);
                    storeSpaceList(home->path(), kHeavyItems);
                } else {
                    storeOneOfEach(home->path(), kLoneSpaceKeys, kLoneWorkspaceKeys, kLoneLayoutKeys);
                }
                storeOnboardingDone(home->path());
                Kind k = programKind(name + ", " + list.list + (heavy ? ", 10k of each" : ", 0 items"), path,
                                     std::move(home));
                k.listKeys = keysymsTyping(heavy ? list.heavy : list.lone);
                k.switchesSpace = std::string_view(list.list) == "space";
                if (k.listKeys.empty()) untypable = k.name;
                kinds.push_back(std::move(k));
            }
        }
    };
    addProgram("program", QUORVALE_PROGRAM);
    if (!other.empty()) addProgram("other", other);
    if (!untypable.empty()) {
        std::fprintf(stderr, "quorvale_bench_startup: no key types the combination of %s\n", untypable.c_str());
        return 1;
    }
    // Untimed: the kept HOMEs get their settings, and the files are in the cache.
    for (Kind& k : kinds) {
        if (!k.freshHome && k.typeKeys) run(bench, k);
    }
    for (Kind& k : kinds) k.clearFigures();

    for (int r = 0; r < rounds; ++r) {
        for (std::size_t k = 0; k < kinds.size(); ++k) run(bench, kinds[(r + k) % kinds.size()]);
    }

    if (!listsOnly) {
        std::printf("milliseconds from exec, median [p10-p90] worst; ratio = median / the linked baseline's median "
                    "(and / the bare one's)\n");
        std::printf("%s%s%s%s%s\n", pad("", 30).c_str(), pad("keys live", 32).c_str(), pad("ratio", 10).c_str(),
                    pad("(xcb)", 10).c_str(), "tray icon");
        const Summary bare = summarize(kinds[0].keys);
        const Summary linked = summarize(kinds[kLinkedBaseline].keys);
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            const Kind& k = kinds[i];
            if (k.isList()) continue;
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
        std::printf("\n");
    }
    std::printf("each list's shortcut: milliseconds until a press no longer reaches the focused client, median "
                "[p10-p90] worst\n");
    std::printf("%s%s%s%s%s\n", pad("", 36).c_str(), pad("snap keys live (from exec)", 30).c_str(),
                pad("list keys after snap keys", 30).c_str(), pad("list keys from exec", 30).c_str(), "missed");
    for (const Kind& k : kinds) {
        if (!k.isList()) continue;
        std::printf("%s%s%s%s%d/%zu\n", pad(k.name, 36).c_str(), pad(describeWithWorst(summarize(k.keys), 1), 30).c_str(),
                    pad(describeWithWorst(summarize(k.listAfterKeys), 1), 30).c_str(),
                    pad(describeWithWorst(summarize(k.listAfterExec), 1), 30).c_str(), k.listMissed,
                    k.listAfterKeys.size() + static_cast<std::size_t>(k.listMissed));
    }
    std::printf("(%d rounds of the kinds in turn; a press of the list's combination every %lld ms once the snap "
                "keys are live, until %lld s from the exec; 0 items: one space, one workspace and one layout)\n",
                rounds, static_cast<long long>(kListTapEvery.count()),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kListRunLimit).count()));
    for (const Kind& k : kinds) {
        const long long limit =
            std::chrono::duration_cast<std::chrono::seconds>(k.isList() ? kListRunLimit : kRunLimit).count();
        if (k.keysMissed) {
            std::printf("  %s: keys never live within %lld s in %d runs\n", k.name.c_str(), limit, k.keysMissed);
        }
        if (k.isList() && k.listMissed) {
            std::printf("  %s: the list's keys never answered within %lld s in %d runs\n", k.name.c_str(), limit,
                        k.listMissed);
        }
        if (k.focusAway) {
            std::printf("  %s: another window had the focus at a tap in %d runs\n", k.name.c_str(), k.focusAway);
        }
        if (!k.missedOutput.empty()) {
            std::printf("  %s, what it printed in the last run that missed:\n%s\n", k.name.c_str(),
                        k.missedOutput.c_str());
        }
        if (haveTray && k.trayMissed) {
            std::printf("  %s: no tray icon within 5 s in %d runs\n", k.name.c_str(), k.trayMissed);
        }
    }
    if (!listsOnly) {
        const std::set<std::string> programNeeds = loadedLibraries(QUORVALE_PROGRAM);
        const std::set<std::string> baselineNeeds = loadedLibraries(QUORVALE_BENCH_STARTUP_BASELINE_LINKED);
        for (const std::string& name : programNeeds) {
            if (!baselineNeeds.contains(name)) std::printf("  the linked baseline lacks %s\n", name.c_str());
        }
        for (const std::string& name : baselineNeeds) {
            if (!programNeeds.contains(name)) std::printf("  the linked baseline also loads %s\n", name.c_str());
        }
    }
    std::printf("  load average before: %s, after: %s\n", loadBefore.c_str(), loadAverage().c_str());
    return 0;
}
