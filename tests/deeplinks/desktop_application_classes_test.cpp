// Tests of the Linux ids of the known applications' deeplink rows and of the classes the desktop's installed entries give.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "deeplinks/app_deeplink_profile.h"
#include "platform/sim/sim_desktop.h"

namespace quorvale {
namespace {

// Pins which deeplink profile an application id gets on Linux, and how an application's class
// settles its link, icon and path handling. Rows are looked up with a default
// KnownApplicationClasses, so no desktop takes part there. The later tests use a fixture that
// installs entries in a simulated desktop and asks a DesktopApplicationClasses about them. That
// object is checked directly first, then passed to the profile lookup and the deeplink_field
// functions, whose answers must agree with it.
TEST(LinuxDeeplinkProfiles, LinuxIdsShareTheirApplicationsRows) {
    const KnownApplicationClasses classes;
    const struct {
        std::string id;
        std::string scheme;
        std::string placeholder;
        std::vector<std::string> extra;
    } cases[] = {
        {"code", "vscode://file/", "vscode://file//home/me/Projects/myapp", {}},
        {"com.visualstudio.code", "vscode://file/", "vscode://file//home/me/Projects/myapp", {}},
        {"code-oss", "vscode://file/", "vscode://file//home/me/Projects/myapp", {}},
        {"cursor", "cursor://file/", "cursor://file//home/me/Projects/myapp", {}},
        {"sublime_text", "", "/home/me/Projects/myapp", {}},
        // Also matches the "com.sublimetext" row by its "." rule: the Linux row wins.
        {"com.sublimetext.three", "", "/home/me/Projects/myapp", {}},
        {"io.github.shiftey.Desktop", "", "~/Projects/myrepo", {}},
        {"com.slack.Slack", "slack://", "https://myteam.slack.com/... or slack://channel?id=...", {"https://"}},
        {"slack", "slack://", "https://myteam.slack.com/... or slack://channel?id=...", {"https://"}},
        {"com.discordapp.Discord", "discord://", "https://discord.com/channels/... or discord://...",
         {"https://discord.com/"}},
        {"discord", "discord://", "https://discord.com/channels/... or discord://...", {"https://discord.com/"}},
        {"us.zoom.Zoom", "zoommtg://", "https://zoom.us/j/... or zoommtg://zoom.us/join?confno=...", {"https://"}},
        {"Zoom", "zoommtg://", "https://zoom.us/j/... or zoommtg://zoom.us/join?confno=...", {"https://"}},
        {"obsidian", "obsidian://", "obsidian://open?vault=MyVault&file=note", {}},
        // The Flatpak id reaches the common row through the "." rule.
        {"md.obsidian.Obsidian", "obsidian://", "obsidian://open?vault=MyVault&file=note", {}},
    };
    for (const auto& c : cases) {
        const auto profile = AppDeeplinkProfile::forBundleID(c.id, classes);
        // Ends the test at the first id without a row, since the next line dereferences the
        // optional.
        ASSERT_TRUE(profile) << c.id;
        EXPECT_EQ(*profile, (AppDeeplinkProfile{c.scheme, c.placeholder, c.extra})) << c.id;
    }
    // A row's id followed by anything but "." is another application.
    EXPECT_FALSE(AppDeeplinkProfile::forBundleID("codeblocks", classes));
    // The table above finds "Zoom" with a capital, so this lookup also shows that ids are compared
    // with their case.
    EXPECT_FALSE(AppDeeplinkProfile::forBundleID("zoom", classes));
}

TEST(LinuxDeeplinkProfiles, LinuxSlackTakesItsWebAddresses) {
    const KnownApplicationClasses classes;
    const auto slack = *AppDeeplinkProfile::forBundleID("com.slack.Slack", classes);
    EXPECT_TRUE(AppDeeplinkProfile::acceptsValue("https://myteam.slack.com/archives/C1", slack.schemePrefix,
                                                 slack.extraPrefixes));
    // A prefix alone is refused: something must follow it.
    EXPECT_FALSE(AppDeeplinkProfile::acceptsValue("https://", slack.schemePrefix, slack.extraPrefixes));
    const auto discord = *AppDeeplinkProfile::forBundleID("discord", classes);
    EXPECT_FALSE(AppDeeplinkProfile::acceptsValue("https://other.test/c", discord.schemePrefix, discord.extraPrefixes));
}

class DesktopApplicationClassesTest : public ::testing::Test {
protected:
    // The last list of each entry holds the categories that decide its class. Plain and Pad share
    // Utility, so it is TextEditor that makes Pad an editor, and Utility alone gives no class.
    DesktopApplicationClassesTest() {
        desk.installApplication({"org.example.Surf", "Surf", "", "", {"Network", "WebBrowser"}});
        desk.installApplication({"org.example.Files", "Files", "", "", {"System", "FileManager"}});
        desk.installApplication({"debian-xterm", "XTerm", "", "", {"System", "TerminalEmulator"}});
        desk.installApplication({"org.example.Plain", "Plain", "", "", {"Utility"}});
        desk.installApplication({"org.example.Pad", "Pad", "", "", {"Utility", "TextEditor"}});
        desk.installApplication({"org.example.Studio", "Studio", "", "", {"Development", "IDE"}});
    }

    sim::SimDesktop desk;
    // Declared after desk because it is built from it. The constructor body installs the entries
    // only afterwards, so the tests pass only if this object sees entries added after its own
    // construction.
    DesktopApplicationClasses classes{desk};
};

TEST_F(DesktopApplicationClassesTest, ClassesComeFromKnownIdsAndInstalledEntries) {
    const struct {
        std::string id;
        bool browser;
        bool folders;
        bool terminal;
    } cases[] = {
        {"org.example.Surf", true, false, false},
        {"org.example.Files", false, true, false},
        {"debian-xterm", false, false, true},
        {"org.example.Plain", false, false, false},
        {"org.example.Missing", false, false, false},
        {"", false, false, false},
        // Known by id without an installed entry.
        {"firefox", true, false, false},
        {"thunar", false, true, false},
        {"konsole", false, false, true},
    };
    // All three predicates are asked for each id, so an id that gained a second class would fail
    // too.
    for (const auto& c : cases) {
        EXPECT_EQ(classes.isBrowser(c.id), c.browser) << c.id;
        EXPECT_EQ(classes.isFolderCapable(c.id), c.folders) << c.id;
        EXPECT_EQ(classes.isTerminal(c.id), c.terminal) << c.id;
    }
}

TEST_F(DesktopApplicationClassesTest, PredicatesFollowTheInstalledEntries) {
    using namespace deeplink_field;
    // The WebBrowser category is what earns this id the shared browser profile.
    EXPECT_EQ(AppDeeplinkProfile::forBundleID("org.example.Surf", classes), AppDeeplinkProfile::browserProfile());
    EXPECT_FALSE(AppDeeplinkProfile::forBundleID("debian-xterm", classes));
    EXPECT_FALSE(AppDeeplinkProfile::forBundleID("org.example.Plain", classes));

    // The terminal class outranks the text: even a web address shows the terminal icon. With empty
    // text, as in the next lines, the icon follows the class, and "link" is left for an
    // application with none.
    EXPECT_EQ(iconName("https://x", "debian-xterm", classes), "terminal");
    EXPECT_EQ(iconName("", "org.example.Surf", classes), "globe");
    EXPECT_EQ(iconName("", "org.example.Files", classes), "folder");
    EXPECT_EQ(iconName("", "org.example.Plain", classes), "link");

    EXPECT_FALSE(acceptsPath("debian-xterm", classes));
    EXPECT_TRUE(acceptsPath("org.example.Files", classes));
    EXPECT_FALSE(acceptsPath("org.example.Surf", classes));

    EXPECT_TRUE(AppDeeplinkProfile::isFolderOpeningApp("org.example.Files", classes));
    EXPECT_TRUE(isExperimental("org.example.Files", classes));
    EXPECT_FALSE(isExperimental("debian-xterm", classes));

    // The terminal has no profile, as asserted above, yet counts as supported, so a missing
    // profile does not by itself mean no support.
    EXPECT_TRUE(hasDeeplinkSupport("", "debian-xterm", classes));
    EXPECT_FALSE(hasDeeplinkSupport("", "org.example.Plain", classes));
}

// Editors open a project folder or file: they get the link and the browse
// buttons, and the note that this is not verified for them.
TEST_F(DesktopApplicationClassesTest, InstalledTextEditorsAndIdesTakeFoldersAndFilesAsAnExperiment) {
    using namespace deeplink_field;
    for (const char* id : {"org.example.Pad", "org.example.Studio"}) {
        EXPECT_TRUE(classes.declaresEditorDocuments(id)) << id;
        EXPECT_TRUE(hasDeeplinkSupport("", id, classes)) << id;
        EXPECT_TRUE(acceptsPath(id, classes)) << id;
        EXPECT_TRUE(isExperimental(id, classes)) << id;
        EXPECT_EQ(iconName("", id, classes), "folder") << id;
    }
    // Files also takes paths and shows the folder icon, but through its file manager class, which
    // must not make it an editor.
    for (const char* id : {"org.example.Plain", "org.example.Files", "org.example.Missing", ""}) {
        EXPECT_FALSE(classes.declaresEditorDocuments(id)) << id;
    }
}

}  // namespace
}  // namespace quorvale
