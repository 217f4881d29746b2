// Tests of the program's folders from HOME and the XDG variables, of making them private, and of finding its installed data.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace quorvale {
namespace {

namespace fs = std::filesystem;

// Checks where AppPaths puts the program's folders, how ensureFolder creates them and sets their
// mode, and where the installed data is looked for. environment() turns a map into the lookup
// function that AppPaths takes, so most tests choose their variables without touching those of the
// process. An absent name answers nullopt while a variable set to "" answers an empty string, and
// the tests cover both. Tests that need real folders share a root in the temporary directory,
// emptied before each test and removed after it.
AppPaths::Environment environment(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const std::string& name) -> std::optional<std::string> {
        const auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

TEST(AppPathsTest, DefaultsUnderHomeWithoutXdgVariables) {
    const AppPaths paths(environment({{"HOME", "/home/ada"}}));
    EXPECT_EQ(paths.home(), fs::path("/home/ada"));
    EXPECT_EQ(paths.configFolder(), fs::path("/home/ada/.config/quorvale"));
    EXPECT_EQ(paths.defaultsFile(), fs::path("/home/ada/.config/quorvale/defaults.json"));
    EXPECT_EQ(paths.homeConfigFolder(), fs::path("/home/ada/.config/quorvale"));
    EXPECT_EQ(paths.applicationSupport(), fs::path("/home/ada/.local/share/quorvale"));
    // Without XDG_RUNTIME_DIR the runtime folder is the application support folder.
    EXPECT_EQ(paths.runtimeFolder(), paths.applicationSupport());
}

TEST(AppPathsTest, XdgVariablesMoveAllButTheHomeConfigFolder) {
    const AppPaths paths(environment({{"HOME", "/home/ada"},
                                      {"XDG_CONFIG_HOME", "/cfg"},
                                      {"XDG_DATA_HOME", "/data"},
                                      {"XDG_RUNTIME_DIR", "/run/user/1000"}}));
    EXPECT_EQ(paths.configFolder(), fs::path("/cfg/quorvale"));
    EXPECT_EQ(paths.defaultsFile(), fs::path("/cfg/quorvale/defaults.json"));
    // This folder follows HOME alone, so it differs from configFolder() once XDG_CONFIG_HOME is
    // set.
    EXPECT_EQ(paths.homeConfigFolder(), fs::path("/home/ada/.config/quorvale"));
    EXPECT_EQ(paths.applicationSupport(), fs::path("/data/quorvale"));
    EXPECT_EQ(paths.runtimeFolder(), fs::path("/run/user/1000/quorvale"));
}

TEST(AppPathsTest, RelativeOrEmptyXdgValuesAreIgnored) {
    // Each value goes into all three variables at once, and each folder must fall back to its
    // default by itself. The last value is a variable that is set but empty.
    for (const std::string value : {"relative/cfg", "./cfg", ""}) {
        const AppPaths paths(environment(
            {{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", value}, {"XDG_DATA_HOME", value}, {"XDG_RUNTIME_DIR", value}}));
        EXPECT_EQ(paths.configFolder(), fs::path("/home/ada/.config/quorvale")) << value;
        EXPECT_EQ(paths.applicationSupport(), fs::path("/home/ada/.local/share/quorvale")) << value;
        EXPECT_EQ(paths.runtimeFolder(), fs::path("/home/ada/.local/share/quorvale")) << value;
    }
}

TEST(AppPathsTest, MissingHomeFallsBackToTheUserDatabase) {
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(AppPaths(environment({})).home(), fs::path(entry->pw_dir));
    // An empty HOME counts as a missing one.
    EXPECT_EQ(AppPaths(environment({{"HOME", ""}})).home(), fs::path(entry->pw_dir));
}

TEST(AppPathsTest, ProcessEnvironmentIsTheTestHome) {
    // The test runner points HOME at a throw-away folder and clears XDG.
    const AppPaths paths;
    EXPECT_EQ(paths.home(), fs::path(std::getenv("HOME")));
    EXPECT_EQ(paths.configFolder(), paths.home() / ".config" / "quorvale");
}

class EnsureFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        root_ = fs::temp_directory_path() / ("quorvale-paths-test-" + std::to_string(::getpid()));
        // The root is removed and not created again, so a test starts without it and makes what it
        // needs.
        fs::remove_all(root_);
    }
    void TearDown() override {
        // With an error code, a failed cleanup does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path root_;
};

TEST_F(EnsureFolderTest, CreatesParentsAndSetsPrivateMode) {
    const fs::path folder = root_ / "a" / "b";
    // Neither the root nor "a" exists yet, so this call has to create the whole chain.
    AppPaths::ensureFolder(folder, true);
    ASSERT_TRUE(fs::is_directory(folder));
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits; 0700
    // leaves access to the owner alone.
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    // An existing, too-open folder is closed again.
    fs::permissions(folder, fs::perms::all, fs::perm_options::replace);
    AppPaths::ensureFolder(folder, true);
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST_F(EnsureFolderTest, LeavesModeAloneWithoutPrivateMode) {
    const fs::path folder = root_ / "open";
    fs::create_directories(folder);
    // Mode 0750 differs from the 0700 of private mode, so a change by ensureFolder would show.
    // Setting it explicitly makes it independent of the umask.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                    fs::perm_options::replace);
    AppPaths::ensureFolder(folder);
    EXPECT_EQ(fs::status(folder).permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

TEST_F(EnsureFolderTest, AFileInTheWayThrows) {
    fs::create_directories(root_);
    std::ofstream(root_ / "file") << "x";
    // The file stands first at the folder's own path, then at the place of its parent; both must
    // throw.
    EXPECT_THROW(AppPaths::ensureFolder(root_ / "file"), fs::filesystem_error);
    EXPECT_THROW(AppPaths::ensureFolder(root_ / "file" / "below"), fs::filesystem_error);
}

TEST(AppPathsTest, TheRunningExecutableIsThisProcess) {
    const std::optional<fs::path> self = AppPaths::runningExecutable();
    ASSERT_TRUE(self.has_value());
    EXPECT_TRUE(self->is_absolute());
    // Compares the files themselves and not the spelling of their paths, as /proc/self/exe is a
    // symbolic link.
    EXPECT_TRUE(fs::equivalent(*self, "/proc/self/exe"));
}

// Adds nothing to its base: it gives the data folder tests a suite name of their own with the same
// handling of the root.
class DataFolderTest : public EnsureFolderTest {};

// The search tries places relative to the executable before XDG_DATA_DIRS. For opt/q/bin/quorvale
// the match is opt/q/share/quorvale, one level above the binary's folder; for build/quorvale it is
// build/share/quorvale, right beside the binary. A regular file of that name does not count, and
// the search goes on.
TEST_F(DataFolderTest, TheProgramsOwnPrefixComesBeforeTheSystemsAndAFileIsNoFolder) {
    struct Case {
        const char* what;
        std::vector<std::string> folders;  // created under the root
        std::vector<std::string> files;    // created under the root
        const char* executable;            // under the root; empty: unknown
        std::string dataDirs;              // "@" stands for the root
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"installed beside the program, and in the system too",
         {"usr/share/quorvale", "opt/q/share/quorvale"}, {}, "opt/q/bin/quorvale", "@/usr/share",
         "opt/q/share/quorvale"},
        {"a build tree", {"build/share/quorvale", "usr/share/quorvale"}, {}, "build/quorvale", "@/usr/share",
         "build/share/quorvale"},
        {"only in the system: the first data dir that has it, relative entries skipped",
         {"a/share", "b/share/quorvale", "c/share/quorvale"}, {}, "opt/q/bin/quorvale",
         "relative/share:@/a/share::@/b/share:@/c/share", "b/share/quorvale"},
        {"the executable unknown", {"b/share/quorvale"}, {}, "", "@/b/share", "b/share/quorvale"},
        {"a file where the folder would be", {"opt/q/share", "b/share/quorvale"}, {"opt/q/share/quorvale"},
         "opt/q/bin/quorvale", "@/b/share", "b/share/quorvale"},
        {"nowhere", {"opt/q/bin"}, {}, "opt/q/bin/quorvale", "@/b/share", std::nullopt},
    };
    for (const Case& c : cases) {
        // Cases share one root, so what an earlier case created must go or it could be found by a
        // later one.
        fs::remove_all(root_);
        // Folders come before files because opening an ofstream does not create missing parents.
        for (const std::string& folder : c.folders) fs::create_directories(root_ / folder);
        for (const std::string& file : c.files) std::ofstream(root_ / file) << "x";
        std::string dataDirs = c.dataDirs;
        // Puts the real root in place of each "@", so "@/b/share:@/c/share" becomes two absolute
        // entries, while "relative/share" and the empty entry between two colons stay as they are.
        for (std::size_t at = dataDirs.find('@'); at != std::string::npos; at = dataDirs.find('@', at)) {
            dataDirs.replace(at, 1, root_.string());
        }
        const AppPaths paths(environment({{"HOME", "/home/ada"}, {"XDG_DATA_DIRS", dataDirs}}));
        // An empty string stands for an unknown executable and is passed as nullopt, which leaves
        // only the data dirs to search.
        const std::optional<fs::path> executable =
            *c.executable == '\0' ? std::nullopt : std::optional<fs::path>(root_ / c.executable);
        const std::optional<fs::path> expected =
            c.expected ? std::optional<fs::path>(root_ / *c.expected) : std::nullopt;
        EXPECT_EQ(paths.dataFolder(executable), expected) << c.what;
    }
}

}  // namespace
}  // namespace quorvale
