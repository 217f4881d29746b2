// Reading /proc for processes by command name and their environments.
#include "platform/process_table.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace quorvale {

std::string kernelCommandName(const std::string& name) { return name.substr(0, 15); }

std::vector<pid_t> ProcProcessTable::processesNamed(const std::string& name) const {
    std::vector<pid_t> pids;
    const std::string wanted = kernelCommandName(name);
    std::error_code error;
    for (std::filesystem::directory_iterator it(root_, error), end; !error && it != end; it.increment(error)) {
        const std::string entry = it->path().filename().string();
        pid_t pid = 0;
        const auto [last, failure] = std::from_chars(entry.data(), entry.data() + entry.size(), pid);
        if (failure != std::errc{} || last != entry.data() + entry.size() || pid <= 0) continue;
        std::ifstream comm(it->path() / "comm");
        std::string line;
        if (!comm || !std::getline(comm, line)) continue;
        if (line == wanted) pids.push_back(pid);
    }
    return pids;
}

std::optional<std::vector<std::string>> ProcProcessTable::environment(pid_t pid) const {
    std::ifstream file(root_ + "/" + std::to_string(pid) + "/environ", std::ios::binary);
    if (!file) return std::nullopt;
    const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return std::nullopt;
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start < data.size()) {
        const std::size_t nul = std::min(data.find('\0', start), data.size());
        if (nul > start) entries.push_back(data.substr(start, nul - start));
        start = nul + 1;
    }
    return entries;
}

}  // namespace quorvale
