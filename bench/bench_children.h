// Programs a benchmark starts (clients, the program itself) and the scratch
// folders it gives them; both are undone on every way out of the benchmark.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvale::bench {

// The processes started through it, each stopped by its process id when
// asked or when the owner goes: SIGTERM, then SIGKILL after a grace period.
// A child also dies with the benchmark (SIGKILL from the kernel) when the
// benchmark is killed before it can stop it.
class Children {
public:
    struct Options {
        // Variables set (a value) or removed (nothing) for the child.
        std::map<std::string, std::optional<std::string>> environment;
        // Standard output and error appended to this file; /dev/null without.
        std::optional<std::filesystem::path> output;
    };

    Children() = default;
    ~Children();
    Children(const Children&) = delete;
    Children& operator=(const Children&) = delete;

    // The child's process id; -1 when it could not be forked. A program that
    // cannot be run exits with 127.
    pid_t start(const std::vector<std::string>& argv, const Options& options = {});
    // Stops `pid` if it runs; true when it ended within `grace` of SIGTERM.
    bool stop(pid_t pid, std::chrono::milliseconds grace = std::chrono::milliseconds(2000));
    // False once the child has ended (it is then reaped).
    bool running(pid_t pid);

private:
    std::vector<pid_t> pids_;
};

// The program started as on a first start with `home` as its HOME: a
// runtime folder of its own inside it ("run", mode 0700, made here), the
// other XDG folders left to their defaults under HOME, and its output in
// "output.txt" there.
Children::Options freshProgramHome(const std::filesystem::path& home);

// Whether the process's worker threads are all idle: Qt's pooled threads
// (named "Thread (pooled)") each blocked on a lock or condition (a futex
// wait), which is where the pool parks a worker without work, or none left.
// A worker that sleeps, polls the X connection or runs is busy. Reads
// /proc (Linux); false when the threads cannot be read.
bool workersIdle(pid_t pid);

// A fresh folder under `parent` (the system's temporary folder when empty),
// removed with everything in it when this goes.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::filesystem::path& parent, const std::string& prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace quorvale::bench
