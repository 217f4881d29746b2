// The group name sheet: trimming blanks (space separators) and tabs, the confirm rule for the button and for Return, cancel, and a name the store refuses.
#include "ui/group_name_sheet.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvale {
namespace {

struct Confirmed {
    std::vector<std::string> names;
    std::function<void(const std::string&)> handler() {
        return [this](const std::string& name) { names.push_back(name); };
    }
};

TEST(GroupNameSheetTest, ConfirmHandsOnTheNameTrimmedOfBlanksAndTabsOnly) {
    struct Case {
        const char* typed;
        std::optional<std::string> confirmed;
    };
    const Case cases[] = {
        {"  Work  ", "Work"},
        {"\tWork\t", "Work"},
        {" \t Gaming Setup \t ", "Gaming Setup"},
        // Every space separator is a blank, the no-break space too; inside, it stays.
        {"\u00a0Work\u00a0Desk\u00a0", "Work\u00a0Desk"},
        {"\u00a0\u3000", std::nullopt},
        // Line breaks are not the sheet's to trim.
        {"\nWork\n", "\nWork\n"},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"\t \t", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Confirmed seen;
        GroupNameSheet sheet("", seen.handler());
        sheet.name = c.typed;
        EXPECT_EQ(sheet.canConfirm(), c.confirmed.has_value());
        EXPECT_EQ(sheet.confirm(), c.confirmed.has_value());
        EXPECT_EQ(*sheet.finished, c.confirmed.has_value());
        if (c.confirmed) {
            EXPECT_EQ(seen.names, std::vector<std::string>{*c.confirmed});
        } else {
            EXPECT_TRUE(seen.names.empty()) << "Return in a blank field confirms nothing, as the button";
        }
    }
}

TEST(GroupNameSheetTest, RenameStartsFromTheCurrentNameAndClearingItDisablesConfirm) {
    Confirmed seen;
    GroupNameSheet sheet("Work", seen.handler(), "Rename Group", "Rename");
    EXPECT_EQ(*sheet.name, "Work");
    EXPECT_EQ(sheet.title(), "Rename Group");
    EXPECT_EQ(sheet.buttonLabel(), "Rename");
    EXPECT_TRUE(sheet.canConfirm());
    sheet.name = "";
    EXPECT_FALSE(sheet.canConfirm());
    EXPECT_FALSE(sheet.confirm()) << "an empty rename never ungroups the whole group";
    EXPECT_FALSE(*sheet.finished);
    EXPECT_TRUE(seen.names.empty());
}

TEST(GroupNameSheetTest, NewGroupDefaultsAndCancelCallsNothing) {
    Confirmed seen;
    GroupNameSheet sheet("", seen.handler());
    EXPECT_EQ(sheet.title(), "Group Name");
    EXPECT_EQ(sheet.buttonLabel(), "Group");
    sheet.name = "Home";
    sheet.cancel();
    EXPECT_TRUE(*sheet.finished);
    EXPECT_TRUE(seen.names.empty());
    EXPECT_FALSE(sheet.confirm()) << "a finished sheet confirms nothing more";
    EXPECT_TRUE(seen.names.empty());
}

TEST(GroupNameSheetTest, ConfirmRunsOnceThoughTheSheetMayBeLetGoWhenItFinishes) {
    std::vector<std::string> names;
    auto sheet = std::make_unique<GroupNameSheet>("Work", [&names](const std::string& n) { names.push_back(n); });
    Subscription closes = sheet->finished.subscribe([&sheet](bool done) {
        if (done) sheet.reset();
    });
    GroupNameSheet* raw = sheet.get();
    EXPECT_TRUE(raw->confirm());
    EXPECT_FALSE(sheet);
    EXPECT_EQ(names, std::vector<std::string>{"Work"});
}

// A store that writes later tells the outcome later: the sheet waits open
// (a second confirm meanwhile hands nothing on), a refusal keeps it open on
// the name with the reason until the name changes, and a stored name ends
// it; an outcome told once the sheet is gone reaches nothing.
TEST(GroupNameSheetTest, ARefusedNameKeepsTheSheetOpenWithTheReasonAndAStoredOneFinishesIt) {
    std::vector<std::string> names;
    std::vector<GroupNameSheet::Told> outcomes;
    auto sheet = std::make_unique<GroupNameSheet>("", [&](const std::string& name, GroupNameSheet::Told told) {
        names.push_back(name);
        outcomes.push_back(std::move(told));
    });
    sheet->name = "Work";
    EXPECT_TRUE(sheet->confirm());
    EXPECT_FALSE(sheet->confirm()) << "a second confirm while the first is written";
    EXPECT_FALSE(*sheet->finished);

    outcomes.back()("The group could not be saved: read-only file system");
    EXPECT_FALSE(*sheet->finished);
    EXPECT_EQ(*sheet->name, "Work");
    EXPECT_EQ(*sheet->refusal, std::optional<std::string>("The group could not be saved: read-only file system"));
    sheet->name = "Work ";
    EXPECT_FALSE(sheet->refusal->has_value()) << "the next change of the name takes the reason away";

    EXPECT_TRUE(sheet->confirm());
    outcomes.back()(std::nullopt);
    EXPECT_TRUE(*sheet->finished);
    EXPECT_EQ(names, (std::vector<std::string>{"Work", "Work"}));

    sheet.reset();
    outcomes.front()("told once the sheet is gone");
}

}  // namespace
}  // namespace quorvale
