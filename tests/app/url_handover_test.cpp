// Tests of handing addresses to the running copy: the same user's message read whole, too long or too slow refused.
#include "app/url_handover.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/sim_scheduler.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The receiver on virtual time; the virtual run loop hears its sockets.
class UrlHandOverTest : public ::testing::Test {
protected:
    UrlHandOverTest()
        : receiver(scheduler, log.service(),
                   [this](std::vector<std::string> urls) { delivered.push_back(std::move(urls)); }) {}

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

    // Whether the running copy has hung up on `fd`, without waiting.
    static bool hungUp(const UniqueFd& fd) {
        char byte;
        return ::recv(fd.get(), &byte, 1, MSG_DONTWAIT) == 0;
    }

    std::vector<std::string> warnings() const { return log.messages(UrlHandOverReceiver::serviceName); }

    sim::SimScheduler scheduler;
    testing::LogCapture log;
    std::vector<std::vector<std::string>> delivered;
    UrlHandOverReceiver receiver;
};

TEST_F(UrlHandOverTest, ALaterCopyOfTheSameUserHandsItsAddressesOverThroughTheInstanceSocket) {
    static int count = 0;
    const fs::path base =
        fs::temp_directory_path() / ("quorvale-handover-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
    fs::create_directories(base);
    {
        SingleInstance running = SingleInstance::claim(base / "quorvale", ":0", 0ms);
        ASSERT_TRUE(running.isRunningCopy());

        const SingleInstance later = SingleInstance::claim(base / "quorvale", ":0", 0ms);
        ASSERT_TRUE(later.connectionToRunningCopy());
        EXPECT_EQ(handOverUrls(later.connectionToRunningCopy(),
                               {"quorvale://snap?position=rightHalf", "quorvale://palette"}),
                  std::nullopt);
        auto accepted = running.acceptConnection();
        ASSERT_TRUE(accepted) << "our own user's copy was turned away";
        receiver.accept(std::move(*accepted));
        EXPECT_EQ(delivered, (std::vector<std::vector<std::string>>{
                                 {"quorvale://snap?position=rightHalf", "quorvale://palette"}}));

        // A copy started without addresses only says that it exists.
        const SingleInstance plain = SingleInstance::claim(base / "quorvale", ":0", 0ms);
        ASSERT_TRUE(plain.connectionToRunningCopy());
        ::shutdown(plain.connectionToRunningCopy().get(), SHUT_WR);
        accepted = running.acceptConnection();
        ASSERT_TRUE(accepted);
        receiver.accept(std::move(*accepted));
        EXPECT_EQ(delivered.size(), 1u);
        EXPECT_EQ(receiver.openConnections(), 0u);
        EXPECT_TRUE(warnings().empty());
    }
    fs::remove_all(base);
}

TEST_F(UrlHandOverTest, AMessageIsHandledOnlyOnceItsStreamHasEnded) {
    const UniqueFd later = connect();
    send(later, "quorvale://snap?posi");
    pump();
    send(later, "tion=leftHalf\n\nquorvale://settings");
    pump();
    EXPECT_TRUE(delivered.empty()) << "a message was run before it had ended";
    ::shutdown(later.get(), SHUT_WR);
    pump();
    EXPECT_EQ(delivered,
              (std::vector<std::vector<std::string>>{{"quorvale://snap?position=leftHalf", "quorvale://settings"}}));
    EXPECT_EQ(receiver.openConnections(), 0u);
    EXPECT_TRUE(hungUp(later));
}

TEST_F(UrlHandOverTest, AMessageBeyondTheLimitIsRefusedWholeAndTheConnectionClosed) {
    struct Case {
        std::size_t bytes;
        bool handled;
    };
    const Case cases[] = {{4096, true}, {4097, false}, {100000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        delivered.clear();
        log.clear();
        const UniqueFd later = connect();
        // Written a piece at a time, as the socket's buffer takes it.
        const std::string message = "quorvale://palette?" + std::string(c.bytes - 20, 'x') + "\n";
        std::size_t written = 0;
        while (written < message.size()) {
            const ssize_t n = ::send(later.get(), message.data() + written, message.size() - written,
                                     MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n <= 0) break;  // the running copy has hung up
            written += static_cast<std::size_t>(n);
            pump();
        }
        ::shutdown(later.get(), SHUT_WR);
        pump();
        EXPECT_EQ(delivered.size(), c.handled ? 1u : 0u);
        EXPECT_EQ(warnings(), c.handled ? std::vector<std::string>{}
                                        : std::vector<std::string>{
                                              "URL hand-over: refused a message longer than 4096 bytes"});
        EXPECT_EQ(receiver.openConnections(), 0u);
    }
}

TEST_F(UrlHandOverTest, ACopyThatSendsNothingOrNeverEndsIsHungUpOnAtTheDeadline) {
    const UniqueFd silent = connect();
    const UniqueFd unfinished = connect();
    send(unfinished, "quorvale://snap?position=leftHalf\n");
    pump();
    // accept() returned at once, and the program goes on while both wait.
    EXPECT_EQ(receiver.openConnections(), 2u);
    scheduler.advance(1.9);
    pump();
    EXPECT_EQ(receiver.openConnections(), 2u);
    EXPECT_FALSE(hungUp(silent));

    scheduler.advance(0.2);
    EXPECT_EQ(receiver.openConnections(), 0u);
    EXPECT_TRUE(delivered.empty()) << "an unfinished message was run";
    EXPECT_EQ(warnings(), (std::vector<std::string>{"URL hand-over: refused a message that did not end in time",
                                                    "URL hand-over: refused a message that did not end in time"}));
    EXPECT_TRUE(hungUp(silent));
    EXPECT_TRUE(hungUp(unfinished));
}

TEST_F(UrlHandOverTest, ConnectionsBeyondTheLimitAreClosedUnread) {
    std::vector<UniqueFd> copies;
    for (int i = 0; i < 8; ++i) copies.push_back(connect());
    const UniqueFd oneTooMany = connect();
    EXPECT_EQ(receiver.openConnections(), 8u);
    EXPECT_TRUE(hungUp(oneTooMany));
    EXPECT_FALSE(hungUp(copies.back()));
    EXPECT_EQ(warnings(),
              std::vector<std::string>{"URL hand-over: too many copies at once; a connection was closed unread"});
}

TEST_F(UrlHandOverTest, AReceiverThatGoesWithConnectionsOpenLeavesNoTimerBehind) {
    std::optional<UniqueFd> later;
    {
        UrlHandOverReceiver shortLived(scheduler, log.service(),
                                       [this](std::vector<std::string> urls) { delivered.push_back(std::move(urls)); });
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        shortLived.accept(UniqueFd(ends[0]));
        later.emplace(ends[1]);
    }
    scheduler.advance(5.0);
    EXPECT_TRUE(warnings().empty());
    EXPECT_TRUE(hungUp(*later));
}

TEST(UrlHandOverSendTest, WhatCannotTravelWholeIsNotSentAtAll) {
    struct Case {
        std::vector<std::string> urls;
        std::optional<std::string> refusal;
        std::string sent;
    };
    const Case cases[] = {
        {{"quorvale://palette"}, std::nullopt, "quorvale://palette\n"},
        {{"quorvale://a", "quorvale://b"}, std::nullopt, "quorvale://a\nquorvale://b\n"},
        {{"quorvale://a", "quorvale://snap\n?position=leftHalf"},
         "an address with a line break cannot be handed over", ""},
        {{std::string(4095, 'x')}, std::nullopt, std::string(4095, 'x') + "\n"},
        {{std::string(4096, 'x')}, "the addresses are too long to hand over (at most 4096 bytes in all)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        const UniqueFd running(ends[0]);
        {
            const UniqueFd later(ends[1]);
            EXPECT_EQ(handOverUrls(later, c.urls), c.refusal);
        }
        std::string received;
        char buffer[8192];
        ssize_t n;
        while ((n = ::recv(running.get(), buffer, sizeof buffer, MSG_DONTWAIT)) > 0) received.append(buffer, n);
        EXPECT_EQ(received, c.sent);
    }
}

TEST(UrlHandOverLinesTest, EveryNonEmptyLineIsOneAddress) {
    const std::map<std::string, std::vector<std::string>> cases{
        {"", {}},
        {"\n\n", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\n\nb\n", {"a", "b"}},
        {"a\r\nb", {"a\r", "b"}},
    };
    for (const auto& [message, lines] : cases) EXPECT_EQ(UrlHandOverReceiver::lines(message), lines) << message;
}

}  // namespace
}  // namespace quorvale
