// The Import & Export section: an export read back into another home, cancelling, failures said in the section, and the summary texts.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "backup/backup_section_rig.h"
#include "platform/atomic_file.h"
#include "platform/json_codec.h"
#include "platform/notification_names.h"
#include "platform/sim/forwarding_scheduler.h"

namespace quorvale {
namespace {

using pipbloom::ToastStyle;
using testing::ShownToast;

CustomLayoutTemplate halves(const std::string& name) {
    CustomLayoutTemplate layout;
    layout.id = Uuid::random();
    layout.name = name;
    layout.templateDescription = "panes";
    layout.panes = {Rect(0, 0, 0.5, 1), Rect(0.5, 0, 0.5, 1)};
    return layout;
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct BackupSectionTest : ::testing::Test {
    sim::SimScheduler clock;
    testing::LogCapture log;
    testing::ScratchFolder scratch;
    testing::ScratchFolder otherFolder;
    testing::SectionHome mine{clock, log, scratch.path()};
    testing::SectionHome other{clock, log, otherFolder.path()};
};

// Everything the section exports comes back in another home through the
// preview, and nothing is written there before "Import".
TEST_F(BackupSectionTest, AnExportImportsIntoAnotherHomeThroughThePreview) {
    testing::Home& home = mine.home;
    const WorkspaceSpace work = home.spaces.addSpace("Work");
    home.workspaces.addWorkspace(testing::makeWorkspace("Code", Uuid::random(), work.id));
    home.layouts.layouts.set({halves("Halves")});
    ASSERT_FALSE(home.layouts.save());
    home.defaults.setFloat("gapSize", 12);
    home.defaults.setBool("dragToSnapEnabled", false);

    const auto file = scratch.path() / "out" / "setup.json";
    mine.section.exportWorkspaces();
    EXPECT_TRUE(mine.section.isProcessing.get());
    ASSERT_EQ(mine.dialogs.proposedNames.size(), 1u);
    EXPECT_EQ(mine.dialogs.proposedNames[0], WorkspaceImportExportService::proposedFileName(clock.wallNow()));
    mine.dialogs.answer(file);
    clock.runUntilIdle();
    EXPECT_FALSE(mine.section.isProcessing.get());
    EXPECT_EQ(mine.toasts, (std::vector<ShownToast>{{"Saved to setup.json", ToastStyle::success}}));
    EXPECT_EQ(mine.section.errorMessage.get(), "");
    const Json written = Json::parse(readText(file));
    ASSERT_EQ(written["spaces"].size(), 1u);
    EXPECT_EQ(written["spaces"][0]["name"], "Work");
    EXPECT_NE(written["spaces"][0]["id"], home.spaces.defaultFallbackSpace().id.uuidString());

    other.importFrom(file);
    EXPECT_FALSE(other.section.isProcessing.get());
    ASSERT_TRUE(other.section.showingImportPreview.get());
    ASSERT_TRUE(other.section.pendingResolvedImport.get());
    EXPECT_TRUE(other.home.workspaces.workspaces.get().empty());
    EXPECT_TRUE(other.home.layouts.layouts.get().empty());
    EXPECT_TRUE(other.home.spaces.storedSpaces().empty());
    EXPECT_FALSE(other.home.defaults.contains("gapSize"));

    other.section.confirmImport(*other.section.pendingResolvedImport.get());
    clock.runUntilIdle();
    EXPECT_FALSE(other.section.showingImportPreview.get());
    EXPECT_FALSE(other.section.pendingResolvedImport.get());
    ASSERT_EQ(other.home.spaces.storedSpaces().size(), 1u);
    EXPECT_EQ(other.home.spaces.storedSpaces()[0].name, "Work");
    ASSERT_EQ(other.home.workspaces.workspaces.get().size(), 1u);
    EXPECT_EQ(other.home.workspaces.workspaces.get()[0].spaceId, other.home.spaces.storedSpaces()[0].id);
    ASSERT_EQ(other.home.layouts.layouts.get().size(), 1u);
    EXPECT_EQ(other.home.layouts.layouts.get()[0].name, "Halves");
    // The layout is stored, not only shown: a store reading the defaults
    // again finds it.
    CustomLayoutStore reread(other.home.defaults, other.home.registry, log.service(), otherFolder.path());
    EXPECT_EQ(reread.layouts.get().size(), 1u);
    EXPECT_EQ(other.home.defaults.floatValue("gapSize"), 12.0f);
    EXPECT_FALSE(other.home.defaults.boolValue("dragToSnapEnabled"));
    EXPECT_EQ(other.toasts,
              (std::vector<ShownToast>{{"1 workspace, 1 layout, 1 space, settings imported", ToastStyle::success}}));
    EXPECT_TRUE(log.contains("Performing import: 1 workspaces, 1 layouts, 1 spaces"));
    EXPECT_TRUE(log.contains("Import completed"));
}

// Cancelling a panel or the preview writes nothing and shows no toast; the
// buttons come back.
TEST_F(BackupSectionTest, CancellingWritesNothing) {
    mine.section.exportWorkspaces();
    EXPECT_TRUE(mine.section.isProcessing.get());
    mine.dialogs.answer(std::nullopt);
    EXPECT_TRUE(mine.section.isProcessing.get()) << "handled in a later turn of the main queue";
    clock.runUntilIdle();
    EXPECT_FALSE(mine.section.isProcessing.get());
    EXPECT_TRUE(log.contains("Export cancelled by user"));

    mine.section.importWorkspaces();
    EXPECT_TRUE(mine.section.isProcessing.get());
    mine.dialogs.answer(std::nullopt);
    clock.runUntilIdle();
    EXPECT_FALSE(mine.section.isProcessing.get());
    EXPECT_FALSE(mine.section.showingImportPreview.get());
    EXPECT_TRUE(log.contains("Import cancelled by user"));

    mine.home.workspaces.addWorkspace(testing::makeWorkspace("Code"));
    mine.home.defaults.setFloat("gapSize", 12);
    const auto file = scratch.path() / "setup.json";
    mine.exportTo(file);
    mine.toasts.clear();
    // The global space's id is stored the first time it is asked for.
    other.home.spaces.defaultFallbackSpace();
    const Json before = other.home.defaults.dictionaryRepresentation();
    other.importFrom(file);
    other.section.cancelImport();
    clock.runUntilIdle();
    EXPECT_FALSE(other.section.showingImportPreview.get());
    EXPECT_FALSE(other.section.pendingResolvedImport.get());
    EXPECT_TRUE(other.home.workspaces.workspaces.get().empty());
    EXPECT_EQ(other.home.defaults.dictionaryRepresentation(), before);
    EXPECT_TRUE(other.toasts.empty());
    EXPECT_TRUE(mine.toasts.empty());

    // A later import starts again from the open panel.
    other.section.importWorkspaces();
    EXPECT_EQ(other.dialogs.importQuestions, 2);
}

// A failed export or import says why in the section and in a toast, and
// changes nothing; the next attempt clears the line.
TEST_F(BackupSectionTest, AFailureSaysWhyAndChangesNothing) {
    const auto notJson = scratch.path() / "notes.json";
    atomicfile::write(notJson, "these are notes");
    mine.importFrom(notJson);
    EXPECT_FALSE(mine.section.showingImportPreview.get());
    EXPECT_EQ(mine.section.errorMessage.get(),
              "Import failed: File format is not valid. Please select a valid Quorvale export file.");
    EXPECT_EQ(mine.toasts, (std::vector<ShownToast>{{"Import failed", ToastStyle::error}}));

    // A folder where the file would go: the write cannot replace it.
    const auto folder = scratch.path() / "taken";
    std::filesystem::create_directories(folder / "inside");
    mine.toasts.clear();
    mine.exportTo(folder);
    EXPECT_TRUE(mine.section.errorMessage.get().starts_with("Export failed: Failed to encode data: "))
        << mine.section.errorMessage.get();
    EXPECT_EQ(mine.toasts, (std::vector<ShownToast>{{"Export failed", ToastStyle::error}}));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "inside"));

    mine.section.exportWorkspaces();
    EXPECT_EQ(mine.section.errorMessage.get(), "");
}

// Pages are built anew at each visit: a user who leaves the page while the
// file is written still learns how the export went.
TEST_F(BackupSectionTest, AnExportFinishedAfterItsPageWentStillSaysHowItWent) {
    auto section = std::make_unique<BackupSection>(testing::sectionParts(mine.home, mine.dialogs));
    const auto file = scratch.path() / "left" / "setup.json";
    section->exportWorkspaces();
    mine.dialogs.answer(file);
    section.reset();
    clock.runUntilIdle();
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_EQ(mine.toasts, (std::vector<ShownToast>{{"Saved to setup.json", ToastStyle::success}}));
}

// A workspace the store refuses is not counted, and the toast says the
// import went in only in part.
TEST_F(BackupSectionTest, APartialImportIsNoSuccess) {
    ResolvedImport resolved;
    Workspace broken = testing::makeWorkspace("Broken");
    broken.windowInfos[0].frame = Rect(std::nan(""), 0, 1, 1);
    resolved.workspacesToAdd = {testing::makeWorkspace("Fine"), broken};
    mine.section.applyImport(resolved);
    clock.runUntilIdle();
    EXPECT_EQ(mine.home.workspaces.workspaces.get().size(), 1u);
    EXPECT_EQ(mine.toasts,
              (std::vector<ShownToast>{{"Import incomplete: 1 workspace imported \u00B7 1 not applied", ToastStyle::error}}));
    EXPECT_EQ(mine.section.errorMessage.get(), "Import incomplete. Not applied: workspace Broken: cannot be saved.");
}

// The simulated scheduler, telling the test when a background task of a
// label starts, on the main thread, so that the test can change what the
// task works on meanwhile.
class WatchedScheduler final : public sim::ForwardingScheduler {
public:
    WatchedScheduler(sim::SimScheduler& clock, std::string label, std::function<void()> started)
        : ForwardingScheduler(clock), label_(std::move(label)), started_(std::move(started)) {}
    void runInBackground(std::function<void()> fn, std::string label) override {
        if (label == label_ && started_) std::exchange(started_, {})();
        ForwardingScheduler::runInBackground(std::move(fn), std::move(label));
    }

private:
    std::string label_;
    std::function<void()> started_;
};

// The file is resolved on a background task: a workspace of the same name
// stored meanwhile still gets the imported one renamed, and confirming
// adds every workspace in one change of the list and one save.
TEST_F(BackupSectionTest, ANameStoredWhileTheFileIsResolvedStillRenamesTheImportedOne) {
    mine.home.workspaces.addWorkspace(testing::makeWorkspace("Code"));
    mine.home.workspaces.addWorkspace(testing::makeWorkspace("Mail"));
    const auto file = scratch.path() / "setup.json";
    mine.exportTo(file);

    testing::Home& home = other.home;
    WatchedScheduler watched(clock, "import resolve",
                             [&] { home.workspaces.addWorkspace(testing::makeWorkspace("Code")); });
    BackupSection section(testing::sectionParts(home, other.dialogs, &watched));
    section.importWorkspaces();
    other.dialogs.answer(file);
    clock.runUntilIdle();
    ASSERT_TRUE(section.pendingResolvedImport.get());
    EXPECT_EQ(testing::namesOf(section.pendingResolvedImport.get()->workspacesToAdd),
              (std::vector<std::string>{"Code (Imported)", "Mail"}));

    int publications = 0;
    const Subscription counting = home.workspaces.workspaces.subscribe([&](const auto&) { ++publications; });
    int saves = 0;
    const ObserverToken saved =
        home.notifications.addObserver(notification_names::workspacesDidChange, [&](const Notification&) { ++saves; });
    section.confirmImport(*section.pendingResolvedImport.get());
    clock.runUntilIdle();
    EXPECT_EQ(testing::namesOf(home.workspaces.workspaces.get()),
              (std::vector<std::string>{"Code", "Code (Imported)", "Mail"}));
    EXPECT_EQ(publications, 1);
    EXPECT_EQ(saves, 1);
}

TEST(BackupSummaryTest, CountsEachKindWithItsPlural) {
    struct Case {
        int workspaces, layouts, spaces;
        bool settings;
        int cleared;
        const char* message;
    };
    const Case cases[] = {
        {2, 1, 0, true, 1, "2 workspaces, 1 layout, settings imported \u00B7 1 shortcut cleared"},
        {0, 0, 1, false, 0, "1 space imported"},
        {0, 0, 0, true, 0, "settings imported"},
        {0, 0, 0, false, 0, "Nothing imported"},
        {1, 2, 3, false, 2, "1 workspace, 2 layouts, 3 spaces imported \u00B7 2 shortcuts cleared"},
        {0, 0, 0, false, 3, "Nothing imported \u00B7 3 shortcuts cleared"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BackupSection::summaryMessage(c.workspaces, c.layouts, c.spaces, c.settings, c.cleared), c.message);
    }
}

}  // namespace
}  // namespace quorvale
