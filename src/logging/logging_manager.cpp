// The logging presets, the settings summary and the detection of the preset the settings amount to.
#include "logging/logging_manager.h"

#include <initializer_list>
#include <string_view>

#include "logging/tallywick/tallywick.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"

namespace quorvale {

namespace {

using LogCategory = LoggingService::LogCategory;

// Reads and changes the logging module's switch, minimum level and enabled categories, and posts a
// text for each change. The preset methods each fill a Preset and hand it to apply, which goes
// through the public setters, runs the detection and posts the preset's own text last. Detection
// works backwards from the module's state, comparing it with fixed combinations, so the category
// names written there and in the presets have to agree. The manager's own log lines go through the
// same module, so they are subject to the settings being changed.
constexpr const char* kEnabledChange = "LoggingService.loggingEnabled";
constexpr const char* kLevelChange = "LoggingService.minimumLogLevel";
constexpr const char* kCategoriesChange = "LoggingService.enabledCategories";

// Any text makes a valid LogCategory, so a misspelt name compiles and yields a category outside
// LoggingService::allCategories(). Names here must match that list exactly, including case.
std::vector<LogCategory> categories(std::initializer_list<const char*> names) {
    std::vector<LogCategory> out;
    for (const char* name : names) out.emplace_back(name);
    return out;
}

std::string joined(const std::vector<LogCategory>& list) {
    std::string out;
    for (const auto& category : list) {
        // The separator goes in front of each later item, so "mcp" and "toast" give "mcp, toast",
        // a single item has no comma and an empty list gives an empty string.
        if (!out.empty()) out += ", ";
        out += category.rawValue();
    }
    return out;
}

}  // namespace

// Filled by position in the preset methods, so the field order matters: confirmation and change
// are both plain strings, and swapping them would still compile. The pointers are not owned; the
// presets pass string literals, which outlive the call.
struct LoggingManager::Preset {
    const char* operation;
    bool switchesOn;
    std::vector<LogCategory> categories;
    LogLevel level;
    const char* confirmation;
    const char* change;
};

// The references are bound before the body runs, which logCurrentSettings needs because it reads
// module_ at once.
LoggingManager::LoggingManager(tallywick::Tallywick& module, LoggingService& logger, NotificationCenter& notifications)
    : module_(module), logger_(logger), notifications_(notifications) {
    logger_.info("Initialized with current settings:", serviceName);
    logCurrentSettings();
}

LoggingManager& LoggingManager::shared() {
    // LoggingService::installShared has to run before the first call, since
    // LoggingService::shared() throws std::logic_error until then. If construction throws, the
    // static stays uninitialised and the next call tries again. Once built, the instance keeps the
    // references it was given.
    static LoggingManager instance(tallywick::Tallywick::shared(), LoggingService::shared(),
                                   NotificationCenter::defaultCenter());
    return instance;
}

void LoggingManager::logCurrentSettings() {
    logger_.info([this] { return std::string("Logging enabled: ") + (module_.isEnabled() ? "true" : "false"); },
                 serviceName);
    logger_.info([this] { return "Minimum log level: " + std::string(module_.minimumLevel().label()); },
                 serviceName);
    logger_.info(
        [this] {
            // Built inside the message callback, so the walk over the categories is part of
            // evaluating the message. The names come out in allCategories() order, and an enabled
            // category outside that list is not shown.
            std::vector<LogCategory> enabled;
            for (const auto& category : LoggingService::allCategories()) {
                if (module_.isCategoryEnabled(category)) enabled.push_back(category);
            }
            return "Enabled categories: " + joined(enabled);
        },
        serviceName);
    detectCurrentPreset();
}

// Looks at the level and the categories but not at the on/off switch, so the answer is the same
// whether logging is enabled or not.
std::string LoggingManager::detectCurrentPreset() {
    const auto level = module_.minimumLevel();
    bool allEnabled = true;
    for (const auto& category : LoggingService::allCategories()) {
        if (!module_.isCategoryEnabled(category)) {
            allEnabled = false;
            break;
        }
    }
    logger_.debug("Checking current logging preset...", serviceName, LogCategory("system"));

    // True only when all the named categories are enabled.
    const auto on = [this](std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (!module_.isCategoryEnabled(LogCategory(name))) return false;
        }
        return true;
    };
    // True only when none of the named categories is enabled, which is not the opposite of on:
    // with screenDebug enabled and screenDetection disabled, both on and off return false for that
    // pair.
    const auto off = [this](std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (module_.isCategoryEnabled(LogCategory(name))) return false;
        }
        return true;
    };

    // Stays the answer when no branch below matches. A minimum level of error, for example, ends
    // here whatever the categories are.
    std::string result = "Current preset: Custom Configuration";
    if (level == tallywick::LogLevel::info && allEnabled) {
        result = "Current preset: General Usage (Less Verbose)";
    } else if (level == tallywick::LogLevel::warning && allEnabled) {
        result = "Current preset: Warnings & Errors Only";
    } else if (level == tallywick::LogLevel::debug) {
        // The first match wins, and categories that a branch doesn't name are ignored. With the
        // three window categories on and both screen ones off, this branch is taken even if
        // workspaces is enabled too.
        if (on({"windowSnapping", "windowPositioning", "windowCalculation"}) && off({"screenDetection", "screenDebug"})) {
            result = "Current preset: Window Management Debugging";
        } else if (on({"screenDetection", "screenDebug"}) &&
                   off({"windowSnapping", "windowPositioning", "windowCalculation"})) {
            // From here on, only windowSnapping and screenDetection have to be off, so the order
            // of the branches decides overlaps: workspaces enabled together with userInterface,
            // menuBar and toast is reported as Workspaces Debugging.
            result = "Current preset: Screen Detection Debugging";
        } else if (on({"workspaces"}) && off({"windowSnapping", "screenDetection"})) {
            result = "Current preset: Workspaces Debugging";
        } else if (on({"userInterface", "menuBar", "toast"}) && off({"windowSnapping", "screenDetection"})) {
            result = "Current preset: User Interface Debugging";
        } else if (on({"shortcuts", "dragToSnap"}) && off({"windowSnapping", "screenDetection"})) {
            result = "Current preset: Shortcuts Debugging";
        } else if (on({"system", "startup", "permissions", "accessibility"}) &&
                   off({"windowSnapping", "screenDetection"})) {
            result = "Current preset: System Debugging";
        }
    }
    logger_.info(result, serviceName);
    return result;
}

void LoggingManager::enableOnlyCategories(std::vector<LogCategory> categories) {
    // Clears the known categories first so that none enabled earlier survives, then enables the
    // requested ones. A category outside allCategories() that isn't requested keeps its state. An
    // empty list leaves all known categories disabled.
    for (const auto& category : LoggingService::allCategories()) module_.disableCategory(category);
    for (const auto& category : categories) module_.enableCategory(category);
    logger_.warning("Enabled only categories: " + joined(categories), serviceName);
    post(kCategoriesChange);
}

void LoggingManager::setMinimumLogLevel(LogLevel level) {
    module_.setMinimumLevel(level.toTallywick());
    // Written after the change, so the new minimum already applies to this line.
    logger_.warning("Set minimum log level to: " + std::string(level.toTallywick().label()), serviceName);
    post(kLevelChange);
}

void LoggingManager::setLoggingEnabled(bool enabled) {
    module_.setEnabled(enabled);
    // Only switching on writes a line; on switching off, the module is already disabled at this
    // point. The notification below goes out in both cases.
    if (enabled) logger_.info("Logging enabled", serviceName);
    post(kEnabledChange);
}

// The switch comes first so that the lines that follow meet an enabled module. Each setter posts
// its own change; the preset's text goes out last, when the switch, categories and level are all
// in place.
void LoggingManager::apply(const Preset& preset) {
    if (preset.switchesOn) setLoggingEnabled(true);
    logger_.debug(std::string(preset.operation) + " method called", serviceName, LogCategory("system"));
    enableOnlyCategories(preset.categories);
    setMinimumLogLevel(preset.level);
    logger_.info(preset.confirmation, serviceName);
    detectCurrentPreset();
    post(preset.change);
}

void LoggingManager::post(const std::string& change) {
    notifications_.post(notification_names::loggingSettingsChanged, change);
}

// These three names are the ones detectCurrentPreset requires to be on for this preset; changing
// one list means changing the other.
void LoggingManager::enableWindowManagementDebugging() {
    apply({"enableWindowManagementDebugging", true,
           categories({"windowSnapping", "windowPositioning", "windowCalculation"}), LogLevel::debug,
           "Window management debugging preset enabled", "preset.windowManagement"});
}

void LoggingManager::enableScreenDetectionDebugging() {
    apply({"enableScreenDetectionDebugging", true, categories({"screenDetection", "screenDebug"}), LogLevel::debug,
           "Screen detection debugging preset enabled", "preset.screenDetection"});
}

void LoggingManager::enableWorkspacesDebugging() {
    apply({"enableWorkspacesDebugging", true, categories({"workspaces"}), LogLevel::debug,
           "Workspaces debugging preset enabled", "preset.workspaces"});
}

void LoggingManager::enableUserInterfaceDebugging() {
    apply({"enableUserInterfaceDebugging", true, categories({"userInterface", "menuBar", "toast"}), LogLevel::debug,
           "User interface debugging preset enabled", "preset.userInterface"});
}

void LoggingManager::enableShortcutsDebugging() {
    apply({"enableShortcutsDebugging", true, categories({"shortcuts", "dragToSnap"}), LogLevel::debug,
           "Shortcuts debugging preset enabled", "preset.shortcuts"});
}

void LoggingManager::enableSystemDebugging() {
    apply({"enableSystemDebugging", true, categories({"system", "startup", "permissions", "accessibility"}),
           LogLevel::debug, "System debugging preset enabled", "preset.system"});
}

// All known categories at info level is the pair that detectCurrentPreset reports as General
// Usage.
void LoggingManager::enableGeneralUsageLogging() {
    apply({"enableGeneralUsageLogging", true, LoggingService::allCategories(), LogLevel::info,
           "General usage logging preset enabled", "preset.generalUsage"});
}

// With switchesOn false, apply skips setLoggingEnabled, so three change texts are posted instead
// of four: categories, level and the preset's own.
void LoggingManager::disableDebugLogs() {
    apply({"disableDebugLogs", false, LoggingService::allCategories(), LogLevel::warning,
           "Debug logs disabled, keeping warnings and errors only", "preset.warningsOnly"});
}

// Differs from enableGeneralUsageLogging in the level, debug instead of info; the categories are
// the same.
void LoggingManager::enableAllLogging() {
    apply({"enableAllLogging", true, LoggingService::allCategories(), LogLevel::debug,
           "All logging enabled at debug level", "preset.allLogging"});
}

void LoggingManager::enableDeeplinksDebugging() {
    apply({"enableDeeplinksDebugging", true, categories({"deeplinks"}), LogLevel::debug,
           "Deeplinks debugging preset enabled", "preset.deeplinks"});
}

// Posts, in order, "LoggingService.loggingEnabled", "LoggingService.enabledCategories",
// "LoggingService.minimumLogLevel" and "preset.mcp".
void LoggingManager::enableMCPDebugging() {
    apply({"enableMCPDebugging", true, categories({"mcp"}), LogLevel::debug, "MCP debugging preset enabled",
           "preset.mcp"});
}

}  // namespace quorvale
