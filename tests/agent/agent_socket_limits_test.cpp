// The agent socket's limits on virtual time: idle and stalled clients are left, busy ones kept, and a crowd of idle ones locks nobody out.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "agent/agent_rig.h"

namespace quorvale::testing {
namespace {

using namespace std::chrono_literals;

struct AgentSocketLimitsTest : ::testing::Test {
    AgentRig rig;
    std::filesystem::path socket = rig.store.scratch.path() / "data" / "mcp.sock";
    sim::SimScheduler& scheduler = rig.desk.scheduler();
    AgentSocketServer::Reply late;
    // Appended to every answer.
    std::string padding;

    // Answers each line with "re <line>", except "late", whose answer the
    // test gives when it likes.
    std::unique_ptr<AgentSocketServer> server(AgentSocketServer::Options options) {
        auto made = std::make_unique<AgentSocketServer>(
            scheduler, rig.log.service(), std::move(options), [this](std::string line, AgentSocketServer::Reply reply) {
                if (line == "late") {
                    late = std::move(reply);
                } else {
                    reply("re " + line + padding);
                }
            });
        EXPECT_TRUE(made->start());
        return made;
    }
    std::unique_ptr<AgentSocketServer> server() { return server(AgentSocketServer::defaultOptions(socket)); }
    std::unique_ptr<SocketClient> client() {
        auto made = std::make_unique<SocketClient>(socket, [this] { scheduler.runUntilIdle(); });
        EXPECT_TRUE(made->connected());
        scheduler.runUntilIdle();
        return made;
    }
};

TEST_F(AgentSocketLimitsTest, AConnectionIdleForTheLimitIsClosedWhileOneThatKeepsAskingStays) {
    const std::size_t timersBefore = scheduler.pendingTimerCount();
    const auto s = server();
    scheduler.runUntilIdle();
    EXPECT_EQ(scheduler.pendingTimerCount(), timersBefore) << "no timer runs while no client is connected";

    auto idle = client();
    ASSERT_TRUE(idle->send("half a li"));
    auto asked = client();
    ASSERT_TRUE(asked->send("one\n"));
    ASSERT_EQ(asked->readLine(), "re one");
    auto busy = client();
    EXPECT_EQ(scheduler.pendingTimerCount(), timersBefore + 1) << "one timer, however many connections";

    // The busy client asks every ten seconds, for a minute.
    for (int i = 0; i < 6; ++i) {
        scheduler.advance(10.0);
        const std::string line = "ask" + std::to_string(i);
        ASSERT_TRUE(busy->send(line + "\n"));
        ASSERT_EQ(busy->readLine(), "re " + line);
        if (i == 1) {
            // 20 s: nobody has reached the limit yet.
            EXPECT_EQ(s->openConnections(), 3u);
        }
    }
    EXPECT_TRUE(idle->closedByServer(1.0));
    EXPECT_TRUE(asked->closedByServer(1.0));
    EXPECT_EQ(s->openConnections(), 1u);

    busy.reset();
    scheduler.runUntilIdle();
    EXPECT_EQ(s->openConnections(), 0u);
    EXPECT_EQ(scheduler.pendingTimerCount(), timersBefore) << "the timer goes with the last connection";
}

TEST_F(AgentSocketLimitsTest, TheIdleLimitIsAnOptionAndCountsFromTheLastAnswerNotFromTheRequest) {
    auto options = AgentSocketServer::defaultOptions(socket);
    options.idleLimit = 200ms;
    const auto s = server(options);
    auto c = client();
    ASSERT_TRUE(c->send("late\n"));
    scheduler.runUntilIdle();
    ASSERT_TRUE(late);
    // The server's own slowness is not the client's idleness.
    scheduler.advance(60.0);
    EXPECT_EQ(s->openConnections(), 1u);
    std::exchange(late, nullptr)("late done");
    EXPECT_EQ(c->readLine(), "late done");
    scheduler.advance(0.19);
    EXPECT_EQ(s->openConnections(), 1u);
    scheduler.advance(0.02);
    EXPECT_TRUE(c->closedByServer(1.0));
    EXPECT_EQ(s->openConnections(), 0u);
}

TEST_F(AgentSocketLimitsTest, AClientThatReadsNoneOfItsRepliesIsLeftAfterTheSendTimeout) {
    auto options = AgentSocketServer::defaultOptions(socket);
    const auto s = server(options);
    auto stalled = client();
    // Far more reply bytes than a socket holds.
    padding.assign(60000, '.');
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(stalled->send("ask" + std::to_string(i) + "\n"));
    scheduler.runUntilIdle();
    ASSERT_EQ(s->openConnections(), 1u);
    scheduler.advance(toSeconds(options.sendTimeout) - 0.5);
    EXPECT_EQ(s->openConnections(), 1u);
    scheduler.advance(1.0);
    EXPECT_EQ(s->openConnections(), 0u);
    EXPECT_TRUE(rig.log.contains("closed a connection whose client reads no replies"));
}

// Raises this process's soft limit on open files to `wanted` where the hard
// limit allows; false when it does not.
bool allowOpenFiles(rlim_t wanted) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    if (limit.rlim_cur >= wanted) return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) return false;
    limit.rlim_cur = wanted;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

TEST_F(AgentSocketLimitsTest, ThreeHundredIdleConnectionsDoNotKeepANewClientFromItsAnswer) {
    // 300 clients, the server's end of as many as it keeps, and the rig's own.
    if (!allowOpenFiles(1024)) GTEST_SKIP() << "the hard limit on open files is below 1024";
    const auto options = AgentSocketServer::defaultOptions(socket);
    const auto s = server(options);
    std::vector<std::unique_ptr<SocketClient>> idle;
    for (int i = 0; i < 300; ++i) {
        idle.push_back(client());
        ASSERT_TRUE(idle.back()->send("never end"));
    }
    scheduler.runUntilIdle();
    EXPECT_EQ(s->openConnections(), options.maxConnections);

    const auto asked = std::chrono::steady_clock::now();
    auto fresh = client();
    ASSERT_TRUE(fresh->send("hello\n"));
    EXPECT_EQ(fresh->readLine(1.0), "re hello");
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
    // The clients that waited longest made room, first come first gone.
    EXPECT_TRUE(idle.front()->closedByServer(1.0));
    EXPECT_EQ(s->openConnections(), options.maxConnections);

    // Then the idle limit ends the rest, and the answered client with them.
    scheduler.advance(toSeconds(options.idleLimit) + 1.0);
    EXPECT_EQ(s->openConnections(), 0u);
    EXPECT_TRUE(idle.back()->closedByServer(1.0));
    EXPECT_TRUE(fresh->closedByServer(1.0));
}

}  // namespace
}  // namespace quorvale::testing
