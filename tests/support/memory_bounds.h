// The memory a process holds and has held at most, as the kernel counts it, and a file that costs much to parse, for tests and benchmarks that bound it.
#pragma once

#include <sys/types.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

namespace quorvale::testing {

// The field `field` ("VmHWM:", "VmRSS:") of process `pid`'s status, 0 for
// this one, in bytes; nothing once it has ended or when the kernel does not
// say.
inline std::optional<std::uint64_t> statusBytes(pid_t pid, const std::string& field) {
    std::ifstream status(pid == 0 ? std::string("/proc/self/status") : "/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, field.size(), field) != 0) continue;
        const auto digits = line.find_first_of("0123456789");
        if (digits == std::string::npos) return std::nullopt;
        std::uint64_t kib = 0;
        std::from_chars(line.data() + digits, line.data() + line.size(), kib);
        return kib * 1024;
    }
    return std::nullopt;
}

// The resident peak ("VmHWM") of process `pid`, 0 for this one, in bytes.
inline std::optional<std::uint64_t> peakResidentBytes(pid_t pid = 0) { return statusBytes(pid, "VmHWM:"); }

// What process `pid` holds resident now ("VmRSS"), 0 for this one, in bytes.
inline std::optional<std::uint64_t> residentBytes(pid_t pid = 0) { return statusBytes(pid, "VmRSS:"); }

// Starts this process's resident peak afresh from what it holds now; false
// when the kernel does not allow it.
inline bool resetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return clear.good();
}

// A settings file of fifty megabytes, all zeros in one list: parsed, a
// document of about twenty times the size of its text.
// Written in place rather than appended to: twenty-five million appends took
// several seconds in the sanitizer build, several times over in a suite.
inline std::string fiftyMegabytesOfZeros() {
    constexpr std::size_t zeros = 25 * 1024 * 1024;
    const std::string head = R"({"list": [0)";
    const std::string tail = "]}\n";
    std::string text(head.size() + (zeros - 1) * 2 + tail.size(), '0');
    char* const at = text.data();
    std::memcpy(at, head.data(), head.size());
    for (std::size_t i = head.size(); i < text.size() - tail.size(); i += 2) at[i] = ',';
    std::memcpy(at + text.size() - tail.size(), tail.data(), tail.size());
    return text;
}

}  // namespace quorvale::testing
