// The clipboard's text read apart from the main thread: in one property or in pieces, and refused past the limit
// at once, its holder let go.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/x11/x11_clipboard_reader.h"
#include "platform/x11/x11_connection.h"
#include "x11/clipboard_owner.h"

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

// A holder writes each piece once the last is taken, and waits for good for
// a requestor that stops taking them (xclip then answers nobody else): the
// read answers as soon as it knows the text is too long, then takes the rest
// and drops it, so that the holder's next requestor is answered.
TEST_F(X11ClipboardReaderTest, TextPastTheLimitIsRefusedAtOnceAndItsHolderIsLetGo) {
    struct Case {
        const char* name;
        std::size_t piece;
        std::optional<std::uint32_t> announced;
        ClipboardOwner::Manner manner;
        // The size the refusal gives, and whether the holder gave it.
        std::size_t atLeast;
        bool sizeKnown;
        // The most pieces the holder may have written by the time the read
        // answers: as many as it takes to learn the text is too long, and
        // the next one, which the holder may be writing meanwhile.
        int mostPieces;
    };
    const std::string huge(5U << 20, 'x');
    const int pastTheLimit = static_cast<int>(kLimit / kPiece) + 1;
    const std::vector<Case> cases = {
        {"in one property", 0, std::nullopt, {}, huge.size(), true, 0},
        {"in pieces, its size announced", kPiece, std::nullopt, {}, huge.size(), true, 1},
        // ICCCM's size is a lower bound: a holder may announce less than it has.
        {"in pieces, announced as one byte", kPiece, 1, {}, kLimit + kPiece, false, pastTheLimit + 1},
        {"in pieces without a size, answering one requestor at a time (xclip)", kPiece, std::nullopt,
         {.saysSize = false, .oneAtATime = true}, kLimit + kPiece, false, pastTheLimit + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipboardOwner owner(desk_->connection(), huge, c.piece, c.announced, c.manner);
        ASSERT_TRUE(owner.owns());
        int piecesAtAnswer = -1;
        const ClipboardRead got = X11ClipboardReader::readNow(
            {}, ClipboardReader::Source::clipboard, kLimit, std::chrono::seconds(2),
            [&](const ClipboardRead&) { piecesAtAnswer = owner.piecesWritten(); });
        EXPECT_EQ(got.outcome, ClipboardRead::Outcome::tooLarge);
        EXPECT_EQ(got.atLeast, c.atLeast);
        EXPECT_EQ(got.sizeKnown, c.sizeKnown);
        EXPECT_TRUE(got.text.empty());
        EXPECT_LE(piecesAtAnswer, c.mostPieces) << "the read took more than it needed before it answered";
        if (c.piece > 0) {
            EXPECT_EQ(owner.handoversEnded(), 1) << "the holder was left waiting for its next piece to be taken";
        }
        // The holder answers its next requestor.
        EXPECT_EQ(read().outcome, ClipboardRead::Outcome::tooLarge);
    }
}

TEST_F(X11ClipboardReaderTest, AClipboardWithoutAHolderGivesAnEmptyRead) {
    {
        ClipboardOwner gone(desk_->connection(), "held until now");
        ASSERT_TRUE(gone.owns());
    }
    // The holder's window went with its connection, and the selection with it.
    EXPECT_TRUE(eventually([&] { return read().outcome == ClipboardRead::Outcome::empty; }));
}

}  // namespace
}  // namespace quorvale::testing
