// Reading a setup file: both forms and their dates, what is refused and why, and the files that are never read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "backup/setup_backup_rig.h"
#include "platform/atomic_file.h"

namespace quorvale {
namespace {

using Kind = ImportError::Kind;

// Holds the settings keys the parser requires and leaves out the shortcuts, which a file may omit.
// RefusesWhatIsNeitherForm cuts the layoutSpacing entry out by its exact text, so the spelling and
// spacing of that entry must stay as they are.
const char* kSettings = R"({"gapSize": 5, "sizeOffset": 30, "minimumWindowWidth": 0.25, "minimumWindowHeight": 0.25,
  "almostMaximizeHeight": 0.9, "almostMaximizeWidth": 0.9, "specifiedHeight": 0, "specifiedWidth": 0,
  "curtainChangeSize": false, "layoutSpacing": 4, "windowManagementEnabled": true,
  "hideWindowManagementMenuItems": false, "dragToSnapEnabled": true, "snapModifiers": 1048576,
  "avoidSystemConflicts": true, "showToastNotifications": true, "userExcludedBundleIDs": ["com.example.Secret"]})";

// `createdAt` is pasted in as raw JSON, so the caller picks its type: a string brings its own
// quotes, a number goes in bare, and `true` gives a well-formed file with a date of the wrong
// type.
std::string workspaceWithDate(const std::string& createdAt) {
    return R"({"id": "00000000-0000-4000-8000-000000000003", "name": "Code",
      "windowInfos": [{"frame": [[0, 0], [0.5, 1]], "isFullscreen": false}],
      "displayArrangement": {"createdAt": )" +
           createdAt + R"(, "displayFingerprints": [], "arrangementFingerprint": "0:none:"}})";
}

struct SetupImportTest : ::testing::Test {
    // Goes straight to the parser, without the file checks of readImport or the queue hops of
    // importSetup.
    WorkspaceImportExportService::ImportOutcome parse(const std::string& text) {
        return home.io.parseImportData(text);
    }

    sim::SimScheduler clock;
    testing::LogCapture log;
    testing::ScratchFolder scratch;
    // Declared last because it is built from the three members above and keeps references to the
    // clock and the log, which must outlive it.
    testing::Home home{clock, log, scratch.path()};
};

TEST_F(SetupImportTest, ReadsBothFormsWithEitherDateForm) {
    struct Case {
        const char* what;
        std::string text;
        std::string version;
        std::size_t workspaces;
        bool settings;
    };
    // Both spell one instant. The number counts seconds from 2001-01-01 UTC, which is 978307200 in
    // Unix time: 760007700 + 978307200 = 1738314900, or 2025-01-31 09:15:00 UTC. One expected
    // value therefore serves every case with a workspace.
    const std::string iso = "\"2025-01-31T09:15:00Z\"";
    const std::string seconds = "760007700";
    // The object form keeps whatever version it states and may lack settings. A bare list states
    // no version, so it is reported as "legacy" and has no export date.
    const Case cases[] = {
        {"current form, another version", R"({"version": "1.0", "exportDate": "2025-03-07T14:05:09Z", "workspaces": [)" +
                                              workspaceWithDate(iso) + R"(], "settings": )" + kSettings + "}",
         "1.0", 1, true},
        {"current form, numeric dates", R"({"version": "2.0", "exportDate": 763049109, "workspaces": [)" +
                                            workspaceWithDate(seconds) + "]}",
         "2.0", 1, false},
        {"bare list, ISO dates", "[" + workspaceWithDate(iso) + "]", "legacy", 1, false},
        {"bare list as the manager exports it, numeric dates", "[" + workspaceWithDate(seconds) + "]", "legacy", 1,
         false},
        {"empty bare list", "[]", "legacy", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto outcome = parse(c.text);
        // The streamed description is evaluated only when the assertion fails, so std::get does
        // not throw on a successful outcome.
        ASSERT_TRUE(std::holds_alternative<ImportResult>(outcome)) << std::get<ImportError>(outcome).description();
        const auto& result = std::get<ImportResult>(outcome);
        EXPECT_EQ(result.version, c.version);
        ASSERT_EQ(result.workspaces.size(), c.workspaces);
        // The empty list has no first workspace to look into.
        if (c.workspaces) {
            EXPECT_EQ(result.workspaces[0].displayArrangement->createdAt, Date::fromUnixSeconds(1738314900.0));
        }
        EXPECT_EQ(result.settings.has_value(), c.settings);
        EXPECT_EQ(result.exportDate.has_value(), c.version != "legacy");
        EXPECT_TRUE(result.spaces.empty());
    }
    // Only the first case carries settings, so it is parsed again to look at their values.
    const auto full = std::get<ImportResult>(parse(cases[0].text));
    EXPECT_EQ(full.settings->layoutSpacing, 4);
    EXPECT_FALSE(full.settings->shortcuts.has_value());
    EXPECT_EQ(full.exportDate, Date::fromUnixSeconds(1741356309.0));
}

TEST_F(SetupImportTest, RefusesWhatIsNeitherForm) {
    std::string withoutSpacing = kSettings;
    // The 20 characters are the key, its value, the comma and the space after it. What remains is
    // still valid JSON, so the refusal comes from the missing key and not from a syntax error. If
    // the text were not found, replace would throw and fail the test.
    withoutSpacing.replace(withoutSpacing.find("\"layoutSpacing\": 4, "), 20, "");
    // The brackets balance, so depth alone is what is wrong here. That gives decodingFailed, while
    // well-formed JSON of the wrong shape gives invalidFormat.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    struct Case {
        const char* what;
        std::string text;
        Kind kind;
    };
    const Case cases[] = {
        {"empty object", "{}", Kind::invalidFormat},
        {"settings without a required key",
         R"({"version": "2.0", "exportDate": "2025-03-07T14:05:09Z", "workspaces": [], "settings": )" + withoutSpacing +
             "}",
         Kind::invalidFormat},
        {"a date that is neither form", "[" + workspaceWithDate("true") + "]", Kind::invalidFormat},
        {"not JSON", "version: 2.0", Kind::invalidFormat},
        {"nested past any backup", deep, Kind::decodingFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto outcome = parse(c.text);
        ASSERT_TRUE(std::holds_alternative<ImportError>(outcome));
        EXPECT_EQ(std::get<ImportError>(outcome).kind, c.kind);
    }
    EXPECT_EQ(std::get<ImportError>(parse("{}")).description(),
              "File format is not valid. Please select a valid Quorvale export file.");
    // Unlike the fixed invalidFormat sentence, a decodingFailed description carries its own reason
    // after the prefix.
    EXPECT_EQ(std::get<ImportError>(parse(deep)).description(),
              "Failed to read data: the file is nested more than 512 levels deep; no backup is");
}

// Only a regular file of a sane size is read; a link, a pipe (which would
// block) and a huge file are refused with a reason, before any parsing.
TEST_F(SetupImportTest, ReadsOnlyARegularFileOfASaneSize) {
    const auto real = scratch.path() / "backup.json";
    // The smallest file that imports, so the link to it can be refused only for being a link.
    atomicfile::write(real, "[]");
    const auto link = scratch.path() / "link.json";
    std::filesystem::create_symlink(real, link);
    const auto fifo = scratch.path() / "pipe.json";
    // Nothing ever opens the pipe for writing, so an ordinary blocking open for reading would hang
    // the test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto huge = scratch.path() / "huge.json";
    atomicfile::write(huge, "[");
    // One byte past the limit, to test the boundary itself.
    std::filesystem::resize_file(huge, WorkspaceImportExportService::maxImportFileSize + 1);  // sparse

    struct Case {
        std::filesystem::path file;
        Kind kind;
        // Only the end is compared, since the messages quote a path that begins with the scratch
        // folder.
        std::string ending;
    };
    // The scratch folder stands in as a directory, and gone.json is never created, which is the
    // one case reported as fileNotFound.
    const Case cases[] = {
        {link, Kind::decodingFailed, "link.json\" is a symbolic link; choose the file it points to"},
        {fifo, Kind::decodingFailed, "pipe.json\" is not a regular file"},
        {scratch.path(), Kind::decodingFailed, "\" is not a regular file"},
        {huge, Kind::decodingFailed, "huge.json\" is larger than 64 MB; no backup is that large"},
        {scratch.path() / "gone.json", Kind::fileNotFound, "Selected file could not be found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        const auto outcome = home.io.readImport(c.file);
        ASSERT_TRUE(std::holds_alternative<ImportError>(outcome));
        EXPECT_EQ(std::get<ImportError>(outcome).kind, c.kind);
        EXPECT_TRUE(std::get<ImportError>(outcome).description().ends_with(c.ending))
            << std::get<ImportError>(outcome).description();
    }
    EXPECT_TRUE(log.contains("Import failed with unexpected error: Failed to read data: \""));

    // The file itself reads, through the background and back to the main queue.
    bool completed = false;
    // The callback's assertions count only if it runs, hence the `completed` check once the queue
    // is drained. A failing ASSERT inside it leaves just the lambda, not the test.
    home.io.importSetup(real, [&](WorkspaceImportExportService::ImportOutcome outcome) {
        completed = true;
        ASSERT_TRUE(std::holds_alternative<ImportResult>(outcome));
        EXPECT_EQ(std::get<ImportResult>(outcome).version, "legacy");
    });
    clock.runUntilIdle();
    EXPECT_TRUE(completed);
    EXPECT_TRUE(log.contains("Parsed import: 0 workspaces, 0 spaces, 0 layouts"));
}

}  // namespace
}  // namespace quorvale
