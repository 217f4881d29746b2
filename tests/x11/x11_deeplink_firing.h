// Deeplinks fired at the real desktop in a test as the program fires them, with its own opener and process table.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "deeplinks/deeplink_firing.h"
#include "platform/process_spawner.h"
#include "platform/process_table.h"
#include "platform/x11/desktop_document_opener.h"
#include "platform/x11/x11_desktop.h"

namespace quorvale::testing {

// Made after the desktop, the scheduler and the input watch it is given, and
// dropped before them; `firing` holds it weakly in the work it schedules.
struct X11DeeplinkFiring {
    X11DeeplinkFiring(X11Desktop& desk, NotificationCenter& notifications, Scheduler& scheduler, InputIdleTimes& input,
                      LoggingService& logger, std::string homeFolder,
                      std::function<void(std::string message, double duration)> finishToast,
                      std::function<void(std::string message, double duration)> failureNotice = {})
        : opener(desk.applications(), spawner, scheduler),
          firing(DeeplinkFiring::make(DeeplinkFiringParts{
              .applications = desk.applications(),
              .accessibility = desk.accessibility(),
              .windowServer = desk.windowServer(),
              .notifications = notifications,
              .scheduler = scheduler,
              .input = input,
              .processes = processes,
              .opener = opener,
              .spawner = spawner,
              .finishToast = std::move(finishToast),
              .failureNotice = std::move(failureNotice),
              .logger = logger,
              .homeFolder = std::move(homeFolder),
          })) {}
    X11DeeplinkFiring(const X11DeeplinkFiring&) = delete;
    X11DeeplinkFiring& operator=(const X11DeeplinkFiring&) = delete;

    PosixProcessSpawner spawner;
    ProcProcessTable processes;
    DesktopDocumentOpener opener;
    std::shared_ptr<DeeplinkFiring> firing;
};

}  // namespace quorvale::testing
