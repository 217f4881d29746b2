// The agent socket's set-up, accept loop, per-connection readers and full writes.
#include "agent/agent_socket_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <system_error>
#include <utility>

#include "logging/logging_service.h"
#include "platform/scheduler.h"

namespace quorvale {

struct AgentSocketServer::Connection {
    int fd = -1;
    std::thread thread;
    std::atomic<bool> finished{false};
    std::mutex mutex;
    std::condition_variable replied;
    // The line in hand has its reply; `unsent` is what of it the main thread
    // could not write without waiting, for the connection's thread to write.
    bool answered = false;
    std::string unsent;
    bool cancelled = false;
};

// What the main-thread work items reach; they hold it weakly, so an item that
// runs after the server is gone does nothing.
struct AgentSocketServer::Shared {
    LineHandler handler;
};

namespace {

std::string errnoText(int error) { return std::to_string(error) + " (" + std::strerror(error) + ")"; }

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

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
      shared_(std::make_shared<Shared>(Shared{std::move(handler)})) {}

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
        {
            std::lock_guard lock(connection->mutex);
            connection->cancelled = true;
        }
        connection->replied.notify_all();
        std::lock_guard lock(connection->mutex);
        if (connection->fd >= 0) ::shutdown(connection->fd, SHUT_RDWR);
    }
    for (const auto& connection : connections) {
        if (connection->thread.joinable()) connection->thread.join();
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
        auto connection = std::make_shared<Connection>();
        connection->fd = fd;
        std::lock_guard lock(connectionsMutex_);
        try {
            connection->thread = std::thread([this, connection] { serveConnection(connection); });
        } catch (const std::system_error& error) {
            // Out of threads: this client is turned away, the others are not.
            logger_.warning(std::string("MCPBridgeService: cannot serve a connection: ") + error.what(), serviceName);
            ::close(fd);
            continue;
        }
        connections_.push_back(connection);
    }
}

void AgentSocketServer::serveConnection(const std::shared_ptr<Connection>& connection) {
    std::string buffer;
    char chunk[4096];
    bool open = true;
    while (open && !stopping_) {
        const ssize_t got = ::recv(connection->fd, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        buffer.append(chunk, static_cast<std::size_t>(got));
        std::size_t start = 0;
        for (std::size_t end; open && (end = buffer.find('\n', start)) != std::string::npos; start = end + 1) {
            if (end - start > options_.maxLineBytes) {
                writeAll(connection->fd, std::string(lineTooLongReply) + "\n");
                open = false;
                break;
            }
            open = answer(connection, buffer.substr(start, end - start));
        }
        if (!open) break;
        buffer.erase(0, start);
        if (buffer.size() > options_.maxLineBytes) {
            logger_.warning("MCPBridgeService: a request line passed " + std::to_string(options_.maxLineBytes) +
                                " bytes; closing its connection",
                            serviceName);
            writeAll(connection->fd, std::string(lineTooLongReply) + "\n");
            break;
        }
    }
    {
        std::lock_guard lock(connection->mutex);
        ::close(connection->fd);
        connection->fd = -1;
    }
    connection->finished = true;
}

bool AgentSocketServer::answer(const std::shared_ptr<Connection>& connection, std::string line) {
    std::weak_ptr<Shared> weakShared = shared_;
    std::weak_ptr<Connection> weakConnection = connection;
    scheduler_.post([weakShared, weakConnection, line = std::move(line)]() mutable {
        const auto shared = weakShared.lock();
        if (!shared || !shared->handler) return;
        shared->handler(std::move(line), [weakConnection](std::string text) {
            const auto target = weakConnection.lock();
            if (!target) return;
            text.push_back('\n');
            {
                std::lock_guard lock(target->mutex);
                if (target->cancelled || target->fd < 0) return;
                // The reply goes out from here as far as the socket takes it
                // without waiting, sparing a hand-over to the connection's
                // thread on the way back; a client that does not read leaves
                // the rest to that thread, and never stalls the main thread.
                std::size_t sent = 0;
                while (sent < text.size()) {
                    const ssize_t n =
                        ::send(target->fd, text.data() + sent, text.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
                    if (n < 0 && errno == EINTR) continue;
                    if (n <= 0) break;
                    sent += static_cast<std::size_t>(n);
                }
                text.erase(0, sent);
                target->unsent = std::move(text);
                target->answered = true;
            }
            target->replied.notify_all();
        });
    });
    std::string rest;
    {
        std::unique_lock lock(connection->mutex);
        connection->replied.wait(lock, [&] { return connection->answered || connection->cancelled; });
        if (!connection->answered) return false;
        connection->answered = false;
        rest.swap(connection->unsent);
    }
    return rest.empty() || writeAll(connection->fd, rest);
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
