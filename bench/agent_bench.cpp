// The agent bridge's throughput and round trip: the running program answering on its socket, against a bare echo over the same kind of socket.
//
// Starts the real program with a fresh HOME on the display bench/run made,
// and a test client window for it to snap; then, on one connection each:
//
//   one at a time   requests one after another (send, read the reply), per
//                   second: list_displays, and get_restoration_status, a
//                   method that reads one value (what is left of
//                   list_displays' time is its display queries)
//   pipelined       the same requests sent 64 at a time before their replies
//                   are read, per second: what a client that does not wait
//                   for each reply gets
//   echo            the same requests, both ways, to a bare server on a Unix
//                   stream socket in a process of its own, which answers
//                   every line with the bridge's own list_displays reply: the
//                   floor of the transport. It does the bridge's transport
//                   work and no more: the same hand-over between processes,
//                   the same reader framing the lines, the same wait for a
//                   client that asks in a loop, and one write for the replies
//                   to what one read took
//   snap_window     one snap's round trip, alternating left and right half
//
// Then the program again, on a HOME whose settings hold 10,000 workspaces
// (64 MB): how long from the exec until list_workspaces answers the whole
// list, and list_workspaces' round trip right after a change to the list
// (a deeplink set, whose own round trip is shown too) and unchanged, against
// the echo answering with the same reply's bytes.
//
// The request figures are taken in rounds, each round measuring all six one
// after the other (the order turning from round to round), and reported as
// median [p10-p90] of the rounds; the ratios are the medians of each round's
// own ratio. The machine's load average is printed before and after.
//
// Goals: at least 20,000 cheap requests per second on one connection, and
// list_displays pipelined at least a quarter of the echo's pipelined rate.
//
//   --requests N    cheap requests per figure, over all rounds (20000)
//   --rounds N      rounds (20)
//   --snaps N       snap round trips (200)
//   --program PATH  the program to run instead of the one built beside this
//                   benchmark, e.g. an older build to compare with
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "agent/agent_socket_server.h"
#include "agent/next_request_wait.h"
#include "agent/request_reader.h"
#include "bench_children.h"
#include "bench_stats.h"
#include "heavy_workspaces.h"

namespace {

using quorvale::bench::Children;
using quorvale::bench::ScratchFolder;
using quorvale::bench::fixed;
using quorvale::bench::freshProgramHome;
using quorvale::bench::loadAverage;
using Clock = std::chrono::steady_clock;

int connectTo(const std::filesystem::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends one line and reads one line back; empty when the connection failed.
class Line {
public:
    explicit Line(int fd) : fd_(fd) {}
    std::string ask(const std::string& request) {
        if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return {};
        return read();
    }
    // The next line.
    std::string read() {
        while (true) {
            if (const auto at = buffer_.find('\n'); at != std::string::npos) {
                std::string line = buffer_.substr(0, at);
                buffer_.erase(0, at + 1);
                return line;
            }
            char chunk[65536];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) return {};
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    int fd_;
    std::string buffer_;
};

// Answers every whole line on a Unix stream socket with `reply`, one
// connection, from a process of its own. The program is another process too;
// a thread of this one would mostly be woken on this one's processor, a far
// shorter hand-over than any other process gets across a socket. It waits
// for its client as the bridge's main thread does: asleep in poll() until the
// socket has something, then reading on for a client that asks in a loop.
class EchoServer {
public:
    EchoServer(std::filesystem::path path, std::string reply) : path_(std::move(path)), reply_(std::move(reply)) {
        listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        ::unlink(path_.c_str());
        if (::bind(listen_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(listen_, 1) != 0) {
            std::perror("echo server");
            std::exit(1);
        }
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            serve();
            ::_exit(0);
        }
    }
    ~EchoServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(listen_);
        ::unlink(path_.c_str());
    }
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

private:
    // The child; the benchmark has no other thread, so it may allocate.
    void serve() const {
        const int fd = ::accept(listen_, nullptr, nullptr);
        if (fd < 0) return;
        const auto options = quorvale::AgentSocketServer::defaultOptions({});
        quorvale::RequestReader reader(options.maxLineBytes);
        quorvale::NextRequestWait nextRequest(options.nextRequestWait);
        std::vector<std::string> lines;
        std::string replies;
        bool open = true;
        const auto readAndAnswer = [&] {
            lines.clear();
            open = reader.read(fd, lines) == quorvale::RequestReader::Status::open;
            replies.clear();
            for (std::size_t i = 0; i < lines.size(); ++i) replies += reply_;
            for (std::size_t sent = 0; sent < replies.size();) {
                const ssize_t w = ::send(fd, replies.data() + sent, replies.size() - sent, MSG_NOSIGNAL);
                if (w <= 0) return open = false;
                sent += static_cast<std::size_t>(w);
            }
            return open;
        };
        while (open) {
            pollfd readable{fd, POLLIN, 0};
            if (::poll(&readable, 1, -1) < 0 && errno != EINTR) break;
            nextRequest.serve(fd, readAndAnswer);
        }
        ::close(fd);
    }

    std::filesystem::path path_;
    std::string reply_;
    int listen_ = -1;
    pid_t pid_ = -1;
};

double requestsPerSecond(Line& line, const std::string& request, int count, bool& allAnswered) {
    allAnswered = true;
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        if (line.ask(request).empty()) {
            allAnswered = false;
            return 0;
        }
    }
    return count / std::chrono::duration<double>(Clock::now() - start).count();
}

// `count` requests sent `batch` at a time, each batch's replies read before the next.
double pipelinedPerSecond(int fd, Line& line, const std::string& request, int count, int batch, bool& allAnswered) {
    allAnswered = true;
    std::string many;
    for (int i = 0; i < batch; ++i) many += request;
    const auto start = Clock::now();
    for (int done = 0; done < count; done += batch) {
        if (::send(fd, many.data(), many.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(many.size())) {
            allAnswered = false;
            return 0;
        }
        for (int i = 0; i < batch; ++i) {
            if (line.read().empty()) {
                allAnswered = false;
                return 0;
            }
        }
    }
    return count / std::chrono::duration<double>(Clock::now() - start).count();
}

int intArgument(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
    }
    return fallback;
}

const char* textArgument(int argc, char** argv, const char* name, const char* fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
    }
    return fallback;
}


double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// list_workspaces at 10,000 workspaces; see the top of this file.
bool heavyList(Children& children, const std::string& programPath, int rounds) {
    constexpr int kWorkspaces = 10000;
    ScratchFolder home({}, "quorvale-agent-heavy");
    quorvale::bench::storeHeavyWorkspaceList(home.path(), kWorkspaces);
    const auto start = Clock::now();
    const pid_t program = children.start({programPath}, freshProgramHome(home.path()));
    const auto socket = home.path() / ".local/share/quorvale/mcp.sock";
    int fd = -1;
    std::string list;
    const std::string ask = R"({"id":"w","method":"list_workspaces"})" "\n";
    const std::string lastName = "\"Workspace " + std::to_string(kWorkspaces - 1) + "\"";
    std::optional<Line> bridge;
    for (const auto deadline = start + std::chrono::seconds(60); Clock::now() < deadline;) {
        if (fd < 0) {
            fd = connectTo(socket);
            if (fd >= 0) bridge.emplace(fd);
        }
        if (fd >= 0) {
            list = bridge->ask(ask);
            if (list.find(lastName) != std::string::npos) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double whole = millisecondsSince(start);
    if (list.find(lastName) == std::string::npos) {
        std::puts("10,000 workspaces: the program never answered the whole list within 60 s");
        children.stop(program);
        return false;
    }
    EchoServer echo(home.path() / "echo.sock", list + "\n");
    const int echoFd = connectTo(home.path() / "echo.sock");
    Line echoLine(echoFd);
    std::vector<double> changed, unchanged, echoed, changes;
    for (int round = 0; round < rounds; ++round) {
        const std::string change = std::string(R"({"id":"d","method":"set_deeplink","params":{"name":"Workspace 0",)") +
                                   R"("bundle_id":"com.example.app0","window_index":0,"value":"https://example.com/)" +
                                   std::to_string(round) + "\"}}\n";
        for (int step = 0; step < 2; ++step) {
            if ((step + round) % 2 == 0) {
                auto at = Clock::now();
                if (bridge->ask(change).find("\"success\":true") == std::string::npos) {
                    std::puts("10,000 workspaces: set_deeplink failed");
                }
                changes.push_back(millisecondsSince(at));
                at = Clock::now();
                bridge->ask(ask);
                changed.push_back(millisecondsSince(at));
                at = Clock::now();
                bridge->ask(ask);
                unchanged.push_back(millisecondsSince(at));
            } else {
                const auto at = Clock::now();
                echoLine.ask(ask);
                echoed.push_back(millisecondsSince(at));
            }
        }
    }
    ::close(echoFd);
    ::close(fd);
    children.stop(program);
    using quorvale::bench::describe;
    using quorvale::bench::ratio;
    using quorvale::bench::summarize;
    const auto echoSummary = summarize(echoed);
    std::printf("\n10,000 workspaces (a %s MB reply), %d rounds, ms median [p10-p90]:\n",
                fixed(static_cast<double>(list.size()) / 1e6, 1).c_str(), rounds);
    std::printf("  exec until list_workspaces answers the whole list  %.0f\n", whole);
    std::printf("  %-36s %s\n", "echo of the same reply (baseline)", describe(echoSummary, 2).c_str());
    std::printf("  %-36s %s   %s\n", "list_workspaces after a change", describe(summarize(changed), 2).c_str(),
                ratio(summarize(changed), echoSummary).c_str());
    std::printf("  %-36s %s   %s\n", "list_workspaces unchanged", describe(summarize(unchanged), 2).c_str(),
                ratio(summarize(unchanged), echoSummary).c_str());
    std::printf("  %-36s %s\n", "set_deeplink (the change)", describe(summarize(changes), 2).c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int requests = intArgument(argc, argv, "--requests", 20000);
    const int rounds = intArgument(argc, argv, "--rounds", 20);
    const int snaps = intArgument(argc, argv, "--snaps", 200);
    const std::string programPath = textArgument(argc, argv, "--program", QUORVALE_PROGRAM);

    Children children;
    ScratchFolder home({}, "quorvale-agent-bench");
    const Children::Options options = freshProgramHome(home.path());
    children.start({QUORVALE_X11_TEST_CLIENT, "--title", "Bench", "--geometry", "600x400+300+200"});
    const pid_t program = children.start({programPath}, options);
    if (program <= 0) {
        std::puts("the program could not be started");
        return 1;
    }
    const auto socket = home.path() / ".local/share/quorvale/mcp.sock";
    int fd = -1;
    for (const auto deadline = Clock::now() + std::chrono::seconds(15); fd < 0 && Clock::now() < deadline;) {
        fd = connectTo(socket);
        if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (fd < 0) {
        std::puts("the program never served its agent socket");
        return 1;
    }

    Line bridge(fd);
    const std::string cheap = R"({"id":"b","method":"list_displays"})" "\n";
    // The same connection and dispatch with a method that reads one value:
    // what is left of list_displays' time is its display queries.
    const std::string trivial = R"({"id":"t","method":"get_restoration_status"})" "\n";
    const std::string cannedReply = bridge.ask(cheap) + "\n";
    EchoServer echo(home.path() / "echo.sock", cannedReply);
    const int echoFd = connectTo(home.path() / "echo.sock");
    Line echoLine(echoFd);

    const std::string load = loadAverage();
    bool answered = true;
    bool allAnswered = true;
    requestsPerSecond(bridge, cheap, 200, answered);  // warm-up
    requestsPerSecond(echoLine, cheap, 200, answered);
    const int perRound = std::max(64, requests / std::max(1, rounds));
    constexpr int kBatch = 64;
    // Each figure's rate in every round, and each bridge figure's ratio to
    // the echo's figure of the same kind in that round.
    enum Figure { displays, status, echoed, displaysPiped, statusPiped, echoedPiped, figureCount };
    std::vector<double> rates[figureCount];
    std::vector<double> ratios[figureCount];
    for (int round = 0; round < rounds; ++round) {
        double rate[figureCount] = {};
        for (int step = 0; step < figureCount; ++step) {
            switch ((step + round) % figureCount) {
            case displays: rate[displays] = requestsPerSecond(bridge, cheap, perRound, answered); break;
            case status: rate[status] = requestsPerSecond(bridge, trivial, perRound, answered); break;
            case echoed: rate[echoed] = requestsPerSecond(echoLine, cheap, perRound, answered); break;
            case displaysPiped:
                rate[displaysPiped] = pipelinedPerSecond(fd, bridge, cheap, perRound, kBatch, answered);
                break;
            case statusPiped:
                rate[statusPiped] = pipelinedPerSecond(fd, bridge, trivial, perRound, kBatch, answered);
                break;
            default: rate[echoedPiped] = pipelinedPerSecond(echoFd, echoLine, cheap, perRound, kBatch, answered); break;
            }
            allAnswered = allAnswered && answered;
        }
        for (int figure = 0; figure < figureCount; ++figure) rates[figure].push_back(rate[figure]);
        for (const int figure : {displays, status}) {
            if (rate[echoed] > 0) ratios[figure].push_back(rate[figure] / rate[echoed]);
        }
        for (const int figure : {displaysPiped, statusPiped}) {
            if (rate[echoedPiped] > 0) ratios[figure].push_back(rate[figure] / rate[echoedPiped]);
        }
    }
    ::shutdown(echoFd, SHUT_RDWR);
    ::close(echoFd);
    using quorvale::bench::describe;
    using quorvale::bench::summarize;
    std::printf("%d rounds of %d requests each%s; load average %s before, %s after\n", rounds, perRound,
                allAnswered ? "" : " (a request went unanswered)", load.c_str(), loadAverage().c_str());
    std::printf("requests/s on one connection, median [p10-p90]; bridge / echo: the median of each round's ratio\n");
    const auto row = [&](const char* name, int figure, int floor) {
        std::printf("  %-38s %-24s echo %-24s bridge / echo %s\n", name, describe(summarize(rates[figure]), 0).c_str(),
                    describe(summarize(rates[floor]), 0).c_str(), describe(summarize(ratios[figure]), 3).c_str());
    };
    row("list_displays, one at a time", displays, echoed);
    row("get_restoration_status, one at a time", status, echoed);
    row("list_displays, 64 at a time", displaysPiped, echoedPiped);
    row("get_restoration_status, 64 at a time", statusPiped, echoedPiped);
    const auto displaysSummary = summarize(rates[displays]);
    const auto trivialSummary = summarize(rates[status]);
    std::printf("goal 20000 requests/s (median): list_displays %s, get_restoration_status %s\n",
                displaysSummary.median >= 20000 ? "met" : "missed", trivialSummary.median >= 20000 ? "met" : "missed");
    std::printf("goal list_displays 64 at a time at least 0.25 of the echo's rate (median): %s\n",
                summarize(ratios[displaysPiped]).median >= 0.25 ? "met" : "missed");

    std::vector<double> snapTimes;
    std::string lastSnap;
    for (int i = 0; i < snaps; ++i) {
        const std::string request = std::string(R"({"id":"s","method":"snap_window","params":{"position":")") +
                                    (i % 2 == 0 ? "leftHalf" : "rightHalf") + "\"}}\n";
        const auto start = Clock::now();
        lastSnap = bridge.ask(request);
        snapTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::printf("snap_window     %s ms round trip (median [p10-p90]); last reply %s\n",
                quorvale::bench::describe(quorvale::bench::summarize(snapTimes), 2).c_str(), lastSnap.c_str());
    ::close(fd);
    children.stop(program);
    return heavyList(children, programPath, rounds) ? 0 : 1;
}
