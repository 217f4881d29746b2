// Which deeplinks of a workspace an import preview counts as terminal commands.
#include <gtest/gtest.h>

#include "deeplinks/deeplink_entries.h"

namespace quorvale {
namespace {

TEST(TerminalDeeplinkCommandsTest, CommandsAreWhatTheTerminalWouldRun) {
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
        {"com.example.Editor|0", "npm test", false},
        {"xterm|0", "make", true},
        {"xterm|0", "cd ~/src", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isTerminalCommandDeeplink(c.key, c.text), c.command) << c.key << " -> '" << c.text << "'";
    }
}

}  // namespace
}  // namespace quorvale
