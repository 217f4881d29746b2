// The support mail over a simulated desktop, a log of its own and a toast manager, for the feedback tests.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/published.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_url_opener.h"
#include "platform/user_defaults.h"
#include "settings/general/feedback_mail.h"
#include "support/log_capture.h"
#include "ui/pipbloom/toast_manager.h"
#include "workspaces/workspace.h"

namespace quorvale::testing {

// Keeps everything a feedback mail needs as public members, so that a test can set up a situation
// by assigning to them. parts() gathers them into the mail's argument, and report() builds a new
// mail from it on each call. A change made between two reports therefore shows in the second one.
struct FeedbackRig {
    static constexpr const char* systemVersion = "Debian GNU/Linux 12 (bookworm), Linux 6.1.0";

    // The three quarters of a second tell dropping the fraction from rounding it: the report shows
    // second 53, not 54.
    FeedbackRig() { desk.scheduler().setWallClock(Date::fromUnixSeconds(1741944413.75)); }  // 2025-03-14T09:26:53.75Z

    FeedbackMailParts parts() {
        return FeedbackMailParts{.defaults = defaults,
                                 .workspaces = workspaces,
                                 .screens = desk,
                                 .logModule = log.module(),
                                 .toasts = toasts,
                                 .urlOpener = opener,
                                 .logger = log.service(),
                                 .scheduler = desk.scheduler(),
                                 .version = version,
                                 .build = build,
                                 .supportEmail = supportEmail,
                                 .systemVersion = [] { return std::string(systemVersion); },
                                 .copyToClipboard = hasClipboard ? std::function<void(std::string)>(
                                                                       [this](std::string text) {
                                                                           // Works on the rig itself, so a mail made from these
                                                                           // parts must not copy after the rig is gone. Each
                                                                           // copy is appended, which lets a test count them.
                                                                           clipboard.push_back(std::move(text));
                                                                       })
                                                                 : nullptr};
    }
    std::string report() { return FeedbackMail(parts()).diagnosticsReport(); }

    // Stands before the toasts and the opener because members are initialised in this order and
    // both take its scheduler.
    sim::SimDesktop desk;
    UserDefaults defaults;
    LogCapture log;
    pipbloom::ToastManager toasts{desk.scheduler(), defaults, log.service()};
    sim::SimUrlOpener opener{desk.scheduler()};
    Published<SharedList<Workspace>> workspaces;
    std::optional<std::string> version = "0.4.1";
    std::optional<std::string> build = "311";
    std::string supportEmail = "support@quorvale.app";
    // Read when parts() runs, so it has to be set before that. False passes a null function in
    // place of the clipboard.
    bool hasClipboard = false;
    std::vector<std::string> clipboard;
};

}  // namespace quorvale::testing
