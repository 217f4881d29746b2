// The bridge's life (building, starting, stopping), answering a line and the dispatch table.
#include "agent/mcp_bridge_service.h"

#include <utility>

#include "logging/logging_service.h"
#include "restore/new_window_opener.h"
#include "restore/window_probes.h"
#include "workspaces/window_capture_service.h"

namespace quorvale {

// Serves agent requests that arrive as text lines on a local socket and answers each with a
// success or error response. A line goes from the socket server to handleRequest, which parses it,
// and on to dispatch, which finds the handler by name; the outcome comes back through a completion
// callback that builds the reply. Work that finishes later checks the shared alive_ flag first, so
// a callback arriving after destruction does nothing. In construction, opener_ dereferences
// probes_, so probes_ must be built before it.
MCPBridgeService::MCPBridgeService(MCPBridgeParts parts)
    : parts_(std::move(parts)),
      capture_(std::make_unique<WindowCaptureService>(parts_.desktop.windowServer, parts_.desktop.accessibility,
                                                      parts_.desktop.applications, parts_.desktop.screens,
                                                      parts_.defaults, parts_.layoutManager, parts_.logger)),
      probes_(std::make_unique<WindowProbes>(parts_.desktop.accessibility, parts_.desktop.applications,
                                             parts_.desktop.scheduler, parts_.logger)),
      opener_(std::make_unique<NewWindowOpener>(parts_.desktop.accessibility, parts_.desktop.applications,
                                                parts_.desktop.scheduler, *probes_, parts_.logger)) {}

// The flag is cleared before the server stops, so a callback that runs during or after the
// shutdown sees false and leaves the members alone.
MCPBridgeService::~MCPBridgeService() {
    *alive_ = false;
    stop();
}

std::filesystem::path MCPBridgeService::socketPath(const std::filesystem::path& applicationSupport,
                                                   const std::optional<std::string>& ownBundleID) {
    const std::string suffix = ".debug";
    // The size check comes first because the subtraction is unsigned and would wrap for a shorter
    // ID. With "app.debug", 9 characters, the comparison starts at 3 and matches, giving
    // mcp-dev.sock; "debug" or no ID at all gives mcp.sock.
    const bool debug = ownBundleID && ownBundleID->size() >= suffix.size() &&
                       ownBundleID->compare(ownBundleID->size() - suffix.size(), suffix.size(), suffix) == 0;
    return applicationSupport / (debug ? "mcp-dev.sock" : "mcp.sock");
}

bool MCPBridgeService::start(std::filesystem::path path) {
    return start(AgentSocketServer::defaultOptions(std::move(path)));
}

bool MCPBridgeService::start(AgentSocketServer::Options options) {
    // While the bridge is serving, a further call reports success and ignores the new options.
    if (isServing()) return true;
    // Logged before the options are moved into the server below, while the path can still be read.
    parts_.logger.info("MCPBridgeService starting on " + options.socketPath.string(), serviceName);
    std::weak_ptr<bool> alive = alive_;
    server_ = std::make_unique<AgentSocketServer>(
        parts_.desktop.scheduler, parts_.logger, std::move(options),
        [this, alive](std::string line, AgentSocketServer::Reply reply) {
            if (const auto live = alive.lock(); live && *live) handleRequest(std::move(line), std::move(reply));
        });
    offNotice_.clear();
    if (server_->start()) return true;
    // The reason is copied out of the server before reset destroys it; offNotice_ keeps it until
    // the next attempt clears it.
    offNotice_ = "the agent bridge is off: " + server_->setUpProblem();
    server_.reset();
    return false;
}

void MCPBridgeService::stop() {
    if (server_) server_->stop();
    server_.reset();
}

// The flag is tested when fn runs, not when it is posted, so a bridge destroyed in between drops
// the call.
void MCPBridgeService::onMain(std::function<void()> fn) {
    std::weak_ptr<bool> alive = alive_;
    parts_.desktop.scheduler.post([alive, fn = std::move(fn)] {
        if (const auto live = alive.lock(); live && *live) fn();
    });
}

// Runs work off the main thread and posts its outcome back through the scheduler, where done is
// called. Only done is guarded by the flag: work runs even if the bridge has gone, so it must own
// whatever it uses.
void MCPBridgeService::inBackground(std::function<Json()> work, Completion done) {
    std::weak_ptr<bool> alive = alive_;
    // Bound here so that the background lambda need not reach through this; the scheduler must
    // outlive the work.
    Scheduler& scheduler = parts_.desktop.scheduler;
    scheduler.runInBackground(
        [alive, &scheduler, work = std::move(work), done = std::move(done)]() mutable {
            Outcome outcome;
            try {
                outcome = work();
            } catch (const std::exception& error) {
                // An exception becomes the string alternative of Outcome, which handleRequest
                // turns into an error response.
                outcome = agent_protocol::messageOf(error);
            }
            scheduler.post([alive, done = std::move(done), outcome = std::move(outcome)]() mutable {
                if (const auto live = alive.lock(); live && *live) done(std::move(outcome));
            });
        },
        serviceName);
}

void MCPBridgeService::handleRequest(std::string line, std::function<void(std::string)> reply) {
    auto request = agent_protocol::parseRequest(line);
    if (!request) {
        // No id could be parsed, so the reply carries "unknown" in its place.
        reply(agent_protocol::errorResponse("unknown", agent_protocol::invalidRequestMessage));
        return;
    }
    dispatch(request->method, std::move(request->params),
             [id = request->id, reply = std::move(reply)](Outcome outcome) {
                 if (auto* result = std::get_if<Json>(&outcome)) {
                     reply(agent_protocol::successResponse(id, *result));
                 } else if (auto* written = std::get_if<WrittenResult>(&outcome)) {
                     // This result is already text and goes into the response as it is; a null
                     // text becomes an empty string.
                     reply(agent_protocol::successResponseAround(id, written->text ? *written->text : ""));
                 } else {
                     reply(agent_protocol::errorResponse(id, std::get<std::string>(outcome)));
                 }
             });
}

// Each entry's variant type decides how dispatch runs it. The StoringHandler wrapper marks the
// methods whose answer must wait for the workspace save, so a new method that changes stored
// workspaces needs it too.
const std::vector<std::pair<std::string, MCPBridgeService::Handler>>& MCPBridgeService::table() {
    using S = MCPBridgeService;
    static const std::vector<std::pair<std::string, Handler>> handlers{
        {"snap_window", &S::snapWindow},
        {"get_frontmost_window", &S::getFrontmostWindow},
        {"list_workspaces", &S::listWorkspaces},
        {"restore_workspace", &S::restoreWorkspace},
        {"list_spaces", &S::listSpaces},
        {"list_windows", &S::listWindows},
        {"list_displays", &S::listDisplays},
        {"get_workspace_layout", &S::getWorkspaceLayout},
        {"capture_workspace", StoringHandler{&S::captureWorkspace}},
        {"delete_workspace", StoringHandler{&S::deleteWorkspace}},
        {"set_deeplink", StoringHandler{&S::setDeeplink}},
        {"remove_deeplink", StoringHandler{&S::removeDeeplink}},
        {"get_logs", &S::getLogs},
        {"open_app", &S::openApp},
        {"open_new_window", &S::openNewWindow},
        {"activate_app", &S::activateApp},
        {"apply_workspace_layout", &S::applyWorkspaceLayout},
        {"discover_new_window_shortcut", &S::discoverNewWindowShortcut},
        {"inspect_app_windows", &S::inspectAppWindows},
        {"preview_capture", &S::previewCapture},
        {"get_workspace_detail", &S::getWorkspaceDetail},
        {"close_app_windows", &S::closeAppWindows},
        {"get_restoration_status", &S::getRestorationStatus},
    };
    return handlers;
}

const std::vector<std::string>& MCPBridgeService::methodNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const auto& entry : table()) list.push_back(entry.first);
        return list;
    }();
    return names;
}

// Finds the handler by exact name and sees that done gets its outcome. Until the app has settled,
// every request is put off, even one with an unknown name.
void MCPBridgeService::dispatch(const std::string& method, Json params, Completion done) {
    if (!settled_ && parts_.whenSettled) {
        std::weak_ptr<bool> alive = alive_;
        parts_.whenSettled([this, alive, method, params = std::move(params), done = std::move(done)]() mutable {
            if (const auto live = alive.lock(); !live || !*live) return;
            // Set before dispatching again, otherwise the second pass would register another wait
            // instead of running the handler.
            settled_ = true;
            dispatch(method, std::move(params), std::move(done));
        });
        return;
    }
    // Handlers that answer at once, with or without a store write.
    const auto answerNow = [&](auto handlerMember) {
        Outcome outcome;
        try {
            outcome = (this->*handlerMember)(params);
        } catch (const std::exception& error) {
            outcome = agent_protocol::messageOf(error);
        }
        // Called outside the try block, so an exception from done itself is not caught here and
        // answered a second time.
        done(std::move(outcome));
    };
    for (const auto& [name, handler] : table()) {
        if (name != method) continue;
        if (const auto* sync = std::get_if<SyncHandler>(&handler)) {
            answerNow(*sync);
            return;
        }
        if (const auto* written = std::get_if<WrittenHandler>(&handler)) {
            answerNow(*written);
            return;
        }
        // The handler's result is held back until whenSaved reports. A failed save replaces it
        // with an error, although the handler has already run; a handler that throws is answered
        // at once, without waiting for a save.
        if (const auto* storing = std::get_if<StoringHandler>(&handler)) {
            Json result;
            try {
                result = (this->*(storing->handler))(params);
            } catch (const std::exception& error) {
                done(agent_protocol::messageOf(error));
                return;
            }
            parts_.workspaces.whenSaved([result = std::move(result), done](std::optional<std::string> failure) {
                if (failure) {
                    done("Failed to save workspaces: " + *failure);
                } else {
                    done(result);
                }
            });
            return;
        }
        // The handler takes over done and may call it later. It is passed without a move so that
        // the catch below can still use it.
        try {
            (this->*std::get<AsyncHandler>(handler))(std::move(params), done);
        } catch (const std::exception& error) {
            // Thrown before the handler handed its work on (a parameter).
            done(agent_protocol::messageOf(error));
        }
        return;
    }
    done(std::string(MCPError::unknownMethod(method).what()));
}

}  // namespace quorvale
