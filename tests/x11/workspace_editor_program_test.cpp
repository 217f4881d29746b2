// The save and edit workspace windows in the real program: a workspace of a terminal and a two-window
// application saved from the tray menu's New Workspace with a typed name, restored from the tray menu after the
// windows moved, closed and quit; then a terminal command given to its terminal in the edit window, which the next
// restore types into that terminal alone; and a save with a recorded combination that a read-only store refuses,
// which leaves no shortcut in the settings.

#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/user_defaults.h"
#include "shortcuts/shortcut_name.h"
#include "shortcuts/shortcut_registry.h"
#include "workspaces/workspace_service.h"
#include "x11/agent_line_client.h"
#include "x11/immutable_folder.h"
#include "x11/program_fixture.h"

namespace quorvale::testing {
namespace {

// The terminal's entry names it by the class its windows carry, so that the
// system's own xterm entries cannot claim them; its categories make it a
// terminal.
constexpr const char* kTerminalId = "org.quorvale.EditorTerm";
constexpr const char* kTerminalClass = "QuorvaleEditorTerm";
// The other application: the test client, two windows, Ctrl+N opens one
// more, and it records every key that reaches it.
constexpr const char* kClientId = "org.quorvale.EditorClient";
constexpr const char* kWorkspaceName = "Deskwork";
// A restored frame may be off by this much per coordinate.
constexpr double kTolerance = 2.0;

std::string joined(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
    return line;
}

bool near(const Rect& a, const Rect& b) {
    return std::abs(a.x() - b.x()) <= kTolerance && std::abs(a.y() - b.y()) <= kTolerance &&
           std::abs(a.width() - b.width()) <= kTolerance && std::abs(a.height() - b.height()) <= kTolerance;
}

class WorkspaceEditorProgramTest : public ProgramTest {
protected:
    WorkspaceEditorProgramTest() : ProgramTest("quorvale-workspace-editor-test") {}

    // One window of the workspace: its application and where it stood when saved.
    struct Slot {
        std::string app;
        Rect frame;
    };

    void SetUp() override {
        ProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (std::system("command -v xterm >/dev/null 2>&1") != 0) GTEST_SKIP() << "xterm is not installed";
        dataHome_ = std::make_unique<ScratchDataHome>("quorvale-x11-editor");
        dataHome_->addEntry(kTerminalId, std::string("Type=Application\nName=Editor Term\nCategories=System;"
                                                     "TerminalEmulator;\nStartupWMClass=") +
                                             kTerminalClass + "\nExec=" + joined(terminalCommand()) + "\n");
        dataHome_->addEntry(kClientId, std::string("Type=Application\nName=Editor Client\nExec=\"") +
                                           QUORVALE_X11_TEST_CLIENT + "\" " + joined(clientArguments()) + "\n");
        // The backend reads the entries when it opens.
        desk_.reset();
        std::string error;
        desk_ = X11Desktop::open(notifications_, {}, &error);
        ASSERT_TRUE(desk_) << error;
    }

    void TearDown() override {
        if (desk_) {
            // Launched by a restore, so no children of the test's.
            for (const auto& app : desk_->applications().runningApplications()) {
                if (app.bundleIdentifier == kTerminalId || app.bundleIdentifier == kClientId) stop(app.pid);
            }
        }
        desk_.reset();
        ProgramTest::TearDown();
        dataHome_.reset();
    }

    // The terminal as its entry starts it, and as the test does.
    static std::vector<std::string> terminalCommand() {
        return {"xterm", "-class", kTerminalClass, "-title", "Term", "-e", "/bin/sh"};
    }
    // The client's arguments, in its entry and as the test starts it.
    static std::vector<std::string> clientArguments() {
        return {"--class", kClientId, "--title", "Client", "--windows", "2", "--new-window-key", "--record-keys",
                "--geometry", "500x350+1000+150"};
    }

    // The program, and each copy that hands it an address, see the entries.
    Environment withEntries() const {
        Environment environment = programEnvironment();
        environment["XDG_DATA_HOME"] = dataHome_->folder().string();
        return environment;
    }

    // The ordinary windows on screen of the application `id`, front to back.
    std::vector<AXElement> windowsOf(const std::string& id) const {
        std::vector<AXElement> windows;
        const auto list = desk_->windowServer().onScreenWindows().value_or(std::vector<WindowServerEntry>{});
        for (const auto& app : desk_->applications().runningApplications()) {
            if (app.bundleIdentifier != id) continue;
            for (const auto& entry : list) {
                if (entry.layer == 0 && entry.ownerPid == app.pid) {
                    windows.push_back(AXElement{app.pid, entry.windowNumber});
                }
            }
        }
        return windows;
    }

    // Moves `window` to `target`; a terminal keeps its size to whole
    // characters, so it is where it ends that counts.
    Rect placed(const AXElement& window, const Rect& target) {
        EXPECT_EQ(setFrame(window, target), AXError::success);
        EXPECT_TRUE(eventually([&] {
            const Rect now = frame(window);
            return std::abs(now.x() - target.x()) <= kTolerance && std::abs(now.y() - target.y()) <= kTolerance;
        })) << frame(window).description();
        return frame(window);
    }

    void closeWindow(const AXElement& window) {
        X11Connection& c = desk_->connection();
        c.sendToWindowManager(static_cast<xcb_window_t>(window.id), c.ewmh()->_NET_CLOSE_WINDOW,
                              {XCB_CURRENT_TIME, 2, 0, 0, 0});
        c.flush();
    }

    // What is not as saved, empty when every slot has a window of its
    // application at its frame, each window answering one slot.
    std::string restoreMismatch(const std::vector<Slot>& savedSlots) const {
        std::string problems;
        std::vector<std::uint64_t> taken;
        for (const Slot& slot : savedSlots) {
            std::string seen;
            bool found = false;
            for (const AXElement& w : windowsOf(slot.app)) {
                seen += frame(w).description() + "; ";
                if (found || std::find(taken.begin(), taken.end(), w.id) != taken.end()) continue;
                if (near(frame(w), slot.frame)) {
                    taken.push_back(w.id);
                    found = true;
                }
            }
            if (!found) problems += slot.app + ": no window at " + slot.frame.description() + " among " + seen + "\n";
        }
        return problems;
    }

    // The workspaces as the program stored them; null while none are.
    Json storedWorkspaces() const {
        UserDefaults settings(home_ / ".config" / "quorvale" / "defaults.json");
        const auto data = settings.data(WorkspaceService::userDefaultsKey);
        if (!data) return Json();
        return Json::parse(std::string(data->begin(), data->end()), nullptr, false);
    }
    // The one stored workspace named kWorkspaceName; null while there is none.
    Json storedWorkspace() const {
        const Json list = storedWorkspaces();
        if (!list.is_array()) return Json();
        for (const Json& workspace : list) {
            if (workspace.value("name", "") == kWorkspaceName) return workspace;
        }
        return Json();
    }

    // Chooses New Workspace in the tray menu: from the bottom, Quit, Check
    // for Updates, Help, Settings, Manage Workspaces, Command Palette,
    // About, New Space, New Layout, then New Workspace.
    bool chooseNewWorkspaceInTrayMenu() {
        if (!openTrayMenu()) return false;
        for (int i = 0; i < 10; ++i) press("Up");
        press("Return");
        return true;
    }

    // Chooses the first saved workspace in the tray menu: the first item
    // after the seventeen of window management (the section's heading
    // takes no selection).
    bool chooseFirstWorkspaceInTrayMenu() {
        if (!openTrayMenu()) return false;
        for (int i = 0; i < 18; ++i) press("Down");
        press("Return");
        return true;
    }

    // Hands `address` to the running program through a second copy.
    bool handOver(const std::string& address) { return handOverAddress(address, withEntries()); }

    // Waits until no restore runs, as the agent bridge tells.
    bool restoreEnded() {
        LineClient agent(dataHome_->folder() / "quorvale" / "mcp.sock");
        if (!agent.connected()) return false;
        return eventually([&] {
            const Json status = agent.call("get_restoration_status");
            return status.is_object() && !status.at("isRestoring").get<bool>();
        }, 30000ms);
    }

    // The program's latest log lines, those holding `text` when it is given.
    Json logged(const std::optional<std::string>& text = std::nullopt) {
        LineClient agent(dataHome_->folder() / "quorvale" / "mcp.sock");
        if (!agent.connected()) return Json();
        Json query{{"limit", 1000}};
        if (text) query["search"] = *text;
        return agent.call("get_logs", query).value("logs", Json::array());
    }

    // The key codes each window of the client has received so far.
    std::map<std::uint64_t, std::vector<std::uint32_t>> clientKeys() {
        X11Connection& x = desk_->connection();
        const xcb_atom_t keys = x11Atom(x, "_QUORVALE_TEST_KEY_PRESSES");
        std::map<std::uint64_t, std::vector<std::uint32_t>> received;
        for (const AXElement& w : windowsOf(kClientId)) {
            received[w.id] = cardinalsOf(x, static_cast<xcb_window_t>(w.id), keys);
        }
        return received;
    }

    // In the edit window `window`, opens the terminal's deeplink field,
    // types `command` into it and saves with Return, all by keyboard, from
    // the name field that has the focus as the window opens.
    void typeTerminalCommand(std::uint32_t window, const std::string& command) {
        ASSERT_TRUE(hasInputFocus(window));
        // From the name field backwards: Save, Cancel, Deselect All, Select
        // All, then the last row's switch and link button; the rows are
        // ordered by name, so the terminal's ("Editor Term") is last. Its
        // field, once open, is the next stop after the link button.
        EXPECT_EQ(runToEnd({"xdotool", "key", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab",
                            "shift+Tab", "space", "Tab"}),
                  0);
        EXPECT_EQ(runToEnd({"xdotool", "type", command}), 0);
        press("Return");
    }

    std::unique_ptr<ScratchDataHome> dataHome_;
};

TEST_F(WorkspaceEditorProgramTest, ASavedWorkspaceComesBackAndRunsTheTerminalCommandGivenInTheEditWindow) {
    // The terminal on the left monitor, the client's two windows one on each.
    startChild(terminalCommand());
    launch(clientArguments(), 2);
    std::vector<AXElement> terminal, client;
    ASSERT_TRUE(eventually([&] {
        terminal = windowsOf(kTerminalId);
        client = windowsOf(kClientId);
        return terminal.size() == 1 && client.size() == 2;
    }, 10000ms)) << terminal.size() << " terminal and " << client.size() << " client windows, not 1 and 2";
    const pid_t firstTerminal = terminal.front().pid;
    const std::vector<Slot> savedSlots{
        {kTerminalId, placed(terminal.front(), Rect(150, 120, 640, 420))},
        {kClientId, placed(client[0], Rect(1000, 500, 600, 400))},
        {kClientId, placed(client[1], Rect(2300, 200, 700, 450))},
    };
    ASSERT_FALSE(HasFailure());

    startTray();
    program_ = startProcess({QUORVALE_PROGRAM}, ProcessSetup{withEntries(), home_ / "errors", {}});
    ASSERT_GT(program_, 0);

    // Saved from the tray menu: the name typed, Return saves.
    ASSERT_TRUE(chooseNewWorkspaceInTrayMenu());
    const auto saveWindow = focusedWindowTitled("Save Workspace", "after New Workspace in the tray menu");
    ASSERT_TRUE(saveWindow);
    // The name field takes the keyboard as the window shows.
    EXPECT_EQ(runToEnd({"xdotool", "type", kWorkspaceName}), 0);
    press("Return");
    Json saved;
    ASSERT_TRUE(eventually([&] { return !(saved = storedWorkspace()).is_null(); }, 10000ms))
        << "typing \"" << kWorkspaceName << "\" and Return in the save window stored no such workspace: "
        << storedWorkspaces().dump(2);
    EXPECT_TRUE(eventually([&] { return programWindowTitle(*saveWindow).empty(); }))
        << "the save window stayed open after saving";
    const Json windows = saved.value("windowInfos", Json::array());
    std::map<std::string, int> perApp;
    for (const Json& window : windows) ++perApp[window.value("appBundleIdentifier", "(none)")];
    EXPECT_EQ(perApp, (std::map<std::string, int>{{kTerminalId, 1}, {kClientId, 2}})) << saved.dump(2);

    // The client's first window moved, its second closed, the terminal
    // quit; the tray menu's restore brings them back where they were.
    placed(client[0], Rect(200, 600, 500, 300));
    closeWindow(client[1]);
    closeWindow(terminal.front());
    ASSERT_TRUE(eventually([&] { return windowsOf(kTerminalId).empty() && windowsOf(kClientId).size() == 1; },
                           10000ms))
        << "the terminal did not quit, or the client's second window did not close";
    ASSERT_TRUE(chooseFirstWorkspaceInTrayMenu());
    std::string mismatch;
    EXPECT_TRUE(eventually([&] { return (mismatch = restoreMismatch(savedSlots)).empty(); }, 30000ms))
        << "after the tray menu's restore:\n" << mismatch;
    terminal = windowsOf(kTerminalId);
    ASSERT_EQ(terminal.size(), 1u) << "the restore did not launch the terminal again";
    EXPECT_NE(terminal.front().pid, firstTerminal);
    ASSERT_TRUE(restoreEnded()) << "the tray menu's restore did not end";

    // Edited from the palette: its actions' first is Edit Workspace.
    ASSERT_TRUE(handOver("quorvale://palette"));
    ASSERT_TRUE(eventually([&] {
        return runToEnd({"sh", "-c", "xdotool getwindowfocus getwindowname | grep -qx 'Command Palette'"}) == 0;
    })) << "the palette did not get the keyboard focus";
    EXPECT_EQ(runToEnd({"xdotool", "type", kWorkspaceName}), 0);
    press("ctrl+k");
    press("Return");
    const auto editWindow = focusedWindowTitled("Edit Workspace", "after the palette's Edit Workspace");
    ASSERT_TRUE(editWindow);

    // The terminal's link button opens its field; the command writes the
    // process id of the terminal it runs in.
    const std::filesystem::path marker = home_ / "command-ran";
    const std::string command = "echo $PPID > " + marker.string();
    ASSERT_NO_FATAL_FAILURE(typeTerminalCommand(*editWindow, command));
    EXPECT_TRUE(eventually([&] { return programWindowTitle(*editWindow).empty(); }))
        << "the edit window stayed open after saving";
    Json deeplinks;
    EXPECT_TRUE(eventually([&] {
        const Json workspace = storedWorkspace();
        deeplinks = workspace.is_object() ? workspace.value("appDeeplinks", Json()) : Json();
        return deeplinks == Json{{std::string(kTerminalId) + "|0", command}};
    })) << "the edited workspace's deeplinks are " << deeplinks.dump();

    // Restored again, by its address: the command is typed into the
    // terminal, and nothing reaches the client.
    const auto keysBefore = clientKeys();
    const pid_t restoredTerminal = terminal.front().pid;
    ASSERT_TRUE(handOver(std::string("quorvale://workspace/restore?name=") + kWorkspaceName));
    ASSERT_TRUE(eventually([&] { return contents(marker).find('\n') != std::string::npos; }, 20000ms))
        << "the restore did not run the terminal's command";
    EXPECT_EQ(contents(marker), std::to_string(restoredTerminal) + "\n")
        << "the command ran in another process than the workspace's terminal (" << restoredTerminal << ")";
    ASSERT_TRUE(restoreEnded()) << "the address's restore did not end";
    EXPECT_EQ(clientKeys(), keysBefore) << "keys of the command reached the client";

    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    // A tray runs: a notice that none does would be false.
    EXPECT_EQ(contents(home_ / "errors"), "");
}

// Saved twice with a recorded combination while the store's folder is
// read-only, each save refused with the window and what was typed kept; saved
// again once the folder is writable: the settings then hold the combination
// of the one stored workspace and none of the ids the refused saves made up.
TEST_F(WorkspaceEditorProgramTest, ASaveTheStoreRefusesLeavesNoShortcutInTheSettings) {
    constexpr const char* kKeys = "ctrl+alt+shift+k";
    constexpr const char* kRefused = "was not stored";
    {
        // The program keeps its log, which tells each refusal, as when a
        // user turns logging on.
        UserDefaults settings(home_ / ".config" / "quorvale" / "defaults.json");
        settings.setBool("Tallywick.isEnabled", true);
        ASSERT_TRUE(settings.synchronize());
    }
    launch(clientArguments(), 2);
    ASSERT_TRUE(eventually([&] { return windowsOf(kClientId).size() == 2; }, 10000ms));
    startTray();
    program_ = startProcess({QUORVALE_PROGRAM}, ProcessSetup{withEntries(), home_ / "errors", home_ / "output"});
    ASSERT_GT(program_, 0);

    ASSERT_TRUE(chooseNewWorkspaceInTrayMenu());
    const auto saveWindow = focusedWindowTitled("Save Workspace", "after New Workspace in the tray menu");
    ASSERT_TRUE(saveWindow);
    ImmutableFolder readOnly(home_ / ".config" / "quorvale");
    if (!readOnly.held()) GTEST_SKIP() << "this file system, or this user, cannot make a folder immutable";
    // The name, Tab to the recorder, Return to record, the combination, and
    // Return saves.
    EXPECT_EQ(runToEnd({"xdotool", "type", kWorkspaceName}), 0);
    EXPECT_EQ(runToEnd({"xdotool", "key", "Tab", "Return"}), 0);
    EXPECT_EQ(runToEnd({"xdotool", "key", kKeys}), 0);
    for (std::size_t attempt = 1; attempt <= 2; ++attempt) {
        press("Return");
        ASSERT_TRUE(eventually([&] { return logged(kRefused).size() == attempt; }, 10000ms))
            << "save " << attempt << " into the read-only folder was not refused; the log: " << logged().dump(1)
            << "\nthe settings: " << storedSettings().dump(1);
        ASSERT_EQ(programWindowTitle(*saveWindow), "Save Workspace") << "a refused save closed its window";
    }

    ASSERT_TRUE(readOnly.release());
    press("Return");
    Json saved;
    ASSERT_TRUE(eventually([&] { return !(saved = storedWorkspace()).is_null(); }, 10000ms))
        << "the save once the folder was writable stored nothing: " << storedWorkspaces().dump(2)
        << "\nthe save window is titled \"" << programWindowTitle(*saveWindow) << "\" and "
        << (hasInputFocus(*saveWindow) ? "has" : "does not have") << " the keyboard; the log of the saves: "
        << logged("orkspace").dump(1);
    const auto savedId = Uuid::parse(saved.value("id", std::string()));
    ASSERT_TRUE(savedId) << saved.dump(2);
    const auto keyOf = [](const Uuid& id) {
        return std::string(ShortcutRegistry::userDefaultsKeyPrefix) + ShortcutName::workspace(id).rawValue();
    };
    const std::string ownKey = keyOf(*savedId);
    // What every workspace's key starts with: the key of the nil id, less the id.
    const std::string anyWorkspace = keyOf(Uuid()).substr(0, keyOf(Uuid()).size() - Uuid().uuidString().size());
    std::vector<std::string> workspaceKeys;
    ASSERT_TRUE(eventually([&] {
        workspaceKeys.clear();
        const Json settings = storedSettings();
        if (!settings.is_object()) return false;
        for (const auto& item : settings.items()) {
            if (item.key().starts_with(anyWorkspace)) workspaceKeys.push_back(item.key());
        }
        return std::find(workspaceKeys.begin(), workspaceKeys.end(), ownKey) != workspaceKeys.end();
    }, 10000ms)) << "the stored workspace's combination is not in the settings";
    EXPECT_EQ(workspaceKeys, std::vector<std::string>{ownKey}) << "keys of workspaces that were never stored";
}

}  // namespace
}  // namespace quorvale::testing
