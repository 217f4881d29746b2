// Opening further windows of a running application: five tiers of new-window actions, two verified attempts each.
#include "restore/new_window_opener.h"

#include <array>
#include <utility>
#include <vector>

#include "logging/logging_service.h"
#include "platform/applications.h"
#include "platform/scheduler.h"
#include "platform/text.h"
#include "restore/terminal_applications.h"
#include "restore/window_probes.h"
#include "workspaces/new_window_menu_discovery.h"
#include "workspaces/workspace_service.h"

namespace quorvale {
namespace {

// Opens more windows of a running application and checks each by counting windows. chooseAction
// picks the first usable way, from a saved menu item through menu searches and the application's
// own action down to a keystroke, and takeNewWindowAction carries it out. openAdditionalWindows
// repeats this for each window wanted and waits for the count to rise. Whether an action reached
// the application decides if it may be tried again, because a repeated action could leave one
// window too many.
constexpr std::string_view topPhrase = "new os window";
// Titles are lower-cased before the comparison, so entries must be in lower case. An entry may be
// the mere start of a title: "nouvelle fen" matches "Nouvelle fenêtre" as a part.
constexpr std::array<std::string_view, 11> newWindowTitles{
    "new window",     "new finder window", "nueva ventana", "nouvelle fen", "neues fenster", "nuova finestra",
    "新規ウインドウ", "新建窗口",          "新増視窗",      "nova janela",  "새 윈도우"};
// These count only as the whole title, so "New" scores but "New Folder" does not.
constexpr std::array<std::string_view, 8> newWords{"new", "nuevo", "nouveau", "neu", "nuovo", "新規", "新建", "새"};

// All three times are in seconds: the longest wait for a window after one action, the pause
// between two counts, and how long the key is held down.
constexpr double attemptWindow = 3.0;
constexpr double attemptPoll = 0.1;
constexpr double keyGap = 0.05;

constexpr std::string_view terminalRefusal =
    "it is a terminal that declares no new-window action of its own, and a key typed into it would reach its shell";

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

// Scores run from 0 to 4, and 0 means not a new-window item. "New OS Window" gets 4, "New Window"
// 3, "New Window with Profile" 2 and "New" alone 1.
int NewWindowOpener::liveScanScore(std::string_view title) {
    const std::string lower = text::lowercased(title);
    int score = 0;
    if (contains(lower, topPhrase)) {
        score = 4;
    } else {
        for (std::string_view candidate : newWindowTitles) {
            if (lower == candidate) score = std::max(score, 3);
            else if (contains(lower, candidate)) score = std::max(score, 2);
        }
        if (score == 0) {
            for (std::string_view word : newWords) {
                if (lower == word) score = 1;
            }
        }
    }
    // A title that also speaks of a tab loses two points: "New Window Tab" falls from 2 to 0 and
    // is out, while one holding the top phrase still keeps 2.
    if (score > 0 && contains(lower, "tab")) score -= 2;
    return score;
}

std::optional<std::string> NewWindowOpener::readTitle(const AXElement& element) const {
    AXAttributeValue value;
    if (accessibility_.copyAttributeValue(element, ax::title, value) != AXError::success) return std::nullopt;
    if (const std::string* text = value.asString()) return *text;
    return std::nullopt;
}

// Only an explicit false counts as disabled. An item whose state cannot be read stays a candidate.
bool NewWindowOpener::readsDisabled(const AXElement& element) const {
    AXAttributeValue value;
    if (accessibility_.copyAttributeValue(element, ax::enabled, value) != AXError::success) return false;
    const bool* enabled = value.asBool();
    return enabled && !*enabled;
}

// Calls visit(menu-bar item, item) for the first-level items of every menu
// after the system's own at the left end; visit answers true to stop.
template <typename Visit>
void NewWindowOpener::forEachMenuItem(const AXElement& application, Visit visit) const {
    // An element whose children cannot be read counts as having none, so one unreadable menu does
    // not end the walk over the others.
    auto children = [this](const AXElement& element) {
        AXAttributeValue value;
        if (accessibility_.copyAttributeValue(element, ax::children, value) != AXError::success) {
            return std::vector<AXElement>{};
        }
        return value.elements();
    };
    AXAttributeValue bar;
    if (accessibility_.copyAttributeValue(application, ax::menuBar, bar) != AXError::success) return;
    const AXElement* barElement = bar.asElement();
    if (!barElement) return;
    const std::vector<AXElement> barItems = children(*barElement);
    for (std::size_t i = 1; i < barItems.size(); ++i) {
        // The items sit two levels down: a menu-bar item holds a menu, and that menu holds the
        // items. Submenus are not entered.
        const std::vector<AXElement> menus = children(barItems[i]);
        if (menus.empty()) continue;
        for (const AXElement& item : children(menus.front())) {
            if (visit(barItems[i], item)) return;
        }
    }
}

std::optional<AXElement> NewWindowOpener::findSavedMenuItem(const AXElement& application, const std::string& menuName,
                                                            const std::string& itemTitle) const {
    const std::string wantedMenu = text::lowercased(menuName);
    std::optional<AXElement> menuBarItem;
    std::optional<AXElement> found;
    forEachMenuItem(application, [&](const AXElement& barItem, const AXElement& item) {
        // Until the named menu turns up, each item's bar title is checked and passed over. Once it
        // is found, the first item from another menu ends the search. The menu name is compared
        // without regard to case, the item title exactly.
        if (!menuBarItem) {
            const auto title = readTitle(barItem);
            if (!title || text::lowercased(*title) != wantedMenu) return false;
            menuBarItem = barItem;
        }
        // Only the first menu of that name is searched.
        if (barItem != *menuBarItem) return true;
        if (readTitle(item) == itemTitle) {
            found = item;
            return true;
        }
        return false;
    });
    return found;
}

std::optional<AXElement> NewWindowOpener::scanMenuBarForNewWindowItem(const AXElement& application) const {
    std::optional<AXElement> best;
    int bestScore = 0;
    forEachMenuItem(application, [&](const AXElement&, const AXElement& item) {
        const auto title = readTitle(item);
        if (!title || readsDisabled(item)) return false;
        const int score = liveScanScore(*title);
        // Only a strictly higher score replaces the best, so the leftmost and topmost of equal
        // items wins, and a score of 0 is never chosen. The walk goes through all menus because a
        // better title may come later.
        if (score > bestScore) {
            bestScore = score;
            best = item;
        }
        return false;
    });
    return best;
}

// An item must carry the right key, exactly the right modifiers, not be disabled and not be titled
// as a tab action. One whose modifiers cannot be read is refused, since the same letter with other
// modifiers may do something quite different.
std::optional<AXElement> NewWindowOpener::findMenuItemByShortcut(const AXElement& application,
                                                                 const std::string& keyCharacter,
                                                                 int modifierMask) const {
    const std::string wantedKey = text::uppercased(keyCharacter);
    std::optional<AXElement> found;
    forEachMenuItem(application, [&](const AXElement&, const AXElement& item) {
        const auto key = NewWindowMenuDiscovery::menuItemCommandCharacter(accessibility_, item);
        if (!key || text::uppercased(*key) != wantedKey) return false;
        AXAttributeValue modifiers;
        if (accessibility_.copyAttributeValue(item, NewWindowMenuDiscovery::menuItemCmdModifiersAttribute,
                                              modifiers) != AXError::success) {
            return false;
        }
        const double* mask = modifiers.asNumber();
        if (!mask || static_cast<int>(*mask) != modifierMask) return false;
        if (readsDisabled(item)) return false;
        const auto title = readTitle(item);
        if (title && NewWindowMenuDiscovery::isTabMenuTitle(*title)) return false;
        found = item;
        return true;
    });
    return found;
}

// Tries the tiers in order and returns the first that applies, without acting on it. It only reads
// and logs, so it also serves as a rehearsal: with logged false the same choice is made silently.
NewWindowOpener::Choice NewWindowOpener::chooseAction(const AXElement& application,
                                                      const std::string& bundleIdentifier,
                                                      const std::optional<std::string>& savedMenuName,
                                                      const std::optional<std::string>& savedItemTitle,
                                                      bool logged) const {
    const std::string prefix = "\U0001FA9F [" + bundleIdentifier + "] ";
    auto info = [&](const std::string& text) {
        if (logged) logger_.info(prefix + text, WorkspaceService::serviceName);
    };
    const std::string fallThrough = "Tier 1 failed (saved item not found), falling through";

    if (savedItemTitle) {
        // A saved title that reads as a close action would shut a window instead of opening one,
        // so it is ignored unless it also scores 4 or more as a new-window title. The choice then
        // goes on with the live scan.
        if (NewWindowMenuDiscovery::isCloseMenuTitle(*savedItemTitle) &&
            NewWindowMenuDiscovery::newWindowTitleScore(*savedItemTitle) < 4) {
            if (logged) {
                logger_.warning(prefix + "ignoring saved menu item '" + *savedItemTitle + "': not a new-window action",
                                WorkspaceService::serviceName);
            }
        } else if (savedMenuName) {
            if (auto item = findSavedMenuItem(application, *savedMenuName, *savedItemTitle)) {
                info("open new window via Tier 1 (saved menu: " + *savedMenuName + " \u2192 " + *savedItemTitle + ")");
                return {Tier::savedMenuItem, item};
            }
            info(fallThrough);
        }
    } else if (savedMenuName) {
        info(fallThrough);
    }

    if (auto item = scanMenuBarForNewWindowItem(application)) {
        info("open new window via Tier 2 (live AX scan)");
        return {Tier::liveMenuScan, item};
    }

    // The modifiers expected for this application are converted to the mask form that menu items
    // report, so that both sides can be compared.
    const std::uint64_t modifiers = NewWindowMenuDiscovery::expectedNewWindowModifiers(bundleIdentifier);
    if (auto item = findMenuItemByShortcut(application, "N", NewWindowMenuDiscovery::axMenuItemModifiers(modifiers))) {
        info("open new window via Tier 3 (shortcut-bound menu item)");
        return {Tier::shortcutMenuItem, item};
    }

    const auto installed = applications_.installedApplication(bundleIdentifier);
    if (installed && installed->hasNewWindowAction) {
        info("open new window via its own new-window action");
        return {Tier::applicationAction, std::nullopt};
    }
    // Only now is the keystroke all that is left: a terminal's menus and
    // its own action never reach its shell.
    if (isTerminalApplication(bundleIdentifier, applications_)) return {Tier::none, std::nullopt};

    info("open new window via Tier 4 (keyboard shortcut keyCode=45)");
    return {Tier::keystroke, std::nullopt};
}

// A silent rehearsal of the choice: none means some action is available. Tier::none comes only
// from the terminal check, so the one refusal text fits every case.
std::optional<std::string> NewWindowOpener::refusal(pid_t pid, const std::string& bundleIdentifier,
                                                    const std::optional<std::string>& savedMenuName,
                                                    const std::optional<std::string>& savedItemTitle) const {
    const AXElement application = accessibility_.applicationElement(pid);
    if (chooseAction(application, bundleIdentifier, savedMenuName, savedItemTitle, false).tier != Tier::none) {
        return std::nullopt;
    }
    return std::string(terminalRefusal);
}

// Chooses afresh on each call, because menus can change between attempts. The flag in the answer
// says whether the action was accepted, not whether a window appeared.
NewWindowOpener::Taken NewWindowOpener::takeNewWindowAction(AXElement application, pid_t pid,
                                                            std::string bundleIdentifier,
                                                            std::optional<std::string> savedMenuName,
                                                            std::optional<std::string> savedItemTitle) const {
    const Choice choice = chooseAction(application, bundleIdentifier, savedMenuName, savedItemTitle, true);
    switch (choice.tier) {
        case Tier::savedMenuItem:
        case Tier::liveMenuScan:
        case Tier::shortcutMenuItem:
            // The three menu tiers always come with an item, so it can be dereferenced here.
            return {choice.tier, accessibility_.performAction(*choice.item, ax::pressAction) == AXError::success};
        case Tier::applicationAction:
            return {choice.tier, applications_.runNewWindowAction(bundleIdentifier)};
        case Tier::none:
            return {choice.tier, false};
        case Tier::keystroke:
            break;
    }
    const std::uint64_t modifiers = NewWindowMenuDiscovery::expectedNewWindowModifiers(bundleIdentifier);
    // The platform refuses the key-down unless the application's own window
    // has the focus; then there is nothing to release either.
    if (!applications_.postKeyEvent(pid, newWindowKeyCode, modifiers, true)) return {Tier::keystroke, false};
    // The key is held briefly and then released with the same modifiers. Once the key-down has
    // gone through the action counts as reached, whatever the release returns.
    scheduler_.sleepFor(fromSeconds(keyGap));
    applications_.postKeyEvent(pid, newWindowKeyCode, modifiers, false);
    return {Tier::keystroke, true};
}

// Fires the action once and reports only its tier; it neither waits for a window nor tells whether
// the action was accepted.
NewWindowOpener::Tier NewWindowOpener::openNewWindowAction(AXElement application, pid_t pid,
                                                           std::string bundleIdentifier,
                                                           std::optional<std::string> savedMenuName,
                                                           std::optional<std::string> savedItemTitle) const {
    return takeNewWindowAction(application, pid, std::move(bundleIdentifier), std::move(savedMenuName),
                               std::move(savedItemTitle))
        .tier;
}

void NewWindowOpener::openAdditionalWindows(pid_t pid, std::string bundleIdentifier, int count,
                                            std::optional<std::string> savedMenuName,
                                            std::optional<std::string> savedItemTitle) const {
    if (count <= 0) return;
    const AXElement application = accessibility_.applicationElement(pid);
    const auto refused = [&] {
        logger_.error("\u274C could not open additional window for " + bundleIdentifier + ": " +
                          std::string(terminalRefusal),
                      WorkspaceService::serviceName);
    };
    // Checked before the loop, so a terminal that cannot be served is refused without being
    // brought to the front.
    if (chooseAction(application, bundleIdentifier, savedMenuName, savedItemTitle, false).tier == Tier::none) {
        refused();
        return;
    }
    // The goal is fixed once: 2 windows now and 3 more wanted make 5, however the windows come
    // about.
    const int wanted = probes_.axWindowCount(pid) + count;
    for (int window = 0; window < count; ++window) {
        // Counted again for each window, so a rise is measured from the present state and not from
        // the start.
        const int baseline = probes_.axWindowCount(pid);
        // Windows that came late on their own count: none is made beyond them.
        if (baseline >= wanted) return;
        bool opened = false;
        bool reached = false;
        int attempt = 0;
        // A second attempt happens only when the first neither opened a window nor reached the
        // application.
        while (attempt < 2 && !opened && !reached) {
            ++attempt;
            const auto frontmost = applications_.frontmostApplication();
            if (!frontmost || frontmost->pid != pid) {
                applications_.activate(pid);
                // An application that is not in front is activated and given time to take the
                // focus, which the keystroke tier depends on; the second attempt waits longer.
                scheduler_.sleepFor(fromSeconds(attempt == 1 ? 0.2 : 0.45));
            } else if (attempt == 2) {
                scheduler_.sleepFor(fromSeconds(0.15));
            }
            const Taken taken = takeNewWindowAction(application, pid, bundleIdentifier, savedMenuName, savedItemTitle);
            // A menu item that was there before the first attempt is gone.
            if (taken.tier == Tier::none) {
                refused();
                return;
            }
            reached = taken.reached;
            const MonoTime deadline = scheduler_.now() + fromSeconds(attemptWindow);
            while (true) {
                // The count is read before the deadline is checked, so there is one last look
                // after the final pause.
                if (probes_.axWindowCount(pid) > baseline) {
                    opened = true;
                    break;
                }
                if (scheduler_.now() >= deadline) break;
                scheduler_.sleepFor(fromSeconds(attemptPoll));
            }
            if (opened) break;
            // An action that reached the application is never taken again:
            // a busy application's window comes late, and a second one with
            // it would be one more than the workspace holds.
            logger_.warning("\u26A0\uFE0F new-window attempt " + std::to_string(attempt) + " for " + bundleIdentifier +
                                (reached ? " \u2014 no window appeared, not asked again"
                                         : " \u2014 no window appeared, retrying"),
                            WorkspaceService::serviceName);
        }
        if (opened) continue;
        logger_.error("\u274C could not open additional window for " + bundleIdentifier + " after " +
                          std::to_string(attempt) + (attempt == 1 ? " attempt" : " attempts"),
                      WorkspaceService::serviceName);
        // A window may still be on its way, and asking for the next would risk one too many, so
        // the whole run ends. If no attempt got through, the loop goes on to the next window.
        if (reached) return;
    }
}

}  // namespace quorvale
