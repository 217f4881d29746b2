// Starting a program with an argument vector (never through a shell) and reaping it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quorvale {

// Starts programs and collects their exit status. Nothing here waits for a
// child: the caller asks again later, so the main thread never blocks on one
// (PosixProcessSpawner::waitForEnd, for threads of their own, aside).
class ProcessSpawner {
public:
    struct Started {
        pid_t pid = 0;
        // Why the program could not be started; empty when it was.
        std::string error;
        bool ok() const { return error.empty(); }
    };

    virtual ~ProcessSpawner() = default;

    // Starts `argv[0]`, looked up on PATH, with `argv` as its arguments
    // exactly: no shell sees them, so no character in them is special. It
    // starts in the user's home folder, as from a desktop launcher.
    virtual Started spawn(const std::vector<std::string>& argv) = 0;
    // The same, cut off from this program's terminal: standard input, output
    // and error are /dev/null and the child leads a session of its own, with
    // no controlling terminal. What it writes never reaches this program's
    // output, and a program that wants a terminal finds none to take over.
    virtual Started spawnDetached(const std::vector<std::string>& argv) = 0;
    // The child's exit status once it has ended (and is reaped), nothing
    // while it runs. A child killed by a signal reads as 128 + the signal;
    // one that cannot be waited for (not ours, already reaped) as -1.
    virtual std::optional<int> tryReap(pid_t pid) = 0;
};

// The operating system's: posix_spawnp and a non-blocking waitpid.
class PosixProcessSpawner final : public ProcessSpawner {
public:
    Started spawn(const std::vector<std::string>& argv) override;
    Started spawnDetached(const std::vector<std::string>& argv) override;
    std::optional<int> tryReap(pid_t pid) override;

    // Blocks until the child ends, reaps it and answers its status as
    // tryReap does. For a thread of its own, never the main thread: it
    // waits as long as the child runs, hours for an application.
    static int waitForEnd(pid_t pid);

    // Runs a short query (a settings tool) to its end and answers what it
    // wrote on standard output; its input and standard error are /dev/null.
    // Nothing when it cannot be started, ends with a status other than 0,
    // or still runs after `timeout`, when it is killed. Blocks the calling
    // thread that long at most.
    static std::optional<std::string> readOutput(const std::vector<std::string>& argv,
                                                 std::chrono::milliseconds timeout);

private:
    static Started start(const std::vector<std::string>& argv, bool detached);
};

}  // namespace quorvale
