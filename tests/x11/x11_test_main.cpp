// The X11 tests' main: a throw-away home with one installed desktop entry, the pinned fonts, the C locale, and a watchdog for hung tests.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/machine_time.h"
#include "support/test_home.h"

namespace {

// A test that hangs on a real desktop (a window manager that never answers,
// a lock never given back) would otherwise end silently at the test runner's
// time-out. Long before that, the stacks of this process and its children
// go to standard error and the process aborts, so the log says where.
//
// The limit is counted in the time the machine gives its work: while more
// is ready to run than it has processors (tests side by side, builds beside
// them), a second counts for processors / load of a second, so that a test
// a busy machine only slows is not taken for one that hangs. Never later
// than kRunnerCeiling of wall time, though: scripts/test gives each test
// 300 s before ctest kills it, and a kill writes no stacks.
class HangWatchdog final : public ::testing::EmptyTestEventListener {
public:
    // QUORVALE_TEST_HANG_SECONDS may set another limit.
    HangWatchdog() : limit_(limitFromEnvironment()), thread_([this] { watch(); }) {}
    ~HangWatchdog() override {
        {
            std::lock_guard lock(mutex_);
            quitting_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    HangWatchdog(const HangWatchdog&) = delete;
    HangWatchdog& operator=(const HangWatchdog&) = delete;

    void OnTestStart(const ::testing::TestInfo& info) override {
        std::lock_guard lock(mutex_);
        name_ = std::string(info.test_suite_name()) + "." + info.name();
        started_ = lastLook_ = std::chrono::steady_clock::now();
        given_ = Seconds{0};
        armed_ = true;
        changed_.notify_all();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::lock_guard lock(mutex_);
        armed_ = false;
        changed_.notify_all();
    }

private:
    static std::chrono::seconds limitFromEnvironment() {
        const char* text = std::getenv("QUORVALE_TEST_HANG_SECONDS");
        const long seconds = text ? std::strtol(text, nullptr, 10) : 0;
        return std::chrono::seconds(seconds > 0 ? seconds : 120);
    }

    using Seconds = std::chrono::duration<double>;
    static constexpr std::chrono::seconds kRunnerCeiling{240};

    void watch() {
        std::unique_lock lock(mutex_);
        while (!quitting_) {
            if (!armed_) {
                changed_.wait(lock);
                continue;
            }
            // Looked at every second, in the share the machine gave it.
            changed_.wait_for(lock, std::chrono::seconds(1));
            if (!armed_ || quitting_) continue;
            const auto now = std::chrono::steady_clock::now();
            given_ += Seconds(now - lastLook_) * quorvale::testing::machineShare();
            lastLook_ = now;
            if (given_ < limit_ && now - started_ < std::max(limit_, kRunnerCeiling)) continue;
            std::fprintf(stderr,
                         "\n%s still runs after %lld s (as long as %lld s on a machine without other work); the "
                         "stacks of the test and its children:\n",
                         name_.c_str(), static_cast<long long>(Seconds(now - started_).count()),
                         static_cast<long long>(given_.count()));
            std::fflush(stderr);
            dumpStacks();
            std::abort();
        }
    }

    static std::vector<pid_t> processes() {
        std::vector<pid_t> out{::getpid()};
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            std::getline(stat, line);
            // pid (comm) state ppid ...: the command may hold spaces, the
            // fields after its closing parenthesis do not.
            const auto close = line.rfind(')');
            if (close == std::string::npos) continue;
            char state = 0;
            long parent = 0;
            if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) == 2 && parent == ::getpid()) {
                out.push_back(static_cast<pid_t>(std::stol(name)));
            }
        }
        return out;
    }

    static void dumpStacks() {
        for (const pid_t pid : processes()) {
            const std::string target = std::to_string(pid);
            const pid_t child = ::fork();
            if (child == 0) {
                ::dup2(STDERR_FILENO, STDOUT_FILENO);
                ::execlp("gdb", "gdb", "-p", target.c_str(), "-batch", "-ex", "thread apply all bt", nullptr);
                ::_exit(127);
            }
            if (child > 0) ::waitpid(child, nullptr, 0);
        }
    }

    const std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string name_;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point lastLook_;
    // The time the test has run, each second weighted by machineShare().
    Seconds given_{0};
    bool armed_ = false;
    bool quitting_ = false;
    std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
    const quorvale::testing::TestHome home("quorvale-x11-test-home");
    // The backend names applications from the installed desktop entries; the
    // tests see only the one entry installed here.
    const auto applications = home.path() / "data" / "applications";
    std::filesystem::create_directories(applications);
    std::filesystem::create_directories(home.path() / "system");
    std::ofstream(applications / "org.quorvale.Probe.desktop") << "[Desktop Entry]\n"
                                                                  "Type=Application\n"
                                                                  "Name=Quorvale Probe\n"
                                                                  "Exec=true\n"
                                                                  "StartupWMClass=QuorvaleProbe\n";
    ::setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (home.path() / "system").c_str(), 1);
    // The program and the clients it is tried against draw with the fonts
    // the view tests are measured with.
    home.pinFonts();
    home.shareMediaRegistry();
    ::setenv("LANG", "C", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    // The watchdog's debugger, a child of this process, may read its stacks.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    ::testing::InitGoogleTest(&argc, argv);
    // Listeners are owned and deleted by the test framework.
    ::testing::UnitTest::GetInstance()->listeners().Append(new HangWatchdog);
    return RUN_ALL_TESTS();
}
