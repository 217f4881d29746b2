// Which process stands for an application that runs as several processes.
#include "platform/applications.h"

namespace quorvale {

std::map<pid_t, pid_t> applicationProcesses(const std::vector<std::pair<pid_t, std::string>>& processes) {
    std::map<pid_t, pid_t> out;
    std::map<std::string, pid_t> firstOfId;
    for (const auto& [pid, bundleIdentifier] : processes) {
        if (bundleIdentifier.empty()) {
            out.emplace(pid, pid);
            continue;
        }
        out.emplace(pid, firstOfId.emplace(bundleIdentifier, pid).first->second);
    }
    return out;
}

}  // namespace quorvale
