// Tests of the single-instance guard: display keys, the private folder, the lock, the socket after a crash.
#include "app/single_instance.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <latch>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Serves as both user and group id wherever a test run by root needs somebody else.
constexpr uid_t kNobody = 65534;

// Each test gets a fresh folder to put the instance folder in.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Short: a socket's path has room for about 100 bytes.
        static int count = 0;
        // The process id separates test programs running side by side, and the counter separates
        // tests within one process.
        base_ = fs::temp_directory_path() /
                ("quorvale-instance-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
        // An earlier process may have had the same id and left its folder behind.
        fs::remove_all(base_);
        fs::create_directories(base_);
        // Only named here, not created, so that a test can choose what stands in its place:
        // nothing, a folder, a link or a file.
        folder_ = base_ / "quorvale";
    }
    void TearDown() override {
        std::error_code ec;
        // The overload with an error code keeps a failed removal from throwing out of the
        // teardown.
        fs::remove_all(base_, ec);
    }

    static fs::perms mode(const fs::path& path) {
        // Does not follow a symbolic link, so a link cannot pass for the folder it points at. The
        // mask keeps the set-id and sticky bits too, which makes the comparisons exact.
        return fs::symlink_status(path).permissions() & fs::perms::mask;
    }

    // For ":0" this is instance-:0.sock inside the instance folder.
    fs::path socketFile(const std::string& key) const {
        return folder_ / ("instance-" + SingleInstance::fileStem(key) + ".sock");
    }

    // Connects to the socket at `path` as this process.
    static UniqueFd connectTo(const fs::path& path) {
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts zeroed and the last byte is never written, so the path stays
        // terminated; a path that is too long would be cut without notice.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // A failed connection gives an empty descriptor, which the callers test as a boolean.
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return UniqueFd();
        return fd;
    }

    // Blocks until the child ends. A child killed by a signal, such as its own alarm, gives -1,
    // which no ordinary exit status can equal.
    static int exitStatus(pid_t child) {
        int status = 0;
        if (::waitpid(child, &status, 0) != child) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path base_;
    fs::path folder_;
};

// The screen number is dropped and the host "unix" counts as no host, so "unix:3.1" and ":3" are
// one display. Text that does not fit the pattern comes back unchanged.
TEST(SingleInstanceNamesTest, ADisplayIsKnownByHostAndNumber) {
    const std::map<std::string, std::string> cases{
        {":0", ":0"},
        {":0.0", ":0"},
        {":1.2", ":1"},
        {"unix:0", ":0"},
        {"unix:3.1", ":3"},
        {"localhost:10.0", "localhost:10"},
        {"remote.example:3", "remote.example:3"},
        {"/tmp/launch-a1/org.example:0", "/tmp/launch-a1/org.example:0"},
        // Not displays: kept as they are rather than guessed at.
        {"nonsense", "nonsense"},
        {":x", ":x"},
        {":0.x", ":0.x"},
        {"", ""},
    };
    for (const auto& [display, key] : cases) EXPECT_EQ(SingleInstance::displayKey(display), key) << display;
}

// Escaping works on bytes, so a two-byte character becomes two escapes. The percent sign is
// escaped as well; otherwise a key that already contains "%2F" could share a name with one that
// contains a slash.
TEST(SingleInstanceNamesTest, FileNamesKeepDisplaysApartAndShort) {
    const std::map<std::string, std::string> cases{
        {":0", ":0"},
        {"localhost:10", "localhost:10"},
        {"/tmp/x:0", "%2Ftmp%2Fx:0"},
        {"a b", "a%20b"},
        {"%", "%25"},
        {"~", "%7E"},
        {"\xC3\xA9:0", "%C3%A9:0"},
    };
    for (const auto& [key, stem] : cases) EXPECT_EQ(SingleInstance::fileStem(key), stem) << key;

    const std::string longKey(200, 'h');
    const std::string stem = SingleInstance::fileStem(longKey);
    // With "instance-" and ".sock" around it, a 49-character stem makes a file name of 63, which
    // leaves room for the folder in a socket's path.
    EXPECT_LE(stem.size(), 49u);
    // Keys that differ only past their 200th character must still get different names, so cutting
    // a long key short is not enough.
    EXPECT_NE(stem, SingleInstance::fileStem(longKey + "i"));
    // The same demand for two keys of equal length that differ in the last character.
    EXPECT_NE(stem, SingleInstance::fileStem(std::string(199, 'h') + "i"));
    // Separate processes find each other by this name, so it must depend on the key alone.
    EXPECT_EQ(stem, SingleInstance::fileStem(longKey));
}

TEST(SingleInstanceNamesTest, TheFolderIsTheRuntimeFolderElseOneOfOurOwnInTmp) {
    const fs::path fallback = "/tmp/quorvale-" + std::to_string(::geteuid());
    // A relative value is treated like an empty one: it would otherwise name a different folder
    // for each working directory.
    const std::map<std::string, fs::path> cases{
        {"/run/user/1000", "/run/user/1000/quorvale"},
        {"", fallback},
        {"run/user/1000", fallback},
    };
    for (const auto& [value, expected] : cases) {
        // The lookup is passed in, so the test need not change the real environment.
        const fs::path folder = SingleInstance::folder([&](const std::string& name) -> std::optional<std::string> {
            if (name == "XDG_RUNTIME_DIR") return value;
            return std::nullopt;
        });
        EXPECT_EQ(folder, expected) << value;
    }
    // A variable that is not set at all, as opposed to the empty value above.
    EXPECT_EQ(SingleInstance::folder([](const std::string&) { return std::optional<std::string>(); }), fallback);
}

TEST_F(SingleInstanceTest, AMissingFolderIsCreatedPrivate) {
    const UniqueFd fd = SingleInstance::openPrivateFolder(folder_);
    EXPECT_TRUE(fd);
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder_)));
    EXPECT_EQ(mode(folder_), fs::perms::owner_all);
}

TEST_F(SingleInstanceTest, AnOpenFolderOfOursIsMadePrivate) {
    fs::create_directory(folder_);
    // This is mode 0775, which has to come back as 0700.
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read |
                                 fs::perms::others_exec);
    SingleInstance::openPrivateFolder(folder_);
    EXPECT_EQ(mode(folder_), fs::perms::owner_all);
}

TEST_F(SingleInstanceTest, ASymbolicLinkIsRefusedAndWhatItPointsAtIsLeftAlone) {
    const fs::path target = base_ / "elsewhere";
    fs::create_directory(target);
    fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    fs::create_directory_symlink(target, folder_);

    EXPECT_THROW(SingleInstance::openPrivateFolder(folder_), SingleInstanceError);
    EXPECT_THROW(SingleInstance::claim(folder_, ":0", 0ms), SingleInstanceError);
    // The target still has mode 0755 and is empty, so neither call changed permissions or created
    // a file through the link.
    EXPECT_EQ(mode(target), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    EXPECT_TRUE(fs::is_empty(target));
}

TEST_F(SingleInstanceTest, AFileInThePlaceOfTheFolderIsRefused) {
    { std::FILE* file = std::fopen(folder_.c_str(), "w"); ASSERT_NE(file, nullptr); std::fclose(file); }
    // Caught by hand rather than with EXPECT_THROW because the wording matters too: it tells this
    // refusal from the others of the same type.
    try {
        SingleInstance::openPrivateFolder(folder_);
        FAIL() << "a plain file was taken for the folder";
    } catch (const SingleInstanceError& error) {
        EXPECT_NE(std::string(error.what()).find("is not a folder"), std::string::npos) << error.what();
    }
}

TEST_F(SingleInstanceTest, AnotherUsersFolderIsRefused) {
    fs::path theirs = "/";  // root's, for anyone but root
    // Root owns "/", so as root the test makes a folder and gives it away instead.
    if (::geteuid() == 0) {
        theirs = folder_;
        fs::create_directory(theirs);
        ASSERT_EQ(::chown(theirs.c_str(), kNobody, kNobody), 0) << std::strerror(errno);
    }
    try {
        SingleInstance::openPrivateFolder(theirs);
        FAIL() << "another user's folder was taken";
    } catch (const SingleInstanceError& error) {
        EXPECT_NE(std::string(error.what()).find("belongs to another user"), std::string::npos) << error.what();
    }
}

TEST_F(SingleInstanceTest, ASecondCopyReachesTheFirstAndTheNextStartAfterItRuns) {
    std::optional<SingleInstance> first = SingleInstance::claim(folder_, ":0", 0ms);
    ASSERT_TRUE(first->isRunningCopy());
    EXPECT_EQ(first->socketPath(), socketFile(":0"));
    // Mode 0600: other users cannot connect even if they get into the folder.
    EXPECT_EQ(mode(first->socketPath()), fs::perms::owner_read | fs::perms::owner_write);

    {
        const SingleInstance second = SingleInstance::claim(folder_, ":0", 0ms);
        EXPECT_FALSE(second.isRunningCopy());
        EXPECT_TRUE(second.connectionToRunningCopy());
        // The second copy connected during its claim, and that connection has been waiting in the
        // listening socket's queue since then.
        EXPECT_TRUE(first->acceptConnection());
        // Both ends live in this one thread, so accepting from an empty queue has to return at
        // once; waiting here would hang the test.
        EXPECT_FALSE(first->acceptConnection()) << "only one copy connected";
        // Another display is another instance.
        const SingleInstance elsewhere = SingleInstance::claim(folder_, ":1", 0ms);
        EXPECT_TRUE(elsewhere.isRunningCopy());
    }

    // Destroying the running copy must remove its socket file and let go of the claim, which the
    // next two checks look at in turn.
    first.reset();
    EXPECT_FALSE(fs::exists(fs::symlink_status(socketFile(":0"))));
    const SingleInstance next = SingleInstance::claim(folder_, ":0", 0ms);
    EXPECT_TRUE(next.isRunningCopy());
}

TEST_F(SingleInstanceTest, TheSocketLeftByACrashedCopyDoesNotBlockTheNextStart) {
    const pid_t crashed = ::fork();
    ASSERT_GE(crashed, 0);
    if (crashed == 0) {
        // Ends without a destructor running, as a crash does.
        try {
            // The kernel closes the child's descriptors when it exits, but the socket file stays
            // on disk. Exit status 1 means the child was not the running copy, 2 that the claim
            // threw.
            const SingleInstance instance = SingleInstance::claim(folder_, ":0", 0ms);
            ::_exit(instance.isRunningCopy() ? 0 : 1);
        } catch (...) {
            ::_exit(2);
        }
    }
    ASSERT_EQ(exitStatus(crashed), 0);
    ASSERT_TRUE(fs::is_socket(fs::symlink_status(socketFile(":0")))) << "the crashed copy left no socket behind";
    // Shows that the file alone proves nothing: it exists, yet connecting to it fails.
    EXPECT_FALSE(connectTo(socketFile(":0"))) << "nobody should listen on the left-over socket";

    const SingleInstance next = SingleInstance::claim(folder_, ":0", 0ms);
    ASSERT_TRUE(next.isRunningCopy());
    // A further copy gets through, so the new running copy really listens at the path where the
    // stale socket was.
    EXPECT_TRUE(SingleInstance::claim(folder_, ":0", 0ms).connectionToRunningCopy());
}

TEST_F(SingleInstanceTest, CopiesStartedAtTheSameMomentEndWithExactlyOneRunning) {
    // The outcome depends on timing, so one round would prove little. The copies of a round are
    // destroyed at its end, which frees the display for the next.
    for (int round = 0; round < 20; ++round) {
        constexpr int kCopies = 8;
        std::latch start(kCopies);
        // Each thread fills only its own slot and the slots are read after the joins, so no lock
        // is needed.
        std::vector<std::optional<SingleInstance>> copies(kCopies);
        std::vector<std::thread> threads;
        for (int i = 0; i < kCopies; ++i) {
            threads.emplace_back([&, i] {
                // Holds each thread until all eight have arrived, so that the claims overlap as
                // much as possible.
                start.arrive_and_wait();
                copies[i].emplace(SingleInstance::claim(folder_, ":0", 0ms));
            });
        }
        for (auto& thread : threads) thread.join();
        int running = 0;
        // Losing the race must still give a usable result: a copy that threw would end the whole
        // test program from its thread.
        for (const auto& copy : copies) running += copy->isRunningCopy() ? 1 : 0;
        ASSERT_EQ(running, 1) << "round " << round;
    }
}

TEST_F(SingleInstanceTest, AProgramTheRunningCopyStartedDoesNotKeepItsLockAlive) {
    std::optional<SingleInstance> first = SingleInstance::claim(folder_, ":0", 0ms);
    ASSERT_TRUE(first->isRunningCopy());

    // A child that lives until its input closes, holding every descriptor
    // it inherited across exec.
    int input[2], execed[2];
    // Close-on-exec matters here: if cat kept its inherited copy of the write end, it would never
    // see its input close. The copy that dup2 makes as standard input does not carry the flag.
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(execed, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::execlp("cat", "cat", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(input[0]);
    ::close(execed[1]);
    // Until exec, the child holds copies of every descriptor; exec closes
    // the last writer of `execed`.
    char byte;
    // Returns 0 once the child's copy of the write end is gone. Without this wait, the claim below
    // could run while the child still holds the descriptors that exec is meant to close.
    ASSERT_EQ(::read(execed[0], &byte, 1), 0);
    ::close(execed[0]);

    // The child is still alive at this point, so a lock descriptor that outlived exec would make
    // the next claim find the lock taken.
    first.reset();
    const SingleInstance next = SingleInstance::claim(folder_, ":0", 0ms);
    EXPECT_TRUE(next.isRunningCopy());

    ::close(input[1]);
    // Closing the last writer ends cat's input and so cat itself; a status of 127 would mean that
    // exec had failed and the test had shown nothing.
    EXPECT_EQ(exitStatus(child), 0);
}

TEST_F(SingleInstanceTest, ConnectionsFromAnotherUserAreClosedUnread) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can connect as another user";
    SingleInstance running = SingleInstance::claim(folder_, ":0", 0ms);
    ASSERT_TRUE(running.isRunningCopy());
    // The private folder keeps other users out; open it up to reach the
    // check behind it.
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::others_exec);
    // Connecting to a Unix socket needs write permission on its file.
    fs::permissions(running.socketPath(), fs::perms::all);

    const pid_t stranger = ::fork();
    ASSERT_GE(stranger, 0);
    if (stranger == 0) {
        ::alarm(10);
        // The group goes first, because a process that has given up root may no longer change its
        // groups.
        if (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0) ::_exit(2);
        const UniqueFd fd = connectTo(running.socketPath());
        if (!fd) ::_exit(3);
        char byte;
        // End of file: the running copy hung up.
        ::_exit(::read(fd.get(), &byte, 1) == 0 ? 0 : 4);
    }

    // Waits up to ten seconds for the stranger's connection to arrive; accepting earlier would
    // return nothing for the wrong reason.
    pollfd waiting{running.listeningSocket(), POLLIN, 0};
    ASSERT_EQ(::poll(&waiting, 1, 10000), 1) << "the other user's copy never connected";
    EXPECT_FALSE(running.acceptConnection());
    // The child's statuses name the step that failed: 2 changing user, 3 connecting, 4 reading
    // something other than the end.
    EXPECT_EQ(exitStatus(stranger), 0) << "the other user's connection was not closed";

    // The counterpart: a connection from our own user is accepted on the same socket, so the
    // refusal above was about who connected.
    const UniqueFd ours = connectTo(running.socketPath());
    ASSERT_TRUE(ours);
    EXPECT_TRUE(running.acceptConnection());
}

// The display leads a copy started with another runtime folder to the
// running copy's socket; the path is another client's word, so it is taken
// only where a copy of our own listens, and a refusal names it safely.
TEST_F(SingleInstanceTest, ACopyLedByTheDisplayReachesOnlyAnAbsolutePathWhereOurCopyListens) {
    SingleInstance running = SingleInstance::claim(folder_, ":0", 0ms);
    ASSERT_TRUE(running.isRunningCopy());
    {
        // Takes the socket's path itself, where claim takes a folder and a display key.
        const SingleInstance reached = SingleInstance::reach(running.socketPath().string());
        EXPECT_FALSE(reached.isRunningCopy());
        EXPECT_TRUE(reached.connectionToRunningCopy());
        EXPECT_TRUE(running.acceptConnection());
        EXPECT_TRUE(reached.connectAgain()) << "a busy running copy is tried again where the display said";
        EXPECT_TRUE(running.acceptConnection());
    }
    EXPECT_TRUE(fs::is_socket(running.socketPath())) << "a copy that reached it leaves its socket alone";

    // A socket whose copy is gone, and a plain file.
    const fs::path stale = base_ / "stale.sock";
    {
        const UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, stale.c_str(), sizeof address.sun_path - 1);
        // Binding creates the socket file, and since listen is never called, connecting to it is
        // refused.
        ASSERT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    const fs::path plain = base_ / "plain";
    { std::FILE* file = std::fopen(plain.c_str(), "w"); ASSERT_NE(file, nullptr); std::fclose(file); }
    // That is 108 characters. A Unix socket address on Linux has 108 bytes for the path, so none
    // is left for the terminator.
    const std::string tooLong = "/" + std::string(107, 'x');
    const std::string missing = (base_ / "missing.sock").string();
    // As the system words them, in the tests' locale.
    const std::string notFound = std::strerror(ENOENT);
    const std::string refused = std::strerror(ECONNREFUSED);

    // The explicit length of 13 keeps the text after the zero byte, which a plain literal would
    // lose. Control characters appear in messages as their visible symbols, 0x2400 plus the code,
    // so 0x1b becomes U+241B and cannot act on a terminal.
    const std::map<std::string, std::string> refusals{
        {"", "its socket path \"\" is not an absolute path"},
        {"quorvale/instance-:0.sock", "its socket path \"quorvale/instance-:0.sock\" is not an absolute path"},
        {std::string("/run/a\0b.sock", 13), "its socket path \"/run/a\u2400b.sock\" is not a file's path"},
        {tooLong, "its socket path \"" + tooLong + "\" is too long for a Unix socket"},
        {missing, "its socket \"" + missing + "\" cannot be found: " + notFound},
        {"/run/\x1b[2J.sock", "its socket \"/run/\u241b[2J.sock\" cannot be found: " + notFound},
        {plain.string(), "its socket path \"" + plain.string() + "\" names no socket"},
        {stale.string(), "its socket \"" + stale.string() + "\" does not answer (" + refused + ")"},
    };
    for (const auto& [path, says] : refusals) {
        try {
            SingleInstance::reach(path);
            // Unlike FAIL, this does not leave the test, so the remaining paths are still tried.
            ADD_FAILURE() << "reached " << path;
        } catch (const SingleInstanceError& error) {
            EXPECT_EQ(error.what(), says);
        }
    }
}

TEST_F(SingleInstanceTest, ASocketTheDisplayNamesIsNotReachedWhenAnotherUserServesIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can listen as another user";
    const fs::path theirs = base_ / "theirs";
    fs::create_directory(theirs);
    // The child gives up root before it binds, so it needs a folder in which it may create files.
    ASSERT_EQ(::chown(theirs.c_str(), kNobody, kNobody), 0) << std::strerror(errno);
    const fs::path socket = theirs / "instance.sock";

    // The first pipe tells the parent that the child is listening; closing the second tells the
    // child to finish. Each side closes the ends it does not use, or the end of file would not
    // arrive.
    int listening[2], done[2];
    ASSERT_EQ(::pipe2(listening, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(done, O_CLOEXEC), 0);
    const pid_t stranger = ::fork();
    ASSERT_GE(stranger, 0);
    if (stranger == 0) {
        ::alarm(10);
        ::close(listening[0]);
        ::close(done[1]);
        if (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0) ::_exit(2);
        const UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
        if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd.get(), 4) != 0) {
            ::_exit(3);
        }
        const char byte = 1;
        // Written only after listen has succeeded, so the parent cannot try the socket too early.
        if (::write(listening[1], &byte, 1) != 1) ::_exit(4);
        char end;
        // Listens until the test is done with it.
        ::_exit(::read(done[0], &end, 1) == 0 ? 0 : 5);
    }
    ::close(listening[1]);
    ::close(done[0]);
    char byte;
    // A child that dies early closes the last writer, so this reads 0 and fails instead of
    // hanging.
    ASSERT_EQ(::read(listening[0], &byte, 1), 1) << "the other user's copy never listened";
    ::close(listening[0]);

    try {
        // File permissions do not stop root, so the refusal has to come from a check of who serves
        // the socket.
        SingleInstance::reach(socket.string());
        ADD_FAILURE() << "reached another user's socket";
    } catch (const SingleInstanceError& error) {
        EXPECT_EQ(std::string(error.what()), "its socket \"" + socket.string() + "\" is served by another user");
    }
    ::close(done[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(stranger, &status, 0), stranger) << std::strerror(errno);
    // Status 0 means the child listened until the parent closed its pipe, so the refusal was not
    // caused by a server that had already gone.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
}  // namespace quorvale
