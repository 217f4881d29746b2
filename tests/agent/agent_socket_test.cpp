// The agent socket over a real Unix socket: framing, order, limits, who may connect and what the set-up leaves alone.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "agent/agent_rig.h"

namespace quorvale::testing {
namespace {

// Fixture with a bridge over a simulated desktop and a real socket in the rig's scratch folder.
// Server work and client waits share the test's thread: a client made here runs the main queue
// whenever it waits, so a reply can arrive without a second thread. Nothing listens until a test
// calls start() or starts a server of its own.
struct AgentSocketTest : ::testing::Test {
    AgentRig rig;
    // Built from `rig`, which therefore has to be declared first. The "data" folder isn't created
    // here; tests that want something at the path before the start create it themselves.
    std::filesystem::path socket = rig.store.scratch.path() / "data" / "mcp.sock";

    void SetUp() override { rig.desk.addApplication("org.example.Editor", "Editor"); }

    // Without an argument the default user stands. Passing another uid lets a test be refused as a
    // foreign peer without switching users.
    bool start(std::optional<uid_t> allowedUid = std::nullopt) {
        auto options = AgentSocketServer::defaultOptions(socket);
        if (allowedUid) options.allowedUid = *allowedUid;
        return rig.bridge->start(options);
    }
    std::unique_ptr<SocketClient> client() {
        return std::make_unique<SocketClient>(socket, [this] { rig.desk.scheduler().runUntilIdle(); });
    }
    // The texts are spliced in unescaped, so id and method must not contain quotes or backslashes.
    // request("a") gives {"id":"a","method":"list_spaces"}.
    static std::string request(const std::string& id, const std::string& method = "list_spaces") {
        return R"({"id":")" + id + R"(","method":")" + method + R"("})";
    }
    static std::string idOf(const std::optional<std::string>& line) {
        if (!line) return "<none>";
        return Json::parse(*line).at("id").get<std::string>();
    }
    // A server that answers each line with "re <line>", except "late", whose
    // answer is kept in `late` for the test to send when it likes; `handled`
    // gets every line as it reaches the handler.
    std::unique_ptr<AgentSocketServer> lateServer(AgentSocketServer::Reply& late, std::vector<std::string>& handled) {
        // The handler keeps references to `late` and `handled`, so both must outlive the server.
        // The tests declare them before it, which destroys them after it.
        return std::make_unique<AgentSocketServer>(
            rig.desk.scheduler(), rig.log.service(), AgentSocketServer::defaultOptions(socket),
            [&late, &handled](std::string line, AgentSocketServer::Reply reply) {
                handled.push_back(line);
                if (line == "late") {
                    // Keeping the reply without calling it leaves the request open, and the lines
                    // behind it on the same connection stay queued until the test calls it.
                    late = std::move(reply);
                } else {
                    reply("re " + line);
                }
            });
    }
};

TEST_F(AgentSocketTest, TwoAndAHalfRequestsInOneWriteAreAnsweredInOrderAndTheThirdWhenItsLineEnds) {
    ASSERT_TRUE(start());
    auto c = client();
    ASSERT_TRUE(c->connected());
    // The pieces are cut at 10 and 15 bytes: first {"id":"c", then "meth, then the rest with the
    // line feed. Only the last piece completes a line.
    const std::string third = request("c");
    ASSERT_TRUE(c->send(request("a") + "\n" + request("b") + "\n" + third.substr(0, 10)));
    EXPECT_EQ(idOf(c->readLine()), "a");
    EXPECT_EQ(idOf(c->readLine()), "b");
    // Nothing comes back both on a timeout and on a closed connection; the reply to "c" further
    // down shows that it was the timeout.
    EXPECT_EQ(c->readLine(0.2), std::nullopt);
    ASSERT_TRUE(c->send(third.substr(10, 5)));
    EXPECT_EQ(c->readLine(0.2), std::nullopt);
    ASSERT_TRUE(c->send(third.substr(15) + "\n"));
    EXPECT_EQ(idOf(c->readLine()), "c");
}

TEST_F(AgentSocketTest, LineEndingsAndEmptyLinesAreFramedAsOneRequestPerLineFeed) {
    ASSERT_TRUE(start());
    const std::string invalid = R"({"id":"unknown","error":{"message":"Invalid JSON-RPC request"}})";
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> ids;  // "unknown" for the invalid-request reply
    };
    const Case cases[] = {
        {"carriage return before the line feed", request("crlf") + "\r\n", {"crlf"}},
        {"an empty line", "\n", {"unknown"}},
        {"a carriage return alone", "\r\n", {"unknown"}},
        {"empty lines between requests", request("x") + "\n\n" + request("y") + "\n", {"x", "unknown", "y"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A new connection for each case keeps bytes left over from one case out of the next.
        auto c = client();
        ASSERT_TRUE(c->send(test.bytes));
        for (const std::string& id : test.ids) {
            const auto line = c->readLine();
            ASSERT_TRUE(line);
            EXPECT_EQ(idOf(line), id);
            if (id == "unknown") {
                EXPECT_EQ(Json::parse(*line), Json::parse(invalid));
            }
        }
        // Catches a surplus reply, for example if "\r\n" counted as two line ends and were
        // answered twice.
        EXPECT_EQ(c->readLine(0.1), std::nullopt);
    }
}

TEST_F(AgentSocketTest, AnOversizedLineGetsAnErrorAndItsConnectionClosesWhileOthersGoOn) {
    ASSERT_TRUE(start());
    auto big = client();
    auto other = client();
    // That is 1,048,586 bytes without a line feed, so the error has to come while the line is
    // still unfinished; a server that waited for its end would go on buffering.
    ASSERT_TRUE(big->send(std::string((std::size_t{1} << 20) + 10, 'x')));
    // Written out, not taken from the server: its keys in alphabetical order.
    EXPECT_EQ(big->readLine(), std::string(R"({"error":{"message":"Request line too long"},"id":"unknown"})"));
    EXPECT_TRUE(big->closedByServer());
    ASSERT_TRUE(other->send(request("still") + "\n"));
    EXPECT_EQ(idOf(other->readLine()), "still");
}

TEST_F(AgentSocketTest, AReplyLargerThanTheSocketTakesAtOnceArrivesWholeAndBeforeTheNext) {
    // The client reads on the thread that runs the main queue: a main queue
    // that waited for the socket to drain would wait for itself.
    std::string big;
    // Running numbers make a lost, repeated or swapped stretch visible, which one repeated
    // character would not. There is no line feed among them, so the 3 MiB arrive as a single reply
    // line.
    for (int i = 0; big.size() < (std::size_t{3} << 20); ++i) big += std::to_string(i) + ",";
    AgentSocketServer server(rig.desk.scheduler(), rig.log.service(), AgentSocketServer::defaultOptions(socket),
                             [&big](std::string line, AgentSocketServer::Reply reply) {
                                 reply(line == "big" ? big : "after " + line);
                             });
    ASSERT_TRUE(server.start());
    auto c = client();
    ASSERT_TRUE(c->send("big\nsmall\nbig\n"));
    const auto first = c->readLine();
    ASSERT_TRUE(first);
    // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not megabytes of
    // text.
    EXPECT_TRUE(*first == big) << "got " << first->size() << " of " << big.size() << " bytes";
    EXPECT_EQ(c->readLine(), "after small");
    const auto third = c->readLine();
    ASSERT_TRUE(third);
    EXPECT_TRUE(*third == big);
}

TEST_F(AgentSocketTest, LinesQueuedBehindALateReplyWaitForItAndThenGoInOrder) {
    // "late" answers only when the test says; the lines behind it must not
    // reach the handler before, and a thousand sent at once (more than the
    // connection queues) all come back in order afterwards.
    std::vector<std::string> handled;
    AgentSocketServer::Reply late;
    const auto server = lateServer(late, handled);
    ASSERT_TRUE(server->start());
    auto c = client();
    auto other = client();
    std::string many = "first\nlate\n";
    for (int i = 0; i < 1000; ++i) many += std::to_string(i) + "\n";
    ASSERT_TRUE(c->send(many));
    EXPECT_EQ(c->readLine(), "re first");
    // Another connection is not held up by this one's late reply.
    ASSERT_TRUE(other->send("other\n"));
    EXPECT_EQ(other->readLine(), "re other");
    EXPECT_EQ(c->readLine(0.2), std::nullopt);
    // Shows that the numbered lines were held back from the handler itself, not merely that their
    // replies were withheld.
    EXPECT_EQ(handled, (std::vector<std::string>{"first", "late", "other"}));
    ASSERT_TRUE(late);
    late("late done");
    EXPECT_EQ(c->readLine(), "late done");
    for (int i = 0; i < 1000; ++i) {
        const auto line = c->readLine();
        ASSERT_EQ(line, "re " + std::to_string(i));
    }
    // The 1000 numbered lines plus "first", "late" and "other".
    EXPECT_EQ(handled.size(), 1003u);
}

TEST_F(AgentSocketTest, ClientsAskingInALoopFromTheirOwnThreadsGetEveryAnswerInOrder) {
    // Clients that ask again as soon as they are answered are read on while
    // the main thread waits for them; two at once, one of whose requests is
    // answered late, by the main queue, in the middle of its loop.
    std::vector<std::string> handled;
    AgentSocketServer::Reply late;
    const auto server = lateServer(late, handled);
    ASSERT_TRUE(server->start());
    constexpr int kRequests = 3000;
    // Runs on a client thread, so the client gets no pump: the main queue belongs to the test's
    // thread. Failures are collected as text, one vector per thread, and are read only after the
    // join, so they need no lock.
    const auto loop = [this](const std::string& name, std::vector<std::string>& wrong) {
        SocketClient c(socket, nullptr);
        for (int i = 0; i < kRequests; ++i) {
            // Only client "a" sends "late", once, as its request number 1500.
            const std::string line = i == kRequests / 2 && name == "a" ? "late" : name + std::to_string(i);
            const std::string expected = line == "late" ? "late done" : "re " + line;
            if (!c.send(line + "\n")) {
                wrong.push_back(line + ": not sent");
                return;
            }
            const auto reply = c.readLine();
            if (reply != expected) {
                wrong.push_back(line + ": " + reply.value_or("<none>"));
                return;
            }
        }
    };
    std::vector<std::string> wrongA;
    std::vector<std::string> wrongB;
    // Counted up also when a loop gives up early, so the main thread doesn't wait out its deadline
    // for a client that has already failed.
    std::atomic<int> done{0};
    std::thread a([&] {
        loop("a", wrongA);
        ++done;
    });
    std::thread b([&] {
        loop("b", wrongB);
        ++done;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (done < 2 && std::chrono::steady_clock::now() < deadline) {
        rig.desk.scheduler().runUntilIdle();
        // Emptying `late` before the call keeps the next turn of this loop from answering the same
        // request a second time.
        if (late) std::exchange(late, nullptr)("late done");
    }
    // The join ends even after the deadline has passed: a client whose reply doesn't come gives up
    // after readLine's ten seconds and leaves its loop.
    a.join();
    b.join();
    EXPECT_EQ(wrongA, std::vector<std::string>{});
    EXPECT_EQ(wrongB, std::vector<std::string>{});
    EXPECT_EQ(handled.size(), 2u * kRequests);
}

TEST_F(AgentSocketTest, AClientThatStopsSendingStillGetsEveryReplyBeforeTheEnd) {
    AgentSocketServer::Reply late;
    std::vector<std::string> handled;
    const auto server = lateServer(late, handled);
    ASSERT_TRUE(server->start());
    auto c = client();
    ASSERT_TRUE(c->send("a\nlate\nb\n"));
    // Closes only the sending half. The server sees the end of input while "late" is open and "b"
    // is queued, and must not take that for a client that has gone.
    ASSERT_EQ(::shutdown(c->fd(), SHUT_WR), 0);
    EXPECT_EQ(c->readLine(), "re a");
    EXPECT_EQ(c->readLine(0.2), std::nullopt);
    ASSERT_TRUE(late);
    late("late done");
    EXPECT_EQ(c->readLine(), "late done");
    EXPECT_EQ(c->readLine(), "re b");
    EXPECT_TRUE(c->closedByServer());
}

TEST_F(AgentSocketTest, TheSocketIsPrivateToItsUserInAPrivateFolder) {
    std::filesystem::create_directories(socket.parent_path());
    // The folder is opened to 0777 first, so the 0700 expected below proves that the start
    // tightens a folder that already exists, not only one it creates.
    std::filesystem::permissions(socket.parent_path(), std::filesystem::perms::all);
    ASSERT_TRUE(start());
    struct stat info {};
    // lstat looks at the entry itself, so a link to a socket elsewhere would not pass for one.
    ASSERT_EQ(::lstat(socket.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::lstat(socket.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(AgentSocketTest, APeerOfAnotherUserIsClosedWithoutAReply) {
    // The test's own process plays the foreign peer, because the only user allowed is one it
    // doesn't run as.
    ASSERT_TRUE(start(::geteuid() + 1));
    auto c = client();
    ASSERT_TRUE(c->connected());
    // The result is ignored on purpose: the server may have closed the connection already, and
    // then sending fails.
    c->send(request("foreign") + "\n");
    EXPECT_TRUE(c->closedByServer());
    EXPECT_TRUE(rig.log.contains("refused a connection from user " + std::to_string(::geteuid())));
}

TEST_F(AgentSocketTest, AProcessThatSwitchedToAnotherUserCannotTalkToTheBridge) {
    if (::geteuid() != 0) GTEST_SKIP() << "switching to another user needs root; the peer check is tested above";
    ASSERT_TRUE(start());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The group is switched first, since a process that has given up root can no longer change it.
    // The child leaves through _exit, so the copied rig's destructors don't run and can't touch
    // the parent's files. Exit code 2 means the switch failed, 1 that a reply came.
    if (child == 0) {
        // nobody:nogroup; exit 0 when the bridge answered nothing.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        // No pump here: the child holds only a copy of the main queue, and the server that should
        // answer runs in the parent.
        SocketClient c(socket, {});
        // Being kept from connecting at all is as good a result as being closed without a reply.
        if (!c.connected()) ::_exit(0);
        c.send(request("foreign") + "\n");
        ::_exit(c.readLine(5.0) ? 1 : 0);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The parent polls instead of blocking in waitpid, because the bridge does its work on this
    // thread's queue; a blocked parent would leave the child unanswered whatever the peer check
    // did.
    while (::waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline) {
        rig.desk.scheduler().runUntilIdle();
        ::poll(nullptr, 0, 5);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(AgentSocketTest, TheSetUpReplacesOnlyADeadSocketAndNeverStealsALiveOne) {
    std::filesystem::create_directories(socket.parent_path());
    {
        // A socket left behind by a run that ended.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
        // Binding creates the socket file, and closing the descriptor doesn't remove it. What
        // stays behind is a path on which nobody listens.
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    ASSERT_TRUE(start());
    EXPECT_EQ(rig.bridge->offNotice(), "");

    // The second rig has its own scratch folder but is given the first one's path, where a server
    // is now listening.
    AgentRig second;
    EXPECT_FALSE(second.bridge->start(socket));
    EXPECT_EQ(second.bridge->offNotice(),
              "the agent bridge is off: " + socket.string() + " is taken by another server listening on it");
    EXPECT_TRUE(second.log.contains(socket.string() + " is taken by another server listening on it"));
    // The first server must still answer on the path after the failed attempt to start on it.
    auto c = client();
    ASSERT_TRUE(c->send(request("first") + "\n"));
    EXPECT_EQ(idOf(c->readLine()), "first");
}

TEST_F(AgentSocketTest, APathTakenByAnotherKindOfFileIsLeftAloneAndTheNoticeSaysByWhat) {
    std::filesystem::create_directories(socket.parent_path());
    const std::filesystem::path elsewhere = rig.store.scratch.path() / "elsewhere";
    { std::ofstream(elsewhere) << "not ours"; }
    struct Case {
        const char* taker;
        std::function<void()> make;
    };
    // The link points to a regular file, yet the notice has to say "a symbolic link": the entry at
    // the path is judged, not its target.
    const Case cases[] = {
        {"a regular file", [&] { std::ofstream(socket) << "not a socket"; }},
        {"a symbolic link", [&] { std::filesystem::create_symlink(elsewhere, socket); }},
        {"a folder", [&] { std::filesystem::create_directory(socket); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.taker);
        test.make();
        EXPECT_FALSE(start());
        EXPECT_EQ(rig.bridge->offNotice(),
                  "the agent bridge is off: " + socket.string() + " is taken by " + test.taker);
        EXPECT_TRUE(
            rig.log.contains(socket.string() + " is taken by " + test.taker + ", not a socket; leaving it alone"));
        // Left as it was.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(socket)));
        // Matters most for the link case, where writing through the path would have changed the
        // file behind it.
        std::string kept;
        std::getline(std::ifstream(elsewhere), kept);
        EXPECT_EQ(kept, "not ours");
        // Frees the path for the next case. For the link this removes the link and leaves its
        // target.
        std::filesystem::remove(socket);
    }
}

TEST_F(AgentSocketTest, APathThatDoesNotFitASocketAddressIsRefused) {
    // The folder name alone has 120 characters, more than the 108 bytes Linux gives a socket
    // address. A shortened path would name a different place, so the start has to fail.
    socket = rig.store.scratch.path() / std::string(120, 'p') / "mcp.sock";
    EXPECT_FALSE(start());
    EXPECT_FALSE(rig.bridge->isServing());
    EXPECT_TRUE(rig.log.contains("socket path does not fit a socket address"));
}

TEST_F(AgentSocketTest, AClientThatLeavesMidLineGetsNothingAndTheServerGoesOn) {
    ASSERT_TRUE(start());
    {
        auto leaving = client();
        // Twelve bytes are {"id":"half" and no line feed. The client is destroyed at the end of
        // this block, which closes the connection in the middle of the line.
        ASSERT_TRUE(leaving->send(request("half").substr(0, 12)));
    }
    auto c = client();
    ASSERT_TRUE(c->send(request("next") + "\n"));
    EXPECT_EQ(idOf(c->readLine()), "next");
}

TEST_F(AgentSocketTest, StoppingClosesEveryConnectionAndRemovesTheSocket) {
    ASSERT_TRUE(start());
    auto c = client();
    ASSERT_TRUE(c->send(request("before") + "\n"));
    EXPECT_EQ(idOf(c->readLine()), "before");
    rig.bridge->stop();
    EXPECT_TRUE(c->closedByServer());
    EXPECT_FALSE(std::filesystem::exists(socket));
}

// Resident memory of this process, in bytes.
std::size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    // The first field is the total size and is read only to reach the second, the resident pages.
    // With pages of 4096 bytes, 1000 of them give 4,096,000.
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

TEST_F(AgentSocketTest, AHundredMisbehavingClientsDoNotKeepAWellBehavedOneFromItsReplies) {
    ASSERT_TRUE(start());
    // One round of 100 clients: 34 send junk, 33 leave in the middle of a line and 33 flood
    // without reading. A well-behaved client then asks 20 times while the crowd is still
    // connected.
    const auto crowdRound = [this](int roundNumber) {
        std::vector<std::unique_ptr<SocketClient>> crowd;
        for (int i = 0; i < 100; ++i) {
            auto c = client();
            ASSERT_TRUE(c->connected());
            switch (i % 3) {
                case 0:
                    c->send("\x01\x02 not json {{{\n" + std::string(5000, '[') + "\n");
                    break;
                case 1:
                    c->send(request("cut").substr(0, 9));
                    c.reset();  // closes mid-line
                    break;
                default: {
                    // Asks and asks and never reads: its replies back up.
                    std::string many;
                    // The raw send below passes on what the socket takes at once and drops the
                    // rest. SocketClient::send would run the main queue and keep trying until all
                    // 2000 lines were taken.
                    for (int k = 0; k < 2000; ++k) many += request("flood", "list_workspaces") + "\n";
                    ::send(c->fd(), many.data(), many.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
                    break;
                }
            }
            // Clients that left mid-line are null by now. The others are kept so that they stay
            // connected while the good client asks.
            if (c) crowd.push_back(std::move(c));
        }
        auto good = client();
        for (int i = 0; i < 20; ++i) {
            const std::string id = "good-" + std::to_string(roundNumber) + "-" + std::to_string(i);
            ASSERT_TRUE(good->send(request(id, "list_workspaces") + "\n"));
            const auto line = good->readLine();
            ASSERT_TRUE(line) << id;
            EXPECT_EQ(Json::parse(*line), (Json{{"id", id}, {"result", Json::array()}}));
        }
        crowd.clear();
        good.reset();
        // Every connection ends with its client.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The server notices closed clients as the main queue runs, so the count falls over
        // several turns and is not zero right after the clear.
        while (rig.bridge->server()->openConnections() > 0 && std::chrono::steady_clock::now() < deadline) {
            rig.desk.scheduler().runUntilIdle();
            ::poll(nullptr, 0, 5);
        }
        EXPECT_EQ(rig.bridge->server()->openConnections(), 0u);
    };
    // The first crowd sizes the allocator's per-thread pools; a second one
    // of the same kind must find what it needs there.
    crowdRound(1);
    // Measured after a full round, so that memory the process keeps for reuse is already part of
    // the baseline.
    const std::size_t before = residentBytes();
    crowdRound(2);
    auto after = client();
    ASSERT_TRUE(after->send(request("after") + "\n"));
    EXPECT_EQ(idOf(after->readLine()), "after");
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed memory in quarantine, so the resident
    // size tells nothing there; its leak check at exit stands in.
    (void)before;
#else
    // The 4 MiB of slack absorb ordinary variation, yet a round that left about 42 KB behind for
    // each of its 100 clients would exceed them.
    EXPECT_LT(residentBytes(), before + 4 * 1024 * 1024);
#endif
}

}  // namespace
}  // namespace quorvale::testing
