// Tests of start at login: the autostart entry written once and atomically, removed only when ours, links,
// pipes and a file where its folder belongs refused with the reason.
#include "shell/login_item_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "platform/paths.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

namespace fs = std::filesystem;

// Reads the bytes unchanged. A file that can't be opened gives an empty string, the same as an
// empty file, so callers that care check existence separately.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Makes missing parent folders and replaces earlier contents. The stream is a temporary, closed at
// the end of the statement, so the text is on file before the next step reads it.
void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Uses lstat, so for a link it gives the link's own inode and not its target's. Comparing inodes
// tells a file left alone from one replaced by another of the same name.
ino_t inodeOf(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(::lstat(file.c_str(), &info), 0);
    return info.st_ino;
}

// Has the same shape as an entry of ours but lacks the X-Quorvale-Autostart line, the mark by
// which the manager knows its own.
const std::string kUsersOwnEntry = "[Desktop Entry]\nType=Application\nName=My Quorvale\nExec=quorvale --quiet\n";

// An autostart folder of the test's own, and the manager writing into it for
// a program installed at a path with a space in it.
struct LoginItemTest : ::testing::Test {
    fs::path root;
    fs::path autostart;
    fs::path entry;
    fs::path program = "/opt/Quorvale Apps/bin/quorvale";
    testing::LogCapture log;
    // Optional because the entry's path is known only once SetUp has worked out the folder.
    std::optional<LoginItemManager> manager;

    void SetUp() override {
        // HOME must be set, as a path can't be built from a null pointer. The test's name is part
        // of the folder, so tests run side by side don't share files, and lying under HOME is what
        // lets the messages show paths from "~".
        root = fs::path(std::getenv("HOME")) /
               ("login-items-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted run may have left. The autostart folder is deliberately not
        // made here, so turning start at login on has to create it.
        fs::remove_all(root);
        autostart = root / "autostart";
        entry = autostart / LoginItemManager::entryFileName;
        manager.emplace(entry, program, log.service());
    }
    void TearDown() override { fs::remove_all(root); }

    // Counts every item, hidden files and dangling links included, so a leftover temporary file
    // shows up. The folder must exist, or the iterator throws.
    std::size_t filesInAutostart() const {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& item : fs::directory_iterator(autostart)) ++n;
        return n;
    }
    // A path of the test's folder as the user is shown it: from "~".
    std::string shown(const fs::path& path) const {
        // Works on the text of the path alone, so a link at the entry's place is not resolved and
        // a missing file is no problem.
        return "~/" + path.lexically_relative(std::getenv("HOME")).string();
    }
    // Looks for a piece of a line, within this service's lines only, so text around the message
    // doesn't matter.
    bool loggedError(const std::string& text) const {
        for (const auto& line : log.entries(LoginItemManager::serviceName)) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }
};

TEST_F(LoginItemTest, TurningItOnWritesOneEntryThatStartsThisProgramAndRepeatingChangesNothing) {
    EXPECT_FALSE(manager->isStartAtLoginEnabled());
    ASSERT_TRUE(manager->setStartAtLogin(true).ok());
    EXPECT_TRUE(manager->isStartAtLoginEnabled());
    EXPECT_EQ(contents(entry),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Quorvale\n"
              "Comment=Window snapping, workspaces and spaces\n"
              "Exec=\"/opt/Quorvale Apps/bin/quorvale\"\n"
              "Terminal=false\n"
              "X-GNOME-Autostart-enabled=true\n"
              "X-Quorvale-Autostart=true\n");
    EXPECT_TRUE(log.logged(LoginItemManager::serviceName, "Setting start at login: true"));
    EXPECT_TRUE(log.logged(LoginItemManager::serviceName, "Start at login is on (" + shown(entry) + ")"));

    // Taken after the first write. Equal contents alone couldn't show whether the second call
    // wrote the file again.
    const ino_t first = inodeOf(entry);
    ASSERT_TRUE(manager->setStartAtLogin(true).ok());
    EXPECT_EQ(inodeOf(entry), first) << "an entry that is already right is not written again";
    EXPECT_EQ(filesInAutostart(), 1u) << "one entry, and no temporary file left behind";
}

TEST_F(LoginItemTest, AnEntryOfOursForAnotherPathIsReplacedWholeByRename) {
    // Shares the entry's path with the fixture's manager but names another program, so its file
    // carries our mark with an Exec line that is out of date.
    LoginItemManager moved(entry, "/usr/local/bin/quorvale", log.service());
    ASSERT_TRUE(moved.setStartAtLogin(true).ok());
    const ino_t before = inodeOf(entry);
    ASSERT_TRUE(manager->setStartAtLogin(true).ok());
    // The old file still exists while its replacement is written, so the two can't have the same
    // inode. An equal number would mean writing in place, where a login at that moment could read
    // half an entry.
    EXPECT_NE(inodeOf(entry), before) << "a new file renamed into place, never the old one rewritten in place";
    EXPECT_EQ(contents(entry), LoginItemManager::entryText(program));
    EXPECT_EQ(filesInAutostart(), 1u);
}

TEST_F(LoginItemTest, TurningItOffRemovesOurEntryAndNothingElse) {
    struct Case {
        const char* name;
        std::optional<std::string> before;  // nothing: no file at the entry's place
        bool removed;
    };
    const std::string ours = LoginItemManager::entryText(program);
    // An entry counts as ours only if the marker stands in the [Desktop Entry] group with the
    // value true. Spaces around the equals sign don't matter, but another group or the value false
    // makes it someone else's.
    const Case cases[] = {
        {"nothing there", std::nullopt, false},
        {"our entry", ours, true},
        {"our entry with spaces around the marker's equals sign",
         "[Desktop Entry]\nExec=/x/quorvale\nX-Quorvale-Autostart = true\n", true},
        {"the user's own entry of that name", kUsersOwnEntry, false},
        {"the marker outside the main group",
         "[Desktop Entry]\nExec=quorvale\n[Desktop Action Quiet]\nX-Quorvale-Autostart=true\n", false},
        {"the marker set to false", "[Desktop Entry]\nExec=quorvale\nX-Quorvale-Autostart=false\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(autostart);
        // A bystander that must survive each case. Writing it also makes the folder, which the
        // case with no entry would otherwise lack.
        writeFile(autostart / "other.desktop", kUsersOwnEntry);
        if (c.before) writeFile(entry, *c.before);

        EXPECT_TRUE(manager->setStartAtLogin(false).ok()) << "start at login is off for this program either way";
        EXPECT_FALSE(manager->isStartAtLoginEnabled());
        // The entry should remain only if it was there and wasn't ours: "our entry" gives true &&
        // !true, so it is gone, while the user's own gives true && !false, so it stays.
        EXPECT_EQ(fs::exists(entry), c.before.has_value() && !c.removed);
        if (c.before && !c.removed) {
            EXPECT_EQ(contents(entry), *c.before);
        }
        EXPECT_EQ(contents(autostart / "other.desktop"), kUsersOwnEntry);
    }
}

TEST_F(LoginItemTest, TheUsersOwnEntryOfThatNameIsNeverOverwritten) {
    writeFile(entry, kUsersOwnEntry);
    EXPECT_FALSE(manager->isStartAtLoginEnabled());
    const LoginItemChange change = manager->setStartAtLogin(true);
    // The whole reason is compared, and the same text must appear in the log, so the user and the
    // log are told the same thing.
    EXPECT_EQ(change.failure, shown(entry) + " was not made by Quorvale, left alone");
    EXPECT_EQ(contents(entry), kUsersOwnEntry);
    EXPECT_TRUE(loggedError("Could not turn start at login on: " + change.failure));
}

TEST_F(LoginItemTest, AFileWhereTheAutostartFolderBelongsIsNamedAsTheReason) {
    struct Case {
        const char* name;
        fs::path file;  // made a regular file
    };
    // In the second case the obstacle is one level higher, and the reason must name that file
    // rather than the autostart folder beneath it.
    const Case cases[] = {
        {"the autostart folder", autostart},
        {"the folder above it", root},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        writeFile(c.file, "not a folder\n");
        // Without this, an error logged in the previous case could satisfy the log check of this
        // one.
        log.clear();

        const LoginItemChange change = manager->setStartAtLogin(true);
        EXPECT_FALSE(change.ok());
        EXPECT_EQ(change.failure, shown(c.file) + " is not a folder");
        EXPECT_FALSE(manager->isStartAtLoginEnabled());
        EXPECT_EQ(contents(c.file), "not a folder\n");
        EXPECT_TRUE(loggedError("Could not turn start at login on: " + change.failure));
        // No entry can exist beneath a regular file, so turning off has nothing to do and succeeds
        // where turning on fails.
        EXPECT_TRUE(manager->setStartAtLogin(false).ok()) << "off is what holds";
    }
}

TEST_F(LoginItemTest, ALinkOrAPipeInTheEntrysPlaceIsRefusedAndLeftAlone) {
    const fs::path elsewhere = root / "elsewhere.desktop";
    struct Case {
        const char* name;
        std::function<void()> make;
        fs::file_type type;
        const char* reason;
    };
    // Each case builds its obstacle through a function, because the folder is wiped and the
    // obstacle made afresh for both turning on and turning off.
    const Case cases[] = {
        {"a link to an entry of ours",
         [&] {
             // The target is a perfectly good entry of ours, so a manager that followed the link
             // would take it for its own. The refusal has to rest on the link itself.
             writeFile(elsewhere, LoginItemManager::entryText(program));
             fs::create_symlink(elsewhere, entry);
         },
         fs::file_type::symlink, " is a symbolic link, left alone"},
        {"a dangling link", [&] { fs::create_symlink(root / "missing.desktop", entry); }, fs::file_type::symlink,
         " is a symbolic link, left alone"},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0); }, fs::file_type::fifo,
         " is not a regular file, left alone"},
    };
    for (const Case& c : cases) {
        for (const bool enable : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (enable ? ", turning on" : ", turning off"));
            fs::remove_all(root);
            // Has to come before make(), since neither creating a link nor mkfifo makes missing
            // parent folders.
            fs::create_directories(autostart);
            c.make();
            log.clear();

            // Turning off is refused here too, unlike with a user's regular file. For the pipe, an
            // ordinary blocking open would wait for the other end, so its type has to be found out
            // without one.
            const LoginItemChange change = manager->setStartAtLogin(enable);
            EXPECT_EQ(change.failure, shown(entry) + c.reason);
            EXPECT_FALSE(manager->isStartAtLoginEnabled());
            // Asks about the item itself. Following the link would report the dangling one as not
            // found.
            EXPECT_EQ(fs::symlink_status(entry).type(), c.type);
            EXPECT_TRUE(loggedError(std::string("Could not turn start at login ") + (enable ? "on" : "off") + ": " +
                                    change.failure));
            // Present only in the first case, as the root is wiped each round. Its contents show
            // that nothing was written through the link.
            if (fs::exists(elsewhere)) {
                EXPECT_EQ(contents(elsewhere), LoginItemManager::entryText(program));
            }
            // Writing through the dangling link would have created its target.
            EXPECT_FALSE(fs::exists(root / "missing.desktop"));
            EXPECT_EQ(filesInAutostart(), 1u);
        }
    }
}

TEST_F(LoginItemTest, TheExecLineQuotesAndEscapesThePathAndRefusesOneItCannotHold) {
    struct Case {
        const char* path;
        std::optional<std::string> exec;
    };
    // Two layers of escaping add up. Quoting turns a double quote into \" and the entry file's own
    // string rule then doubles the backslash, giving \\" in the file; a single backslash becomes
    // two and then four. A percent sign is doubled because a lone one starts a field code. A
    // relative path or one with a line break has no value at all.
    const Case cases[] = {
        {"/usr/bin/quorvale", R"("/usr/bin/quorvale")"},
        {"/opt/My Apps/quorvale", R"("/opt/My Apps/quorvale")"},
        {"/opt/a\"b/quorvale", R"("/opt/a\\"b/quorvale")"},
        {"/opt/$HOME`x`/quorvale", R"("/opt/\\$HOME\\`x\\`/quorvale")"},
        {"/opt/back\\slash/quorvale", R"("/opt/back\\\\slash/quorvale")"},
        {"/opt/100%/quorvale", R"("/opt/100%%/quorvale")"},
        {"bin/quorvale", std::nullopt},
        {"/opt/line\nbreak/quorvale", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(LoginItemManager::execValue(c.path), c.exec);
    }

    // The path is not refused on construction but when start at login is turned on, and the
    // refusal leaves no entry behind.
    LoginItemManager relative(entry, "bin/quorvale", log.service());
    EXPECT_FALSE(relative.setStartAtLogin(true).ok());
    EXPECT_FALSE(fs::exists(entry));
}

TEST_F(LoginItemTest, TheEntryGoesToTheAutostartFolderOfTheConfigHomeAndNamesTheRunningProgram) {
    // Stands in for the environment, so the result doesn't depend on the machine's settings. With
    // both variables given, XDG_CONFIG_HOME decides the folder and HOME isn't used for it.
    const AppPaths paths([&](const std::string& name) -> std::optional<std::string> {
        if (name == "HOME") return root.string();
        if (name == "XDG_CONFIG_HOME") return (root / "cfg").string();
        return std::nullopt;
    });
    EXPECT_EQ(LoginItemManager::entryPath(paths), root / "cfg" / "autostart" / "quorvale.desktop");
}

}  // namespace
}  // namespace quorvale
