// The program's folders derived from HOME and the XDG variables, and creating them with private modes.
#include "platform/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>

namespace quorvale {

namespace {

namespace fs = std::filesystem;

// Shared by the config, data, runtime and installed-data paths, so changing it moves all of them
// at once and files already stored under the old name are no longer found.
constexpr const char* kFolderName = "quorvale";

// Keeps an unset variable (nullopt) apart from one set to an empty string; callers decide what
// empty means.
std::optional<std::string> processEnvironment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

fs::path homeFromPasswordDatabase() {
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when it has no limit to suggest, hence the fixed fallback size.
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry, and only `found` staying null tells.
    // The strings of `entry` point into `buffer`, so the result is copied into a path before the
    // buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && *found->pw_dir != '\0') {
        return found->pw_dir;
    }
    return "/";
}

// The XDG rules: an unset, empty or relative value is as if not set.
std::optional<fs::path> absoluteVariable(const AppPaths::Environment& env, const std::string& name) {
    const auto value = env(name);
    if (!value || value->empty()) return std::nullopt;
    fs::path path(*value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

// A colon-separated XDG list, keeping its absolute entries in order.
std::vector<fs::path> absoluteList(const AppPaths::Environment& env, const std::string& name) {
    std::vector<fs::path> paths;
    const auto value = env(name);
    if (!value) return paths;
    std::size_t start = 0;
    while (start <= value->size()) {
        // Without a further colon, find gives npos and min clamps it to the end, so the last entry
        // is taken too and the next start, size + 1, ends the loop. "/a::b:/c" keeps /a and /c:
        // the empty entry and b are not absolute.
        const std::size_t end = std::min(value->find(':', start), value->size());
        fs::path path(value->substr(start, end - start));
        if (path.is_absolute()) paths.push_back(std::move(path));
        start = end + 1;
    }
    return paths;
}

}  // namespace

AppPaths::AppPaths() : AppPaths(Environment(processEnvironment)) {}

AppPaths::AppPaths(Environment env) {
    const auto home = env("HOME");
    home_ = home && !home->empty() ? fs::path(*home) : homeFromPasswordDatabase();
    configHome_ = absoluteVariable(env, "XDG_CONFIG_HOME").value_or(home_ / ".config");
    dataHome_ = absoluteVariable(env, "XDG_DATA_HOME").value_or(home_ / ".local" / "share");
    runtimeDir_ = absoluteVariable(env, "XDG_RUNTIME_DIR");
    dataDirs_ = absoluteList(env, "XDG_DATA_DIRS");
    // Also applies when the variable is set but holds no absolute entry.
    if (dataDirs_.empty()) dataDirs_ = {"/usr/local/share", "/usr/share"};
}

fs::path AppPaths::configFolder() const { return configHome_ / kFolderName; }

fs::path AppPaths::defaultsFile() const { return configFolder() / "defaults.json"; }

// Ignores XDG_CONFIG_HOME, so it differs from configFolder() once that variable points elsewhere.
fs::path AppPaths::homeConfigFolder() const { return home_ / ".config" / kFolderName; }

fs::path AppPaths::applicationSupport() const { return dataHome_ / kFolderName; }

fs::path AppPaths::runtimeFolder() const {
    return runtimeDir_ ? *runtimeDir_ / kFolderName : applicationSupport();
}

std::optional<fs::path> AppPaths::dataFolder(const std::optional<fs::path>& executable) const {
    std::vector<fs::path> candidates;
    if (executable && executable->is_absolute()) {
        const fs::path folder = executable->parent_path();
        // For /usr/bin/quorvale, `folder` is /usr/bin and this gives /usr/share/quorvale. Going up
        // by parent_path leaves no ".." in the result.
        candidates.push_back(folder.parent_path() / "share" / kFolderName);
        candidates.push_back(folder / "share" / kFolderName);
    }
    for (const fs::path& dir : dataDirs_) candidates.push_back(dir / kFolderName);
    for (const fs::path& candidate : candidates) {
        // With an error code, a candidate that cannot be examined counts as no folder and the
        // search goes on instead of throwing.
        std::error_code error;
        if (fs::is_directory(candidate, error)) return candidate;
    }
    return std::nullopt;
}

std::optional<fs::path> AppPaths::runningExecutable() {
    std::vector<char> buffer(4096);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink adds no terminator and cuts a long target silently, so a completely filled buffer
    // is treated as truncated.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::nullopt;
    fs::path path(std::string(buffer.data(), static_cast<std::size_t>(length)));
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

void AppPaths::ensureFolder(const fs::path& folder, bool privateMode) {
    fs::create_directories(folder);
    if (!fs::is_directory(folder)) {
        throw fs::filesystem_error("Not a folder", folder, std::make_error_code(std::errc::not_a_directory));
    }
    // Replaces the mode of a folder that already existed too; parents created above keep their
    // default mode.
    if (privateMode) fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
}

}  // namespace quorvale
