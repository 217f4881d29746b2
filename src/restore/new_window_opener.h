// Opening further windows of a running application through its menus, its own new-window action or its new-window keystroke, verified by count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/accessibility.h"

namespace quorvale {

class Applications;
class LoggingService;
class Scheduler;
class WindowProbes;

// Opens further windows in an application itself, one at a time, and
// confirms each by watching its window count. One new-window action takes
// the first of five tiers that applies: the menu item saved with the
// workspace, a scan of the live menu bar, the menu item bound to the
// new-window shortcut, the new-window action the application declares
// (Applications::runNewWindowAction), and the keystroke itself. Where the
// platform has no menu bars (X11) the menu tiers find nothing; the
// keystroke goes only where nothing better is known, to the application's
// own focused window only, and never to a terminal (isTerminalApplication),
// whose shell would read it: a terminal without an action of its own gets
// no new window from here.
//
// Blocks the calling task while it waits (through the scheduler); keeps no
// state between calls.
class NewWindowOpener {
public:
    // In the order they are tried; the log calls the menu tiers and the
    // keystroke "Tier 1" to "Tier 4". `none`: no action can be taken.
    enum class Tier { savedMenuItem, liveMenuScan, shortcutMenuItem, applicationAction, keystroke, none };

    // The virtual key code of "N".
    static constexpr std::uint16_t newWindowKeyCode = 45;

    NewWindowOpener(Accessibility& accessibility, Applications& applications, Scheduler& scheduler,
                    const WindowProbes& probes, LoggingService& logger)
        : accessibility_(accessibility),
          applications_(applications),
          scheduler_(scheduler),
          probes_(probes),
          logger_(logger) {}

    // Opens `count` windows one after another (none for 0 or less): per
    // window up to two attempts, each bringing the application forward,
    // taking one action and waiting up to 3 s for the count of its windows
    // to pass the count before the window. A second attempt follows only an
    // action that did not reach the application (its window did not have
    // the focus, the press was refused, the action's program could not be
    // started); after one that did and brought no window, no further window
    // is asked for, since a window that comes late would make one more than
    // asked. Windows that come on their own meanwhile count: never more
    // than `count` beyond the windows at the start are asked for. Where no
    // action can be taken (refusal), nothing is done, the application is not
    // even brought forward, and the log says why. Failure shows only in the
    // log.
    void openAdditionalWindows(pid_t pid, std::string bundleIdentifier, int count,
                               std::optional<std::string> savedMenuName,
                               std::optional<std::string> savedItemTitle) const;

    // Takes one new-window action; answers the tier that took it, `none`
    // (and takes nothing) where no action can be taken.
    Tier openNewWindowAction(AXElement application, pid_t pid, std::string bundleIdentifier,
                             std::optional<std::string> savedMenuName,
                             std::optional<std::string> savedItemTitle) const;

    // Why no new-window action can be taken for the application as it is
    // now, as a clause for a sentence that names the application: only the
    // keystroke is left and the application is a terminal. Nothing when an
    // action can be taken. Reads the application's menus; takes nothing.
    std::optional<std::string> refusal(pid_t pid, const std::string& bundleIdentifier,
                                       const std::optional<std::string>& savedMenuName,
                                       const std::optional<std::string>& savedItemTitle) const;

    // The item of the menu whose title equals the name ignoring case, whose
    // own title equals the saved one exactly.
    std::optional<AXElement> findSavedMenuItem(const AXElement& application, const std::string& menuName,
                                               const std::string& itemTitle) const;
    // The enabled item with the best score (liveScanScore) of at least 1,
    // the first of equals.
    std::optional<AXElement> scanMenuBarForNewWindowItem(const AXElement& application) const;
    // The first enabled item bound to the key with exactly this modifier
    // mask whose title is not a tab title.
    std::optional<AXElement> findMenuItemByShortcut(const AXElement& application, const std::string& keyCharacter,
                                                    int modifierMask) const;

    // The score of a menu item title in the live scan: 4 containing "new os
    // window", 3 equal to a new-window title, 2 containing one, 1 equal to
    // a word for "new", 0 otherwise; a candidate with "tab" loses 2.
    static int liveScanScore(std::string_view title);

private:
    // The tier that applies now, with the menu item to press for the menu
    // tiers; the choice is logged when `logged`.
    struct Choice {
        Tier tier;
        std::optional<AXElement> item;
    };
    Choice chooseAction(const AXElement& application, const std::string& bundleIdentifier,
                        const std::optional<std::string>& savedMenuName,
                        const std::optional<std::string>& savedItemTitle, bool logged) const;
    // The tier an action took, and whether it reached the application.
    struct Taken {
        Tier tier;
        bool reached;
    };
    Taken takeNewWindowAction(AXElement application, pid_t pid, std::string bundleIdentifier,
                              std::optional<std::string> savedMenuName, std::optional<std::string> savedItemTitle) const;
    template <typename Visit>
    void forEachMenuItem(const AXElement& application, Visit visit) const;
    std::optional<std::string> readTitle(const AXElement& element) const;
    bool readsDisabled(const AXElement& element) const;

    Accessibility& accessibility_;
    Applications& applications_;
    Scheduler& scheduler_;
    const WindowProbes& probes_;
    LoggingService& logger_;
};

}  // namespace quorvale
