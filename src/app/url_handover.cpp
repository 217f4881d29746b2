// Handing addresses over the single-instance socket: the later copy's write and wait, the running copy's reads and answers.
#include "app/url_handover.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>

#include "logging/logging_service.h"

namespace quorvale {

namespace {

// The running copy's answers, one line each.
constexpr std::string_view kAccepted = "accepted\n";
constexpr std::string_view kBusy = "busy\n";

using SteadyClock = std::chrono::steady_clock;

enum class Answer { accepted, busy, closedWithoutAnswer, none, failed };

// Waits for `events` on `fd` until `deadline`; false when it passed first.
bool waitFor(int fd, short events, SteadyClock::time_point deadline) {
    while (true) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() <= 0) return false;
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60000)));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

// One connection's try: the message written whole and ended, then the
// running copy's answer read, all by `deadline`. `failure` says why an
// answer is `failed`.
Answer offer(int fd, std::string_view message, SteadyClock::time_point deadline, std::string& failure) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        failure = std::string("cannot use the connection to the running copy: ") + std::strerror(errno);
        return Answer::failed;
    }
    while (!message.empty()) {
        // MSG_NOSIGNAL: a copy that has just quit must not kill this one.
        const ssize_t n = ::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
        if (n >= 0) {
            message.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitFor(fd, POLLOUT, deadline)) return Answer::none;
            continue;
        }
        // Closed on us: a busy running copy has said so before it closed.
        if (errno == EPIPE || errno == ECONNRESET) break;
        failure = std::string("cannot hand the addresses to the running copy: ") + std::strerror(errno);
        return Answer::failed;
    }
    // The end of the stream ends the message.
    ::shutdown(fd, SHUT_WR);

    std::string answer;
    char buffer[64];
    while (answer.find('\n') == std::string::npos && answer.size() < sizeof buffer) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            answer.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) break;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitFor(fd, POLLIN, deadline)) return Answer::none;
            continue;
        }
        // Reset after an answer, or instead of one: what arrived decides.
        break;
    }
    if (answer.starts_with(kAccepted)) return Answer::accepted;
    if (answer.starts_with(kBusy)) return Answer::busy;
    return Answer::closedWithoutAnswer;
}

}  // namespace

std::optional<std::string> handOverUrls(const UniqueFd& connection, const ReconnectToRunningCopy& reconnect,
                                        const std::vector<std::string>& urls, const HandOverLimits& limits) {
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

    const auto deadline = SteadyClock::now() + limits.patience;
    // Short at first, as a slot comes free when any other copy is done, and
    // longer as a busy spell lasts, so that waiting copies do not keep the
    // running one busier still.
    auto pause = std::chrono::milliseconds(10);
    // Empty until the first reconnection.
    UniqueFd again;
    while (true) {
        const int fd = again ? again.get() : connection.get();
        std::string failure;
        switch (offer(fd, message, deadline, failure)) {
            case Answer::accepted:
                return std::nullopt;
            case Answer::failed:
                return failure;
            case Answer::none:
                return "the running copy did not confirm the addresses in time; they may or may not be opened";
            case Answer::closedWithoutAnswer:
                return "the running copy closed the connection without accepting the addresses; they were not opened";
            case Answer::busy:
                break;
        }
        if (SteadyClock::now() + pause >= deadline) {
            return "the running copy stayed busy with other copies until this one gave up; the addresses were not "
                   "opened";
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(200));
        std::optional<UniqueFd> next = reconnect();
        if (!next || !*next) return "the running copy stopped answering; the addresses were not opened";
        again = std::move(*next);
    }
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
        // Said before it is closed unread, so that the copy tries again
        // rather than taking the close for an answer.
        ::send(connection.get(), kBusy.data(), kBusy.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        logger_.warning("URL hand-over: too many copies at once; one was told to try again", serviceName);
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
            // Before the handler, which may take a while, so that the copy
            // is not kept waiting. An older copy that did not wait for the
            // answer has gone already; its addresses run all the same.
            ::send(connection.fd.get(), kAccepted.data(), kAccepted.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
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
