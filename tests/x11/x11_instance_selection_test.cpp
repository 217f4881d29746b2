// The one-copy selection on a real X server: of claims made at once exactly one wins and the others learn where it
// listens, its owner's end frees it, and an owner that names its socket badly is read as naming none.
#include "platform/x11/x11_instance_selection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "x11/x11_fixture.h"

namespace quorvale::testing {
namespace {

class X11InstanceSelectionTest : public X11DesktopTest {
protected:
    void SetUp() override {
        X11DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NE(desk_->connection().atoms().instanceSelection, static_cast<xcb_atom_t>(XCB_ATOM_NONE));
        // A program of an earlier test on this desktop may still be on its
        // way out.
        ASSERT_TRUE(eventually([&] { return owner() == XCB_WINDOW_NONE; })) << "the selection is held already";
    }

    // Who owns the selection of this process's user now, as the server says.
    xcb_window_t owner() {
        X11Connection& x = desk_->connection();
        const auto reply = x.reply(xcb_get_selection_owner_reply,
                                   xcb_get_selection_owner(x.xcb(), x.atoms().instanceSelection));
        return reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
    }

    static std::unique_ptr<X11Connection> connect() {
        std::string error;
        auto connection = X11Connection::open({}, &error);
        EXPECT_TRUE(connection) << error;
        return connection;
    }
};

std::string socketOf(std::size_t copy) { return "/run/user/1000/quorvale/copy-" + std::to_string(copy) + ".sock"; }

TEST_F(X11InstanceSelectionTest, OfCopiesClaimingAtOnceExactlyOneWinsAndTheOthersLearnWhereItListens) {
    constexpr std::size_t kCopies = 4;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::unique_ptr<X11Connection>> connections;
        for (std::size_t i = 0; i < kCopies; ++i) {
            connections.push_back(connect());
            ASSERT_TRUE(connections.back());
        }
        std::vector<X11InstanceClaim> claims(kCopies);
        std::latch start(kCopies);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < kCopies; ++i) {
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                claims[i] = claimInstanceSelection(*connections[i], socketOf(i));
            });
        }
        for (std::thread& thread : threads) thread.join();

        std::optional<std::size_t> winner;
        for (std::size_t i = 0; i < kCopies; ++i) {
            if (claims[i].outcome != X11InstanceClaim::Outcome::claimed) continue;
            ASSERT_FALSE(winner) << "copies " << *winner << " and " << i << " both won";
            winner = i;
        }
        ASSERT_TRUE(winner) << "no copy won";
        for (std::size_t i = 0; i < kCopies; ++i) {
            if (i == *winner) continue;
            EXPECT_EQ(claims[i].outcome, X11InstanceClaim::Outcome::heldByAnother) << claims[i].problem;
            EXPECT_EQ(claims[i].runningSocket, socketOf(*winner)) << "copy " << i;
        }
        EXPECT_NE(owner(), static_cast<xcb_window_t>(XCB_WINDOW_NONE));

        // The winner's end frees the selection; the next claim takes it.
        connections[*winner].reset();
        ASSERT_TRUE(eventually([&] { return owner() == XCB_WINDOW_NONE; })) << "the selection outlived its owner";
        if (round == 0) {
            const std::size_t next = (*winner + 1) % kCopies;
            EXPECT_EQ(claimInstanceSelection(*connections[next], socketOf(next)).outcome,
                      X11InstanceClaim::Outcome::claimed);
        }
        connections.clear();
        ASSERT_TRUE(eventually([&] { return owner() == XCB_WINDOW_NONE; }));
    }
}

// Another client may hold the name (a stale build, a program that took it):
// what its window says is read as no socket at all unless it is whole text.
TEST_F(X11InstanceSelectionTest, AnOwnerThatNamesNoSocketAsWholeTextIsReadAsNamingNone) {
    struct Case {
        std::string name;
        // The property the owner's window carries: its type ("" for none) and bytes.
        std::string type;
        std::string value;
        std::optional<std::string> read;
    };
    const std::string longest(256, 'x');
    const Case cases[] = {
        {"no property", "", "", std::nullopt},
        {"Latin-1 text", "STRING", "/run/user/1000/quorvale/instance-:0.sock", std::nullopt},
        {"a number", "CARDINAL", "1234", std::nullopt},
        {"text longer than any socket's path", "UTF8_STRING", longest + "/", std::nullopt},
        {"text as long as can be read", "UTF8_STRING", longest, longest},
        {"empty text", "UTF8_STRING", "", std::string()},
        {"a relative path", "UTF8_STRING", "instance-:0.sock", std::string("instance-:0.sock")},
    };
    X11Connection& x = desk_->connection();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const std::unique_ptr<X11Connection> holder = connect();
            ASSERT_TRUE(holder);
            xcb_connection_t* h = holder->xcb();
            const xcb_window_t window = xcb_generate_id(h);
            xcb_create_window(h, 0, window, holder->root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                              XCB_COPY_FROM_PARENT, 0, nullptr);
            if (!c.type.empty()) {
                const auto type = holder->reply(
                    xcb_intern_atom_reply,
                    xcb_intern_atom(h, 0, static_cast<std::uint16_t>(c.type.size()), c.type.c_str()));
                ASSERT_TRUE(type);
                const bool words = c.type == "CARDINAL";
                const std::uint32_t number = 1234;
                xcb_change_property(h, XCB_PROP_MODE_REPLACE, window, holder->atoms().instanceSocket, type->atom,
                                    words ? 32 : 8, words ? 1 : static_cast<std::uint32_t>(c.value.size()),
                                    words ? static_cast<const void*>(&number) : c.value.data());
            }
            xcb_set_selection_owner(h, window, holder->atoms().instanceSelection, XCB_CURRENT_TIME);
            // Its reply comes once the server has done all of the above.
            const auto held = holder->reply(xcb_get_selection_owner_reply,
                                            xcb_get_selection_owner(h, holder->atoms().instanceSelection));
            ASSERT_TRUE(held && held->owner == window);

            const X11InstanceClaim claim = claimInstanceSelection(x, "/run/user/1000/quorvale/instance-:0.sock");
            EXPECT_EQ(claim.outcome, X11InstanceClaim::Outcome::heldByAnother) << claim.problem;
            EXPECT_EQ(claim.runningSocket, c.read);
            EXPECT_EQ(owner(), window) << "the claim took the selection from its owner";
        }
        ASSERT_TRUE(eventually([&] { return owner() == XCB_WINDOW_NONE; }));
    }
}

}  // namespace
}  // namespace quorvale::testing
