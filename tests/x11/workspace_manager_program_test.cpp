// The workspace manager window on the real desktop: opened from the tray menu over two saved workspaces, Return
// exports them through the save dialog to a path typed into it, and Escape opens the import dialog, which Escape
// closes again while the window stays.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/user_defaults.h"
#include "workspaces/workspace.h"
#include "workspaces/workspace_service.h"
#include "x11/program_fixture.h"
#include "x11/root_pixels.h"

namespace quorvale::testing {
namespace {

constexpr int kManagerWidth = 500;
constexpr int kManagerHeight = 400;

struct SavedWorkspace {
    const char* id;
    const char* name;
};
constexpr SavedWorkspace kSaved[] = {
    {"1B2C3D4E-5F60-4718-8A9B-0C1D2E3F4A5B", "Writing"},
    {"2C3D4E5F-6071-4829-9BAC-1D2E3F4A5B6C", "Review"},
};

class WorkspaceManagerProgramTest : public ProgramTest {
protected:
    WorkspaceManagerProgramTest() : ProgramTest("quorvale-workspace-manager-test") {}

    // The two workspaces, in the settings store the way the program keeps
    // them, before it starts.
    void saveWorkspaces() {
        std::vector<Workspace> list;
        for (const SavedWorkspace& saved : kSaved) {
            Workspace workspace;
            workspace.id = *Uuid::parse(saved.id);
            workspace.name = saved.name;
            WindowInfo window;
            window.frame = Rect{Point{0, 0}, Size{0.5, 1}};
            window.appBundleIdentifier = "QuorvaleTestClient";
            window.windowIndex = 0;
            workspace.windowInfos.push_back(window);
            list.push_back(std::move(workspace));
        }
        UserDefaults settings(home_ / ".config" / "quorvale" / "defaults.json");
        const std::string text = Json(list).dump();
        settings.setData(WorkspaceService::userDefaultsKey, UserDefaults::Data(text.begin(), text.end()));
        ASSERT_TRUE(settings.synchronize());
    }

    // Whether `window` shows a success notice: some hundreds of its pixels
    // in the notice's green (52, 199, 89), give or take a little.
    bool showsSuccessNotice(std::uint32_t window) {
        const std::optional<Rect> area = rootAreaOf(desk_->connection(), window);
        if (!area) return false;
        return pixelsNear(rootPixels(desk_->connection().xcb(), desk_->connection().root(), *area), 0x34C759, 4) >= 500;
    }

    std::optional<std::pair<int, int>> sizeOf(std::uint32_t window) {
        xcb_connection_t* c = desk_->connection().xcb();
        X11Reply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
        if (!size) return std::nullopt;
        return std::pair<int, int>(size->width, size->height);
    }
};

TEST_F(WorkspaceManagerProgramTest, ReturnExportsTheSavedWorkspacesAndEscapeClosesOnlyTheImportDialog) {
    saveWorkspaces();
    startTray();
    program_ = startInHome(home_ / "errors");
    ASSERT_GT(program_, 0);
    ASSERT_TRUE(chooseManageWorkspacesInTrayMenu());

    std::optional<std::uint32_t> manager;
    ASSERT_TRUE(eventually([&] { return (manager = programWindowTitled("Manage Workspaces")).has_value(); }, 10000ms))
        << "\"Manage Workspaces...\" in the tray menu opened no window titled \"Manage Workspaces\"";
    ASSERT_TRUE(eventually([&] {
        const auto front = desk_->applications().frontmostApplication();
        return front && front->pid == program_;
    })) << "the workspace manager window did not come to the front";
    std::optional<std::pair<int, int>> size;
    EXPECT_TRUE(eventually([&] {
        size = sizeOf(*manager);
        return size && size->first == kManagerWidth && size->second == kManagerHeight;
    })) << "the workspace manager window is " << (size ? size->first : 0) << " x " << (size ? size->second : 0)
        << ", not " << kManagerWidth << " x " << kManagerHeight;
    ASSERT_TRUE(eventually([&] { return hasInputFocus(*manager); }))
        << "the workspace manager window never took the keyboard";

    // Return exports; the save dialog proposes a name in the home, which
    // the whole path typed over it replaces. No file in the home starts
    // like it, so no completion stands in the way of the Return that saves.
    press("Return");
    const auto exportDialog = focusedWindowTitled("Export Workspaces", "after Return in the workspace manager window");
    ASSERT_TRUE(exportDialog);
    const std::filesystem::path exported = home_ / "backup-of-two.json";
    press("ctrl+a");
    EXPECT_EQ(runToEnd({"xdotool", "type", "--delay", "20", exported.string()}), 0);
    press("Return");
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(exported); }, 10000ms))
        << "typing " << exported << " into the export dialog and Return wrote no file there";
    EXPECT_TRUE(eventually([&] { return programWindowTitle(*exportDialog).empty(); }))
        << "the export dialog stayed open after saving";
    // The file is in place a moment before the export ends, and while it
    // runs (its spinner shown) Import is turned away; a user sees it end
    // with its notice.
    EXPECT_TRUE(eventually([&] { return showsSuccessNotice(*manager); }, 10000ms))
        << "the workspace manager window showed no success notice after the export";

    const Json written = Json::parse(contents(exported), nullptr, false);
    ASSERT_TRUE(written.is_array()) << contents(exported);
    ASSERT_EQ(written.size(), std::size(kSaved)) << written.dump(2);
    for (std::size_t i = 0; i < std::size(kSaved); ++i) {
        EXPECT_EQ(written[i].value("id", ""), kSaved[i].id) << written.dump(2);
        EXPECT_EQ(written[i].value("name", ""), kSaved[i].name) << written.dump(2);
        EXPECT_EQ(written[i].value("windowInfos", Json::array()).size(), 1u) << written.dump(2);
    }

    // Escape in the window opens the import dialog, never closes the
    // window; Escape in the dialog cancels it alone.
    ASSERT_TRUE(eventually([&] { return hasInputFocus(*manager); }))
        << "the workspace manager window did not take the keyboard back from the closed export dialog";
    press("Escape");
    const auto importDialog = focusedWindowTitled("Import Workspaces", "after Escape in the workspace manager window");
    ASSERT_TRUE(importDialog);
    EXPECT_FALSE(programWindowTitle(*manager).empty()) << "Escape closed the workspace manager window";
    press("Escape");
    EXPECT_TRUE(eventually([&] { return programWindowTitle(*importDialog).empty(); }))
        << "Escape did not close the import dialog";
    EXPECT_TRUE(eventually([&] { return hasInputFocus(*manager); }))
        << "the workspace manager window did not take the keyboard back from the cancelled import dialog";
    EXPECT_EQ(programWindowTitle(*manager), "Manage Workspaces") << "Escape in the import dialog closed the window";

    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    // Nothing to complain about: Qt's layout warnings included.
    EXPECT_EQ(errorsBesideTrayNotice(home_ / "errors"), "");
    // Nothing was imported: the store holds the two workspaces alone.
    UserDefaults reopened(home_ / ".config" / "quorvale" / "defaults.json");
    const auto data = reopened.data(WorkspaceService::userDefaultsKey);
    ASSERT_TRUE(data);
    const Json stored = Json::parse(std::string(data->begin(), data->end()), nullptr, false);
    EXPECT_TRUE(stored.is_array() && stored.size() == std::size(kSaved)) << stored.dump(2);
}

}  // namespace
}  // namespace quorvale::testing
