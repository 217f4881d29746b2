// The agent bridge: the socket server wired to the dispatcher of the twenty-three methods over the shared services.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "agent/agent_protocol.h"
#include "agent/agent_socket_server.h"
#include "displays/display_info.h"
#include "platform/desktop.h"
#include "platform/json_codec.h"
#include "platform/screens.h"

namespace quorvale {

class LoggingService;
class NewWindowOpener;
class SpaceManager;
class UserDefaults;
class WindowCaptureService;
class WindowLayoutManager;
class WindowProbes;
class WindowSnappingService;
class WorkspaceService;

namespace tallywick {
class Tallywick;
}  // namespace tallywick

// What the bridge is built over. Every reference must outlive the bridge.
struct MCPBridgeParts {
    Desktop& desktop;
    UserDefaults& defaults;
    LoggingService& logger;
    // The log ring that "get_logs" reads.
    tallywick::Tallywick& logModule;
    WindowSnappingService& snapping;
    WorkspaceService& workspaces;
    SpaceManager& spaces;
    WindowLayoutManager& layoutManager;
    // Finds the user layout named (without regard to case) and starts
    // applying it without waiting; answers the layout's stored name, or
    // nothing when no layout has that name. Unset: no layout is ever found.
    std::function<std::optional<std::string>(const std::string& name)> applyLayoutNamed;
    // Runs its argument once the stored lists have come in and the
    // shortcuts they carry are bound. Until then no request is answered: a
    // list, a name looked up or a workspace restored would be answered from
    // lists still loading, as if they were empty. Unset: at once.
    std::function<void(std::function<void()> settled)> whenSettled;
};

// The agent bridge. Built once by the application delegate and started by
// its launch; requests are answered on the main thread, one at a time per
// connection, in order. Handlers that wait (a snap, a launch, a new window)
// do so on background tasks and timers, never by blocking the main thread.
class MCPBridgeService {
public:
    static constexpr const char* serviceName = "MCPBridgeService";

    // A result already written as text (agent_protocol::resultText), for a
    // method that answers again what it answered before.
    struct WrittenResult {
        std::shared_ptr<const std::string> text;
    };
    // The method's result, the error message of the reply, or the result written.
    using Outcome = std::variant<Json, std::string, WrittenResult>;
    using Completion = std::function<void(Outcome)>;

    explicit MCPBridgeService(MCPBridgeParts parts);
    // Stops serving.
    ~MCPBridgeService();
    MCPBridgeService(const MCPBridgeService&) = delete;
    MCPBridgeService& operator=(const MCPBridgeService&) = delete;

    // "<data folder>/quorvale/mcp.sock", or "mcp-dev.sock" for an own id
    // ending in ".debug".
    static std::filesystem::path socketPath(const std::filesystem::path& applicationSupport,
                                            const std::optional<std::string>& ownBundleID);

    // Serves on `path` from now on; false (logged) when it cannot. Main thread.
    bool start(std::filesystem::path path);
    bool start(AgentSocketServer::Options options);
    // After a start that failed, one line for the user: "the agent bridge
    // is off: <path> is taken by a regular file"; else empty.
    const std::string& offNotice() const { return offNotice_; }
    void stop();
    bool isServing() const { return server_ && server_->isServing(); }
    const AgentSocketServer* server() const { return server_.get(); }

    // Answers one request line (without its line feed) through `reply`,
    // exactly once, on the main thread: at once for most methods, later for
    // those that wait.
    void handleRequest(std::string line, std::function<void(std::string)> reply);
    // Runs a method by name with its parameters.
    void dispatch(const std::string& method, Json params, Completion done);

    // The method names in dispatch order.
    static const std::vector<std::string>& methodNames();

private:
    using SyncHandler = Json (MCPBridgeService::*)(const Json& params);
    using AsyncHandler = void (MCPBridgeService::*)(Json params, Completion done);
    using WrittenHandler = WrittenResult (MCPBridgeService::*)(const Json& params);
    // A handler that changes the workspace list: its answer waits for the
    // list's save, and a failed save answers an error instead.
    struct StoringHandler {
        SyncHandler handler;
    };
    using Handler = std::variant<SyncHandler, AsyncHandler, WrittenHandler, StoringHandler>;
    static const std::vector<std::pair<std::string, Handler>>& table();

    // Runs `work` on a background task and hands its result (or the message
    // of what it threw) to `done` on the main thread, unless the bridge is
    // gone by then.
    void inBackground(std::function<Json()> work, Completion done);
    void onMain(std::function<void()> fn);

    // --- snapping and listing ---
    void snapWindow(Json params, Completion done);
    Json getFrontmostWindow(const Json& params);
    WrittenResult listWorkspaces(const Json& params);
    Json restoreWorkspace(const Json& params);
    Json listSpaces(const Json& params);
    Json listWindows(const Json& params);
    WrittenResult listDisplays(const Json& params);
    // --- inspection ---
    Json getWorkspaceLayout(const Json& params);
    Json getWorkspaceDetail(const Json& params);
    Json previewCapture(const Json& params);
    Json getLogs(const Json& params);
    Json getRestorationStatus(const Json& params);
    Json inspectAppWindows(const Json& params);
    Json discoverNewWindowShortcut(const Json& params);
    // --- workspace editing ---
    Json captureWorkspace(const Json& params);
    Json deleteWorkspace(const Json& params);
    Json setDeeplink(const Json& params);
    Json removeDeeplink(const Json& params);
    Json applyWorkspaceLayout(const Json& params);
    // --- application control ---
    void openApp(Json params, Completion done);
    void openNewWindow(Json params, Completion done);
    Json activateApp(const Json& params);
    Json closeAppWindows(const Json& params);

    // What a list_displays result is made of, each read once per call; the
    // result is built again only when one of them reads otherwise than last
    // time, so a change is seen by the next call, as soon as the screens
    // themselves show it.
    struct DisplaysInputs {
        std::vector<ScreenInfo> screens;
        std::uint32_t mainId = 0;
        std::vector<DisplayInfo> displays;
        std::vector<DisplayHardware> hardware;  // one per display, in order
        // Bit for bit: a frame the geometry calls equal (a flipped one, -0
        // for 0) may still be written otherwise.
        bool sameAs(const DisplaysInputs& other) const;
    };
    struct DisplaysResult {
        DisplaysInputs inputs;
        WrittenResult result;
    };
    std::optional<DisplaysResult> lastDisplays_;
    // The list_workspaces result as written for the list's revision: ten
    // thousand workspaces are written once per change of the list, not once
    // per call.
    struct WorkspacesResult {
        std::uint64_t revision = 0;
        WrittenResult result;
    };
    std::optional<WorkspacesResult> lastWorkspaces_;

    void pollForNewWindow(std::string bundleID, pid_t pid, std::size_t before, MonoTime deadline, Completion done);

    MCPBridgeParts parts_;
    // Once the lists have settled they only change through requests and the
    // user, which every answer follows: nothing is held any more.
    bool settled_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<WindowCaptureService> capture_;
    std::unique_ptr<WindowProbes> probes_;
    std::unique_ptr<NewWindowOpener> opener_;
    std::unique_ptr<AgentSocketServer> server_;
    std::string offNotice_;
};

}  // namespace quorvale
