// Notices for the user about shortcuts another program holds, this keyboard cannot type or another name keeps.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shortcuts/shortcut_conflicts.h"
#include "shortcuts/shortcut_name.h"

namespace quorvale {

class Scheduler;
class ShortcutRegistry;

// What a shortcut is called where a notice names it.
using ShortcutTitleOf = std::function<std::string(const ShortcutName&)>;

// Where a notice is read: on standard error, where a line starts with the
// combination and the program's name is before it; in a window, where the
// user knows the shortcuts by their titles and reads them first.
enum class UnavailableNoticeStyle { standardError, window };

// One line per combination among `names` that the registry wants to grab
// for them and that does not work for them, in the order of `names`, for a
// user who has no other way to learn why a shortcut does nothing:
//
//     standardError:
//     Ctrl+Alt+L (New Layout) is held by another program; left to it
//     Ctrl+Alt+X (Maximize, Almost Maximize) has no key on this keyboard
//     Ctrl+Alt+T (Next Space) is set for Right Two Thirds as well, which keeps it
//
//     window:
//     New Layout: Ctrl+Alt+L is used by another program
//     Maximize, Almost Maximize: Ctrl+Alt+X has no key on this keyboard
//     Next Space: Ctrl+Alt+T is kept by Right Two Thirds
//
// Names that share a combination and its fate share its line. Names the
// registry does not try to grab (no handler, no combination, disabled) are
// left out. `title` names each name, and the keeper of a shared one.
std::vector<std::string> unavailableShortcutNotices(ShortcutRegistry& registry, const std::vector<ShortcutName>& names,
                                                    const ShortcutTitleOf& title, UnavailableNoticeStyle style);

// Why the name's combination does nothing when pressed, for the row or card
// that shows it: "Ctrl+Alt+L is used by another program", "… has no key on
// this keyboard", "Ctrl+Alt+T is kept by Right Two Thirds". Nothing while
// it works, or while the registry does not try to grab it.
std::optional<std::string> unavailableShortcutReason(ShortcutRegistry& registry, const ShortcutName& name,
                                                     const ShortcutTitleOf& title);

// Tells, on standard error, each combination the program wants and cannot
// use: once for each name it fails for, as long as the report lives. What
// the registry binds at the start is told on the first turn of the main
// queue, and whatever it binds later (layouts loaded after the start, an
// item added or changed) on the turn after its binding. Per-item names are
// titled after their items with their kind ("workspace “Work”").
//
// Main thread only. Installs itself as the registry's trouble observer
// while it lives; the registry must outlive it.
class UnavailableShortcutReport {
public:
    UnavailableShortcutReport(ShortcutRegistry& registry, Scheduler& scheduler,
                              std::function<ShortcutOwners()> owners, std::function<void(const std::string&)> tell);
    ~UnavailableShortcutReport();
    UnavailableShortcutReport(const UnavailableShortcutReport&) = delete;
    UnavailableShortcutReport& operator=(const UnavailableShortcutReport&) = delete;

private:
    void schedule();
    void tellWhatIsNew();

    ShortcutRegistry& registry_;
    Scheduler& scheduler_;
    std::function<ShortcutOwners()> owners_;
    std::function<void(const std::string&)> tell_;
    std::set<std::string> told_;
    bool scheduled_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quorvale
