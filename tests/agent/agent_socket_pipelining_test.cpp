// Requests sent together on the agent socket: answered in order with the bytes each gets alone, and a client that stops reading its answers holding up nobody else.
#include <gtest/gtest.h>

#include "agent/agent_rig.h"

namespace quorvale::testing {
namespace {

struct AgentPipeliningTest : ::testing::Test {
    AgentRig rig;
    std::filesystem::path socket = rig.store.scratch.path() / "data" / "mcp.sock";

    std::unique_ptr<SocketClient> client() {
        return std::make_unique<SocketClient>(socket, [this] { rig.desk.scheduler().runUntilIdle(); });
    }
};

TEST_F(AgentPipeliningTest, ManyRequestsInOneWriteGetTheRepliesTheyGetOneAtATimeInOrder) {
    rig.desk.addApplication("org.example.Editor", "Editor");
    ASSERT_TRUE(rig.bridge->start(socket));
    // Valid requests, an unknown method, a bad parameter and lines that are
    // no request, over and over: far more than one read or one write takes.
    const std::vector<std::string> kinds = {
        R"({"id":"%","method":"list_spaces"})",
        R"({"id":"%","method":"list_workspaces"})",
        R"({"id":"%","method":"no_such_method"})",
        R"({"id":"%","method":"get_workspace_detail","params":{"name":7}})",
        R"(not json %)",
        R"({"id":"%","method":"get_restoration_status"})",
    };
    std::vector<std::string> lines;
    std::vector<std::string> expected;
    for (int i = 0; i < 600; ++i) {
        std::string line = kinds[static_cast<std::size_t>(i) % kinds.size()];
        line.replace(line.find('%'), 1, std::to_string(i));
        expected.push_back(rig.rawCall(line));
        lines.push_back(std::move(line));
    }
    std::string all;
    for (const std::string& line : lines) all += line + "\n";

    auto c = client();
    ASSERT_TRUE(c->send(all));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto reply = c->readLine();
        ASSERT_EQ(reply, expected[i]) << "reply " << i << " to " << lines[i];
    }
    EXPECT_EQ(c->readLine(0.1), std::nullopt);
}

TEST_F(AgentPipeliningTest, AClientThatStopsReadingHoldsUpNoOtherAndLaterGetsEveryReplyInOrder) {
    // Each reply is 20 KB: the batches the main thread writes fill the idle
    // client's socket at once, and the rest waits for room in it.
    const auto replyTo = [](const std::string& line) { return line + ":" + std::string(20000, '.'); };
    AgentSocketServer server(rig.desk.scheduler(), rig.log.service(), AgentSocketServer::defaultOptions(socket),
                             [&replyTo](std::string line, AgentSocketServer::Reply reply) { reply(replyTo(line)); });
    ASSERT_TRUE(server.start());
    auto idle = client();
    std::string many;
    for (int i = 0; i < 300; ++i) many += "idle" + std::to_string(i) + "\n";
    ASSERT_TRUE(idle->send(many));

    auto busy = client();
    for (int i = 0; i < 50; ++i) {
        const std::string line = "busy" + std::to_string(i);
        ASSERT_TRUE(busy->send(line + "\n" + line + "b\n"));
        ASSERT_EQ(busy->readLine(), replyTo(line));
        ASSERT_EQ(busy->readLine(), replyTo(line + "b"));
    }
    for (int i = 0; i < 300; ++i) {
        const std::string line = "idle" + std::to_string(i);
        ASSERT_EQ(idle->readLine(), replyTo(line)) << line;
    }
    EXPECT_EQ(idle->readLine(0.1), std::nullopt);
}

}  // namespace
}  // namespace quorvale::testing
