// posix_spawnp with an argument vector, waitpid with or without waiting, and a short query's output.
#include "platform/process_spawner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/paths.h"

extern char** environ;

namespace quorvale {

namespace {

// posix_spawnp of `argv` with `actions` on its descriptors; the child starts
// with the default signal mask and dispositions, not with whatever the
// program blocked for its own threads, and with `ownSession` in a session
// of its own. 0 or the error number.
int spawnChild(const std::vector<std::string>& argv, const posix_spawn_file_actions_t* actions, pid_t& pid,
               bool ownSession = false) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawnattr_t attributes;
    if (const int rc = posix_spawnattr_init(&attributes); rc != 0) return rc;
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                             (ownSession ? POSIX_SPAWN_SETSID : 0)));
    const int rc = posix_spawnp(&pid, args.front(), actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return rc;
}

}  // namespace

ProcessSpawner::Started PosixProcessSpawner::spawn(const std::vector<std::string>& argv) {
    return start(argv, false);
}

ProcessSpawner::Started PosixProcessSpawner::spawnDetached(const std::vector<std::string>& argv) {
    return start(argv, true);
}

ProcessSpawner::Started PosixProcessSpawner::start(const std::vector<std::string>& argv, bool detached) {
    if (argv.empty() || argv.front().empty()) return {0, "no program named"};
    // A desktop launcher starts programs in the home folder; this program's
    // own working directory is wherever it happened to be started from, and
    // a file manager would open its first tab there. A home that is no
    // folder would make the start itself fail: the child then stays here.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::filesystem::path home = AppPaths().home();
    std::error_code error;
    if (std::filesystem::is_directory(home, error)) posix_spawn_file_actions_addchdir_np(&actions, home.c_str());
    if (detached) {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int rc = spawnChild(argv, &actions, pid, detached);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return {0, std::string(argv.front()) + ": " + std::strerror(rc)};
    return {pid, {}};
}

namespace {

// What waitpid answered, as ProcessSpawner::tryReap reads it.
int exitStatusOf(pid_t result, int status) {
    if (result < 0) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

std::optional<int> PosixProcessSpawner::tryReap(pid_t pid) {
    int status = 0;
    pid_t result = 0;
    do {
        result = ::waitpid(pid, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == 0) return std::nullopt;
    return exitStatusOf(result, status);
}

int PosixProcessSpawner::waitForEnd(pid_t pid) {
    int status = 0;
    pid_t result = 0;
    do {
        result = ::waitpid(pid, &status, 0);
    } while (result < 0 && errno == EINTR);
    return exitStatusOf(result, status);
}

std::optional<std::string> PosixProcessSpawner::readOutput(const std::vector<std::string>& argv,
                                                           std::chrono::milliseconds timeout) {
    if (argv.empty() || argv.front().empty()) return std::nullopt;
    int pipeEnds[2] = {-1, -1};
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = spawnChild(argv, &actions, pid);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (rc != 0) {
        ::close(pipeEnds[0]);
        return std::nullopt;
    }

    std::string output;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd readable{pipeEnds[0], POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[4096];
        const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ended = true;
        } else {
            output.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(pipeEnds[0]);
    // Its output closed: it has ended or is about to. Otherwise it took too
    // long, and ends now.
    if (!ended) ::kill(pid, SIGKILL);
    if (waitForEnd(pid) != 0 || !ended) return std::nullopt;
    return output;
}

}  // namespace quorvale
