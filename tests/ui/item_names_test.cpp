// The name of a copy: the " Copy" and " Copy <n>" endings, exact case, whole-name comparison.
#include "ui/item_names.h"

#include <gtest/gtest.h>

namespace quorvale {
namespace {

TEST(ItemNamesTest, CloneNameDropsAnOldCopyEndingThenTakesTheFirstFreeNumber) {
    struct Case {
        const char* name;
        std::set<std::string> taken;
        const char* expected;
    };
    const Case cases[] = {
        {"Work", {"Work"}, "Work Copy"},
        {"Work", {"Work", "Work Copy"}, "Work Copy 2"},
        {"Work", {"Work", "Work Copy", "Work Copy 2"}, "Work Copy 3"},
        {"Work Copy", {"Work", "Work Copy"}, "Work Copy 2"},
        {"Work Copy 7", {"Work", "Work Copy 7"}, "Work Copy"},
        {"Work Copy 7", {"Work Copy", "Work Copy 7"}, "Work Copy 2"},
        // Another case, or not at the very end: part of the name.
        {"Work copy", {"Work copy"}, "Work copy Copy"},
        {"Copy of Work", {"Copy of Work"}, "Copy of Work Copy"},
        {"Work Copy2", {"Work Copy2"}, "Work Copy2 Copy"},
        {"Work COPY", {"Work COPY"}, "Work COPY Copy"},
        // Only the last ending goes.
        {"Work Copy Copy", {"Work Copy Copy", "Work Copy"}, "Work Copy Copy 2"},
        // Names compare exactly: another case is free.
        {"Work", {"Work", "work copy"}, "Work Copy"},
        {"", {""}, " Copy"},
        {"Copy", {"Copy"}, "Copy Copy"},
        {" Copy", {" Copy"}, " Copy 2"},
        // Not a taken name at all: the copy still says so.
        {"Solo", {}, "Solo Copy"},
        // Digits of other scripts are not the counter.
        {"Work Copy \u0663", {"Work Copy \u0663"}, "Work Copy \u0663 Copy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cloneName(c.name, c.taken), c.expected);
    }
}

TEST(ItemNamesTest, TheDeleteConfirmationSaysItCannotBeUndone) {
    EXPECT_STREQ(deleteConfirmationMessage, "This action cannot be undone.");
}

}  // namespace
}  // namespace quorvale
