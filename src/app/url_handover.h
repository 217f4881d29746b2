// Addresses handed from a later copy of the program to the running one over the single-instance socket.
#pragma once

// A later copy started with addresses (`quorvale quorvale://…`, as the
// desktop's URL handling starts it) writes them to the running copy, one a
// line, and ends its half of the connection; the running copy hands them to
// the address handler once the stream has ended. It answers on the same
// connection and closes it: "accepted" once the addresses are the handler's,
// followed by a line "refused <n> <why>" for each address the handler will
// not act on (n counts the message's addresses from 0), so that the copy
// the user started can say why; or "busy" when it is reading too many
// connections already and closes this one unread, to be tried again. A
// connection closed without an answer was refused (too long, too slow). The
// later copy waits for the answer, so that it never ends as if its
// addresses had been taken when they were not.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/single_instance.h"
#include "platform/published.h"
#include "platform/scheduler.h"

namespace quorvale {

class LoggingService;

struct HandOverLimits {
    // The whole message, line breaks included: what a few addresses need,
    // and little enough to hold for every connection at once.
    std::size_t maximumBytes = 4096;
    // From the connection to the end of its stream.
    Duration deadline = std::chrono::seconds(2);
    // Connections read at the same time; one beyond is told "busy" and
    // closed unread.
    std::size_t maximumConnections = 8;
    // The later copy: how long it tries to have its addresses accepted, over
    // as many connections as a busy running copy makes it open. Longer than
    // `deadline`, so that a slot held by a copy that never ends its message
    // comes free within it.
    Duration patience = std::chrono::seconds(5);
};

// A new connection to the running copy, or nothing when it no longer answers.
using ReconnectToRunningCopy = std::function<std::optional<UniqueFd>()>;

// An address the running copy took and will not act on.
struct RefusedUrl {
    // Its place among the addresses handed over, from 0.
    std::size_t index = 0;
    // Why, as the running copy's address handler says it, on one line.
    std::string reason;

    friend bool operator==(const RefusedUrl&, const RefusedUrl&) = default;
};

// The later copy: writes `urls`, one a line, to the running copy over
// `connection`, ends the stream and waits for the answer. When the running
// copy is busy, tries again over a connection from `reconnect` until
// `limits.patience` has passed. An empty address or one with a line break
// is refused before anything is sent. Nothing once the addresses were accepted,
// else why not (one line for the user, which says whether they may still be
// opened). Once accepted, `refused` (when given) holds the addresses the
// running copy will not act on.
std::optional<std::string> handOverUrls(const UniqueFd& connection, const ReconnectToRunningCopy& reconnect,
                                        const std::vector<std::string>& urls, const HandOverLimits& limits = {},
                                        std::vector<RefusedUrl>* refused = nullptr);

// An address as a line on standard error names it: control characters
// visible, and a long one cut after its first 80 bytes with "…".
std::string shownAddress(const std::string& url);

// The running copy: reads what later copies send, each connection on its
// own, without ever blocking the main thread. A connection's addresses go
// to the handler, in order, only once its stream has ended within the
// limits, and are answered "accepted" with the judge's refusals; a message too long, or one that has
// not ended by the deadline, is refused whole with a warning, nothing of it
// runs and the connection is closed without an answer.
//
// Main thread only. Connections are taken from SingleInstance, which lets
// only our own user's through.
class UrlHandOverReceiver {
public:
    static constexpr const char* serviceName = "AppDelegate";

    using Handler = std::function<void(std::vector<std::string> urls)>;
    // Why the handler will not act on an address; nothing when it will.
    using Judge = std::function<std::optional<std::string>(const std::string& url)>;

    // Without `judge`, every address is answered as taken.
    UrlHandOverReceiver(Scheduler& scheduler, LoggingService& logger, Handler handler, Judge judge = {},
                        HandOverLimits limits = {});
    UrlHandOverReceiver(const UrlHandOverReceiver&) = delete;
    UrlHandOverReceiver& operator=(const UrlHandOverReceiver&) = delete;
    ~UrlHandOverReceiver();

    void accept(UniqueFd connection);
    // Connections still being read.
    std::size_t openConnections() const { return connections_.size(); }

    // The lines of a message, without the empty ones.
    static std::vector<std::string> lines(std::string_view message);

private:
    struct Connection {
        UniqueFd fd;
        std::string received;
        Subscription watch;
        TimerHandle deadline;
    };

    void readFrom(std::uint64_t id);
    void close(std::uint64_t id);
    // "accepted" and a "refused" line for each address the judge refuses.
    std::string answerFor(const std::vector<std::string>& urls) const;

    Scheduler& scheduler_;
    LoggingService& logger_;
    Handler handler_;
    Judge judge_;
    HandOverLimits limits_;
    std::map<std::uint64_t, std::unique_ptr<Connection>> connections_;
    std::uint64_t nextId_ = 0;
};

}  // namespace quorvale
