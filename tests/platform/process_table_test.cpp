// Tests of reading processes from a folder laid out as /proc: names, children, job groups and the terminal's modes.
#include "platform/process_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/scratch_folder.h"

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using ::testing::UnorderedElementsAre;

// A folder laid out as /proc, with the processes a test writes into it.
struct FakeProc {
    fs::path folder(pid_t pid) const { return scratch.path() / std::to_string(pid); }
    // `terminal`: the controlling terminal's device in the kernel's own
    // encoding, 0 for none; `foreground`: its foreground group, -1 for none.
    void addProcess(pid_t pid, const std::string& name, pid_t parent, pid_t group, long long terminal = 0,
                    pid_t foreground = -1) {
        fs::create_directories(folder(pid));
        // Numbers as the kernel writes them, whatever the test's locale.
        const auto n = [](long long value) { return std::to_string(value); };
        std::ofstream(folder(pid) / "stat") << n(pid) + " (" + name + ") S " + n(parent) + ' ' + n(group) + ' ' +
                                                   n(group) + ' ' + n(terminal) + ' ' + n(foreground) +
                                                   " 4194560 1106 0 0 0 1 0 0 0 20 0 1 0 2441 8957952 1322\n";
        std::ofstream(folder(pid) / "comm") << name << '\n';
    }
    // What the kernel lists as the children that thread `thread` of the process started.
    void listChildren(pid_t pid, pid_t thread, const std::string& children) {
        fs::create_directories(folder(pid) / "task" / std::to_string(thread));
        std::ofstream(folder(pid) / "task" / std::to_string(thread) / "children") << children;
    }
    // What the process's descriptor `fd` is open on.
    void setDescriptor(pid_t pid, int fd, const fs::path& target) {
        fs::create_directories(folder(pid) / "fd");
        fs::create_symlink(target, folder(pid) / "fd" / std::to_string(fd));
    }

    testing::ScratchFolder scratch;
    ProcProcessTable table{scratch.path().string()};
};

// The device number as /proc/<pid>/stat writes it.
long long kernelDeviceNumber(dev_t device) {
    const auto majorNumber = static_cast<long long>(major(device));
    const auto minorNumber = static_cast<long long>(minor(device));
    return (minorNumber & 0xFF) | (majorNumber << 8) | ((minorNumber & ~0xFFLL) << 12);
}

TEST(ProcProcessTable, StatusReadsTheNameWhateverItHoldsAndTheForegroundGroupOfItsTerminal) {
    FakeProc proc;
    proc.addProcess(200, "bash", 100, 200, 34816, 200);
    proc.addProcess(201, "sleep", 200, 201, 34816, 201);
    // A name may hold parentheses and blanks: the fields start after the last ")".
    proc.addProcess(300, "a) (b c)", 1, 300);
    EXPECT_EQ(proc.table.status(200), (ProcessStatus{"bash", 200, 200}));
    EXPECT_EQ(proc.table.status(201), (ProcessStatus{"sleep", 201, 201}));
    EXPECT_EQ(proc.table.status(300), (ProcessStatus{"a) (b c)", 300, -1}));
    EXPECT_EQ(proc.table.status(400), std::nullopt);
    std::ofstream(proc.folder(300) / "stat") << "300 (cut";
    EXPECT_EQ(proc.table.status(300), std::nullopt);
}

TEST(ProcProcessTable, ChildrenAreThoseOfEveryThreadOrThoseThatNameTheParentWhereTheKernelListsNone) {
    FakeProc proc;
    proc.addProcess(100, "gnome-terminal-", 1, 100);
    proc.listChildren(100, 100, "200 201 ");
    proc.listChildren(100, 104, "202 ");
    proc.listChildren(100, 105, "");
    EXPECT_THAT(proc.table.children(100), UnorderedElementsAre(200, 201, 202));

    // A kernel without the lists (CONFIG_PROC_CHILDREN off).
    proc.addProcess(500, "xterm", 1, 500);
    fs::create_directories(proc.folder(500) / "task" / "500");
    proc.addProcess(501, "zsh", 500, 501);
    proc.addProcess(502, "sleep", 501, 502);
    proc.addProcess(503, "tcsh", 500, 503);
    EXPECT_THAT(proc.table.children(500), UnorderedElementsAre(501, 503));
    EXPECT_THAT(proc.table.children(600), ::testing::IsEmpty());
}

TEST(ProcProcessTable, TerminalModesAreReadFromTheControllingTerminalAlone) {
    struct Case {
        const char* what;
        tcflag_t localModes;
        cc_t lineKill;
        std::optional<TerminalModes> modes;
    };
    const Case cases[] = {
        {"a line editor's", ISIG | ECHO, 0x15, TerminalModes{false, 0x15}},
        {"the kernel's editing with Ctrl+X to erase", ICANON | ISIG | ECHO, 0x18, TerminalModes{true, 0x18}},
        {"the kernel's editing with no line-kill character", ICANON | ISIG | ECHO, _POSIX_VDISABLE,
         TerminalModes{true, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        termios modes{};
        modes.c_iflag = ICRNL;
        modes.c_oflag = OPOST | ONLCR;
        modes.c_cflag = CS8 | CREAD;
        modes.c_lflag = c.localModes;
        modes.c_cc[VKILL] = c.lineKill;
        modes.c_cc[VMIN] = 1;
        int master = -1;
        int slave = -1;
        char name[256] = {};
        ASSERT_EQ(::openpty(&master, &slave, name, &modes, nullptr), 0);
        struct stat info {};
        ASSERT_EQ(::fstat(slave, &info), 0);
        FakeProc proc;
        proc.addProcess(200, "dash", 100, 200, kernelDeviceNumber(info.st_rdev), 200);
        proc.setDescriptor(200, 0, name);
        EXPECT_EQ(proc.table.terminalModes(200), c.modes);
        // tcsh keeps its terminal on a descriptor of its own.
        proc.addProcess(201, "tcsh", 100, 201, kernelDeviceNumber(info.st_rdev), 201);
        proc.setDescriptor(201, 0, "/dev/null");
        proc.setDescriptor(201, 17, name);
        EXPECT_EQ(proc.table.terminalModes(201), c.modes);
        // Another device, a terminal too, is never opened: only the
        // controlling terminal is.
        int otherMaster = -1;
        int otherSlave = -1;
        char otherName[256] = {};
        ASSERT_EQ(::openpty(&otherMaster, &otherSlave, otherName, &modes, nullptr), 0);
        proc.addProcess(202, "dash", 100, 202, kernelDeviceNumber(info.st_rdev), 202);
        proc.setDescriptor(202, 0, otherName);
        EXPECT_EQ(proc.table.terminalModes(202), std::nullopt);
        ::close(otherSlave);
        ::close(otherMaster);
        // Nor is anything of a process without a controlling terminal.
        proc.addProcess(203, "dash", 100, 203);
        proc.setDescriptor(203, 0, name);
        EXPECT_EQ(proc.table.terminalModes(203), std::nullopt);
        EXPECT_EQ(proc.table.terminalModes(204), std::nullopt);
        ::close(slave);
        ::close(master);
    }
}

}  // namespace
}  // namespace quorvale
