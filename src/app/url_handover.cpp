// Handing addresses over the single-instance socket: the later copy's write and the running copy's bounded reads.
#include "app/url_handover.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "logging/logging_service.h"

namespace quorvale {

std::optional<std::string> handOverUrls(const UniqueFd& connection, const std::vector<std::string>& urls,
                                        const HandOverLimits& limits) {
    std::string message;
    for (const std::string& url : urls) {
        // A line break would split one address into two.
        if (url.find('\n') != std::string::npos) return "an address with a line break cannot be handed over";
        message += url;
        message += '\n';
    }
    if (message.size() > limits.maximumBytes) {
        return "the addresses are too long to hand over (at most " + std::to_string(limits.maximumBytes) +
               " bytes in all)";
    }
    if (!connection) return "the running copy did not answer";

    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limits.deadline);
    timeval timeout{};
    timeout.tv_sec = static_cast<time_t>(seconds.count());
    timeout.tv_usec = static_cast<suseconds_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(limits.deadline - seconds).count());
    ::setsockopt(connection.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);

    std::size_t sent = 0;
    while (sent < message.size()) {
        // MSG_NOSIGNAL: a copy that has just quit must not kill this one.
        const ssize_t n = ::send(connection.get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return "the running copy did not take the addresses in time";
            return std::string("cannot hand the addresses to the running copy: ") + std::strerror(errno);
        }
        sent += static_cast<std::size_t>(n);
    }
    // The end of the stream ends the message.
    ::shutdown(connection.get(), SHUT_WR);
    return std::nullopt;
}

UrlHandOverReceiver::UrlHandOverReceiver(Scheduler& scheduler, LoggingService& logger, Handler handler,
                                         HandOverLimits limits)
    : scheduler_(scheduler),
      logger_(logger),
      handler_(std::move(handler)),
      limits_(limits) {}

UrlHandOverReceiver::~UrlHandOverReceiver() {
    for (auto& [id, connection] : connections_) connection->deadline.cancel();
}

void UrlHandOverReceiver::accept(UniqueFd connection) {
    if (!connection) return;
    if (connections_.size() >= limits_.maximumConnections) {
        logger_.warning("URL hand-over: too many copies at once; a connection was closed unread", serviceName);
        return;
    }
    const int flags = ::fcntl(connection.get(), F_GETFL);
    if (flags < 0 || ::fcntl(connection.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
        logger_.warning([&] { return std::string("URL hand-over: cannot read a connection: ") + std::strerror(errno); },
                        serviceName);
        return;
    }
    const std::uint64_t id = nextId_++;
    auto entry = std::make_unique<Connection>();
    entry->fd = std::move(connection);
    const int fd = entry->fd.get();
    entry->deadline = scheduler_.postAfter(limits_.deadline, [this, id] {
        logger_.warning("URL hand-over: refused a message that did not end in time", serviceName);
        close(id);
    });
    connections_[id] = std::move(entry);
    connections_[id]->watch = scheduler_.watchReadable(fd, [this, id] { readFrom(id); });
    // What has arrived already need not wait for the next turn.
    readFrom(id);
}

void UrlHandOverReceiver::readFrom(std::uint64_t id) {
    const auto found = connections_.find(id);
    if (found == connections_.end()) return;
    Connection& connection = *found->second;
    char buffer[1024];
    while (true) {
        const ssize_t n = ::read(connection.fd.get(), buffer, sizeof buffer);
        if (n > 0) {
            if (connection.received.size() + static_cast<std::size_t>(n) > limits_.maximumBytes) {
                logger_.warning(
                    [&] {
                        return "URL hand-over: refused a message longer than " +
                               std::to_string(limits_.maximumBytes) + " bytes";
                    },
                    serviceName);
                close(id);
                return;
            }
            connection.received.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) {
            std::vector<std::string> urls = lines(connection.received);
            close(id);
            // A copy started without addresses only says that it exists.
            if (!urls.empty()) handler_(std::move(urls));
            return;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        logger_.warning(
            [&] { return std::string("URL hand-over: reading a connection failed: ") + std::strerror(errno); },
            serviceName);
        close(id);
        return;
    }
}

void UrlHandOverReceiver::close(std::uint64_t id) {
    const auto found = connections_.find(id);
    if (found == connections_.end()) return;
    std::unique_ptr<Connection> connection = std::move(found->second);
    connections_.erase(found);
    connection->deadline.cancel();
    // Stop watching before the descriptor goes, which the member order
    // would do the other way round.
    connection->watch.reset();
}

std::vector<std::string> UrlHandOverReceiver::lines(std::string_view message) {
    std::vector<std::string> out;
    while (!message.empty()) {
        const auto end = message.find('\n');
        const std::string_view line = message.substr(0, end);
        if (!line.empty()) out.emplace_back(line);
        if (end == std::string_view::npos) break;
        message.remove_prefix(end + 1);
    }
    return out;
}

}  // namespace quorvale
