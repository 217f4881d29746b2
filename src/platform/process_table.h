// Reading the running processes by name and their environments, for finding a command started earlier.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quorvale {

// The processes of the user's session as the kernel lists them. Reads may
// take a while on a busy system: callers keep them off the main thread.
class ProcessTable {
public:
    virtual ~ProcessTable() = default;
    // The processes whose command name is exactly `name`, as the kernel keeps
    // it (cut to its first 15 bytes, so a longer name is compared cut too).
    virtual std::vector<pid_t> processesNamed(const std::string& name) const = 0;
    // The process's environment, one "NAME=value" entry each; none when it
    // cannot be read (gone, or another user's).
    virtual std::optional<std::vector<std::string>> environment(pid_t pid) const = 0;
};

// Linux's: /proc/<pid>/comm and /proc/<pid>/environ, read directly.
class ProcProcessTable final : public ProcessTable {
public:
    explicit ProcProcessTable(std::string root = "/proc") : root_(std::move(root)) {}
    std::vector<pid_t> processesNamed(const std::string& name) const override;
    std::optional<std::vector<std::string>> environment(pid_t pid) const override;

private:
    std::string root_;
};

// The name the kernel keeps for a program called `name`.
std::string kernelCommandName(const std::string& name);

}  // namespace quorvale
