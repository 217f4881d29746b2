// Launching a workspace's applications for a restore: missing ones in the background, a relaunch to the front.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/applications.h"

namespace quorvale {

class LoggingService;

// Tells running, launchable and missing applications apart and starts
// them. A restore launches without activation (the frontmost application is
// chosen once, at its end) and relaunches with it. Which ids may be started
// at all is the platform's call: on Linux only a valid desktop-entry id of
// an installed entry, never a path. Safe from any thread.
class AppLauncher {
public:
    using LaunchCompletion = std::function<void(bool launched, std::optional<RunningApplication> application)>;
    using RelaunchCompletion = std::function<void(bool launched)>;

    AppLauncher(Applications& applications, LoggingService& logger) : applications_(applications), logger_(logger) {}

    // Whether an application with exactly this id runs; an empty id never does.
    bool isAppRunning(const std::string& bundleIdentifier) const;
    // Whether the desktop knows an installed application with this id.
    bool isInstalled(const std::string& bundleIdentifier) const;

    // Starts the application without activation. `completion` is called
    // exactly once: at once on this task when no application can be found,
    // else later on a task of the platform's choosing; it gets true and the
    // application only when the platform reports both.
    void launchApp(std::string bundleIdentifier, LaunchCompletion completion) const;
    // Opens the application again, with activation. Answers false, and
    // never calls `completion`, when no application can be found; else
    // `completion` is called once, later, true when no error was reported
    // (with or without a running application).
    bool relaunchApp(std::string bundleIdentifier, RelaunchCompletion completion) const;

private:
    Applications& applications_;
    LoggingService& logger_;
};

}  // namespace quorvale
