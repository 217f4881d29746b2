// Tests of shared lists: what each edit shares with the list it came from, and the plain vector read from one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/shared_list.h"

namespace quorvale {
namespace {

using Names = SharedList<std::string>;

// Whether `list` holds the very record `from` holds at `index`.
bool shares(const Names& list, std::size_t at, const Names& from, std::size_t index) {
    return list.entry(at) == from.entry(index);
}

TEST(SharedList, EachEditSharesTheRecordsItLeavesAloneAndChangesNoOtherList) {
    const Names list = std::vector<std::string>{"a", "b", "c"};

    const Names replaced = list.replacing(1, "B");
    EXPECT_EQ(replaced, (std::vector<std::string>{"a", "B", "c"}));
    EXPECT_TRUE(shares(replaced, 0, list, 0) && shares(replaced, 2, list, 2));
    EXPECT_FALSE(shares(replaced, 1, list, 1));

    const Names edited = list.editing([](const std::string& s) { return s != "b"; }, [](std::string& s) { s += "!"; });
    EXPECT_EQ(edited, (std::vector<std::string>{"a!", "b", "c!"}));
    EXPECT_TRUE(shares(edited, 1, list, 1)) << "a record no edit matched was copied";

    const Names kept = list.filtered([](const std::string& s) { return s != "a"; });
    EXPECT_EQ(kept, (std::vector<std::string>{"b", "c"}));
    EXPECT_TRUE(shares(kept, 0, list, 1) && shares(kept, 1, list, 2));

    const Names longer = list.appending(std::vector<std::string>{"d"}).appending(kept);
    EXPECT_EQ(longer, (std::vector<std::string>{"a", "b", "c", "d", "b", "c"}));
    EXPECT_TRUE(shares(longer, 4, list, 1));

    EXPECT_EQ(list, (std::vector<std::string>{"a", "b", "c"})) << "an edit changed the list it came from";
    EXPECT_TRUE(Names().appending(Names()).empty());
}

// Code that takes a plain vector keeps a reference into it, as it kept one
// into a vector it was handed: it must stay valid while any copy of the
// list lives, and be made once for all of them.
TEST(SharedList, ThePlainVectorIsMadeOnceAndLivesAsLongAsTheList) {
    Names list = std::vector<std::string>{"a", "b"};
    const Names copy = list;
    const std::vector<std::string>& plain = list;
    list = Names(std::vector<std::string>{"other"});
    EXPECT_EQ(plain, (std::vector<std::string>{"a", "b"}));
    const std::vector<std::string>& again = copy;
    EXPECT_EQ(&plain, &again);
}

}  // namespace
}  // namespace quorvale
