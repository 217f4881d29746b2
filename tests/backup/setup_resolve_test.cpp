// Resolving an import against what the user has, and an export-then-import round trip into a fresh home.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "backup/setup_backup_rig.h"
#include "platform/atomic_file.h"
#include "platform/hot_keys.h"
#include "platform/text.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_name.h"

namespace quorvale {
namespace {

using testing::fixedId;

// Feeds hand-built import files to resolveImport and compares the plan it returns with expected
// names, space ids, key codes and counts. Resolving only plans; applyResolvedImport carries a plan
// out, so its tests look at the home's stores, its shortcut registry and the report of refusals
// instead. The builders make the records, and the fixture gives each test a simulated home in a
// scratch folder. Export and import answer through callbacks, so the round trip runs the clock
// until idle before it reads an answer.
WorkspaceSpace space(int id, std::string name, std::optional<std::uint16_t> key = {},
                     std::optional<std::uint64_t> modifiers = {}) {
    WorkspaceSpace s;
    s.id = fixedId(id);
    s.name = std::move(name);
    s.shortcutKeyCode = key;
    s.shortcutModifiers = modifiers;
    // Set on every space built here, so that the later check for a created space without a folder
    // has something to lose.
    s.folder = "From the file";
    return s;
}

// The id is random, so workspaces of one name are still separate records. A key given without
// modifiers makes half a shortcut, as the Mail record below does.
Workspace workspace(std::string name, std::optional<Uuid> spaceId = {}, std::optional<std::uint16_t> key = {},
                    std::optional<std::uint64_t> modifiers = {}) {
    Workspace w = testing::makeWorkspace(name, Uuid::random(), spaceId);
    w.shortcutKeyCode = key;
    w.shortcutModifiers = modifiers;
    return w;
}

CustomLayoutTemplate layout(std::string name, std::optional<Uuid> spaceId = {},
                            std::optional<std::string> templateKey = {}, std::optional<std::uint16_t> key = {},
                            std::optional<std::uint64_t> modifiers = {}) {
    CustomLayoutTemplate l;
    l.id = Uuid::random();
    l.name = std::move(name);
    l.templateDescription = "panes";
    l.panes = {Rect(0, 0, 1, 1)};
    l.spaceId = spaceId;
    l.defaultTemplateKey = std::move(templateKey);
    l.shortcutKeyCode = key;
    l.shortcutModifiers = modifiers;
    return l;
}

// Members are built in the order written and destroyed in reverse, so the clock, log and folder
// that home uses must stay above it.
struct SetupResolveTest : ::testing::Test {
    sim::SimScheduler clock;
    testing::LogCapture log;
    testing::ScratchFolder scratch;
    testing::Home home{clock, log, scratch.path()};
};

// The taken set is both read and extended: each call adds the name it gives out, so the next
// record of that name moves on to another suffix.
TEST(UniqueImportedNameTest, SuffixesUntilFree) {
    struct Case {
        std::string name;
        std::set<std::string> taken;
        std::string expected;
    };
    // The first suffix has no number and counting starts at 2, so with "Work" and "Work
    // (Imported)" taken the answer is "Work (Imported 2)". Case matters: "work" is free beside
    // "Work".
    const Case cases[] = {
        {"Work", {}, "Work"},
        {"Work", {"Work"}, "Work (Imported)"},
        {"Work", {"Work", "Work (Imported)"}, "Work (Imported 2)"},
        {"Work", {"Work", "Work (Imported)", "Work (Imported 2)"}, "Work (Imported 3)"},
        {"work", {"Work"}, "work"},
        {"Cafe\u0301", {"Caf\u00e9"}, "Cafe\u0301 (Imported)"},  // the same characters, composed or not
    };
    for (const Case& c : cases) {
        std::set<std::string> taken;
        // The set holds names in composed form (NFC). The decomposed Cafe therefore meets the
        // composed one and gets the suffix, while the name returned keeps the spelling it came
        // with.
        for (const auto& name : c.taken) taken.insert(text::nfc(name));
        EXPECT_EQ(WorkspaceImportExportService::uniqueImportedName(c.name, taken), c.expected);
        EXPECT_TRUE(taken.contains(text::nfc(c.expected)));
    }
}

// In this data a layout or workspace loses its combination to one of its own kind in the same
// target space. The same combination in another space, or held by the other kind, is kept.
TEST_F(SetupResolveTest, ResolvesAgainstTheExistingSetup) {
    const std::uint16_t k = 18;
    const std::uint64_t cmd = 0x100000;
    // What the user has.
    const WorkspaceSpace existingWork = space(10, "Work", 1, cmd);
    const std::vector<WorkspaceSpace> spaces = {existingWork, space(11, "Home", k, cmd)};
    const std::vector<Workspace> workspaces = {workspace("Dev", existingWork.id, 5, cmd), workspace("Mail")};
    const std::vector<CustomLayoutTemplate> layouts = {layout("Halves", std::nullopt, "halves"),
                                                       layout("Grid", existingWork.id, std::nullopt, 7, cmd)};

    // What the file brings.
    ImportResult file;
    file.version = "2.0";
    // The ids 1, 2 and 3 mean something in the file alone. Spaces are matched by exact name, so id
    // 1 leads to the user's space 10 and ids 2 and 3 to new spaces; the records below must follow.
    file.spaces = {space(1, "Work", 2, cmd), space(2, "work", k, cmd), space(3, "Travel", 3, cmd)};
    file.customLayouts = {layout("Halves", std::nullopt, "halves"),                 // skipped: template key
                          layout("Grid", fixedId(1), std::nullopt, 7, cmd),         // renamed, cleared
                          layout("Grid", fixedId(3), std::nullopt, 7, cmd),         // new space: kept
                          layout("Solo", fixedId(99), std::nullopt, 5, cmd)};       // unknown space: global
    Workspace dev1 = workspace("Dev", fixedId(1), 5, cmd);                          // renamed, cleared
    dev1.appDeeplinks = std::map<std::string, std::string>{{"com.apple.Terminal|0", "  npm run dev"},
                                                           {"com.apple.Terminal|1", "make"}};
    Workspace dev2 = workspace("Dev", fixedId(1), 7, cmd);                          // a layout's combo: kept
    // Must come before resolveImport: the firefox entries of dev2 are taken as addresses because a
    // browser with that id is installed on this desk.
    home.desk.installApplication(InstalledApplication{"firefox", "Firefox", {}, {}, {"Network", "WebBrowser"}});
    dev2.appDeeplinks = std::map<std::string, std::string>{
        {"com.apple.Terminal|0", "cd ~/src"},
        {"firefox|0", "https://www.youtube.com/watch?v=abc&t=10"},
        {"firefox|1", "https://en.wikipedia.org/wiki/Fish_(food)"}};
    Workspace dev3 = workspace("Dev", fixedId(3), 5, cmd);                          // other space: as is
    dev3.appDeeplinks = std::map<std::string, std::string>{{"com.googlecode.iterm2.nightly|0", "cd ~/a && make"}};
    Workspace mail = workspace("Mail", std::nullopt, 6);                            // half a shortcut
    mail.appDeeplinks = std::map<std::string, std::string>{{"com.apple.Terminal|0", "~/src"},
                                                           {"com.example.Editor|0", "npm test"}};
    file.workspaces = {dev1, dev2, dev3, mail};
    ExportedSettings settings;
    // One entry for each check: 0xFFFFFFFF has bits outside the hot-key mask, noSuchAction is no
    // predefined name, and 70000 is above 65535, the largest 16-bit key code. Cut to 16 bits it
    // would become 4464, a different key.
    settings.shortcuts = std::map<std::string, ExportedShortcut>{
        {"leftHalf", {123, 0xFFFFFFFF}}, {"noSuchAction", {1, cmd}}, {"rightHalf", {70000, cmd}}};
    file.settings = settings;

    const ResolvedImport r = home.io.resolveImport(file, workspaces, spaces, layouts);

    // Spaces: "Work" is reused (its shortcut dropped), "work" is new and
    // loses the combo "Home" has, "Travel" is new with its own.
    ASSERT_EQ(r.spacesToCreate.size(), 2u);
    EXPECT_EQ(r.spacesToCreate[0].name, "work");
    EXPECT_FALSE(r.spacesToCreate[0].shortcutKeyCode);
    EXPECT_EQ(r.spacesToCreate[1].name, "Travel");
    EXPECT_EQ(r.spacesToCreate[1].shortcutKeyCode, 3);
    EXPECT_FALSE(r.spacesToCreate[1].folder);
    const Uuid travel = r.spacesToCreate[1].id;
    EXPECT_NE(travel, fixedId(3));

    struct Row {
        std::string name;
        std::optional<Uuid> spaceId;
        std::optional<std::uint16_t> key;
    };
    const auto rows = [](const auto& records) {
        std::vector<std::tuple<std::string, std::optional<Uuid>, std::optional<std::uint16_t>>> out;
        for (const auto& record : records) out.emplace_back(record.name, record.spaceId, record.shortcutKeyCode);
        return out;
    };
    using Rows = std::vector<std::tuple<std::string, std::optional<Uuid>, std::optional<std::uint16_t>>>;
    EXPECT_EQ(rows(r.layoutsToAdd), (Rows{{"Grid (Imported)", existingWork.id, std::nullopt},
                                          {"Grid", travel, 7},
                                          {"Solo", std::nullopt, 5}}));
    // Both Devs filed under Work collide with the user's Dev: the first takes "Dev (Imported)",
    // which the second then finds taken. The one in Travel keeps its name, since names need to be
    // unique only within a space.
    EXPECT_EQ(rows(r.workspacesToAdd), (Rows{{"Dev (Imported)", existingWork.id, std::nullopt},
                                             {"Dev (Imported 2)", existingWork.id, 7},
                                             {"Dev", travel, 5},
                                             {"Mail (Imported)", std::nullopt, 6}}));
    // Half a shortcut passes through as it came: key 6 stays, no modifiers are made up, and it
    // does not count as cleared.
    EXPECT_EQ(r.workspacesToAdd[3].shortcutModifiers, std::nullopt);
    for (const auto& added : r.workspacesToAdd) {
        EXPECT_NE(added.id, std::nullopt);
        for (const auto& given : file.workspaces) EXPECT_NE(added.id, given.id);
    }
    // Grid, the two Devs in Work, and Mail. The new space "work" kept its name.
    EXPECT_EQ(r.renamedCount, 4);
    // The space "work", the Grid in Work and the first Dev. The combination of the reused space
    // "Work" is dropped without being counted.
    EXPECT_EQ(r.clearedShortcutCount, 3);
    // "npm run dev" counts (once for its workspace); "cd ~/src" enters a
    // folder and "~/src" is one; an installed browser opens its addresses,
    // "&" and parentheses or not; a text that is neither path nor address
    // counts whatever the application, since it can only be a command.
    EXPECT_EQ(r.workspacesWithTerminalCommands(), 3);

    // Only predefined names, real keys and hot-key bits reach the settings.
    ASSERT_TRUE(r.settings && r.settings->shortcuts);
    EXPECT_EQ(*r.settings->shortcuts,
              (std::map<std::string, ExportedShortcut>{{"leftHalf", {123, modifier::hotKeyMask}}}));
    EXPECT_TRUE(log.contains("Resolved import: 4 workspaces, 3 layouts, 2 new spaces, 4 renamed, 3 shortcuts cleared, "
                             "3 with terminal commands"));
}

// The preview names each predefined shortcut whose combination the file
// changes, as the user reads it; one the file leaves as it is, or one the
// import would refuse, is not named.
TEST_F(SetupResolveTest, NamesThePredefinedShortcutsTheFileChanges) {
    constexpr std::uint16_t keyC = 8, keyE = 14, keyF = 3, keyK = 40;
    const std::uint64_t ctrlAlt = kControlOption;
    // The file moves centerThird to Ctrl+Alt+F and gives this old combination to rightThird. The
    // second change is accepted because the first one frees the combination.
    home.registry.setShortcut(Shortcut(keyE, ctrlAlt | modifier::shift), ShortcutName::centerThird());
    home.registry.setShortcut(std::nullopt, ShortcutName::rightThird());
    // Read rather than written out, so the file's entry for leftHalf equals it whatever it is. The
    // assertion guards the dereference below.
    const auto leftHalf = home.registry.getShortcut(ShortcutName::leftHalf());
    ASSERT_TRUE(leftHalf);
    // A workspace of the user's holds Ctrl+Alt+K.
    const std::vector<Workspace> workspaces = {workspace("Mail", std::nullopt, keyK, ctrlAlt)};

    ImportResult file;
    file.version = "2.0";
    file.settings = ExportedSettings{};
    file.settings->shortcuts = std::map<std::string, ExportedShortcut>{
        {"centerThird", {keyF, ctrlAlt}},
        {"rightThird", {keyE, ctrlAlt | modifier::shift}},
        {"leftHalf", {static_cast<std::int64_t>(leftHalf->keyCode), leftHalf->modifiers()}},
        {"bottomHalf", {keyK, ctrlAlt}},
        {"commandPalette", {keyC, ctrlAlt | modifier::shift}}};
    // bottomHalf asks for Ctrl+Alt+K, which Mail holds, so it is left out, as is the unchanged
    // leftHalf. The order of the result is not the map's: Right Third comes before Command
    // Palette, though the key rightThird sorts after commandPalette.
    const ResolvedImport r = home.io.resolveImport(file, workspaces, {}, {});
    // Named by the titles the windows show, not by their settings keys.
    EXPECT_EQ(r.shortcutChanges, (std::vector<ImportedShortcutChange>{
                                     {"Center Third", "Ctrl+Alt+Shift+E", "Ctrl+Alt+F"},
                                     {"Right Third", "none", "Ctrl+Alt+Shift+E"},
                                     {"Command Palette", "none", "Ctrl+Alt+Shift+C"}}));
    // Nothing is stored before the user confirms.
    EXPECT_EQ(home.registry.getShortcut(ShortcutName::centerThird()), Shortcut(keyE, ctrlAlt | modifier::shift));
}

// Everything exported from one home and imported into a fresh one is the
// same setup there: the records (under new ids), the settings and the
// predefined shortcuts.
TEST_F(SetupResolveTest, ExportThenImportIntoAFreshHomeGivesTheSameSetup) {
    const WorkspaceSpace work = space(1, "Work", 18, 0x140000);
    home.spaces.insertSpaceIfMissing(work);
    Workspace code = workspace("Code", work.id, 19, 0x180000);
    DisplayArrangementInfo displays;
    displays.createdAt = Date::fromUnixSeconds(1738314900.0);
    displays.arrangementFingerprint = "0:none:";
    code.displayArrangement = displays;
    code.appDeeplinks = std::map<std::string, std::string>{{"com.apple.Terminal|0", "npm run dev"}};
    home.workspaces.addWorkspace(code);
    home.workspaces.addWorkspace(workspace("Mail"));
    // Float, boolean, integer and string list: one setting of each type goes through the file.
    home.defaults.setFloat("gapSize", 12);
    home.defaults.setBool("dragToSnapEnabled", false);
    home.defaults.setInteger("snapModifiers", 0x80000);
    home.defaults.setStringArray("userExcludedBundleIDs", {"com.example.Secret"});
    home.registry.setShortcut(Shortcut(4, 0x1C0000), ShortcutName::leftHalf());

    const auto file = scratch.path() / "Quorvale_Backup.json";
    bool exported = false;
    // The callback writes to a local by reference, so the clock must run until idle within this
    // test. A path in the result means success; any other outcome leaves the flag false.
    home.io.exportSetup(home.workspaces.workspaces.get(), home.spaces.storedSpaces(), {}, true, file,
                        [&](WorkspaceImportExportService::ExportResult result) {
                            exported = std::holds_alternative<std::filesystem::path>(result);
                        });
    clock.runUntilIdle();
    ASSERT_TRUE(exported);

    // Declared before the home that uses it, so that it outlives it. Both homes share one clock
    // and log.
    testing::ScratchFolder freshFolder;
    testing::Home fresh(clock, log, freshFolder.path());
    std::optional<ImportResult> read;
    fresh.io.importSetup(file, [&](WorkspaceImportExportService::ImportOutcome outcome) {
        // Any other outcome leaves read empty, and the assertion below then stops the test before
        // it is dereferenced.
        if (auto* result = std::get_if<ImportResult>(&outcome)) read = std::move(*result);
    });
    clock.runUntilIdle();
    ASSERT_TRUE(read);
    const ResolvedImport resolved = fresh.io.resolveImport(*read, fresh.workspaces.workspaces.get(),
                                                           fresh.spaces.storedSpaces(), {});
    EXPECT_EQ(resolved.renamedCount, 0);
    EXPECT_EQ(resolved.clearedShortcutCount, 0);
    const auto report = fresh.io.applyResolvedImport(resolved, fresh.workspaces, fresh.spaces, fresh.layouts);
    // gtest evaluates the streamed message only when the check fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(report.refusedShortcuts.empty()) << report.refusedShortcuts.front();

    // The same records, ids aside (spaces are compared by name).
    const auto described = [](testing::Home& h) {
        // The spaces must be walked first: this fills the map from id to name, with which the
        // workspaces below replace their spaceId by something equal in both homes.
        std::map<std::string, std::string> spaceNames;
        Json spaces = Json::array();
        for (WorkspaceSpace s : h.spaces.storedSpaces()) {
            spaceNames[s.id.uuidString()] = s.name;
            Json j = s;
            // Importing makes a new id and does not carry the folder over, so both are expected to
            // differ between the homes.
            j.erase("id");
            j.erase("folder");
            spaces.push_back(j);
        }
        Json workspaces = Json::array();
        for (const Workspace& w : h.workspaces.workspaces.get()) {
            Json j = toJson(w, DateForm::iso8601);
            j.erase("id");
            if (w.spaceId) j["spaceId"] = spaceNames[w.spaceId->uuidString()];
            workspaces.push_back(j);
        }
        return Json{{"spaces", spaces}, {"workspaces", workspaces}};
    };
    EXPECT_EQ(described(fresh), described(home));
    EXPECT_EQ(ExportedSettings::fromUserDefaults(fresh.defaults, fresh.registry, true),
              ExportedSettings::fromUserDefaults(home.defaults, home.registry, true));
    EXPECT_EQ(fresh.registry.getShortcut(ShortcutName::leftHalf()), Shortcut(4, 0x1C0000));
}

// A predefined shortcut from the file that one of the user's workspaces
// already uses is left as it was, and said so.
TEST_F(SetupResolveTest, ApplyingLeavesAShortcutInUseAlone) {
    home.workspaces.addWorkspace(workspace("Dev", std::nullopt, 4, 0x1C0000));
    const auto before = home.registry.getShortcut(ShortcutName::leftHalf());
    // Built by hand rather than by resolveImport, so that the check made while applying is tested
    // on its own.
    ResolvedImport resolved;
    ExportedSettings settings;
    // The map sorts its keys, so rightHalf comes before topHalf. It gets the combination they both
    // ask for, and topHalf is then refused because of the value just stored.
    settings.shortcuts = std::map<std::string, ExportedShortcut>{{"leftHalf", {4, 0x1C0000}},
                                                                 {"rightHalf", {5, 0x1C0000}},
                                                                 {"topHalf", {5, 0x1C0000}}};
    resolved.settings = settings;
    const auto report = home.io.applyResolvedImport(resolved, home.workspaces, home.spaces, home.layouts);
    EXPECT_EQ(report.refusedShortcuts, (std::vector<std::string>{"leftHalf: used by a workspace, space or layout",
                                                                 "topHalf: used by another shortcut"}));
    EXPECT_EQ(home.registry.getShortcut(ShortcutName::leftHalf()), before);
    EXPECT_EQ(home.registry.getShortcut(ShortcutName::rightHalf()), Shortcut(5, 0x1C0000));
}

}  // namespace
}  // namespace quorvale
