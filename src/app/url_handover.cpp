// Handing addresses over the single-instance socket: the later copy's write and wait, the running copy's reads and answers.
#include "app/url_handover.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>

#include "logging/logging_service.h"
#include "platform/shown_name.h"

namespace quorvale {

namespace {

// The running copy's answers, one line each; refusals follow an acceptance.
constexpr std::string_view kAccepted = "accepted\n";
constexpr std::string_view kBusy = "busy\n";
constexpr std::string_view kRefused = "refused ";
// More than the refusals of a whole message need, however its addresses are
// named in them: an answer that grows past it is not the running copy's.
constexpr std::size_t kMaximumAnswer = 64 * 1024;
// A refusal's reason names what the address asked for, and an address is
// the user's to cut short.
constexpr std::size_t kShownAddressBytes = 80;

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

// The refusals that follow "accepted" in `answer`; lines of any other form
// are passed over, as an older or newer running copy may send them.
std::vector<RefusedUrl> refusalsIn(std::string_view answer, std::size_t addresses) {
    std::vector<RefusedUrl> refused;
    for (const std::string& line : UrlHandOverReceiver::lines(answer.substr(kAccepted.size()))) {
        if (!line.starts_with(kRefused)) continue;
        const std::string_view rest = std::string_view(line).substr(kRefused.size());
        const auto space = rest.find(' ');
        if (space == std::string_view::npos) continue;
        std::size_t index = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + space, index);
        if (error != std::errc() || end != rest.data() + space || index >= addresses) continue;
        refused.push_back({index, std::string(rest.substr(space + 1))});
    }
    return refused;
}

// One connection's try: the message written whole and ended, then the
// running copy's answer read to its end, all by `deadline`. `failure` says
// why an answer is `failed`; `answer` holds what came.
Answer offer(int fd, std::string_view message, SteadyClock::time_point deadline, std::string& failure,
             std::string& answer) {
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

    // Read to the end: the running copy closes the connection once it has
    // answered, refusals and all.
    answer.clear();
    char buffer[1024];
    while (answer.size() < kMaximumAnswer) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            answer.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) break;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // An acceptance whose refusals are late is an acceptance all
            // the same; only what the addresses did is left unsaid.
            if (!waitFor(fd, POLLIN, deadline)) return answer.starts_with(kAccepted) ? Answer::accepted : Answer::none;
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
                                        const std::vector<std::string>& urls, const HandOverLimits& limits,
                                        std::vector<RefusedUrl>* refused) {
    std::string message;
    for (const std::string& url : urls) {
        // A line break would split one address into two, and an empty one
        // would be no line at all: the running copy's refusals, counted by
        // line, would then name the wrong address.
        if (url.find('\n') != std::string::npos) return "an address with a line break cannot be handed over";
        if (url.empty()) return "an empty address cannot be handed over";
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
        std::string answer;
        switch (offer(fd, message, deadline, failure, answer)) {
            case Answer::accepted:
                if (refused) *refused = refusalsIn(answer, urls.size());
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

std::string shownAddress(const std::string& url) {
    if (url.size() <= kShownAddressBytes) return withVisibleControls(url);
    // Cut on a character's first byte, so that the cut leaves whole ones.
    std::size_t cut = kShownAddressBytes;
    while (cut > 0 && (static_cast<unsigned char>(url[cut]) & 0xC0) == 0x80) --cut;
    return withVisibleControls(std::string_view(url).substr(0, cut)) + "\u2026";
}

UrlHandOverReceiver::UrlHandOverReceiver(Scheduler& scheduler, LoggingService& logger, Handler handler, Judge judge,
                                         HandOverLimits limits)
    : scheduler_(scheduler),
      logger_(logger),
      handler_(std::move(handler)),
      judge_(std::move(judge)),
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
            const std::string answer = answerFor(urls);
            ::send(connection.fd.get(), answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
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

std::string UrlHandOverReceiver::answerFor(const std::vector<std::string>& urls) const {
    std::string answer(kAccepted);
    if (!judge_) return answer;
    for (std::size_t i = 0; i < urls.size(); ++i) {
        const std::optional<std::string> reason = judge_(urls[i]);
        if (!reason) continue;
        // One line each, whatever the reason quotes of the address.
        answer += std::string(kRefused) + std::to_string(i) + " " + withVisibleControls(*reason) + "\n";
    }
    return answer;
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
