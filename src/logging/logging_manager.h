// The logging presets: ready-made combinations of switch, categories and level, and the preset the settings amount to.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "logging/log_level.h"
#include "logging/logging_service.h"

namespace quorvale {

class NotificationCenter;

namespace tallywick {
class Tallywick;
}

// Turns the logging module's three settings into the presets a user picks
// when a problem has to be traced, and announces every change it makes as
// notification_names::loggingSettingsChanged with a text naming the change
// ("LoggingService.enabledCategories", "preset.workspaces", …).
//
// It keeps no state: everything it sets lives in the module's settings, so a
// summary or a detection always reads what is stored now. Main thread only.
class LoggingManager {
public:
    static constexpr const char* serviceName = "LoggingManager";

    // Logs the current settings once, as the first thing it does.
    LoggingManager(tallywick::Tallywick& module, LoggingService& logger, NotificationCenter& notifications);
    LoggingManager(const LoggingManager&) = delete;
    LoggingManager& operator=(const LoggingManager&) = delete;

    // The one instance over the shared module, logger and default centre,
    // created on first use.
    static LoggingManager& shared();

    // Three info lines (switch, level, enabled known categories), then the
    // detected preset.
    void logCurrentSettings();
    // Logs, and answers, "Current preset: …" for the stored settings.
    std::string detectCurrentPreset();

    // The given categories become the only enabled ones among the known.
    void enableOnlyCategories(std::vector<LoggingService::LogCategory> categories);
    void setMinimumLogLevel(LogLevel level);
    void setLoggingEnabled(bool enabled);

    void enableWindowManagementDebugging();
    void enableScreenDetectionDebugging();
    void enableWorkspacesDebugging();
    void enableUserInterfaceDebugging();
    void enableShortcutsDebugging();
    void enableSystemDebugging();
    void enableGeneralUsageLogging();
    // Keeps warnings and errors of every category; leaves the switch as it is.
    void disableDebugLogs();
    void enableAllLogging();
    void enableDeeplinksDebugging();
    void enableMCPDebugging();

private:
    struct Preset;
    void apply(const Preset& preset);
    void post(const std::string& change);

    tallywick::Tallywick& module_;
    LoggingService& logger_;
    NotificationCenter& notifications_;
};

}  // namespace quorvale
