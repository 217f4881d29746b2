// The running program left alone: its wake-ups, CPU time and file writes over an idle window, beside an idle X client.
//
// Starts the program with a fresh HOME (a first start) and the test client,
// lets both settle, then reads what each did over the same idle window:
//
//   wake-ups     context switches of all its threads (voluntary and not), from
//                /proc/<pid>/task/*/status: each is the process leaving or
//                being taken off the CPU, so a process that sleeps in one wait
//                for the whole window has none. Counted per thread: a thread
//                that ends during the window takes its count with it, and is
//                told apart (an idle pool thread ends once, after its expiry)
//   cpu ms       user + system time, from /proc/<pid>/stat
//   file writes  files written in the program's HOME (inotify: a rename into
//                place or a close after writing, temporaries of atomic writes
//                not counted separately), per file
//
// and the file writes of the first start (exec to the end of the settling)
// and of the end (SIGTERM).
// The baseline is the test client: an X client with a window and nothing to
// do. Options:
//
//   --idle S       length of the idle window in seconds (60)
//   --settle S     time given to the start before the window opens (5)
//   --program F    the program to measure (the one built beside this)
//   --scratch DIR  where the fresh HOME is made (the system's temporary folder)
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench_children.h"
#include "bench_stats.h"

namespace {

namespace fs = std::filesystem;
using namespace quorvale::bench;
using Clock = std::chrono::steady_clock;

struct Options {
    double idleSeconds = 60;
    double settleSeconds = 5;
    std::string program = QUORVALE_PROGRAM;
    fs::path scratch;
};

[[noreturn]] void usage(const std::string& problem) {
    std::fprintf(stderr, "quorvale_bench_idle: %s\nusage: quorvale_bench_idle [--idle S] [--settle S] "
                         "[--program FILE] [--scratch DIR]\n", problem.c_str());
    std::exit(2);
}

double seconds(const std::string& text, const std::string& option) {
    try {
        std::size_t used = 0;
        const double value = std::stod(text, &used);
        if (used == text.size() && value > 0) return value;
    } catch (const std::exception&) {
    }
    usage(option + " takes a number of seconds above 0");
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--idle") {
            o.idleSeconds = seconds(value(), arg);
        } else if (arg == "--settle") {
            o.settleSeconds = seconds(value(), arg);
        } else if (arg == "--program") {
            o.program = value();
        } else if (arg == "--scratch") {
            o.scratch = value();
        } else {
            usage("unknown option " + arg);
        }
    }
    return o;
}

// What /proc says a process has done so far.
struct Counters {
    // By thread id.
    std::map<std::string, long long> contextSwitches;
    double cpuMilliseconds = 0;
    bool read = false;
};

long long statusField(const fs::path& status, const std::string& name) {
    std::ifstream in(status);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(name + ":", 0) == 0) return std::atoll(line.c_str() + name.size() + 1);
    }
    return 0;
}

Counters countersOf(pid_t pid) {
    Counters c;
    const fs::path proc = fs::path("/proc") / std::to_string(pid);
    std::error_code error;
    for (fs::directory_iterator it(proc / "task", error), end; !error && it != end; it.increment(error)) {
        c.contextSwitches[it->path().filename().string()] =
            statusField(it->path() / "status", "voluntary_ctxt_switches") +
            statusField(it->path() / "status", "nonvoluntary_ctxt_switches");
    }
    std::ifstream stat(proc / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command's closing parenthesis; utime and stime are the
    // 14th and 15th of the whole line, the 12th and 13th after it.
    const auto close = text.rfind(')');
    if (close == std::string::npos) return c;
    std::istringstream rest(text.substr(close + 2));
    std::vector<std::string> fields;
    for (std::string f; rest >> f;) fields.push_back(f);
    if (fields.size() < 13) return c;
    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    c.cpuMilliseconds = (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) * 1000.0 / ticks;
    c.read = true;
    return c;
}

// Files written under a folder, by name relative to it, as inotify reports
// them: a rename into place (an atomic write) or a close after a write (a
// plain one). Temporaries of atomic writes are not counted on their own.
class WriteWatch {
public:
    // `ignored`: a file that is not the program's own (its output).
    WriteWatch(const fs::path& root, fs::path ignored)
        : root_(root), ignored_(std::move(ignored)), fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        add(root);
    }
    ~WriteWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    WriteWatch(const WriteWatch&) = delete;
    WriteWatch& operator=(const WriteWatch&) = delete;

    // Reads what has arrived, waiting at most `limit` for something.
    void drain(std::chrono::milliseconds limit) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0) return;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) return;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                const auto folder = folders_.find(event->wd);
                if (folder == folders_.end() || event->len == 0) continue;
                const fs::path path = folder->second / event->name;
                if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
                    add(path);
                    continue;
                }
                const std::string name = event->name;
                const bool temporary = name.rfind('.', 0) == 0 && name.find(".tmp-") != std::string::npos;
                if (temporary || path == ignored_) continue;
                // A close counts only after a write: a lock file opened for
                // writing and closed untouched wrote nothing.
                if (event->mask & IN_MODIFY) modified_.insert(path);
                const bool written = (event->mask & IN_MOVED_TO) ||
                                     ((event->mask & IN_CLOSE_WRITE) && modified_.erase(path) > 0);
                if (written) ++writes_[fs::relative(path, root_).string()];
            }
        }
    }
    // Every file's writes since the last call, and none from then on.
    std::map<std::string, int> take() { return std::exchange(writes_, {}); }

private:
    void add(const fs::path& folder) {
        const int wd = ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE);
        if (wd >= 0) folders_[wd] = folder;
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            if (it->is_directory(error) && !it->is_symlink(error)) add(it->path());
        }
    }

    fs::path root_;
    fs::path ignored_;
    int fd_;
    std::map<int, fs::path> folders_;
    std::set<fs::path> modified_;
    std::map<std::string, int> writes_;
};

// Lets `seconds` pass while reading the watch.
void pass(double seconds, WriteWatch& watch) {
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        watch.drain(std::min(left, std::chrono::milliseconds(200)));
    }
    watch.drain(std::chrono::milliseconds(0));
}

std::string describeWrites(const std::map<std::string, int>& writes) {
    int total = 0;
    std::string files;
    for (const auto& [name, count] : writes) {
        total += count;
        files += (files.empty() ? "" : ", ") + name + " " + std::to_string(count);
    }
    return std::to_string(total) + (files.empty() ? "" : " (" + files + ")");
}

// A column of the table: padded to `width`, and a space always after it.
std::string column(std::string text, std::size_t width) { return pad(std::move(text), width) + " "; }

void printRow(const std::string& who, const Counters& before, const Counters& after, double idleSeconds,
              const std::string& writes) {
    if (!before.read || !after.read) {
        std::printf("%s(ended during the window)\n", column(who, 16).c_str());
        return;
    }
    // A thread made during the window counts from zero; one that ended
    // during it is only told of.
    long long wakeUps = 0;
    for (const auto& [thread, switches] : after.contextSwitches) {
        const auto earlier = before.contextSwitches.find(thread);
        wakeUps += switches - (earlier == before.contextSwitches.end() ? 0 : earlier->second);
    }
    int ended = 0;
    for (const auto& entry : before.contextSwitches) ended += after.contextSwitches.contains(entry.first) ? 0 : 1;
    const double perMinute = static_cast<double>(wakeUps) * 60.0 / idleSeconds;
    std::printf("%s%s%s%s%s\n", column(who, 16).c_str(), column(std::to_string(wakeUps), 10).c_str(),
                column(fixed(perMinute, 1), 12).c_str(),
                column(fixed(after.cpuMilliseconds - before.cpuMilliseconds, 0), 8).c_str(),
                writes.c_str());
    if (ended > 0) {
        std::printf("  %s: %d of its threads ended during the window, their wake-ups in it uncounted\n", who.c_str(),
                    ended);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Started in the background by bench/run, which leaves Ctrl+C ignored in
    // it; run by hand, it should stop on Ctrl+C all the same.
    std::signal(SIGINT, SIG_DFL);
    const Options options = parse(argc, argv);
    if (!std::getenv("DISPLAY")) usage("DISPLAY is not set (bench/run starts a private X server)");

    Children children;
    // A fresh HOME and runtime folder: a first start, with no socket of another run.
    ScratchFolder home(options.scratch, "quorvale-idle");
    const Children::Options start = freshProgramHome(home.path());
    WriteWatch watch(home.path(), start.output.value_or(fs::path()));

    const pid_t client = children.start({QUORVALE_X11_TEST_CLIENT, "--title", "Idle", "--geometry", "400x300+50+50"});
    const pid_t program = children.start({options.program}, start);
    if (client <= 0 || program <= 0) {
        std::fprintf(stderr, "quorvale_bench_idle: the program or the test client could not be started\n");
        return 1;
    }
    pass(options.settleSeconds, watch);
    const auto startWrites = watch.take();
    if (!children.running(program)) {
        std::fprintf(stderr, "quorvale_bench_idle: the program ended during its start\n");
        return 1;
    }

    const Counters programBefore = countersOf(program), clientBefore = countersOf(client);
    pass(options.idleSeconds, watch);
    const Counters programAfter = countersOf(program), clientAfter = countersOf(client);
    const auto idleWrites = watch.take();

    std::printf("idle window of %s s after %s s of start; wake-ups = context switches of all threads\n",
                fixed(options.idleSeconds, 0).c_str(), fixed(options.settleSeconds, 0).c_str());
    std::printf("%s%s%s%s%s\n", column("", 16).c_str(), column("wake-ups", 10).c_str(),
                column("per minute", 12).c_str(), column("cpu ms", 8).c_str(), "file writes");
    printRow("program", programBefore, programAfter, options.idleSeconds, describeWrites(idleWrites));
    printRow("idle X client", clientBefore, clientAfter, options.idleSeconds, "-");
    std::printf("file writes of the first start (exec + %s s): %s\n", fixed(options.settleSeconds, 0).c_str(),
                describeWrites(startWrites).c_str());

    // Whatever was still waiting to be written goes at the end, and only that.
    const bool ended = children.stop(program);
    pass(0.3, watch);
    std::printf("file writes at SIGTERM: %s%s\n", describeWrites(watch.take()).c_str(),
                ended ? "" : " (the program did not end within 2 s)");
    children.stop(client);
    return 0;
}
