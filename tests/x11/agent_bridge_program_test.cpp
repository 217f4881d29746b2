// The running program's agent bridge on a real desktop: a client snaps, captures, moves, restores and closes windows over the socket, and a crowd of bad clients costs nothing lasting.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/json_codec.h"
#include "platform/settings_keys.h"
#include "platform/user_defaults.h"
#include "x11/agent_line_client.h"
#include "x11/program_fixture.h"

namespace quorvale::testing {
namespace {

// The first two numbers in statm are the total and the resident size, both in pages, so the first
// is read just to get past it. With 4096-byte pages, 2500 resident pages give 10,240,000 bytes. If
// the process is gone the file cannot be read and the result is 0.
std::size_t residentBytesOf(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Adds the agent's socket to the program fixture. A test starts the program in the test's own
// home, gets a client from connectWhenServing, and then drives real windows through calls on it.
// Replies are checked at once, while window frames are polled with eventually, because moving a
// window takes effect some time after the request.
class AgentBridgeProgramTest : public ProgramTest {
protected:
    AgentBridgeProgramTest() : ProgramTest("quorvale-agent-bridge-test") {}

    std::filesystem::path socketPath() const { return home_ / ".local" / "share" / "quorvale" / "mcp.sock"; }

    // A connection once the program serves; none when it never does.
    std::unique_ptr<LineClient> connectWhenServing() {
        // Each attempt makes a new client, since the socket may not exist yet when the program has
        // just started. The outcome of eventually is not used; the check after it decides, so
        // callers must test the pointer.
        std::unique_ptr<LineClient> client;
        eventually([&] {
            client = std::make_unique<LineClient>(socketPath());
            return client->connected();
        }, 15000ms);
        if (!client || !client->connected()) return nullptr;
        return client;
    }

    // A hundred clients that send garbage, leave mid-line or flood without
    // reading, while `good` keeps asking; every answer must be right.
    void crowdRound(LineClient& good) {
        // Holds the garbage senders and the flooders connected until the function returns, so that
        // `good` is served while they are still there.
        std::vector<std::unique_ptr<LineClient>> crowd;
        for (int i = 0; i < 100; ++i) {
            auto c = std::make_unique<LineClient>(socketPath());
            // A client that cannot get in is passed over, as the round makes its demands on `good`
            // alone.
            if (!c->connected()) continue;
            // Over i = 0 to 99 this gives 34 garbage senders, 33 that leave mid-line and 33
            // flooders. The garbage is two complete lines: one that is not JSON, and one of 5000
            // opening brackets, which would nest very deep in a parser that follows them.
            if (i % 3 == 0) {
                c->send("\x01\x02 not json {{{\n" + std::string(5000, '[') + "\n");
            } else if (i % 3 == 1) {
                // No newline ends this text, so the program is left with half a request when the
                // client goes.
                c->send(R"({"id":"cut","met)");
                continue;  // closes mid-line
            } else {
                // The flood goes out through ::send itself, with MSG_DONTWAIT, because nobody
                // reads the answers and a waiting send could block the test once the buffers are
                // full. Part of it may therefore stay unsent. MSG_NOSIGNAL keeps a closed
                // connection from ending the test with SIGPIPE.
                std::string many;
                // The two literals join into one line of 42 bytes, so 2000 of them make 84,000
                // bytes.
                for (int k = 0; k < 2000; ++k) many += R"({"id":"flood","method":"list_workspaces"})" "\n";
                ::send(c->fd(), many.data(), many.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            }
            crowd.push_back(std::move(c));
        }
        for (int i = 0; i < 20; ++i) {
            const Json status = good.call("get_restoration_status");
            // A failed assertion here leaves crowdRound but not the test that called it.
            ASSERT_TRUE(status.is_object()) << status.dump();
            EXPECT_FALSE(status.at("isRestoring").get<bool>());
        }
    }
};

TEST_F(AgentBridgeProgramTest, AClientSnapsCapturesMovesRestoresAndClosesARealWindowOverTheSocket) {
    const Client client = launch({"--title", "Editor", "--geometry", "600x400+300+200"});
    // snap_window is given a position but no window, so the test client has to be in front before
    // the program is asked.
    ASSERT_TRUE(desk_->applications().activate(client.pid));
    ASSERT_TRUE(eventually([&] {
        const auto front = desk_->applications().frontmostApplication();
        return front && front->pid == client.pid;
    }));
    program_ = startInHome(home_ / "errors");
    ASSERT_GT(program_, 0);
    const auto agent = connectWhenServing();
    ASSERT_TRUE(agent) << "the program never served its agent socket";

    // The two halves of a 1920 by 1080 display. The client starts at 600x400 in neither of them,
    // so each snap is a visible change.
    const Rect leftHalf(0, 0, 960, 1080);
    const Rect rightHalf(960, 0, 960, 1080);
    const Json snapped = agent->call("snap_window", {{"position", "leftHalf"}});
    ASSERT_TRUE(snapped.is_object()) << snapped.dump();
    EXPECT_TRUE(snapped.at("success").get<bool>());
    EXPECT_TRUE(eventually([&] { return frame(client.window()) == leftHalf; })) << frame(client.window()).description();

    const Json captured = agent->call("capture_workspace", {{"name", " Agent "}, {"bundle_ids", {"QuorvaleTestClient"}}});
    ASSERT_TRUE(captured.is_object()) << captured.dump();
    // The name is sent with a space on either side and comes back trimmed. The restore below asks
    // for "agent", so finding it also ignores case.
    EXPECT_EQ(captured.at("name"), "Agent");
    EXPECT_EQ(captured.at("windowCount"), 1);
    const Json listed = agent->call("list_workspaces");
    ASSERT_TRUE(listed.is_array()) << listed.dump();
    EXPECT_EQ(listed.size(), 1u);

    // Moves the window away from the captured frame; without this the restore would pass while
    // doing nothing.
    ASSERT_TRUE(agent->call("snap_window", {{"position", "rightHalf"}}).is_object());
    EXPECT_TRUE(eventually([&] { return frame(client.window()) == rightHalf; })) << frame(client.window()).description();

    EXPECT_EQ(agent->call("restore_workspace", {{"name", "agent"}}), (Json{{"success", true}}));
    // Kept outside the lambda so that a timeout can report whether the restore was still running
    // or had finished with the window in the wrong place. The success reply above is not taken as
    // the end of the work.
    bool done = false;
    EXPECT_TRUE(eventually([&] {
        const Json status = agent->call("get_restoration_status");
        done = status.is_object() && !status.at("isRestoring").get<bool>();
        return done && frame(client.window()) == leftHalf;
    }, 30000ms)) << "restoring " << !done << ", window at " << frame(client.window()).description();

    // Bad clients come and go; the program keeps answering and keeps no
    // memory of them beyond what the first crowd made it allocate.
    crowdRound(*agent);
    const std::size_t before = residentBytesOf(program_);
    crowdRound(*agent);
    EXPECT_TRUE(agent->call("list_displays").is_object());
    // Allows 8 MiB of growth over the second crowd. The first crowd serves as warm-up, since an
    // allocator may keep freed memory and the resident size need not fall back.
    EXPECT_LT(residentBytesOf(program_), before + 8 * 1024 * 1024);

    // The window's close button asks the window manager, which asks the client.
    EXPECT_EQ(agent->call("close_app_windows", {{"bundle_id", "QuorvaleTestClient"}}),
              (Json{{"closed", 1}, {"bundleID", "QuorvaleTestClient"}}));
    // Reading an attribute of a window that no longer exists gives invalidUIElement, so this waits
    // for the window to be really gone and does not rely on the reply's count.
    EXPECT_TRUE(eventually([&] {
        AXAttributeValue role;
        return desk_->accessibility().copyAttributeValue(client.window(), ax::role, role) ==
               AXError::invalidUIElement;
    }));

    ::kill(program_, SIGTERM);
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the program still runs and its pid once it has ended,
    // so the wait can be limited to ten seconds.
    EXPECT_TRUE(eventually([&] { return ::waitpid(program_, &status, WNOHANG) == program_; }, 10000ms));
    // Once reaped, the pid may be given to another process, so it must not be signalled again.
    program_ = 0;
    // Asks for a normal exit with status 0; dying from the signal itself would fail here. The
    // socket file must be gone as well, which shows that the program cleaned up on its way out.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(std::filesystem::exists(socketPath()));
}

TEST_F(AgentBridgeProgramTest, ASocketPathTakenByAFileIsNamedOnceOnStandardErrorAndLeftAlone) {
    // The program has not run in this home yet, so the directory must be made before a file can
    // take the socket's place.
    std::filesystem::create_directories(socketPath().parent_path());
    { std::ofstream(socketPath()) << "someone else's"; }
    program_ = startInHome(home_ / "errors");
    ASSERT_GT(program_, 0);
    const std::string line =
        "quorvale: the agent bridge is off: " + socketPath().string() + " is taken by a regular file\n";
    EXPECT_TRUE(eventually([&] { return contents(home_ / "errors").find(line) != std::string::npos; }, 15000ms))
        << contents(home_ / "errors");
    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    // Counted after the program has ended, so a repeat written late would be included. The first
    // count shows that the line came once, the second that no other line with the program's prefix
    // stands beside it.
    const std::string errors = errorsBesideTrayNotice(home_ / "errors");
    EXPECT_EQ(occurrences(errors, line), 1u) << errors;
    EXPECT_EQ(occurrences(errors, "quorvale: "), 1u) << errors;
    EXPECT_EQ(contents(socketPath()), "someone else's");
}

// The windows titled `titles` on screen, by title, as their application's.
std::map<std::string, AXElement> windowsTitled(X11Desktop& desk, const std::set<std::string>& titles) {
    // A window list that cannot be read counts as empty, so a caller that polls simply tries
    // again. Titles are the keys: of two windows with one title, the one listed later stays.
    std::map<std::string, AXElement> found;
    for (const auto& entry : desk.windowServer().onScreenWindows().value_or(std::vector<WindowServerEntry>{})) {
        if (titles.contains(entry.title)) found[entry.title] = AXElement{entry.ownerPid, entry.windowNumber};
    }
    return found;
}

// Each edge and size may differ by up to 2, inclusive: x = 100 is near 102 but not 103. The
// differences are taken separately and do not add up.
bool near(const Rect& a, const Rect& b) {
    constexpr double kTolerance = 2.0;
    return std::abs(a.x() - b.x()) <= kTolerance && std::abs(a.y() - b.y()) <= kTolerance &&
           std::abs(a.width() - b.width()) <= kTolerance && std::abs(a.height() - b.height()) <= kTolerance;
}

// Two xterms are two processes of one application: captured together,
// moved and stacked the other way round, each comes back to its own frame.
TEST_F(AgentBridgeProgramTest, TwoTerminalProcessesAreOneApplicationAndEachWindowIsRestoredToItsOwnFrame) {
    if (std::system("command -v xterm >/dev/null 2>&1") != 0) GTEST_SKIP() << "xterm is not installed";
    // The shell sets no title of its own: the one given stays.
    ASSERT_GT(startChild({"xterm", "-T", "A", "-geometry", "80x24+100+150", "-e", "/bin/sh"}), 0);
    ASSERT_GT(startChild({"xterm", "-T", "B", "-geometry", "80x24+1000+150", "-e", "/bin/sh"}), 0);
    std::map<std::string, AXElement> terminal;
    ASSERT_TRUE(eventually([&] { return (terminal = windowsTitled(*desk_, {"A", "B"})).size() == 2; }, 10000ms))
        << "the two xterms did not show";
    std::string id;
    // The application's id is looked up through the pid of window A rather than written into the
    // test. Capturing by this one id must then find B's window too, although another process owns
    // it.
    for (const auto& app : desk_->applications().runningApplications()) {
        if (app.pid == terminal["A"].pid) id = app.bundleIdentifier;
    }
    ASSERT_FALSE(id.empty());
    // Taken before the program starts, so these are the frames as the terminals opened, A on the
    // left and B on the right.
    const Rect savedA = frame(terminal["A"]);
    const Rect savedB = frame(terminal["B"]);

    program_ = startInHome(home_ / "errors");
    ASSERT_GT(program_, 0);
    const auto agent = connectWhenServing();
    ASSERT_TRUE(agent) << "the program never served its agent socket";
    const Json captured = agent->call("capture_workspace", {{"name", "Terminals"}, {"bundle_ids", {id}}});
    ASSERT_TRUE(captured.is_object()) << captured.dump();
    EXPECT_EQ(captured.at("windowCount"), 2);

    // Moved, and the window that was behind now in front.
    const Rect movedA(Point(1100, 500), savedA.size);
    // The windows change sides: A goes from the left to x = 1100 and B from the right to x = 200.
    // Pairing them by nearest position would now give each the other's frame.
    const Rect movedB(Point(200, 600), savedB.size);
    ASSERT_EQ(setFrame(terminal["A"], movedA), AXError::success);
    ASSERT_EQ(setFrame(terminal["B"], movedB), AXError::success);
    // The titles of the two terminals in stacking order, front first; other windows on screen are
    // left out.
    const auto ordinary = [&] {
        std::vector<std::string> titles;
        for (const auto& entry : desk_->windowServer().onScreenWindows().value_or(std::vector<WindowServerEntry>{})) {
            if (entry.title == "A" || entry.title == "B") titles.push_back(entry.title);
        }
        return titles;
    };
    // The title of the rear window, copied before the raise changes the order.
    const std::string back = ordinary().back();
    ASSERT_EQ(desk_->accessibility().performAction(terminal[back], ax::raiseAction), AXError::success);
    // Waits until the new order and both moves are in effect. Otherwise the restore could start
    // while a move was still pending, and that move could land after it.
    ASSERT_TRUE(eventually([&] {
        return ordinary().front() == back && near(frame(terminal["A"]), movedA) && near(frame(terminal["B"]), movedB);
    })) << frame(terminal["A"]).description() << " " << frame(terminal["B"]).description();

    EXPECT_EQ(agent->call("restore_workspace", {{"name", "Terminals"}}), (Json{{"success", true}}));
    bool done = false;
    // Each window is compared with its own saved frame, so two windows that came back swapped
    // would fail.
    EXPECT_TRUE(eventually([&] {
        const Json status = agent->call("get_restoration_status");
        done = status.is_object() && !status.at("isRestoring").get<bool>();
        return done && near(frame(terminal["A"]), savedA) && near(frame(terminal["B"]), savedB);
    }, 30000ms)) << "restoring " << !done << "; A at " << frame(terminal["A"]).description() << ", saved at "
                 << savedA.description() << "; B at " << frame(terminal["B"]).description() << ", saved at "
                 << savedB.description();
}

// A new user's walk-through and About show while a layout is applied and a
// workspace restored over the socket: both stay as they were, neither
// tiled, moved nor hidden, whatever id the desktop knows them by.
TEST_F(AgentBridgeProgramTest, ARestoreAndALayoutLeaveTheWalkThroughAndAboutAsTheyWere) {
    {
        // Written and synchronised before the program starts, because the walk-through appears
        // only if the program finds onboarding not completed. The block ends the object's life
        // before the program uses the same file.
        UserDefaults settings(home_ / ".config" / "quorvale" / "defaults.json");
        settings.setBool(settings_keys::hasCompletedOnboarding, false);
        ASSERT_TRUE(settings.synchronize());
    }
    const Client editor = launch({"--title", "Editor", "--windows", "2", "--geometry", "500x350+200+150"}, 2);
    // A fatal failure inside startTray would only return from that helper; this wrapper makes it
    // end the test.
    ASSERT_NO_FATAL_FAILURE(startTray());
    program_ = startInHome(home_ / "errors");
    ASSERT_GT(program_, 0);
    const auto agent = connectWhenServing();
    ASSERT_TRUE(agent) << "the program never served its agent socket";
    std::optional<std::uint32_t> walkThrough;
    ASSERT_TRUE(eventually([&] { return (walkThrough = programWindowTitled("Quorvale")).has_value(); }, 15000ms))
        << "no walk-through at the first start";
    ASSERT_TRUE(chooseFromTrayMenuBottom(7));
    std::optional<std::uint32_t> about;
    ASSERT_TRUE(eventually([&] { return (about = programWindowTitled("About Quorvale")).has_value(); }, 10000ms))
        << "About did not open from the tray menu";
    const AXElement ownWindows[] = {AXElement{program_, *walkThrough}, AXElement{program_, *about}};
    // The frames before any layout or restore, which asTheyWere compares with later.
    std::vector<Rect> shown;
    for (const AXElement& window : ownWindows) {
        ASSERT_TRUE(restingArea(static_cast<std::uint32_t>(window.id)));
        shown.push_back(frame(window));
    }
    // The window manager sets this state on a window that is minimised, so a window put out of
    // sight is noticed even if its frame stays the same.
    const xcb_atom_t hidden = desk_->connection().ewmh()->_NET_WM_STATE_HIDDEN;
    // Called once after the layout and once after the restore, so a failure names the step that
    // disturbed a window. The frames must match exactly, with no tolerance as in near, since these
    // windows are not to be touched at all.
    const auto asTheyWere = [&](const char* after) {
        for (std::size_t i = 0; i < std::size(ownWindows); ++i) {
            EXPECT_FALSE(hasState(ownWindows[i], hidden)) << (i == 0 ? "the walk-through" : "About") << " " << after;
            EXPECT_EQ(frame(ownWindows[i]), shown[i]) << (i == 0 ? "the walk-through" : "About") << " " << after;
        }
    };

    const Json captured =
        agent->call("capture_workspace", {{"name", "Editor"}, {"bundle_ids", {"QuorvaleTestClient"}}});
    ASSERT_TRUE(captured.is_object()) << captured.dump();
    // Read before the layout is applied, so it is the frame that the restore has to bring back.
    const Rect saved = frame(editor.window());

    // The layout fills the display under the pointer, where all four are.
    EXPECT_EQ(runToEnd({"xdotool", "mousemove", "960", "540"}), 0);
    const Json applied = agent->call("apply_workspace_layout", {{"name", "Halves"}});
    ASSERT_TRUE(applied.is_object()) << applied.dump();
    // 960 is half of the 1920-wide display. Only the widths are checked, which leaves open which
    // window takes which half.
    EXPECT_TRUE(eventually([&] {
        return std::abs(frame(editor.windows[0]).width() - 960) <= 2 &&
               std::abs(frame(editor.windows[1]).width() - 960) <= 2;
    }, 10000ms)) << "the editor's windows were not tiled: " << frame(editor.windows[0]).description() << ", "
                 << frame(editor.windows[1]).description();
    asTheyWere("after the layout");

    EXPECT_EQ(agent->call("restore_workspace", {{"name", "Editor"}}), (Json{{"success", true}}));
    bool done = false;
    // By now the layout has widened the window from about 500 to 960, so reaching the saved frame
    // again proves that the restore moved it.
    EXPECT_TRUE(eventually([&] {
        const Json status = agent->call("get_restoration_status");
        done = status.is_object() && !status.at("isRestoring").get<bool>();
        return done && near(frame(editor.window()), saved);
    }, 30000ms)) << "restoring " << !done << ", the editor at " << frame(editor.window()).description();
    asTheyWere("after the restore");
}

}  // namespace
}  // namespace quorvale::testing
