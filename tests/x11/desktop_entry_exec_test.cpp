// Tests of reading desktop-entry Exec lines as argument vectors and of telling valid desktop-entry ids.
#include "platform/x11/desktop_entry_exec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quorvale {
namespace {

using Args = std::vector<std::string>;

// Icon, name and location are all empty here, so %i, %c and %k add no argument: "app %i %c %k"
// gives just {"app"}.
const DesktopEntryFields kNoFields{};

// A field code standing alone takes its whole argument with it, while one inside a word leaves the
// rest, so "--file=%f" becomes "--file=". Escapes are undone in two rounds: in the sh row the
// entry holds \\"hi\\", the first round makes that \"hi\" and the quoting round "hi". The first
// round also turns \s into a space before words are split, so "app\sname arg" is three arguments.
// An unclosed quote, or a line with no word left, gives an empty vector.
TEST(DesktopEntryExec, ArgumentVectorsWithoutFieldCodesOrShell) {
    const struct {
        const char* exec;
        Args expected;
    } cases[] = {
        {"gnome-text-editor %U", {"gnome-text-editor"}},
        {"firefox-esr --new-window %u", {"firefox-esr", "--new-window"}},
        {"  kate   -b  %F ", {"kate", "-b"}},
        {"\"/opt/My App/bin/app\" --flag", {"/opt/My App/bin/app", "--flag"}},
        {"sh -c \"echo \\\\\"hi\\\\\" $HOME; rm x\"", {"sh", "-c", "echo \"hi\" $HOME; rm x"}},
        {"app --ratio=100%%", {"app", "--ratio=100%"}},
        {"app --file=%f", {"app", "--file="}},
        {"app %i %c %k", {"app"}},
        {"app %d %D %n %N %v %m", {"app"}},
        {"app\\sname arg", {"app", "name", "arg"}},
        {"app; rm -rf ~", {"app;", "rm", "-rf", "~"}},
        {"\"unterminated", {}},
        {"", {}},
        {"%U", {}},
    };
    for (const auto& c : cases) {
        // The trace names the failing row; EXPECT_EQ lets the later rows run after a failure.
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(desktopEntryExecArguments(c.exec, kNoFields), c.expected);
    }
}

// The target is inserted once, so "viewer %f %u" holds it a single time, and a line without such a
// code gets it at the end. With "--file=%f" it follows "--file=" as an argument of its own. An
// empty line stays empty rather than making the target the program.
TEST(DesktopEntryExec, TheTargetIsOneArgumentWhereTheFirstFileOrAddressCodeWas) {
    const std::string target = "https://alpha.test/a b?x=1;$(rm -rf ~)";
    const struct {
        std::string exec;
        std::vector<std::string> expected;
    } cases[] = {
        {"firefox %u", {"firefox", target}},
        {"editor --new %F --wait", {"editor", "--new", target, "--wait"}},
        {"viewer %f %u", {"viewer", target}},
        {"\"/opt/My App/run\" %i %U", {"/opt/My App/run", target}},
        {"plain --flag", {"plain", "--flag", target}},
        {"x --file=%f", {"x", "--file=", target}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(desktopEntryExecArgumentsOpening(c.exec, kNoFields, target), c.expected);
    }
}

// %i, %c and %k stand for the entry itself; what they stand for is taken as
// it is, never read as quoting or as another field code.
TEST(DesktopEntryExec, IconNameAndLocationCodesExpandToTheEntrysOwnValues) {
    // The name holds quotes, a space and %c, so splitting or expanding it a second time would
    // change the result.
    const DesktopEntryFields fields{"mini.xterm", "Terminal \"X\" 100%c $HOME",
                                    "/usr/share/applications/debian-xterm.desktop"};
    const DesktopEntryFields iconless{"", "Plain", "/opt/plain.desktop"};
    const std::string location = fields.location;
    // %i yields two arguments, and only as a word of its own with an icon set: "--x%i" leaves
    // "--x". Inside quotes %c stays literal, and in "%%c" the pair becomes "%" before the "c" is
    // read.
    const struct {
        const char* exec;
        // A reference, so the entry values must outlive the table.
        const DesktopEntryFields& fields;
        Args expected;
    } cases[] = {
        {"app %i", fields, {"app", "--icon", "mini.xterm"}},
        {"app %i --x", iconless, {"app", "--x"}},
        {"app %c", fields, {"app", fields.name}},
        {"app --title=%c", fields, {"app", "--title=" + fields.name}},
        {"app %k", fields, {"app", location}},
        {"app --entry=%k --rest", fields, {"app", "--entry=" + location, "--rest"}},
        {"app %k", kNoFields, {"app"}},
        {"app %i %c %k %U", fields, {"app", "--icon", "mini.xterm", fields.name, location}},
        {"app --x%i", fields, {"app", "--x"}},
        {"app \"%c\"", fields, {"app", "%c"}},
        {"app %%c", fields, {"app", "%c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(desktopEntryExecArguments(c.exec, c.fields), c.expected);
    }
    EXPECT_EQ(desktopEntryExecArgumentsOpening("viewer %i %f", fields, "/tmp/a b"),
              (Args{"viewer", "--icon", "mini.xterm", "/tmp/a b"}));
}

// Single dots, dashes and underscores pass inside an id, but a leading dot or dash, "..", a slash,
// a space, a newline, ";" or an empty id fails.
TEST(DesktopEntryExec, OnlyDesktopEntryIdsAreValid) {
    const struct {
        const char* id;
        bool valid;
    } cases[] = {
        {"org.gnome.TextEditor", true}, {"firefox-esr", true},       {"kde4-dolphin", true},
        {"my_app.desktop", true},       {"", false},                 {"../../bin/sh", false},
        {"/usr/bin/xterm", false},      {"a/b", false},              {"org..evil", false},
        {".hidden", false},             {"-option", false},          {"app name", false},
        {"app;rm", false},              {"app\nname", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(isValidDesktopEntryId(c.id), c.valid);
    }
}

}  // namespace
}  // namespace quorvale
