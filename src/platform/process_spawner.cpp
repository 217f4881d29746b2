// posix_spawnp with an argument vector, and waitpid with or without waiting.
#include "platform/process_spawner.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace quorvale {

ProcessSpawner::Started PosixProcessSpawner::spawn(const std::vector<std::string>& argv) {
    if (argv.empty() || argv.front().empty()) return {0, "no program named"};
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    // The child starts with the default signal mask and dispositions, not
    // with whatever the program blocked for its own threads.
    posix_spawnattr_t attributes;
    if (const int rc = posix_spawnattr_init(&attributes); rc != 0) return {0, std::strerror(rc)};
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args.front(), nullptr, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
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

}  // namespace quorvale
