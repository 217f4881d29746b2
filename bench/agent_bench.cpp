// The agent bridge's throughput and round trip: the running program answering on its socket, against a bare echo over the same kind of socket.
//
// Starts the real program with a fresh HOME on the display bench/run made,
// and a test client window for it to snap; then, on one connection each:
//
//   list_displays   requests one after another (send, read the reply), per second
//   get_restoration_status  the same for a method that reads one value
//   pipelined       list_displays sent 64 at a time before their replies are
//                   read, per second: what answering the lines read together
//                   in one turn gives a client that does not wait
//   echo            the same requests to a bare server on a Unix stream
//                   socket in a process of its own, which answers every line
//                   with the bridge's own list_displays reply: the same bytes
//                   both ways and the same hand-over between processes, the
//                   floor of the transport
//   snap_window     one snap's round trip, alternating left and right half
//
// The request figures are taken in rounds, each round measuring all four one
// after the other (the order turning from round to round), and reported as
// median [p10-p90] of the rounds; the ratios are the medians of each round's
// own ratio.
//
// Goal: at least 20,000 cheap requests per second on one connection.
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

#include "bench_children.h"
#include "bench_stats.h"

namespace {

using quorvale::bench::Children;
using quorvale::bench::ScratchFolder;
using quorvale::bench::fixed;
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
// shorter hand-over than any other process gets across a socket.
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
    // The child: no allocation, the reply was made before the fork.
    void serve() const {
        const int fd = ::accept(listen_, nullptr, nullptr);
        if (fd < 0) return;
        static char chunk[65536];
        while (true) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            for (ssize_t i = 0; i < n; ++i) {
                if (chunk[i] != '\n') continue;
                for (std::size_t sent = 0; sent < reply_.size();) {
                    const ssize_t w = ::send(fd, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
                    if (w <= 0) return;
                    sent += static_cast<std::size_t>(w);
                }
            }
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

}  // namespace

int main(int argc, char** argv) {
    const int requests = intArgument(argc, argv, "--requests", 20000);
    const int rounds = intArgument(argc, argv, "--rounds", 20);
    const int snaps = intArgument(argc, argv, "--snaps", 200);
    const std::string programPath = textArgument(argc, argv, "--program", QUORVALE_PROGRAM);

    Children children;
    ScratchFolder home({}, "quorvale-agent-bench");
    const auto runtime = home.path() / "runtime";
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    Children::Options options;
    options.environment = {{"HOME", home.path().string()},
                           {"XDG_RUNTIME_DIR", runtime.string()},
                           {"XDG_CONFIG_HOME", std::nullopt},
                           {"XDG_DATA_HOME", std::nullopt}};
    options.output = home.path() / "output.txt";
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

    bool answered = true;
    bool allAnswered = true;
    requestsPerSecond(bridge, cheap, 200, answered);  // warm-up
    requestsPerSecond(echoLine, cheap, 200, answered);
    const int perRound = std::max(64, requests / std::max(1, rounds));
    std::vector<double> displaysRates, trivialRates, pipelinedRates, echoRates, displaysRatios, trivialRatios;
    for (int round = 0; round < rounds; ++round) {
        double displays = 0, status = 0, piped = 0, floor = 0;
        for (int step = 0; step < 4; ++step) {
            switch ((step + round) % 4) {
            case 0: displays = requestsPerSecond(bridge, cheap, perRound, answered); break;
            case 1: status = requestsPerSecond(bridge, trivial, perRound, answered); break;
            case 2: piped = pipelinedPerSecond(fd, bridge, cheap, perRound, 64, answered); break;
            default: floor = requestsPerSecond(echoLine, cheap, perRound, answered); break;
            }
            allAnswered = allAnswered && answered;
        }
        displaysRates.push_back(displays);
        trivialRates.push_back(status);
        pipelinedRates.push_back(piped);
        echoRates.push_back(floor);
        if (floor > 0) {
            displaysRatios.push_back(displays / floor);
            trivialRatios.push_back(status / floor);
        }
    }
    ::shutdown(echoFd, SHUT_RDWR);
    ::close(echoFd);
    using quorvale::bench::describe;
    using quorvale::bench::summarize;
    const auto displaysSummary = summarize(displaysRates);
    const auto trivialSummary = summarize(trivialRates);
    std::printf("%d rounds of %d requests each%s\n", rounds, perRound,
                allAnswered ? "" : " (a request went unanswered)");
    std::printf("list_displays   %s requests/s on one connection\n", describe(displaysSummary, 0).c_str());
    std::printf("get_restoration_status %s requests/s on one connection\n", describe(trivialSummary, 0).c_str());
    std::printf("pipelined       %s list_displays requests/s, 64 at a time\n",
                describe(summarize(pipelinedRates), 0).c_str());
    std::printf("echo            %s requests/s on one connection\n", describe(summarize(echoRates), 0).c_str());
    std::printf("bridge / echo   list_displays %s, get_restoration_status %s\n",
                describe(summarize(displaysRatios), 3).c_str(), describe(summarize(trivialRatios), 3).c_str());
    std::printf("goal 20000 requests/s (median): list_displays %s, get_restoration_status %s\n",
                displaysSummary.median >= 20000 ? "met" : "missed", trivialSummary.median >= 20000 ? "met" : "missed");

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
    return 0;
}
