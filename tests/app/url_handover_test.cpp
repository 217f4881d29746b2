// Tests of handing addresses to the running copy: the same user's message read whole, too long or too slow refused.
#include "app/url_handover.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "app/url_handover_fixture.h"

namespace quorvale {
namespace {

using namespace std::chrono_literals;

using testing::UrlHandOverTest;

// Message end is the end of the stream, not a line break or a pause between reads. The handler
// runs once, with both addresses in one call, and the blank line between them yields no address.
TEST_F(UrlHandOverTest, AMessageIsHandledOnlyOnceItsStreamHasEnded) {
    const UniqueFd later = connect();
    // The first write stops inside a word, so the receiver has to keep the partial bytes across
    // reads and join "posi" with "tion" before it splits lines.
    send(later, "quorvale://snap?posi");
    pump();
    send(later, "tion=leftHalf\n\nquorvale://settings");
    pump();
    EXPECT_TRUE(delivered.empty()) << "a message was run before it had ended";
    ::shutdown(later.get(), SHUT_WR);
    // Only the sending half was shut, which ends the message yet leaves `later` able to read the
    // answer checked below.
    pump();
    EXPECT_EQ(delivered,
              (std::vector<std::vector<std::string>>{{"quorvale://snap?position=leftHalf", "quorvale://settings"}}));
    EXPECT_EQ(receiver.openConnections(), 0u);
    EXPECT_EQ(answerOnceHungUp(later), "accepted\n");
}

TEST_F(UrlHandOverTest, AMessageBeyondTheLimitIsRefusedWholeAndTheConnectionClosed) {
    struct Case {
        std::size_t bytes;
        bool handled;
    };
    // The limit counts the line breaks too. The fixed text is 19 bytes and the final line break 1,
    // so 4096 gives 4076 x's and a message of exactly 4096 bytes, the largest one taken.
    const Case cases[] = {{4096, true}, {4097, false}, {100000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // The cases share the fixture's receiver, list and log, so what an earlier case left would
        // spoil the counts below.
        delivered.clear();
        log.clear();
        const UniqueFd later = connect();
        // Written a piece at a time, as the socket's buffer takes it.
        const std::string message = "quorvale://palette?" + std::string(c.bytes - 20, 'x') + "\n";
        std::size_t written = 0;
        while (written < message.size()) {
            // Sender and receiver share this thread: a send that waited on a full buffer would
            // never return, as only the pump below empties it. MSG_NOSIGNAL turns a write to a
            // closed connection into an error instead of a SIGPIPE that would end the test
            // program.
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
        // An empty string means hung up without an answer; std::nullopt would mean the connection
        // is still open.
        EXPECT_EQ(answerOnceHungUp(later), c.handled ? "accepted\n" : "");
    }
}

TEST_F(UrlHandOverTest, ACopyThatSendsNothingOrNeverEndsIsHungUpOnAtTheDeadline) {
    const UniqueFd silent = connect();
    const UniqueFd unfinished = connect();
    send(unfinished, "quorvale://snap?position=leftHalf\n");
    pump();
    // accept() returned at once, and the program goes on while both wait.
    EXPECT_EQ(receiver.openConnections(), 2u);
    // Together with the 0.2 below, this brackets the deadline: both connections are still held at
    // 1.9 virtual seconds and gone by 2.1.
    scheduler.advance(1.9);
    pump();
    EXPECT_EQ(receiver.openConnections(), 2u);
    EXPECT_EQ(answerOnceHungUp(silent), std::nullopt);

    scheduler.advance(0.2);
    EXPECT_EQ(receiver.openConnections(), 0u);
    // The unfinished copy did send a complete line, but without the end of its stream even a whole
    // address is not acted on.
    EXPECT_TRUE(delivered.empty()) << "an unfinished message was run";
    EXPECT_EQ(warnings(), (std::vector<std::string>{"URL hand-over: refused a message that did not end in time",
                                                    "URL hand-over: refused a message that did not end in time"}));
    // Closed without an answer: the copies learn that nothing was taken.
    EXPECT_EQ(answerOnceHungUp(silent), "");
    EXPECT_EQ(answerOnceHungUp(unfinished), "");
}

TEST_F(UrlHandOverTest, ACopyBeyondTheLimitIsToldToTryAgainAndClosedUnread) {
    std::vector<UniqueFd> copies;
    for (int i = 0; i < 8; ++i) copies.push_back(connect());
    // No pump runs before the checks, so the ninth copy is answered and closed within accept()
    // itself and never takes a slot.
    const UniqueFd oneTooMany = connect();
    EXPECT_EQ(receiver.openConnections(), 8u);
    EXPECT_EQ(answerOnceHungUp(oneTooMany), "busy\n");
    // Turning one copy away does not cost a copy already let in its slot.
    EXPECT_EQ(answerOnceHungUp(copies.back()), std::nullopt);
    EXPECT_EQ(warnings(),
              std::vector<std::string>{"URL hand-over: too many copies at once; one was told to try again"});

    // A slot that comes free takes the next copy.
    ::shutdown(copies.front().get(), SHUT_WR);
    // This copy sent no address at all; an empty message that ends properly is still accepted, and
    // its slot is freed.
    pump();
    EXPECT_EQ(answerOnceHungUp(copies.front()), "accepted\n");
    const UniqueFd next = connect();
    EXPECT_EQ(receiver.openConnections(), 8u);
    EXPECT_EQ(answerOnceHungUp(next), std::nullopt);
}

TEST_F(UrlHandOverTest, AReceiverThatGoesWithConnectionsOpenLeavesNoTimerBehind) {
    std::optional<UniqueFd> later;
    {
        // A receiver of its own, as it must be destroyed before the scheduler and log it uses; the
        // fixture's receiver lives until the test ends.
        UrlHandOverReceiver shortLived(scheduler, log.service(),
                                       [this](std::vector<std::string> urls) { delivered.push_back(std::move(urls)); });
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        shortLived.accept(UniqueFd(ends[0]));
        later.emplace(ends[1]);
    }
    // Well past the deadline of about two seconds: a timer still scheduled would now fire for a
    // receiver that no longer exists.
    scheduler.advance(5.0);
    EXPECT_TRUE(warnings().empty());
    // Destroying the receiver also closes the connections it held, so the waiting copy sees a
    // hang-up and no answer.
    EXPECT_EQ(answerOnceHungUp(*later), "");
}

TEST(UrlHandOverSendTest, WhatCannotTravelWholeIsNotSentAtAll) {
    struct Case {
        std::vector<std::string> urls;
        std::optional<std::string> refusal;
        std::string sent;
    };
    // Each address travels with one line break, so 4095 bytes just fit into 4096 and 4096 bytes do
    // not. In the mixed cases one bad address holds back the good one as well, so all of them have
    // to be checked before the first byte is written.
    const Case cases[] = {
        {{"quorvale://palette"}, std::nullopt, "quorvale://palette\n"},
        {{"quorvale://a", "quorvale://b"}, std::nullopt, "quorvale://a\nquorvale://b\n"},
        {{"quorvale://a", "quorvale://snap\n?position=leftHalf"},
         "an address with a line break cannot be handed over", ""},
        {{"", "quorvale://nope"}, "an empty address cannot be handed over", ""},
        {{std::string(4095, 'x')}, std::nullopt, std::string(4095, 'x') + "\n"},
        {{std::string(4096, 'x')}, "the addresses are too long to hand over (at most 4096 bytes in all)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        const UniqueFd running(ends[0]);
        // Answered ahead: the socket keeps the answer until the copy reads it.
        ASSERT_EQ(::send(running.get(), "accepted\n", 9, MSG_NOSIGNAL), 9);
        {
            const UniqueFd later(ends[1]);
            // The callback offers no second connection; with the answer already waiting, none is
            // needed.
            EXPECT_EQ(handOverUrls(later, [] { return std::nullopt; }, c.urls), c.refusal);
        }
        std::string received;
        char buffer[8192];
        ssize_t n;
        while ((n = ::recv(running.get(), buffer, sizeof buffer, MSG_DONTWAIT)) > 0) received.append(buffer, n);
        EXPECT_EQ(received, c.sent);
    }
}

TEST(UrlHandOverLinesTest, EveryNonEmptyLineIsOneAddress) {
    // Only "\n" separates addresses: a last line without one still counts, and a "\r" before it
    // stays part of the address.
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

// What a copy prints of an address it was given: visible, and short.
TEST(UrlHandOverLinesTest, AnAddressIsShownWithItsControlsVisibleAndCutWhenLong) {
    const std::string eighty(80, 'a');
    // The é takes bytes 80 and 81, so a cut at 80 bytes would split it. The cut moves back to 79,
    // which also shows that the limit counts bytes, not characters.
    const std::string accented = std::string(79, 'a') + "\u00E9z";
    const std::pair<std::string, std::string> cases[] = {
        {"quorvale://palette", "quorvale://palette"},
        {"quorvale://x?\x1b[2J", "quorvale://x?\u241B[2J"},
        {eighty, eighty},
        {eighty + "b", eighty + "\u2026"},
        // Not inside a character.
        {accented, std::string(79, 'a') + "\u2026"},
    };
    for (const auto& [url, shown] : cases) EXPECT_EQ(shownAddress(url), shown) << url;
}

}  // namespace
}  // namespace quorvale
