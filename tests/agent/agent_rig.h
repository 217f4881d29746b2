// The agent bridge over the real services on a simulated desktop, and a socket client that pumps the main queue while it waits.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agent/mcp_bridge_service.h"
#include "displays/window_layout_manager.h"
#include "platform/json_codec.h"
#include "platform/sim/sim_desktop.h"
#include "platform/text.h"
#include "spaces/space_manager.h"
#include "support/window_rig.h"
#include "ui/pipbloom/toast_manager.h"
#include "workspaces/workspace_service.h"
#include "workspaces/workspace_service_rig.h"

namespace quorvale::testing {

inline const char* const agentGlobalSpaceId = "0B5D9C3E-7A41-4F2B-8C6D-1E9F2A3B4C5D";

// One 1440 × 900 screen with a 25-point panel, the snapping, workspace,
// space and display services wired as the delegate wires them, a restore
// handler and a layout hook that record what they were asked, and the bridge
// over all of them. Add applications to `desk` before calling.
struct AgentRig {
    // `settingsInFile`: the workspace list is stored in a settings file, whose
    // writes can fail.
    explicit AgentRig(bool settingsInFile = false) {
        if (settingsInFile) store.storeInFile();
        desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), 1.0, "Studio");
        desk.setTrusted(true);
        spaceDefaults.setString(SpaceManager::defaultSpaceFallbackUUIDKey, agentGlobalSpaceId);
        SpaceManagerOptions spaceOptions;
        spaceOptions.spacesFileURLOverride = store.scratch.path() / "spaces.json";
        spaces = std::make_unique<SpaceManager>(spaceDefaults, store.notifications, store.registry, desk.scheduler(),
                                                toasts, log.service(), std::move(spaceOptions));
        spaces->setWorkspaceService(&store.service());
        store.service().setRestorationHandler(
            [this](Workspace workspace, bool automatic) { restores.emplace_back(workspace.name, automatic); });
        bridge = makeBridge();
    }
    ~AgentRig() {
        bridge.reset();
        spaces.reset();
    }

    // A bridge over the rig's services, as the constructor makes `bridge`.
    std::unique_ptr<MCPBridgeService> makeBridge() {
        return std::make_unique<MCPBridgeService>(MCPBridgeParts{
            .desktop = desktop,
            .defaults = window.defaults,
            .logger = log.service(),
            .logModule = log.module(),
            .snapping = window.snapping,
            .workspaces = store.service(),
            .spaces = *spaces,
            .layoutManager = layout,
            .applyLayoutNamed = [this](const std::string& name) -> std::optional<std::string> {
                for (const auto& stored : layouts) {
                    if (text::equalsIgnoringCase(stored, name)) {
                        appliedLayouts.push_back(stored);
                        return stored;
                    }
                }
                return std::nullopt;
            },
            .whenSettled = whenSettled,
        });
    }

    WorkspaceService& workspaces() { return store.service(); }

    // The reply line to one request line, running the main queue (and
    // virtual time, for methods that wait) until it comes.
    std::string rawCall(const std::string& line, double maxSeconds = 30.0) {
        std::optional<std::string> reply;
        bridge->handleRequest(line, [&reply](std::string text) { reply = std::move(text); });
        for (double waited = 0; !reply && waited <= maxSeconds; waited += 0.05) {
            desk.scheduler().runUntilIdle();
            if (!reply) desk.scheduler().advance(0.05);
        }
        return reply.value_or("<no reply>");
    }
    Json call(const std::string& line) { return Json::parse(rawCall(line)); }
    Json call(const std::string& method, const Json& params) {
        return call(Json{{"id", "1"}, {"method", method}, {"params", params}}.dump());
    }
    // The "result" of a call, or the error message as a string.
    Json result(const std::string& method, const Json& params = Json::object()) {
        const Json reply = call(method, params);
        if (reply.contains("error")) return reply["error"]["message"];
        return reply.at("result");
    }

    WindowRig window;
    sim::SimDesktop& desk = window.desk;
    Desktop desktop = desk.desktop();
    LogCapture& log = window.log;
    WorkspaceRig store;
    UserDefaults toastDefaults;
    UserDefaults spaceDefaults;
    pipbloom::ToastManager toasts{desk.scheduler(), toastDefaults, log.service()};
    std::unique_ptr<SpaceManager> spaces;
    WindowLayoutManager layout{desk, log.service(), &desk.scheduler()};
    std::vector<std::pair<std::string, bool>> restores;
    std::vector<std::string> layouts;
    std::vector<std::string> appliedLayouts;
    // What the bridges made after it is set wait for before they answer.
    std::function<void(std::function<void()>)> whenSettled;
    std::unique_ptr<MCPBridgeService> bridge;
};

// A client of the bridge's socket. Its waits poll the socket briefly and run
// the main queue in between, up to a deadline; nothing sleeps.
class SocketClient {
public:
    using Pump = std::function<void()>;

    SocketClient(const std::filesystem::path& path, Pump pump) : pump_(std::move(pump)) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~SocketClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    SocketClient(const SocketClient&) = delete;
    SocketClient& operator=(const SocketClient&) = delete;

    bool connected() const { return connected_; }
    int fd() const { return fd_; }

    // Sends all of `bytes`. The server reads on the thread that runs the
    // main queue, this one: a full socket is waited out by running it.
    bool send(const std::string& bytes, double seconds = 10.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return false;
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (pump_) pump_();
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 5);
        }
        return true;
    }

    // The next reply line (without its line feed), or nothing when the
    // server closed the connection or `seconds` of real time passed.
    std::optional<std::string> readLine(double seconds = 10.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (true) {
            if (const auto at = buffer_.find('\n'); at != std::string::npos) {
                std::string line = buffer_.substr(0, at);
                buffer_.erase(0, at + 1);
                return line;
            }
            if (closed_ || std::chrono::steady_clock::now() > deadline) return std::nullopt;
            if (pump_) pump_();
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 5) > 0) {
                char chunk[65536];
                const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
                if (n <= 0) {
                    closed_ = true;
                } else {
                    buffer_.append(chunk, static_cast<std::size_t>(n));
                }
            }
        }
    }

    // Whether the server closed the connection within `seconds`, discarding
    // whatever it sent before.
    bool closedByServer(double seconds = 10.0) {
        while (readLine(seconds)) {
        }
        return closed_;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
    std::string buffer_;
    Pump pump_;
};

}  // namespace quorvale::testing
