// The agent socket's set-up, and its connections served on the main queue: accepting, reading, answering in order, writing as the socket takes it, and leaving idle and stalled clients.
#include "agent/agent_socket_server.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <system_error>
#include <utility>

#include "agent/next_request_wait.h"
#include "agent/request_reader.h"
#include "logging/logging_service.h"

namespace quorvale {

struct AgentSocketServer::Connection {
    Connection(int socket, const Options& options, MonoTime now)
        : fd(socket), reader(options.maxLineBytes), nextRequest(options.nextRequestWait), lastProgress(now) {}
    ~Connection() {
        readWatch.reset();
        writeWatch.reset();
        if (fd >= 0) ::close(fd);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int fd;
    // Reading, while it lasts and the queue has room.
    Subscription readWatch;
    // Waiting for room for `unsent`.
    Subscription writeWatch;
    RequestReader reader;
    NextRequestWait nextRequest;
    // Reading paused because the queue is full.
    bool paused = false;

    // Complete lines read and not yet handed to the handler, in order.
    std::deque<std::string> lines;
    std::size_t queuedBytes = 0;
    // A turn is posted or running.
    bool turnPosted = false;
    // A turn is handing a line over right now, so a reply given at once
    // needs no turn of its own to go on, and joins `outgoing`.
    bool inTurn = false;
    // A line is with the handler and its reply has not come yet.
    bool inHandler = false;
    // Replies given during the current turn, written together when the
    // turn has no more lines to hand over: a batch of requests read at once
    // costs one write and one wake-up of its client, not one per reply.
    std::string outgoing;
    // What of the replies the socket did not take yet, from `unsentFrom`;
    // no line is taken meanwhile.
    std::string unsent;
    std::size_t unsentFrom = 0;
    // The client stopped sending (or sent a line over the cap): the
    // connection ends once every line read has its answer.
    bool readEnded = false;
    bool tooLong = false;
    bool tooLongAnswered = false;
    bool closed = false;
    // When the client last completed a line or took reply bytes, or connected.
    MonoTime lastProgress;

    bool writing() const { return unsentFrom < unsent.size(); }
    bool replyPending() const { return inHandler || writing(); }
    bool quiet() const { return lines.empty() && !turnPosted && !replyPending(); }
};

namespace {

std::string errnoText(int error) { return std::to_string(error) + " (" + std::strerror(error) + ")"; }

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// A connection reads no further while what one read takes waits for the
// main thread: enough to read ahead of a client that asks without waiting,
// little enough that a client which never reads its replies holds next to
// nothing.
constexpr std::size_t kQueuedLinesLimit = RequestReader::linesPerRead;
constexpr std::size_t kQueuedBytesLimit = RequestReader::bytesPerRead;
// Replies of one turn held for one write at most this much: a turn that
// answers a long batch streams its replies instead of gathering them all.
constexpr std::size_t kOutgoingBatchBytes = 64 * 1024;
// Clients accepted per call: a crowd connecting at once leaves room for the
// rest of the main queue in between.
constexpr int kAcceptsPerCall = 16;
// How long listening pauses when the system has no descriptor for a client.
constexpr std::chrono::milliseconds kAcceptRetry{100};

bool fillAddress(const std::filesystem::path& path, sockaddr_un& address) {
    const std::string text = path.string();
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (text.empty() || text.size() + 1 > sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, text.data(), text.size());
    return true;
}

// What a file that is not a socket is, for the user.
const char* kindOfFile(mode_t mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISDIR(mode)) return "a folder";
    return "a file that is not a socket";
}

}  // namespace

AgentSocketServer::Options AgentSocketServer::defaultOptions(std::filesystem::path socketPath) {
    Options options{};
    options.socketPath = std::move(socketPath);
    options.allowedUid = ::geteuid();
    return options;
}

AgentSocketServer::AgentSocketServer(Scheduler& scheduler, LoggingService& logger, Options options,
                                     LineHandler handler)
    : scheduler_(scheduler),
      logger_(logger),
      options_(std::move(options)),
      handler_(std::move(handler)),
      self_(std::make_shared<AgentSocketServer*>(this)) {}

AgentSocketServer::~AgentSocketServer() { stop(); }

bool AgentSocketServer::start() {
    if (serving_) return true;
    setUpProblem_.clear();
    if (!setUp()) {
        closeFd(listenFd_);
        return false;
    }
    serving_ = true;
    watchListeningSocket();
    return true;
}

bool AgentSocketServer::refuse(const std::string& problem, const std::string& logged) {
    setUpProblem_ = problem;
    logger_.error("MCPBridgeService: " + logged, serviceName);
    return false;
}

bool AgentSocketServer::setUp() {
    const std::filesystem::path& path = options_.socketPath;
    sockaddr_un address{};
    if (!fillAddress(path, address)) {
        return refuse(path.string() + " is too long for a socket address (" + std::to_string(path.string().size()) +
                          " bytes, at most " + std::to_string(sizeof address.sun_path - 1) + ")",
                      "socket path does not fit a socket address (" + std::to_string(path.string().size()) +
                          " bytes, at most " + std::to_string(sizeof address.sun_path - 1) + "): " + path.string());
    }

    // The folder is the boundary: ours alone, 0700.
    const std::filesystem::path folder = path.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    struct stat folderStat {};
    if (::lstat(folder.c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode) ||
        folderStat.st_uid != ::geteuid()) {
        const std::string problem = "the socket's folder is missing, not a folder or not ours: " + folder.string();
        return refuse(problem, problem);
    }
    if ((folderStat.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
        const std::string problem = "cannot make the socket's folder private: " + errnoText(errno);
        return refuse(problem, problem);
    }

    // Only a dead socket is replaced; a live one belongs to another running
    // instance and any other file is not ours to remove.
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) {
            const std::string problem = path.string() + " is taken by " + kindOfFile(existing.st_mode);
            return refuse(problem, problem + ", not a socket; leaving it alone");
        }
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        bool live = true;
        if (probe >= 0) {
            const int rc = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
            live = rc == 0 || (errno != ECONNREFUSED && errno != ENOENT);
            ::close(probe);
        }
        if (live) {
            const std::string problem = path.string() + " is taken by another server listening on it";
            return refuse(problem, problem + "; not taking it over");
        }
        ::unlink(path.c_str());
    }

    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0) {
        const int error = errno;
        return refuse("cannot make a socket: " + errnoText(error), "socket() failed: " + std::to_string(error));
    }
    // The file is born 0600; the mask is widened back at once.
    const mode_t previousMask = ::umask(077);
    const int bound = ::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int bindError = errno;
    ::umask(previousMask);
    if (bound != 0) {
        return refuse("cannot bind " + path.string() + ": " + errnoText(bindError),
                      "bind() failed: " + std::to_string(bindError));
    }
    ::chmod(path.c_str(), 0600);
    // Clients are accepted on the main queue, which may be busy for a
    // moment: a crowd connecting meanwhile waits in the backlog, not in
    // connect() or turned away.
    if (::listen(listenFd_, SOMAXCONN) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        return refuse("cannot listen on " + path.string() + ": " + errnoText(error),
                      "listen() failed: " + std::to_string(error));
    }
    logger_.info("MCPBridgeService listening", serviceName);
    return true;
}

void AgentSocketServer::stop() {
    if (!serving_) return;
    acceptWatch_.reset();
    acceptRetry_.cancel();
    deadlineTimer_.cancel();
    // Each goes with its watches and descriptor; a reply or a turn still on
    // its way finds it gone.
    std::vector<ConnectionPtr> connections;
    connections.swap(connections_);
    for (const ConnectionPtr& connection : connections) connection->closed = true;
    connections.clear();
    closeFd(listenFd_);
    ::unlink(options_.socketPath.c_str());
    serving_ = false;
}

// --- accepting ---

void AgentSocketServer::watchListeningSocket() {
    acceptWatch_ = scheduler_.watchReadable(listenFd_, [this] { acceptWaiting(); });
}

void AgentSocketServer::acceptWaiting() {
    for (int accepted = 0; accepted < kAcceptsPerCall; ++accepted) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            admit(fd);
            continue;
        }
        const int error = errno;
        if (error == EINTR || error == ECONNABORTED || error == EPROTO) continue;
        if (error == EAGAIN || error == EWOULDBLOCK) return;
        // Out of descriptors or memory: the waiting client stays in the
        // backlog, and listening pauses a moment rather than spin on it.
        logger_.warning("MCPBridgeService: accept() failed: " + errnoText(error) + "; retrying shortly", serviceName);
        acceptWatch_.reset();
        acceptRetry_ = scheduler_.postAfter(kAcceptRetry, [self = std::weak_ptr<AgentSocketServer*>(self_)] {
            if (const auto server = self.lock(); server && (*server)->serving_) (*server)->watchListeningSocket();
        });
        return;
    }
}

void AgentSocketServer::admit(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != options_.allowedUid) {
        logger_.warning("MCPBridgeService: refused a connection from user " + std::to_string(peer.uid), serviceName);
        ::close(fd);
        return;
    }
    if (connections_.size() >= options_.maxConnections && !makeRoom()) {
        logger_.warning("MCPBridgeService: too many connections waiting for their answers; refused one",
                        serviceName);
        ::close(fd);
        return;
    }
    auto connection = std::make_shared<Connection>(fd, options_, scheduler_.now());
    connections_.push_back(connection);
    startReading(connection);
    keepDeadline(*connection);
}

bool AgentSocketServer::makeRoom() {
    ConnectionPtr nearest;
    std::optional<MonoTime> nearestDeadline;
    for (const ConnectionPtr& connection : connections_) {
        const auto deadline = deadlineOf(*connection);
        if (deadline && (!nearestDeadline || *deadline < *nearestDeadline)) {
            nearest = connection;
            nearestDeadline = deadline;
        }
    }
    if (!nearest) return false;
    logger_.info("MCPBridgeService: too many connections; closed the one waiting longest for its client",
                 serviceName);
    close(nearest);
    return true;
}

// --- reading and answering ---

void AgentSocketServer::startReading(const ConnectionPtr& connection) {
    Connection& c = *connection;
    if (c.closed || c.readEnded || c.readWatch.isActive()) return;
    c.paused = false;
    c.readWatch = scheduler_.watchReadable(c.fd, [this, weak = std::weak_ptr<Connection>(connection)] {
        if (const auto target = weak.lock()) readAvailable(target);
    });
}

void AgentSocketServer::readAvailable(const ConnectionPtr& connection) {
    connection->nextRequest.serve(connection->fd, [this, &connection] { return readOnce(connection); });
    keepDeadline(*connection);
}

bool AgentSocketServer::readOnce(const ConnectionPtr& connection) {
    Connection& c = *connection;
    if (c.closed) return false;
    std::vector<std::string> lines;
    const RequestReader::Status status = c.reader.read(c.fd, lines);
    const bool ended = status != RequestReader::Status::open;
    if (status == RequestReader::Status::tooLong) {
        logger_.warning("MCPBridgeService: a request line passed " + std::to_string(options_.maxLineBytes) +
                            " bytes; closing its connection",
                        serviceName);
    }
    if (!lines.empty()) c.lastProgress = scheduler_.now();
    for (std::string& line : lines) {
        c.queuedBytes += line.size();
        c.lines.push_back(std::move(line));
    }
    if (ended) {
        c.readEnded = true;
        c.tooLong = status == RequestReader::Status::tooLong;
        c.readWatch.reset();
    }
    if (c.lines.empty()) {
        endIfDone(connection);
    } else if (!c.turnPosted && !c.replyPending()) {
        // Answered in this same call: the client waits for nothing but us.
        c.turnPosted = true;
        runTurn(connection);
    }
    if (c.closed) return false;
    // A client that asks faster than it is answered waits in its socket,
    // not in our memory; the turn that makes room reads on.
    if (!ended && c.readWatch.isActive() &&
        (c.lines.size() >= kQueuedLinesLimit || c.queuedBytes >= kQueuedBytesLimit)) {
        c.readWatch.reset();
        c.paused = true;
    }
    return !ended && c.readWatch.isActive() && c.quiet();
}

void AgentSocketServer::postTurnIfDue(const ConnectionPtr& connection) {
    Connection& c = *connection;
    if (c.turnPosted || c.closed || c.replyPending()) return;
    if (c.lines.empty()) {
        endIfDone(connection);
        return;
    }
    c.turnPosted = true;
    scheduler_.post([this, weak = std::weak_ptr<Connection>(connection)] {
        if (const auto target = weak.lock()) runTurn(target);
    });
}

void AgentSocketServer::runTurn(const ConnectionPtr& connection) {
    Connection& c = *connection;
    while (!c.closed && !c.replyPending() && !c.lines.empty()) {
        std::string line = std::move(c.lines.front());
        c.lines.pop_front();
        c.queuedBytes -= line.size();
        c.inHandler = true;
        if (c.paused && c.lines.size() < kQueuedLinesLimit && c.queuedBytes < kQueuedBytesLimit) {
            startReading(connection);
        }
        c.inTurn = true;
        handler_(std::move(line), replyFor(connection));
        c.inTurn = false;
    }
    writeOutgoing(connection);
    c.turnPosted = false;
    endIfDone(connection);
    keepDeadline(c);
}

AgentSocketServer::Reply AgentSocketServer::replyFor(const ConnectionPtr& connection) {
    return [this, weak = std::weak_ptr<Connection>(connection)](std::string text) {
        // A connection that is still there has its server too.
        const auto target = weak.lock();
        if (!target) return;
        Connection& t = *target;
        if (!t.inHandler) return;
        t.inHandler = false;
        if (t.closed) return;
        t.outgoing += text;
        t.outgoing.push_back('\n');
        // The turn writes the replies of its lines together; a reply that
        // came later than its turn goes at once, and starts the next turn.
        if (t.inTurn && t.outgoing.size() < kOutgoingBatchBytes) return;
        writeOutgoing(target);
        if (t.inTurn) return;
        postTurnIfDue(target);
        keepDeadline(t);
    };
}

void AgentSocketServer::endIfDone(const ConnectionPtr& connection) {
    Connection& c = *connection;
    if (c.closed || !c.readEnded || !c.quiet()) return;
    if (c.tooLong && !c.tooLongAnswered) {
        c.tooLongAnswered = true;
        c.outgoing += lineTooLongReply;
        c.outgoing.push_back('\n');
        writeOutgoing(connection);
        // The rest goes when the socket has room, and then the connection ends.
        if (c.closed || c.writing()) return;
    }
    close(connection);
}

// --- writing ---

bool AgentSocketServer::sendNow(const ConnectionPtr& connection, const std::string& bytes, std::size_t& offset) {
    Connection& c = *connection;
    const std::size_t before = offset;
    while (offset < bytes.size()) {
        const ssize_t n = ::send(c.fd, bytes.data() + offset, bytes.size() - offset, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            offset += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // The client left.
        close(connection);
        return false;
    }
    if (offset > before) c.lastProgress = scheduler_.now();
    return true;
}

void AgentSocketServer::writeOutgoing(const ConnectionPtr& connection) {
    Connection& c = *connection;
    if (c.outgoing.empty()) return;
    if (c.closed) {
        c.outgoing.clear();
        return;
    }
    if (c.writing()) {
        // Behind what waits already, in order.
        c.unsent += c.outgoing;
        c.outgoing.clear();
        return;
    }
    std::size_t sent = 0;
    if (!sendNow(connection, c.outgoing, sent)) return;
    if (sent == c.outgoing.size()) {
        // Kept, with its room, for the next turn's replies.
        c.outgoing.clear();
        return;
    }
    c.unsent.assign(c.outgoing, sent);
    c.unsentFrom = 0;
    c.outgoing.clear();
    c.writeWatch = scheduler_.watchWritable(c.fd, [this, weak = std::weak_ptr<Connection>(connection)] {
        if (const auto target = weak.lock()) writeUnsent(target);
    });
}

void AgentSocketServer::writeUnsent(const ConnectionPtr& connection) {
    Connection& c = *connection;
    if (!sendNow(connection, c.unsent, c.unsentFrom)) return;
    if (!c.writing()) {
        c.writeWatch.reset();
        c.unsent.clear();
        c.unsentFrom = 0;
        postTurnIfDue(connection);
    }
    keepDeadline(c);
}

void AgentSocketServer::close(const ConnectionPtr& connection) {
    Connection& c = *connection;
    if (c.closed) return;
    c.closed = true;
    c.readWatch.reset();
    c.writeWatch.reset();
    closeFd(c.fd);
    c.lines.clear();
    c.outgoing.clear();
    c.unsent.clear();
    c.unsentFrom = 0;
    std::erase(connections_, connection);
    if (connections_.empty()) deadlineTimer_.cancel();
}

// --- limits ---

std::optional<MonoTime> AgentSocketServer::deadlineOf(const Connection& c) const {
    if (c.closed) return std::nullopt;
    // Replies the client does not read.
    if (c.writing()) return c.lastProgress + options_.sendTimeout;
    // The server's turn: a line waits for its answer.
    if (c.inHandler || !c.lines.empty() || c.turnPosted) return std::nullopt;
    return c.lastProgress + options_.idleLimit;
}

void AgentSocketServer::keepDeadline(const Connection& connection) {
    if (const auto deadline = deadlineOf(connection)) armTimer(*deadline);
}

void AgentSocketServer::armTimer(MonoTime deadline) {
    // Nothing to do on the way of a request: a deadline only moves later
    // then, and the timer, when it fires, finds the new one.
    if (deadlineTimer_.isActive() && timerDeadline_ <= deadline) return;
    deadlineTimer_.cancel();
    timerDeadline_ = deadline;
    deadlineTimer_ = scheduler_.postAfter(std::max(Duration::zero(), Duration(deadline - scheduler_.now())),
                                          [self = std::weak_ptr<AgentSocketServer*>(self_)] {
                                              if (const auto server = self.lock()) (*server)->closeOverdue();
                                          });
}

void AgentSocketServer::closeOverdue() {
    const MonoTime now = scheduler_.now();
    std::optional<MonoTime> next;
    // A copy: closing takes the connection out of the list.
    const std::vector<ConnectionPtr> connections = connections_;
    for (const ConnectionPtr& connection : connections) {
        const auto deadline = deadlineOf(*connection);
        if (!deadline) continue;
        if (*deadline > now) {
            if (!next || *deadline < *next) next = deadline;
            continue;
        }
        logger_.info(connection->writing() ? "MCPBridgeService: closed a connection whose client reads no replies"
                                           : "MCPBridgeService: closed a connection that sent no request for a while",
                     serviceName);
        close(connection);
    }
    if (next) armTimer(*next);
}

}  // namespace quorvale
