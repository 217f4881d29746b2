// The application's front to the logging module, held by every service with its service name.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "logging/tallywick/log_category.h"
#include "logging/tallywick/log_message.h"
#include "logging/tallywick/tallywick.h"

namespace quorvale {

// How a log line writes a flag.
inline const char* boolText(bool value) { return value ? "true" : "false"; }

class NotificationCenter;
class UserDefaults;

// The application's front to the logging module: every service holds it as
// its logger beside its own service name. The name picks the category unless
// the caller names one; the message stays unevaluated until the module lets
// the entry pass:
//
//     logger.info([&] { return "Moved to " + rect.description(); }, serviceName);
//     logger.error("Failed to determine target screen", serviceName);
//     logger.info("Client connected", serviceName, mcpCategory);
class LoggingService {
public:
    using LogCategory = tallywick::LogCategory;
    using LogMessage = tallywick::LogMessage;

    static constexpr const char* hasAppliedDefaultMinimumLevelKey = "LoggingService.hasAppliedDefaultMinimumLevel";

    // The first creation on a machine (the key above absent or false in
    // `defaults`) sets the module's minimum level to error and records that
    // it did; later creations leave the level alone.
    LoggingService(tallywick::Tallywick& module, UserDefaults& defaults);
    LoggingService(const LoggingService&) = delete;
    LoggingService& operator=(const LoggingService&) = delete;

    // The one instance, logging into Tallywick::shared() and keeping its flag
    // in the same store; asking before installShared is a std::logic_error.
    // Replace it together with the module.
    static LoggingService& shared();
    static void replaceShared(std::shared_ptr<LoggingService> instance);
    // Puts the shared logging module (prefix "Tallywick", 500 entries) and
    // the shared service in place, both over `defaults` and `notifications`.
    // For a program's start, which alone chooses the store, before anything
    // logs through them.
    static void installShared(UserDefaults& defaults, NotificationCenter& notifications);

    // The category of a service name: an exact, case-sensitive match in the
    // table of known services, else "general".
    static const LogCategory& category(std::string_view serviceName);

    // The 18 categories the application knows, "general" first. The order is
    // the order in which settings list and walk them.
    static const std::vector<LogCategory>& allCategories();
    // The known category of that name ("workspaces", "userInterface", …),
    // for a line logged under another category than its service's; "general"
    // for a name that is not one of them.
    static const LogCategory& categoryNamed(std::string_view name);

    // Whether a debug line of the service would be kept now: for a caller
    // that would otherwise go through thousands of records to build lines
    // that are dropped.
    bool keepsDebug(std::string_view serviceName) const;
    void debug(LogMessage message, std::string_view serviceName) const;
    void debug(LogMessage message, std::string_view serviceName, const LogCategory& category) const;
    void info(LogMessage message, std::string_view serviceName) const;
    void info(LogMessage message, std::string_view serviceName, const LogCategory& category) const;
    void warning(LogMessage message, std::string_view serviceName) const;
    void warning(LogMessage message, std::string_view serviceName, const LogCategory& category) const;
    void error(LogMessage message, std::string_view serviceName) const;
    void error(LogMessage message, std::string_view serviceName, const LogCategory& category) const;

private:
    tallywick::Tallywick& module_;
};

}  // namespace quorvale
