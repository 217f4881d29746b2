// The running program's agent bridge on a real desktop: a client snaps, captures, moves, restores and closes a window over the socket, and a crowd of bad clients costs nothing lasting.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>

#include "platform/json_codec.h"
#include "x11/program_fixture.h"

namespace quorvale::testing {
namespace {

// One connection to the bridge; its reads wait on the socket up to a deadline.
class LineClient {
public:
    explicit LineClient(const std::filesystem::path& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~LineClient() { ::close(fd_); }
    LineClient(const LineClient&) = delete;
    LineClient& operator=(const LineClient&) = delete;

    bool connected() const { return connected_; }
    int fd() const { return fd_; }
    bool send(const std::string& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    std::optional<std::string> readLine(std::chrono::milliseconds limit = 10000ms) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (true) {
            if (const auto at = buffer_.find('\n'); at != std::string::npos) {
                std::string line = buffer_.substr(0, at);
                buffer_.erase(0, at + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[65536];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // The "result" of one call, or the error message as a string; null when
    // no reply came.
    Json call(const std::string& method, const Json& params = Json::object()) {
        if (!send(Json{{"id", method}, {"method", method}, {"params", params}}.dump() + "\n")) return nullptr;
        const auto line = readLine();
        if (!line) return nullptr;
        const Json reply = Json::parse(*line);
        if (reply.contains("error")) return reply["error"]["message"];
        return reply.value("result", Json());
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    std::string buffer_;
};

std::size_t residentBytesOf(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

class AgentBridgeProgramTest : public ProgramTest {
protected:
    AgentBridgeProgramTest() : ProgramTest("quorvale-agent-bridge-test") {}

    std::filesystem::path socketPath() const { return home_ / ".local" / "share" / "quorvale" / "mcp.sock"; }

    // A connection once the program serves; none when it never does.
    std::unique_ptr<LineClient> connectWhenServing() {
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
        std::vector<std::unique_ptr<LineClient>> crowd;
        for (int i = 0; i < 100; ++i) {
            auto c = std::make_unique<LineClient>(socketPath());
            if (!c->connected()) continue;
            if (i % 3 == 0) {
                c->send("\x01\x02 not json {{{\n" + std::string(5000, '[') + "\n");
            } else if (i % 3 == 1) {
                c->send(R"({"id":"cut","met)");
                continue;  // closes mid-line
            } else {
                std::string many;
                for (int k = 0; k < 2000; ++k) many += R"({"id":"flood","method":"list_workspaces"})" "\n";
                ::send(c->fd(), many.data(), many.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            }
            crowd.push_back(std::move(c));
        }
        for (int i = 0; i < 20; ++i) {
            const Json status = good.call("get_restoration_status");
            ASSERT_TRUE(status.is_object()) << status.dump();
            EXPECT_FALSE(status.at("isRestoring").get<bool>());
        }
    }
};

TEST_F(AgentBridgeProgramTest, AClientSnapsCapturesMovesRestoresAndClosesARealWindowOverTheSocket) {
    const Client client = launch({"--title", "Editor", "--geometry", "600x400+300+200"});
    ASSERT_TRUE(desk_->applications().activate(client.pid));
    ASSERT_TRUE(eventually([&] {
        const auto front = desk_->applications().frontmostApplication();
        return front && front->pid == client.pid;
    }));
    program_ = startInHome(home_ / "errors");
    ASSERT_GT(program_, 0);
    const auto agent = connectWhenServing();
    ASSERT_TRUE(agent) << "the program never served its agent socket";

    const Rect leftHalf(0, 0, 960, 1080);
    const Rect rightHalf(960, 0, 960, 1080);
    const Json snapped = agent->call("snap_window", {{"position", "leftHalf"}});
    ASSERT_TRUE(snapped.is_object()) << snapped.dump();
    EXPECT_TRUE(snapped.at("success").get<bool>());
    EXPECT_TRUE(eventually([&] { return frame(client.window()) == leftHalf; })) << frame(client.window()).description();

    const Json captured = agent->call("capture_workspace", {{"name", " Agent "}, {"bundle_ids", {"QuorvaleTestClient"}}});
    ASSERT_TRUE(captured.is_object()) << captured.dump();
    EXPECT_EQ(captured.at("name"), "Agent");
    EXPECT_EQ(captured.at("windowCount"), 1);
    const Json listed = agent->call("list_workspaces");
    ASSERT_TRUE(listed.is_array()) << listed.dump();
    EXPECT_EQ(listed.size(), 1u);

    ASSERT_TRUE(agent->call("snap_window", {{"position", "rightHalf"}}).is_object());
    EXPECT_TRUE(eventually([&] { return frame(client.window()) == rightHalf; })) << frame(client.window()).description();

    EXPECT_EQ(agent->call("restore_workspace", {{"name", "agent"}}), (Json{{"success", true}}));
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
    EXPECT_LT(residentBytesOf(program_), before + 8 * 1024 * 1024);

    // The window's close button asks the window manager, which asks the client.
    EXPECT_EQ(agent->call("close_app_windows", {{"bundle_id", "QuorvaleTestClient"}}),
              (Json{{"closed", 1}, {"bundleID", "QuorvaleTestClient"}}));
    EXPECT_TRUE(eventually([&] {
        AXAttributeValue role;
        return desk_->accessibility().copyAttributeValue(client.window(), ax::role, role) ==
               AXError::invalidUIElement;
    }));

    ::kill(program_, SIGTERM);
    int status = 0;
    EXPECT_TRUE(eventually([&] { return ::waitpid(program_, &status, WNOHANG) == program_; }, 10000ms));
    program_ = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(std::filesystem::exists(socketPath()));
}

}  // namespace
}  // namespace quorvale::testing
