// The agent bridge's Unix socket: its safe set-up, and every connection served from the main queue, with limits on idle and stalled ones.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/published.h"
#include "platform/scheduler.h"

namespace quorvale {

class LoggingService;

// Serves JSON lines on a Unix stream socket, all of it on the main thread
// through the scheduler's descriptor watches: no thread of its own, however
// many clients. The main thread hears the listening socket and accepts; it
// hears a connection's socket, reads what is there without waiting, and
// answers the complete lines in order in that same call: a request wakes
// the main thread and nothing else, as few hand-overs as a reply can take;
// a client that asks again as soon as it is answered finds the main thread
// still awake for a few tens of microseconds, and spares it even that. It
// hands each line to the line handler, gathers the answers given at once,
// and writes them together, as far as the socket takes them without
// waiting, when the lines read are all handed over or one waits for its
// answer: requests that come together cost their client one wake-up, not
// one per answer. What a socket does not take waits for the socket to have
// room, and the connection takes no further line meanwhile, so a client
// that stops reading stalls only its own connection.
//
// A connection that waits for its client is given a limit: `idleLimit`
// without completing a line once all it asked is answered, `sendTimeout`
// without taking a byte of a reply it has not read. One timer, for the
// earliest of these, runs while such a connection is open; none runs while
// there is none. When `maxConnections` are open, a new client takes the
// place of the connection nearest its limit, so idle clients never lock the
// others out.
//
// Safety: the socket is made 0600 in a 0700 folder, each connection's peer
// must be `allowedUid`, a file at the path is only replaced when it is a
// dead socket, a line longer than `maxLineBytes` ends its connection, and a
// connection reads no further while a few lines still wait for their turn.
//
// Main thread only.
class AgentSocketServer {
public:
    static constexpr const char* serviceName = "MCPBridgeService";

    struct Options {
        std::filesystem::path socketPath;
        // Who may connect; the process's own effective user unless a test says otherwise.
        uid_t allowedUid;
        std::size_t maxLineBytes = std::size_t{1} << 20;
        std::size_t maxConnections = 256;
        // A client that takes no byte of its replies for this long is left.
        std::chrono::milliseconds sendTimeout{10000};
        // A client that completes no line for this long, with all it asked
        // answered, is left.
        std::chrono::milliseconds idleLimit{30000};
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

    // The reply sent, before the connection is closed, for a line over the
    // cap; its keys in alphabetical order, as in every other reply.
    static constexpr const char* lineTooLongReply =
        R"({"error":{"message":"Request line too long"},"id":"unknown"})";

    AgentSocketServer(Scheduler& scheduler, LoggingService& logger, Options options, LineHandler handler);
    // Stops.
    ~AgentSocketServer();
    AgentSocketServer(const AgentSocketServer&) = delete;
    AgentSocketServer& operator=(const AgentSocketServer&) = delete;

    // Sets the socket up and starts accepting; false (logged) when it could
    // not, e.g. because another live server holds the path.
    bool start();
    // Why the last start() failed, in words for the user ("<path> is taken
    // by a regular file"); empty when it did not.
    const std::string& setUpProblem() const { return setUpProblem_; }
    // Closes the listening socket and every connection and removes the
    // socket file this server made. Lines that were waiting for their reply
    // get none.
    void stop();
    bool isServing() const { return serving_; }
    std::size_t openConnections() const { return connections_.size(); }

private:
    struct Connection;
    using ConnectionPtr = std::shared_ptr<Connection>;

    bool setUp();
    // Logs `problem` as an error and keeps it for setUpProblem(); false.
    bool refuse(const std::string& problem, const std::string& logged);
    void watchListeningSocket();
    // Accepts the clients waiting in the backlog, a few per call.
    void acceptWaiting();
    void admit(int fd);
    // Closes the connection nearest its limit for a new client; false when
    // every connection waits for the server.
    bool makeRoom();

    void startReading(const ConnectionPtr& connection);
    // Reads what the socket has, queues the complete lines and answers them;
    // for a client asking in a loop, reads on for a while.
    void readAvailable(const ConnectionPtr& connection);
    // One read and answer: true when the connection is still read and all
    // it asked is answered.
    bool readOnce(const ConnectionPtr& connection);
    // Answers the connection's queued lines in order, until one waits for
    // its reply or a reply waits for the socket.
    void runTurn(const ConnectionPtr& connection);
    Reply replyFor(const ConnectionPtr& connection);
    // Posts a turn unless one is due already or nothing waits for one; ends
    // a connection whose client stopped sending once all is answered.
    void postTurnIfDue(const ConnectionPtr& connection);
    void endIfDone(const ConnectionPtr& connection);
    // Writes the replies gathered in `outgoing`, as far as the socket takes
    // them without waiting, and leaves the rest until it has room.
    void writeOutgoing(const ConnectionPtr& connection);
    void writeUnsent(const ConnectionPtr& connection);
    // Sends as much of `bytes` from `offset` as the socket takes now; false
    // (the connection closed) when the client is gone.
    bool sendNow(const ConnectionPtr& connection, const std::string& bytes, std::size_t& offset);
    void close(const ConnectionPtr& connection);

    // When the connection is to be left unless its client does something;
    // none while it waits for the server.
    std::optional<MonoTime> deadlineOf(const Connection& connection) const;
    // Makes the timer fire by the connection's deadline, if it has one.
    void keepDeadline(const Connection& connection);
    void armTimer(MonoTime deadline);
    void closeOverdue();

    Scheduler& scheduler_;
    LoggingService& logger_;
    Options options_;
    LineHandler handler_;
    // What the timers' callbacks reach for, so that one that runs after the
    // server is gone does nothing.
    std::shared_ptr<AgentSocketServer*> self_;

    int listenFd_ = -1;
    bool serving_ = false;
    std::string setUpProblem_;
    Subscription acceptWatch_;
    // Listening again after the system had no descriptor for a client.
    TimerHandle acceptRetry_;
    std::vector<ConnectionPtr> connections_;
    // Fires at `timerDeadline_`, the earliest deadline when it was armed; a
    // connection whose deadline moves later does not move it.
    TimerHandle deadlineTimer_;
    MonoTime timerDeadline_{};
};

}  // namespace quorvale
