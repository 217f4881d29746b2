// Service names to log categories, and the logging front's calls passed on to the module.
#include "logging/logging_service.h"

#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/shared_instance.h"
#include "platform/user_defaults.h"

namespace quorvale {

namespace {

using tallywick::LogCategory;

// Files log lines under categories by service name and passes them on to the module. A call such
// as info looks the name up in a fixed table, which gives an index into the category list, and
// hands message, level, name and category to module_.log. The enum, the table and the list
// therefore depend on one shared order. The shared service lives in a holder whose factory throws,
// so installShared or replaceShared has to come before shared().
SharedInstance<LoggingService>& sharedLoggingService() {
    static SharedInstance<LoggingService> instance([]() -> std::shared_ptr<LoggingService> {
        throw std::logic_error("LoggingService::shared() used before the program installed it");
    });
    return instance;
}

// Indices into allCategories(), so the table hands out references to the
// same category objects instead of building one per call.
enum KnownCategory : std::size_t {
    // The order must be that of the list in allCategories(), because category() uses these values
    // as indices: deeplinks is 8 and picks the ninth entry. Adding a category to only one of the
    // two shifts the ones after it. knownCategoryCount stays last so that it equals the number of
    // categories.
    general, system, windowSnapping, windowPositioning, windowCalculation, screenDetection,
    screenDebug, workspaces, deeplinks, mcp, dragToSnap, menuBar, accessibility,
    userInterface, shortcuts, permissions, startup, toast, knownCategoryCount
};

const std::unordered_map<std::string_view, KnownCategory>& serviceCategories() {
    // Built once, on first use. The string_view keys point at string literals, so they stay valid
    // for the whole run. Matching is on the full name: "WorkspaceService+Deeplinks" goes to
    // deeplinks while "WorkspaceService" goes to workspaces.
    static const std::unordered_map<std::string_view, KnownCategory> table{
        {"ScreenDetectionService", screenDetection},
        {"ScreenDebugger", screenDebug},
        {"WindowMover", windowPositioning},
        {"WindowPositioner", windowPositioning},
        {"WindowSnappingService", windowSnapping},
        {"SnappingManager", windowSnapping},
        {"WindowCalculationService", windowCalculation},
        {"StandardPositionCalculation", windowCalculation},
        {"LeftRightHalfCalculation", windowCalculation},
        {"TopBottomHalfCalculation", windowCalculation},
        {"NonMainDisplayCalculation", windowCalculation},
        {"UsableScreens", windowCalculation},
        {"WorkspaceService", workspaces},
        {"SaveWorkspaceView", workspaces},
        {"EditWorkspaceView", workspaces},
        {"WorkspaceManager", workspaces},
        {"DisplayPreviewView", workspaces},
        {"WorkspaceService+Deeplinks", deeplinks},
        {"DeeplinkDispatcher", deeplinks},
        {"MCPBridgeService", mcp},
        {"DragToSnapManager", dragToSnap},
        {"SnapAreaSpacel", dragToSnap},
        {"SnapAreaView", dragToSnap},
        {"StatusBarManager", menuBar},
        {"MenuManager", menuBar},
        {"AccessibilityElement", accessibility},
        {"AccessibilityManager", accessibility},
        {"ShortcutService", shortcuts},
        {"KeyboardShortcutManager", shortcuts},
        {"PermissionManager", permissions},
        {"StartupManager", startup},
        {"LaunchAtLogin", startup},
        {"ToastManager", toast},
        {"ToastView", toast},
        {"ToastService", toast},
        {"AppDelegate", userInterface},
        {"SettingsView", userInterface},
        {"MainView", userInterface},
        {"ThemeManager", userInterface},
        {"LoginItemManager", system},
        {"DefaultsManager", system},
        {"SystemManager", system},
    };
    return table;
}

}  // namespace

LoggingService::LoggingService(tallywick::Tallywick& module, UserDefaults& defaults) : module_(module) {
    // Once the flag is stored, a level chosen later survives the next start, because the
    // constructor returns before touching it.
    if (defaults.boolValue(hasAppliedDefaultMinimumLevelKey)) return;
    module_.setMinimumLevel(tallywick::LogLevel::error);
    // Recorded after the level is set, so if setting it throws, the flag stays unset and the next
    // creation tries again.
    defaults.setBool(hasAppliedDefaultMinimumLevelKey, true);
}

LoggingService& LoggingService::shared() { return sharedLoggingService().get(); }

void LoggingService::replaceShared(std::shared_ptr<LoggingService> instance) {
    sharedLoggingService().replace(std::move(instance));
}

void LoggingService::installShared(UserDefaults& defaults, NotificationCenter& notifications) {
    using tallywick::Tallywick;
    // The module has to be in place first: the service built next takes a reference to
    // Tallywick::shared() and keeps it. Both get the same store, so the service's flag sits beside
    // the module's settings.
    Tallywick::replaceShared(std::make_shared<Tallywick>(defaults, notifications, "Tallywick", 500));
    replaceShared(std::make_shared<LoggingService>(Tallywick::shared(), defaults));
}

const std::vector<LogCategory>& LoggingService::allCategories() {
    // Built once and never changed, so the references handed out by category() and categoryNamed()
    // stay valid. The first entry is a copy of LogCategory::general(), equal to it but a different
    // object, so compare categories by value and not by address.
    static const std::vector<LogCategory> categories = [] {
        std::vector<LogCategory> list{
            LogCategory::general(),          LogCategory("system"),        LogCategory("windowSnapping"),
            LogCategory("windowPositioning"), LogCategory("windowCalculation"), LogCategory("screenDetection"),
            LogCategory("screenDebug"),       LogCategory("workspaces"),    LogCategory("deeplinks"),
            LogCategory("mcp"),               LogCategory("dragToSnap"),    LogCategory("menuBar"),
            LogCategory("accessibility"),     LogCategory("userInterface"), LogCategory("shortcuts"),
            LogCategory("permissions"),       LogCategory("startup"),       LogCategory("toast"),
        };
        return list;
    }();
    // Checks the number of enumerators at compile time. The length and order of the list above are
    // kept in step by hand.
    static_assert(knownCategoryCount == 18);
    return categories;
}

// Takes a category name, not a service name: "workspaces" is found here, while "WorkspaceService"
// falls back to general.
const LogCategory& LoggingService::categoryNamed(std::string_view name) {
    for (const LogCategory& known : allCategories()) {
        if (known.rawValue() == name) return known;
    }
    return LogCategory::general();
}

const LogCategory& LoggingService::category(std::string_view serviceName) {
    const auto& table = serviceCategories();
    // The lookup works on the string_view directly, so no string is built for a log call.
    const auto found = table.find(serviceName);
    if (found == table.end()) return LogCategory::general();
    // The index is always in range, as the table holds only enumerators below knownCategoryCount.
    return allCategories()[found->second];
}

// Asks about the category derived from the service name, so the answer doesn't cover debug lines
// that the caller files under an explicit category.
bool LoggingService::keepsDebug(std::string_view serviceName) const {
    return module_.shouldLog(tallywick::LogLevel::debug, category(serviceName));
}

void LoggingService::debug(LogMessage message, std::string_view serviceName) const {
    module_.log(message, tallywick::LogLevel::debug, serviceName, category(serviceName));
}

// The given category replaces the table lookup, but the service name is still passed on with the
// entry. LoggingManager uses this form to file its debug lines under "system".
void LoggingService::debug(LogMessage message, std::string_view serviceName, const LogCategory& category) const {
    module_.log(message, tallywick::LogLevel::debug, serviceName, category);
}

// A service missing from the table is still logged, under general; "LoggingManager" is one such
// name.
void LoggingService::info(LogMessage message, std::string_view serviceName) const {
    module_.log(message, tallywick::LogLevel::info, serviceName, category(serviceName));
}

void LoggingService::info(LogMessage message, std::string_view serviceName, const LogCategory& category) const {
    module_.log(message, tallywick::LogLevel::info, serviceName, category);
}

void LoggingService::warning(LogMessage message, std::string_view serviceName) const {
    module_.log(message, tallywick::LogLevel::warning, serviceName, category(serviceName));
}

void LoggingService::warning(LogMessage message, std::string_view serviceName, const LogCategory& category) const {
    module_.log(message, tallywick::LogLevel::warning, serviceName, category);
}

// An error passes through module_.log like the other levels, with no bypass here: one from
// "MCPBridgeService" is filed under mcp and is subject to that category's setting.
void LoggingService::error(LogMessage message, std::string_view serviceName) const {
    module_.log(message, tallywick::LogLevel::error, serviceName, category(serviceName));
}

void LoggingService::error(LogMessage message, std::string_view serviceName, const LogCategory& category) const {
    module_.log(message, tallywick::LogLevel::error, serviceName, category);
}

}  // namespace quorvale
