// Lists at scale on the running program: request to painted, a hot key and a bridge request beside it, and memory.
//
// At 0, 1,000 and 10,000 stored workspaces and layouts, beside a bare Qt
// list of as many rows. For each size the program starts on a HOME of its
// own whose settings hold that many heavy workspaces and as many user
// layouts (onboarding done), and the settings window is opened by a second
// copy handing over quorvale://settings. The programs draw with the fonts
// the tests pin. Then, in rounds whose order turns from one round to the
// next:
//
//   Workspaces page      a click on the settings window's sidebar entry,
//                        from the General page
//   Layouts page         the same, to the Layouts page
//   Workspaces > General the click away from the Workspaces page
//   Manage Workspaces    Return on "Manage Workspaces..." in the tray menu
//                        (a tint2 panel's tray), the window closed before
//   Save Workspace       its shortcut, Ctrl+Alt+S (the default), typed
//                        through XTest as a user opens it, with 50 client
//                        windows open; the window closed after
//   Save Workspace by address
//                        the same window from a second copy handing over
//                        quorvale://workspace/save, as a link from another
//                        program opens it: the second copy's start is in it
//   bare Qt list         the floor: a QListView over a QStringListModel of
//                        as many plain rows, made and shown by a child
//                        process of this benchmark (--bare-rows N) on
//                        SIGUSR1, closed on SIGUSR2
//
// "Painted" is seen from outside through X Damage on every window of the
// process (those it makes on the way included): the last damage read before
// 400 ms without one, from the moment the request was sent; the quiet is not
// counted. It includes the settings window's page transition, which moves
// the arriving page in over about 0.45 s by design, and the Save Workspace
// window's pop-in (0.25 s); a text cursor's blink is no damage here (see
// PaintWatch), else the first blink of the Save Workspace window's name
// field, half a second after it took the focus, would end it. "First frame"
// is the first damage, when the arriving page, laid out whole, is first
// shown. A main thread busy building a page draws nothing, which would pass
// for quiet: the quiet counts only once a bridge request sent during it has
// been answered (see QuietCheck). With each request, at the same moment,
// ctrl+alt+Left is typed through XTest and a cheap bridge request
// (get_restoration_status) is sent on the agent socket. With one of its own
// windows in front the program snaps the window of the application active
// before it, a test client kept on the left monitor: the hot key's time ends
// at the ConfigureNotify that moved it, the bridge's at the answer line. The
// tray menu holds the keyboard while it is open, so for Manage Workspaces
// the key is typed once the menu's window has gone and the keyboard is free,
// and its time counts from then. A press that moved nothing 2 s after the
// program was seen free is counted as lost, apart from the figures.
//
// Each measurement has a time limit (60 s): past it, the figure is "over
// 60 s", the kind is not repeated at that size, and the benchmark waits for
// the program to answer its bridge again. A kind whose measurements at a
// size took 15 s in all is not repeated there either: the n column says how
// many it had. Memory is the program's VmRSS: idle after its start with the
// lists loaded, and with the manager window and the Workspaces page both
// open; a program past 6 GiB is killed, and the rest of its size left out.
// Medians with their 10th-90th percentile spread. Run by hand through
// bench/run, which starts a private Xvfb and openbox:
//
//   --rounds N      rounds per size (5)
//   --sizes LIST    the sizes, comma-separated (0,1000,10000)
//   --limit S       each measurement's time limit in seconds (60)
//   --scratch DIR   where the program's HOMEs are made (the temporary folder)
//   --program PATH  the program to measure (the one built beside this), so
//                   that two builds can be run in turn on one desktop
//   --kinds LIST    only these requests, comma-separated, of workspaces,
//                   layouts, away, manager, save, save-address and bare (all)
//   --bare-rows N   run as the bare list window instead (the benchmark's child)

#include <QApplication>
#include <QCursor>
#include <QListView>
#include <QScreen>
#include <QSocketNotifier>
#include <QStringListModel>

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_children.h"
#include "bench_desktop.h"
#include "bench_stats.h"
#include "frame_watch.h"
#include "heavy_workspaces.h"
#include "paint_watch.h"
#include "platform/notification_center.h"
#include "platform/settings_keys.h"
#include "platform/user_defaults.h"
#include "platform/x11/x11_desktop.h"
#include "support/memory_bounds.h"
#include "support/test_home.h"
#include "tray_panel.h"
#include "x11/agent_line_client.h"

namespace {

using namespace quorvale;
using namespace quorvale::bench;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::LineClient;

// Painted: the last damage before this long without one.
constexpr auto kQuiet = 400ms;
// Between operations: what the last one brought has been drawn.
constexpr auto kCalm = 200ms;
// How long a program past the limit is waited for before it is started again.
constexpr auto kRecoverWait = 10s;
// A hot key press that moved nothing this long after the program was seen
// free after it (see QuietCheck) was lost.
constexpr auto kKeyGrace = 2s;
// A kind is not repeated at a size once its measurements there took this long.
constexpr auto kRepeatBudget = 15s;
// Where the snapped test client goes back to before each request: away from
// the left half that ctrl+alt+Left puts it in.
constexpr RootRect kTargetStart{500, 300, 700, 500};
constexpr int kClients = 50;
// A program that holds more than this is stopped, before it takes the
// machine's memory from everything else.
constexpr std::uint64_t kMemoryCap = std::uint64_t{6} << 30;
// The settings window's sidebar entries, by their place in the list and the
// title the window takes with their page. The entries' middles run 38 apart
// from 41 down the window, 90 across, with the tests' fonts (see
// clickSidebarEntry in the tests), which the benchmark pins.
struct SidebarEntry {
    int index;
    const char* title;
    friend bool operator==(const SidebarEntry&, const SidebarEntry&) = default;
};
constexpr SidebarEntry kGeneral{0, "General"}, kWorkspacesEntry{2, "Workspaces"}, kLayoutsEntry{3, "Layouts"};
// The settings window's title while the entry's page shows.
std::string settingsTitle(const SidebarEntry& entry) { return "Quorvale \u2014 " + std::string(entry.title); }
// Bare windows are this size, the settings window's.
constexpr int kBareWidth = 800, kBareHeight = 550;
constexpr const char* kManagerTitle = "Manage Workspaces";
constexpr const char* kSaveTitle = "Save Workspace";

struct Options {
    std::vector<int> sizes{0, 1000, 10000};
    int rounds = 5;
    std::chrono::seconds limit{60};
    fs::path scratch;
    std::string program = QUORVALE_PROGRAM;
    // The short names of the requests measured; empty for all.
    std::vector<std::string> kinds;
};

// The parts of a comma-separated list.
std::vector<std::string> commaSeparated(const std::string& value) {
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= value.size();) {
        const std::size_t comma = std::min(value.find(',', start), value.size());
        parts.push_back(value.substr(start, comma - start));
        start = comma + 1;
    }
    return parts;
}

[[noreturn]] void usage(const std::string& why) {
    std::fprintf(stderr,
                 "quorvale_bench_list: %s\nusage: quorvale_bench_list [--rounds N] [--sizes 0,1000,10000] "
                 "[--limit S] [--scratch DIR] [--program PATH]\n"
                 "       [--kinds workspaces,layouts,away,manager,save,save-address,bare]\n",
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
        } else if (arg == "--limit") {
            o.limit = std::chrono::seconds(std::max(1, std::atoi(value.c_str())));
        } else if (arg == "--scratch") {
            o.scratch = value;
        } else if (arg == "--sizes") {
            o.sizes.clear();
            for (const std::string& part : commaSeparated(value)) {
                if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos) {
                    usage("--sizes takes numbers separated by commas");
                }
                o.sizes.push_back(std::atoi(part.c_str()));
            }
        } else if (arg == "--program") {
            o.program = value;
        } else if (arg == "--kinds") {
            o.kinds = commaSeparated(value);
        } else {
            usage("unknown argument " + arg);
        }
    }
    return o;
}

// The floor's window: a list view over `rows` plain rows, made and shown
// anew, centred on the pointer's screen as the program's windows are, on each
// SIGUSR1, and closed on SIGUSR2. Prints "ready" once the rows are made.
int runBareList(int argc, char** argv, int rows) {
    // Blocked before Qt starts its threads, which inherit the mask: the
    // signals only ever arrive through the descriptor.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigaddset(&blocked, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    const int fd = ::signalfd(-1, &blocked, SFD_CLOEXEC | SFD_NONBLOCK);
    QApplication app(argc, argv);
    // Between showings it has no window.
    QApplication::setQuitOnLastWindowClosed(false);
    QStringList names;
    names.reserve(rows);
    for (int i = 0; i < rows; ++i) names.append(QStringLiteral("Row %1").arg(i));
    QStringListModel model(names);
    std::unique_ptr<QListView> view;
    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        signalfd_siginfo info;
        while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            if (info.ssi_signo == SIGUSR2) {
                view.reset();
                continue;
            }
            view = std::make_unique<QListView>();
            view->setWindowTitle(QStringLiteral("Bare list"));
            view->setModel(&model);
            const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
            const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, kBareWidth, kBareHeight);
            view->setGeometry(QRect(0, 0, kBareWidth, kBareHeight).translated(area.center() -
                                                                              QPoint(kBareWidth / 2, kBareHeight / 2)));
            view->show();
        }
    });
    std::puts("ready");
    std::fflush(stdout);
    return QApplication::exec();
}

enum class Kind { workspacesPage, layoutsPage, awayFromWorkspaces, manager, saveWorkspace, saveByAddress, bareList };
struct KindName {
    Kind kind;
    const char* name;
    // As --kinds names it.
    const char* shortName;
};
constexpr KindName kKinds[] = {
    {Kind::workspacesPage, "Workspaces page", "workspaces"},
    {Kind::layoutsPage, "Layouts page", "layouts"},
    {Kind::awayFromWorkspaces, "Workspaces > General", "away"},
    {Kind::manager, "Manage Workspaces", "manager"},
    {Kind::saveWorkspace, "Save Workspace", "save"},
    {Kind::saveByAddress, "Save Workspace by address", "save-address"},
    {Kind::bareList, "bare Qt list (floor)", "bare"},
};
constexpr std::size_t kKindCount = std::size(kKinds);

// Whether the run measures `kind`.
bool chosen(const Options& options, Kind kind) {
    if (options.kinds.empty()) return true;
    const auto named = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const KindName& k) { return k.kind == kind; });
    return std::find(options.kinds.begin(), options.kinds.end(), named->shortName) != options.kinds.end();
}

// One figure of one kind at one size: its samples, and how many went past
// the time limit.
struct Series {
    std::vector<double> milliseconds;
    int over = 0;
    void record(const std::optional<double>& ms) {
        if (ms) {
            milliseconds.push_back(*ms);
        } else {
            ++over;
        }
    }
};

// One kind's figures at one size, and when to stop repeating it.
struct Figures {
    Series firstFrame, painted, key, bridge;
    int keysLost = 0;
    int runs = 0;
    Clock::duration spent{};
    bool done = false;
    std::string note;
};

// What one request brought; nothing where the figure went past the limit.
struct Outcome {
    std::optional<double> firstFrame, painted, key, bridge;
    // The press moved nothing though the program was seen free after it.
    bool keyLost = false;
    bool overLimit() const { return !painted || (!key && !keyLost) || !bridge; }
};

struct SizeReport {
    int size = 0;
    std::array<Figures, kKindCount> figures;
    std::optional<std::uint64_t> idleBytes, openBytes;
    std::vector<std::string> notes;
    // The wall time the size took, start and stop of the program included.
    double seconds = 0;
};

// What stays for the whole run: the desktop, the test clients and the tray.
struct Bench {
    Options options;
    X11Desktop& x11;
    // XTest input, and the snapped test client's frame.
    FrameWatch& keys;
    Children& children;
    std::optional<TrayPanel> tray;
    // The client the hot key snaps, and another one.
    pid_t target = 0, other = 0;
    xcb_window_t targetWindow = XCB_WINDOW_NONE, otherWindow = XCB_WINDOW_NONE;
    ClientArea targetStart;
    std::string self;
};

// The program's managed window titled `title`, if one shows.
std::optional<xcb_window_t> windowTitled(X11Desktop& x11, pid_t pid, const std::string& title) {
    x11.processPendingEvents();
    if (const auto list = x11.windowServer().onScreenWindows()) {
        for (const auto& entry : *list) {
            if (entry.ownerPid == pid && entry.layer == 0 && entry.title == title) return entry.windowNumber;
        }
    }
    return std::nullopt;
}

// The answer to one bridge request, read on a thread of its own so that the
// benchmark watches the screen meanwhile: when its line was read, or nothing
// past `deadline`.
std::future<std::optional<Clock::time_point>> askBridge(LineClient& bridge, const std::string& id,
                                                        Clock::time_point deadline) {
    bridge.send(R"({"id":")" + id + R"(","method":"get_restoration_status"})" "\n");
    return std::async(std::launch::async, [&bridge, id, deadline]() -> std::optional<Clock::time_point> {
        const std::string tag = R"({"id":")" + id + "\"";
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left <= 0ms) return std::nullopt;
            const std::optional<std::string> line = bridge.readLine(left);
            if (!line) return std::nullopt;
            if (line->rfind(tag, 0) == 0) return Clock::now();
        }
    });
}

// Tells when a process has drawn what it was asked to: its windows quiet for
// `quiet` after their last damage, with its main thread seen free in that
// quiet. A main thread that builds a page draws nothing meanwhile, which
// would pass for quiet; so a bridge request goes once the quiet has lasted,
// and the quiet counts once it is answered with no damage since and none in
// the `kAfterAnswer` that follow (the drawing the answer may go just before).
// Without a bridge (the bare list) the quiet counts as it is.
class QuietCheck {
public:
    static constexpr auto kAfterAnswer = 20ms;

    QuietCheck(PaintWatch& paint, LineClient* bridge, int& asked, Clock::time_point start, Clock::duration quiet,
               bool needsDamage)
        : paint_(paint), bridge_(bridge), asked_(asked), start_(start), quiet_(quiet), needsDamage_(needsDamage) {}
    ~QuietCheck() {
        // Its thread reads the bridge: it ends before the connection can go.
        if (ping_.valid()) ping_.wait();
    }
    QuietCheck(const QuietCheck&) = delete;
    QuietCheck& operator=(const QuietCheck&) = delete;

    // The last damage before the quiet (the start when no damage was needed
    // and none came), once the quiet counts; `deadline` bounds the request.
    std::optional<Clock::time_point> check(Clock::time_point now, Clock::time_point deadline) {
        const std::optional<Clock::time_point>& damage = paint_.lastDamage();
        if (!damage && needsDamage_) return std::nullopt;
        const Clock::time_point since = damage.value_or(start_);
        if (now - since < quiet_) return std::nullopt;
        if (!bridge_) return since;
        if (ping_.valid() && ping_.wait_for(0s) == std::future_status::ready) {
            answer_ = ping_.get();
        }
        if (pingFor_ != since) {
            // One request at a time; an answer about an earlier quiet tells nothing.
            if (ping_.valid()) return std::nullopt;
            ping_ = askBridge(*bridge_, "quiet" + std::to_string(++asked_), deadline);
            pingFor_ = since;
            answer_.reset();
            return std::nullopt;
        }
        if (answer_ && now - *answer_ >= kAfterAnswer) return since;
        return std::nullopt;
    }

private:
    PaintWatch& paint_;
    LineClient* bridge_;
    int& asked_;
    Clock::time_point start_;
    Clock::duration quiet_;
    bool needsDamage_;
    std::future<std::optional<Clock::time_point>> ping_;
    std::optional<Clock::time_point> pingFor_, answer_;
};

// Waits for the server to say something on one of `descriptors`, until `until`.
void waitOn(std::initializer_list<int> descriptors, Clock::time_point until) {
    std::vector<pollfd> fds;
    for (int fd : descriptors) fds.push_back({fd, POLLIN, 0});
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(0, wait)));
}

// The program at one size, its settings window open.
class Session {
public:
    Session(Bench& bench, int size) : bench_(bench), size_(size), home_(bench.options.scratch, "list") {}
    ~Session() {
        ended_ = true;
        if (watchdog_.joinable()) watchdog_.join();
        if (bare_ > 0) bench_.children.stop(bare_);
        if (program_ > 0) bench_.children.stop(program_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Starts the program and the bare list and brings the settings window
    // up; the reason when it could not.
    std::optional<std::string> start(std::optional<std::uint64_t>& idleBytes);
    // One measurement of `kind`; nothing, with the reason in `why`, when it
    // could not be made.
    std::optional<Outcome> run(Kind kind, std::string& why);
    // After a measurement past the limit: waits a while for the program to
    // answer again, else starts it again; false when that failed.
    bool recover();
    // Stops the program (killed already, when it passed kMemoryCap) and
    // starts it again; false when that failed.
    bool restart();
    // The program's memory with the manager and the Workspaces page open.
    std::optional<std::uint64_t> memoryWithBothOpen();
    // Whether the program held more than kMemoryCap, and was killed, since
    // it was last started.
    bool memoryCapPassed() const { return capPassed_; }
    // Whether the program was started again in the course of the size.
    bool restarted() const { return restarted_; }
    // The most the program was seen to hold since the last call, to within
    // 100 ms.
    std::uint64_t takePeak() { return peak_.exchange(0); }

private:
    Children::Options environment() const {
        Children::Options options = freshProgramHome(home_.path());
        // As on a user's desktop, whatever the caller's shell says.
        options.environment["QT_QPA_PLATFORM"] = std::nullopt;
        return options;
    }
    std::chrono::milliseconds limit() const { return bench_.options.limit; }
    // Starts the program and brings the settings window up, on the General
    // page; its memory idle with the lists loaded into `idleBytes`, when
    // given. The reason when it could not.
    std::optional<std::string> launch(std::optional<std::uint64_t>* idleBytes);
    // Whether the program has ended, or was killed for its memory.
    bool gone();
    std::unique_ptr<LineClient> connectBridge();
    // Waits until the program answers its bridge and has drawn what it was
    // asked to.
    bool settle();
    // Points at the entry, ready for a click.
    void pointAtSidebar(const SidebarEntry& entry);
    // Clicks the entry, unless its page shows, and waits for it to be drawn;
    // false when the window took another title.
    bool showPage(const SidebarEntry& entry, std::string& why);
    // Whether the settings window's title is the entry's page's; says what
    // it is in `why` when it is not.
    bool shows(const SidebarEntry& entry, std::string& why);
    // Makes the client the hot key snaps the active application; the program
    // snaps it while one of its own windows is in front as the one active
    // before them, as it saw it become active. Another client first when it
    // is active already: the program hears of a change, not of what was
    // active before it started.
    bool activateTarget();
    // Puts the client the hot key snaps back where it starts: snapped, it
    // covers the tray.
    void resetTarget();
    // Clicks the program's tray icon until its menu is open; false when it
    // did not open.
    bool openTrayMenu();
    // Opens the tray menu and selects "Manage Workspaces...", for Return.
    bool pointAtManagerInTrayMenu();
    // Asks the window manager to close the program's window titled `title`,
    // if one shows, and waits for it to go.
    void close(const char* title);
    // Hands `address` to the program through a second copy, as the desktop
    // does for a link.
    void handOver(const std::string& address);
    // A click on `to`'s sidebar entry, from `from`'s page.
    std::optional<Outcome> switchPage(const SidebarEntry& from, const SidebarEntry& to, std::string& why);
    // When the hot key is typed with a request, if at all.
    enum class Key { withRequest, whenMenuCloses, none };
    // Sends `request` and watches what follows; see the top of this file.
    Outcome measure(PaintWatch& paint, const std::function<void()>& request, Key key);

    Bench& bench_;
    int size_;
    ScratchFolder home_;
    // Read by the watchdog.
    std::atomic<pid_t> program_{0};
    pid_t bare_ = 0;
    std::unique_ptr<PaintWatch> paint_, barePaint_;
    // The bridge figure's connection, and the quiet checks'.
    std::unique_ptr<LineClient> bridge_, pinger_;
    xcb_window_t settings_ = XCB_WINDOW_NONE;
    SidebarEntry page_ = kGeneral;
    int asked_ = 0;
    // Looks at the program's memory every 100 ms, whatever the benchmark
    // waits for meanwhile, and kills it past kMemoryCap.
    std::thread watchdog_;
    std::atomic<bool> ended_{false}, capPassed_{false};
    std::atomic<std::uint64_t> peak_{0};
    bool restarted_ = false;
};

std::unique_ptr<LineClient> Session::connectBridge() {
    const fs::path socket = home_.path() / ".local/share/quorvale/mcp.sock";
    std::unique_ptr<LineClient> client;
    waitFor([&] {
        client = std::make_unique<LineClient>(socket);
        return client->connected() || gone();
    }, limit());
    return client->connected() ? std::move(client) : nullptr;
}

bool Session::settle() {
    // Fresh connections each time: the bridge drops one idle for 30 s.
    bridge_ = connectBridge();
    pinger_ = connectBridge();
    if (!bridge_ || !pinger_) return false;
    QuietCheck quiet(*paint_, pinger_.get(), asked_, Clock::now(), kCalm, false);
    const Clock::time_point deadline = Clock::now() + limit();
    while (!quiet.check(Clock::now(), deadline)) {
        if (Clock::now() >= deadline || paint_->isBroken()) return false;
        paint_->waitUntil(std::min(deadline, Clock::now() + 5ms));
    }
    return true;
}

std::optional<std::string> Session::start(std::optional<std::uint64_t>& idleBytes) {
    storeHeavyWorkspaceList(home_.path(), size_);
    storeLayoutList(home_.path(), size_);
    {
        // A user who has walked through onboarding: its window would take the
        // focus.
        UserDefaults settings(settingsFileOf(home_.path()));
        settings.setBool(settings_keys::hasCompletedOnboarding, true);
        if (!settings.synchronize()) return "the settings could not be written";
    }
    const pid_t bare = bench_.children.start({bench_.self, "--bare-rows", std::to_string(size_)}, [&] {
        Children::Options options;
        options.environment["QT_QPA_PLATFORM"] = std::nullopt;
        options.output = home_.path() / "bare.txt";
        return options;
    }());
    if (bare <= 0) return "the bare list could not be started";
    bare_ = bare;
    // Its standard output and error go to the one file: Qt may warn first.
    const auto ready = [&] {
        std::ifstream printed(home_.path() / "bare.txt");
        for (std::string line; std::getline(printed, line);) {
            if (line == "ready") return true;
        }
        return false;
    };
    if (!waitFor(ready, limit())) return "the bare list never got ready";
    std::string error;
    barePaint_ = PaintWatch::open(bare_, &error);
    if (!barePaint_) return error;
    watchdog_ = std::thread([this] {
        while (!ended_) {
            const pid_t program = program_;
            const std::uint64_t bytes = program > 0 ? testing::residentBytes(program).value_or(0) : 0;
            if (bytes > peak_) peak_ = bytes;
            if (bytes > kMemoryCap) {
                capPassed_ = true;
                ::kill(program, SIGKILL);
            }
            std::this_thread::sleep_for(100ms);
        }
    });
    return launch(&idleBytes);
}

std::optional<std::string> Session::launch(std::optional<std::uint64_t>* idleBytes) {
    program_ = bench_.children.start({bench_.options.program}, environment());
    if (program_ <= 0) return "the program could not be started";
    bridge_ = connectBridge();
    if (!bridge_) return "the program never served its agent socket";
    // The workspaces load on a worker; the last one answers once the whole
    // list is in.
    if (size_ > 0) {
        const std::string ask = R"({"id":"loaded","method":"get_workspace_detail","params":{"name":"Workspace )" +
                                std::to_string(size_ - 1) + "\"}}\n";
        const bool loaded = waitFor([&] {
            if (!bridge_->send(ask)) return false;
            const auto line = bridge_->readLine(limit());
            return line && line->find(R"("result":)") != std::string::npos;
        }, limit());
        if (!loaded) return "the program never had the whole workspace list";
    }
    if (idleBytes) {
        waitFor([&] { return workersIdle(program_); }, 10s);
        std::this_thread::sleep_for(1s);
        *idleBytes = testing::residentBytes(program_);
    }

    std::string error;
    paint_ = PaintWatch::open(program_, &error);
    if (!paint_) return error;
    if (bench_.tray && !waitFor([&] { return bench_.tray->shows(bench_.x11.connection(), program_); }, 10s)) {
        return "no tray icon of the program showed";
    }
    if (!activateTarget()) return "a test client could not be activated";
    // The program's windows open on the pointer's screen, the right one.
    bench_.keys.pointTo(2880, 540);
    handOver("quorvale://settings");
    const auto settings = [&] { return windowTitled(bench_.x11, program_, settingsTitle(kGeneral)); };
    if (!waitFor([&] { return settings().has_value(); }, limit())) return "no settings window showed";
    settings_ = *settings();
    page_ = kGeneral;
    return settle() ? std::nullopt : std::optional<std::string>("the program never settled");
}

bool Session::gone() { return capPassed_ || !bench_.children.running(program_); }

void Session::handOver(const std::string& address) {
    // The second copy ends once it has handed over; the children reap it.
    bench_.children.start({bench_.options.program, address}, environment());
}

void Session::pointAtSidebar(const SidebarEntry& entry) {
    xcb_connection_t* c = bench_.x11.connection().xcb();
    X11Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
        c,
        xcb_translate_coordinates(c, settings_, bench_.x11.connection().root(), 90,
                                  static_cast<std::int16_t>(41 + 38 * entry.index)),
        nullptr));
    if (at) bench_.keys.pointTo(at->dst_x, at->dst_y);
}

bool Session::shows(const SidebarEntry& entry, std::string& why) {
    bench_.x11.processPendingEvents();
    std::string title;
    if (const auto list = bench_.x11.windowServer().onScreenWindows()) {
        for (const auto& e : *list) {
            if (e.windowNumber == settings_) title = e.title;
        }
    }
    if (title == settingsTitle(entry)) return true;
    why = "a click on the sidebar's " + std::string(entry.title) + " entry left the settings window titled \"" +
          title + "\"";
    return false;
}

bool Session::showPage(const SidebarEntry& entry, std::string& why) {
    if (page_ == entry) return true;
    pointAtSidebar(entry);
    bench_.keys.click();
    page_ = entry;
    settle();
    return shows(entry, why);
}

bool Session::openTrayMenu() {
    if (!bench_.tray) return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::optional<RootRect> icon = bench_.tray->iconOf(bench_.x11.connection(), program_);
        if (!icon) return false;
        bench_.keys.pointTo(icon->x + icon->width / 2, icon->y + icon->height / 2);
        bench_.keys.click(50ms);
        // Open: the whole status menu, far taller than the short one shown
        // without a window manager. It lists the workspaces, and takes long
        // to open with many: a click made again too soon would close it.
        const auto deadline = Clock::now() + limit();
        while (Clock::now() < deadline && paint_->tallestOverlay() <= 400) paint_->waitUntil(deadline);
        if (paint_->tallestOverlay() > 400) return true;
    }
    return false;
}

bool Session::pointAtManagerInTrayMenu() {
    if (!openTrayMenu()) return false;
    // From the bottom: Quit, Check for Updates, Help, Settings, then Manage
    // Workspaces.
    for (int i = 0; i < 5; ++i) bench_.keys.tap({kUp});
    return true;
}

void Session::close(const char* title) {
    const std::optional<xcb_window_t> window = windowTitled(bench_.x11, program_, title);
    if (!window) return;
    X11Connection& x = bench_.x11.connection();
    x.sendToWindowManager(*window, x.ewmh()->_NET_CLOSE_WINDOW, {XCB_CURRENT_TIME, 2, 0, 0, 0});
    x.flush();
    waitFor([&] { return !windowTitled(bench_.x11, program_, title); }, limit());
    settle();
}

bool Session::activateTarget() {
    const auto activate = [&](pid_t pid, xcb_window_t window) {
        bench_.x11.applications().activate(pid);
        return waitFor([&] { return bench_.keys.activeWindow() == window; }, 5s);
    };
    if (bench_.keys.activeWindow() == bench_.targetWindow && !activate(bench_.other, bench_.otherWindow)) return false;
    if (!activate(bench_.target, bench_.targetWindow)) return false;
    // The program takes in what is active when it handles the change, a
    // moment later: a click on its own window before then would leave it
    // snapping another client, or none.
    std::this_thread::sleep_for(250ms);
    return settle();
}

void Session::resetTarget() {
    FrameWatch& keys = bench_.keys;
    keys.drain();
    if (keys.area() == bench_.targetStart) return;
    keys.requestFrame(kTargetStart);
    keys.awaitArea(bench_.targetStart, 3s);
}

Outcome Session::measure(PaintWatch& paint, const std::function<void()>& request, Key key) {
    // Without its bridge the program is taken as past the limit.
    if (!bridge_ || !pinger_) return {};
    FrameWatch& keys = bench_.keys;
    keys.drain();
    paint.drain();
    paint.forget();
    const ClientArea from = keys.area();

    const Clock::time_point t0 = Clock::now();
    const Clock::time_point deadline = t0 + limit();
    request();
    std::optional<Clock::time_point> typed;
    const auto typeKey = [&] {
        keys.tap({kControlL, kAltL, kLeft});
        typed = Clock::now();
    };
    if (key == Key::withRequest) typeKey();
    std::future<std::optional<Clock::time_point>> answered;
    if (key != Key::none) answered = askBridge(*bridge_, "m" + std::to_string(++asked_), deadline);

    Outcome out;
    std::optional<Clock::time_point> painted, paintedSeen, moved, answer;
    bool answerRead = key == Key::none;
    QuietCheck quiet(paint, key == Key::none ? nullptr : pinger_.get(), asked_, t0, kQuiet, true);
    while (true) {
        paint.drain();
        const Clock::time_point now = Clock::now();
        if (key == Key::whenMenuCloses && !typed && paint.lastOverlayClosed() && keys.keyboardFree()) typeKey();
        if (typed && !moved) moved = keys.awaitChange(from, now);
        if (!answerRead && answered.wait_for(0s) == std::future_status::ready) {
            answer = answered.get();
            answerRead = true;
        }
        // The first quiet ends it: a text cursor blinks on afterwards.
        if (!painted && (painted = quiet.check(now, deadline))) paintedSeen = now;
        // A program seen free after the press has had its chance to act on it.
        if (painted && typed && !moved && *typed < *paintedSeen && now - *paintedSeen >= kKeyGrace) {
            out.keyLost = true;
        }
        if ((painted && (moved || out.keyLost || key == Key::none) && answerRead) || now >= deadline ||
            paint.isBroken() || capPassed_) {
            break;
        }
        // The bridge's threads wake nobody: looked at every few milliseconds.
        waitOn({paint.fileDescriptor(), keys.fileDescriptor()}, std::min(deadline, now + 5ms));
    }
    if (!answerRead) answer = answered.get();
    if (painted) out.painted = millisecondsBetween(t0, *painted);
    if (painted && paint.firstDamage()) out.firstFrame = millisecondsBetween(t0, *paint.firstDamage());
    if (moved) out.key = millisecondsBetween(*typed, *moved);
    if (answer) out.bridge = millisecondsBetween(t0, *answer);
    if (key == Key::none) out.key = out.bridge = 0;
    return out;
}

std::optional<Outcome> Session::switchPage(const SidebarEntry& from, const SidebarEntry& to, std::string& why) {
    if (!showPage(from, why)) return std::nullopt;
    pointAtSidebar(to);
    settle();
    const Outcome out = measure(*paint_, [this] { bench_.keys.click(); }, Key::withRequest);
    page_ = to;
    if (out.painted && !shows(to, why)) return std::nullopt;
    return out;
}

std::optional<Outcome> Session::run(Kind kind, std::string& why) {
    resetTarget();
    Outcome out;
    switch (kind) {
    case Kind::workspacesPage: return switchPage(kGeneral, kWorkspacesEntry, why);
    case Kind::layoutsPage: return switchPage(kGeneral, kLayoutsEntry, why);
    case Kind::awayFromWorkspaces: return switchPage(kWorkspacesEntry, kGeneral, why);
    case Kind::manager:
        if (!bench_.tray) {
            why = "no tray: tint2 did not start";
            return std::nullopt;
        }
        close(kManagerTitle);
        if (!pointAtManagerInTrayMenu()) {
            why = "a click on the tray icon opened no menu";
            return std::nullopt;
        }
        settle();
        out = measure(*paint_, [this] { bench_.keys.tap({kReturn}); }, Key::whenMenuCloses);
        close(kManagerTitle);
        break;
    case Kind::saveWorkspace:
        out = measure(*paint_, [this] { bench_.keys.tap({kControlL, kAltL, kS}); }, Key::withRequest);
        close(kSaveTitle);
        break;
    case Kind::saveByAddress:
        out = measure(*paint_, [this] { handOver("quorvale://workspace/save"); }, Key::withRequest);
        close(kSaveTitle);
        break;
    case Kind::bareList:
        out = measure(*barePaint_, [this] { ::kill(bare_, SIGUSR1); }, Key::none);
        ::kill(bare_, SIGUSR2);
        barePaint_->calm(kCalm, limit());
        // The bare window was the active application last.
        activateTarget();
        break;
    }
    return out;
}

bool Session::recover() {
    if (!gone()) {
        bridge_ = connectBridge();
        if (bridge_ && askBridge(*bridge_, "recover" + std::to_string(++asked_), Clock::now() + kRecoverWait).get() &&
            settle()) {
            return true;
        }
    }
    // Still at work, or killed: started again, sooner than waited for.
    return restart();
}

bool Session::restart() {
    bench_.children.stop(program_);
    capPassed_ = false;
    restarted_ = true;
    return !launch(nullptr);
}

std::optional<std::uint64_t> Session::memoryWithBothOpen() {
    resetTarget();
    std::string why;
    if (!showPage(kWorkspacesEntry, why) || !pointAtManagerInTrayMenu()) return std::nullopt;
    bench_.keys.tap({kReturn});
    if (!waitFor([&] { return windowTitled(bench_.x11, program_, kManagerTitle).has_value(); }, 2 * limit())) {
        return std::nullopt;
    }
    settle();
    waitFor([&] { return workersIdle(program_); }, 10s);
    const auto bytes = testing::residentBytes(program_);
    close(kManagerTitle);
    return bytes;
}

// "412 [380-460]", "over 60 s" when a measurement went past the limit, "-"
// for none.
std::string cell(const Series& s, const Options& options) {
    if (s.over) return "over " + std::to_string(options.limit.count()) + " s";
    return describe(summarize(s.milliseconds), 0);
}

std::string mebibytes(const std::optional<std::uint64_t>& bytes) {
    return bytes ? fixed(static_cast<double>(*bytes) / (1024.0 * 1024.0), 0) + " MiB" : std::string("-");
}

void printHeader() {
    std::printf("ms from the request, median [p10-p90]; hot key: from its press to the snapped window's configure\n");
    std::printf("%s%s%s%s%s%s%s\n", pad("items", 8).c_str(), pad("", 27).c_str(), pad("first frame", 22).c_str(),
                pad("painted", 22).c_str(), pad("hot key", 22).c_str(), pad("bridge", 18).c_str(), "n");
}

// One size's rows, printed as soon as it is done: a run at 10,000 is long.
void printSize(const SizeReport& r, const Options& options) {
    bool first = true;
    for (std::size_t k = 0; k < kKindCount; ++k) {
        if (!chosen(options, kKinds[k].kind)) continue;
        const Figures& f = r.figures[k];
        const bool floor = kKinds[k].kind == Kind::bareList;
        std::printf("%s%s%s%s%s%s%d\n", pad(first ? std::to_string(r.size) : "", 8).c_str(),
                    pad(kKinds[k].name, 27).c_str(), pad(cell(f.firstFrame, options), 22).c_str(),
                    pad(cell(f.painted, options), 22).c_str(),
                    pad(floor ? "" : cell(f.key, options), 22).c_str(),
                    pad(floor ? "" : cell(f.bridge, options), 18).c_str(), f.runs);
        first = false;
    }
    std::printf("%s%s%s idle with the lists loaded, %s with the manager and the Workspaces page open\n",
                pad("", 8).c_str(), pad("memory (VmRSS)", 27).c_str(), mebibytes(r.idleBytes).c_str(),
                mebibytes(r.openBytes).c_str());
    for (const std::string& note : r.notes) std::printf("  %d: %s\n", r.size, note.c_str());
    for (std::size_t k = 0; k < kKindCount; ++k) {
        if (r.figures[k].keysLost) {
            std::printf("  %d, %s: %d of %d hot key presses moved nothing (left out)\n", r.size, kKinds[k].name,
                        r.figures[k].keysLost, r.figures[k].runs);
        }
        if (!r.figures[k].note.empty()) {
            std::printf("  %d, %s: %s\n", r.size, kKinds[k].name, r.figures[k].note.c_str());
        }
    }
    std::printf("  (%d: %s s in all)\n", r.size, fixed(r.seconds, 0).c_str());
    std::fflush(stdout);
}

SizeReport benchSize(Bench& bench, int size) {
    SizeReport report;
    report.size = size;
    Session session(bench, size);
    if (const auto failed = session.start(report.idleBytes)) {
        report.notes.push_back(*failed);
        return report;
    }
    // The Workspaces page went past the limit or the memory cap: what starts
    // on it would only do so again.
    bool pageOut = false;
    const auto needsPage = [](Kind kind) { return kind == Kind::workspacesPage || kind == Kind::awayFromWorkspaces; };
    for (int round = 0; round < bench.options.rounds; ++round) {
        for (std::size_t step = 0; step < kKindCount; ++step) {
            const std::size_t k = (static_cast<std::size_t>(round) + step) % kKindCount;
            const Kind kind = kKinds[k].kind;
            Figures& f = report.figures[k];
            if (f.done || !chosen(bench.options, kind)) continue;
            if (kind == Kind::awayFromWorkspaces && pageOut) {
                f.note = "left out: it starts on the Workspaces page, which did not come within the limits";
                f.done = true;
                continue;
            }
            const Clock::time_point began = Clock::now();
            session.takePeak();
            const std::optional<Outcome> out = session.run(kind, f.note);
            f.spent += Clock::now() - began;
            if (session.memoryCapPassed()) {
                f.note = "the program held more than " + mebibytes(kMemoryCap) + " on the way, and was killed";
                f.done = true;
                pageOut = pageOut || needsPage(kind);
                if (!session.restart()) {
                    report.notes.push_back("the program could not be started again: the rest of this size left out");
                    return report;
                }
                continue;
            }
            if (!out) {
                f.done = true;
                continue;
            }
            ++f.runs;
            f.firstFrame.record(out->firstFrame);
            f.painted.record(out->painted);
            if (out->keyLost) {
                ++f.keysLost;
            } else {
                f.key.record(out->key);
            }
            f.bridge.record(out->bridge);
            if (out->overLimit()) {
                f.done = true;
                f.note = "past the limit, the program held up to " + mebibytes(session.takePeak());
                pageOut = pageOut || (needsPage(kind) && !out->painted);
                if (!session.recover()) {
                    report.notes.push_back("the program could not be started again: the rest of this size left out");
                    return report;
                }
            } else if (f.spent >= kRepeatBudget) {
                f.done = true;
            }
        }
    }
    if (session.restarted()) {
        report.notes.push_back("the program was started again after each measurement past the limit or the memory cap");
    }
    if (pageOut) {
        report.notes.push_back("memory with the manager and the Workspaces page open left out: the page did not come "
                               "within the limits");
        return report;
    }
    report.openBytes = session.memoryWithBothOpen();
    if (session.memoryCapPassed()) {
        report.notes.push_back("the program held more than " + mebibytes(kMemoryCap) +
                               " with the manager and the Workspaces page open, and was killed");
    }
    return report;
}

// The client windows the Save Workspace window lists, and the one the hot key
// snaps; all on the left monitor, away from the program's windows.
std::optional<std::string> startClients(Bench& bench) {
    for (int i = 0; i < kClients; ++i) {
        const std::string geometry =
            "300x200+" + std::to_string(40 + 30 * (i % 25)) + "+" + std::to_string(60 + 300 * (i / 25));
        const pid_t pid = bench.children.start({QUORVALE_X11_TEST_CLIENT, "--title", "Client " + std::to_string(i + 1),
                                                "--class", "BenchClient" + std::to_string(i + 1), "--geometry",
                                                geometry});
        if (i == 0) bench.other = pid;
    }
    bench.target = bench.children.start({QUORVALE_X11_TEST_CLIENT, "--title", "List bench target", "--geometry",
                                         "700x500+500+300"});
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
    if (!bench.targetWindow || !bench.otherWindow || !bench.keys.watch(bench.targetWindow)) {
        return "the test clients' windows did not appear";
    }
    bench.keys.requestFrame(kTargetStart);
    bench.keys.settle(std::nullopt, 150ms, 3s);
    bench.targetStart = bench.keys.area();
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--bare-rows") return runBareList(argc, argv, std::atoi(argv[i + 1]));
    }
    // Started in the background by bench/run, which leaves Ctrl+C ignored in
    // it; run by hand, it should stop on Ctrl+C all the same.
    std::signal(SIGINT, SIG_DFL);
    const Options options = parse(argc, argv);
    for (const std::string& name : options.kinds) {
        if (std::none_of(std::begin(kKinds), std::end(kKinds), [&](const KindName& k) { return name == k.shortName; })) {
            usage("--kinds takes workspaces, layouts, away, manager, save, save-address and bare, separated by commas");
        }
    }
    // The programs started from here draw with the fonts the tests pin, so
    // that the sidebar's entries are where the tests click them on any
    // machine; and none of them meets the user's files.
    const testing::TestHome home("quorvale-bench-list-home");
    home.pinFonts();
    QCoreApplication app(argc, argv);
    const std::unique_ptr<BenchDesktop> desktop = BenchDesktop::open("quorvale_bench_list");
    if (!desktop) return 1;
    X11Desktop& x11 = *desktop->x11;
    const std::string loadBefore = loadAverage();
    Children children;
    // Short names: the program's socket lives under each HOME, and a Unix
    // socket's path has room for 107 bytes only.
    ScratchFolder own(options.scratch, "lists");
    Bench bench{options, x11, *desktop->keys, children, TrayPanel::start(children, x11.connection(), own.path()), 0, 0,
                XCB_WINDOW_NONE, XCB_WINDOW_NONE, {}, fs::read_symlink("/proc/self/exe").string()};
    bench.options.scratch = own.path();
    if (!bench.tray) std::printf("(no tray: tint2 did not start; Manage Workspaces is left out)\n");
    if (const auto failed = startClients(bench)) {
        std::fprintf(stderr, "quorvale_bench_list: %s\n", failed->c_str());
        return 1;
    }
    if (options.program != QUORVALE_PROGRAM) std::printf("(the program measured: %s)\n", options.program.c_str());
    printHeader();
    for (int size : options.sizes) {
        const Clock::time_point began = Clock::now();
        SizeReport report = benchSize(bench, size);
        report.seconds = millisecondsBetween(began, Clock::now()) / 1000;
        printSize(report, options);
    }
    std::printf("(up to %d rounds per size, the kinds in turn; a kind stops repeating at a size once its measurements "
                "there took %lld s; painted is the last damage before %lld ms without one)\n",
                options.rounds, static_cast<long long>(std::chrono::seconds(kRepeatBudget).count()),
                static_cast<long long>(kQuiet.count()));
    std::printf("  load average before: %s, after: %s\n", loadBefore.c_str(), loadAverage().c_str());
    return 0;
}
