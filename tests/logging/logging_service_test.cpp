// Tests of the logging front: service names to categories, the default level, the app's log level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logging/log_level.h"
#include "logging/logging_service.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/user_defaults.h"

namespace quorvale {
namespace {

using tallywick::LogCategory;
using tallywick::Tallywick;

// Gives each test its own store, notification centre and logging module. The module is declared
// last because it is handed the members above it: they are built before it and destroyed after it.
class LoggingServiceTest : public ::testing::Test {
protected:
    UserDefaults defaults;
    NotificationCenter notifications;
    // Filled by the module's output callback, one element for each printed line, in order.
    std::vector<std::string> printed;
    Tallywick module{defaults, notifications, "Tallywick", 500, [] { return Date::fromUnixSeconds(0); },
                     [this](std::string_view line) { printed.emplace_back(line); }};
};

// The lookup takes the whole name exactly. Another case or a trailing space falls to "general",
// and "WorkspaceService+Deeplinks" has its own category instead of sharing that of the name it
// begins with.
TEST(LoggingServiceCategoryTest, ServiceNamesMapToTheirCategories) {
    struct Case {
        const char* service;
        const char* category;
    };
    const Case cases[] = {
        {"WindowMover", "windowPositioning"},
        {"windowmover", "general"},
        {"WindowMover ", "general"},
        {"WorkspaceService", "workspaces"},
        {"WorkspaceService+Deeplinks", "deeplinks"},
        {"LoggingManager", "general"},
        {"WindowCaptureService", "general"},
        {"", "general"},
        {"ScreenDebugger", "screenDebug"},
        {"SnapAreaSpacel", "dragToSnap"},
        {"MCPBridgeService", "mcp"},
        {"StatusBarManager", "menuBar"},
        {"AccessibilityElement", "accessibility"},
        {"AppDelegate", "userInterface"},
        {"KeyboardShortcutManager", "shortcuts"},
        {"PermissionManager", "permissions"},
        {"LaunchAtLogin", "startup"},
        {"ToastService", "toast"},
        {"SystemManager", "system"},
        {"UsableScreens", "windowCalculation"},
        {"SnappingManager", "windowSnapping"},
        {"ScreenDetectionService", "screenDetection"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.service);
        EXPECT_EQ(LoggingService::category(c.service).rawValue(), c.category);
    }
}

// A line logged under another category than its service's names it; a
// name that is no category (a typo) falls to "general", never to a new one.
TEST(LoggingServiceCategoryTest, CategoriesAreFoundByTheirExactName) {
    // Round trip: the raw text of each listed category must lead back to an equal category.
    for (const LogCategory& known : LoggingService::allCategories()) {
        EXPECT_EQ(LoggingService::categoryNamed(known.rawValue()), known) << known.rawValue();
    }
    // Near misses: two differ only in case, one lacks its last letter and one is empty.
    for (const char* unknown : {"Workspaces", "userinterface", "workspace", ""}) {
        EXPECT_EQ(LoggingService::categoryNamed(unknown), LogCategory::general()) << unknown;
    }
}

TEST(LoggingServiceCategoryTest, KnownCategoriesInOrder) {
    // The order is part of the expectation, so adding, removing or moving a category means
    // changing this list as well.
    const std::vector<std::string> expected{
        "general",       "system",        "windowSnapping", "windowPositioning", "windowCalculation",
        "screenDetection", "screenDebug", "workspaces",     "deeplinks",         "mcp",
        "dragToSnap",    "menuBar",       "accessibility",  "userInterface",     "shortcuts",
        "permissions",   "startup",       "toast"};
    std::vector<std::string> actual;
    for (const auto& category : LoggingService::allCategories()) actual.push_back(category.rawValue());
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(LoggingService::allCategories().front(), LogCategory::general());
}

TEST_F(LoggingServiceTest, DefaultMinimumLevelIsAppliedOnceOnAMachine) {
    int posts = 0;
    auto token =
        notifications.addObserver(notification_names::tallywickSettingsChanged, [&](const Notification&) { ++posts; });
    // Nothing is stored yet, so the module answers with its own fallback, warning.
    EXPECT_EQ(module.minimumLevel(), tallywick::LogLevel::warning);

    // The first construction stores the error level and a flag saying so. That is one settings
    // write, hence one post, already delivered when the constructor returns.
    LoggingService first(module, defaults);
    EXPECT_EQ(module.minimumLevel(), tallywick::LogLevel::error);
    EXPECT_TRUE(defaults.boolValue("LoggingService.hasAppliedDefaultMinimumLevel"));
    EXPECT_EQ(posts, 1);

    module.setMinimumLevel(tallywick::LogLevel::debug);
    // The flag is found in the shared defaults, so the level chosen in between survives. The count
    // of 2 comes from the first construction and setMinimumLevel; this construction adds none.
    LoggingService second(module, defaults);
    EXPECT_EQ(module.minimumLevel(), tallywick::LogLevel::debug);
    EXPECT_EQ(posts, 2);
}

TEST_F(LoggingServiceTest, LevelOperationsResolveTheCategoryAndDeferTheMessage) {
    LoggingService logger(module, defaults);
    // These settings must follow the construction of the logger, which puts the level at error on
    // fresh defaults. Set earlier, debug would be overwritten and the debug, info and warning
    // lines below would be dropped.
    module.setEnabled(true);
    module.setMinimumLevel(tallywick::LogLevel::debug);
    module.disableCategory(LogCategory("windowPositioning"));

    int built = 0;
    const std::string target = "(0.0, 25.0, 960.0, 1055.0)";
    // Counts how often the text is really built, which shows whether a filtered call skipped that
    // work.
    auto message = [&] {
        ++built;
        return "Moved to " + target;
    };
    logger.info(message, "WindowMover");  // the name's category is disabled
    EXPECT_EQ(built, 0);
    EXPECT_TRUE(printed.empty());

    // An explicit category replaces the one looked up from the name, so the disabled category no
    // longer applies. The line still shows WindowMover as its service.
    logger.info(message, "WindowMover", LogCategory("mcp"));
    EXPECT_EQ(built, 1);
    // A ready text, as a literal or a string, is accepted in place of a function.
    logger.debug("Scan", "ScreenDetectionService");
    logger.warning(std::string("Slow"), "LoggingManager");
    logger.error("Failed", "WindowMover", LogCategory::general());

    // Each tail starts at the bracket that closes the time, so the comparison does not depend on
    // how the time is written.
    const std::vector<std::string> tails{
        "] [WindowMover] [mcp] Moved to (0.0, 25.0, 960.0, 1055.0)",
        "] [ScreenDetectionService] [screenDetection] Scan",
        "] [LoggingManager] [general] Slow",
        "] [WindowMover] [general] Failed",
    };
    // Stops here on a wrong count, because the checks below index into the printed lines.
    ASSERT_EQ(printed.size(), tails.size());
    for (std::size_t i = 0; i < tails.size(); ++i) EXPECT_TRUE(printed[i].ends_with(tails[i])) << printed[i];
    EXPECT_TRUE(printed[1].starts_with("\xF0\x9F\x94\x8D ["));  // debug
    EXPECT_TRUE(printed[3].starts_with("\xE2\x9D\x8C ["));      // error
}

TEST(AppLogLevelTest, ReadsOnlyExactRawTexts) {
    struct Case {
        const char* raw;
        std::optional<LogLevel> level;
    };
    const Case cases[] = {{"debug", LogLevel::debug},   {"info", LogLevel::info},  {"warning", LogLevel::warning},
                          {"error", LogLevel::error},   {"Warning", std::nullopt}, {"warn", std::nullopt},
                          {"warning ", std::nullopt},   {"", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        const auto level = LogLevel::fromRaw(c.raw);
        // Once both sides agree on whether there is a level, checking one of them is enough before
        // reading both.
        ASSERT_EQ(level.has_value(), c.level.has_value());
        if (level) {
            EXPECT_EQ(*level, *c.level);
        }
    }
}

// The app's levels have text as raw value and the module's have numbers, so the two are matched
// through the module's label. Converting back must give the starting level, or the pair of
// conversions would lose information.
TEST(AppLogLevelTest, ConvertsToTheModuleLevelOfTheSameName) {
    for (LogLevel level : LogLevel::allCases()) {
        SCOPED_TRACE(std::string(level.rawValue()));
        const tallywick::LogLevel moduleLevel = level.toTallywick();
        EXPECT_EQ(moduleLevel.label(), level.rawValue());
        EXPECT_EQ(LogLevel::fromTallywick(moduleLevel), level);
    }
}

}  // namespace
}  // namespace quorvale
