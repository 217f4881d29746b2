// Tests of crash-safe file writes, reads, links, stale temporaries and setting files aside.
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace quorvale {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own, named after the test, and removes it afterwards.
class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // HOME must be set, since a path cannot be built from a null pointer. The removal below
        // clears what an interrupted earlier run of the same test left behind.
        folder_ = fs::path(std::getenv("HOME")) /
                  ("atomic-file-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Directory iteration includes names that begin with a dot, so a temporary left behind would
    // show up in the set. Subfolders are listed but not entered.
    std::set<std::string> namesInFolder(const fs::path& folder) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
        return names;
    }

    // Formats in UTC, independent of the machine's time zone: 0 gives 19700101-000000, 15
    // characters that fit the buffer with room to spare.
    static std::string stampAt(std::time_t t) {
        std::tm parts{};
        ::gmtime_r(&t, &parts);
        char buffer[32];
        std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &parts);
        return buffer;
    }

    // A pid whose process has ended and been reaped.
    static pid_t deadPid() {
        // The child leaves through _exit so that it runs no exit handlers and flushes no output
        // buffers copied from the test process. The wait matters too: until it is reaped, an ended
        // child still occupies its pid and would look like a living process.
        const pid_t child = ::fork();
        if (child == 0) ::_exit(0);
        int status = 0;
        ::waitpid(child, &status, 0);
        return child;
    }

    fs::path folder_;
};

TEST_F(AtomicFileTest, WriteCreatesFolderReplacesTargetAndLeavesNoTemporary) {
    const fs::path target = folder_ / "a" / "b" / "file.json";
    atomicfile::write(target, "first");
    // The length is given because the bytes hold a NUL: 3 + 1 + 3 = 7. Without it the string would
    // end after "sec", and the test would not show that writes and reads carry binary data whole.
    atomicfile::write(target, std::string("sec\0ond", 7));

    EXPECT_EQ(atomicfile::read(target), std::string("sec\0ond", 7));
    EXPECT_EQ(namesInFolder(target.parent_path()), std::set<std::string>{"file.json"});
}

TEST_F(AtomicFileTest, WriteKeepsThePermissionsOfTheFileItReplaces) {
    const fs::path target = folder_ / "private.json";
    atomicfile::write(target, "one");
    // Narrowed between the two writes, so the second one has to take the mode from the file it
    // replaces.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    atomicfile::write(target, "two");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(AtomicFileTest, CrashBeforeRenameLeavesTheOldFileWhole) {
    const fs::path target = folder_ / "file.json";
    atomicfile::write(target, "old");

    fs::path seen;
    // The third argument is called once the temporary is complete but before it is renamed over
    // the target; throwing from it stops the write at exactly that point. The test makes no claim
    // about whether the temporary remains afterwards.
    EXPECT_THROW(atomicfile::write(target, "new",
                                   [&](const fs::path& temporary) {
                                       seen = temporary;
                                       // The new bytes are complete on disk, beside the target.
                                       EXPECT_EQ(atomicfile::read(temporary), "new");
                                       throw std::runtime_error("crash");
                                   }),
                 std::runtime_error);

    // The temporary has to share the target's folder, because a rename replaces a file in one step
    // only within a single file system.
    EXPECT_EQ(seen.parent_path(), target.parent_path());
    EXPECT_NE(seen.filename(), target.filename());
    EXPECT_EQ(atomicfile::read(target), "old");
}

TEST_F(AtomicFileTest, FailedRenameThrowsAndRemovesTheTemporary) {
    const fs::path target = folder_ / "taken";
    fs::create_directories(target / "inside");  // a non-empty folder cannot be replaced by a file

    EXPECT_THROW(atomicfile::write(target, "bytes"), std::system_error);
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    // The folder is the only name left, so the temporary was cleaned up on the error path as well.
    EXPECT_EQ(namesInFolder(folder_), std::set<std::string>{"taken"});
}

TEST_F(AtomicFileTest, ReadAnswersNothingForAMissingFileAndThrowsForAnUnreadableOne) {
    // A missing file is an ordinary answer, while one that exists but cannot be read is an error;
    // a caller that confused the two could take unreadable data for no data and write over it.
    EXPECT_EQ(atomicfile::read(folder_ / "missing.json"), std::nullopt);
    fs::create_directories(folder_ / "folder.json");
    EXPECT_THROW(atomicfile::read(folder_ / "folder.json"), std::system_error);
}

TEST_F(AtomicFileTest, AReadWithALimitRefusesALargerFileAndAWriterIsHeldToTheSameLimit) {
    constexpr std::uint64_t limit = 64 * 1024;
    struct Case {
        std::uint64_t size;
        bool refused;
    };
    // The limit itself is still allowed: 65536 bytes pass and 65537 are refused. The empty file
    // checks the lower end, and three times the limit a size well past it.
    for (const Case& c : {Case{0, false}, Case{limit, false}, Case{limit + 1, true}, Case{3 * limit, true}}) {
        SCOPED_TRACE(c.size);
        const fs::path file = folder_ / "store.json";
        const std::string bytes(c.size, 'x');
        // This write takes no limit and stores even the oversized cases; holding a writer to the
        // limit is the separate job of requireWithin.
        atomicfile::write(file, bytes);
        if (c.refused) {
            // Caught by hand rather than with EXPECT_THROW, so that the size, the limit and the
            // message carried by the exception can be checked.
            try {
                (void)atomicfile::read(file, limit);
                ADD_FAILURE() << "read a file beyond the limit";
            } catch (const atomicfile::TooLarge& e) {
                EXPECT_EQ(e.size(), c.size);
                EXPECT_EQ(e.limit(), limit);
                // The message gives the size in bytes and the limit in KiB: for the third case,
                // 65537 bytes against 65536 / 1024 = 64 KiB.
                EXPECT_EQ(std::string(e.what()),
                          file.string() + " is " + std::to_string(c.size) + " bytes, more than the 64 KiB a file of its "
                                                                            "store may hold");
            }
            EXPECT_THROW(atomicfile::requireWithin(file, bytes, limit), atomicfile::TooLarge);
        } else {
            EXPECT_EQ(atomicfile::read(file, limit), bytes);
            EXPECT_NO_THROW(atomicfile::requireWithin(file, bytes, limit));
        }
        // A refusal must leave the file at its full length, neither cut down nor removed.
        EXPECT_EQ(fs::file_size(file), c.size);
    }
    EXPECT_EQ(atomicfile::read(folder_ / "missing.json", limit), std::nullopt);
}

TEST_F(AtomicFileTest, SetAsideMovesTheBytesToATimeStampedName) {
    const fs::path file = folder_ / "defaults.json";
    // Nine characters of text, a NUL and a byte that is not valid UTF-8 make 11: damaged content
    // has to be moved as it is, not read as text.
    const std::string bytes("{not json\0\xff", 11);
    atomicfile::write(file, bytes);

    // The clock is read on both sides of the call because the second may turn over during it.
    // Every stamp from `before` to `after` is accepted: one name if the second stayed the same,
    // two if it turned once.
    const std::time_t before = std::time(nullptr);
    const fs::path aside = atomicfile::setAside(file, "damaged");
    const std::time_t after = std::time(nullptr);

    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(aside.parent_path(), folder_);
    // Stamped with the (UTC) second it was set aside in.
    std::set<std::string> names;
    for (std::time_t t = before; t <= after; ++t) names.insert("defaults.json.damaged-" + stampAt(t));
    EXPECT_EQ(names.count(aside.filename().string()), 1u) << aside;
    EXPECT_EQ(atomicfile::read(aside), bytes);
}

TEST_F(AtomicFileTest, SetAsideNeverOverwritesAnEarlierOne) {
    const fs::path file = folder_ / "defaults.json";
    atomicfile::write(file, "first");
    const fs::path first = atomicfile::setAside(file, "damaged");
    atomicfile::write(file, "second");
    const fs::path second = atomicfile::setAside(file, "damaged");
    atomicfile::write(file, "third");
    const fs::path third = atomicfile::setAside(file, "damaged");

    // Three different paths, each still holding its own bytes, show that no call replaced the
    // result of an earlier one.
    EXPECT_EQ(std::set<fs::path>({first, second, third}).size(), 3u);
    EXPECT_EQ(atomicfile::read(first), "first");
    EXPECT_EQ(atomicfile::read(second), "second");
    EXPECT_EQ(atomicfile::read(third), "third");
    // Within one second the names are numbered.
    if (second.filename().string().starts_with(first.filename().string())) {
        // Reached only when the second name extends the first, as when both calls fall in one
        // second: a first name ending in -120000 is followed by -120000-2. If the clock moved on
        // between them, the stamps differ and no number is needed.
        EXPECT_EQ(second.filename().string(), first.filename().string() + "-2");
    }
}

TEST_F(AtomicFileTest, SetAsideSkipsNamesThatAreAlreadyTaken) {
    // Blocks the plain name for this second and the next, whichever the call lands in.
    const std::time_t now = std::time(nullptr);
    std::set<fs::path> blockers;
    for (std::time_t t : {now, now + 1}) {
        fs::path blocker = folder_ / ("defaults.json.damaged-" + stampAt(t));
        atomicfile::write(blocker, "earlier");
        blockers.insert(blocker);
    }
    const fs::path file = folder_ / "defaults.json";
    atomicfile::write(file, "bytes");

    const fs::path aside = atomicfile::setAside(file, "damaged");

    EXPECT_EQ(blockers.count(aside), 0u);
    // Numbered beside the blocked name of its second.
    const std::string name = aside.string();
    // An assertion, not an expectation, because the next check cuts two characters off the name,
    // which means something only if they are the "-2".
    ASSERT_TRUE(name.ends_with("-2")) << name;
    EXPECT_EQ(blockers.count(fs::path(name.substr(0, name.size() - 2))), 1u) << name;
    EXPECT_EQ(atomicfile::read(aside), "bytes");
    // The files that held the names first must keep their content, not just their place.
    for (const auto& blocker : blockers) EXPECT_EQ(atomicfile::read(blocker), "earlier");
}

TEST_F(AtomicFileTest, WriteThroughALinkReplacesItsTargetAndKeepsTheLink) {
    // Dotfile managers keep the real file elsewhere and link to it; the link
    // may be relative, and may point through another link.
    struct Case {
        // Labels the case in failure output through SCOPED_TRACE.
        const char* name;
        fs::path linkValue;  // relative to the link's folder when relative
    };
    const fs::path real = folder_ / "dotfiles" / "defaults.json";
    const std::vector<Case> cases = {
        {"absolute", real},
        {"relative", fs::path("..") / "dotfiles" / "defaults.json"},
        {"through a second link", fs::path("..") / "hop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh tree, since the write of the case before has already
        // changed the real file.
        fs::remove_all(folder_);
        fs::create_directories(real.parent_path());
        fs::create_directories(folder_ / "config");
        // A relative link is resolved from the folder that holds it. In the third case
        // config/defaults.json leads to ../hop, which is this link, and its value then leads from
        // the test folder to dotfiles/defaults.json.
        fs::create_symlink(fs::path("dotfiles") / "defaults.json", folder_ / "hop");
        atomicfile::write(real, "old");
        const fs::path link = folder_ / "config" / "defaults.json";
        fs::create_symlink(c.linkValue, link);

        atomicfile::write(link, "new");

        EXPECT_TRUE(fs::is_symlink(link));
        // The stored value must be the same text as before; a link rewritten to its resolved path
        // would still lead to the file but would break when the tree is moved.
        EXPECT_EQ(fs::read_symlink(link), c.linkValue);
        EXPECT_EQ(atomicfile::read(real), "new");
        EXPECT_EQ(atomicfile::read(link), "new");
        // Both folders are checked, as a temporary could have been left beside the link or beside
        // the real file.
        EXPECT_EQ(namesInFolder(folder_ / "config"), std::set<std::string>{"defaults.json"});
        EXPECT_EQ(namesInFolder(real.parent_path()), std::set<std::string>{"defaults.json"});
    }
}

TEST_F(AtomicFileTest, WriteThroughADanglingLinkCreatesItsTarget) {
    const fs::path real = folder_ / "dotfiles" / "defaults.json";
    // Only the folder is made, not the file in it, so the link points at nothing until the write.
    fs::create_directories(real.parent_path());
    const fs::path link = folder_ / "defaults.json";
    fs::create_symlink(real, link);

    atomicfile::write(link, "first");

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(atomicfile::read(real), "first");
}

TEST_F(AtomicFileTest, WriteNeverCopiesSetIdBitsToTheNewFile) {
    const fs::path target = folder_ / "file.json";
    atomicfile::write(target, "one");
    // The mode becomes 06640: both set-id bits on top of 0640. Keeping permissions, as an earlier
    // test requires, must not extend to these bits.
    ASSERT_EQ(::chmod(target.c_str(), S_ISUID | S_ISGID | 0640), 0);

    atomicfile::write(target, "two");

    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    // The mask 07777 takes in the set-id and sticky bits along with the permissions, so a
    // surviving set-id bit would make the values differ.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(atomicfile::read(target), "two");
}

TEST_F(AtomicFileTest, AFifoIsRefusedWithoutBlockingAndNeverWrittenOver) {
    const fs::path fifo = folder_ / "defaults.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // A blocking open would wait here for a writer that never comes.
    EXPECT_THROW(atomicfile::read(fifo), std::system_error);
    EXPECT_THROW(atomicfile::read(fifo, 1024), std::system_error);
    // The write has to refuse by itself: a plain rename would succeed and put a regular file where
    // the FIFO was.
    EXPECT_THROW(atomicfile::write(fifo, "bytes"), std::system_error);

    struct stat after {};
    // lstat looks at the entry without opening it, so this check cannot block either.
    ASSERT_EQ(::lstat(fifo.c_str(), &after), 0);
    EXPECT_TRUE(S_ISFIFO(after.st_mode));
    EXPECT_EQ(namesInFolder(folder_), std::set<std::string>{"defaults.json"});
}

TEST_F(AtomicFileTest, StaleTemporariesOfAGoneWriterAreRemovedAndNothingElse) {
    // Three kinds of owner: a process that is gone, this one, and the parent that started the
    // test, which is still running. Only files of the first may be removed.
    const std::string dead = std::to_string(deadPid());
    const std::string ours = std::to_string(::getpid());
    const std::string running = std::to_string(::getppid());
    const fs::path target = folder_ / "defaults.json";
    atomicfile::write(target, "kept");
    struct Case {
        std::string name;
        bool removed;
    };
    // A name counts only as a dot, the target's name, ".tmp-", a pid, a dash and a number. Each
    // later case breaks one part: another file's name, a letter for the number, no number, no
    // leading dot, an empty number (a dead pid of 4321 gives 43210-), and a pid too large for
    // pid_t.
    const std::vector<Case> cases = {
        {".defaults.json.tmp-" + dead + "-0", true},
        {".defaults.json.tmp-" + dead + "-17", true},
        // Our own pid: possibly a write of this process in progress.
        {".defaults.json.tmp-" + ours + "-0", false},
        {".defaults.json.tmp-" + running + "-0", false},
        {".other.json.tmp-" + dead + "-0", false},
        {".defaults.json.tmp-" + dead + "-x", false},
        {".defaults.json.tmp-" + dead, false},
        {"defaults.json.tmp-" + dead + "-0", false},
        {".defaults.json.tmp-" + dead + "0-", false},
        {".defaults.json.tmp-99999999999999999999-0", false},
    };
    for (const auto& c : cases) atomicfile::write(folder_ / c.name, "left over");
    fs::create_directories(folder_ / (".defaults.json.tmp-" + dead + "-9"));  // not a file we write

    const std::vector<fs::path> removed = atomicfile::removeStaleTemporaries(target);

    // Begins with the two entries that are not in the table, the target and the folder; the loop
    // adds every file that must stay.
    std::set<std::string> expected = {"defaults.json", ".defaults.json.tmp-" + dead + "-9"};
    std::set<fs::path> expectedRemoved;
    for (const auto& c : cases) {
        if (c.removed) {
            expectedRemoved.insert(folder_ / c.name);
        } else {
            expected.insert(c.name);
        }
    }
    EXPECT_EQ(namesInFolder(folder_), expected);
    // Compared as sets, since the order in which the removed paths are reported is not part of the
    // rule.
    EXPECT_EQ(std::set<fs::path>(removed.begin(), removed.end()), expectedRemoved);
    EXPECT_EQ(atomicfile::read(target), "kept");
}

TEST_F(AtomicFileTest, StaleTemporariesAreLookedForBesideTheFileALinkPointsTo) {
    const fs::path real = folder_ / "dotfiles" / "defaults.json";
    fs::create_directories(real.parent_path());
    fs::create_directories(folder_ / "config");
    const fs::path link = folder_ / "config" / "defaults.json";
    // The file it points to is never created, so the folder to search has to be found from the
    // link's value alone.
    fs::create_symlink(real, link);
    const std::string leftOver = ".defaults.json.tmp-" + std::to_string(deadPid()) + "-0";
    // Placed in the real file's folder, where a write through the link would leave its temporary;
    // a search beside the link in config would miss it.
    atomicfile::write(real.parent_path() / leftOver, "left over");

    atomicfile::removeStaleTemporaries(link);

    EXPECT_FALSE(fs::exists(real.parent_path() / leftOver));
}

TEST_F(AtomicFileTest, StaleTemporariesOfAMissingFolderAreNothingToRemove) {
    // The folder is never created, and the call has to answer with an empty list rather than
    // throw, so it can be made before the first write.
    EXPECT_TRUE(atomicfile::removeStaleTemporaries(folder_ / "missing" / "defaults.json").empty());
}

}  // namespace
}  // namespace quorvale
