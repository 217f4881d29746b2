// A process table in memory, for tests: processes with names, environments, parents, job groups and terminals.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/process_table.h"

namespace quorvale::sim {

// One process as the table lists it.
struct SimProcess {
    std::string name;
    std::vector<std::string> environment;
    pid_t parent = 0;
    // 0: a group of its own, led by the process.
    pid_t processGroup = 0;
    // 0: its own group is in the foreground of its terminal; -1: it has no
    // terminal.
    pid_t terminalForegroundGroup = -1;
    // The modes of its controlling terminal; none when it has none.
    std::optional<TerminalModes> terminal;
};

class SimProcessTable final : public ProcessTable {
public:
    // The modes of a terminal whose shell edits the line itself, and those
    // of one that leaves the editing to the kernel with Ctrl+U to erase it.
    static constexpr TerminalModes lineEditor{false, 0x15};
    static constexpr TerminalModes kernelEditing{true, 0x15};

    // A process the kernel would list under `name` (cut as the kernel cuts it).
    pid_t addProcess(const std::string& name, std::vector<std::string> environment) {
        return addProcess(SimProcess{name, std::move(environment), 0, 0, -1, std::nullopt});
    }
    pid_t addProcess(SimProcess process) {
        std::lock_guard lock(mutex_);
        const pid_t pid = next_++;
        process.name = kernelCommandName(process.name);
        if (process.processGroup == 0) process.processGroup = pid;
        if (process.terminalForegroundGroup == 0) process.terminalForegroundGroup = process.processGroup;
        processes_[pid] = std::move(process);
        return pid;
    }
    // A shell started by the terminal `terminal`, on a terminal of its own,
    // waiting at its prompt with its line editor.
    pid_t addShell(pid_t terminal, const std::string& name = "bash", TerminalModes modes = lineEditor) {
        return addProcess(SimProcess{name, {}, terminal, 0, 0, modes});
    }
    // A program the shell `shell` started in the foreground of its terminal,
    // in a group of its own as job control puts it.
    pid_t startInForeground(pid_t shell, const std::string& name) {
        const pid_t program = addProcess(SimProcess{name, {}, shell, 0, 0, TerminalModes{}});
        std::lock_guard lock(mutex_);
        processes_[shell].terminalForegroundGroup = program;
        return program;
    }
    void removeProcess(pid_t pid) {
        std::lock_guard lock(mutex_);
        processes_.erase(pid);
    }
    // How many reads were made.
    int reads() const {
        std::lock_guard lock(mutex_);
        return reads_;
    }

    std::vector<pid_t> processesNamed(const std::string& name) const override {
        std::lock_guard lock(mutex_);
        ++reads_;
        std::vector<pid_t> pids;
        for (const auto& [pid, process] : processes_) {
            if (process.name == kernelCommandName(name)) pids.push_back(pid);
        }
        return pids;
    }
    std::optional<std::vector<std::string>> environment(pid_t pid) const override {
        std::lock_guard lock(mutex_);
        ++reads_;
        const auto it = processes_.find(pid);
        if (it == processes_.end()) return std::nullopt;
        return it->second.environment;
    }
    std::vector<pid_t> children(pid_t pid) const override {
        std::lock_guard lock(mutex_);
        ++reads_;
        std::vector<pid_t> pids;
        for (const auto& [child, process] : processes_) {
            if (process.parent == pid) pids.push_back(child);
        }
        return pids;
    }
    std::optional<ProcessStatus> status(pid_t pid) const override {
        std::lock_guard lock(mutex_);
        ++reads_;
        const auto it = processes_.find(pid);
        if (it == processes_.end()) return std::nullopt;
        return ProcessStatus{it->second.name, it->second.processGroup, it->second.terminalForegroundGroup};
    }
    std::optional<TerminalModes> terminalModes(pid_t pid) const override {
        std::lock_guard lock(mutex_);
        ++reads_;
        const auto it = processes_.find(pid);
        if (it == processes_.end()) return std::nullopt;
        return it->second.terminal;
    }

private:
    mutable std::mutex mutex_;
    mutable int reads_ = 0;
    pid_t next_ = 4000;
    std::map<pid_t, SimProcess> processes_;
};

}  // namespace quorvale::sim
