// The add-space window on the real desktop: opened with its shortcut, a name typed, a shortcut recorded and the
// space added with Return right after the recording; after a switch to another space, the recorded shortcut switches back to the new space
// and its notice shows. An add that a read-only settings folder refuses keeps the window, its name and its shortcut
// until the folder can be written.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/hot_keys.h"
#include "platform/user_defaults.h"
#include "x11/agent_line_client.h"
#include "x11/immutable_folder.h"
#include "x11/program_fixture.h"

namespace quorvale::testing {
namespace {

constexpr const char* kAddSpaceKeys = "ctrl+alt+n";
// Neither openbox nor xfwm4 binds these out of the box, and the program has
// no default on them.
constexpr const char* kNewSpaceKeys = "ctrl+alt+shift+k";
constexpr std::uint16_t kNewSpaceKeyCode = 40;
constexpr std::uint64_t kNewSpaceModifiers = modifier::control | modifier::option | modifier::shift;
constexpr const char* kHomeKeys = "ctrl+alt+p";
constexpr std::uint16_t kHomeKeyCode = 35;
constexpr std::uint64_t kHomeModifiers = modifier::control | modifier::option;
constexpr const char* kHomeId = "6C1D2E3F-4A5B-4C6D-8E7F-9A0B1C2D3E4F";
constexpr int kSpaceFormSize = 500;

class SpaceFormProgramTest : public ProgramTest {
protected:
    SpaceFormProgramTest() : ProgramTest("quorvale-space-form-test") {}

    // Waits until the window has popped in: placed, at its size, fully opaque.
    bool settled(std::uint32_t window) {
        X11Connection& x = desk_->connection();
        xcb_connection_t* c = x.xcb();
        return eventually([&] {
            X11Reply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
            return size && size->width == kSpaceFormSize && size->height == kSpaceFormSize && fullyOpaque(x, window);
        });
    }

    // The stored space named `name`, as the spaces file holds it; null when none.
    Json storedSpace(const std::string& name) const {
        const Json file = Json::parse(contents(configFolder() / "spaces.json"), nullptr, false);
        if (!file.is_object() || !file.contains("spaces")) return Json();
        for (const Json& space : file.at("spaces")) {
            if (space.value("name", "") == name) return space;
        }
        return Json();
    }

    std::string activeSpaceLine(const std::string& id) const {
        return "\"activeWorkspaceSpaceIdV2\": \"" + id + "\"";
    }
    bool eventuallyActive(const std::string& id) {
        return eventually([&] {
            return contents(configFolder() / "defaults.json").find(activeSpaceLine(id)) != std::string::npos;
        });
    }

    static bool isToast(const Overlay& overlay) { return overlay.title == "Quorvale toast"; }

    // The program's log lines that hold `text`, as the agent bridge gives them.
    Json logged(const std::string& text) {
        LineClient agent(home_ / ".local" / "share" / "quorvale" / "mcp.sock");
        if (!agent.connected()) return Json();
        return agent.call("get_logs", Json{{"limit", 1000}, {"search", text}}).value("logs", Json::array());
    }
};

TEST_F(SpaceFormProgramTest, ASpaceAddedInTheFormWithARecordedShortcutIsSwitchedToByIt) {
    // "Home" with Ctrl+Alt+P: a space to switch away to.
    std::filesystem::create_directories(configFolder());
    std::ofstream(configFolder() / "spaces.json")
        << Json{{"spaces", Json::array({Json{{"id", kHomeId},
                                             {"name", "Home"},
                                             {"shortcutKeyCode", kHomeKeyCode},
                                             {"shortcutModifiers", kHomeModifiers}}})}}
               .dump();
    EXPECT_EQ(runToEnd({"xdotool", "mousemove", "400", "400"}), 0);
    program_ = startInHome(home_ / "errors");
    ASSERT_GT(program_, 0);

    const std::optional<std::uint32_t> form = pressUntilWindowTitled(kAddSpaceKeys, "Add Space");
    ASSERT_TRUE(form) << kAddSpaceKeys << " never opened a window titled \"Add Space\"";
    ASSERT_TRUE(eventually([&] {
        const auto front = desk_->applications().frontmostApplication();
        return front && front->pid == program_;
    })) << "the add-space window did not come to the front";
    ASSERT_TRUE(settled(*form)) << "the add-space window never stood still at " << kSpaceFormSize << " x "
                                << kSpaceFormSize << ", fully opaque";
    ASSERT_TRUE(eventually([&] { return hasInputFocus(*form); })) << "the add-space window never took the keyboard";

    const std::string way = "\"Desk\" typed into the name field, Tab to the recorder, Return, " +
                            std::string(kNewSpaceKeys) + " and Return right after it";
    // The name field is the window's first Tab stop, so it has the focus
    // once the window is in front; the form sends it there again a moment
    // after showing.
    EXPECT_EQ(runToEnd({"xdotool", "type", "Desk"}), 0);
    EXPECT_EQ(runToEnd({"xdotool", "key", "Tab", "Return"}), 0);
    EXPECT_EQ(runToEnd({"xdotool", "key", kNewSpaceKeys}), 0);
    // Return right after the recording saves, as the form's default button.
    EXPECT_EQ(runToEnd({"xdotool", "key", "Return"}), 0);
    ASSERT_TRUE(eventually([&] { return !programWindowTitled("Add Space"); }, 10000ms))
        << "after " << way << ", the add-space window is still open; the spaces file holds "
        << contents(configFolder() / "spaces.json");

    Json desk;
    ASSERT_TRUE(eventually([&] { return !(desk = storedSpace("Desk")).is_null(); }))
        << "after " << way << ", no space \"Desk\" is stored: " << contents(configFolder() / "spaces.json");
    EXPECT_EQ(desk.value("shortcutKeyCode", 0), kNewSpaceKeyCode) << desk.dump();
    EXPECT_EQ(desk.value("shortcutModifiers", std::uint64_t{0}), kNewSpaceModifiers) << desk.dump();
    const std::string deskId = desk.value("id", "");
    // A new space becomes the active one.
    EXPECT_TRUE(eventuallyActive(deskId)) << contents(configFolder() / "defaults.json");

    // Away to Home, and once its notice is gone, back with the new shortcut.
    press(kHomeKeys);
    ASSERT_TRUE(eventuallyActive(kHomeId)) << kHomeKeys << " did not switch to Home: "
                                           << contents(configFolder() / "defaults.json");
    ASSERT_TRUE(eventually([&] { return !showsOverlay(isToast); }, 10000ms)) << "the switch's notice stayed";
    press(kNewSpaceKeys);
    EXPECT_TRUE(eventuallyActive(deskId)) << "after " << way << ", " << kNewSpaceKeys
                                          << " did not switch to Desk: " << contents(configFolder() / "defaults.json");
    EXPECT_TRUE(eventually([&] { return showsOverlay(isToast); })) << "no notice of the switch to Desk was shown";

    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    EXPECT_EQ(errorsBesideTrayNotice(home_ / "errors"), "");
}

// "Desk" typed and Ctrl+Alt+Shift+K recorded into the add-space window, then
// Return while the settings folder is immutable: the save is refused, the
// window stays; Return once the folder can be written again adds the space
// with the shortcut recorded before the refusal.
TEST_F(SpaceFormProgramTest, AnAddTheReadOnlyFolderRefusesKeepsTheWindowWithItsNameAndShortcut) {
    prepareSettings([](UserDefaults& settings) {
        // The program keeps its log, which tells the refusal, as when a
        // user turns logging on.
        settings.setBool("Tallywick.isEnabled", true);
    });
    program_ = startInHome(home_ / "errors");
    ASSERT_GT(program_, 0);
    const std::optional<std::uint32_t> form = pressUntilWindowTitled(kAddSpaceKeys, "Add Space");
    ASSERT_TRUE(form) << kAddSpaceKeys << " never opened a window titled \"Add Space\"";
    ASSERT_TRUE(settled(*form)) << "the add-space window never came to rest";
    ASSERT_TRUE(eventually([&] { return hasInputFocus(*form); })) << "the add-space window never took the keyboard";
    EXPECT_EQ(runToEnd({"xdotool", "type", "Desk"}), 0);
    EXPECT_EQ(runToEnd({"xdotool", "key", "Tab", "Return"}), 0);
    EXPECT_EQ(runToEnd({"xdotool", "key", kNewSpaceKeys}), 0);

    ImmutableFolder readOnly(configFolder());
    if (!readOnly.held()) GTEST_SKIP() << "this file system, or this user, cannot make a folder immutable";
    EXPECT_EQ(runToEnd({"xdotool", "key", "Return"}), 0);
    ASSERT_TRUE(eventually([&] { return logged("Space 'Desk' was not stored").size() == 1; }, 10000ms))
        << "the add into the read-only folder was not refused; the spaces file holds "
        << contents(configFolder() / "spaces.json");
    EXPECT_EQ(programWindowTitle(*form), "Add Space") << "a refused add closed its window";

    ASSERT_TRUE(readOnly.release());
    EXPECT_EQ(runToEnd({"xdotool", "key", "Return"}), 0);
    ASSERT_TRUE(eventually([&] { return !programWindowTitled("Add Space"); }, 10000ms))
        << "Return once the folder could be written left the add-space window open";
    const Json desk = storedSpace("Desk");
    ASSERT_FALSE(desk.is_null()) << contents(configFolder() / "spaces.json");
    EXPECT_EQ(desk.value("shortcutKeyCode", 0), kNewSpaceKeyCode) << desk.dump();
    EXPECT_EQ(desk.value("shortcutModifiers", std::uint64_t{0}), kNewSpaceModifiers) << desk.dump();

    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
}

}  // namespace
}  // namespace quorvale::testing
