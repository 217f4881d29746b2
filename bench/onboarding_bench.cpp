// Onboarding on the running program: Return to the next page painted at each step, and the program's CPU share while a demonstration plays.
//
// Each round starts the program on a fresh HOME (a first start: the
// onboarding window shows, with the fonts the tests pin) and walks through
// the walk-through with Return, typed through XTest as a user types it,
// once the page shown has settled. What the window shows is seen from
// outside: X Damage rectangles on the onboarding window, and its pixels.
//
//   first change  from the press to the first damage after which the
//                 window's lower band (title, description and button,
//                 below any demonstration) differs from what it showed
//                 before the press: the next page has begun to show
//   settled       to the last change of that band before 400 ms without
//                 one: the page is in place, its cross-fade done
//
// On each demonstration page, once its video has been painted for a
// second, the program's CPU time (utime + stime of /proc/PID/stat, every
// thread) over a few seconds, as a share of one core, with how many times a
// second the demonstration's area was painted meanwhile (about its frame
// rate, when it plays). With --other, another build of the program (the
// one before a change, say) takes its turn in each round, whichever went
// first last time going last. Medians with their 10th-90th percentile
// spread. Run by hand through bench/run, which starts a private Xvfb and
// openbox:
//
//   --rounds N     rounds (3)
//   --seconds S    each CPU reading's length (3)
//   --scratch DIR  where the program's HOMEs are made (the temporary folder)
//   --other PATH   another build of the program, taking turns with this one

#include <QCoreApplication>

#include <poll.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_children.h"
#include "bench_desktop.h"
#include "bench_stats.h"
#include "frame_watch.h"
#include "platform/x11/x11_desktop.h"
#include "support/test_home.h"

namespace {

using namespace quorvale;
using namespace quorvale::bench;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The onboarding window's lower band, in its own pixels: the page's title,
// description and button, below where a demonstration is drawn (it ends
// above 360 at the window's fixed 680 x 560 with the pinned fonts).
constexpr int kBandTop = 370;
constexpr int kWindowWidth = 680, kWindowHeight = 560;
constexpr auto kSettledQuiet = 400ms;
constexpr auto kStepLimit = 20s;
constexpr auto kStartLimit = 30s;
// The pages after each Return, and whether each shows a demonstration.
constexpr int kSteps = 5;
constexpr std::array<const char*, kSteps> kStepNames{
    "welcome > permission", "permission > snap", "snap > drag-snap", "drag-snap > workspaces",
    "workspaces > layouts"};
constexpr std::array<const char*, kSteps + 1> kPageNames{"welcome",   "permission", "snap",
                                                          "drag-snap", "workspaces", "layouts"};
constexpr int kFirstDemonstrationPage = 2;

struct Options {
    int rounds = 3;
    int seconds = 3;
    fs::path scratch;
    std::string other;
};

// The folders and paths by hand; the counts through readCounts. Exits with a
// usage line on anything else.
Options parse(int argc, char** argv) {
    Options o;
    std::vector<char*> counts{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--scratch" && i + 1 < argc) {
            o.scratch = argv[++i];
        } else if (arg == "--other" && i + 1 < argc) {
            o.other = fs::absolute(argv[++i]).string();
        } else {
            counts.push_back(argv[i]);
        }
    }
    try {
        readCounts(static_cast<int>(counts.size()), counts.data(), {{"--rounds", &o.rounds}, {"--seconds", &o.seconds}});
    } catch (const std::exception& e) {
        std::fprintf(stderr,
                     "quorvale_bench_onboarding: %s\nusage: quorvale_bench_onboarding [--rounds N] [--seconds S] "
                     "[--scratch DIR] [--other PATH]\n",
                     e.what());
        std::exit(2);
    }
    return o;
}

// One window's damage, rectangle by rectangle, and its lower band's pixels,
// on a connection of the benchmark's own.
class DamageWatch {
public:
    struct Damage {
        Clock::time_point at;
        xcb_rectangle_t area;
        bool inBand() const { return area.y + area.height > kBandTop; }
    };

    static std::unique_ptr<DamageWatch> open(xcb_window_t window, std::string* error) {
        std::unique_ptr<DamageWatch> w(new DamageWatch);
        w->conn_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(w->conn_)) {
            *error = "no X server answers";
            return nullptr;
        }
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(w->conn_, &xcb_damage_id);
        if (damage == nullptr || !damage->present) {
            *error = "the X server lacks Damage";
            return nullptr;
        }
        w->damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        std::free(xcb_damage_query_version_reply(w->conn_, xcb_damage_query_version(w->conn_, 1, 1), nullptr));
        w->window_ = window;
        xcb_damage_create(w->conn_, xcb_generate_id(w->conn_), window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        xcb_flush(w->conn_);
        return w;
    }
    ~DamageWatch() { xcb_disconnect(conn_); }
    DamageWatch(const DamageWatch&) = delete;
    DamageWatch& operator=(const DamageWatch&) = delete;

    // The damage read until `until`: what arrived meanwhile, or at once
    // whatever had when something did.
    std::vector<Damage> wait(Clock::time_point until) {
        std::vector<Damage> out = read();
        if (!out.empty()) return out;
        pollfd fd{xcb_get_file_descriptor(conn_), POLLIN, 0};
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        ::poll(&fd, 1, static_cast<int>(std::max<long long>(0, left)));
        return read();
    }

    // What the band shows now, as the server holds it.
    std::vector<std::uint8_t> band() {
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            conn_,
            xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, 0, kBandTop, kWindowWidth,
                          kWindowHeight - kBandTop, ~0U),
            nullptr);
        if (image == nullptr) return {};
        const std::uint8_t* data = xcb_get_image_data(image);
        std::vector<std::uint8_t> out(data, data + xcb_get_image_data_length(image));
        std::free(image);
        return out;
    }

    bool isBroken() const { return xcb_connection_has_error(conn_) != 0; }

private:
    DamageWatch() = default;
    std::vector<Damage> read() {
        std::vector<Damage> out;
        while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
            if ((event->response_type & 0x7F) == damageEvent_) {
                const auto* e = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
                out.push_back({Clock::now(), e->area});
            }
            std::free(event);
        }
        return out;
    }

    xcb_connection_t* conn_ = nullptr;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    std::uint8_t damageEvent_ = 0;
};

// The process's CPU time so far, every thread, in seconds.
std::optional<double> cpuSeconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(close + 2));
    std::vector<std::string> values;
    for (std::string value; fields >> value;) values.push_back(value);
    // From the state (field 3) on: utime is field 14, stime 15.
    if (values.size() < 13) return std::nullopt;
    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    return (std::stod(values[11]) + std::stod(values[12])) / ticks;
}

// One build's figures over all its rounds.
struct Figures {
    std::array<std::vector<double>, kSteps> firstChange, settled;
    std::vector<double> cpuPercent, paintsPerSecond;
    std::vector<std::string> notes;
};

struct Bench {
    Options options;
    X11Desktop& x11;
    FrameWatch& keys;
    Children& children;
    fs::path scratch;
};

std::optional<xcb_window_t> onboardingWindow(X11Desktop& x11, pid_t pid) {
    x11.processPendingEvents();
    if (const auto list = x11.windowServer().onScreenWindows()) {
        for (const auto& entry : *list) {
            if (entry.ownerPid == pid && entry.layer == 0 && entry.title == "Quorvale") {
                return static_cast<xcb_window_t>(entry.windowNumber);
            }
        }
    }
    return std::nullopt;
}

// Reads damage until the band has been left alone for `quiet`, or `limit`
// passed; false then.
bool bandQuiet(DamageWatch& damage, Clock::duration quiet, Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    auto last = Clock::now();
    while (Clock::now() < deadline) {
        for (const auto& d : damage.wait(std::min(deadline, last + quiet))) {
            if (d.inBand()) last = d.at;
        }
        if (Clock::now() - last >= quiet) return true;
    }
    return false;
}

// On a demonstration page: waits for its video to be painted, lets it play
// for a second, then reads the program's CPU share and counts the paints of
// the demonstration's area; a note instead when the video never played.
void readCpu(Bench& bench, DamageWatch& damage, pid_t pid, Figures& figures, const std::string& page) {
    int paints = 0;
    const auto limit = Clock::now() + kStepLimit;
    while (paints < 5 && Clock::now() < limit) {
        for (const auto& d : damage.wait(limit)) paints += d.inBand() ? 0 : 1;
    }
    if (paints < 5) {
        figures.notes.push_back(page + ": no video was painted in " + std::to_string(kStepLimit.count()) + " s");
        return;
    }
    const auto settle = Clock::now() + 1s;
    while (Clock::now() < settle) damage.wait(settle);
    const std::optional<double> before = cpuSeconds(pid);
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(bench.options.seconds);
    paints = 0;
    while (Clock::now() < end) {
        for (const auto& d : damage.wait(end)) paints += d.inBand() ? 0 : 1;
    }
    const std::optional<double> after = cpuSeconds(pid);
    const double seconds = millisecondsBetween(start, Clock::now()) / 1000;
    if (!before || !after) return;
    figures.cpuPercent.push_back((*after - *before) / seconds * 100);
    figures.paintsPerSecond.push_back(paints / seconds);
}

// Presses Return and times the next page; nothing when it did not show.
bool step(Bench& bench, DamageWatch& damage, int index, Figures& figures) {
    if (!bandQuiet(damage, kSettledQuiet, kStepLimit)) {
        figures.notes.push_back(std::string(kStepNames[index]) + ": the page never settled before the press");
        return false;
    }
    const std::vector<std::uint8_t> before = damage.band();
    std::vector<std::uint8_t> shown = before;
    const Clock::time_point pressed = Clock::now();
    bench.keys.tap({kReturn});
    std::optional<Clock::time_point> first, last;
    const auto deadline = pressed + kStepLimit;
    while (Clock::now() < deadline && !damage.isBroken()) {
        const auto until = last ? std::min(deadline, *last + kSettledQuiet) : deadline;
        bool bandDamaged = false;
        Clock::time_point at{};
        for (const auto& d : damage.wait(until)) {
            if (d.inBand()) {
                bandDamaged = true;
                at = d.at;
            }
        }
        if (bandDamaged) {
            std::vector<std::uint8_t> now = damage.band();
            if (!first && now != before) first = at;
            if (now != shown) {
                last = at;
                shown = std::move(now);
            }
        }
        if (last && Clock::now() - *last >= kSettledQuiet) break;
    }
    if (!first || !last) {
        figures.notes.push_back(std::string(kStepNames[index]) + ": the next page did not show within " +
                                std::to_string(kStepLimit.count()) + " s");
        return false;
    }
    figures.firstChange[index].push_back(millisecondsBetween(pressed, *first));
    figures.settled[index].push_back(millisecondsBetween(pressed, *last));
    return true;
}

void round(Bench& bench, const std::string& program, Figures& figures) {
    ScratchFolder home(bench.scratch, "ob");
    Children::Options environment = freshProgramHome(home.path());
    environment.environment["QT_QPA_PLATFORM"] = std::nullopt;
    const pid_t pid = bench.children.start({program}, environment);
    if (pid <= 0) {
        figures.notes.push_back("the program could not be started");
        return;
    }
    std::optional<xcb_window_t> window;
    if (!waitFor([&] { return (window = onboardingWindow(bench.x11, pid)).has_value(); }, kStartLimit)) {
        figures.notes.push_back("no onboarding window showed");
        bench.children.stop(pid);
        return;
    }
    std::string error;
    std::unique_ptr<DamageWatch> damage = DamageWatch::open(*window, &error);
    if (!damage) {
        figures.notes.push_back(error);
        bench.children.stop(pid);
        return;
    }
    if (!waitFor([&] { return bench.keys.activeWindow() == *window; }, 5s)) {
        bench.x11.applications().activate(pid);
        waitFor([&] { return bench.keys.activeWindow() == *window; }, 5s);
    }
    for (int index = 0; index < kSteps; ++index) {
        if (index >= kFirstDemonstrationPage) readCpu(bench, *damage, pid, figures, kPageNames[index]);
        if (!step(bench, *damage, index, figures)) break;
        if (index + 1 == kSteps) readCpu(bench, *damage, pid, figures, kPageNames[kSteps]);
    }
    bench.children.stop(pid);
}

void print(const std::string& name, const Figures& f) {
    std::printf("%s\n", name.c_str());
    std::printf("  %s%s%s\n", pad("Return, ms from the press", 28).c_str(), pad("first change", 24).c_str(),
                "settled");
    for (int i = 0; i < kSteps; ++i) {
        std::printf("  %s%s%s\n", pad(kStepNames[i], 28).c_str(), pad(describe(summarize(f.firstChange[i]), 0), 24).c_str(),
                    describe(summarize(f.settled[i]), 0).c_str());
    }
    std::vector<double> all;
    for (const auto& s : f.firstChange) all.insert(all.end(), s.begin(), s.end());
    std::printf("  %s%s\n", pad("every step", 28).c_str(), describe(summarize(all), 0).c_str());
    std::printf("  CPU while a demonstration plays: %s %% of one core, its area painted %s times a second (%zu readings)\n",
                describe(summarize(f.cpuPercent), 1).c_str(), describe(summarize(f.paintsPerSecond), 0).c_str(),
                f.cpuPercent.size());
    for (const std::string& note : f.notes) std::printf("  note: %s\n", note.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // Started in the background by bench/run, which leaves Ctrl+C ignored in
    // it; run by hand, it should stop on Ctrl+C all the same.
    std::signal(SIGINT, SIG_DFL);
    const Options options = parse(argc, argv);
    // The pages are laid out with the fonts the tests pin, so that the band
    // lies below the demonstration on any machine.
    const testing::TestHome home("quorvale-bench-onboarding-home");
    home.pinFonts();
    QCoreApplication app(argc, argv);
    const std::unique_ptr<BenchDesktop> desktop = BenchDesktop::open("quorvale_bench_onboarding");
    if (!desktop) return 1;
    X11Desktop& x11 = *desktop->x11;
    const std::string loadBefore = loadAverage();
    Children children;
    // Short names: the program's socket lives under each HOME, and a Unix
    // socket's path has room for 107 bytes only.
    ScratchFolder own(options.scratch, "onboarding");
    Bench bench{options, x11, *desktop->keys, children, own.path()};

    std::vector<std::string> programs{QUORVALE_PROGRAM};
    if (!options.other.empty()) programs.push_back(options.other);
    std::vector<Figures> figures(programs.size());
    for (int r = 0; r < options.rounds; ++r) {
        for (std::size_t i = 0; i < programs.size(); ++i) {
            const std::size_t which = (r % 2 == 0) ? i : programs.size() - 1 - i;
            round(bench, programs[which], figures[which]);
        }
    }
    for (std::size_t i = 0; i < programs.size(); ++i) print(programs[i], figures[i]);
    std::printf("(%d rounds, each on a fresh HOME; CPU read over %d s per demonstration page; medians [p10-p90])\n",
                options.rounds, options.seconds);
    std::printf("  load average before: %s, after: %s\n", loadBefore.c_str(), loadAverage().c_str());
    return 0;
}
