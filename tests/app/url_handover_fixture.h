// The running copy's hand-over receiver on virtual time, fed from real sockets, for the hand-over tests.
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/single_instance.h"
#include "app/url_handover.h"
#include "platform/sim/sim_scheduler.h"
#include "support/log_capture.h"

namespace quorvale::testing {

// The receiver's deadlines run on virtual time, so that a connection holds
// its slot for as long as a test wants; the virtual run loop hears its
// sockets.
class UrlHandOverTest : public ::testing::Test {
protected:
    UrlHandOverTest()
        : receiver(
              scheduler, log.service(),
              [this](std::vector<std::string> urls) { delivered.push_back(std::move(urls)); },
              [this](const std::string& url) -> std::optional<std::string> {
                  const auto found = refusals.find(url);
                  if (found == refusals.end()) return std::nullopt;
                  return found->second;
              }) {}

    // One turn of the event loop: every readable connection reads.
    void pump() { scheduler.runUntilIdle(); }

    // A connected pair: the running copy's end goes to the receiver, the
    // other end stays with the test as the later copy.
    UniqueFd connect() {
        int ends[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        receiver.accept(UniqueFd(ends[0]));
        return UniqueFd(ends[1]);
    }

    static void send(const UniqueFd& fd, const std::string& text) {
        ASSERT_EQ(::write(fd.get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // What the running copy answered on `fd` before it hung up, without
    // waiting; nothing while it still holds the connection open.
    static std::optional<std::string> answerOnceHungUp(const UniqueFd& fd) {
        std::string answer;
        char buffer[256];
        while (true) {
            const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                answer.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n == 0 || errno == ECONNRESET) return answer;
            return std::nullopt;
        }
    }

    // Serves the running copy as its event loop would: accepts what comes
    // to `running`'s socket and lets the receiver read, until `done` or
    // `limit` has passed. Whether `done`.
    bool serveUntil(SingleInstance& running, const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            // A short wait on the socket, as the connections themselves are
            // watched by the virtual loop, which does not wait.
            pollfd listener{running.listeningSocket(), POLLIN, 0};
            ::poll(&listener, 1, 5);
            while (auto connection = running.acceptConnection()) receiver.accept(std::move(*connection));
            pump();
        }
        return true;
    }

    std::vector<std::string> warnings() const { return log.messages(UrlHandOverReceiver::serviceName); }

    sim::SimScheduler scheduler;
    testing::LogCapture log;
    std::vector<std::vector<std::string>> delivered;
    // What the address handler says of an address it will not act on.
    std::map<std::string, std::string> refusals;
    UrlHandOverReceiver receiver;
};

}  // namespace quorvale::testing
