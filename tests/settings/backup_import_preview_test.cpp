// The import preview's rows and texts for the kinds of backup a user meets.
#include <gtest/gtest.h>

#include "settings/general/import_preview.h"

namespace quorvale {
namespace {

using Item = ImportPreview::ItemRow;
using Review = ImportPreview::ReviewRow;

// Builds imports in memory and checks what ImportPreview makes of them: its rows, title, icon and
// shortcut lines. The builder here fills the lists with default elements, since the first test
// depends on how many there are and not on what they hold. The second test adds shortcut changes
// to such an import, and the third uses workspaces with real deeplinks. That last one also strips
// the terminal commands from the import, so it covers the data behind the preview as well as its
// texts.
ResolvedImport counts(int workspaces, int layouts, int spaces, bool settings, int terminal = 0, int cleared = 0,
                      int renamed = 0) {
    ResolvedImport r;
    r.workspacesToAdd = std::vector<Workspace>(static_cast<std::size_t>(workspaces));
    r.layoutsToAdd.resize(static_cast<std::size_t>(layouts));
    r.spacesToCreate.resize(static_cast<std::size_t>(spaces));
    // A default value is enough for the Settings row; left unset, the preview has no such row.
    if (settings) r.settings = ExportedSettings{};
    // Two commands of each workspace that has any: workspaces count once.
    for (std::size_t index = 0; index < static_cast<std::size_t>(terminal); ++index) {
        // Every entry has the same name "W" and only the index differs, so the workspaces must be
        // told apart by index: terminal = 2 gives four commands but the text "2 workspaces with
        // terminal commands".
        r.terminalCommands.push_back({"W", "make", index, "xterm|0"});
        r.terminalCommands.push_back({"W", "make test", index, "xterm|1"});
    }
    r.clearedShortcutCount = cleared;
    r.renamedCount = renamed;
    return r;
}

TEST(ImportPreviewTest, ShowsWhatIsAddedAndWhatToReview) {
    struct Case {
        const char* what;
        ResolvedImport resolved;
        bool hasItems;
        std::vector<Item> items;
        std::vector<Review> reviews;
    };
    const Review oneCommand{"Command", "1 workspace with terminal commands", "Commands run automatically on every restore"};
    // Rows are compared as whole vectors, so the cases fix their order too: workspaces, layouts,
    // spaces, settings, and for review commands, shortcuts, renames. Item titles stay plural at a
    // count of one, while review titles change: "1 shortcut cleared", "3 shortcuts cleared". The
    // Settings row has no count, hence nullopt.
    const Case cases[] = {
        {"settings alone", counts(0, 0, 0, true), true, {{"Settings", "Settings & Snaps", std::nullopt}}, {}},
        {"workspaces and spaces, no layouts", counts(2, 0, 3, false), true,
         {{"MacWindow", "Workspaces", 2}, {"MacWindowStack", "Spaces", 3}}, {}},
        {"one workspace keeps the plural title", counts(1, 0, 0, false, 1), true, {{"MacWindow", "Workspaces", 1}},
         {oneCommand}},
        {"everything", counts(2, 1, 1, true, 2, 3, 2), true,
         {{"MacWindow", "Workspaces", 2}, {"Layout", "Custom Layouts", 1}, {"MacWindowStack", "Spaces", 1},
          {"Settings", "Settings & Snaps", std::nullopt}},
         {{"Command", "2 workspaces with terminal commands", "Commands run automatically on every restore"},
          {"Keyboard", "3 shortcuts cleared", "Already assigned on this computer"},
          {"Pencil", "2 items renamed", "Name already exists"}}},
        {"review counts of one, nothing to add", counts(0, 0, 0, false, 0, 1, 1), false, {},
         {{"Keyboard", "1 shortcut cleared", "Already assigned on this computer"},
          {"Pencil", "1 item renamed", "Name already exists"}}},
        {"nothing at all", counts(0, 0, 0, false), false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImportPreview preview(c.resolved);
        EXPECT_EQ(preview.hasItems(), c.hasItems);
        EXPECT_EQ(preview.hasReviewItems(), !c.reviews.empty());
        EXPECT_EQ(preview.itemRows(), c.items);
        EXPECT_EQ(preview.reviewRows(), c.reviews);
        // Title and icon follow the items alone: one cleared shortcut and one renamed item with
        // nothing to add give review rows under "Nothing to Import".
        EXPECT_STREQ(preview.title(), c.hasItems ? "Ready to Import" : "Nothing to Import");
        EXPECT_STREQ(preview.badgeIcon(), c.hasItems ? "ArrowDown" : "Info");
    }
}

// The settings row says which shortcuts change; a long list stays short.
TEST(ImportPreviewTest, SaysWhichShortcutsTheSettingsChange) {
    // Names are numbered from 1, so the expected lines show which changes are kept and in what
    // order.
    const auto changes = [](int n) {
        std::vector<ImportedShortcutChange> list;
        for (int i = 1; i <= n; ++i) list.push_back({"Name " + std::to_string(i), "Ctrl+Alt+E", "Ctrl+Alt+F"});
        return list;
    };
    struct Case {
        const char* what;
        bool settings;
        int changes;
        std::vector<std::string> lines;
    };
    // Up to six changes are written out and the rest are summed up: 30 changes give Name 1 to Name
    // 6 and "and 24 more", while exactly six get no closing line. "No shortcut changes" needs
    // settings in the import; without them there are no lines at all.
    const Case cases[] = {
        {"no settings", false, 0, {}},
        {"settings that change nothing", true, 0, {"No shortcut changes"}},
        {"one change", true, 1, {"Name 1: Ctrl+Alt+E \u2192 Ctrl+Alt+F"}},
        {"as many as are listed", true, 6,
         {"Name 1: Ctrl+Alt+E \u2192 Ctrl+Alt+F", "Name 2: Ctrl+Alt+E \u2192 Ctrl+Alt+F",
          "Name 3: Ctrl+Alt+E \u2192 Ctrl+Alt+F", "Name 4: Ctrl+Alt+E \u2192 Ctrl+Alt+F",
          "Name 5: Ctrl+Alt+E \u2192 Ctrl+Alt+F", "Name 6: Ctrl+Alt+E \u2192 Ctrl+Alt+F"}},
        {"more than are listed", true, 30,
         {"Name 1: Ctrl+Alt+E \u2192 Ctrl+Alt+F", "Name 2: Ctrl+Alt+E \u2192 Ctrl+Alt+F",
          "Name 3: Ctrl+Alt+E \u2192 Ctrl+Alt+F", "Name 4: Ctrl+Alt+E \u2192 Ctrl+Alt+F",
          "Name 5: Ctrl+Alt+E \u2192 Ctrl+Alt+F", "Name 6: Ctrl+Alt+E \u2192 Ctrl+Alt+F", "and 24 more"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResolvedImport r = counts(0, 0, 0, c.settings);
        r.shortcutChanges = changes(c.changes);
        EXPECT_EQ(ImportPreview(r).shortcutLines(), c.lines);
    }
}

// Each command is listed with its workspace, one by one, and the switch
// left off takes exactly those deeplinks out.
TEST(ImportPreviewTest, ListsEachTerminalCommand) {
    ResolvedImport r;
    Workspace dev;
    dev.name = "Dev";
    // The stored text keeps its spaces and line feed while the command listed below is "make
    // watch", so dropping it cannot depend on the two texts being equal. "~/src" belongs to the
    // same app but is not listed as a command, so it has to survive.
    dev.appDeeplinks = std::map<std::string, std::string>{{"com.apple.Terminal|0", "  make watch\n"},
                                                          {"com.apple.Terminal|1", "~/src"},
                                                          {"firefox|0", "https://example.com"}};
    Workspace ops;
    ops.name = "Ops";
    ops.appDeeplinks = std::map<std::string, std::string>{{"com.apple.Terminal|0", "ssh build\ntail -f log"}};
    r.workspacesToAdd = {dev, ops};
    // The number is the workspace's place in workspacesToAdd, 0 for Dev and 1 for Ops. Both
    // commands have the same deeplink key, so the key alone does not say whose command it is.
    r.terminalCommands = {{"Dev", "make watch", 0, "com.apple.Terminal|0"},
                          {"Ops", "ssh build\ntail -f log", 1, "com.apple.Terminal|0"}};
    const ImportPreview preview(r);
    EXPECT_EQ(preview.terminalCommands(), r.terminalCommands);

    // Changes r in place, so the preview's list is compared before this call.
    WorkspaceImportExportService::dropTerminalCommands(r);
    EXPECT_EQ(r.workspacesWithTerminalCommands(), 0);
    EXPECT_EQ(*r.workspacesToAdd[0].appDeeplinks,
              (std::map<std::string, std::string>{{"com.apple.Terminal|1", "~/src"}, {"firefox|0", "https://example.com"}}));
    // The command was the only deeplink of Ops, and the whole map is gone afterwards, not left
    // behind empty.
    EXPECT_FALSE(r.workspacesToAdd[1].appDeeplinks);
}

}  // namespace
}  // namespace quorvale
