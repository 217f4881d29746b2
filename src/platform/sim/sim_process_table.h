// A process table in memory, for tests: processes with names and environments.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/process_table.h"

namespace quorvale::sim {

class SimProcessTable final : public ProcessTable {
public:
    // A process the kernel would list under `name` (cut as the kernel cuts it).
    pid_t addProcess(const std::string& name, std::vector<std::string> environment) {
        std::lock_guard lock(mutex_);
        const pid_t pid = next_++;
        processes_[pid] = {kernelCommandName(name), std::move(environment)};
        return pid;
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
            if (process.first == kernelCommandName(name)) pids.push_back(pid);
        }
        return pids;
    }
    std::optional<std::vector<std::string>> environment(pid_t pid) const override {
        std::lock_guard lock(mutex_);
        ++reads_;
        const auto it = processes_.find(pid);
        if (it == processes_.end()) return std::nullopt;
        return it->second.second;
    }

private:
    mutable std::mutex mutex_;
    mutable int reads_ = 0;
    pid_t next_ = 4000;
    std::map<pid_t, std::pair<std::string, std::vector<std::string>>> processes_;
};

}  // namespace quorvale::sim
