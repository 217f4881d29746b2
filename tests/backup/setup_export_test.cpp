// The setup backup file as written: a golden file with sorted keys, ISO dates and the settings in force, and an export that never destroys an older file.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "backup/setup_backup_rig.h"
#include "platform/atomic_file.h"
#include "shortcuts/shortcut_name.h"

namespace quorvale {
namespace {

using testing::fixedId;
using testing::Home;

std::string goldenText() {
    std::ifstream in(std::filesystem::path(QUORVALE_TEST_SOURCE_DIR) / "backup" / "golden_setup_backup.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct SetupExportTest : ::testing::Test {
    SetupExportTest() { clock.setWallClock(Date::fromUnixSeconds(1741356309.0)); }  // 2025-03-07 14:05:09 UTC

    // One space, one layout in it, one workspace in it with a shortcut, a
    // saved display and a terminal deeplink.
    void fillSetup() {
        WorkspaceSpace space;
        space.id = fixedId(1);
        space.name = "Work";
        space.shortcutKeyCode = 18;
        space.shortcutModifiers = 0x140000;
        home.spaces.insertSpaceIfMissing(space);

        layout.id = fixedId(2);
        layout.name = "Thirds";
        layout.templateDescription = "Three columns";
        layout.panes = {Rect(0, 0, 1.0 / 3, 1), Rect(1.0 / 3, 0, 1.0 / 3, 1), Rect(2.0 / 3, 0, 1.0 / 3, 1)};
        layout.spaceId = space.id;

        Workspace workspace;
        workspace.id = fixedId(3);
        workspace.name = "Code";
        WindowInfo window;
        window.frame = Rect(0, 0, 0.5, 1);
        window.appBundleIdentifier = "com.apple.Terminal";
        workspace.windowInfos.push_back(window);
        workspace.shortcutKeyCode = 19;
        workspace.shortcutModifiers = 0x180000;
        DisplayArrangementInfo displays;
        displays.createdAt = Date::fromUnixSeconds(1738314900.0);  // 2025-01-31 09:15:00 UTC
        displays.arrangementFingerprint = "0:none:";
        workspace.displayArrangement = displays;
        workspace.spaceId = space.id;
        workspace.appDeeplinks = std::map<std::string, std::string>{{"com.apple.Terminal|0", "npm run dev"}};
        home.workspaces.addWorkspace(workspace);

        // Out of range or never stored: the file says what is in force.
        home.defaults.setFloat("gapSize", 0);
        home.defaults.setFloat("almostMaximizeWidth", 1.5f);
        home.defaults.setFloat("almostMaximizeHeight", 0.9f);
        home.defaults.setFloat("minimumWindowWidth", 1);
        home.defaults.setFloat("specifiedWidth", 0.3f);
        home.defaults.setStringArray("userExcludedBundleIDs", {"com.example.Secret"});
        home.registry.setShortcut(Shortcut(0x04, 0x1C0000), ShortcutName::leftHalf());
    }

    std::string exported() {
        auto data = home.io.makeExportData(home.workspaces.workspaces.get(), home.spaces.storedSpaces(), {layout}, true);
        const auto result = home.io.writeExport(std::move(data), file);
        EXPECT_TRUE(std::holds_alternative<std::filesystem::path>(result));
        return atomicfile::read(file).value_or("");
    }

    sim::SimScheduler clock;
    testing::LogCapture log;
    testing::ScratchFolder scratch;
    Home home{clock, log, scratch.path()};
    CustomLayoutTemplate layout;
    std::filesystem::path file = scratch.path() / "out" / "Quorvale_Backup.json";
};

TEST_F(SetupExportTest, WritesTheGoldenFile) {
    fillSetup();
    const std::string text = exported();
    EXPECT_EQ(text, goldenText()) << text;

    // The same setup a minute later: only the export date differs.
    clock.advance(60.0);
    std::string again = exported();
    const auto dateAt = text.find("\"exportDate\"");
    ASSERT_NE(dateAt, std::string::npos);
    EXPECT_EQ(again.substr(0, dateAt), text.substr(0, dateAt));
    EXPECT_NE(again, text);
    EXPECT_EQ(again.replace(again.find("14:06:09"), 8, "14:05:09"), text);
}

TEST_F(SetupExportTest, WithoutSpacesOrLayoutsTheirKeysAreLeftOut) {
    auto data = home.io.makeExportData({}, {}, {}, false);
    ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(home.io.writeExport(std::move(data), file)));
    const Json document = Json::parse(*atomicfile::read(file));
    EXPECT_FALSE(document.contains("spaces"));
    EXPECT_FALSE(document.contains("customLayouts"));
    EXPECT_EQ(document.at("workspaces"), Json::array());
    const Json& settings = document.at("settings");
    EXPECT_EQ(settings.at("showToastNotifications"), false);
    // A new user's values, not false and 0.
    EXPECT_EQ(settings.at("avoidSystemConflicts"), true);
    EXPECT_EQ(settings.at("dragToSnapEnabled"), true);
    EXPECT_EQ(settings.at("snapModifiers"), 0x100000);
    EXPECT_EQ(settings.at("windowManagementEnabled"), true);
    EXPECT_EQ(settings.at("curtainChangeSize"), false);
    EXPECT_EQ(settings.at("gapSize"), 5.0);
    EXPECT_EQ(settings.at("sizeOffset"), 30.0);
    EXPECT_EQ(settings.at("userExcludedBundleIDs"), Json::array());
}

// A record that cannot be written fails the export and leaves the file
// already at that place exactly as it was.
TEST_F(SetupExportTest, AFailedExportKeepsTheOlderFile) {
    atomicfile::write(file, "older backup");
    Workspace broken = testing::makeWorkspace("Broken");
    broken.windowInfos[0].frame.size.width = std::numeric_limits<double>::quiet_NaN();

    bool completed = false;
    home.io.exportSetup({broken}, {}, {}, true, file, [&](WorkspaceImportExportService::ExportResult result) {
        completed = true;
        ASSERT_TRUE(std::holds_alternative<ExportError>(result));
        EXPECT_EQ(std::get<ExportError>(result).kind, ExportError::Kind::encodingFailed);
        EXPECT_TRUE(std::get<ExportError>(result).description().starts_with("Failed to encode data: "));
    });
    clock.runUntilIdle();
    EXPECT_TRUE(completed);
    EXPECT_EQ(atomicfile::read(file), "older backup");
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
    EXPECT_TRUE(log.contains("Failed to export: "));
}

// A window title captured as bytes that are not UTF-8 (a client that wrote
// it in another encoding) is kept by the workspace store with U+FFFD for the
// bad byte; the backup takes the record the same way instead of failing.
TEST_F(SetupExportTest, AWorkspaceWhoseTitleIsNotUtf8IsExportedAsTheStoreKeepsIt) {
    Workspace workspace = testing::makeWorkspace("Evenings");
    workspace.windowInfos[0].windowTitle = "Caf\xE9";
    home.workspaces.addWorkspace(workspace);
    ASSERT_EQ(home.workspaces.workspaces.get().size(), 1u);

    bool completed = false;
    home.io.exportSetup(home.workspaces.workspaces.get(), {}, {}, true, file,
                        [&](WorkspaceImportExportService::ExportResult result) {
                            completed = true;
                            EXPECT_TRUE(std::holds_alternative<std::filesystem::path>(result))
                                << std::get<ExportError>(result).description();
                        });
    clock.runUntilIdle();
    ASSERT_TRUE(completed);
    const Json document = Json::parse(atomicfile::read(file).value_or("{}"));
    ASSERT_EQ(document.at("workspaces").size(), 1u);
    const Json& exported = document.at("workspaces").at(0);
    EXPECT_EQ(exported.at("windowInfos").at(0).at("windowTitle"), "Caf\uFFFD");
    EXPECT_FALSE(log.contains("Failed to export: "));
}

TEST(SetupExportFileNameTest, IsTheLocalTimeOfTheExport) {
    const char* previous = std::getenv("TZ");
    const std::string kept = previous ? previous : "";
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    EXPECT_EQ(WorkspaceImportExportService::proposedFileName(Date::fromUnixSeconds(1741352709.0)),
              "Quorvale_Backup_2025-03-07_14-05-09.json");
    if (previous) {
        ::setenv("TZ", kept.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

}  // namespace
}  // namespace quorvale
