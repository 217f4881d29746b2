// The clipboard's text read apart from the main thread: in one property or in pieces, and refused past the limit
// without taking the rest.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/x11/x11_clipboard_reader.h"
#include "x11/user_keys.h"

namespace quorvale::testing {
namespace {

constexpr std::size_t kLimit = 1U << 20;
constexpr std::size_t kPiece = 64U << 10;

class X11ClipboardReaderTest : public X11DesktopTest {
protected:
    ClipboardRead read() {
        return X11ClipboardReader::readNow({}, ClipboardReader::Source::clipboard, kLimit, std::chrono::seconds(2));
    }
};

TEST_F(X11ClipboardReaderTest, TextUpToTheLimitIsReadWholeInOnePropertyOrInPieces) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t piece;
    };
    std::string mixed = "Caf\u00E9 \u65E5\u672C ";
    while (mixed.size() < kLimit - 16) mixed += mixed;
    mixed.resize(kLimit - 16);
    mixed += "0123456789abcdef";
    const std::vector<Case> cases = {
        {"small, in one property", R"({"name":"Harbour"})", 0},
        {"up to the limit, in one property", std::string(kLimit, 'x'), 0},
        {"up to the limit, in pieces", mixed, kPiece},
        {"a piece's size exactly, in pieces", std::string(kPiece, 'y'), kPiece},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipboardOwner owner(desk_->connection(), c.text, c.piece);
        ASSERT_TRUE(owner.owns());
        const ClipboardRead got = read();
        EXPECT_EQ(got.outcome, ClipboardRead::Outcome::text);
        EXPECT_EQ(got.text.size(), c.text.size());
        EXPECT_TRUE(got.text == c.text) << "the text read differs from the text held";
    }
}

TEST_F(X11ClipboardReaderTest, TextPastTheLimitIsRefusedWithItsSizeWithoutTakingTheRest) {
    struct Case {
        const char* name;
        std::size_t piece;
        std::optional<std::uint32_t> announced;
        // The size the refusal gives.
        std::size_t atLeast;
        // The most pieces the holder may have written for it.
        int mostPieces;
    };
    const std::string huge(5U << 20, 'x');
    const std::vector<Case> cases = {
        {"in one property", 0, std::nullopt, huge.size(), 0},
        {"in pieces, its size announced", kPiece, std::nullopt, huge.size(), 0},
        // ICCCM's size is a lower bound: a holder may announce less than it has.
        {"in pieces, announced as one byte", kPiece, 1, kLimit + kPiece, static_cast<int>(kLimit / kPiece) + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipboardOwner owner(desk_->connection(), huge, c.piece, c.announced);
        ASSERT_TRUE(owner.owns());
        const ClipboardRead got = read();
        EXPECT_EQ(got.outcome, ClipboardRead::Outcome::tooLarge);
        EXPECT_EQ(got.atLeast, c.atLeast);
        EXPECT_TRUE(got.text.empty());
        EXPECT_LE(owner.piecesWritten(), c.mostPieces) << "the reader took more than it needed to refuse";
    }
}

TEST_F(X11ClipboardReaderTest, AClipboardWithoutAHolderGivesAFailedRead) {
    {
        ClipboardOwner gone(desk_->connection(), "held until now");
        ASSERT_TRUE(gone.owns());
    }
    // The holder's window went with its connection, and the selection with it.
    EXPECT_TRUE(eventually([&] { return read().outcome == ClipboardRead::Outcome::failed; }));
}

}  // namespace
}  // namespace quorvale::testing
