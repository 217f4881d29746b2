// The tray menu of a program holding ten thousand workspaces: the menu and its "More Workspaces" submenu each lie
// inside a monitor, and the submenu's "Manage Workspaces..." reaches the window that lists them all.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/json_codec.h"
#include "platform/user_defaults.h"
#include "workspaces/workspace.h"
#include "workspaces/workspace_service.h"
#include "x11/program_fixture.h"

namespace quorvale::testing {
namespace {

constexpr int kManyWorkspaces = 10000;
// From the menu's bottom: Quit, Check for Updates, Help, Settings, Manage
// Workspaces, Command Palette, About, New Space, New Layout, New Workspace,
// then "More Workspaces".
constexpr int kMoreWorkspacesFromBottom = 11;
// In the submenu, from its first workspace: the other nineteen, then past
// the separator to "Manage Workspaces...".
constexpr int kManageFromFirst = 20;

class TrayMenuProgramTest : public ProgramTest {
protected:
    TrayMenuProgramTest() : ProgramTest("quorvale-tray-menu-test") {}

    // Named workspaces and nothing else: the list loads in a moment.
    void storeWorkspaces(int count) {
        std::vector<Workspace> list;
        for (int i = 0; i < count; ++i) {
            Workspace workspace;
            workspace.id = Uuid::random();
            workspace.name = "Workspace " + std::to_string(i);
            list.push_back(std::move(workspace));
        }
        const std::string text = Json(list).dump();
        UserDefaults settings(home_ / ".config" / "quorvale" / "defaults.json");
        settings.setData(WorkspaceService::userDefaultsKey, UserDefaults::Data(text.begin(), text.end()));
        ASSERT_TRUE(settings.synchronize());
    }

    // The monitors as root rectangles (top-left origin, y down).
    std::vector<Rect> monitors() const {
        std::vector<Rect> out;
        const std::vector<ScreenInfo> screens = desk_->screens().screens();
        if (screens.empty()) return out;
        const double primaryHeight = screens.front().frame.maxY();
        for (const ScreenInfo& screen : screens) {
            const Rect& f = screen.frame;
            out.emplace_back(f.minX(), primaryHeight - f.maxY(), f.width(), f.height());
        }
        return out;
    }

    // The program's menus on screen that no monitor holds whole, described.
    std::string menusPastTheirMonitor() {
        std::string past;
        for (const Rect& menu : menuAreas()) {
            bool inside = false;
            for (const Rect& monitor : monitors()) inside = inside || monitor.contains(menu);
            if (!inside) past += " " + menu.description();
        }
        return past;
    }

    // Opens the menu and, from its bottom, its "More Workspaces" submenu:
    // two menus on screen. The workspaces load on a task of their own after
    // the start; until they have, the menu has no such item, and the way
    // there is tried again.
    bool openMoreWorkspaces() {
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (!openTrayMenu()) return false;
            std::vector<std::string> keys{"xdotool", "key", "--clearmodifiers"};
            keys.insert(keys.end(), kMoreWorkspacesFromBottom, "Up");
            keys.push_back("Right");
            EXPECT_EQ(runToEnd(keys), 0);
            if (eventually([&] { return menuAreas().size() >= 2; }, 3000ms)) return true;
            press("Escape");
            eventually([&] { return menuAreas().empty(); }, 3000ms);
        }
        return false;
    }
};

TEST_F(TrayMenuProgramTest, WithTenThousandWorkspacesEveryMenuLiesInsideItsMonitorAndAllAreReachable) {
    storeWorkspaces(kManyWorkspaces);
    startTray();
    program_ = startInHome(home_ / "errors");
    ASSERT_GT(program_, 0);
    ASSERT_TRUE(openMoreWorkspaces()) << "\"More Workspaces\" never opened a submenu from the tray menu";
    // The submenu is built as it opens; each menu stays where it appeared.
    const std::vector<Rect> shown = menuAreas();
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(menusPastTheirMonitor(), "") << "menus past the edge of every monitor";

    // The rest is one choice away.
    std::vector<std::string> keys{"xdotool", "key", "--clearmodifiers"};
    keys.insert(keys.end(), kManageFromFirst, "Down");
    keys.push_back("Return");
    EXPECT_EQ(runToEnd(keys), 0);
    EXPECT_TRUE(eventually([&] { return programWindowTitled("Manage Workspaces").has_value(); }, 10000ms))
        << "\"Manage Workspaces...\" at the end of \"More Workspaces\" opened no window titled \"Manage Workspaces\"";
}

}  // namespace
}  // namespace quorvale::testing
