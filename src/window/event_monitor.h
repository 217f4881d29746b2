// A global and a local mouse monitor for one event mask and one handler, started and stopped together.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/mouse_event_monitor.h"

namespace quorvale {

class LoggingService;

// Watches one set of mouse event types both in other applications (global)
// and in this program (local) and hands every matching event to one handler.
// Stopped when created; stops itself when destroyed. Main thread only.
class EventMonitor {
public:
    static constexpr const char* serviceName = "EventMonitor";

    EventMonitor(MouseEventMonitor& platform, std::uint64_t mask, MouseEventMonitor::Handler handler,
                 const LoggingService& logger);
    virtual ~EventMonitor();
    EventMonitor(const EventMonitor&) = delete;
    EventMonitor& operator=(const EventMonitor&) = delete;

    // Installs both monitors; nothing while either is installed.
    virtual void start();
    // Removes whatever is installed.
    virtual void stop();

    bool isRunning() const { return globalMonitor_.has_value() || localMonitor_.has_value(); }

private:
    MouseEventMonitor& platform_;
    std::optional<MouseEventMonitor::Handle> globalMonitor_;
    std::optional<MouseEventMonitor::Handle> localMonitor_;
    std::uint64_t mask_;
    MouseEventMonitor::Handler handler_;
    const LoggingService& logger_;
};

}  // namespace quorvale
