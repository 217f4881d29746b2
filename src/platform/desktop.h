// The operating system's services a service may need, handed over as one bundle by the backend.
#pragma once

#include "platform/accessibility.h"
#include "platform/applications.h"
#include "platform/notification_center.h"
#include "platform/scheduler.h"
#include "platform/screens.h"
#include "platform/window_server.h"

namespace quorvale {

// Everything a service may need of the operating system, handed over as one.
// A backend (the simulated desktop, X11) fills it in.
struct Desktop {
    Scheduler& scheduler;
    Screens& screens;
    Accessibility& accessibility;
    WindowServer& windowServer;
    Applications& applications;
    NotificationCenter& notifications;
};

}  // namespace quorvale
