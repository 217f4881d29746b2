// Installing and removing the pair of mouse monitors, with their log lines.
#include "window/event_monitor.h"

#include <string>
#include <utility>

#include "logging/logging_service.h"

namespace quorvale {

// Feeds mouse events matching one mask to one handler through two platform monitors, a global and
// a local one. start installs both and stop removes whichever is held, so stop may be called
// repeatedly. Both callbacks capture this object, so it must stay in place while they are
// installed.
EventMonitor::EventMonitor(MouseEventMonitor& platform, std::uint64_t mask, MouseEventMonitor::Handler handler,
                           const LoggingService& logger)
    : platform_(platform), mask_(mask), handler_(std::move(handler)), logger_(logger) {}

// The qualified call names this class's own stop, which takes the callbacks out before handler_ is
// destroyed.
EventMonitor::~EventMonitor() { EventMonitor::stop(); }

void EventMonitor::start() {
    if (isRunning()) return;
    globalMonitor_ = platform_.addGlobalMonitor(mask_, [this](const MouseEvent& event) { handler_(event); });
    localMonitor_ = platform_.addLocalMonitor(mask_, [this](const MouseEvent& event) { handler_(event); });
    logger_.debug("Started monitoring events with mask: " + std::to_string(mask_), serviceName);
}

void EventMonitor::stop() {
    if (globalMonitor_) {
        platform_.removeMonitor(*globalMonitor_);
        globalMonitor_.reset();
        logger_.debug("Stopped global monitor", serviceName);
    }
    if (localMonitor_) {
        platform_.removeMonitor(*localMonitor_);
        localMonitor_.reset();
        logger_.debug("Stopped local monitor", serviceName);
    }
}

}  // namespace quorvale
