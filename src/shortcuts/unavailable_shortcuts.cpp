// Gathers the combinations that do not work into one line each, and tells them on standard error once.
#include "shortcuts/unavailable_shortcuts.h"

#include <utility>

#include "platform/scheduler.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_registry.h"
#include "shortcuts/shortcut_titles.h"

namespace quorvale {

namespace {

// Each name is looked up in the registry and given a fate, names with the same combination and
// fate are joined into one entry, and the entry is worded for a window or for standard error.
// Callers can ask for the lines of a list of names or the reason for a single one. The report
// object instead waits for the registry's trouble callback, gathers once on a later scheduler
// turn, and passes on what its set of told identities does not hold yet. That set only grows, so a
// failure that goes away and comes back unchanged stays silent.
enum class UnavailableFate { taken, noKey, kept };

// A combination that does not work for the names it lists, and why.
struct Unavailable {
    Shortcut shortcut;
    UnavailableFate fate;
    // The earlier name a press calls instead (kept only).
    std::optional<ShortcutName> keeper;
    std::vector<ShortcutName> names;
};

// The order of the checks decides the fate: a failed grab is reported as taken or noKey before a
// keeper is asked for, so a name that shares a combination another program holds is not listed as
// kept. Nothing is returned without a registration result, without a combination, or when none of
// the three cases applies.
std::optional<Unavailable> unavailableEntryFor(ShortcutRegistry& registry, const ShortcutName& name) {
    const std::optional<HotKeys::Result> result = registry.registrationResult(name);
    if (!result) return std::nullopt;
    const std::optional<Shortcut> shortcut = registry.getShortcut(name);
    if (!shortcut) return std::nullopt;
    if (*result == HotKeys::Result::taken) {
        return Unavailable{*shortcut, UnavailableFate::taken, std::nullopt, {name}};
    }
    if (*result == HotKeys::Result::unsupported) {
        return Unavailable{*shortcut, UnavailableFate::noKey, std::nullopt, {name}};
    }
    if (auto keeper = registry.keeperOf(name)) {
        return Unavailable{*shortcut, UnavailableFate::kept, std::move(keeper), {name}};
    }
    return std::nullopt;
}

// Entries keep the order in which their first name appears. A name that joins adds only itself, so
// the entry's keeper stays the one found for its first name.
std::vector<Unavailable> gatherUnavailable(ShortcutRegistry& registry, const std::vector<ShortcutName>& names) {
    std::vector<Unavailable> gathered;
    for (const ShortcutName& name : names) {
        std::optional<Unavailable> found = unavailableEntryFor(registry, name);
        if (!found) continue;
        bool joined = false;
        for (Unavailable& entry : gathered) {
            if (entry.shortcut != found->shortcut || entry.fate != found->fate) continue;
            entry.names.push_back(name);
            joined = true;
            break;
        }
        if (!joined) gathered.push_back(std::move(*found));
    }
    return gathered;
}

std::string joinedTitles(const std::vector<ShortcutName>& names, const ShortcutTitleOf& title) {
    std::string text;
    for (const ShortcutName& name : names) text += (text.empty() ? "" : ", ") + title(name);
    return text;
}

// The "?" keeps the notice readable when the converter has no text for the combination.
std::string unavailableCombinationText(const Shortcut& shortcut) {
    return ShortcutConverter::displayString(shortcut).value_or("?");
}

std::string unavailableWindowReason(const Unavailable& entry, const ShortcutTitleOf& title) {
    const std::string combination = unavailableCombinationText(entry.shortcut);
    switch (entry.fate) {
        case UnavailableFate::taken: return combination + " is used by another program";
        case UnavailableFate::noKey: return combination + " has no key on this keyboard";
        case UnavailableFate::kept: break;
    }
    // Only kept reaches this line, and unavailableEntryFor sets a keeper for that fate, so the
    // dereference holds. A new fate needs its own case above.
    return combination + " is kept by " + title(*entry.keeper);
}

std::string unavailableNotice(const Unavailable& entry, const ShortcutTitleOf& title, UnavailableNoticeStyle style) {
    const std::string which = joinedTitles(entry.names, title);
    if (style == UnavailableNoticeStyle::window) return which + ": " + unavailableWindowReason(entry, title);
    const std::string combination = unavailableCombinationText(entry.shortcut);
    switch (entry.fate) {
        case UnavailableFate::taken: return combination + " (" + which + ") is held by another program; left to it";
        case UnavailableFate::noKey: return combination + " (" + which + ") has no key on this keyboard";
        case UnavailableFate::kept: break;
    }
    return combination + " (" + which + ") is set for " + title(*entry.keeper) + " as well, which keeps it";
}

// What is told of one name, apart from how it is titled: told once.
std::string toldIdentity(const Unavailable& entry, const ShortcutName& name) {
    // For example, key code 5 with modifiers 3 that is taken gives the raw name + "/5/3/0". A
    // changed combination, fate or keeper makes a new key and is told again, while a renamed item
    // is not.
    std::string key = name.rawValue() + "/" + std::to_string(entry.shortcut.keyCode) + "/" +
                      std::to_string(entry.shortcut.modifiers()) + "/" + std::to_string(static_cast<int>(entry.fate));
    if (entry.keeper) key += "/" + entry.keeper->rawValue();
    return key;
}

}  // namespace

std::vector<std::string> unavailableShortcutNotices(ShortcutRegistry& registry, const std::vector<ShortcutName>& names,
                                                    const ShortcutTitleOf& title, UnavailableNoticeStyle style) {
    std::vector<std::string> lines;
    for (const Unavailable& entry : gatherUnavailable(registry, names)) {
        lines.push_back(unavailableNotice(entry, title, style));
    }
    return lines;
}

std::optional<std::string> unavailableShortcutReason(ShortcutRegistry& registry, const ShortcutName& name,
                                                     const ShortcutTitleOf& title) {
    const std::optional<Unavailable> entry = unavailableEntryFor(registry, name);
    if (!entry) return std::nullopt;
    return unavailableWindowReason(*entry, title);
}

UnavailableShortcutReport::UnavailableShortcutReport(ShortcutRegistry& registry, Scheduler& scheduler,
                                                     std::function<ShortcutOwners()> owners,
                                                     std::function<void(const std::string&)> tell)
    : registry_(registry), scheduler_(scheduler), owners_(std::move(owners)), tell_(std::move(tell)) {
    registry_.setTroubleObserver([this] { schedule(); });
    // Covers what the registry bound before the observer was installed.
    schedule();
}

// The observer captures this, so it must be gone before the members are.
UnavailableShortcutReport::~UnavailableShortcutReport() { registry_.setTroubleObserver({}); }

// Calls made while a turn is pending are dropped, so a burst of bindings leads to one gathering.
void UnavailableShortcutReport::schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    // The posted task can outlive the report. It holds only a weak pointer and tests it before
    // touching a member.
    std::weak_ptr<int> alive = alive_;
    scheduler_.post([this, alive] {
        if (alive.expired()) return;
        // Cleared before telling, so trouble raised meanwhile gets a turn of its own.
        scheduled_ = false;
        tellWhatIsNew();
    });
}

void UnavailableShortcutReport::tellWhatIsNew() {
    std::vector<ShortcutName> names;
    for (ShortcutRegistry::Wanted& wanted : registry_.wanted()) {
        for (ShortcutName& name : wanted.names) names.push_back(std::move(name));
    }
    std::vector<Unavailable> fresh;
    for (Unavailable& entry : gatherUnavailable(registry_, names)) {
        std::vector<ShortcutName> untold;
        for (ShortcutName& name : entry.names) {
            // insert reports true only for a new identity. If two names were told earlier and a
            // third now shares their combination and fate, the new line lists the third alone.
            if (told_.insert(toldIdentity(entry, name)).second) untold.push_back(std::move(name));
        }
        if (untold.empty()) continue;
        entry.names = std::move(untold);
        fresh.push_back(std::move(entry));
    }
    if (fresh.empty()) return;
    // Read once, and only when there is something to tell: the lists may be long.
    const ShortcutTitles titles(owners_ ? owners_() : ShortcutOwners{});
    // Holds titles by reference, so it must not be kept beyond this call.
    const ShortcutTitleOf title = [&titles](const ShortcutName& name) { return titles.withKind(name); };
    for (const Unavailable& entry : fresh) {
        tell_(unavailableNotice(entry, title, UnavailableNoticeStyle::standardError));
    }
}

}  // namespace quorvale
