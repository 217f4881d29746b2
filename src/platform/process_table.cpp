// Reading /proc for processes by command name, their environments, children, job groups and terminal modes.
#include "platform/process_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace quorvale {

namespace {

std::optional<pid_t> pidNamed(const std::string& text) {
    pid_t pid = 0;
    const auto [last, failure] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (failure != std::errc{} || last != text.data() + text.size() || pid <= 0) return std::nullopt;
    return pid;
}

// The fields of /proc/<pid>/stat this table reads.
struct StatFields {
    std::string name;
    pid_t parent = 0;
    pid_t processGroup = 0;
    long long terminalDevice = 0;
    pid_t terminalForegroundGroup = -1;
};

std::optional<StatFields> readStat(const std::filesystem::path& file) {
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The name stands in parentheses and may hold any byte, ")" and blanks
    // included: the fields start after the last ")".
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
    // After it: state ppid pgrp session tty_nr tpgid, and more.
    std::vector<std::string_view> words;
    const std::string_view rest = std::string_view(text).substr(close + 1);
    for (std::size_t at = 0; at < rest.size() && words.size() < 6;) {
        const std::size_t start = rest.find_first_not_of(' ', at);
        if (start == std::string_view::npos) break;
        const std::size_t end = std::min(rest.find(' ', start), rest.size());
        words.push_back(rest.substr(start, end - start));
        at = end;
    }
    if (words.size() < 6) return std::nullopt;
    StatFields fields;
    fields.name = text.substr(open + 1, close - open - 1);
    const auto number = [](std::string_view word, auto& value) {
        const auto [last, failure] = std::from_chars(word.data(), word.data() + word.size(), value);
        return failure == std::errc{} && last == word.data() + word.size();
    };
    if (!number(words[1], fields.parent) || !number(words[2], fields.processGroup) ||
        !number(words[4], fields.terminalDevice) || !number(words[5], fields.terminalForegroundGroup)) {
        return std::nullopt;
    }
    return fields;
}

// Whether the device number of a stat file's tty_nr (the kernel's own
// encoding: the major in bits 8 to 19, the minor in bits 0 to 7 and 20 to
// 31) is `device`.
bool isDevice(long long terminalDevice, dev_t device) {
    const auto encoded = static_cast<unsigned long long>(terminalDevice);
    const unsigned long long majorNumber = (encoded >> 8) & 0xFFF;
    const unsigned long long minorNumber = (encoded & 0xFF) | ((encoded >> 12) & 0xFFF00);
    return majorNumber == major(device) && minorNumber == minor(device);
}

}  // namespace

std::string kernelCommandName(const std::string& name) { return name.substr(0, 15); }

std::vector<pid_t> ProcProcessTable::processesNamed(const std::string& name) const {
    std::vector<pid_t> pids;
    const std::string wanted = kernelCommandName(name);
    std::error_code error;
    for (std::filesystem::directory_iterator it(root_, error), end; !error && it != end; it.increment(error)) {
        const auto pid = pidNamed(it->path().filename().string());
        if (!pid) continue;
        std::ifstream comm(it->path() / "comm");
        std::string line;
        if (!comm || !std::getline(comm, line)) continue;
        if (line == wanted) pids.push_back(*pid);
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

std::vector<pid_t> ProcProcessTable::children(pid_t pid) const {
    std::vector<pid_t> pids;
    const std::filesystem::path process = std::filesystem::path(root_) / std::to_string(pid);
    // Each thread lists the children it started itself.
    bool listed = false;
    std::error_code error;
    for (std::filesystem::directory_iterator it(process / "task", error), end; !error && it != end;
         it.increment(error)) {
        std::ifstream file(it->path() / "children");
        if (!file) continue;
        listed = true;
        std::string word;
        while (file >> word) {
            if (const auto child = pidNamed(word)) pids.push_back(*child);
        }
    }
    if (listed || !std::filesystem::exists(process / "stat")) return pids;
    // A kernel built without those lists (CONFIG_PROC_CHILDREN): every
    // process names its parent.
    for (std::filesystem::directory_iterator it(root_, error), end; !error && it != end; it.increment(error)) {
        const auto candidate = pidNamed(it->path().filename().string());
        if (!candidate) continue;
        const auto fields = readStat(it->path() / "stat");
        if (fields && fields->parent == pid) pids.push_back(*candidate);
    }
    return pids;
}

std::optional<ProcessStatus> ProcProcessTable::status(pid_t pid) const {
    const auto fields = readStat(std::filesystem::path(root_) / std::to_string(pid) / "stat");
    if (!fields) return std::nullopt;
    return ProcessStatus{fields->name, fields->processGroup, fields->terminalForegroundGroup};
}

std::optional<TerminalModes> ProcProcessTable::terminalModes(pid_t pid) const {
    const std::filesystem::path process = std::filesystem::path(root_) / std::to_string(pid);
    const auto fields = readStat(process / "stat");
    if (!fields || fields->terminalDevice == 0) return std::nullopt;
    // Through one of the process's own descriptors of it (tcsh keeps its
    // terminal on a descriptor of its own and 0 on /dev/null). Only the
    // controlling terminal is opened: opening whatever else the process
    // holds (a tape, a serial line) may act on it.
    std::string terminal;
    std::error_code error;
    for (std::filesystem::directory_iterator it(process / "fd", error), end; !error && it != end;
         it.increment(error)) {
        struct stat info {};
        if (::stat(it->path().c_str(), &info) == 0 && S_ISCHR(info.st_mode) &&
            isDevice(fields->terminalDevice, info.st_rdev)) {
            terminal = it->path().string();
            break;
        }
    }
    if (terminal.empty()) return std::nullopt;
    const int fd = ::open(terminal.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    termios modes{};
    const bool read = ::tcgetattr(fd, &modes) == 0;
    ::close(fd);
    if (!read) return std::nullopt;
    TerminalModes result;
    result.canonical = (modes.c_lflag & ICANON) != 0;
    if (modes.c_cc[VKILL] != _POSIX_VDISABLE) result.lineKill = modes.c_cc[VKILL];
    return result;
}

}  // namespace quorvale
