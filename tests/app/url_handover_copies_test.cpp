// Tests of later copies handing addresses over real sockets: accepted and answered, told to try again, or told nothing.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/single_instance.h"
#include "app/url_handover.h"
#include "app/url_handover_fixture.h"

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using Outcome = std::optional<std::string>;

const std::string kStayedBusy =
    "the running copy stayed busy with other copies until this one gave up; the addresses were not opened";
const std::string kNotConfirmed =
    "the running copy did not confirm the addresses in time; they may or may not be opened";

// A running copy on its instance socket in a folder of its own.
class UrlHandOverCopiesTest : public testing::UrlHandOverTest {
protected:
    UrlHandOverCopiesTest()
        // Short: a socket's path has room for about 100 bytes.
        : base_(fs::temp_directory_path() /
                ("quorvale-copies-" + std::to_string(::getpid()) + "-" + std::to_string(++count_))),
          running_((fs::create_directories(base_), SingleInstance::claim(base_ / "quorvale", ":0", 0ms))) {}
    ~UrlHandOverCopiesTest() override {
        std::error_code ec;
        fs::remove_all(base_, ec);
    }

    SingleInstance laterCopy() const { return SingleInstance::claim(base_ / "quorvale", ":0", 0ms); }

    // A later copy that hands `urls` over on a thread of its own, as a
    // process of its own would.
    std::future<Outcome> handOverInBackground(std::vector<std::string> urls, HandOverLimits limits = {}) {
        return std::async(std::launch::async, [this, urls = std::move(urls), limits] {
            const SingleInstance later = laterCopy();
            return handOverUrls(later.connectionToRunningCopy(), [&later] { return later.connectAgain(); }, urls,
                                limits);
        });
    }

    static bool ready(const std::future<Outcome>& result) { return result.wait_for(0s) == std::future_status::ready; }

    static inline int count_ = 0;
    fs::path base_;
    SingleInstance running_;
};

TEST_F(UrlHandOverCopiesTest, AnAcceptedAddressIsAnsweredAndTheLaterCopyEndsWell) {
    ASSERT_TRUE(running_.isRunningCopy());
    auto result = handOverInBackground({"quorvale://snap?position=rightHalf", "quorvale://palette"});
    ASSERT_TRUE(serveUntil(running_, [&] { return ready(result); }));
    EXPECT_EQ(result.get(), std::nullopt);
    EXPECT_EQ(delivered,
              (std::vector<std::vector<std::string>>{{"quorvale://snap?position=rightHalf", "quorvale://palette"}}));

    // A copy started without addresses only says that it exists, and does
    // not wait for the answer.
    {
        const SingleInstance plain = laterCopy();
        ASSERT_TRUE(plain.connectionToRunningCopy());
    }
    auto connection = running_.acceptConnection();
    ASSERT_TRUE(connection);
    receiver.accept(std::move(*connection));
    EXPECT_EQ(receiver.openConnections(), 0u);
    EXPECT_EQ(delivered.size(), 1u);
    EXPECT_TRUE(warnings().empty());
}

// The running copy takes every address and tells the copy that handed them
// over which it will not act on, and why, so that that copy can say it
// where its user reads it.
TEST_F(UrlHandOverCopiesTest, TheAddressesTheRunningCopyWillNotActOnAreToldBackWithWhy) {
    refusals = {{"quorvale://nowhere", "unknown host 'nowhere'"},
                {"quorvale://workspace/restore?name=Mail", "no workspace named 'Mail'\nrefused 0 forged"}};
    const std::vector<std::string> urls{"quorvale://palette", "quorvale://nowhere",
                                        "quorvale://workspace/restore?name=Mail"};
    auto result = std::async(std::launch::async, [this, &urls] {
        std::vector<RefusedUrl> refused;
        const SingleInstance later = laterCopy();
        const Outcome outcome = handOverUrls(later.connectionToRunningCopy(),
                                             [&later] { return later.connectAgain(); }, urls, {}, &refused);
        return std::pair{outcome, refused};
    });
    ASSERT_TRUE(serveUntil(running_, [&] { return result.wait_for(0s) == std::future_status::ready; }));
    const auto [outcome, refused] = result.get();
    EXPECT_EQ(outcome, std::nullopt);
    // A line break in a reason stays in its line, as its picture.
    EXPECT_EQ(refused, (std::vector<RefusedUrl>{{1, "unknown host 'nowhere'"},
                                                {2, "no workspace named 'Mail'\u240Arefused 0 forged"}}));
    // The handler still gets every address, and logs each refusal itself.
    EXPECT_EQ(delivered, (std::vector<std::vector<std::string>>{urls}));
}

TEST_F(UrlHandOverCopiesTest, TwentyCopiesWhileEverySlotIsHeldAreAcceptedOnceOrFailNeverLost) {
    // Copies that connect and never end their message hold every slot; on
    // virtual time they are never hung up on.
    std::vector<SingleInstance> holders;
    for (int i = 0; i < 8; ++i) holders.push_back(laterCopy());
    ASSERT_TRUE(serveUntil(running_, [&] { return receiver.openConnections() == 8; }));

    // Every other copy gives up soon; the rest wait long enough to be let in
    // once the slots come free.
    struct Copy {
        std::string url;
        bool patient;
        std::future<Outcome> result;
    };
    std::vector<Copy> copies;
    for (int i = 0; i < 20; ++i) {
        const bool patient = i % 2 == 0;
        std::string url = "quorvale://palette?copy=" + std::to_string(i);
        auto result = handOverInBackground({url}, HandOverLimits{.patience = patient ? Duration(30s) : Duration(1s)});
        copies.push_back({std::move(url), patient, std::move(result)});
    }
    const auto impatientDone = [&] {
        return std::all_of(copies.begin(), copies.end(), [](const Copy& c) { return c.patient || ready(c.result); });
    };
    ASSERT_TRUE(serveUntil(running_, impatientDone));
    EXPECT_TRUE(delivered.empty());
    // Turned away, and tried again.
    EXPECT_GE(warnings().size(), 20u);

    holders.clear();
    const auto allDone = [&] {
        return std::all_of(copies.begin(), copies.end(), [](const Copy& c) { return ready(c.result); });
    };
    ASSERT_TRUE(serveUntil(running_, allDone));

    // An accepted address runs once; one that was not, never, but for a copy
    // that said it may: its answer came too late, and its connection may
    // still have waited in the socket's queue when the slots came free.
    std::vector<std::string> accepted;
    std::vector<std::string> mayRun;
    for (Copy& copy : copies) {
        SCOPED_TRACE(copy.url);
        const Outcome outcome = copy.result.get();
        if (copy.patient) {
            EXPECT_EQ(outcome, std::nullopt);
        } else if (outcome != kNotConfirmed) {
            EXPECT_EQ(outcome, kStayedBusy);
        }
        if (!outcome) accepted.push_back(copy.url);
        if (!outcome || outcome == kNotConfirmed) mayRun.push_back(copy.url);
    }
    std::vector<std::string> handled;
    for (const auto& urls : delivered) handled.insert(handled.end(), urls.begin(), urls.end());
    std::sort(handled.begin(), handled.end());
    std::sort(accepted.begin(), accepted.end());
    std::sort(mayRun.begin(), mayRun.end());
    EXPECT_EQ(std::adjacent_find(handled.begin(), handled.end()), handled.end()) << "an address ran twice";
    EXPECT_TRUE(std::includes(handled.begin(), handled.end(), accepted.begin(), accepted.end()))
        << "an accepted address was lost";
    EXPECT_TRUE(std::includes(mayRun.begin(), mayRun.end(), handled.begin(), handled.end()))
        << "an address said not to be opened ran";
}

// How a running copy that is not this receiver treats one connection.
enum class Running {
    closesUnread,
    // Reads the message whole and closes without a word, as copies did
    // before they answered.
    readsAndCloses,
    busy,
    accepts,
    neverAnswers,
};

TEST(UrlHandOverSenderTest, ACopyWhoseAddressesWereNotAcceptedSaysSoAndTriesAgainOnlyWhenToldTo) {
    struct Case {
        const char* name;
        // The first connection's running copy, then each new connection's;
        // beyond them the running copy no longer answers.
        std::vector<Running> connections;
        Outcome outcome;
        // Connections used, or -1 for as many as the patience allows.
        int used;
    };
    const Case cases[] = {
        {"accepted", {Running::accepts}, std::nullopt, 1},
        {"busy, then accepted", {Running::busy, Running::accepts}, std::nullopt, 2},
        {"closed unread", {Running::closesUnread, Running::accepts},
         "the running copy closed the connection without accepting the addresses; they were not opened", 1},
        // Tried again, the addresses could run twice.
        {"read and closed without an answer", {Running::readsAndCloses, Running::accepts},
         "the running copy closed the connection without accepting the addresses; they were not opened", 1},
        {"no answer in time", {Running::neverAnswers, Running::accepts}, kNotConfirmed, 1},
        {"busy throughout", std::vector<Running>(1000, Running::busy), kStayedBusy, -1},
        {"gone after busy", {Running::busy}, "the running copy stopped answering; the addresses were not opened", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::thread> readers;
        std::vector<std::string> received;
        std::vector<UniqueFd> held;
        std::size_t used = 0;
        // A connection whose other end behaves as the running copy would.
        const auto connection = [&]() -> std::optional<UniqueFd> {
            if (used == c.connections.size()) return std::nullopt;
            const Running behaviour = c.connections[used++];
            int ends[2];
            if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return std::nullopt;
            UniqueFd running(ends[0]);
            switch (behaviour) {
                case Running::closesUnread:
                    break;
                case Running::busy:
                    ::send(running.get(), "busy\n", 5, MSG_NOSIGNAL);
                    break;
                case Running::neverAnswers:
                    held.push_back(std::move(running));
                    break;
                case Running::readsAndCloses:
                case Running::accepts:
                    received.emplace_back();
                    readers.emplace_back([fd = std::move(running), &message = received.back(), behaviour] {
                        char buffer[256];
                        ssize_t n;
                        while ((n = ::recv(fd.get(), buffer, sizeof buffer, 0)) > 0) message.append(buffer, n);
                        if (behaviour == Running::accepts) ::send(fd.get(), "accepted\n", 9, MSG_NOSIGNAL);
                    });
                    break;
            }
            return UniqueFd(ends[1]);
        };
        received.reserve(c.connections.size());
        const std::optional<UniqueFd> first = connection();
        ASSERT_TRUE(first);
        EXPECT_EQ(handOverUrls(*first, connection, {"quorvale://palette"}, HandOverLimits{.patience = 300ms}),
                  c.outcome);
        if (c.used >= 0) {
            EXPECT_EQ(used, static_cast<std::size_t>(c.used));
        }
        EXPECT_GT(used, 0u);
        for (std::thread& reader : readers) reader.join();
        for (const std::string& message : received) EXPECT_EQ(message, "quorvale://palette\n");
    }
}

// Refusals after an acceptance are read as far as they make sense: a line
// of another form, or an address the copy never sent, is passed over.
TEST(UrlHandOverSenderTest, OnlyRefusalsOfAddressesSentAreTakenFromTheAnswer) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const UniqueFd later(ends[1]);
    std::thread running([fd = UniqueFd(ends[0])] {
        char buffer[256];
        while (::recv(fd.get(), buffer, sizeof buffer, 0) > 0) {
        }
        const std::string answer =
            "accepted\nrefused 1 unknown host 'x'\nrefused 2 beyond the two sent\nrefused one not a number\n"
            "refused 0\nsomething newer\nrefused 0 snap missing ?position=\n";
        ::send(fd.get(), answer.data(), answer.size(), MSG_NOSIGNAL);
    });
    std::vector<RefusedUrl> refused;
    EXPECT_EQ(handOverUrls(later, [] { return std::nullopt; }, {"quorvale://snap", "quorvale://x"}, {}, &refused),
              std::nullopt);
    running.join();
    EXPECT_EQ(refused, (std::vector<RefusedUrl>{{1, "unknown host 'x'"}, {0, "snap missing ?position="}}));
}

}  // namespace
}  // namespace quorvale
