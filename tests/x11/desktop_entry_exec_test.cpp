// Tests of reading desktop-entry Exec lines as argument vectors and of telling valid desktop-entry ids.
#include "platform/x11/desktop_entry_exec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quorvale {
namespace {

using Args = std::vector<std::string>;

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
        {"app\\sname arg", {"app", "name", "arg"}},
        {"app; rm -rf ~", {"app;", "rm", "-rf", "~"}},
        {"\"unterminated", {}},
        {"", {}},
        {"%U", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(desktopEntryExecArguments(c.exec), c.expected);
    }
}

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
        EXPECT_EQ(desktopEntryExecArgumentsOpening(c.exec, target), c.expected);
    }
}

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
