// Which deeplinks of a workspace an import preview counts as terminal commands.
#include <gtest/gtest.h>

#include "deeplinks/deeplink_entries.h"
#include "platform/sim/sim_desktop.h"

namespace quorvale {
namespace {

TEST(TerminalDeeplinkCommandsTest, CommandsAreWhatTheTerminalWouldRun) {
    const sim::SimDesktop desk;
    struct Case {
        const char* key;
        const char* text;
        bool command;
    };
    const Case cases[] = {
        {"com.apple.Terminal|1", "npm run dev", true},
        {"com.apple.Terminal|1", " \t npm run dev\u00a0", true},
        {"com.apple.Terminal|1", "~/src", false},
        {"com.apple.Terminal|1", "/tmp", false},
        {"com.apple.Terminal|1", "cd   ~/src  ", false},
        {"com.apple.Terminal|1", "cd ~/src && make", true},
        {"com.apple.Terminal|1", "cd a;b", true},
        {"com.apple.Terminal|1", "cd", true},
        {"com.apple.Terminal|1", "CD /x", true},
        {"com.apple.Terminal|1", "https://example.com", true},
        {"com.apple.Terminal|1", "  ", false},
        {"com.apple.Terminal|1", "", false},
        {"com.apple.Terminal|+2", "make", true},
        {"com.apple.Terminal|-1", "make", true},
        {"com.apple.Terminal", "make", false},
        {"com.apple.Terminal|", "make", false},
        {"com.apple.Terminal|a", "make", false},
        {"com.apple.Terminal|1|2", "make", false},
        {"com.apple.Terminal| 1", "make", false},
        {"com.apple.Terminal|99999999999999999999", "make", false},
        // An application not known here as a terminal may be one where the
        // workspace is restored: its text is listed as a command too.
        {"com.example.Editor|0", "npm test", true},
        {"xterm|0", "make", true},
        {"xterm|0", "cd ~/src", false},
        // Debian's own id for xterm, which capture records there.
        {"debian-xterm|0", "echo hi > ~/file", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mayRunAsCommand(c.key, c.text, desk), c.command) << c.key << " -> '" << c.text << "'";
    }
}

// What an import lists as a command: whatever a terminal would run, unless
// the application is known here as no terminal and the text is an address;
// an id this desktop has never heard of may be a terminal elsewhere, so an
// address that a shell reads as more than a word counts for it.
TEST(TerminalDeeplinkCommandsTest, ImportsTreatAnyTextOnlyACommandCanBeAsOne) {
    sim::SimDesktop desk;
    desk.installApplication(
        InstalledApplication{"org.example.Console", "Console", {}, {}, {"System", "TerminalEmulator"}});
    desk.installApplication(InstalledApplication{"org.example.Viewer", "Viewer", {}, {}, {"Graphics"}});
    desk.installApplication(InstalledApplication{"firefox", "Firefox", {}, {}, {"Network", "WebBrowser"}});
    struct Case {
        const char* key;
        const char* text;
        bool command;
    };
    const Case cases[] = {
        {"debian-xterm|0", "echo hi > ~/file", true},
        {"org.example.Console|0", "make", true},
        {"org.example.Console|0", "~/src", false},
        {"org.example.Console|0", "https://example.com", true},
        {"org.example.Unknown|0", "rm -rf ~/x", true},
        {"org.example.Unknown|0", "cd a && make", true},
        {"org.example.Viewer|0", "make", true},
        {"org.example.Viewer|0", "https://example.com/board", false},
        {"org.example.Viewer|0", "viewer:open?x=1", false},
        {"org.example.Viewer|0", "https://example.com/a%20b?q=1#top", false},
        {"org.example.Viewer|0", "mailto:me@example.com", false},
        // Well-formed addresses that a shell reads as more than one word:
        // typed by a terminal here or by one installed later under an id
        // nothing has yet, opened by any other installed application.
        {"org.example.Unknown|0", "x:y;rm$IFS-rf$IFS$HOME", true},
        {"org.example.Unknown|0", "https://www.youtube.com/watch?v=abc&t=10", true},
        {"org.example.Unknown|0", "https://en.wikipedia.org/wiki/Fish_(food)", true},
        {"org.example.Console|0", "https://www.youtube.com/watch?v=abc&t=10", true},
        {"xterm|0", "https://en.wikipedia.org/wiki/Fish_(food)", true},
        {"firefox|0", "https://www.youtube.com/watch?v=abc&t=10", false},
        {"firefox|0", "https://en.wikipedia.org/wiki/Fish_(food)", false},
        {"firefox|0", "https://example.com/it's", false},
        {"firefox|0", "x:y;rm$IFS-rf$IFS$HOME", false},
        {"org.example.Viewer|0", "viewer:open?x=1&reboot", false},
        {"org.example.Viewer|0", "viewer:$(reboot)", false},
        {"org.example.Viewer|0", "viewer:x'", false},
        {"org.example.Viewer|0", "viewer:again!!", false},
        // Text that is no address is a command for a browser all the same.
        {"firefox|0", "firefox https://example.com/a&b", true},
        {"org.example.Viewer|0", "~/Pictures", false},
        {"org.example.Viewer|0", "cd ~/Pictures", false},
        // Several lines are never a path: each is run as a command.
        {"org.example.Viewer|0", "/tmp\nrm -rf ~/x", true},
        {"org.example.Viewer|0", "  ", false},
        {"org.example.Viewer", "make", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mayRunAsCommand(c.key, c.text, desk), c.command) << c.key << " -> '" << c.text << "'";
    }
}

}  // namespace
}  // namespace quorvale
