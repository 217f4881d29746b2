// Tests of deeplink entries and kinds: parsing and ordering the stored map, classifying texts, hints, site labels and log forms.
#include "deeplinks/deeplink_entries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quorvale {
namespace {

using KindCase = DeeplinkKind::Case;

TEST(DeeplinkEntries, AreOrderedByKeyTextAndDropUnusablePairs) {
    // Keys are compared as text, not by their number: com.x|10 comes before com.x|2 because '1'
    // sorts below '2'. The pair for com.y is dropped because its value is blank.
    const auto entries = deeplinkEntries({{"com.x|2", "b"}, {"com.x|10", "a"}, {"com.a|0", "c"}, {"com.y|1", " \t "}});
    std::vector<std::string> keys;
    for (const auto& entry : entries) keys.push_back(entry.key);
    EXPECT_THAT(keys, ::testing::ElementsAre("com.a|0", "com.x|10", "com.x|2"));
}

TEST(DeeplinkEntries, ParseKeysAndTrimValues) {
    // A key is an id, one bar and a signed 64-bit index. The index may carry a sign or leading
    // zeros, and the entry keeps the key as written: com.x|+2 keeps its plus while its index is 2.
    // The smallest 64-bit number parses, one above the largest is refused and not wrapped, and so
    // are a second bar, a space before the digits and a sign alone. An empty id is allowed.
    const struct {
        std::string key;
        // Trimming takes spaces, the ideographic and the no-break space among them, but leaves a
        // line break at the end in place, as the ls row shows.
        std::string value;
        std::optional<DeeplinkEntry> expected;
    } cases[] = {
        {"com.x|1", "  /tmp  ", DeeplinkEntry{"com.x|1", "com.x", 1, "/tmp"}},
        {"com.x|1", "ls\n", DeeplinkEntry{"com.x|1", "com.x", 1, "ls\n"}},
        {"com.x|1", "\u3000/tmp\u00A0", DeeplinkEntry{"com.x|1", "com.x", 1, "/tmp"}},
        {"com.x|+2", "v", DeeplinkEntry{"com.x|+2", "com.x", 2, "v"}},
        {"com.x|02", "v", DeeplinkEntry{"com.x|02", "com.x", 2, "v"}},
        {"com.x|-1", "v", DeeplinkEntry{"com.x|-1", "com.x", -1, "v"}},
        {"|3", "v", DeeplinkEntry{"|3", "", 3, "v"}},
        {"com.x|-9223372036854775808", "v", DeeplinkEntry{"com.x|-9223372036854775808", "com.x", INT64_MIN, "v"}},
        {"com.x|9223372036854775808", "v", std::nullopt},
        {"com.x", "v", std::nullopt},
        {"com.x|", "v", std::nullopt},
        {"com.x|a", "v", std::nullopt},
        {"com.x|1|2", "v", std::nullopt},
        {"com.x| 1", "v", std::nullopt},
        {"com.x|+", "v", std::nullopt},
        {"com.x|1", "   ", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseDeeplinkEntry(c.key, c.value), c.expected) << c.key << " = '" << c.value << "'";
    }
}

TEST(DeeplinkEntries, TerminalsMatchWholeIdsOrDottedVariants) {
    for (const char* id : {"com.apple.Terminal", "com.apple.Terminal.beta", "com.googlecode.iterm2.nightly", "xterm",
                           "org.gnome.Terminal", "org.kde.konsole", "xfce4-terminal", "org.wezfurlong.wezterm"}) {
        EXPECT_TRUE(isTerminalBundleID(id)) << id;
    }
    // A longer name without a dot, another case or an empty id makes no terminal.
    for (const char* id : {"com.apple.TerminalX", "com.apple.terminal", "xterminal", "org.gnome.TerminalX", ""}) {
        EXPECT_FALSE(isTerminalBundleID(id)) << id;
    }
}

TEST(DeeplinkEntries, TerminalTextWithControlCharactersOtherThanTabsAndLineBreaksIsRefused) {
    // The check goes by code points, not bytes: the snowman U+2603 is E2 98 83 in UTF-8, and its
    // last two bytes lie between 80 and 9F, the range in which the code points U+0085 and U+009B
    // are refused. Tab, carriage return and line feed pass.
    const struct {
        // The row with U+0000 has to give its length, or the string would end at the zero and hold
        // just the a.
        std::string text;
        std::optional<std::string> character;  // none: typed
    } cases[] = {
        {"make test", std::nullopt},
        {"printf 'a\tb'", std::nullopt},
        {"cd ~/app\r\nnpm start\n", std::nullopt},
        {"echo caf\u00E9 \u2603", std::nullopt},
        {"echo \x1b[31mred", "U+001B"},
        {"ring\x07", "U+0007"},
        {"sleep 9\x03", "U+0003"},
        {std::string("a\0b", 3), "U+0000"},
        {"a\x7f", "U+007F"},
        {"a\u0085b", "U+0085"},
        {"a\u009Bb", "U+009B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto refusal = terminalTextRefusal(c.text);
        if (!c.character) {
            EXPECT_EQ(refusal, std::nullopt);
            continue;
        }
        EXPECT_EQ(refusal, "the command holds the control character " + *c.character +
                               ", and control characters other than tabs and line breaks are never typed into a "
                               "terminal");
    }
}

TEST(DeeplinkEntries, ClassifyByApplicationAndText) {
    // For a terminal, a text that starts with ~ or /, or is cd with one plain argument, names a
    // folder; operators such as && and ; or a further line make it a command. Quotes stay in the
    // payload: cd '/a b' yields '/a b' with them. The word cd must be lower case and have an
    // argument.
    const struct {
        std::string text;
        // The caller decides this, and it outranks the form of the text: a web address is a
        // command for xterm and a page for firefox.
        bool terminal;
        std::string bundleID;
        // None when the text is neither path nor address: alpha.test/x has no scheme, so even a
        // browser gets nothing. An upper-case HTTPS is still an address, but of the application
        // kind and not the browser kind.
        std::optional<KindCase> kind;
        std::string payload;
    } cases[] = {
        {"~/src", true, "xterm", KindCase::terminalCwd, "~/src"},
        {"/tmp", true, "xterm", KindCase::terminalCwd, "/tmp"},
        {"cd   ~/src  ", true, "xterm", KindCase::terminalCwd, "~/src"},
        {"cd '/a b'", true, "xterm", KindCase::terminalCwd, "'/a b'"},
        {"cd ~/src && make", true, "xterm", KindCase::terminalCommand, "cd ~/src && make"},
        {"cd a;b", true, "xterm", KindCase::terminalCommand, "cd a;b"},
        {"cd", true, "xterm", KindCase::terminalCommand, "cd"},
        {"CD /x", true, "xterm", KindCase::terminalCommand, "CD /x"},
        // Lines after the first are commands: such a text is no folder.
        {"cd ~/app\nnpm start", true, "xterm", KindCase::terminalCommand, "cd ~/app\nnpm start"},
        {"/tmp\r\nls", true, "xterm", KindCase::terminalCommand, "/tmp\r\nls"},
        {"cd ~/src\r\n", true, "xterm", KindCase::terminalCwd, "~/src"},
        {"/tmp\n", true, "xterm", KindCase::terminalCwd, "/tmp"},
        {"https://alpha.test/", true, "xterm", KindCase::terminalCommand, "https://alpha.test/"},
        {"~/notes.txt", false, "org.gnome.TextEditor", KindCase::filePath, "~/notes.txt"},
        {"https://alpha.test/x", false, "firefox", KindCase::browserURL, "https://alpha.test/x"},
        {"https://app.slack.test/x", false, "com.tinyspeck.slackmacgap", KindCase::appURL, "https://app.slack.test/x"},
        {"https://app.slack.test/x", false, "com.slack.Slack", KindCase::appURL, "https://app.slack.test/x"},
        {"HTTPS://alpha.test/", false, "firefox", KindCase::appURL, "HTTPS://alpha.test/"},
        {"file:///tmp/a", false, "org.gnome.Nautilus", KindCase::appURL, "file:///tmp/a"},
        {"vscode://file/home/me", false, "code", KindCase::appURL, "vscode://file/home/me"},
        {"discord://-/channels/1", false, "com.hnc.Discord", KindCase::appURL, "discord://-/channels/1"},
        {"alpha", false, "firefox", std::nullopt, ""},
        {"alpha.test/x", false, "firefox", std::nullopt, ""},
        {"   ", false, "firefox", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const auto kind = classifyDeeplink(c.text, c.terminal, c.bundleID);
        // ASSERT and not EXPECT, since the lines below read both optionals.
        ASSERT_EQ(kind.has_value(), c.kind.has_value()) << c.text;
        if (!kind) continue;
        EXPECT_EQ(kind->kind, *c.kind) << c.text;
        EXPECT_EQ(kind->payload, c.payload) << c.text;
        EXPECT_EQ(kind->url.has_value(), *c.kind == KindCase::browserURL || *c.kind == KindCase::appURL) << c.text;
    }
}

TEST(DeeplinkEntries, ChatWebLinksBecomeTheirOwnScheme) {
    // Just the path survives the change: user, password, host, port, query and fragment go, so the
    // row without a path becomes the bare scheme with its dash. The id must match whole, which
    // leaves Discordx alone, and a text already in the scheme stays as it is.
    const struct {
        std::string bundleID;
        std::string raw;
        std::string expected;
    } cases[] = {
        {"com.hnc.Discord", "https://chat.test/channels/111/222?x=1#f", "discord://-/channels/111/222"},
        {"com.hnc.Discord", "http://u:p@chat.test:80", "discord://-"},
        {"discord", "https://chat.test/channels/1", "discord://-/channels/1"},
        {"com.hnc.Discord", "discord://-/channels/1", "discord://-/channels/1"},
        {"com.hnc.Discordx", "https://chat.test/channels/1", "https://chat.test/channels/1"},
        {"firefox", "https://chat.test/channels/1", "https://chat.test/channels/1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ((DeeplinkEntry{c.bundleID + "|0", c.bundleID, 0, c.raw}.normalizeDeeplinkScheme()), c.expected)
            << c.raw;
    }
}

TEST(DeeplinkEntries, SiteLabelsAndInternalHosts) {
    // The label is normally the part before the last. A co or com there is passed over when the
    // last part has two letters: alpha.co.xy gives alpha, but alpha.co.test gives co. A numeric
    // host gets no special treatment and yields its third number.
    const std::pair<const char*, const char*> labels[] = {
        {"alpha.test", "alpha"}, {"docs.alpha.test", "alpha"}, {"alpha.co.xy", "alpha"}, {"alpha.com.xy", "alpha"},
        {"alpha.beta.xy", "beta"}, {"alpha.co.test", "co"},    {"localhost", "localhost"}, {"192.168.1.10", "1"},
    };
    for (const auto& [host, label] : labels) EXPECT_EQ(hostSiteLabel(host), label) << host;
    // The range that begins with 10 is matched as text, which is why 10.alpha.test counts as
    // internal.
    for (const char* host : {"localhost", "127.0.0.1", "0.0.0.0", "10.0.0.5", "10.alpha.test", "192.168.1.1"}) {
        EXPECT_TRUE(isInternalHost(host)) << host;
    }
    // Matching is case-sensitive, and further loopback or private ranges are not recognised.
    for (const char* host : {"100.64.0.1", "172.16.0.1", "127.0.0.2", "LOCALHOST"}) EXPECT_FALSE(isInternalHost(host));
}

TEST(DeeplinkEntries, LogFormDropsQueryAndFragment) {
    EXPECT_EQ(loggableDeeplink("https://meet.test/j/123?pwd=secret#x"), "https://meet.test/j/123");
    EXPECT_EQ(loggableDeeplink("zoommtg://meet.test/join?confno=1&pwd=s"), "zoommtg://meet.test/join");
    EXPECT_EQ(loggableDeeplink("https://alpha.test/a#token=t"), "https://alpha.test/a");
    EXPECT_EQ(loggableDeeplink("npm run dev"), "npm run dev");
}

// An address that is not well formed carries its secret all the same.
TEST(DeeplinkEntries, LogFormCutsEveryTextThatStartsWithASchemeWellFormedOrNot) {
    // The cut needs no valid address, just a scheme at the start: a letter first, then a colon,
    // with no slashes needed, as mailto shows. White space before it is passed over but kept in
    // the output. In echo a:b?secret a space comes before the colon, so there is no scheme and
    // nothing is cut.
    const std::pair<const char*, const char*> cases[] = {
        {"https://meet.test/j/1?pwd=secret\n", "https://meet.test/j/1"},
        {"https://meet.test/j/1?pwd=se|cret", "https://meet.test/j/1"},
        {"https://meet.test/j/1?q={secret}", "https://meet.test/j/1"},
        {"https://meet.test/j/1?pwd=%2", "https://meet.test/j/1"},
        {"slack://open#token=%zz", "slack://open"},
        {"https://meet.test/a b#secret", "https://meet.test/a b"},
        {" \thttps://meet.test/j/1?pwd=secret ", " \thttps://meet.test/j/1"},
        {"mailto:me@alpha.test?subject=secret", "mailto:me@alpha.test"},
        // No scheme: left as it is.
        {"echo a:b?secret", "echo a:b?secret"},
        {"1http://x?y", "1http://x?y"},
        {":x?y", ":x?y"},
        {"~/Projects/a?b#c", "~/Projects/a?b#c"},
        {"", ""},
    };
    for (const auto& [text, logged] : cases) EXPECT_EQ(loggableDeeplink(text), logged) << text;
}

}  // namespace
}  // namespace quorvale
