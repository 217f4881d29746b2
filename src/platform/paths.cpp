// The program's folders derived from HOME and the XDG variables, and creating them with private modes.
#include "platform/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>

namespace quorvale {

namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderName = "quorvale";

std::optional<std::string> processEnvironment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

fs::path homeFromPasswordDatabase() {
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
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

}  // namespace

AppPaths::AppPaths() : AppPaths(Environment(processEnvironment)) {}

AppPaths::AppPaths(Environment env) {
    const auto home = env("HOME");
    home_ = home && !home->empty() ? fs::path(*home) : homeFromPasswordDatabase();
    configHome_ = absoluteVariable(env, "XDG_CONFIG_HOME").value_or(home_ / ".config");
    dataHome_ = absoluteVariable(env, "XDG_DATA_HOME").value_or(home_ / ".local" / "share");
    runtimeDir_ = absoluteVariable(env, "XDG_RUNTIME_DIR");
}

fs::path AppPaths::configFolder() const { return configHome_ / kFolderName; }

fs::path AppPaths::defaultsFile() const { return configFolder() / "defaults.json"; }

fs::path AppPaths::homeConfigFolder() const { return home_ / ".config" / kFolderName; }

fs::path AppPaths::applicationSupport() const { return dataHome_ / kFolderName; }

fs::path AppPaths::runtimeFolder() const {
    return runtimeDir_ ? *runtimeDir_ / kFolderName : applicationSupport();
}

void AppPaths::ensureFolder(const fs::path& folder, bool privateMode) {
    fs::create_directories(folder);
    if (!fs::is_directory(folder)) {
        throw fs::filesystem_error("Not a folder", folder, std::make_error_code(std::errc::not_a_directory));
    }
    if (privateMode) fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
}

}  // namespace quorvale
