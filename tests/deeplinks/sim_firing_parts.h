// What deeplinks are fired at on a simulated desktop, with no toast and no notice.
#pragma once

#include <string>

#include "deeplinks/deeplink_firing.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_input_events.h"
#include "platform/process_table.h"
#include "support/log_capture.h"

namespace quorvale::testing {

// `homeFolder` stands for "~" in the deeplinks.
inline DeeplinkFiringParts simFiringParts(sim::SimDesktop& desk, sim::SimInputEvents& input,
                                          ProcessTable& processes, DocumentOpener& opener,
                                          ProcessSpawner& spawner, LogCapture& log,
                                          std::string homeFolder = "/home/me") {
    return DeeplinkFiringParts{
        .applications = desk,
        .accessibility = desk,
        .windowServer = desk,
        .notifications = desk.notifications(),
        .scheduler = desk.scheduler(),
        .input = input,
        .processes = processes,
        .opener = opener,
        .spawner = spawner,
        .finishToast = {},
        .failureNotice = {},
        .logger = log.service(),
        .homeFolder = std::move(homeFolder),
    };
}

}  // namespace quorvale::testing
