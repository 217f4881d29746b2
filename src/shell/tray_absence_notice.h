// Telling the user, once, that no tray shows the icon: the short wait for one, and what still works without it.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/notification_center.h"
#include "platform/scheduler.h"

namespace quorvale {

class ShortcutRegistry;
class StatusBar;

// Without a tray the icon and its menu, the program's one permanent
// surface, show nowhere, and a user sees nothing at all. At login a panel
// may start a moment after the program, so a tray gets `wait` to appear
// before the user is told; `tell` is called then, once, if none has. A
// system tray that appears during the wait (`trayHostChanged`) ends it
// there: no timer is left running either way.
//
// Main thread only.
class TrayAbsenceNotice {
public:
    static constexpr Duration wait = std::chrono::seconds(5);

    TrayAbsenceNotice(Scheduler& scheduler, NotificationCenter& notifications, StatusBar& statusBar,
                      std::function<void()> tell);
    ~TrayAbsenceNotice();
    TrayAbsenceNotice(const TrayAbsenceNotice&) = delete;
    TrayAbsenceNotice& operator=(const TrayAbsenceNotice&) = delete;

    // Begins the wait, unless a tray runs already; once only.
    void start();
    bool isWaiting() const { return timer_.isActive(); }

private:
    void endWait();

    Scheduler& scheduler_;
    NotificationCenter& notifications_;
    StatusBar& statusBar_;
    std::function<void()> tell_;
    bool started_ = false;
    TimerHandle timer_;
    ObserverToken trayAppears_;
};

// The notice, one line each, for the program's error output: that there is
// no tray, what works without one (the hot keys the registry holds, the
// command palette and the addresses) and how to get a tray. The first line
// is `trayAbsenceHeadline`; the others begin with two spaces.
inline constexpr const char* trayAbsenceHeadline =
    "no system tray is running, so Quorvale's icon and menu are not shown; they appear once one starts";
std::vector<std::string> trayAbsenceLines(ShortcutRegistry& registry);

}  // namespace quorvale
