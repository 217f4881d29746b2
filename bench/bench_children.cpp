// Starting and stopping a benchmark's child programs, telling when their workers idle, scratch folders.
#include "bench_children.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quorvale::bench {

Children::~Children() {
    // Latest first: the program before the clients it moves.
    while (!pids_.empty()) stop(pids_.back());
}

pid_t Children::start(const std::vector<std::string>& argv, const Options& options) {
    // Everything the child needs is prepared before the fork: after it, only
    // async-signal-safe calls are allowed.
    std::vector<std::string> args = argv;
    std::vector<char*> raw;
    for (auto& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    const std::string output = options.output ? options.output->string() : std::string("/dev/null");
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (!options.environment.count(name)) environment.push_back(entry);
    }
    for (const auto& [name, value] : options.environment) {
        if (value) environment.push_back(name + "=" + *value);
    }
    std::vector<char*> rawEnvironment;
    for (auto& e : environment) rawEnvironment.push_back(e.data());
    rawEnvironment.push_back(nullptr);

    // A copy of this process's page tables (fork) costs a benchmark as large
    // as this one tens of milliseconds on a busy machine, which a measured
    // request would be charged with: the child shares the memory until it
    // runs the program, on a stack of its own, as posix_spawn does it. It
    // only reads what was prepared above and makes system calls.
    struct Start {
        pid_t parent;
        const char* output;
        char** argv;
        char** environment;
    } start{::getpid(), output.c_str(), raw.data(), rawEnvironment.data()};
    const auto child = [](void* data) -> int {
        const Start& s = *static_cast<const Start*>(data);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The benchmark may have died between the start and the line above.
        if (::getppid() != s.parent) ::_exit(126);
        const int fd = ::open(s.output, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
        }
        const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (in >= 0) ::dup2(in, STDIN_FILENO);
        ::execvpe(s.argv[0], s.argv, s.environment);
        ::_exit(127);
    };
    std::vector<char> stack(256 * 1024);
    // This thread waits until the child has run the program or given up.
    const pid_t pid = ::clone(child, stack.data() + stack.size(), CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
    if (pid > 0) pids_.push_back(pid);
    return pid;
}

bool Children::running(pid_t pid) {
    if (std::find(pids_.begin(), pids_.end(), pid) == pids_.end()) return false;
    if (::waitpid(pid, nullptr, WNOHANG) == 0) return true;
    pids_.erase(std::find(pids_.begin(), pids_.end(), pid));
    return false;
}

bool Children::stop(pid_t pid, std::chrono::milliseconds grace) {
    const auto known = std::find(pids_.begin(), pids_.end(), pid);
    if (known == pids_.end()) return true;
    pids_.erase(known);
    if (::waitpid(pid, nullptr, WNOHANG) != 0) return true;
    ::kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, nullptr, WNOHANG) != 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return false;
}

bool workersIdle(pid_t pid) {
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name.find("(pooled)") == std::string::npos) continue;
        // The number of the system call it is blocked in; "running" or -1
        // when it is not in one.
        long call = -1;
        if (!(std::ifstream(task.path() / "syscall") >> call)) return false;
        if (call != SYS_futex) return false;
    }
    return !error;
}

Children::Options freshProgramHome(const std::filesystem::path& home) {
    const std::filesystem::path runtime = home / "run";
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    Children::Options options;
    options.environment = {{"HOME", home.string()},
                           {"XDG_RUNTIME_DIR", runtime.string()},
                           {"XDG_CONFIG_HOME", std::nullopt},
                           {"XDG_DATA_HOME", std::nullopt},
                           {"XDG_CACHE_HOME", std::nullopt},
                           {"XDG_STATE_HOME", std::nullopt}};
    options.output = home / "output.txt";
    return options;
}

ScratchFolder::ScratchFolder(const std::filesystem::path& parent, const std::string& prefix) {
    const std::filesystem::path base = parent.empty() ? std::filesystem::temp_directory_path() : parent;
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a folder in " + base.string());
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace quorvale::bench
