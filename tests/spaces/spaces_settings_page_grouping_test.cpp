// Grouping spaces by folder: the order of named groups, the ungrouped last, composed accents, and headers under a filter.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "spaces/spaces_settings_page_rig.h"
#include "ui/folder_groups.h"

namespace quorvale {
namespace {

using testing::makeSpace;
using testing::namesOf;

// Checks how spaces are split by folder, first by calling groupedByFolder on hand-made lists, then
// through a live settings page. In the table, spaces are named "0", "1" and so on by input
// position, so an expected group can list its members as indexes. One comparison covers group
// order, keys and the order of members. The second test reads the page's groups, which follow its
// search text, and passes their count to the rule for showing headers.
struct GroupingCase {
    const char* title;
    // Each space's folder, in input order; the space is named by its index.
    std::vector<std::optional<std::string>> folders;
    // Each group: its key and the indexes of its spaces.
    std::vector<std::pair<std::string, std::vector<std::string>>> expected;
};

// "e" followed by the combining acute accent, and the precomposed "é".
const std::string decomposedE = "e\xCC\x81";
const std::string composedE = "\xC3\xA9";

TEST(GroupedByFolder, NamedGroupsComeInCodePointOrderThenTheUngroupedInInputOrder) {
    // A missing folder and an empty one share the key "", which comes last although "" would sort
    // first. "B" (0x42) precedes "a" (0x61), and "10" precedes "9" because the first characters
    // decide. In the accent row the key is the composed form even though the decomposed spelling
    // comes first.
    const std::vector<GroupingCase> cases = {
        {"nothing in, nothing out", {}, {}},
        {"no folders: one ungrouped group", {std::nullopt, std::nullopt}, {{"", {"0", "1"}}}},
        {"an empty folder is no folder", {"", std::nullopt, "Work"}, {{"Work", {"2"}}, {"", {"0", "1"}}}},
        {"case-sensitive, not by locale", {"b", "B", "a", "\xC3\x84", std::nullopt},
         {{"B", {"1"}}, {"a", {"2"}}, {"b", {"0"}}, {"\xC3\x84", {"3"}}, {"", {"4"}}}},
        {"upper case before lower, digits as text", {"alpha", "Zeta", "9", "10"},
         {{"10", {"3"}}, {"9", {"2"}}, {"Zeta", {"1"}}, {"alpha", {"0"}}}},
        {"far apart, gathered in input order", {"Work", std::nullopt, "Home", "Work"},
         {{"Home", {"2"}}, {"Work", {"0", "3"}}, {"", {"1"}}}},
        {"a blank is a name; Work and work differ", {" ", "Work", "work"},
         {{" ", {"0"}}, {"Work", {"1"}}, {"work", {"2"}}}},
        {"an accent typed two ways is one group", {"Caf" + decomposedE, "Caf" + composedE},
         {{"Caf" + composedE, {"0", "1"}}}},
    };
    for (const GroupingCase& c : cases) {
        std::vector<WorkspaceSpace> input;
        for (std::size_t i = 0; i < c.folders.size(); ++i) input.push_back(makeSpace(std::to_string(i), c.folders[i]));
        const auto groups = groupedByFolder(input);
        std::vector<std::pair<std::string, std::vector<std::string>>> got;
        for (const auto& group : groups) got.emplace_back(group.key, namesOf(group.items));
        // The loop goes on after a mismatch, so the title is what tells which row failed.
        EXPECT_EQ(got, c.expected) << c.title;
    }
}

TEST(SpacesPageGroups, HeadersShowOnlyWhileTheFilteredSpacesFormTwoGroups) {
    testing::SpacesPageRig r;
    EXPECT_EQ(r.groupKeys(), std::vector<std::string>{""}) << "the global space alone";
    r.add("Office", "Work");
    r.add("Studio", "Work");
    EXPECT_EQ(r.groupKeys(), (std::vector<std::string>{"Work", ""}));
    EXPECT_TRUE(SpacesSettingsPage::showsGroupHeaders(r.page->groups().size()));
    EXPECT_EQ(SpacesSettingsPage::groupTitle(""), "Default");
    EXPECT_EQ(SpacesSettingsPage::groupTitle("Work"), "Work");

    r.page->searchText.set("o");
    EXPECT_EQ(r.groupKeys(), (std::vector<std::string>{"Work", ""})) << "Global and Office both hold an o";
    // Only Studio matches now. The ungrouped group disappears with Global instead of staying as an
    // empty one, which leaves a single group and no headers.
    r.page->searchText.set("Stu");
    EXPECT_EQ(r.groupKeys(), std::vector<std::string>{"Work"});
    EXPECT_FALSE(SpacesSettingsPage::showsGroupHeaders(r.page->groups().size()));
}

}  // namespace
}  // namespace quorvale
