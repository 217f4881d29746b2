// Tests of the session marker: where a command line's last command begins, its executable, and the tagged line.
#include "deeplinks/session_marker.h"

#include <gtest/gtest.h>

namespace quorvale {
namespace {

// Pins how a command line is marked with a session id: the text up to the last unquoted separator
// stays as it is, and the marker goes to the command after it. lastCommandStart gives that
// position, sessionTaggedCommand writes the marker in the form the shell family reads, and
// sessionExecutable names the program of the last command. A line whose last command is empty or
// names no program comes back unchanged, with an empty executable.
TEST(SessionMarker, TagsTheLastCommandOfALine) {
    const std::string m = "QUORVALE_SESSION_ID=1A2B3C4D_0 ";
    // Assignments and the words command, time and nohup are passed over to find the executable,
    // and its folder is dropped: the A1=x line gives srv, with the marker before A1=x. 1A=b starts
    // with a digit, so it counts as the program. A single & does not separate, so "sleep 5 & echo
    // hi" is tagged at sleep.
    const struct {
        std::string line;
        std::string tagged;
        std::string executable;
    } cases[] = {
        {"npm run dev", m + "npm run dev", "npm"},
        {"cd ~/app && npm start", "cd ~/app && " + m + "npm start", "npm"},
        {"cd ~/app; NODE_ENV=dev nohup node server.js", "cd ~/app; " + m + "NODE_ENV=dev nohup node server.js", "node"},
        {"tail -f log | grep error", "tail -f log | " + m + "grep error", "grep"},
        {"ls ||   top", "ls ||   " + m + "top", "top"},
        {"make |& tee log", "make |& " + m + "tee log", "tee"},
        {"make 2>&1", m + "make 2>&1", "make"},
        {"sleep 5 & echo hi", m + "sleep 5 & echo hi", "sleep"},
        {"echo 'a;b' && ls", "echo 'a;b' && " + m + "ls", "ls"},
        {"a\\;b", m + "a\\;b", "a\\;b"},
        {"echo \"open && ls", m + "echo \"open && ls", "echo"},
        {"git pull;;make", "git pull;;" + m + "make", "make"},
        {"/usr/local/bin/redis-server --port 6380", m + "/usr/local/bin/redis-server --port 6380", "redis-server"},
        {"A1=x _B=y command time nohup ./bin/srv", m + "A1=x _B=y command time nohup ./bin/srv", "srv"},
        {"1A=b go", m + "1A=b go", "1A=b"},
        {"echo a\nls", "echo a\n" + m + "ls", "ls"},
        {"cd ~/app\nnpm start\n", "cd ~/app\nnpm start\n", ""},
        {"echo 'a\nb' && top", "echo 'a\nb' && " + m + "top", "top"},
        {"echo 'it\\'s'", m + "echo 'it\\'s'", "echo"},
        {"ls;", "ls;", ""},
        {"x && ", "x && ", ""},
        {"FOO=1", "FOO=1", ""},
        {"time", "time", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sessionTaggedCommand(c.line, "1A2B3C4D_0", ShellFamily::bourne), c.tagged) << c.line;
        EXPECT_EQ(sessionExecutable(c.line), c.executable) << c.line;
    }
}

// fish takes the assignment as the sh family does; the csh family has none,
// and runs the last command in a subshell that sets the marker first,
// unless it is a builtin that must act on the shell itself.
TEST(SessionMarker, EachShellFamilyGetsTheMarkerInAFormItReads) {
    // In the csh form a cd before && stays outside the parentheses, so it still moves the shell
    // itself, while a trailing & stays inside with its command.
    const struct {
        ShellFamily family;
        std::string line;
        std::string tagged;
    } cases[] = {
        {ShellFamily::fish, "cd ~/app && npm start", "cd ~/app && QUORVALE_SESSION_ID=1A2B3C4D_0 npm start"},
        {ShellFamily::csh, "npm run dev", "(setenv QUORVALE_SESSION_ID 1A2B3C4D_0; npm run dev)"},
        {ShellFamily::csh, "cd ~/app && npm start", "cd ~/app && (setenv QUORVALE_SESSION_ID 1A2B3C4D_0; npm start)"},
        {ShellFamily::csh, "make |& tee log", "make |& (setenv QUORVALE_SESSION_ID 1A2B3C4D_0; tee log)"},
        {ShellFamily::csh, "echo a\nserver &", "echo a\n(setenv QUORVALE_SESSION_ID 1A2B3C4D_0; server &)"},
        {ShellFamily::csh, "time make", "(setenv QUORVALE_SESSION_ID 1A2B3C4D_0; time make)"},
        {ShellFamily::csh, "make && cd out", "make && cd out"},
        {ShellFamily::csh, "setenv PATH /opt/bin", "setenv PATH /opt/bin"},
        {ShellFamily::csh, "exec htop", "exec htop"},
        {ShellFamily::csh, "ls;", "ls;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sessionTaggedCommand(c.line, "1A2B3C4D_0", c.family), c.tagged) << c.line;
    }
}

TEST(SessionMarker, LastCommandStartsAfterTheLastSeparatorAndItsBlanks) {
    EXPECT_EQ(lastCommandStart(""), 0u);
    // The | is at offset 2, and the space and tab at 3 and 4 are skipped, which gives 5.
    EXPECT_EQ(lastCommandStart("a | \tb"), 5u);
    // Nothing follows the separator, so the result is the line's length.
    EXPECT_EQ(lastCommandStart("a ;"), 3u);
    EXPECT_EQ(lastCommandStart("echo \"a;b\""), 0u);
    // Words split at blanks even inside quotes, and the quotes are kept.
    EXPECT_EQ(splitShellWords("  a\t 'b c'  "), (std::vector<std::string>{"a", "'b", "c'"}));
}

}  // namespace
}  // namespace quorvale
