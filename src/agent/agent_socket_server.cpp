// The agent socket's set-up, accept loop, per-connection readers and full writes.
#include "agent/agent_socket_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <system_error>
#include <utility>

#include "agent/next_request_wait.h"
#include "agent/request_reader.h"
#include "logging/logging_service.h"
#include "platform/scheduler.h"

namespace quorvale {

struct AgentSocketServer::Shared {
    LineHandler handler;
    Scheduler& scheduler;
    LoggingService& logger;
    std::size_t maxLineBytes;
};

struct AgentSocketServer::Connection {
    Connection(std::size_t maxLineBytes, std::chrono::microseconds nextRequestWait)
        : reader(maxLineBytes), nextRequest(nextRequestWait) {}

    // Closed on the main thread only (finish), once reading has stopped.
    int fd = -1;
    // Wakes the connection's thread: the main thread left reply bytes for it
    // to write, or all is answered on a connection whose client stopped
    // sending.
    int wake = -1;
    std::thread thread;
    std::atomic<bool> finished{false};
    // What the main-queue turns reach; weak, so that a turn or a reply after
    // the server is gone does nothing.
    std::weak_ptr<Shared> shared;

    // Main thread only.
    // Reading, while it lasts and the queue has room.
    Subscription watch;
    RequestReader reader;
    NextRequestWait nextRequest;
    // Reading paused because the queue is full.
    bool paused = false;
    // A turn is handing a line over right now, so a reply given at once
    // needs no turn of its own to go on, and joins `outgoing`.
    bool inTurn = false;

    std::mutex mutex;
    // Complete lines read and not yet handed to the handler, in order.
    std::deque<std::string> lines;
    std::size_t queuedBytes = 0;
    // A main-queue turn is posted or running.
    bool turnPosted = false;
    // A line is with the handler and its reply has not come yet.
    bool inHandler = false;
    // Replies given during the current turn, written together when the
    // turn has no more lines to hand over: a batch of requests read at once
    // costs one write and one wake-up of its client, not one per reply.
    std::string outgoing;
    // What of a reply the main thread could not write without waiting, for
    // the connection's thread to write; no line is taken meanwhile.
    std::string unsent;
    // The connection's thread is writing what was unsent.
    bool writing = false;
    // The client stopped sending (or sent a line over the cap): the
    // connection ends once every line read has its answer.
    bool readEnded = false;
    bool tooLong = false;
    bool cancelled = false;

    bool replyPending() const { return inHandler || writing || !unsent.empty(); }
    bool quiet() const { return lines.empty() && !turnPosted && !replyPending(); }
    void signal() const {
        if (wake < 0) return;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake, &one, sizeof one);
    }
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

bool fillAddress(const std::filesystem::path& path, sockaddr_un& address) {
    const std::string text = path.string();
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (text.empty() || text.size() + 1 > sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, text.data(), text.size());
    return true;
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
      shared_(std::make_shared<Shared>(
          Shared{std::move(handler), scheduler, logger, options_.maxLineBytes})) {}

AgentSocketServer::~AgentSocketServer() { stop(); }

bool AgentSocketServer::start() {
    if (serving_ || stopping_) return serving_;
    if (!setUp()) {
        closeFd(listenFd_);
        return false;
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        logger_.error("MCPBridgeService: pipe() failed: " + errnoText(errno), serviceName);
        closeFd(listenFd_);
        ::unlink(options_.socketPath.c_str());
        return false;
    }
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    serving_ = true;
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
}

bool AgentSocketServer::setUp() {
    const std::filesystem::path& path = options_.socketPath;
    sockaddr_un address{};
    if (!fillAddress(path, address)) {
        logger_.error("MCPBridgeService: socket path does not fit a socket address (" +
                          std::to_string(path.string().size()) + " bytes, at most " +
                          std::to_string(sizeof address.sun_path - 1) + "): " + path.string(),
                      serviceName);
        return false;
    }

    // The folder is the boundary: ours alone, 0700.
    const std::filesystem::path folder = path.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    struct stat folderStat {};
    if (::lstat(folder.c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode) ||
        folderStat.st_uid != ::geteuid()) {
        logger_.error("MCPBridgeService: the socket's folder is missing, not a folder or not ours: " +
                          folder.string(),
                      serviceName);
        return false;
    }
    if ((folderStat.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
        logger_.error("MCPBridgeService: cannot make the socket's folder private: " + errnoText(errno), serviceName);
        return false;
    }

    // Only a dead socket is replaced; a live one belongs to another running
    // instance and any other file is not ours to remove.
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) {
            logger_.error("MCPBridgeService: " + path.string() + " exists and is not a socket; leaving it alone",
                          serviceName);
            return false;
        }
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        bool live = true;
        if (probe >= 0) {
            const int rc = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
            live = rc == 0 || (errno != ECONNREFUSED && errno != ENOENT);
            ::close(probe);
        }
        if (live) {
            logger_.error("MCPBridgeService: another server is listening on " + path.string() +
                              "; not taking it over",
                          serviceName);
            return false;
        }
        ::unlink(path.c_str());
    }

    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0) {
        logger_.error("MCPBridgeService: socket() failed: " + std::to_string(errno), serviceName);
        return false;
    }
    // The file is born 0600; the mask is widened back at once.
    const mode_t previousMask = ::umask(077);
    const int bound = ::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int bindError = errno;
    ::umask(previousMask);
    if (bound != 0) {
        logger_.error("MCPBridgeService: bind() failed: " + std::to_string(bindError), serviceName);
        return false;
    }
    ::chmod(path.c_str(), 0600);
    if (::listen(listenFd_, 64) != 0) {
        logger_.error("MCPBridgeService: listen() failed: " + std::to_string(errno), serviceName);
        ::unlink(path.c_str());
        return false;
    }
    logger_.info("MCPBridgeService listening", serviceName);
    return true;
}

void AgentSocketServer::stop() {
    if (!serving_) return;
    stopping_ = true;
    // Items already posted find no handler; their replies are not awaited.
    shared_->handler = nullptr;
    const char byte = 1;
    [[maybe_unused]] const ssize_t woken = ::write(wakeWrite_, &byte, 1);
    if (acceptThread_.joinable()) acceptThread_.join();
    std::vector<std::shared_ptr<Connection>> connections;
    {
        std::lock_guard lock(connectionsMutex_);
        connections.swap(connections_);
    }
    for (const auto& connection : connections) {
        std::lock_guard lock(connection->mutex);
        connection->cancelled = true;
        if (connection->fd >= 0) ::shutdown(connection->fd, SHUT_RDWR);
        connection->signal();
    }
    for (const auto& connection : connections) {
        if (connection->thread.joinable()) connection->thread.join();
        finish(*connection);
    }
    closeFd(listenFd_);
    ::unlink(options_.socketPath.c_str());
    closeFd(wakeRead_);
    closeFd(wakeWrite_);
    serving_ = false;
    stopping_ = false;
}

std::size_t AgentSocketServer::openConnections() const {
    std::lock_guard lock(connectionsMutex_);
    std::size_t open = 0;
    for (const auto& connection : connections_) open += connection->finished ? 0 : 1;
    return open;
}

bool AgentSocketServer::waitForStop(std::chrono::milliseconds timeout) const {
    pollfd wake{wakeRead_, POLLIN, 0};
    return ::poll(&wake, 1, static_cast<int>(timeout.count())) > 0;
}

void AgentSocketServer::reapFinishedConnections() {
    std::lock_guard lock(connectionsMutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
        if ((*it)->finished) {
            if ((*it)->thread.joinable()) (*it)->thread.join();
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

void AgentSocketServer::acceptLoop() {
    while (!stopping_) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            logger_.error("MCPBridgeService: poll() failed: " + errnoText(errno), serviceName);
            if (waitForStop(std::chrono::milliseconds(100))) break;
            continue;
        }
        if (fds[1].revents != 0) break;
        if (fds[0].revents == 0) continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (error == EINTR || error == EAGAIN || error == EWOULDBLOCK || error == ECONNABORTED ||
                error == EPROTO) {
                continue;
            }
            // Out of descriptors or memory: give the program a moment and go
            // on serving; the waiting client stays in the backlog.
            logger_.warning("MCPBridgeService: accept() failed: " + errnoText(error) + "; retrying shortly",
                            serviceName);
            if (waitForStop(std::chrono::milliseconds(100))) break;
            continue;
        }
        ucred peer{};
        socklen_t length = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != options_.allowedUid) {
            logger_.warning("MCPBridgeService: refused a connection from user " + std::to_string(peer.uid),
                            serviceName);
            ::close(fd);
            continue;
        }
        reapFinishedConnections();
        if (openConnections() >= options_.maxConnections) {
            logger_.warning("MCPBridgeService: too many connections; refused one", serviceName);
            ::close(fd);
            continue;
        }
        const timeval sendTimeout{static_cast<time_t>(options_.sendTimeout.count() / 1000),
                                  static_cast<suseconds_t>((options_.sendTimeout.count() % 1000) * 1000)};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
        auto connection = std::make_shared<Connection>(options_.maxLineBytes, options_.nextRequestWait);
        connection->fd = fd;
        connection->shared = shared_;
        connection->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (connection->wake < 0) {
            logger_.warning("MCPBridgeService: eventfd() failed: " + errnoText(errno) + "; refused a connection",
                            serviceName);
            ::close(fd);
            continue;
        }
        std::lock_guard lock(connectionsMutex_);
        try {
            connection->thread = std::thread([this, connection] { serveConnection(connection); });
        } catch (const std::system_error& error) {
            // Out of threads: this client is turned away, the others are not.
            logger_.warning(std::string("MCPBridgeService: cannot serve a connection: ") + error.what(), serviceName);
            ::close(fd);
            ::close(connection->wake);
            continue;
        }
        connections_.push_back(connection);
        scheduler_.post([connection] { startReading(connection); });
    }
}

void AgentSocketServer::serveConnection(const std::shared_ptr<Connection>& connection) {
    Connection& c = *connection;
    bool tooLong = false;
    while (!stopping_) {
        {
            std::lock_guard lock(c.mutex);
            if (c.cancelled) break;
            if (c.readEnded && c.quiet()) {
                tooLong = c.tooLong;
                break;
            }
        }
        pollfd wake{c.wake, POLLIN, 0};
        if (::poll(&wake, 1, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        std::uint64_t drained;
        [[maybe_unused]] const ssize_t n = ::read(c.wake, &drained, sizeof drained);
        std::string rest;
        {
            std::lock_guard lock(c.mutex);
            rest.swap(c.unsent);
            c.writing = !rest.empty();
        }
        if (rest.empty()) continue;
        const bool written = writeAll(c.fd, rest);
        std::unique_lock lock(c.mutex);
        c.writing = false;
        if (!written) break;
        postTurnIfDue(connection, lock);
    }
    bool cancelled = false;
    {
        std::lock_guard lock(c.mutex);
        cancelled = c.cancelled;
    }
    if (tooLong && !cancelled && !stopping_) writeAll(c.fd, std::string(lineTooLongReply) + "\n");
    std::shared_ptr<Shared> shared;
    {
        std::lock_guard lock(c.mutex);
        // Lines still queued get no answer.
        c.cancelled = true;
        ::close(c.wake);
        c.wake = -1;
        shared = c.shared.lock();
    }
    // The descriptor is closed where it is read, after its watch has gone.
    if (shared) shared->scheduler.post([connection] { finish(*connection); });
}

void AgentSocketServer::startReading(const std::shared_ptr<Connection>& connection) {
    Connection& c = *connection;
    const auto shared = c.shared.lock();
    if (!shared || c.watch.isActive()) return;
    {
        std::lock_guard lock(c.mutex);
        if (c.cancelled || c.readEnded || c.fd < 0) return;
    }
    c.paused = false;
    c.watch = shared->scheduler.watchReadable(c.fd, [weakConnection = std::weak_ptr<Connection>(connection)] {
        if (const auto target = weakConnection.lock()) readAvailable(target);
    });
}

void AgentSocketServer::readAvailable(const std::shared_ptr<Connection>& connection) {
    connection->nextRequest.serve(connection->fd, [&connection] { return readOnce(connection); });
}

bool AgentSocketServer::readOnce(const std::shared_ptr<Connection>& connection) {
    Connection& c = *connection;
    const auto shared = c.shared.lock();
    {
        std::lock_guard lock(c.mutex);
        if (!shared || !shared->handler || c.cancelled) {
            c.watch.reset();
            return false;
        }
    }
    std::vector<std::string> lines;
    const RequestReader::Status status = c.reader.read(c.fd, lines);
    const bool ended = status != RequestReader::Status::open;
    if (status == RequestReader::Status::tooLong) {
        shared->logger.warning("MCPBridgeService: a request line passed " + std::to_string(shared->maxLineBytes) +
                                   " bytes; closing its connection",
                               serviceName);
    }
    {
        std::lock_guard lock(c.mutex);
        for (std::string& line : lines) {
            c.queuedBytes += line.size();
            c.lines.push_back(std::move(line));
        }
        if (ended) {
            c.readEnded = true;
            c.tooLong = status == RequestReader::Status::tooLong;
        }
    }
    if (ended) c.watch.reset();
    {
        std::unique_lock lock(c.mutex);
        if (c.lines.empty()) {
            if (c.readEnded && c.quiet()) c.signal();
        } else if (!c.turnPosted && !c.cancelled && !c.replyPending()) {
            // Answered in this same call: the client waits for nothing but us.
            c.turnPosted = true;
            lock.unlock();
            runTurn(connection);
        }
    }
    // A client that asks faster than it is answered waits in its socket,
    // not in our memory; the turn that makes room reads on.
    std::lock_guard lock(c.mutex);
    if (!ended && c.watch.isActive() &&
        (c.lines.size() >= kQueuedLinesLimit || c.queuedBytes >= kQueuedBytesLimit)) {
        c.watch.reset();
        c.paused = true;
    }
    return !ended && c.watch.isActive() && c.quiet();
}

void AgentSocketServer::finish(Connection& connection) {
    connection.watch.reset();
    std::lock_guard lock(connection.mutex);
    connection.cancelled = true;
    closeFd(connection.fd);
    connection.finished = true;
}

void AgentSocketServer::postTurnIfDue(const std::shared_ptr<Connection>& connection,
                                      std::unique_lock<std::mutex>& lock) {
    Connection& c = *connection;
    if (c.turnPosted || c.cancelled || c.replyPending()) return;
    if (c.lines.empty()) {
        // All is answered: a connection whose client stopped sending may end.
        if (c.readEnded) c.signal();
        return;
    }
    const auto shared = c.shared.lock();
    if (!shared) return;
    c.turnPosted = true;
    lock.unlock();
    shared->scheduler.post([connection] { runTurn(connection); });
}

void AgentSocketServer::runTurn(const std::shared_ptr<Connection>& connection) {
    Connection& c = *connection;
    const auto shared = c.shared.lock();
    while (true) {
        std::string line;
        bool readOn = false;
        {
            std::lock_guard lock(c.mutex);
            if (!shared || !shared->handler || c.cancelled || c.replyPending() || c.lines.empty()) {
                writeOutgoing(c);
                c.turnPosted = false;
                // The connection's thread waits to end once all is answered.
                if (c.readEnded && c.quiet()) c.signal();
                return;
            }
            line = std::move(c.lines.front());
            c.lines.pop_front();
            c.queuedBytes -= line.size();
            c.inHandler = true;
            readOn = c.paused && c.lines.size() < kQueuedLinesLimit && c.queuedBytes < kQueuedBytesLimit;
        }
        if (readOn) startReading(connection);
        std::weak_ptr<Connection> weakConnection = connection;
        c.inTurn = true;
        shared->handler(std::move(line), [weakConnection](std::string text) {
            const auto target = weakConnection.lock();
            if (!target) return;
            Connection& t = *target;
            std::unique_lock lock(t.mutex);
            if (!t.inHandler) return;
            t.inHandler = false;
            if (t.cancelled || t.fd < 0) return;
            t.outgoing += text;
            t.outgoing.push_back('\n');
            // The turn writes the replies of its lines together; a reply
            // that came later than its turn goes at once, and starts the
            // next turn.
            if (t.inTurn && t.outgoing.size() < kOutgoingBatchBytes) return;
            writeOutgoing(t);
            if (!t.inTurn) postTurnIfDue(target, lock);
        });
        c.inTurn = false;
    }
}

void AgentSocketServer::writeOutgoing(Connection& connection) {
    Connection& c = connection;
    if (c.outgoing.empty()) return;
    if (c.cancelled || c.fd < 0) {
        c.outgoing.clear();
        return;
    }
    // From here as far as the socket takes it without waiting, sparing a
    // hand-over to the connection's thread on the way back; a client that
    // does not read leaves the rest to that thread, and never stalls the
    // main thread.
    std::size_t sent = 0;
    while (sent < c.outgoing.size()) {
        const ssize_t n =
            ::send(c.fd, c.outgoing.data() + sent, c.outgoing.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    if (sent == c.outgoing.size()) {
        // Kept, with its room, for the next turn's replies.
        c.outgoing.clear();
        return;
    }
    c.outgoing.erase(0, sent);
    c.unsent.swap(c.outgoing);
    c.signal();
}

bool AgentSocketServer::writeAll(int fd, const std::string& bytes) const {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A timeout (a client that stopped reading) or a client that left.
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace quorvale
