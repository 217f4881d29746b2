// Reading the running processes: by name with their environments, and their children, job groups and terminal modes.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quorvale {

// What the kernel says of a process's place among the jobs of its terminal.
struct ProcessStatus {
    // The command name as the kernel keeps it (see kernelCommandName).
    std::string name;
    pid_t processGroup = 0;
    // The process group in the foreground of the process's controlling
    // terminal (the one that reads what is typed there); -1 when the process
    // has no controlling terminal.
    pid_t terminalForegroundGroup = -1;

    friend bool operator==(const ProcessStatus&, const ProcessStatus&) = default;
};

// The settings of a terminal that decide how its reader takes a typed line.
struct TerminalModes {
    // The kernel edits the line (ICANON): a program that reads whole lines
    // without a line editor of its own. Otherwise the reader gets each key.
    bool canonical = true;
    // The character that erases the line being edited in canonical mode
    // (VKILL, `stty kill`); none when it is switched off.
    std::optional<unsigned char> lineKill;

    friend bool operator==(const TerminalModes&, const TerminalModes&) = default;
};

// The processes of the user's session as the kernel lists them. Reads may
// take a while on a busy system: callers keep the scans by name off the main
// thread; the reads of one process and its children are a few small files.
class ProcessTable {
public:
    virtual ~ProcessTable() = default;
    // The processes whose command name is exactly `name`, as the kernel keeps
    // it (cut to its first 15 bytes, so a longer name is compared cut too).
    virtual std::vector<pid_t> processesNamed(const std::string& name) const = 0;
    // The process's environment, one "NAME=value" entry each; none when it
    // cannot be read (gone, or another user's).
    virtual std::optional<std::vector<std::string>> environment(pid_t pid) const = 0;
    // The processes the process started that still run (or have not been
    // waited for), in no particular order; none for a process that is gone.
    virtual std::vector<pid_t> children(pid_t pid) const = 0;
    // None when the process is gone.
    virtual std::optional<ProcessStatus> status(pid_t pid) const = 0;
    // The modes of the process's controlling terminal; none when it has
    // none, or they cannot be read (gone, or another user's).
    virtual std::optional<TerminalModes> terminalModes(pid_t pid) const = 0;
};

// Linux's: files under /proc/<pid>/ read directly (comm, environ, stat, the
// children of each of its threads), and the controlling terminal opened
// through a descriptor of the process's that names it, for its settings
// alone.
class ProcProcessTable final : public ProcessTable {
public:
    explicit ProcProcessTable(std::string root = "/proc") : root_(std::move(root)) {}
    std::vector<pid_t> processesNamed(const std::string& name) const override;
    std::optional<std::vector<std::string>> environment(pid_t pid) const override;
    std::vector<pid_t> children(pid_t pid) const override;
    std::optional<ProcessStatus> status(pid_t pid) const override;
    std::optional<TerminalModes> terminalModes(pid_t pid) const override;

private:
    std::string root_;
};

// The name the kernel keeps for a program called `name`.
std::string kernelCommandName(const std::string& name);

}  // namespace quorvale
