// Framing request lines off a real socket: lines split across writes and chunks, the cap on a line, the end, and how much one read takes.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/request_reader.h"

namespace quorvale::testing {
namespace {

using Status = RequestReader::Status;

// The two ends of a local stream socket: the client writes, the reader reads.
struct SocketPair {
    SocketPair() {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
            client = fds[0];
            server = fds[1];
        }
    }
    ~SocketPair() {
        if (client >= 0) ::close(client);
        if (server >= 0) ::close(server);
    }
    SocketPair(const SocketPair&) = delete;
    SocketPair& operator=(const SocketPair&) = delete;

    bool write(const std::string& bytes) const {
        return ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

    int client = -1;
    int server = -1;
};

TEST(RequestReaderTest, FramesOneLinePerLineFeedWhateverTheWritesAndEndsAtTheCapOrTheClientsEnd) {
    struct Case {
        const char* name;
        std::size_t maxLineBytes;
        // Each write is followed by one read.
        std::vector<std::string> writes;
        // The client stops sending after its writes, and the reader reads once more.
        bool clientEnds;
        std::vector<std::string> lines;
        Status status;
    };
    const std::string longLine(10000, 'x');
    const Case cases[] = {
        {"a line in three writes", 64, {R"({"id")", R"(:"a"})", "\n"}, false, {R"({"id":"a"})"}, Status::open},
        {"two and a half lines, then the rest", 64, {"a\nb\nc", "c\n"}, false, {"a", "b", "cc"}, Status::open},
        {"a carriage return stays part of its line", 64, {"a\r\n"}, false, {"a\r"}, Status::open},
        {"empty lines are lines", 64, {"\n\n"}, false, {"", ""}, Status::open},
        {"a line longer than a chunk of the socket", 20000, {longLine + "\n"}, false, {longLine}, Status::open},
        {"a line at the cap", 8, {"12345678\n"}, false, {"12345678"}, Status::open},
        {"a line over the cap", 8, {"ok\n123456789\nnever\n"}, false, {"ok"}, Status::tooLong},
        {"a line over the cap before its end came", 8, {"1234", "56789"}, false, {}, Status::tooLong},
        {"a client that leaves mid-line", 64, {"a\nhal"}, true, {"a"}, Status::ended},
        {"a client that leaves after a whole line", 64, {"a\n"}, true, {"a"}, Status::ended},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SocketPair pair;
        ASSERT_GE(pair.server, 0);
        RequestReader reader(test.maxLineBytes);
        std::vector<std::string> lines;
        Status status = Status::open;
        for (const std::string& bytes : test.writes) {
            ASSERT_TRUE(pair.write(bytes));
            status = reader.read(pair.server, lines);
            if (status != Status::open) break;
        }
        if (test.clientEnds && status == Status::open) {
            ASSERT_EQ(::shutdown(pair.client, SHUT_WR), 0);
            status = reader.read(pair.server, lines);
        }
        EXPECT_EQ(lines, test.lines);
        EXPECT_EQ(status, test.status);
    }
}

TEST(RequestReaderTest, AReadTakesAFewChunksAndLeavesTheRestForTheNext) {
    // Eighty lines of a thousand bytes: more than one read takes, so that a
    // client that sends without pause cannot keep the reader to itself.
    SocketPair pair;
    ASSERT_GE(pair.server, 0);
    std::vector<std::string> sent;
    std::string bytes;
    for (int i = 0; i < 80; ++i) {
        sent.push_back(std::to_string(i) + std::string(1000, '.'));
        bytes += sent.back() + "\n";
    }
    ASSERT_TRUE(pair.write(bytes));
    RequestReader reader(2000);
    std::vector<std::string> lines;
    ASSERT_EQ(reader.read(pair.server, lines), Status::open);
    EXPECT_GE(lines.size(), RequestReader::linesPerRead);
    EXPECT_LT(lines.size(), sent.size());
    for (int reads = 1; lines.size() < sent.size() && reads < 20; ++reads) {
        ASSERT_EQ(reader.read(pair.server, lines), Status::open);
    }
    EXPECT_EQ(lines, sent);
}

}  // namespace
}  // namespace quorvale::testing
