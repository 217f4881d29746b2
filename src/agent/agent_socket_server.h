// The agent bridge's Unix socket: its safe set-up, the accept loop, reading on the main queue and the writes that must wait.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvale {

class LoggingService;
class Scheduler;

// Serves JSON lines on a Unix stream socket. The main thread hears a
// connection's socket through the scheduler's descriptor watch, reads what
// is there without waiting, and answers the complete lines in order in that
// same call: a request wakes the main thread and nothing else, as few
// hand-overs as a reply can take; a client that asks again as soon as it is
// answered finds the main thread still awake for a few tens of microseconds,
// and spares it even that. It hands each line to the line handler, gathers
// the answers given at once, and writes them together, as far as the socket
// takes them without waiting, when the lines read are all handed over or one
// waits for its answer: requests that come together cost their client one
// wake-up, not one per answer. Whatever a socket does not take is left to
// the connection's own thread, so a client that stops reading stalls only
// its own connection; accepting, which can wait on the system, has a thread
// too.
//
// These are real threads, not scheduler tasks: they block in system calls
// that no virtual clock can advance, and must never hold the scheduler's
// turn while they do.
//
// Safety: the socket is made 0600 in a 0700 folder, each connection's peer
// must be `allowedUid`, a file at the path is only replaced when it is a
// dead socket, a line longer than `maxLineBytes` ends its connection, and a
// connection reads no further while a few lines still wait for their turn.
class AgentSocketServer {
public:
    static constexpr const char* serviceName = "MCPBridgeService";

    struct Options {
        std::filesystem::path socketPath;
        // Who may connect; the process's own effective user unless a test says otherwise.
        uid_t allowedUid;
        std::size_t maxLineBytes = std::size_t{1} << 20;
        std::size_t maxConnections = 256;
        // A reply that cannot be written within this ends the connection.
        std::chrono::milliseconds sendTimeout{10000};
        // How long the main thread stays awake after answering a client that
        // asks one request at a time in a loop, for its next request; zero
        // never waits.
        std::chrono::microseconds nextRequestWait{50};
    };
    static Options defaultOptions(std::filesystem::path socketPath);

    // The reply to a line without its line feed; call exactly once, on the
    // main thread. Safe to call after the server is gone.
    using Reply = std::function<void(std::string reply)>;
    using LineHandler = std::function<void(std::string line, Reply reply)>;

    // The reply sent, before the connection is closed, for a line over the cap.
    static constexpr const char* lineTooLongReply =
        R"({"id":"unknown","error":{"message":"Request line too long"}})";

    AgentSocketServer(Scheduler& scheduler, LoggingService& logger, Options options, LineHandler handler);
    // Stops.
    ~AgentSocketServer();
    AgentSocketServer(const AgentSocketServer&) = delete;
    AgentSocketServer& operator=(const AgentSocketServer&) = delete;

    // Sets the socket up and starts accepting; false (logged) when it could
    // not, e.g. because another live server holds the path.
    bool start();
    // Closes the listening socket and every connection, removes the socket
    // file this server made, and waits for the server's threads. Lines that
    // were waiting for their reply get none. Main thread.
    void stop();
    bool isServing() const { return serving_; }
    // Connections whose thread still runs.
    std::size_t openConnections() const;

private:
    struct Connection;
    struct Shared;

    bool setUp();
    void acceptLoop();
    // The connection's thread: writes what the main thread could not, and
    // ends the connection once all is answered or a write fails.
    void serveConnection(const std::shared_ptr<Connection>& connection);
    // Main thread: watches the connection's socket, unless it has ended.
    static void startReading(const std::shared_ptr<Connection>& connection);
    // Main thread: reads what the socket has, queues the complete lines and
    // answers them; for a client asking in a loop, reads on for a while.
    static void readAvailable(const std::shared_ptr<Connection>& connection);
    // One read and answer: true when the connection is still read and all
    // it asked is answered.
    static bool readOnce(const std::shared_ptr<Connection>& connection);
    // Main thread: stops reading and closes the socket.
    static void finish(Connection& connection);
    // Main thread: answers the connection's queued lines in order, until one
    // waits for its reply or a reply waits for the socket.
    static void runTurn(const std::shared_ptr<Connection>& connection);
    // Posts a turn unless one is due already or nothing waits for one.
    static void postTurnIfDue(const std::shared_ptr<Connection>& connection, std::unique_lock<std::mutex>& lock);
    // Main thread, under the connection's lock: writes the replies gathered
    // in `outgoing`, as far as the socket takes them without waiting, and
    // leaves the rest to the connection's thread.
    static void writeOutgoing(Connection& connection);
    bool writeAll(int fd, const std::string& bytes) const;
    // Waits up to `timeout` for the stop signal; true when it came.
    bool waitForStop(std::chrono::milliseconds timeout) const;
    void reapFinishedConnections();

    Scheduler& scheduler_;
    LoggingService& logger_;
    Options options_;
    std::shared_ptr<Shared> shared_;

    int listenFd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::atomic<bool> serving_{false};
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    mutable std::mutex connectionsMutex_;
    std::vector<std::shared_ptr<Connection>> connections_;
};

}  // namespace quorvale
