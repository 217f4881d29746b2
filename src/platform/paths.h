// Where the program keeps its files, derived from HOME and the XDG variables so tests can use a fresh home.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvale {

// Where Quorvale keeps its files, derived from HOME and the XDG variables so
// that a test can run the whole program in a temporary home.
//   configFolder            $XDG_CONFIG_HOME/quorvale   (default ~/.config/quorvale)
//   defaultsFile            configFolder/defaults.json  (the user defaults)
//   homeConfigFolder        $HOME/.config/quorvale      (workspace backups, spaces.json)
//   applicationSupport      $XDG_DATA_HOME/quorvale     (default ~/.local/share/quorvale; mode 0700)
//   runtimeFolder           $XDG_RUNTIME_DIR/quorvale   (default: applicationSupport; mode 0700)
//   dataFolder              the files installed with the program (read only), see below
// Relative XDG values are ignored, as the XDG rules say.
class AppPaths {
public:
    using Environment = std::function<std::optional<std::string>(const std::string&)>;

    // From the process environment.
    AppPaths();
    explicit AppPaths(Environment env);

    const std::filesystem::path& home() const { return home_; }
    std::filesystem::path configFolder() const;
    std::filesystem::path defaultsFile() const;
    std::filesystem::path homeConfigFolder() const;
    std::filesystem::path applicationSupport() const;
    std::filesystem::path runtimeFolder() const;
    // The folder of the files installed with the program (the onboarding
    // demonstrations), the first of these that is a folder:
    //   <executable's folder>/../share/quorvale   installed, <prefix>/bin/quorvale
    //   <executable's folder>/share/quorvale      a build tree (CMake links it to the sources' data)
    //   each $XDG_DATA_DIRS entry/quorvale        default /usr/local/share, /usr/share
    // None when none is; the program then does without its data files.
    // `executable` is the running program (runningExecutable()), or none
    // when it cannot be read.
    std::optional<std::filesystem::path> dataFolder(const std::optional<std::filesystem::path>& executable) const;

    // The running program's absolute path (/proc/self/exe), if it can be read.
    static std::optional<std::filesystem::path> runningExecutable();

    // Creates the folder (and its parents) when missing; with `privateMode`
    // the folder itself is set to 0700. Throws std::filesystem::filesystem_error.
    static void ensureFolder(const std::filesystem::path& folder, bool privateMode = false);

private:
    std::filesystem::path home_;
    std::filesystem::path configHome_;
    std::filesystem::path dataHome_;
    std::optional<std::filesystem::path> runtimeDir_;
    std::vector<std::filesystem::path> dataDirs_;
};

}  // namespace quorvale
