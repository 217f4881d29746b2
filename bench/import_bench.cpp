// Imports of a large workspace list through the running program, with a snap key typed every 100 ms meanwhile.
//
// The program starts on a HOME of its own whose settings hold 10,000 heavy
// workspaces and as many layouts (onboarding done), as a fresh copy for
// each run, and imports a file of 10,000 more workspaces the way a user
// does:
//
//   manager import  "Manage Workspaces..." chosen in the tray menu (a tint2
//                   panel's tray), Escape in the window (its Import), the
//                   file's path typed into the file dialog, Return
//   backup import   the settings window (quorvale://settings), its General
//                   page scrolled to the end, a click on "Import Backups...",
//                   the path of a setup backup holding the workspaces typed
//                   into the file dialog, Return, and Return on the
//                   preview's Import once it shows
//   idle (floor)    the same program left alone while the keys are typed
//                   for 10 s: what a press costs at this moment's load
//
// From the Return in the file dialog on, ctrl+alt+Left and ctrl+alt+Right
// are typed in turn through XTest, each 100 ms after the one before, or as
// soon as that one moved the window when it took longer (one press waits
// at a time, so that each one's time is its own). The program snaps the
// client window that was active before its own windows, a test client on
// the left monitor: a press's time ends at the last ConfigureNotify of its
// snap (the window then still for 30 ms; a snap can come as a move and then
// a resize, and the second, read after the next press, would otherwise end
// that press at once). A press that moved nothing within 5 s is counted as lost and left
// out. The run ends 3 s after the imported list is on disk (the store's
// value file for the workspaces replaced by a new one, no write of it under
// way), so that what the program does once the list is stored is in it.
//
// Printed per kind: Return to the list on disk, and the presses: median
// [p10-p90] and the worst, with how many there were and how many were
// lost. The kinds take turns in each round, whichever went first last time
// going last; with --other, another build's kinds take their turns too.
// Run by hand through bench/run, which starts a private Xvfb and openbox:
//
//   --rounds N      rounds (3)
//   --stored N      workspaces and layouts the program holds (10000)
//   --imported N    workspaces the file holds (10000)
//   --scratch DIR   where the program's HOMEs are made (the temporary folder)
//   --other PATH    another build of the program, taking turns with this one
//   --kinds LIST    only these, comma-separated, of manager, backup and idle

#include <QCoreApplication>

#include <poll.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "backup/setup_backup_file.h"
#include "backup/workspace_import_export_service.h"
#include "bench_children.h"
#include "bench_desktop.h"
#include "bench_stats.h"
#include "frame_watch.h"
#include "heavy_workspaces.h"
#include "paint_watch.h"
#include "platform/atomic_file.h"
#include "platform/settings_keys.h"
#include "platform/user_defaults.h"
#include "platform/x11/x11_desktop.h"
#include "program_windows.h"
#include "support/test_home.h"
#include "tray_panel.h"
#include "workspaces/workspace_service.h"
#include "x11/agent_line_client.h"

namespace {

using namespace quorvale;
using namespace quorvale::bench;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::LineClient;

constexpr auto kKeyEvery = 100ms;
// A press that moved nothing this long after it was lost.
constexpr auto kKeyLost = 5s;
// A snap can reach the window in more than one configure (its place, then
// its size): the press is answered once the window has stood still this
// long, at the time of its last change, and the next press starts from there.
constexpr auto kSnapQuiet = 30ms;
// How long the keys go on once the list is on disk.
constexpr auto kAfterDisk = 3s;
constexpr auto kRunLimit = 180s;
constexpr auto kIdleFor = 10s;
constexpr auto kStepLimit = 60s;
// Where the snapped client goes back to before each run: away from both
// halves the keys put it in.
constexpr RootRect kTargetStart{500, 300, 700, 500};
// "Import Backups..." is this many Tabs from the settings window's first
// focus, as the backup import's kill test counts them (a control added to
// the General page before it fails that test first).
constexpr int kTabsToImportBackups = 22;
// From the tray menu's bottom: Quit, Check for Updates, Help, Settings,
// then Manage Workspaces.
constexpr int kManagerFromMenuBottom = 5;
constexpr const char* kSettingsTitle = "Quorvale \u2014 General";
constexpr const char* kManagerTitle = "Manage Workspaces";
constexpr const char* kManagerDialogTitle = "Import Workspaces";
constexpr const char* kBackupDialogTitle = "Import Quorvale Setup";
constexpr const char* kPreviewTitle = "Ready to Import";

enum class Kind { manager, backup, idle };
struct KindName {
    Kind kind;
    const char* name;
    const char* shortName;
};
constexpr KindName kKinds[] = {
    {Kind::manager, "manager import", "manager"},
    {Kind::backup, "backup import", "backup"},
    {Kind::idle, "idle (floor)", "idle"},
};

struct Options {
    int rounds = 3;
    int stored = 10000;
    int imported = 10000;
    fs::path scratch;
    std::string other;
    std::vector<std::string> kinds;
};

[[noreturn]] void usage(const std::string& why) {
    std::fprintf(stderr,
                 "quorvale_bench_import: %s\nusage: quorvale_bench_import [--rounds N] [--stored N] [--imported N] "
                 "[--scratch DIR] [--other PATH] [--kinds manager,backup,idle]\n",
                 why.c_str());
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) usage("missing value for " + arg);
        const std::string value = argv[++i];
        if (arg == "--rounds") {
            o.rounds = std::max(1, std::atoi(value.c_str()));
        } else if (arg == "--stored") {
            o.stored = std::max(1, std::atoi(value.c_str()));
        } else if (arg == "--imported") {
            o.imported = std::max(1, std::atoi(value.c_str()));
        } else if (arg == "--scratch") {
            o.scratch = value;
        } else if (arg == "--other") {
            o.other = fs::absolute(value).string();
        } else if (arg == "--kinds") {
            for (std::size_t start = 0; start <= value.size();) {
                const std::size_t comma = std::min(value.find(',', start), value.size());
                const std::string name = value.substr(start, comma - start);
                if (std::none_of(std::begin(kKinds), std::end(kKinds),
                                 [&](const KindName& k) { return name == k.shortName; })) {
                    usage("--kinds takes manager, backup and idle, separated by commas");
                }
                o.kinds.push_back(name);
                start = comma + 1;
            }
        } else {
            usage("unknown argument " + arg);
        }
    }
    return o;
}

// One kind of one build, over all its runs.
struct Figures {
    std::string name;
    std::string program;
    Kind kind;
    std::vector<double> onDisk, keys;
    int lost = 0;
    int runs = 0;
    std::vector<std::string> notes;
};

// What stays for the whole run: the desktop, the clients, the tray and
// the files every run starts from.
struct Bench {
    Options options;
    X11Desktop& x11;
    FrameWatch& keys;
    Children& children;
    TrayPanel& tray;
    pid_t target = 0, other = 0;
    xcb_window_t targetWindow = XCB_WINDOW_NONE, otherWindow = XCB_WINDOW_NONE;
    ClientArea targetStart;
    // The settings folder every run copies, and the files imported.
    fs::path templateHome;
    fs::path managerFile, backupFile;
    fs::path scratch;
};

// The names in the settings' folder and in its values' folder.
std::set<std::string> settingsFiles(const fs::path& home) {
    std::set<std::string> names;
    const fs::path file = settingsFileOf(home);
    for (const fs::path& folder : {file.parent_path(), UserDefaults::valuesFolderFor(file)}) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            names.insert(it->path().filename().string());
        }
    }
    return names;
}

// Whether the workspace list now on disk is a new one: a value file of the
// list that `before` did not hold, and none of it being written.
bool newListOnDisk(const std::set<std::string>& before, const fs::path& home) {
    const std::set<std::string> now = settingsFiles(home);
    const std::string list = WorkspaceService::userDefaultsKey;
    bool fresh = false;
    for (const std::string& name : now) {
        if (name.starts_with("." + list) && name.find(".tmp-") != std::string::npos) return false;
        if (name.starts_with(list) && !before.contains(name)) fresh = true;
    }
    return fresh;
}

// The program on a fresh copy of the template HOME, its lists loaded.
class Run {
public:
    Run(Bench& bench, const std::string& program) : bench_(bench), program_(program), home_(bench.scratch, "imp") {}
    ~Run() {
        if (pid_ > 0) bench_.children.stop(pid_, 10000ms);
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Starts the program; the reason when it could not.
    std::optional<std::string> start();
    // One measurement of `kind` into `figures`; the reason when it could
    // not be made.
    std::optional<std::string> measure(Kind kind, Figures& figures);
    // What a note of a failed step adds: whether the program still ran, and
    // the last lines it printed.
    std::string aftermath();

private:
    Children::Options environment() const {
        Children::Options options = freshProgramHome(home_.path());
        // As on a user's desktop, whatever the caller's shell says.
        options.environment["QT_QPA_PLATFORM"] = std::nullopt;
        return options;
    }
    bool activateTarget();
    void resetTarget();
    // Types `text` into the focused window, as a user types a path.
    bool type(const std::string& text);
    // Opens the file dialog of `kind`'s import; the reason when it did not open.
    std::optional<std::string> openDialog(Kind kind);
    // Moves the open tray menu's highlight `steps` items up from its
    // bottom; the reason when the menu did not follow.
    std::optional<std::string> stepUpTrayMenu(int steps);
    // Types the keys from now on until the list is on disk and kAfterDisk
    // has passed (or, with nothing asked, for kIdleFor); Return on the
    // preview once it shows, for a backup import.
    void typeKeys(Kind kind, const std::set<std::string>& before, Figures& figures);

    Bench& bench_;
    std::string program_;
    ScratchFolder home_;
    pid_t pid_ = 0;
    std::unique_ptr<PaintWatch> paint_;
};

std::optional<std::string> Run::start() {
    std::error_code ec;
    fs::copy(bench_.templateHome, home_.path(), fs::copy_options::recursive, ec);
    if (ec) return "the template HOME could not be copied: " + ec.message();
    pid_ = bench_.children.start({program_}, environment());
    if (pid_ <= 0) return "the program could not be started";
    const fs::path socket = home_.path() / ".local/share/quorvale/mcp.sock";
    std::unique_ptr<LineClient> bridge;
    if (!waitFor([&] {
            bridge = std::make_unique<LineClient>(socket);
            return bridge->connected() || !bench_.children.running(pid_);
        }, kStepLimit) ||
        !bridge->connected()) {
        return "the program never served its agent socket";
    }
    // The workspaces load on a worker; the last one answers once the whole
    // list is in.
    const std::string ask = R"({"id":"loaded","method":"get_workspace_detail","params":{"name":"Workspace )" +
                            std::to_string(bench_.options.stored - 1) + "\"}}\n";
    if (!waitFor([&] {
            if (!bridge->send(ask)) return false;
            const auto line = bridge->readLine(kStepLimit);
            return line && line->find(R"("result":)") != std::string::npos;
        }, kStepLimit)) {
        return "the program never had the whole workspace list";
    }
    std::string error;
    paint_ = PaintWatch::open(pid_, &error);
    if (!paint_) return error;
    if (!waitFor([&] { return bench_.tray.shows(bench_.x11.connection(), pid_); }, 10s)) {
        return "no tray icon of the program showed";
    }
    if (!activateTarget()) return "a test client could not be activated";
    // Its work after the start (the lists' shortcuts, the menu) is done.
    waitFor([&] { return workersIdle(pid_); }, 10s);
    paint_->calm(300ms, 10s);
    return std::nullopt;
}

std::string Run::aftermath() {
    std::string told = pid_ > 0 && bench_.children.running(pid_) ? " (the program still ran" : " (the program had ended";
    std::ifstream output(home_.path() / "output.txt");
    std::deque<std::string> last;
    for (std::string line; std::getline(output, line);) {
        last.push_back(std::move(line));
        if (last.size() > 8) last.pop_front();
    }
    if (last.empty()) return told + " and printed nothing)";
    told += "; its last lines:";
    // A line can name thousands of workspaces.
    constexpr std::size_t kShown = 240;
    for (const std::string& line : last) {
        told += "\n      " + line.substr(0, kShown) + (line.size() > kShown ? "..." : "");
    }
    return told + ")";
}

bool Run::activateTarget() {
    const auto activate = [&](pid_t pid, xcb_window_t window) {
        bench_.x11.applications().activate(pid);
        return waitFor([&] { return bench_.keys.activeWindow() == window; }, 5s);
    };
    if (bench_.keys.activeWindow() == bench_.targetWindow && !activate(bench_.other, bench_.otherWindow)) return false;
    if (!activate(bench_.target, bench_.targetWindow)) return false;
    // The program takes in what is active when it handles the change, a
    // moment later: its own window shown before then would leave it
    // snapping another client, or none.
    std::this_thread::sleep_for(300ms);
    return true;
}

void Run::resetTarget() {
    FrameWatch& keys = bench_.keys;
    keys.drain();
    if (keys.area() == bench_.targetStart) return;
    keys.requestFrame(kTargetStart);
    keys.awaitArea(bench_.targetStart, 3s);
}

bool Run::type(const std::string& text) {
    const pid_t typist = bench_.children.start({"xdotool", "type", "--delay", "0", text});
    if (typist <= 0) return false;
    waitFor([&] { return !bench_.children.running(typist); }, 20s);
    return true;
}

std::optional<std::string> Run::stepUpTrayMenu(int steps) {
    // Each Up moves the menu's highlight, which draws the menu again. The
    // menu takes the keyboard a moment after it shows, later still on a
    // busy machine: a key typed before then goes to the window that had
    // it, and the menu sees none of it. So the first one is typed until
    // the menu shows it; the others follow one at a time.
    const auto drawn = [&](Clock::duration limit) {
        const auto deadline = Clock::now() + limit;
        while (!paint_->firstDamage() && Clock::now() < deadline) paint_->waitUntil(deadline);
        return paint_->firstDamage().has_value();
    };
    paint_->calm(300ms, kStepLimit);
    for (int step = 0; step < steps; ++step) {
        bool shown = false;
        for (int attempt = 0; attempt < (step == 0 ? 10 : 1) && !shown; ++attempt) {
            paint_->forget();
            bench_.keys.tap({kUp});
            shown = drawn(5s);
        }
        if (!shown) return "Up " + std::to_string(step + 1) + " in the tray menu moved no highlight";
    }
    return std::nullopt;
}

std::optional<std::string> Run::openDialog(Kind kind) {
    X11Desktop& x11 = bench_.x11;
    FrameWatch& keys = bench_.keys;
    if (kind == Kind::manager) {
        if (!openTrayMenu(bench_.tray, x11, keys, *paint_, pid_, kStepLimit)) {
            return "a click on the tray icon opened no menu";
        }
        // An item under the pointer would be where the keys start from: the
        // pointer goes to the other monitor, which the menu never reaches.
        keys.pointTo(2880, 540);
        if (const auto failed = stepUpTrayMenu(kManagerFromMenuBottom)) return failed;
        keys.tap({kReturn});
        if (!waitFor([&] { return windowTitled(x11, pid_, kManagerTitle).has_value(); }, kStepLimit)) {
            return "\"Manage Workspaces...\" opened no window titled \"" + std::string(kManagerTitle) + "\"";
        }
        // Escape in the window opens its import dialog, once it has the keyboard.
        paint_->calm(300ms, kStepLimit);
        keys.tap({kEscape});
        if (!waitFor([&] { return windowTitled(x11, pid_, kManagerDialogTitle).has_value(); }, 10s)) {
            return "Escape in the manager window opened no \"" + std::string(kManagerDialogTitle) + "\" dialog";
        }
        return std::nullopt;
    }
    // The settings window opens on the pointer's screen, the right one.
    keys.pointTo(2880, 540);
    bench_.children.start({program_, "quorvale://settings"}, environment());
    std::optional<xcb_window_t> settings;
    if (!waitFor([&] { return (settings = windowTitled(x11, pid_, kSettingsTitle)).has_value(); }, kStepLimit)) {
        return "quorvale://settings showed no window titled \"" + std::string(kSettingsTitle) + "\"";
    }
    // The keys below go to whichever window has the keyboard: the settings
    // window's first focus is where the Tabs count from.
    if (!waitFor([&] { return keys.activeWindow() == *settings; }, kStepLimit)) {
        return "the settings window never became the active window";
    }
    paint_->calm(300ms, kStepLimit);
    for (int i = 0; i < kTabsToImportBackups; ++i) keys.tap({kTab});
    keys.tap({kSpace});
    if (!waitFor([&] { return windowTitled(x11, pid_, kBackupDialogTitle).has_value(); }, kStepLimit)) {
        return std::to_string(kTabsToImportBackups) + " Tabs and Space in the settings window opened no \"" +
               std::string(kBackupDialogTitle) + "\" dialog";
    }
    return std::nullopt;
}

void Run::typeKeys(Kind kind, const std::set<std::string>& before, Figures& figures) {
    FrameWatch& keys = bench_.keys;
    const Clock::time_point t0 = Clock::now();
    std::optional<Clock::time_point> onDisk, confirmed;
    Clock::time_point end = kind == Kind::idle ? t0 + kIdleFor : t0 + kRunLimit;
    Clock::time_point nextKey = t0, nextLook = t0;
    std::optional<Clock::time_point> typed;
    ClientArea from = keys.area();
    bool left = true;
    while (Clock::now() < end) {
        const Clock::time_point now = Clock::now();
        if (!typed && now >= nextKey) {
            from = keys.area();
            keys.tap({kControlL, kAltL, left ? kLeft : kRight});
            typed = Clock::now();
            left = !left;
        }
        if (typed) {
            if (const auto moved = keys.awaitChange(from, std::min(end, std::min(*typed + kKeyLost, now + 5ms)))) {
                const ClientArea first = keys.area();
                const Settled rest = keys.settle(std::nullopt, kSnapQuiet, kKeyLost);
                const Clock::time_point landed = rest.area != first ? rest.lastChange : *moved;
                figures.keys.push_back(millisecondsBetween(*typed, landed));
                nextKey = std::max(*typed + kKeyEvery, landed);
                typed.reset();
            } else if (Clock::now() >= *typed + kKeyLost) {
                ++figures.lost;
                nextKey = Clock::now();
                typed.reset();
            }
        } else {
            std::this_thread::sleep_until(std::min(end, std::min(nextKey, now + 5ms)));
        }
        if (kind == Kind::idle || Clock::now() < nextLook) continue;
        nextLook = Clock::now() + 20ms;
        if (kind == Kind::backup && !confirmed && windowTitled(bench_.x11, pid_, kPreviewTitle)) {
            // Its default button, Import.
            bench_.keys.tap({kReturn});
            confirmed = Clock::now();
        }
        if (!onDisk && newListOnDisk(before, home_.path())) {
            onDisk = Clock::now();
            end = *onDisk + kAfterDisk;
        }
    }
    if (kind == Kind::idle) return;
    if (onDisk) {
        figures.onDisk.push_back(millisecondsBetween(t0, *onDisk));
    } else {
        figures.notes.push_back("the list never reached the disk within " +
                                std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kRunLimit).count()) +
                                " s" + aftermath());
    }
    if (kind == Kind::backup && !confirmed) figures.notes.push_back("no import preview showed");
}

std::optional<std::string> Run::measure(Kind kind, Figures& figures) {
    resetTarget();
    if (kind == Kind::idle) {
        typeKeys(kind, {}, figures);
        return std::nullopt;
    }
    if (const auto failed = openDialog(kind)) return failed;
    bench_.keys.tap({kControlL, 'a'});
    if (!type((kind == Kind::manager ? bench_.managerFile : bench_.backupFile).string())) {
        return "the file's path could not be typed";
    }
    std::this_thread::sleep_for(200ms);
    const std::set<std::string> before = settingsFiles(home_.path());
    bench_.keys.tap({kReturn});
    typeKeys(kind, before, figures);
    return std::nullopt;
}

// The client windows: the one the keys snap, and another to make it the
// active one anew; both on the left monitor, away from the program's windows.
std::optional<std::string> startClients(Bench& bench) {
    // A class each: two processes of one class are one application, whose
    // windows the window list gives the first one's process.
    bench.other = bench.children.start({QUORVALE_X11_TEST_CLIENT, "--title", "Import bench other", "--class",
                                        "ImportBenchOther", "--geometry", "300x200+40+60"});
    bench.target = bench.children.start({QUORVALE_X11_TEST_CLIENT, "--title", "Import bench target", "--class",
                                         "ImportBenchTarget", "--geometry", "700x500+500+300"});
    const auto windowOf = [&](pid_t pid) {
        std::optional<xcb_window_t> window;
        waitFor([&] {
            bench.x11.processPendingEvents();
            if (const auto list = bench.x11.windowServer().onScreenWindows()) {
                for (const auto& e : *list) {
                    if (e.ownerPid == pid) window = static_cast<xcb_window_t>(e.windowNumber);
                }
            }
            return window.has_value();
        }, 10s);
        return window.value_or(XCB_WINDOW_NONE);
    };
    bench.targetWindow = windowOf(bench.target);
    bench.otherWindow = windowOf(bench.other);
    if (!bench.targetWindow || !bench.otherWindow) return "the test clients' windows did not appear";
    if (!bench.keys.watch(bench.targetWindow)) return "the snapped test client's window could not be followed";
    bench.keys.requestFrame(kTargetStart);
    bench.keys.settle(std::nullopt, 150ms, 3s);
    bench.targetStart = bench.keys.area();
    return std::nullopt;
}

// The HOME every run copies, and the two files it imports.
std::optional<std::string> prepareFiles(Bench& bench) {
    try {
        storeHeavyWorkspaceList(bench.templateHome, bench.options.stored);
        storeLayoutList(bench.templateHome, bench.options.stored);
        UserDefaults settings(settingsFileOf(bench.templateHome));
        // A user who has walked through onboarding: its window would take
        // the focus.
        settings.setBool(settings_keys::hasCompletedOnboarding, true);
        if (!settings.synchronize()) return "the settings could not be written";
        // Without indentation: 10,000 heavy workspaces indented take more
        // than the 64 MB an import reads at most, and the program would
        // refuse both files before any import began.
        const std::vector<Workspace> imported = heavyWorkspaceList(bench.options.imported);
        atomicfile::write(bench.managerFile, Json(imported).dump(-1, ' ', false, Json::error_handler_t::replace));
        WorkspaceExportData backup;
        backup.exportDate = Date{760000000};
        backup.workspaces = imported;
        atomicfile::write(bench.backupFile, Json::parse(encodeExportFile(backup)).dump());
        for (const fs::path& file : {bench.managerFile, bench.backupFile}) {
            if (fs::file_size(file) > WorkspaceImportExportService::maxImportFileSize) {
                return file.string() + " is larger than the program imports";
            }
        }
    } catch (const std::exception& error) {
        return std::string("the files could not be written: ") + error.what();
    }
    return std::nullopt;
}

void print(const std::vector<Figures>& all) {
    std::printf("ms; on disk: from the Return in the file dialog to the imported list stored; hot key: from a press to "
                "the snapped window's configure, median [p10-p90] worst\n");
    std::printf("%s%s%s%s%s\n", pad("", 34).c_str(), pad("on disk", 24).c_str(), pad("hot key", 28).c_str(),
                pad("presses", 10).c_str(), "lost");
    for (const Figures& f : all) {
        std::printf("%s%s%s%s%d\n", pad(f.name, 34).c_str(),
                    pad(f.kind == Kind::idle ? "" : describe(summarize(f.onDisk), 0), 24).c_str(),
                    pad(describeWithWorst(summarize(f.keys), 0), 28).c_str(),
                    pad(std::to_string(f.keys.size()), 10).c_str(), f.lost);
        for (const std::string& note : f.notes) std::printf("  %s: %s\n", f.name.c_str(), note.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Started in the background by bench/run, which leaves Ctrl+C ignored in
    // it; run by hand, it should stop on Ctrl+C all the same.
    std::signal(SIGINT, SIG_DFL);
    const Options options = parse(argc, argv);
    // The programs started from here draw with the fonts the tests pin, so
    // that the settings window's button is where the benchmark clicks it on
    // any machine; and none of them meets the user's files.
    const testing::TestHome home("quorvale-bench-import-home");
    home.pinFonts();
    QCoreApplication app(argc, argv);
    const std::unique_ptr<BenchDesktop> desktop = BenchDesktop::open("quorvale_bench_import");
    if (!desktop) return 1;
    const std::string loadBefore = loadAverage();
    Children children;
    // Short names: the program's socket lives under each HOME, and a Unix
    // socket's path has room for 107 bytes only.
    ScratchFolder own(options.scratch, "import");
    std::optional<TrayPanel> tray = TrayPanel::start(children, desktop->x11->connection(), own.path());
    if (!tray) {
        std::fprintf(stderr, "quorvale_bench_import: no tray: tint2 did not start\n");
        return 1;
    }
    ScratchFolder templateHome(own.path(), "home");
    Bench bench{options, *desktop->x11, *desktop->keys, children, *tray, 0, 0, XCB_WINDOW_NONE, XCB_WINDOW_NONE, {},
                templateHome.path(), own.path() / "import-workspaces.json", own.path() / "import-setup.json",
                own.path()};
    if (auto failed = prepareFiles(bench); failed || (failed = startClients(bench))) {
        std::fprintf(stderr, "quorvale_bench_import: %s\n", failed->c_str());
        return 1;
    }

    std::vector<Figures> all;
    const auto addProgram = [&](const std::string& label, const std::string& path) {
        for (const KindName& k : kKinds) {
            if (!options.kinds.empty() &&
                std::find(options.kinds.begin(), options.kinds.end(), k.shortName) == options.kinds.end()) {
                continue;
            }
            all.push_back({label + ", " + k.name, path, k.kind, {}, {}, 0, 0, {}});
        }
    };
    addProgram("program", QUORVALE_PROGRAM);
    if (!options.other.empty()) addProgram("other", options.other);
    for (int round = 0; round < options.rounds; ++round) {
        for (std::size_t step = 0; step < all.size(); ++step) {
            Figures& f = all[(static_cast<std::size_t>(round) + step) % all.size()];
            Run run(bench, f.program);
            if (const auto failed = run.start()) {
                f.notes.push_back(*failed + run.aftermath());
                continue;
            }
            if (const auto failed = run.measure(f.kind, f)) {
                f.notes.push_back(*failed + run.aftermath());
                continue;
            }
            ++f.runs;
        }
    }
    print(all);
    std::printf("(%d rounds of the kinds in turn; %d workspaces and layouts stored, %d workspaces imported; a key "
                "every %lld ms)\n",
                options.rounds, options.stored, options.imported, static_cast<long long>(kKeyEvery.count()));
    std::printf("  load average before: %s, after: %s\n", loadBefore.c_str(), loadAverage().c_str());
    // The key figures of a run whose import never landed are not figures of
    // an import: say so in the status, not only in the notes above.
    int unfinished = 0;
    for (const Figures& f : all) {
        if (f.kind != Kind::idle && f.onDisk.empty()) ++unfinished;
    }
    if (unfinished > 0) {
        std::fprintf(stderr, "quorvale_bench_import: %d of the import kinds never stored an imported list\n",
                     unfinished);
        return 1;
    }
    return 0;
}
