// The wait for a tray on the scheduler's timer, and the notice's lines from the shortcuts the registry holds.
#include "shell/tray_absence_notice.h"

#include <optional>
#include <utility>

#include "platform/notification_names.h"
#include "shell/status_item.h"
#include "shortcuts/action_lookups.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_name.h"
#include "shortcuts/shortcut_registry.h"

namespace quorvale {

// Gives a tray a limited time to appear and calls tell_ if none has, then words the notice. start
// sets up an observer and a timer that race: a tray announcing itself cancels the timer through
// endWait, while the timer drops the observer and asks the status bar a last time.
// trayAbsenceLines is separate from the wait and builds its text from the registry on each call.
TrayAbsenceNotice::TrayAbsenceNotice(Scheduler& scheduler, NotificationCenter& notifications, StatusBar& statusBar,
                                     std::function<void()> tell)
    : scheduler_(scheduler), notifications_(notifications), statusBar_(statusBar), tell_(std::move(tell)) {}

// The timer's callback captures this, so it must not fire after destruction.
TrayAbsenceNotice::~TrayAbsenceNotice() { timer_.cancel(); }

void TrayAbsenceNotice::start() {
    if (started_) return;
    // Set before the tray check, so a tray found at the first call also uses up the one wait.
    started_ = true;
    if (statusBar_.hasTrayHost()) return;
    trayAppears_ = notifications_.addObserver(notification_names::trayHostChanged, [this](const Notification& n) {
        // A notification with no bool, or with false, leaves the wait running.
        if (const bool* runs = n.objectAs<bool>(); runs && *runs) endWait();
    });
    timer_ = scheduler_.postAfter(wait, [this] {
        trayAppears_.reset();
        // A tray that announces itself another way (a StatusNotifierItem
        // host on the session bus) is asked for here.
        if (!statusBar_.hasTrayHost()) tell_();
    });
}

void TrayAbsenceNotice::endWait() {
    timer_.cancel();
    trayAppears_.reset();
}

namespace {

// The combination the registry holds for `name`, as the user reads it.
std::optional<std::string> heldCombination(ShortcutRegistry& registry, const ShortcutName& name) {
    const std::optional<Shortcut> shortcut = registry.heldShortcut(name);
    return shortcut ? ShortcutConverter::displayString(*shortcut) : std::nullopt;
}

std::string listed(const std::vector<std::string>& parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // With three parts, i = 1 gives a comma (2 is not 3) and i = 2 gives the "and": "a, b and
        // c".
        if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
        text += parts[i];
    }
    return text;
}

}  // namespace

std::vector<std::string> trayAbsenceLines(ShortcutRegistry& registry) {
    std::vector<std::string> stillWorking;
    for (const ShortcutName& name : ShortcutName::predefinedNames()) {
        // The palette gets its own entry below, with its address.
        if (name == ShortcutName::commandPalette()) continue;
        if (const auto keys = heldCombination(registry, name)) {
            stillWorking.push_back("the hot keys (" + *keys + " for " + actionTitle(name.rawValue()) +
                                   ", and the others)");
            // One held shortcut is enough as an example for the rest.
            break;
        }
    }
    const std::string paletteAddress = "quorvale 'quorvale://palette'";
    const auto paletteKeys = heldCombination(registry, ShortcutName::commandPalette());
    // Without a held shortcut the address stands alone in the brackets.
    stillWorking.push_back("the command palette (" + (paletteKeys ? *paletteKeys + ", or " : std::string()) +
                           paletteAddress + ")");
    stillWorking.push_back("every quorvale:// address");
    return {
        trayAbsenceHeadline,
        "  still at hand: " + listed(stillWorking),
        "  for a tray: a panel with a system tray (tint2, xfce4-panel, lxpanel, KDE Plasma's panel), trayer or "
        "stalonetray; on GNOME, the AppIndicator extension",
    };
}

}  // namespace quorvale
