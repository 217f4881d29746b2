// The program itself on the real desktop, started as users start it: it
// answers its default shortcuts by snapping the focused window, a space's
// shortcut by switching to that space with a toast, the cycle shortcut with
// its display while Control is held and holds a workspace's shortcut for its
// restore; it brings a whole saved workspace back from its tray menu and from
// an address, launching what quit; it says why when it cannot start,
// answers its help and version without starting, runs once per display,
// takes the addresses later copies hand it and names the combinations it
// could not take.

#include <gtest/gtest.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "customlayouts/custom_layout_store.h"
#include "layouts/layout_template.h"
#include "platform/json_codec.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_migrations.h"
#include "shortcuts/shortcut_registry.h"
#include "ui/cycle_hud.h"
#include "workspaces/workspace.h"
#include "workspaces/workspace_service.h"
#include "workspaces/workspace_service_rig.h"
#include "support/stored_workspaces.h"
#include "x11/agent_line_client.h"
#include "x11/restore_scene.h"

namespace quorvale::testing {
namespace {

// A display number no X server answers on.
std::string unusedDisplay() {
    for (int n = 250; n < 400; ++n) {
        const std::string number = std::to_string(n);
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + number) &&
            !std::filesystem::exists("/tmp/.X" + number + "-lock")) {
            return ":" + number;
        }
    }
    return ":399";
}

// Without a display the program says so in one line and fails, before Qt
// gets a chance to abort it. Qt is left to pick its usual platform, as on a
// user's machine.
TEST(QuorvaleProgramWithoutDisplayTest, SaysWhyInOneLineAndExitsWithStatusOne) {
    const auto home = std::filesystem::temp_directory_path() / ("quorvale-no-display-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    const std::string nowhere = unusedDisplay();
    struct Case {
        std::optional<std::string> display;
        std::string message;
    };
    const Case cases[] = {
        {std::nullopt, "quorvale: DISPLAY is not set; it needs an X11 session\n"},
        {"", "quorvale: DISPLAY is not set; it needs an X11 session\n"},
        {nowhere, "quorvale: cannot open the X display \"" + nowhere + "\"; it needs an X11 session\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display.value_or("(unset)"));
        const auto errors = home / "stderr";
        Environment environment = ownHome(home);
        environment["DISPLAY"] = c.display;
        environment["QT_QPA_PLATFORM"] = std::nullopt;
        const pid_t pid = startProcess({QUORVALE_PROGRAM},
                                       ProcessSetup{.environment = environment, .standardError = errors, .standardOutput = {}});
        ASSERT_GT(pid, 0);
        const auto status = waitForEnd(pid);
        ASSERT_TRUE(status) << "the program kept running without a display";
        EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
        EXPECT_EQ(WEXITSTATUS(*status), 1);
        EXPECT_EQ(contents(errors), c.message);
    }
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

// Every file and folder under `folder`, relative to it.
std::vector<std::string> everythingUnder(const std::filesystem::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        found.push_back(std::filesystem::relative(entry.path(), folder).string());
    }
    return found;
}

// Help, the version, a mistyped option and an empty argument are answered
// before anything starts: with or without a display that answers, nothing is
// created in the home or the runtime folder (no settings, no lock, no socket)
// and the program ends at once, where a started agent would keep running.
TEST(QuorvaleProgramCommandLineTest, HelpAndVersionPrintAndExitWithoutStartingAndAWrongOptionIsRefused) {
    const auto scratch = std::filesystem::temp_directory_path() / ("quorvale-command-line-" + std::to_string(::getpid()));
    const auto home = scratch / "home";
    const auto output = scratch / "stdout";
    const auto errors = scratch / "stderr";
    std::vector<std::optional<std::string>> displays = {std::nullopt, unusedDisplay()};
    if (const char* live = std::getenv("DISPLAY"); live && *live) displays.emplace_back(live);
    struct Case {
        std::string argument;
        int exitStatus;
        // The whole standard output, or only its start.
        std::string standardOutput;
        bool whole;
        std::string standardError;
    };
    const Case cases[] = {
        {"--help", 0, "Usage: quorvale [ADDRESS]...\n", false, ""},
        {"--version", 0, "quorvale " QUORVALE_PROGRAM_VERSION "\n", true, ""},
        {"--frobnicate", 2, "", true,
         "quorvale: unknown option '--frobnicate'\nTry 'quorvale --help' for more information.\n"},
        {"", 2, "", true,
         "quorvale: argument 1 is empty; an address such as quorvale://settings was expected\n"
         "Try 'quorvale --help' for more information.\n"},
    };
    for (const auto& display : displays) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.argument + " with DISPLAY " + display.value_or("(unset)"));
            std::filesystem::remove_all(scratch);
            std::filesystem::create_directories(home / "runtime");
            std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
            Environment environment = ownHome(home);
            environment["XDG_RUNTIME_DIR"] = (home / "runtime").string();
            environment["XDG_CACHE_HOME"] = std::nullopt;
            environment["XDG_STATE_HOME"] = std::nullopt;
            environment["DISPLAY"] = display;
            environment["QT_QPA_PLATFORM"] = std::nullopt;
            const pid_t pid = startProcess({QUORVALE_PROGRAM, c.argument},
                                           ProcessSetup{.environment = environment, .standardError = errors,
                                                        .standardOutput = output});
            ASSERT_GT(pid, 0);
            const auto status = waitForEnd(pid, 5000ms);
            ASSERT_TRUE(status) << "the program kept running: it started instead of answering";
            ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
            EXPECT_EQ(WEXITSTATUS(*status), c.exitStatus);
            const std::string printed = contents(output);
            EXPECT_EQ(c.whole ? printed : printed.substr(0, c.standardOutput.size()), c.standardOutput) << printed;
            EXPECT_EQ(contents(errors), c.standardError);
            EXPECT_EQ(everythingUnder(home), (std::vector<std::string>{"runtime"}));
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
}

class QuorvaleProgramTest : public RestoreSceneTest {
protected:
    QuorvaleProgramTest() : RestoreSceneTest("quorvale-program-test") {}

    // Starts the program in the test's home and runtime folder, its standard
    // error going to the file `errors` in the home.
    pid_t startProgram(const std::string& errors) { return startInHome(home_ / errors); }

    // Waits until the program has the stored workspace list, as its agent
    // bridge at `dataHome` answers: the list loads on a worker, and on a busy
    // machine the tray icon can show, and a menu open, before the list is in.
    bool workspacesLoaded(const std::filesystem::path& dataHome) {
        return eventually([&] {
            LineClient agent(dataHome / "quorvale" / "mcp.sock");
            if (!agent.connected()) return false;
            const Json list = agent.call("list_workspaces");
            return list.is_array() && !list.empty();
        }, 30000ms);
    }

    Client focusedClient(const std::vector<std::string>& arguments) {
        const Client client = launch(arguments);
        EXPECT_FALSE(client.windows.empty());
        EXPECT_TRUE(desk_->applications().activate(client.pid));
        EXPECT_TRUE(eventually([&] {
            return desk_->applications().frontmostApplication() &&
                   desk_->applications().frontmostApplication()->pid == client.pid;
        }));
        return client;
    }

    // Starts the program with `arguments` in the test's home and runtime
    // folder, its standard error going to the file `errors` in the home.
    pid_t startProgramWith(std::vector<std::string> arguments, const std::string& errors) {
        arguments.insert(arguments.begin(), QUORVALE_PROGRAM);
        return startProcess(std::move(arguments), ProcessSetup{programEnvironment(), home_ / errors, {}});
    }

    static std::string display() { return std::getenv("DISPLAY"); }

    // The spaces as the spaces settings write them: (id, name, key code,
    // modifiers), a key code of 0 for none.
    struct StoredSpace {
        std::string id;
        std::string name;
        int keyCode = 0;
        std::uint64_t modifiers = 0;
    };
    void writeSpaces(const std::vector<StoredSpace>& spaces) {
        std::filesystem::create_directories(configFolder());
        Json list = Json::array();
        for (const StoredSpace& space : spaces) {
            Json entry{{"id", space.id}, {"name", space.name}};
            if (space.keyCode != 0) {
                entry["shortcutKeyCode"] = space.keyCode;
                entry["shortcutModifiers"] = space.modifiers;
            }
            list.push_back(std::move(entry));
        }
        std::ofstream(configFolder() / "spaces.json") << Json{{"spaces", list}}.dump();
    }

    static bool isToast(const Overlay& overlay) { return overlay.title == "Quorvale toast"; }

    // Whether the program's agent bridge answers: it answers nothing until
    // the stored lists are in and the shortcuts they carry are bound.
    bool listsIn() {
        LineClient agent(home_ / ".local" / "share" / "quorvale" / "mcp.sock");
        return agent.connected() && agent.call("list_spaces").is_array();
    }

    // The saved workspace list before the first launch: one workspace
    // `name` holding the test client's window on the right half, with a
    // shortcut when `keyCode` is not 0.
    void saveEditorWorkspace(const std::string& name, int keyCode = 0, std::uint64_t modifiers = 0) {
        const Workspace workspace = editorWorkspace(name, keyCode, modifiers);
        prepareSettings([&](UserDefaults& settings) {
            const std::string list = Json(std::vector<Workspace>{workspace}).dump();
            settings.setData(WorkspaceService::userDefaultsKey, UserDefaults::Data(list.begin(), list.end()));
        });
    }

    static Workspace editorWorkspace(const std::string& name, int keyCode, std::uint64_t modifiers) {
        Workspace workspace;
        workspace.id = *Uuid::parse("7C0FFEE0-3333-4E8A-B6C5-2D1F0E9A8B7C");
        workspace.name = name;
        WindowInfo window;
        window.frame = Rect{Point{0.5, 0}, Size{0.5, 1}};
        window.appBundleIdentifier = "QuorvaleTestClient";
        window.windowIndex = 0;
        workspace.windowInfos.push_back(window);
        if (keyCode != 0) {
            workspace.shortcutKeyCode = keyCode;
            workspace.shortcutModifiers = modifiers;
        }
        return workspace;
    }
};

// ⌃⌥P, ⌃⌥C and ⌃⌥W as the stores keep them: the key codes of P, C and W,
// Control + Option.
constexpr int kKeyP = 35;
constexpr int kKeyC = 8;
constexpr int kKeyW = 13;
constexpr int kKeyY = 16;
constexpr std::uint64_t kControlOption = 786432;

TEST_F(QuorvaleProgramTest, DefaultShortcutsSnapTheFocusedWindowAlsoWithNumLockOn) {
    const Client client = launch({"--title", "Editor", "--geometry", "600x400+300+200"});
    ASSERT_FALSE(client.windows.empty());
    ASSERT_TRUE(desk_->applications().activate(client.pid));
    ASSERT_TRUE(eventually([&] {
        return desk_->applications().frontmostApplication() &&
               desk_->applications().frontmostApplication()->pid == client.pid;
    }));

    program_ = startProgram("errors");
    ASSERT_GT(program_, 0);

    // The left monitor is 1920 × 1080 with nothing reserved on it.
    EXPECT_TRUE(pressUntil("ctrl+alt+Left", client.window(), Rect(0, 0, 960, 1080)));

    ASSERT_EQ(runToEnd({"xdotool", "key", "Num_Lock"}), 0);
    EXPECT_TRUE(pressUntil("ctrl+alt+Right", client.window(), Rect(960, 0, 960, 1080)));
    ASSERT_EQ(runToEnd({"xdotool", "key", "Num_Lock"}), 0);

    // Next display: the right monitor, keeping the right half's place.
    EXPECT_TRUE(pressUntil("ctrl+alt+super+Right", client.window(), Rect(2880, 0, 960, 1080)));

    ::kill(program_, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(program_, &status, 0), program_);
    program_ = 0;
    EXPECT_TRUE(WIFEXITED(status)) << "the program did not end cleanly on SIGTERM";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(QuorvaleProgramTest, ASecondCopyHasTheFirstShowItsSettingsAndLeavesItWorking) {
    const Client client = focusedClient({"--title", "Editor", "--geometry", "600x400+300+200"});
    program_ = startProgram("first");
    ASSERT_GT(program_, 0);
    ASSERT_TRUE(pressUntil("ctrl+alt+Left", client.window(), Rect(0, 0, 960, 1080)));

    EXPECT_EQ(laterCopySays({QUORVALE_PROGRAM}, "second"),
              "quorvale: Quorvale is already running (display " + display() + "); it shows its settings\n");
    EXPECT_TRUE(settingsWindowInFront());
    press("Escape");

    // The first still holds its keys.
    EXPECT_TRUE(pressUntil("ctrl+alt+Right", client.window(), Rect(960, 0, 960, 1080)));

    // A copy that dies leaves its socket behind; the next copy starts all the
    // same and holds the keys.
    const auto socket = runtime_ / "quorvale" / ("instance-" + display() + ".sock");
    EXPECT_EQ(std::filesystem::status(runtime_ / "quorvale").permissions() & std::filesystem::perms::mask,
              std::filesystem::perms::owner_all);
    ::kill(program_, SIGKILL);
    ASSERT_EQ(::waitpid(program_, nullptr, 0), program_);
    program_ = 0;
    ASSERT_TRUE(std::filesystem::is_socket(socket)) << "the killed copy left no socket behind";

    program_ = startProgram("third");
    ASSERT_GT(program_, 0);
    EXPECT_TRUE(pressUntil("ctrl+alt+Left", client.window(), Rect(0, 0, 960, 1080)));
    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    EXPECT_EQ(errorsBesideTrayNotice(home_ / "third").find("quorvale:"), std::string::npos) << contents(home_ / "third");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(socket)))
        << "a clean exit leaves no socket behind";
}

// What a start without XDG_RUNTIME_DIR leaves in /tmp, where the program's
// folder is then "quorvale-<uid>": the lock file and socket of this display
// that were not there before go, and the folder when it was made for them
// and holds nothing else.
class TmpInstanceFolder {
public:
    explicit TmpInstanceFolder(const std::string& display)
        : folder_("/tmp/quorvale-" + std::to_string(::geteuid())), made_(!std::filesystem::exists(folder_)) {
        for (const char* suffix : {".lock", ".sock"}) {
            const std::filesystem::path file = folder_ / ("instance-" + display + suffix);
            if (!std::filesystem::exists(std::filesystem::symlink_status(file))) madeFiles_.push_back(file);
        }
    }
    ~TmpInstanceFolder() {
        std::error_code ec;
        for (const auto& file : madeFiles_) std::filesystem::remove(file, ec);
        if (made_) std::filesystem::remove(folder_, ec);
    }
    TmpInstanceFolder(const TmpInstanceFolder&) = delete;
    TmpInstanceFolder& operator=(const TmpInstanceFolder&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    bool made_;
    std::vector<std::filesystem::path> madeFiles_;
};

// A shell after su or sudo, ssh or cron starts the program without the
// session's runtime folder, or with another one: the display leads such a
// start to the copy that runs, which shows its settings or takes the
// address; the start ends, letting go of its own folder.
TEST_F(QuorvaleProgramTest, AStartWithAnotherRuntimeFolderOrNoneIsLedToTheRunningCopyByTheDisplay) {
    const Client client = focusedClient({"--title", "Editor", "--geometry", "600x400+300+200"});
    program_ = startProgram("first");
    ASSERT_GT(program_, 0);
    ASSERT_TRUE(pressUntil("ctrl+alt+Left", client.window(), Rect(0, 0, 960, 1080)));

    const TmpInstanceFolder tmp(display());
    const std::filesystem::path elsewhere = home_ / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    std::filesystem::permissions(elsewhere, std::filesystem::perms::owner_all);
    struct Case {
        std::string name;
        std::optional<std::string> runtime;
        // Where that start's own lock and socket are.
        std::filesystem::path folder;
        std::string address;
        Rect frame;
    };
    const Case cases[] = {
        {"without XDG_RUNTIME_DIR", std::nullopt, tmp.folder(), "quorvale://snap?position=rightHalf",
         Rect(960, 0, 960, 1080)},
        {"with another XDG_RUNTIME_DIR", elsewhere.string(), elsewhere / "quorvale",
         "quorvale://snap?position=leftHalf", Rect(0, 0, 960, 1080)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Environment environment{{"XDG_RUNTIME_DIR", c.runtime}};
        EXPECT_EQ(laterCopySays({QUORVALE_PROGRAM}, "later", environment),
                  "quorvale: Quorvale is already running (display " + display() + "); it shows its settings\n");
        EXPECT_TRUE(settingsWindowInFront());
        press("Escape");
        ASSERT_TRUE(desk_->applications().activate(client.pid));
        ASSERT_TRUE(eventually([&] {
            const auto front = desk_->applications().frontmostApplication();
            return front && front->pid == client.pid;
        }));

        EXPECT_EQ(laterCopySays({QUORVALE_PROGRAM, c.address}, "later", environment), "");
        EXPECT_TRUE(eventually([&] { return frame(client.window()) == c.frame; }))
            << frame(client.window()).description();
        EXPECT_FALSE(
            std::filesystem::exists(std::filesystem::symlink_status(c.folder / ("instance-" + display() + ".sock"))))
            << "the start left its own socket behind";
    }
    // The one copy all along.
    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    EXPECT_EQ(errorsBesideTrayNotice(home_ / "first"), "");
}

TEST_F(QuorvaleProgramTest, ThePaletteOpenedByItsShortcutSnapsTheWindowThatHadTheFocusAndGivesItBack) {
    // The palette on ⌃⌥P, written into the settings before the first start
    // as the README says: that start keeps it. No other shortcut has ⌃⌥P (a
    // snap's, ⌃⌥K say, would keep it and open no palette).
    prepareSettings([](UserDefaults& settings) {
        settings.setObject(std::string(ShortcutRegistry::userDefaultsKeyPrefix) + "commandPalette",
                           Json(Shortcut(kKeyP, kControlOption)));
    });
    const Client client = focusedClient({"--title", "Editor", "--geometry", "600x400+300+200"});
    program_ = startProgram("errors");
    ASSERT_GT(program_, 0);
    // The program's keys are grabbed once ⌃⌥→ works.
    ASSERT_TRUE(pressUntil("ctrl+alt+Right", client.window(), Rect(960, 0, 960, 1080)));

    press("ctrl+alt+p");
    const auto frontmostIs = [&](pid_t pid) {
        const auto front = desk_->applications().frontmostApplication();
        return front && front->pid == pid;
    };
    ASSERT_TRUE(eventually([&] { return frontmostIs(program_); })) << "the palette did not become active";
    // Typing goes where the keyboard focus is, which a window manager may
    // hand over a little after it announces the active window.
    ASSERT_TRUE(eventually([&] {
        return runToEnd({"sh", "-c", "xdotool getwindowfocus getwindowname | grep -qx 'Command Palette'"}) == 0;
    })) << "the palette did not get the keyboard focus";
    // "left" alone lists the built-in layouts whose descriptions say "left"
    // first; "left half" leaves the one window action.
    ASSERT_EQ(runToEnd({"xdotool", "type", "--delay", "20", "left half"}), 0);
    press("Return");
    EXPECT_TRUE(eventually([&] { return frame(client.window()) == Rect(0, 0, 960, 1080); }))
        << frame(client.window()).description();
    EXPECT_TRUE(eventually([&] { return frontmostIs(client.pid); })) << "the window did not get the focus back";
    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    EXPECT_EQ(errorsBesideTrayNotice(home_ / "errors"), "");
}

TEST_F(QuorvaleProgramTest, ACombinationAnotherProgramHoldsIsNamedOnceOnStandardError) {
    // The holder grabs ⌃⌥← for itself, as a desktop that owns the shortcut does.
    const Client holder = focusedClient(
        {"--title", "Holder", "--geometry", "600x400+300+200", "--grab-key", "Left+control+alt"});
    program_ = startProgram("errors");
    ASSERT_GT(program_, 0);

    // The other combinations are the program's.
    EXPECT_TRUE(pressUntil("ctrl+alt+Right", holder.window(), Rect(960, 0, 960, 1080)));
    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";

    const std::string errors = errorsBesideTrayNotice(home_ / "errors");
    EXPECT_EQ(occurrences(errors, "quorvale: Ctrl+Alt+Left (Left Half) is held by another program; left to it\n"), 1u)
        << errors;
    EXPECT_EQ(occurrences(errors, "quorvale: "), 1u) << errors;
}

TEST_F(QuorvaleProgramTest, ASpacesShortcutSwitchesToThatSpace) {
    // A space "Work" with ⌃⌥P.
    const std::string id = "3F2C1A7E-9B4D-4E8A-B6C5-2D1F0E9A8B7C";
    writeSpaces({{id, "Work", kKeyP, kControlOption}});
    const auto config = configFolder();
    const Client client = focusedClient({"--title", "Editor", "--geometry", "600x400+300+200"});
    program_ = startProgram("errors");
    ASSERT_GT(program_, 0);
    // The program's keys are grabbed once ⌃⌥← works; the spaces come in a
    // moment later (on a busy machine, after many presses), and with them
    // their shortcuts.
    ASSERT_TRUE(pressUntil("ctrl+alt+Left", client.window(), Rect(0, 0, 960, 1080)));
    ASSERT_TRUE(eventually([&] { return listsIn(); }, 30000ms)) << "the program's agent bridge never answered";

    // The active space is kept in the settings file, which is written after
    // every change.
    const auto settings = config / "defaults.json";
    const std::string stored = "\"activeWorkspaceSpaceIdV2\": \"" + id + "\"";
    EXPECT_EQ(contents(settings).find(stored), std::string::npos) << contents(settings);
    EXPECT_FALSE(showsOverlay(isToast));
    press("ctrl+alt+p");
    EXPECT_TRUE(eventually([&] { return contents(settings).find(stored) != std::string::npos; }))
        << contents(settings);
    // "Switched to Work" comes as a toast, in a window of the program's own
    // over the other windows.
    EXPECT_TRUE(eventually([&] { return showsOverlay(isToast); })) << "no toast window was shown";
    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    EXPECT_EQ(errorsBesideTrayNotice(home_ / "errors"), "");
}

// Three busy loops per processor the program may use: its lists come in
// long after its snap keys answer. Each list's shortcut, pressed once as
// soon as the program's agent bridge answers, does what it stands for: the
// workspace is restored, the layout applied, the space switched to (last,
// as the other two belong to the global space).
TEST_F(QuorvaleProgramTest, EachListsShortcutPressedOnceItIsBoundActsOnABusyMachine) {
    // "Mail" last of three thousand workspaces, as a heavy user has them:
    // the list takes long to come in.
    Json workspaces = Json::parse(storedWorkspaceList(3000));
    workspaces.push_back(Json(editorWorkspace("Mail", kKeyW, kControlOption)));
    CustomLayoutTemplate bottom;
    bottom.id = *Uuid::parse("6A1D0000-2222-4E8A-B6C5-2D1F0E9A8B7C");
    bottom.name = "Bottom";
    // In fractions of the visible frame, y up: the lower half.
    bottom.panes = {Rect(0, 0, 1, 0.5)};
    bottom.shortcutKeyCode = kKeyY;
    bottom.shortcutModifiers = kControlOption;
    const std::string space = "3F2C1A7E-5555-4E8A-B6C5-2D1F0E9A8B7C";
    writeSpaces({{space, "Work", kKeyP, kControlOption}});
    prepareSettings([&](UserDefaults& settings) {
        const std::string list = workspaces.dump();
        settings.setData(WorkspaceService::userDefaultsKey, UserDefaults::Data(list.begin(), list.end()));
        const std::string layouts = Json(std::vector<CustomLayoutTemplate>{bottom}).dump();
        settings.setData(CustomLayoutStore::key, UserDefaults::Data(layouts.begin(), layouts.end()));
    });
    const Client client = focusedClient({"--title", "Editor", "--geometry", "600x400+300+200"});
    // A layout goes to the monitor under the pointer: the window's.
    EXPECT_EQ(runToEnd({"xdotool", "mousemove", "400", "400"}), 0);
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int processors = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 2;
    for (int i = 0; i < 3 * processors; ++i) ASSERT_GT(startChild({"sh", "-c", "while :; do :; done"}), 0);
    program_ = startProgram("errors");
    ASSERT_GT(program_, 0);
    ASSERT_TRUE(pressUntil("ctrl+alt+Left", client.window(), Rect(0, 0, 960, 1080)));

    ASSERT_TRUE(eventually([&] { return listsIn(); }, 60000ms)) << "the program's agent bridge never answered";
    struct Step {
        std::string keys;
        std::function<bool()> acted;
    };
    const auto settings = configFolder() / "defaults.json";
    const Step steps[] = {
        {"ctrl+alt+w", [&] { return frame(client.window()) == Rect(960, 0, 960, 1080); }},
        {"ctrl+alt+y", [&] { return frame(client.window()) == Rect(0, 540, 1920, 540); }},
        {"ctrl+alt+p",
         [&] {
             return contents(settings).find("\"activeWorkspaceSpaceIdV2\": \"" + space + "\"") != std::string::npos;
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.keys);
        press(step.keys);
        EXPECT_TRUE(eventually(step.acted, 30000ms)) << frame(client.window()).description();
    }
    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    EXPECT_EQ(errorsBesideTrayNotice(home_ / "errors"), "");
}

TEST_F(QuorvaleProgramTest, CyclingSpacesWhileControlIsHeldShowsTheDisplayAndSwitchesOnRelease) {
    // Beside the global space, "Alpha" and "Beta": two spaces to go to.
    const std::string alpha = "5A1E0C2B-1111-4E8A-B6C5-2D1F0E9A8B7C";
    const std::string beta = "5A1E0C2B-2222-4E8A-B6C5-2D1F0E9A8B7C";
    writeSpaces({{alpha, "Alpha"}, {beta, "Beta"}});
    // ⌃⌥C recorded for the cycle in an earlier run.
    prepareSettings([](UserDefaults& settings) {
        settings.setBool(shortcut_migrations::completedKey, true);
        settings.setObject(std::string(ShortcutRegistry::userDefaultsKeyPrefix) + "cycleSpaces",
                           Json(Shortcut(kKeyC, kControlOption)));
    });
    const Client client = focusedClient({"--title", "Editor", "--geometry", "600x400+300+200"});
    program_ = startProgram("errors");
    ASSERT_GT(program_, 0);
    ASSERT_TRUE(pressUntil("ctrl+alt+Left", client.window(), Rect(0, 0, 960, 1080)));

    const Size strip = cycleHUDStripSize(2);
    const auto isDisplay = [&](const Overlay& overlay) {
        return overlay.width == static_cast<int>(strip.width) && overlay.height == static_cast<int>(strip.height);
    };
    ASSERT_EQ(strip.width, 2 * 128 + 50);
    ASSERT_EQ(strip.height, 174);
    EXPECT_FALSE(showsOverlay(isDisplay));

    // Control stays down across both presses, as a person holds it; it is
    // let go whatever happens, so that no later test finds it held.
    ASSERT_EQ(runToEnd({"xdotool", "keydown", "ctrl"}), 0);
    EXPECT_EQ(runToEnd({"xdotool", "key", "alt+c"}), 0);
    EXPECT_EQ(runToEnd({"xdotool", "key", "alt+c"}), 0);
    const bool shown = eventually([&] { return showsOverlay(isDisplay); });
    const auto settings = configFolder() / "defaults.json";
    // Nothing is switched while Control is held.
    const std::string whileHeld = contents(settings);
    ASSERT_EQ(runToEnd({"xdotool", "keyup", "ctrl"}), 0);
    EXPECT_TRUE(shown) << "no cycle display was shown";
    EXPECT_EQ(whileHeld.find("activeWorkspaceSpaceIdV2"), std::string::npos) << whileHeld;

    // Let go: the second candidate, Beta, is the active space, and the
    // display is gone.
    const std::string stored = "\"activeWorkspaceSpaceIdV2\": \"" + beta + "\"";
    EXPECT_TRUE(eventually([&] { return contents(settings).find(stored) != std::string::npos; }))
        << contents(settings);
    // Gone also while it would shrink on its way out: no window of the
    // program's own is left but the toast of the switch.
    EXPECT_TRUE(eventually([&] { return !showsOverlay([](const Overlay& o) { return !isToast(o); }); }))
        << "the cycle display stayed";
    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    EXPECT_EQ(errorsBesideTrayNotice(home_ / "errors"), "");
}

TEST_F(QuorvaleProgramTest, AWorkspaceShortcutIsTakenByTheProgramAndNotTheFocusedWindow) {
    // A workspace "Mail" with ⌃⌥W, as the program saved it: the editor's
    // window on the right half. The press restores it, and the focused
    // window never sees the combination, while it does see one nobody holds.
    saveEditorWorkspace("Mail", kKeyW, kControlOption);
    const Client client =
        focusedClient({"--title", "Editor", "--geometry", "600x400+300+200", "--record-keys"});
    program_ = startInHome(home_ / "errors");
    ASSERT_GT(program_, 0);
    ASSERT_TRUE(pressUntil("ctrl+alt+Left", client.window(), Rect(0, 0, 960, 1080)));

    X11Connection& x = desk_->connection();
    const xcb_window_t editor = static_cast<xcb_window_t>(client.window().id);
    const xcb_atom_t record = x11Atom(x, "_QUORVALE_TEST_KEY_PRESSES");
    const xcb_keycode_t w = keycodeOf(x, 'w');
    const xcb_keycode_t z = keycodeOf(x, 'z');
    ASSERT_NE(w, 0);
    ASSERT_NE(z, 0);
    // The workspaces are read after the window keys are live, so their
    // combinations are held a moment later, once the list is in (on a busy
    // machine, after the first presses): pressed until it restores, the
    // window's record counted, and pressed once more.
    ASSERT_TRUE(pressUntil("ctrl+alt+w", client.window(), Rect(960, 0, 960, 1080)))
        << "the workspace was not restored: " << frame(client.window()).description();
    const auto pressesOfW = [&] {
        const std::vector<std::uint32_t> seen = cardinalsOf(x, editor, record);
        return std::count(seen.begin(), seen.end(), w);
    };
    const auto beforeHeld = pressesOfW();
    press("ctrl+alt+w");
    press("ctrl+alt+z");
    // Keys arrive in order: once ⌃⌥Z is seen, ⌃⌥W would have been too.
    EXPECT_TRUE(eventually([&] {
        const std::vector<std::uint32_t> seen = cardinalsOf(x, editor, record);
        return std::find(seen.begin(), seen.end(), z) != seen.end();
    })) << "the window never saw the free combination";
    EXPECT_EQ(pressesOfW(), beforeHeld) << "the window saw the workspace's combination too";
    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    EXPECT_EQ(errorsBesideTrayNotice(home_ / "errors"), "");
}

TEST_F(QuorvaleProgramTest, AnAddressGivenToASecondCopyIsHandledByTheRunningOne) {
    const Client client = focusedClient({"--title", "Editor", "--geometry", "600x400+300+200"});
    program_ = startProgram("errors");
    ASSERT_GT(program_, 0);
    // Up and listening once its keys work.
    ASSERT_TRUE(pressUntil("ctrl+alt+Left", client.window(), Rect(0, 0, 960, 1080)));

    struct Case {
        std::string url;
        Rect frame;
        // What the second copy says, and its status.
        std::string says = "";
        int status = 0;
    };
    const std::string longAddress = "quorvale://snap?position=leftHalf&pad=" + std::string(5000, 'x');
    const Case cases[] = {
        {"quorvale://snap?position=rightHalf", Rect(960, 0, 960, 1080)},
        // Refused by the running copy, which goes on as before; the copy the
        // address was given to says why.
        {"quorvale://snap?position=%zz", Rect(960, 0, 960, 1080),
         "quorvale: quorvale://snap?position=%zz: refused a malformed URL (a broken percent escape)\n", 1},
        {"quorvale://snap?position=middle", Rect(960, 0, 960, 1080),
         "quorvale: quorvale://snap?position=middle: unknown snap position 'middle'\n", 1},
        {"quorvale://nowhere", Rect(960, 0, 960, 1080), "quorvale: quorvale://nowhere: unknown host 'nowhere'\n", 1},
        // Too long to hand over: refused before it is sent.
        {longAddress, Rect(960, 0, 960, 1080),
         "quorvale: the addresses are too long to hand over (at most 4096 bytes in all)\n", 1},
        {"QUORVALE://snap?position=leftHalf&position=fullscreen", Rect(0, 0, 1920, 1080)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.substr(0, 80));
        const pid_t second = startProgramWith({c.url}, "second");
        ASSERT_GT(second, 0);
        const auto status = waitForEnd(second);
        ASSERT_TRUE(status) << "the second copy kept running";
        EXPECT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), c.status);
        EXPECT_EQ(contents(home_ / "second"), c.says);
        EXPECT_TRUE(eventually([&] { return frame(client.window()) == c.frame; }))
            << frame(client.window()).description();
    }
    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    EXPECT_EQ(errorsBesideTrayNotice(home_ / "errors"), "");
}

TEST_F(QuorvaleProgramTest, CopiesThatFindEveryHandOverSlotHeldAreAcceptedOrSaySo) {
    const Client client = focusedClient({"--title", "Editor", "--geometry", "600x400+300+200"});
    program_ = startProgram("errors");
    ASSERT_GT(program_, 0);
    ASSERT_TRUE(pressUntil("ctrl+alt+Left", client.window(), Rect(0, 0, 960, 1080)));

    // Connections that never end a message hold every slot until the
    // program's deadline; one more is told to try again.
    const auto socket = runtime_ / "quorvale" / ("instance-" + display() + ".sock");
    std::vector<std::unique_ptr<LineClient>> holders;
    for (int i = 0; i < 8; ++i) holders.push_back(std::make_unique<LineClient>(socket));
    LineClient oneTooMany(socket);
    ASSERT_TRUE(oneTooMany.connected());
    EXPECT_EQ(oneTooMany.readLine(), "busy");

    std::vector<pid_t> copies;
    for (int i = 0; i < 20; ++i) {
        copies.push_back(startProgramWith({"quorvale://snap?position=rightHalf"}, "copy-" + std::to_string(i)));
    }
    int accepted = 0;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_GT(copies[i], 0);
        const auto status = waitForEnd(copies[i], 20000ms);
        ASSERT_TRUE(status) << "the copy kept running";
        ASSERT_TRUE(WIFEXITED(*status));
        const std::string errors = contents(home_ / ("copy-" + std::to_string(i)));
        if (WEXITSTATUS(*status) == 0) {
            ++accepted;
            EXPECT_EQ(errors, "");
        } else {
            EXPECT_EQ(errors.rfind("quorvale: the running copy ", 0), 0u) << errors;
            EXPECT_EQ(occurrences(errors, "\n"), 1u) << errors;
        }
    }
    RecordProperty("accepted", accepted);
    EXPECT_GT(accepted, 0);
    EXPECT_TRUE(eventually([&] { return frame(client.window()) == Rect(960, 0, 960, 1080); }))
        << frame(client.window()).description();
    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    EXPECT_EQ(errorsBesideTrayNotice(home_ / "errors"), "");
}

TEST_F(QuorvaleProgramTest, AFirstCopyStartedWithAnAddressHandlesItOnceItRunsAndSaysWhyOfOneItRefuses) {
    const Client client = focusedClient({"--title", "Editor", "--geometry", "600x400+300+200"});
    program_ = startProgramWith({"quorvale://snap?position=rightHalf", "quorvale://nowhere"}, "errors");
    ASSERT_GT(program_, 0);
    EXPECT_TRUE(eventually([&] { return frame(client.window()) == Rect(960, 0, 960, 1080); }, 10000ms))
        << frame(client.window()).description();
    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    EXPECT_EQ(errorsBesideTrayNotice(home_ / "errors"), "quorvale: quorvale://nowhere: unknown host 'nowhere'\n");
}

TEST_F(QuorvaleProgramTest, TheTrayMenuSnapsTheWindowThatHadTheFocusAndAnAddressFromASecondCopyMovesItOn) {
    startTray();
    const Client client = focusedClient({"--title", "Editor", "--geometry", "600x400+300+200"});
    program_ = startProgram("errors");
    ASSERT_GT(program_, 0);

    ASSERT_TRUE(openTrayMenu());

    // "Left Half" is the first item.
    press("Down");
    press("Return");
    EXPECT_TRUE(eventually([&] { return frame(client.window()) == Rect(0, 0, 960, 1080); }))
        << frame(client.window()).description();

    const pid_t second = startProgramWith({"quorvale://snap?position=rightHalf"}, "second");
    ASSERT_GT(second, 0);
    const auto status = waitForEnd(second);
    ASSERT_TRUE(status) << "the second copy kept running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_TRUE(eventually([&] { return frame(client.window()) == Rect(960, 0, 960, 1080); }))
        << frame(client.window()).description();

    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    // A tray runs: a notice that none does would be false.
    EXPECT_EQ(contents(home_ / "errors"), "");
}

TEST_F(QuorvaleProgramTest, AHotKeyTypedWhileTheProgramsOwnMenuHoldsTheKeyboardStillActs) {
    startTray();
    const Client client = focusedClient({"--title", "Editor", "--geometry", "600x400+300+200"});
    program_ = startProgram("errors");
    ASSERT_GT(program_, 0);
    ASSERT_TRUE(pressUntil("ctrl+alt+Left", client.window(), Rect(0, 0, 960, 1080)));

    // An open menu holds the keyboard: the server gives it every key, the
    // combinations the program grabbed included, until the program lets go
    // (the menu closes on Alt). Typed without gaps, as input tools send it,
    // the whole combination reaches the menu first.
    ASSERT_TRUE(openTrayMenu());
    EXPECT_EQ(runToEnd({"xdotool", "key", "--clearmodifiers", "--delay", "0", "ctrl+alt+Right"}), 0);
    EXPECT_TRUE(eventually([&] { return frame(client.window()) == Rect(960, 0, 960, 1080); }))
        << frame(client.window()).description();

    // The keyboard is let go of afterwards.
    press("Escape");
    EXPECT_TRUE(pressUntil("ctrl+alt+Left", client.window(), Rect(0, 0, 960, 1080)));
}

TEST_F(QuorvaleProgramTest, AWorkspaceIsRestoredFromTheTrayMenuAndByAnAddress) {
    // "Mail", saved with the editor's window on the right half.
    saveEditorWorkspace("Mail");
    startTray();
    const Client client = focusedClient({"--title", "Editor", "--geometry", "600x400+300+200"});
    const Rect rightHalf(960, 0, 960, 1080);
    program_ = startProgram("errors");
    ASSERT_GT(program_, 0);
    ASSERT_TRUE(workspacesLoaded(home_ / ".local" / "share")) << "the program never had the stored workspace";

    // The workspace is the first item after the seventeen of window
    // management (the section's heading takes no selection).
    ASSERT_TRUE(openTrayMenu());
    for (int i = 0; i < 18; ++i) press("Down");
    press("Return");
    EXPECT_TRUE(eventually([&] { return frame(client.window()) == rightHalf; }))
        << frame(client.window()).description();

    ASSERT_TRUE(pressUntil("ctrl+alt+Left", client.window(), Rect(0, 0, 960, 1080)));
    // One restore at a time: an address that comes while the menu's restore
    // still settles is refused, and is sent again.
    bool restored = false;
    for (int attempt = 0; attempt < 10 && !restored; ++attempt) {
        const pid_t second = startProgramWith({"quorvale://workspace/restore?name=mail"}, "second");
        ASSERT_GT(second, 0);
        const auto status = waitForEnd(second);
        ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
        restored = eventually([&] { return frame(client.window()) == rightHalf; }, 2000ms);
    }
    EXPECT_TRUE(restored) << frame(client.window()).description();
    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    // A tray runs: a notice that none does would be false.
    EXPECT_EQ(contents(home_ / "errors"), "");
}

TEST_F(QuorvaleProgramTest, AWorkspaceSavedThroughTheServiceComesBackWholeFromTheTrayMenuAndByAnAddress) {
    // Four windows of two applications on two monitors, captured and saved
    // by the workspace service into the settings the program will read.
    ASSERT_NO_FATAL_FAILURE(openSceneDesktop());
    Scene scene;
    ASSERT_NO_FATAL_FAILURE(arrangeScene(scene));
    {
        WorkspaceRig workspaces;
        std::filesystem::create_directories(configFolder());
        UserDefaults settings(configFolder() / "defaults.json");
        workspaces.store = &settings;
        workspaces.service().addWorkspace(scene.workspace);
        ASSERT_EQ(workspaces.service().workspaces->size(), 1u);
        ASSERT_TRUE(settings.synchronize());
    }
    ASSERT_NO_FATAL_FAILURE(disturbScene(scene));

    startTray();
    // The launched application's entry is where the program looks for it.
    program_ = startInHome(home_ / "errors", {}, {{"XDG_DATA_HOME", dataFolder().string()}});
    ASSERT_GT(program_, 0);
    ASSERT_TRUE(workspacesLoaded(dataFolder())) << "the program never had the stored workspace";
    ASSERT_TRUE(openTrayMenu());
    // The workspace is the first item after the seventeen of window
    // management (the section's heading takes no selection).
    for (int i = 0; i < 18; ++i) press("Down");
    press("Return");
    std::string mismatch;
    EXPECT_TRUE(eventually([&] { return (mismatch = restoreMismatch(scene, scene.alpha.pid)).empty(); }, 30000ms))
        << "after the menu's restore:\n" << mismatch;

    // A restore still running would go on placing the windows the scene is
    // about to take away: the scene is disturbed again once it has ended.
    LineClient agent(dataFolder() / "quorvale" / "mcp.sock");
    ASSERT_TRUE(agent.connected());
    EXPECT_TRUE(eventually([&] {
        const Json status = agent.call("get_restoration_status");
        return status.is_object() && !status.at("isRestoring").get<bool>();
    }, 30000ms)) << "the menu's restore did not end";

    // Again, from an address handed over by a second copy; Alpha quits as
    // the process the first restore launched.
    const auto relaunched = windowsOf(kLaunchedId);
    ASSERT_FALSE(relaunched.empty());
    const pid_t firstRelaunch = relaunched.front().pid;
    ASSERT_NO_FATAL_FAILURE(disturbScene(scene));
    // One restore at a time: an address that comes while the menu's restore
    // still settles is refused, and is sent again.
    bool restored = false;
    for (int attempt = 0; attempt < 10 && !restored; ++attempt) {
        const pid_t second = startProgramWith({"quorvale://workspace/restore?name=two%20monitors"}, "second");
        ASSERT_GT(second, 0);
        const auto status = waitForEnd(second);
        ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << contents(home_ / "second");
        restored = eventually([&] { return (mismatch = restoreMismatch(scene, firstRelaunch)).empty(); }, 6000ms);
    }
    EXPECT_TRUE(restored) << "after the address's restore:\n" << mismatch;
    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    // A tray runs: a notice that none does would be false.
    EXPECT_EQ(contents(home_ / "errors"), "");
}

TEST_F(QuorvaleProgramTest, AboutFromTheTrayMenuIsOneWindowThatComesBackToTheFrontAlsoAfterItWasClosed) {
    startTray();
    program_ = startProgram("errors");
    ASSERT_GT(program_, 0);
    // The program's managed windows titled "About Quorvale", by X window.
    const auto aboutWindows = [&] {
        std::vector<std::uint32_t> found;
        if (const auto list = desk_->windowServer().onScreenWindows()) {
            for (const auto& entry : *list) {
                if (entry.ownerPid == program_ && entry.title == "About Quorvale") found.push_back(entry.windowNumber);
            }
        }
        return found;
    };
    const auto chooseAbout = [&] {
        if (!openTrayMenu()) return;
        // From the bottom: Quit, Check for Updates, Help, Settings, Manage
        // Workspaces, the command palette, then About.
        for (int i = 0; i < 7; ++i) press("Up");
        press("Return");
    };

    chooseAbout();
    std::vector<std::uint32_t> shown;
    ASSERT_TRUE(eventually([&] { return (shown = aboutWindows()).size() == 1; }, 10000ms))
        << "About did not open from the tray menu";
    const std::uint32_t about = shown.front();
    const auto frontmost = [&] {
        const auto front = desk_->applications().frontmostApplication();
        return front && front->pid == program_;
    };
    EXPECT_TRUE(eventually(frontmost)) << "the About window did not come to the front";

    // Another application takes the focus; About, asked for again, is the
    // same window brought back to the front.
    const Client client = focusedClient({"--title", "Editor", "--geometry", "600x400+300+200"});
    ASSERT_FALSE(client.windows.empty());
    chooseAbout();
    EXPECT_TRUE(eventually(frontmost)) << "asked for again, About did not come to the front";
    EXPECT_EQ(aboutWindows(), std::vector<std::uint32_t>{about});

    // Closed through the window manager, it comes back as the same window.
    desk_->connection().sendToWindowManager(about, desk_->connection().ewmh()->_NET_CLOSE_WINDOW,
                                            {XCB_CURRENT_TIME, 2, 0, 0, 0});
    desk_->connection().flush();
    ASSERT_TRUE(eventually([&] { return aboutWindows().empty(); })) << "the About window did not close";
    chooseAbout();
    EXPECT_TRUE(eventually([&] { return aboutWindows() == std::vector<std::uint32_t>{about}; }))
        << "About did not come back as the same window after it was closed";
    // While a window of its own shows, the program still ends at once.
    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    EXPECT_EQ(contents(home_ / "errors"), "");
}

TEST_F(QuorvaleProgramTest, SettingsFromTheTrayMenuFollowsAClickOnItsSidebarAndEscapeClosesIt) {
    startTray();
    program_ = startProgram("errors");
    ASSERT_GT(program_, 0);
    ASSERT_TRUE(chooseSettingsInTrayMenu());
    const std::optional<std::uint32_t> settings = settingsWindowInFront();
    ASSERT_TRUE(settings);

    clickSidebarEntry(*settings, 3);  // Layouts
    EXPECT_TRUE(eventually([&] { return programWindowTitled(settingsTitle("Layouts")) == settings; }))
        << "a click on the Layouts entry did not retitle the window: " << sidebarClick(*settings);

    press("Escape");
    EXPECT_TRUE(eventually([&] {
        return !programWindowTitled(settingsTitle("Layouts")) && !programWindowTitled(settingsTitle("General"));
    }))
        << "Escape did not close the settings window";
    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    EXPECT_EQ(contents(home_ / "errors"), "");
}

}  // namespace
}  // namespace quorvale::testing
