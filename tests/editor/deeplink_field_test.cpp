// Tests of the deeplink field's rules for one window: the mode it opens in, its texts, what browsing asks for and what a chosen path becomes.
#include "editor/deeplink_field.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "deeplinks/app_deeplink_profile.h"
#include "editor/app_selection_item.h"
#include "platform/paths.h"
#include "platform/sim/sim_desktop.h"

namespace quorvale {
namespace {

// Checks what a deeplink field answers for one window, given its application identifier and its
// current text. Each test makes an item, wraps it in DeeplinkFieldRules together with the
// application classes and compares the answers, mostly over a table of cases. The classes come
// from a simulated desktop whose three installed entries differ in category: a terminal, a file
// manager and neither. The rules look at the item's text when asked, so the item has to outlive
// them and may change in between.
class DeeplinkFieldTest : public ::testing::Test {
protected:
    DeeplinkFieldTest() {
        desk.installApplication({"debian-xterm", "XTerm", "", "", {"System", "TerminalEmulator"}});
        desk.installApplication({"org.example.Files", "Files", "", "", {"System", "FileManager"}});
        desk.installApplication({"org.example.Plain", "Plain", "", "", {"Utility"}});
    }

    // The window gets no title, frame or display, so the answers can differ between cases only
    // through the identifier and the text.
    static std::shared_ptr<AppSelectionItem> item(std::optional<std::string> bundleID, std::string deeplink = {}) {
        WindowInfo window;
        window.appBundleIdentifier = std::move(bundleID);
        auto made = std::make_shared<AppSelectionItem>(window);
        made->deeplink.set(std::move(deeplink));
        return made;
    }

    sim::SimDesktop desk;
    // Takes the desk and so is declared after it. The entries are installed later, in the
    // constructor body, and still count when a test asks for a class.
    DesktopApplicationClasses classes{desk};
};

TEST_F(DeeplinkFieldTest, OpensInCommandModeForTerminalsAndCommandLikeTexts) {
    const struct {
        std::optional<std::string> id;
        std::string text;
        bool commandMode;
    } cases[] = {
        {"com.apple.Terminal", "", true},
        // A terminal by its installed entry, whatever its text looks like.
        {"debian-xterm", "https://x", true},
        {"com.microsoft.VSCode", "vscode://file//home/me/Projects/myapp", true},
        {"com.tinyspeck.slackmacgap", " slack://channel?id=1", true},
        {std::nullopt, "ssh user@host", true},
        {"com.microsoft.VSCode", "", false},
        {"com.microsoft.VSCode", " ", false},
        {"com.microsoft.VSCode", "  /Users/me/Projects", false},
        {"com.microsoft.VSCode", "\t~/Projects", false},
        {"com.apple.finder", "file:///home/me", false},
        {"firefox", "http://example.test", false},
        {"firefox", "https://example.test", false},
        {std::nullopt, "", false},
    };
    for (const auto& c : cases) {
        const auto made = item(c.id, c.text);
        EXPECT_EQ(DeeplinkFieldRules(*made, classes).initialCommandMode(), c.commandMode)
            << c.id.value_or("nil") << " '" << c.text << "'";
    }
}

TEST_F(DeeplinkFieldTest, PlaceholderAndBrowseTooltipFollowTheMode) {
    const auto code = item("com.microsoft.VSCode");
    const DeeplinkFieldRules rules(*code, classes);
    EXPECT_EQ(rules.placeholder(true), "shell command, e.g. ssh user@host");
    EXPECT_EQ(rules.placeholder(false), "vscode://file//home/me/Projects/myapp");
    EXPECT_EQ(rules.browseTooltipText(true), "Switch to path mode");
    EXPECT_EQ(rules.browseTooltipText(false), "Browse for folder or file");

    const auto none = item(std::nullopt);
    // Without an identifier there is no application to take an example from, so path mode shows
    // the general text.
    EXPECT_EQ(DeeplinkFieldRules(*none, classes).placeholder(false), "URL or path");
}

TEST_F(DeeplinkFieldTest, AnswersFromTheItemsCurrentText) {
    const auto plain = item("org.example.Plain");
    // Made once, before the text changes below, so the later answers show that nothing was copied
    // from the item at construction.
    const DeeplinkFieldRules rules(*plain, classes);
    EXPECT_FALSE(rules.hasText());
    EXPECT_FALSE(rules.hasDeeplinkSupport());
    EXPECT_EQ(rules.iconName(), "link");

    // A single blank already counts as text here, unlike in the choice of the opening mode, where
    // it is treated as empty. This application has no deeplink support of its own, so the support
    // reported comes from the text alone.
    plain->deeplink.set(" ");
    EXPECT_TRUE(rules.hasText());
    EXPECT_TRUE(rules.hasDeeplinkSupport());

    // The icon follows the kind of text, and the leading blank does not hide the scheme.
    plain->deeplink.set(" https://example.test");
    EXPECT_EQ(rules.iconName(), "globe");
    plain->deeplink.set("~/notes");
    EXPECT_EQ(rules.iconName(), "folder");
}

// org.example.Files is known to open folders only through its installed category, which makes it
// experimental. com.apple.finder and com.microsoft.VSCode accept a path without the note, and an
// application that accepts no path does not get the note either.
TEST_F(DeeplinkFieldTest, ExperimentalNoteOnlyForUnprofiledFolderOpeners) {
    const struct {
        std::optional<std::string> id;
        bool experimental;
        bool browse;
    } cases[] = {
        {"org.example.Files", true, true},  {"com.apple.finder", false, true}, {"com.microsoft.VSCode", false, true},
        {"debian-xterm", false, false},     {"firefox", false, false},         {"org.example.Plain", false, false},
        {std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        const auto made = item(c.id);
        const DeeplinkFieldRules rules(*made, classes);
        EXPECT_EQ(rules.isExperimental(), c.experimental) << c.id.value_or("nil");
        EXPECT_EQ(rules.acceptsPath(), c.browse) << c.id.value_or("nil");
    }
}

// The first field of a request restricts the choice to folders. org.gnome.Nautilus is not
// installed on this desk and is still taken for a file manager, so recognition does not depend on
// an entry alone. Applications that are not file managers get the project wording, even those that
// accept no path.
TEST_F(DeeplinkFieldTest, FileManagersBrowseForFoldersOnly) {
    const struct {
        std::optional<std::string> id;
        DeeplinkBrowseRequest request;
    } cases[] = {
        {"com.apple.finder", {true, "Choose a folder for Finder to open", "Select", {}}},
        {"org.gnome.Nautilus", {true, "Choose a folder for the file manager to open", "Select", {}}},
        {"org.example.Files", {true, "Choose a folder for the file manager to open", "Select", {}}},
        {"com.microsoft.VSCode", {false, "Choose a project folder or file", "Select", {}}},
        {"org.example.Plain", {false, "Choose a project folder or file", "Select", {}}},
        {std::nullopt, {false, "Choose a project folder or file", "Select", {}}},
    };
    for (const auto& c : cases) {
        const auto made = item(c.id);
        DeeplinkBrowseRequest expected = c.request;
        // Filled in here because the home folder depends on the machine; the items have no text,
        // so browsing starts there.
        expected.startFolder = AppPaths().home().string();
        EXPECT_EQ(DeeplinkFieldRules(*made, classes).browseRequest(), expected) << c.id.value_or("nil");
    }
}

// The chooser would otherwise open wherever the program happened to be
// started from.
TEST_F(DeeplinkFieldTest, BrowsingStartsInTheFolderTheTextNamesElseInTheHomeFolder) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folders.
    const fs::path scratch = fs::temp_directory_path() / ("quorvale-browse-" + std::to_string(::getpid()));
    // The blank in the name makes the cases with %20 meaningful: they match this folder only once
    // the escape is decoded.
    const fs::path project = scratch / "My Project";
    fs::create_directories(project);
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the cases look at it.
    std::ofstream(project / "notes.txt") << "x";
    const std::string home = AppPaths().home().string();
    const struct {
        std::optional<std::string> id;
        std::string text;
        std::string startFolder;
    } cases[] = {
        {"com.microsoft.VSCode", "", home},
        {"com.microsoft.VSCode", "  " + project.string() + " ", project.string()},
        {"com.microsoft.VSCode", (project / "notes.txt").string(), project.string()},
        {"com.microsoft.VSCode", "vscode://file/" + scratch.string() + "/My%20Project", project.string()},
        {"com.apple.finder", "file://" + scratch.string() + "/My%20Project", project.string()},
        {"com.microsoft.VSCode", "/nonexistent/quorvale/folder", home},
        {"com.microsoft.VSCode", "relative/folder", home},
        {"org.example.Plain", "https://example.test/", home},
        {"org.example.Plain", "~", home},
    };
    for (const auto& c : cases) {
        const auto made = item(c.id, c.text);
        EXPECT_EQ(DeeplinkFieldRules(*made, classes).browseRequest().startFolder, c.startFolder) << c.text;
    }
    // The checks above are EXPECT and not ASSERT, so a failed case does not return early and leave
    // the folder behind.
    fs::remove_all(scratch);
}

// With a prefix, the path is escaped byte by byte in UTF-8 and appended, so "é" becomes %C3%A9 and
// a blank %20. A literal % becomes %25, or c%d could be read as the start of an escape. Where no
// prefix applies, as for dev.zed.Zed, a file manager known by category or a missing identifier,
// the path is returned unchanged, blanks included.
TEST_F(DeeplinkFieldTest, BrowsedPathIsEncodedOnlyBehindASchemePrefix) {
    const struct {
        std::optional<std::string> id;
        std::string path;
        std::string value;
    } cases[] = {
        {"com.apple.finder", "/home/me/My Project", "file:///home/me/My%20Project"},
        {"com.apple.finder", "/home/me/Caf\u00E9", "file:///home/me/Caf%C3%A9"},
        // Characters that would end the path or start an escape are escaped.
        {"code", "/home/me/a#b?c%d", "vscode://file//home/me/a%23b%3Fc%25d"},
        // Path characters stay as they are.
        {"com.apple.finder", "/home/me/a(b)+c,d;e=f@g:h~i_j-k.l!m$n&o'p*q",
         "file:///home/me/a(b)+c,d;e=f@g:h~i_j-k.l!m$n&o'p*q"},
        {"dev.zed.Zed", "/home/me/My Project", "/home/me/My Project"},
        {"org.example.Files", "/home/me/My Project", "/home/me/My Project"},
        {std::nullopt, "/home/me/x y", "/home/me/x y"},
    };
    for (const auto& c : cases) {
        const auto made = item(c.id);
        EXPECT_EQ(DeeplinkFieldRules(*made, classes).browsedValue(c.path), c.value) << c.path;
    }
}

}  // namespace
}  // namespace quorvale
