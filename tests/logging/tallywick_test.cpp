// Tests of the logging module: the filter, stored settings, line format, the ring and reports.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "logging/tallywick/tallywick.h"
#include "platform/notification_center.h"
#include "platform/user_defaults.h"

namespace quorvale::tallywick {
namespace {

// The emoji as UTF-8 bytes, written out independently of the code under test.
const std::string kDebugEmoji = "\xF0\x9F\x94\x8D";
const std::string kInfoEmoji = "\xE2\x84\xB9\xEF\xB8\x8F";
const std::string kWarningEmoji = "\xE2\x9A\xA0\xEF\xB8\x8F";
const std::string kErrorEmoji = "\xE2\x9D\x8C";

// 2025-03-14T09:26:53.589Z
const Date kFixedTime = Date::fromUnixSeconds(1741944413.589);

// Holds what a module needs from outside: a settings store, a notification centre, a clock that
// stands still and a list that takes the place of the console. Tests make the module themselves
// and then compare three views of it: the stored keys, the printed lines and the recorded entries.
class TallywickTest : public ::testing::Test {
protected:
    // Both callbacks point back into the fixture, so the module must not outlive it; a test that
    // keeps the module in a local variable meets this. The name "Test" becomes the prefix of the
    // stored keys, as in "Test.isEnabled".
    std::unique_ptr<Tallywick> makeModule(std::size_t maxRecentEntries = 500) {
        return std::make_unique<Tallywick>(
            defaults, notifications, "Test", maxRecentEntries, [this] { return now; },
            [this](std::string_view line) { printed.emplace_back(line); });
    }

    // Lowest level, no filters and a limit far above the ring size of 500, so whatever the ring
    // holds comes back.
    std::vector<std::string> allLines(const Tallywick& module) const {
        return module.recentEntries(LogLevel::debug, std::nullopt, std::nullopt, std::nullopt, 100000);
    }

    UserDefaults defaults;
    NotificationCenter notifications;
    // Read through the fixture on each call of the clock, not copied when the module is made.
    Date now = kFixedTime;
    std::vector<std::string> printed;
};

// The numbers 0 to 3 are the stored form of the levels. Both -1 and 255 must be refused, so an
// out-of-range number is not wrapped or clamped into a level.
TEST(TallywickLogLevelTest, RawValuesOrderAndMarkers) {
    struct Case {
        long long raw;
        std::optional<LogLevel> level;
    };
    const Case cases[] = {{0, LogLevel::debug},   {1, LogLevel::info}, {2, LogLevel::warning},
                          {3, LogLevel::error},   {4, std::nullopt},   {255, std::nullopt},
                          {-1, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        const auto level = LogLevel::fromRaw(c.raw);
        ASSERT_EQ(level.has_value(), c.level.has_value());
        if (level) {
            EXPECT_EQ(level->rawValue(), c.level->rawValue());
        }
    }

    // Starts at 1 to compare each level with the one before it. Strictly rising order is what lets
    // a minimum level work as a threshold.
    const auto all = LogLevel::allCases();
    for (std::size_t i = 1; i < all.size(); ++i) {
        EXPECT_LT(all[i - 1], all[i]);
        EXPECT_GE(all[i], all[i - 1]);
    }
    EXPECT_EQ(LogLevel(LogLevel::debug).emoji(), kDebugEmoji);
    EXPECT_EQ(LogLevel(LogLevel::info).emoji(), kInfoEmoji);
    EXPECT_EQ(LogLevel(LogLevel::warning).emoji(), kWarningEmoji);
    EXPECT_EQ(LogLevel(LogLevel::error).emoji(), kErrorEmoji);
    EXPECT_EQ(LogLevel(LogLevel::warning).label(), "warning");
}

TEST(TallywickLogCategoryTest, ComparesRawTextExactly) {
    EXPECT_EQ(LogCategory("general"), LogCategory::general());
    EXPECT_NE(LogCategory("General"), LogCategory::general());
    EXPECT_NE(LogCategory("general "), LogCategory::general());
    // Two equal names collapse into one element and the empty name is a category of its own, so
    // the size is 2. This needs the hash to agree with equality.
    std::unordered_set<LogCategory> set{LogCategory("mcp"), LogCategory("mcp"), LogCategory("")};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_TRUE(set.contains(LogCategory("")));
}

// The filter: enable switch, then level, then category. Each row starts from
// empty defaults, writes only what it names and logs one entry.
TEST_F(TallywickTest, FilterDecidesWhetherAnEntryIsBuiltPrintedAndRecorded) {
    struct Case {
        const char* name;
        std::optional<Json> enabled;  // stored as is; nothing: key absent
        std::optional<int> minimumLevel;
        std::vector<std::string> disabled;
        LogLevel level;
        std::string category;
        bool passes;
    };
    // The level is compared as a threshold: with nothing stored it is warning, so info is dropped
    // and warning passes. The category comes on top of that: an error in "mcp" meets the minimum
    // of 3 but is dropped because "mcp" is disabled, while "MCP" passes since the names differ in
    // case. The text "yes" counts as switched on.
    const Case cases[] = {
        {"fresh defaults drop everything", std::nullopt, std::nullopt, {}, LogLevel::error, "general", false},
        {"switch off", Json(false), 0, {}, LogLevel::error, "general", false},
        {"switch stored as 0", Json(0), 0, {}, LogLevel::error, "general", false},
        {"switch stored as text yes", Json("yes"), std::nullopt, {}, LogLevel::warning, "general", true},
        {"absent level means warning: info dropped", Json(true), std::nullopt, {}, LogLevel::info, "general", false},
        {"absent level means warning: warning passes", Json(true), std::nullopt, {}, LogLevel::warning, "general", true},
        {"below minimum", Json(true), 3, {}, LogLevel::warning, "general", false},
        {"at minimum", Json(true), 3, {}, LogLevel::error, "general", true},
        {"debug minimum lets debug through", Json(true), 0, {}, LogLevel::debug, "general", true},
        {"disabled category at error level", Json(true), 3, {"mcp"}, LogLevel::error, "mcp", false},
        {"other category still enabled", Json(true), 3, {"mcp"}, LogLevel::error, "toast", true},
        {"unknown category enabled", Json(true), 0, {}, LogLevel::debug, "notAKnownCategory", true},
        {"disabled names are case-sensitive", Json(true), 0, {"mcp"}, LogLevel::info, "MCP", true},
        {"empty category", Json(true), 0, {"x"}, LogLevel::info, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The row gets its own store and its own module, since makeModule would tie it to the
        // fixture's store and settings would leak from one row to the next.
        UserDefaults fresh;
        printed.clear();
        Tallywick module(fresh, notifications, "Test", 500, [this] { return now; },
                         [this](std::string_view line) { printed.emplace_back(line); });
        // Written after the module was made, so the row also depends on the module looking at the
        // store when asked and not at construction. An absent value leaves its key out, which is
        // not the same as storing false or 0.
        if (c.enabled) fresh.setObject("Test.isEnabled", *c.enabled);
        if (c.minimumLevel) fresh.setInteger("Test.minimumLevel", *c.minimumLevel);
        if (!c.disabled.empty()) fresh.setStringArray("Test.disabledCategories", c.disabled);

        const LogCategory category(c.category);
        // The answer of shouldLog has to match what log then does, because callers may use it to
        // decide beforehand.
        EXPECT_EQ(module.shouldLog(c.level, category), c.passes);
        int built = 0;
        module.log(
            [&] {
                ++built;
                return std::string("message");
            },
            c.level, "Svc", category);
        // A dropped entry must not even build its text, and an accepted one builds it once
        // although it is both printed and recorded.
        EXPECT_EQ(built, c.passes ? 1 : 0);
        EXPECT_EQ(printed.size(), c.passes ? 1u : 0u);
        EXPECT_EQ(allLines(module).size(), c.passes ? 1u : 0u);
    }
}

TEST_F(TallywickTest, UnusableStoredSettingsFallBack) {
    auto module = makeModule();
    // With nothing stored, logging is off and the level is warning.
    EXPECT_FALSE(module->isEnabled());
    EXPECT_EQ(module->minimumLevel(), LogLevel::warning);

    struct LevelCase {
        Json stored;
        LogLevel expected;
    };
    // Only a whole number from 0 to 3 is taken; text, a fraction, a boolean or a list falls back
    // to warning, and so does 0.0 although its value is whole. The entry 4294967296 is 2 to the
    // power of 32: cut down to 32 bits it would become 0 and wrongly read as debug.
    const LevelCase levels[] = {{Json(0), LogLevel::debug},      {Json(3), LogLevel::error},
                                {Json(7), LogLevel::warning},    {Json(-1), LogLevel::warning},
                                {Json("0"), LogLevel::warning},  {Json(0.0), LogLevel::warning},
                                {Json(2.5), LogLevel::warning},  {Json(false), LogLevel::warning},
                                {Json(4294967296ULL), LogLevel::warning},
                                {Json::array({0}), LogLevel::warning}};
    for (const auto& c : levels) {
        SCOPED_TRACE(c.stored.dump());
        defaults.setObject("Test.minimumLevel", c.stored);
        EXPECT_EQ(module->minimumLevel(), c.expected);
    }

    struct CategoryCase {
        Json stored;
        bool generalEnabled;
    };
    // The value must be a list made up of texts, or it counts as no disabled categories. One
    // number in the list discards all of it, so "general" stays enabled there. A repeated name
    // does no harm.
    const CategoryCase categories[] = {
        {Json("general"), true},
        {Json::array({"general", 5}), true},
        {Json::object({{"general", true}}), true},
        {Json::array({"general", "general"}), false},
    };
    for (const auto& c : categories) {
        SCOPED_TRACE(c.stored.dump());
        defaults.setObject("Test.disabledCategories", c.stored);
        EXPECT_EQ(module->isCategoryEnabled(LogCategory::general()), c.generalEnabled);
    }

    // A write over an unusable value starts from the empty set.
    defaults.setObject("Test.disabledCategories", Json::array({"general", 5}));
    module->disableCategory(LogCategory("mcp"));
    EXPECT_EQ(defaults.stringArray("Test.disabledCategories"), std::vector<std::string>{"mcp"});
}

TEST_F(TallywickTest, SettingsAreReadFromTheStoreOnEveryCall) {
    auto module = makeModule();
    module->setEnabled(true);
    module->setMinimumLevel(LogLevel::info);
    // Two names go in and the first is taken out again, so the stored list must end as just
    // "toast".
    module->disableCategory(LogCategory("mcp"));
    module->disableCategory(LogCategory("toast"));
    module->enableCategory(LogCategory("mcp"));
    // Looks at the raw stored values: the switch is a boolean and info is stored as the number 1.
    EXPECT_EQ(defaults.object("Test.isEnabled"), Json(true));
    EXPECT_EQ(defaults.object("Test.minimumLevel"), Json(1));
    EXPECT_EQ(defaults.stringArray("Test.disabledCategories"), std::vector<std::string>{"toast"});

    // Another writer of the same store is seen at once.
    defaults.setBool("Test.isEnabled", false);
    // The write went past the module, so a value cached inside it would give the old answer here.
    EXPECT_FALSE(module->isEnabled());
    defaults.setInteger("Test.minimumLevel", 3);
    EXPECT_EQ(module->minimumLevel(), LogLevel::error);

    module->enableAllCategories();
    EXPECT_TRUE(module->isCategoryEnabled(LogCategory("toast")));
    // Enabling everything stores an empty list; the key is not removed.
    EXPECT_EQ(defaults.object("Test.disabledCategories"), Json::array());
}

TEST_F(TallywickTest, EveryWritePostsSettingsChangedOnceWithTheInstance) {
    auto module = makeModule();
    std::vector<const Tallywick*> senders;
    // The notification name does not contain the instance's own name "Test", so an observer tells
    // instances apart by the object sent along.
    auto token = notifications.addObserver("Tallywick.settingsChanged", [&](const Notification& n) {
        // The object is carried as a pointer to the module. If it held another type, a null would
        // be recorded and the sender check below would fail.
        auto sender = n.objectAs<Tallywick*>();
        senders.push_back(sender ? *sender : nullptr);
    });

    struct Write {
        const char* name;
        std::function<void()> write;
        const char* key;
    };
    // Includes writes that ask for what already holds, such as enabling a category that was never
    // disabled. They must store and post like the others.
    const Write writes[] = {
        {"setEnabled", [&] { module->setEnabled(false); }, "Test.isEnabled"},
        {"setMinimumLevel", [&] { module->setMinimumLevel(LogLevel::warning); }, "Test.minimumLevel"},
        {"enableCategory never disabled", [&] { module->enableCategory(LogCategory("mcp")); },
         "Test.disabledCategories"},
        {"disableCategory", [&] { module->disableCategory(LogCategory("mcp")); }, "Test.disabledCategories"},
        {"disableCategory again", [&] { module->disableCategory(LogCategory("mcp")); }, "Test.disabledCategories"},
        {"enableAllCategories", [&] { module->enableAllCategories(); }, "Test.disabledCategories"},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        // Removing the key first proves that this very write put it there, and clearing the
        // senders makes the count belong to this row alone.
        defaults.removeObject(w.key);
        senders.clear();
        w.write();
        EXPECT_TRUE(defaults.contains(w.key)) << "an unchanged value is still written";
        ASSERT_EQ(senders.size(), 1u);
        EXPECT_EQ(senders[0], module.get());
    }
}

TEST_F(TallywickTest, LineFormatOnConsoleAndInQueries) {
    auto module = makeModule();
    module->setEnabled(true);
    module->setMinimumLevel(LogLevel::debug);

    struct Case {
        LogLevel level;
        std::string emoji;
        std::string category;
        std::string message;
    };
    // The odd rows show that nothing is tidied: an empty category still prints its brackets, an
    // empty message leaves the space after them, and line breaks or brackets inside a message stay
    // as they are.
    const Case cases[] = {
        {LogLevel::debug, kDebugEmoji, "screenDebug", "plain"},
        {LogLevel::info, kInfoEmoji, "", "empty category"},
        {LogLevel::warning, kWarningEmoji, "general", "first line\nsecond [line]"},
        {LogLevel::error, kErrorEmoji, "mcp", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        printed.clear();
        module->log(c.message, c.level, "Svc", LogCategory(c.category));
        ASSERT_EQ(printed.size(), 1u);
        const std::string& line = printed[0];

        // The line is checked from both ends: the head up to the bracket that opens the time and
        // the tail from the one that closes it. What lies between is the time itself.
        const std::string head = c.emoji + " [";
        const std::string tail = "] [Svc] [" + c.category + "] " + c.message;
        ASSERT_EQ(line.substr(0, head.size()), head);
        // Must come before the subtractions below, which are unsigned and would wrap around on a
        // line that is too short.
        ASSERT_GE(line.size(), head.size() + tail.size());
        EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
        // The console shows the time of day only: the seconds, no date.
        const std::string time = line.substr(head.size(), line.size() - head.size() - tail.size());
        // Only the seconds are looked for, because a time zone shifts the hours and minutes but
        // leaves the 53 in place.
        EXPECT_NE(time.find("53"), std::string::npos) << time;
        EXPECT_EQ(time.find("2025"), std::string::npos) << time;
        EXPECT_EQ(time.find_first_of("[]\n"), std::string::npos) << time;

        // The ring still holds the entries of earlier rows, so a limit of 1 picks the newest,
        // which is the one just logged.
        const auto queried =
            module->recentEntries(LogLevel::debug, std::nullopt, std::nullopt, std::nullopt, 1);
        ASSERT_EQ(queried.size(), 1u);
        // A query line has the same head and tail as the console line but carries the full date
        // and milliseconds in UTC.
        EXPECT_EQ(queried[0], c.emoji + " [2025-03-14T09:26:53.589Z" + tail);
    }
}

TEST_F(TallywickTest, RingKeepsTheNewestEntries) {
    auto module = makeModule(500);
    module->setEnabled(true);
    for (int i = 1; i <= 501; ++i) {
        // The level was never set, so the fallback of warning applies and these entries just pass
        // it.
        module->warning([&] { return "entry " + std::to_string(i); }, "Svc", LogCategory::general());
    }
    const auto lines = module->recentEntries(LogLevel::debug, std::nullopt, std::nullopt, std::nullopt, 1000);
    // Of 501 entries the ring of 500 loses the oldest, leaving 2 to 501 with the oldest first. The
    // limit of 1000 is larger than the ring, so the ring does the cutting here and not the query.
    ASSERT_EQ(lines.size(), 500u);
    EXPECT_TRUE(lines.front().ends_with("] entry 2"));
    EXPECT_TRUE(lines.back().ends_with("] entry 501"));
    // The console has no such bound: the entry that fell out of the ring was still printed.
    EXPECT_EQ(printed.size(), 501u);
}

TEST_F(TallywickTest, QueryFilters) {
    auto module = makeModule();
    module->setEnabled(true);
    module->setMinimumLevel(LogLevel::debug);
    // The entries are chosen so that the filters give different answers. "Logging" occurs in two
    // messages, and "Mover" only in a service name, which shows that the search reads nothing but
    // the message.
    module->debug("Scan started", "ScreenDetectionService", LogCategory("screenDetection"));
    module->info("Logging enabled", "LoggingManager", LogCategory("system"));
    module->warning("Slow move", "WindowMover", LogCategory("windowPositioning"));
    module->error("Move failed: logging off", "WindowMover", LogCategory("windowPositioning"));
    module->info("Client connected", "MCPBridgeService", LogCategory("mcp"));

    using Set = std::unordered_set<std::string>;
    struct Case {
        const char* name;
        LogLevel minimumLevel;
        // No set means no filter, while an empty set matches no category and returns nothing.
        std::optional<Set> categories;
        std::optional<std::string> service;
        std::optional<std::string> search;
        std::int64_t limit;
        std::vector<std::string> messages;  // expected, oldest first
    };
    // The limit applies last and keeps the newest. In "limit after filters" the search finds the
    // second and fourth entries and 1 keeps the fourth; cutting first would leave only "Client
    // connected", which does not match. An empty search text finds nothing, unlike an absent one,
    // and a negative limit acts like 0.
    const Case cases[] = {
        {"everything", LogLevel::debug, std::nullopt, std::nullopt, std::nullopt, 100,
         {"Scan started", "Logging enabled", "Slow move", "Move failed: logging off", "Client connected"}},
        {"level", LogLevel::warning, std::nullopt, std::nullopt, std::nullopt, 100,
         {"Slow move", "Move failed: logging off"}},
        {"categories", LogLevel::debug, Set{"mcp", "system"}, std::nullopt, std::nullopt, 100,
         {"Logging enabled", "Client connected"}},
        {"empty category set", LogLevel::debug, Set{}, std::nullopt, std::nullopt, 100, {}},
        {"service", LogLevel::debug, std::nullopt, "WindowMover", std::nullopt, 100,
         {"Slow move", "Move failed: logging off"}},
        {"service is case-sensitive", LogLevel::debug, std::nullopt, "loggingmanager", std::nullopt, 100, {}},
        {"search ignores case, message only", LogLevel::debug, std::nullopt, std::nullopt, "LOGGING", 100,
         {"Logging enabled", "Move failed: logging off"}},
        {"search does not look at the service", LogLevel::debug, std::nullopt, std::nullopt, "Mover", 100, {}},
        {"empty search keeps nothing", LogLevel::debug, std::nullopt, std::nullopt, "", 100, {}},
        {"limit keeps the newest", LogLevel::debug, std::nullopt, std::nullopt, std::nullopt, 2,
         {"Move failed: logging off", "Client connected"}},
        {"limit after filters", LogLevel::info, std::nullopt, std::nullopt, "logging", 1,
         {"Move failed: logging off"}},
        {"limit 0", LogLevel::debug, std::nullopt, std::nullopt, std::nullopt, 0, {}},
        {"negative limit", LogLevel::debug, std::nullopt, std::nullopt, std::nullopt, -5, {}},
        {"all filters", LogLevel::error, Set{"windowPositioning"}, "WindowMover", "failed", 10,
         {"Move failed: logging off"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = module->recentEntries(c.minimumLevel, c.categories, c.service, c.search, c.limit);
        // Stops on a wrong count, so the loop below cannot read past the expected messages.
        ASSERT_EQ(lines.size(), c.messages.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(lines[i].ends_with("] " + c.messages[i])) << lines[i];
        }
    }
}

TEST_F(TallywickTest, MessageClosureMayReadTheSettings) {
    auto module = makeModule();
    module->setEnabled(true);
    // The function runs in the middle of the error call and asks the same module for its level.
    // Building the text while holding a plain lock that minimumLevel also takes would hang here.
    // The text comes out as "warning", the fallback level, while the entry itself is an error and
    // so passes.
    module->error([&] { return std::string(module->minimumLevel().label()); }, "Svc", LogCategory::general());
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_TRUE(printed[0].ends_with("] warning"));
}

}  // namespace
}  // namespace quorvale::tallywick
