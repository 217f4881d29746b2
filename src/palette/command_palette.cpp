// The command palette's lists, rows, keys, activation, and its edit, clone and delete entries.
#include "palette/command_palette.h"

#include <algorithm>
#include <set>
#include <utility>

#include "customlayouts/custom_layout_store.h"
#include "customlayouts/layout_service.h"
#include "logging/logging_service.h"
#include "platform/notification_names.h"
#include "platform/scheduler.h"
#include "platform/text.h"
#include "shortcuts/action_lookups.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_name.h"
#include "shortcuts/shortcut_registry.h"
#include "spaces/space_manager.h"
#include "ui/item_names.h"
#include "window/snap_position.h"
#include "window/snap_position_table.h"
#include "window/window_snapping_service.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

// Brings the previous application back to the front, then runs a window
// action. It owns itself until it has run: the palette is gone by then.
// The action runs once the desktop reports that application active (on
// X11, the window manager's change of _NET_ACTIVE_WINDOW), so a window
// manager that is slow to hand the focus back cannot make the action hit
// the wrong window; one that never does costs the bounded wait.
struct FocusReturn : std::enable_shared_from_this<FocusReturn> {
    // These references are used after the palette is gone, so the services behind them must live
    // at least as long as the wait.
    Applications& applications;
    Scheduler& scheduler;
    pid_t pid;
    // Emptied when it runs, so whatever the action captured is released once finish() returns.
    std::function<void()> execute;
    ObserverToken observer;
    TimerHandle limit;
    // Set by the first of the three ways to end: the activation notice, the immediate check in
    // start() or the time limit. The later ones then do nothing.
    bool done = false;

    FocusReturn(Applications& apps, Scheduler& sched, pid_t p, std::function<void()> run)
        : applications(apps), scheduler(sched), pid(p), execute(std::move(run)) {}

    // Compares process ids, so another window of the same application counts too. With nothing
    // frontmost the answer is false and the wait goes on.
    bool previousIsActive() const {
        const auto frontmost = applications.frontmostApplication();
        return frontmost && frontmost->pid == pid;
    }

    // Marks the wait done and drops the observer and the timer before it runs the action, so a
    // finish() already posted to the scheduler cannot run the action twice. Callers hold a
    // shared_ptr to this object, which keeps it alive while the timer gives up its own.
    void finish() {
        if (done) return;
        done = true;
        observer.reset();
        limit.cancel();
        auto run = std::move(execute);
        if (run) run();
    }

    // The order matters: the observer and the limit are in place before activate(), so a quick
    // activation notice is not missed. The object must already be owned by a shared_ptr, since
    // both captures are taken from it.
    void start(NotificationCenter& notifications) {
        // The observer token is a member of this object, so a strong capture in its callback would
        // be a cycle. The weak one lets the object die with its last real owner.
        const std::weak_ptr<FocusReturn> weak = weak_from_this();
        observer = notifications.addObserver(notification_names::applicationActivated, [weak](const Notification&) {
            const auto self = weak.lock();
            if (!self) return;
            // Hop to the main thread; the check reads what is frontmost then.
            self->scheduler.post([self] {
                // A notice about some other application leaves the wait running; a later notice or
                // the limit ends it.
                if (self->previousIsActive()) self->finish();
            });
        });
        // The limit holds the wait itself, so the wait lives until it ends.
        auto self = shared_from_this();
        limit = scheduler.postAfter(fromSeconds(CommandPalette::focusReturnLimit), [self] { self->finish(); });
        applications.activate(pid);
        // The application may be frontmost already, in which case no activation notice need
        // follow. The action is still posted rather than run inside start(), so the caller's
        // dismissal unwinds first.
        if (previousIsActive()) {
            scheduler.post([self] { self->finish(); });
        }
    }
};

}  // namespace

namespace {

// The palette's "New Workspace" action saves one, under the save shortcut.
std::optional<ShortcutName> paletteActionShortcut(const std::string& key) {
    // "newWorkspace" is looked up under the save shortcut's raw value; other keys are looked up as
    // they are. A key without a shortcut gives nullopt, and its row then shows no shortcut text.
    return shortcutNameForAction(key == "newWorkspace" ? ShortcutName::saveWorkspace().rawValue() : key);
}

}  // namespace

// What the search runs over and the panel draws from: the listed records of
// one state of the stores, the shortcuts and the locale, each name already
// folded as the search compares it, and each record's row made once, so that
// a keystroke only picks rows, however many match.
struct CommandPalette::Catalogue {
    // What the lists were read from; a difference in any means a rebuild.
    struct Sources {
        // The numbers are change counters, compared for equality and not for order. The text
        // compared alongside them is the locale, because the folded names depend on it.
        std::uint64_t storedSpaces = 0;
        std::uint64_t workspaces = 0;
        std::uint64_t activeSpace = 0;
        std::uint64_t layouts = 0;
        // The palette's own count of shortcut notices, shortcutChanges_, since the rows hold
        // finished shortcut texts.
        std::uint64_t shortcuts = 0;
        std::string locale;
        friend bool operator==(const Sources&, const Sources&) = default;
    };
    Sources sources;
    // The global space first, then the user's, sorted.
    std::vector<WorkspaceSpace> spaces;
    // Runs parallel to spaces: entry i is the folded name of record i. The other name and
    // description lists pair with their records in the same way, so a list must not be sorted or
    // trimmed without its partners.
    std::vector<std::string> spaceNames;
    // Shared with the workspace service's list.
    SharedList<Workspace> workspaces;
    std::vector<std::string> workspaceNames;
    std::vector<CustomLayoutTemplate> layouts;
    std::vector<std::string> layoutNames;
    std::vector<std::string> layoutDescriptions;
    std::vector<PaletteAction> windowActions;
    std::vector<std::string> windowActionNames;
    std::vector<PaletteAction> appActions;
    std::vector<std::string> appActionNames;
    // Each record's row, in the order of its list, without its position and
    // highlight.
    std::vector<PaletteRowModel> spaceRows;
    std::vector<PaletteRowModel> workspaceRows;
    std::vector<PaletteRowModel> layoutRows;
    std::vector<PaletteRowModel> windowActionRows;
    std::vector<PaletteRowModel> appActionRows;
    // Whether the locale folds ASCII letters its own way.
    bool turkic = false;
};

// The rows of one search: places in the catalogue's lists, in list order.
// A workspace's place is also the one its row id falls back on.
struct CommandPalette::Listing {
    // Keeps the catalogue alive for as long as the places below are used. They are plain indexes
    // and mean nothing against another catalogue.
    std::shared_ptr<const Catalogue> catalogue;
    // The text as typed, not folded; listing() compares it to decide whether this result can be
    // used again.
    std::string search;
    std::vector<std::size_t> spaces;
    std::vector<std::size_t> workspaces;
    std::vector<std::size_t> layouts;
    std::vector<std::size_t> windowActions;
    std::vector<std::size_t> appActions;

    std::size_t size() const {
        // Valid positions run from 0 to size() - 1 across the five lists taken as one.
        return spaces.size() + workspaces.size() + layouts.size() + windowActions.size() + appActions.size();
    }

    // visit(records, rows, place) for the row at `position` in allItems(),
    // through the list it falls in; none outside the list.
    template <class Result, class Visit>
    std::optional<Result> at(int position, Visit visit) const {
        // Each list that does not hold the position takes its length off it. With 2 spaces and 3
        // workspaces kept, position 4 becomes 4 - 2 = 2, the third kept workspace; position 5
        // becomes 0 in the layouts. The order of the lists must stay that of allItems() and
        // sections(), or the highlighted row and the activated item would differ.
        if (position < 0) return std::nullopt;
        const Catalogue& c = *catalogue;
        auto at = static_cast<std::size_t>(position);
        if (at < spaces.size()) return visit(c.spaces, c.spaceRows, spaces[at]);
        at -= spaces.size();
        if (at < workspaces.size()) return visit(c.workspaces, c.workspaceRows, workspaces[at]);
        at -= workspaces.size();
        if (at < layouts.size()) return visit(c.layouts, c.layoutRows, layouts[at]);
        at -= layouts.size();
        if (at < windowActions.size()) return visit(c.windowActions, c.windowActionRows, windowActions[at]);
        at -= windowActions.size();
        if (at < appActions.size()) return visit(c.appActions, c.appActionRows, appActions[at]);
        return std::nullopt;
    }
};

CommandPalette::CommandPalette(CommandPaletteServices services, std::optional<RunningApplication> previousApp,
                               CommandPaletteCallbacks callbacks)
    : services_(services), previousApp_(std::move(previousApp)), callbacks_(std::move(callbacks)) {
    // These subscriptions do not rebuild anything. They bump contentRevision, and catalogue()
    // finds out by itself, from the stores' revisions, whether its lists are out of date.
    subscriptions_.push_back(services_.workspaces.workspaces.subscribe([this](const auto&) { contentChanged(); }));
    subscriptions_.push_back(services_.workspaces.activeSpaceId.subscribe([this](const auto&) { contentChanged(); }));
    subscriptions_.push_back(services_.layouts.layouts.subscribe([this](const auto&) { contentChanged(); }));
    subscriptions_.push_back(services_.spaces.subscribeStoredSpaces([this](const auto&) { contentChanged(); }));

    // Pairs each key notification with the method it runs, so the loop below can register them
    // alike. The methods take no arguments and read what they need from the state.
    const std::pair<const char*, void (CommandPalette::*)()> keys[] = {
        {notification_names::paletteNavigateDown, &CommandPalette::navigateDown},
        {notification_names::paletteNavigateUp, &CommandPalette::navigateUp},
        {notification_names::paletteConfirm, &CommandPalette::confirm},
        {notification_names::paletteEscape, &CommandPalette::escape},
        {notification_names::paletteOpenItemActions, &CommandPalette::openItemActions},
    };
    for (const auto& [name, operation] : keys) {
        observers_.push_back(
            services_.notifications.addObserver(name, [this, operation](const Notification&) { (this->*operation)(); }));
    }
    // The rows carry shortcut texts; the registry announces every change of one.
    observers_.push_back(services_.notifications.addObserver(notification_names::shortcutByNameDidChange,
                                                             [this](const Notification&) { ++shortcutChanges_; }));
}

CommandPalette::~CommandPalette() = default;

// The number itself carries no meaning; a new value tells whoever watches it that the content may
// differ.
void CommandPalette::contentChanged() { contentRevision.set(contentRevision.get() + 1); }

// Works on a copy and publishes it in one set(), so subscribers see several fields change together
// and never a half-made state. The callback must work on the copy it is given: a nested update()
// would be overwritten by the outer one.
void CommandPalette::update(const std::function<void(PaletteState&)>& change) {
    PaletteState next = state.get();
    change(next);
    state.set(std::move(next));
}

// --- the lists ---

namespace {

bool isAscii(std::string_view s) {
    // The cast is needed where char is signed: there a byte such as 0xC3 is negative and would
    // pass a plain "< 0x80" test.
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Touches A to Z and nothing else, with no look at the C locale, so the bytes of a UTF-8 sequence
// pass through unchanged.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the locale folds ASCII letters its own way (dotted and dotless i).
bool foldsAsciiItsOwnWay(const std::string& locale) { return locale.starts_with("tr") || locale.starts_with("az"); }
// Asks for the locale at the time of the call. The catalogue uses the other overload with the
// locale it recorded, so that one build keeps to one rule.
bool foldsAsciiItsOwnWay() { return foldsAsciiItsOwnWay(text::currentLocale()); }

// A text as matches() compares it, so that a search folds each text once
// rather than once per comparison: ASCII lower case where that is what
// Unicode folding gives, else the full caseless form. Both sides of a
// comparison folded this way agree with matches(): ASCII folds to the same
// bytes either way outside the Turkic locales.
std::string folded(std::string_view s, bool turkic) {
    // A Turkic locale sends even plain ASCII to the full folding, because there "I" and "i" are
    // not a pair. Elsewhere "New Window" becomes "new window" by the byte loop alone.
    if (turkic || !isAscii(s)) return text::caselessForm(s);
    std::string out(s);
    for (char& c : out) c = asciiLower(c);
    return out;
}

// matches() on folded texts; an empty search is handled by the caller.
bool containsFolded(const std::string& candidate, const std::string& search) {
    // An empty search gives false here although matches() gives true for it, so a caller has to
    // test for the empty search first, as listing() does.
    return !search.empty() && candidate.find(search) != std::string::npos;
}

}  // namespace

bool CommandPalette::matches(const std::string& candidate, const std::string& search) {
    // With nothing typed, everything matches.
    if (search.empty()) return true;
    // Plain ASCII on both sides folds the same in every other locale: a
    // byte scan gives the answer Unicode folding would, many times faster.
    if (isAscii(search) && isAscii(candidate) && !foldsAsciiItsOwnWay()) {
        // Both sides are lowered letter by letter during the scan, without making copies: "win" is
        // found in "New Window" at offset 4.
        const auto found = std::search(candidate.begin(), candidate.end(), search.begin(), search.end(),
                                       [](char a, char b) { return asciiLower(a) == asciiLower(b); });
        return found != candidate.end();
    }
    // Taken when either side holds a non-ASCII byte or the locale is Turkic.
    return text::containsIgnoringCase(candidate, search);
}

// Returns the cached catalogue while its sources still match, else builds a new one. A published
// catalogue is not changed afterwards, so a Listing that still holds the old one keeps valid
// records and places.
std::shared_ptr<const CommandPalette::Catalogue> CommandPalette::catalogue() const {
    // The revisions are read before the lists. Should a store change while they are read, the
    // recorded revision is the older one and the next call builds again.
    Catalogue::Sources sources{services_.spaces.storedSpacesRevision(), services_.workspaces.workspaces.revision(),
                               services_.workspaces.activeSpaceId.revision(), services_.layouts.layouts.revision(),
                               shortcutChanges_, text::currentLocale()};
    // The same pointer comes back while nothing changed, and listing() relies on that to recognise
    // its own cached result.
    if (catalogue_ && catalogue_->sources == sources) return catalogue_;

    auto built = std::make_shared<Catalogue>();
    // Must come before the next line, which moves sources, and the locale in it, away.
    built->turkic = foldsAsciiItsOwnWay(sources.locale);
    built->sources = std::move(sources);
    const bool turkic = built->turkic;
    // Takes a pointer to the text member, so one function folds names and descriptions of the
    // different record types. The result has one entry per record, in record order.
    auto foldAll = [turkic](const auto& records, auto field) {
        std::vector<std::string> out;
        out.reserve(records.size());
        for (const auto& record : records) out.push_back(folded(record.*field, turkic));
        return out;
    };
    built->spaces = services_.spaces.spaces();
    built->spaceNames = foldAll(built->spaces, &WorkspaceSpace::name);
    built->workspaces = services_.workspaces.workspacesForActiveSpace();
    built->workspaceNames = foldAll(built->workspaces, &Workspace::name);
    // The layouts depend on the active space as well as on the layout store, which is why the
    // active space's revision is among the sources.
    built->layouts = services_.layouts.layoutsForSpace(services_.workspaces.activeSpaceId.get());
    built->layoutNames = foldAll(built->layouts, &CustomLayoutTemplate::name);
    built->layoutDescriptions = foldAll(built->layouts, &CustomLayoutTemplate::templateDescription);
    built->windowActions = windowActions();
    built->windowActionNames = foldAll(built->windowActions, &PaletteAction::name);
    built->appActions = appActions();
    built->appActionNames = foldAll(built->appActions, &PaletteAction::name);
    // Needs the record lists filled in, since it makes one row for each record in them.
    makeRows(*built);
    catalogue_ = std::move(built);
    return catalogue_;
}

// Builds the rows once per catalogue, with everything that does not depend on the search or the
// selection. Each row list ends up as long as its record list, which at() and sections() need
// because they use one place for both.
void CommandPalette::makeRows(Catalogue& c) const {
    const std::optional<Uuid> activeSpaceId = services_.workspaces.activeSpaceId.get();
    // No active id stands for the global space, so the fallback space's id is used to find the row
    // to mark as active.
    const Uuid activeId = activeSpaceId ? *activeSpaceId : services_.spaces.defaultFallbackSpace().id;
    const bool onNamedSpace = activeSpaceId.has_value();
    // The list includes the global space, so a size of 1 means the user has none of their own and
    // 2 is the first count with a choice.
    const bool hasNamedSpaces = c.spaces.size() >= 2;
    // A record without a space id is marked "Global" when other spaces exist to tell it apart
    // from. With just the global space, or for a record that has a space, there is no badge.
    auto badge = [&](const std::optional<Uuid>& spaceId) -> std::optional<std::string> {
        if (!spaceId && hasNamedSpaces) return std::string("Global");
        return std::nullopt;
    };
    auto row = [](std::vector<PaletteRowModel>& into, std::string rowId, const std::string& name, const char* icon,
                  PaletteRowKind kind) -> PaletteRowModel& {
        // The reference is good until the next row is added to the same vector. Each loop finishes
        // its row before that.
        PaletteRowModel& model = into.emplace_back();
        model.rowId = std::move(rowId);
        model.name = name;
        model.icon = icon;
        model.kind = kind;
        return model;
    };

    c.spaceRows.reserve(c.spaces.size());
    for (const WorkspaceSpace& space : c.spaces) {
        PaletteRowModel& model = row(c.spaceRows, paletteItemId(space), space.name, "MacWindowStack",
                                     PaletteRowKind::space);
        // Compares with the resolved id, so the global space's row is the active one when no space
        // is set.
        model.isActive = space.id == activeId;
        model.shortcutText = shortcutText(ShortcutName::space(space.id));
    }
    c.workspaceRows.reserve(c.workspaces.size());
    for (std::size_t i = 0; i < c.workspaces.size(); ++i) {
        const Workspace& workspace = c.workspaces[i];
        // The place i goes into the row id for a workspace that has no id of its own. It is the
        // place in the full list, not in the filtered one, so typing does not change it.
        PaletteRowModel& model = row(c.workspaceRows, paletteItemId(workspace, i), workspace.name, "MacWindow",
                                     PaletteRowKind::workspace);
        // The shortcut's name is made from the id, so a workspace without one has no shortcut to
        // look up.
        if (workspace.id) model.shortcutText = shortcutText(ShortcutName::workspace(*workspace.id));
        model.badgeText = badge(workspace.spaceId);
        model.isOnNamedSpace = onNamedSpace;
    }
    c.layoutRows.reserve(c.layouts.size());
    for (const CustomLayoutTemplate& layout : c.layouts) {
        PaletteRowModel& model =
            row(c.layoutRows, paletteItemId(layout), layout.name, "Layout", PaletteRowKind::layout);
        model.shortcutText = shortcutText(ShortcutName::layout(layout.id));
        model.badgeText = badge(layout.spaceId);
        model.isOnNamedSpace = onNamedSpace;
    }
    auto actionRows = [&](std::vector<PaletteRowModel>& into, const std::vector<PaletteAction>& actions,
                          const char* icon, PaletteRowKind kind) {
        into.reserve(actions.size());
        for (const PaletteAction& action : actions) {
            PaletteRowModel& model = row(into, paletteItemId(action), action.name, icon, kind);
            // Many actions may have no shortcut name; such rows keep their shortcutText unset.
            if (const auto name = paletteActionShortcut(action.key)) model.shortcutText = shortcutText(*name);
        }
    };
    actionRows(c.windowActionRows, c.windowActions, "Command", PaletteRowKind::windowAction);
    actionRows(c.appActionRows, c.appActions, "MenuIcon", PaletteRowKind::appAction);
}

// Filters the catalogue by the search text and keeps the last result. Drawing, navigation and
// activation all read through here, so they agree on positions, and repeated calls between changes
// cost two comparisons beyond the catalogue's own check.
std::shared_ptr<const CommandPalette::Listing> CommandPalette::listing() const {
    std::shared_ptr<const Catalogue> from = catalogue();
    const std::string& search = state->searchText;
    // Comparing pointers is enough for the catalogue: a rebuild makes a new object, and listing_
    // keeps the old one alive, so its address cannot be taken by the new one.
    if (listing_ && listing_->catalogue == from && listing_->search == search) return listing_;

    auto out = std::make_shared<Listing>();
    out->catalogue = from;
    out->search = search;
    // Folded by the catalogue's own locale rule, the same one its names were folded by; mixing the
    // two would lose matches on "I" and "i".
    const std::string key = folded(search, from->turkic);
    // Stores places rather than records, in ascending order, so the results stay in list order.
    // The empty search is decided here and never reaches matchesAt.
    auto keep = [&](std::vector<std::size_t>& into, std::size_t count, auto matchesAt) {
        for (std::size_t i = 0; i < count; ++i) {
            if (search.empty() || matchesAt(i)) into.push_back(i);
        }
    };
    // The returned function refers to key and names instead of copying them. It is used up inside
    // the keep() call, while both are alive.
    auto byName = [&key](const std::vector<std::string>& names) {
        return [&key, &names](std::size_t i) { return containsFolded(names[i], key); };
    };
    // Only the global space: nothing to switch between.
    if (from->spaces.size() >= 2) keep(out->spaces, from->spaces.size(), byName(from->spaceNames));
    keep(out->workspaces, from->workspaces.size(), byName(from->workspaceNames));
    // A layout is kept when either its name or its description contains the search, and it is
    // listed once even if both do.
    keep(out->layouts, from->layouts.size(), [&](std::size_t i) {
        return containsFolded(from->layoutNames[i], key) || containsFolded(from->layoutDescriptions[i], key);
    });
    keep(out->windowActions, from->windowActions.size(), byName(from->windowActionNames));
    keep(out->appActions, from->appActions.size(), byName(from->appActionNames));
    listing_ = std::move(out);
    return listing_;
}

namespace {

// Copies the records at the given places, in the order given. A place must be a valid index into
// the same records, as there is no range check.
template <class Records>
std::vector<typename Records::value_type> pick(const Records& records, const std::vector<std::size_t>& places) {
    std::vector<typename Records::value_type> out;
    out.reserve(places.size());
    for (const std::size_t place : places) out.push_back(records[place]);
    return out;
}

}  // namespace

std::vector<WorkspaceSpace> CommandPalette::filteredSpaces() const {
    // The local pointer keeps the listing and its catalogue alive while the records are copied
    // out.
    const auto l = listing();
    return pick(l->catalogue->spaces, l->spaces);
}

std::vector<Workspace> CommandPalette::filteredWorkspaces() const {
    const auto l = listing();
    return pick(l->catalogue->workspaces, l->workspaces);
}

std::vector<CustomLayoutTemplate> CommandPalette::filteredCustomLayouts() const {
    const auto l = listing();
    return pick(l->catalogue->layouts, l->layouts);
}

// Filters any list it is handed, using matches() on the unfolded names. It does not go through the
// cached listing, so the source need not be the palette's own actions.
std::vector<PaletteAction> CommandPalette::filteredActions(const std::vector<PaletteAction>& source) const {
    std::vector<PaletteAction> kept;
    for (const PaletteAction& action : source) {
        if (matches(action.name, state->searchText)) kept.push_back(action);
    }
    return kept;
}

// Builds the window entries anew on each call; the catalogue keeps the result. The actions capture
// services and never the palette, because runAction() dismisses it before they run.
std::vector<PaletteAction> CommandPalette::windowActions() const {
    std::vector<PaletteAction> actions;
    // May be null when windows cannot be controlled. The entries are listed all the same, and
    // activating one then writes a log line.
    WindowSnappingService* snapping = services_.snapping;
    LoggingService& logger = services_.logger;
    auto unavailable = [&logger](std::string what) {
        return [&logger, what] { logger.info(what + ": window control is not available", serviceName); };
    };
    // The positions come in their table's order, which is not the order of
    // the snap cases.
    for (const SnapPositionRow& row : snapPositionRows()) {
        std::function<void()> execute = unavailable(row.title);
        if (snapping != nullptr) {
            // Copied out so that the action holds the value itself and not the table row.
            const SnapPosition position = row.position;
            execute = [snapping, position] { snapping->snap(position); };
        }
        // The title is what the search and the row use, the name is the key for the shortcut
        // lookup, and true asks runAction() to bring the previous application back first.
        actions.push_back(PaletteAction{row.title, row.name(), true, std::move(execute)});
    }
    // The two display moves follow the snap positions, with the same choice between the real
    // action and the log line.
    actions.push_back(PaletteAction{"Next Display", "moveToNextDisplay", true,
                                    snapping ? std::function<void()>([snapping] { snapping->moveToNextDisplay(); })
                                             : unavailable("Next Display")});
    actions.push_back(PaletteAction{"Previous Display", "moveToPreviousDisplay", true,
                                    snapping ? std::function<void()>([snapping] { snapping->moveToPreviousDisplay(); })
                                             : unavailable("Previous Display")});
    return actions;
}

std::vector<PaletteAction> CommandPalette::appActions() const {
    // The entries call back into the palette, which is alive whenever one of
    // its own rows runs.
    auto* self = const_cast<CommandPalette*>(this);
    // Sends just the kind of request; the three record fields stay empty, as there is no existing
    // item to act on.
    auto request = [self](PaletteExternalAction::Kind kind) {
        return [self, kind] { self->sendExternalAction(PaletteExternalAction{kind, {}, {}, {}}); };
    };
    // These entries pass false, so runAction() runs them directly, without giving the focus back
    // to the previous application.
    return {
        PaletteAction{"New Space", "newSpace", false, request(PaletteExternalAction::Kind::newSpace)},
        PaletteAction{"New Workspace", "newWorkspace", false, request(PaletteExternalAction::Kind::newWorkspace)},
        PaletteAction{"New Layout", "newLayout", false, request(PaletteExternalAction::Kind::newLayout)},
        PaletteAction{"Check for Updates", "checkForUpdates", false,
                      [self] {
                          // The palette is gone once it has been dismissed.
                          auto check = self->callbacks_.checkForUpdates;
                          // Nothing after this line may use self. The callback called next is the
                          // local copy.
                          self->dismiss();
                          if (check) check();
                      }},
        PaletteAction{"Quit Quorvale", "quit", false,
                      [self] {
                          // Unlike the update check, this entry runs its callback without
                          // dismissing the palette first.
                          auto quit = self->callbacks_.quit;
                          if (quit) quit();
                      }},
    };
}

// Copies the listed records into one flat list. The order (spaces, workspaces, layouts, window
// actions, app actions) defines what a position means everywhere else.
std::vector<PaletteItem> CommandPalette::allItems() const {
    const auto l = listing();
    const Catalogue& c = *l->catalogue;
    std::vector<PaletteItem> items;
    items.reserve(l->size());
    for (const std::size_t i : l->spaces) items.emplace_back(c.spaces[i]);
    for (const std::size_t i : l->workspaces) items.emplace_back(c.workspaces[i]);
    for (const std::size_t i : l->layouts) items.emplace_back(c.layouts[i]);
    for (const std::size_t i : l->windowActions) items.emplace_back(c.windowActions[i]);
    for (const std::size_t i : l->appActions) items.emplace_back(c.appActions[i]);
    return items;
}

// Finds one record without building the whole list. A negative position or one past the end gives
// nullopt.
std::optional<PaletteItem> CommandPalette::itemAt(int position) const {
    return listing()->at<PaletteItem>(
        position, [](const auto& records, const auto&, std::size_t place) { return PaletteItem(records[place]); });
}

// Nullopt when nothing is listed or when the selected index lies past the end of a list that has
// become shorter.
std::optional<PaletteItem> CommandPalette::selectedItem() const { return itemAt(state->selectedIndex); }

// A space gets Edit and Delete; a workspace or a layout gets Clone between them; a window or app
// action gets an empty list. Entry ids are random on each call, so they do not identify an entry
// from one call to the next. The index in the list does.
std::vector<PaletteItemAction> CommandPalette::itemActions(const PaletteItem& item) {
    using Tint = PaletteItemActionTint;
    auto entry = [](std::string name, std::string icon, Tint tint, std::function<void()> action) {
        return PaletteItemAction{Uuid::random(), std::move(name), std::move(icon), tint, std::move(action)};
    };
    std::vector<PaletteItemAction> out;
    if (const auto* space = std::get_if<WorkspaceSpace>(&item)) {
        // The closures keep their own copy of the record, because the item passed in may be gone
        // by the time an entry is chosen.
        const WorkspaceSpace copy = *space;
        out.push_back(entry("Edit Space", "Pencil", Tint::secondary, [this, copy] {
            sendExternalAction(PaletteExternalAction{PaletteExternalAction::Kind::editSpace, copy, {}, {}});
        }));
        out.push_back(entry("Delete Space", "Trash", Tint::destructive, [this, copy] { requestDelete(copy); }));
    } else if (const auto* workspace = std::get_if<Workspace>(&item)) {
        const Workspace copy = *workspace;
        out.push_back(entry("Edit Workspace", "Pencil", Tint::secondary, [this, copy] {
            sendExternalAction(PaletteExternalAction{PaletteExternalAction::Kind::editWorkspace, {}, copy, {}});
        }));
        out.push_back(entry("Clone Workspace", "DocumentOnDocumentFilled", Tint::secondary,
                            [this, copy] { cloneWorkspace(copy); }));
        out.push_back(entry("Delete Workspace", "Trash", Tint::destructive, [this, copy] { requestDelete(copy); }));
    } else if (const auto* layout = std::get_if<CustomLayoutTemplate>(&item)) {
        const CustomLayoutTemplate copy = *layout;
        out.push_back(entry("Edit Layout", "Pencil", Tint::secondary, [this, copy] {
            sendExternalAction(PaletteExternalAction{PaletteExternalAction::Kind::editLayout, {}, {}, copy});
        }));
        out.push_back(entry("Clone Layout", "DocumentOnDocumentFilled", Tint::secondary,
                            [this, copy] { cloneCustomLayout(copy); }));
        out.push_back(entry("Delete Layout", "Trash", Tint::destructive, [this, copy] { requestDelete(copy); }));
    }
    return out;
}

// Made again from the selected item on each call, so the entries follow the selection and are not
// kept in the state.
std::vector<PaletteItemAction> CommandPalette::currentActions() {
    const std::optional<PaletteItem> item = selectedItem();
    if (!item) return {};
    return itemActions(*item);
}

// --- what the panel draws ---

std::optional<std::string> CommandPalette::shortcutText(const ShortcutName& name) const {
    // Only what a press would bring here: a combination another program
    // holds is no shortcut of the item's.
    const std::optional<Shortcut> shortcut = services_.shortcuts.heldShortcut(name);
    if (!shortcut) return std::nullopt;
    return ShortcutConverter::displayString(*shortcut);
}

// Combines the ready-made rows with the current places. Numbers run on across the sections: after
// 2 spaces and 3 workspaces the first layout has position 5, the same number at() takes.
std::vector<PaletteSectionModel> CommandPalette::sections() {
    const auto listed = listing();
    const Listing& l = *listed;
    const Catalogue& c = *l.catalogue;
    const int selected = state->selectedIndex;
    std::vector<PaletteSectionModel> out;
    out.reserve(5);
    int position = 0;
    auto section = [&](const char* title, const std::vector<PaletteRowModel>& rows,
                       const std::vector<std::size_t>& places) {
        // An empty section leaves no title behind and uses up no position.
        if (places.empty()) return;
        PaletteSectionModel& added = out.emplace_back(PaletteSectionModel{title, {}});
        added.rows.reserve(places.size());
        for (const std::size_t place : places) {
            // The catalogue's row is copied before the position and highlight are set, since the
            // original is shared and has to stay free of both.
            PaletteRowModel& model = added.rows.emplace_back(rows[place]);
            model.position = position;
            model.isSelected = position == selected;
            ++position;
        }
    };
    section("Spaces", c.spaceRows, l.spaces);
    section("Workspaces", c.workspaceRows, l.workspaces);
    section("Layouts", c.layoutRows, l.layouts);
    section("Window", c.windowActionRows, l.windowActions);
    section("App", c.appActionRows, l.appActions);
    return out;
}

std::vector<PaletteHint> CommandPalette::footerHints() {
    const auto keys = [](const KeyCombination& combination) {
        // A combination without display text becomes an empty string, so the hint still appears
        // with its label.
        return ShortcutConverter::displayString(combination).value_or("");
    };
    const PaletteHint activate{keys(confirmKey), "activate"};
    const PaletteHint navigate{keys(upKey) + "/" + keys(downKey), "navigate"};
    // Matches what escape() does: with the item actions open it goes back, otherwise it closes the
    // palette.
    if (state->showingItemActions) return {activate, navigate, {keys(escapeKey), "back"}};
    std::vector<PaletteHint> hints{activate, navigate};
    // Left out for rows without item actions, where openItemActions() does nothing.
    if (!currentActions().empty()) hints.push_back({keys(itemActionsKey), "actions"});
    hints.push_back({keys(escapeKey), "close"});
    return hints;
}

std::optional<std::string> CommandPalette::emptyText() const {
    // With an empty search the app actions are always listed, so this text can only appear once
    // something has been typed.
    if (listing()->size() != 0) return std::nullopt;
    return "No results for \"" + state->searchText + "\"";
}

std::optional<std::string> CommandPalette::paletteShortcutText() {
    return shortcutText(ShortcutName::commandPalette());
}

// The row id comes from the catalogue's prepared row, so it is the same id sections() gives that
// row.
std::optional<std::string> CommandPalette::selectedRowId() const {
    return listing()->at<std::string>(
        state->selectedIndex, [](const auto&, const auto& rows, std::size_t place) { return rows[place].rowId; });
}

// --- input ---

void CommandPalette::onAppear() {
    // The timer may fire after the palette has been destroyed. The weak pointer is tested before
    // the callback touches this.
    const std::weak_ptr<int> alive = alive_;
    services_.scheduler.postAfter(fromSeconds(focusDelay), [this, alive] {
        if (alive.expired()) return;
        update([](PaletteState& s) { s.searchFocused = true; });
    });
}

void CommandPalette::setSearchText(std::string text) {
    update([&](PaletteState& s) {
        // Has to be compared before the move below replaces the old text. Setting the same text
        // again keeps the selection and the open item actions.
        const bool changed = s.searchText != text;
        s.searchText = std::move(text);
        if (!changed) return;
        // The old index would point at an unrelated row of the new results, so the selection goes
        // back to the first.
        s.selectedIndex = 0;
        if (s.showingItemActions) {
            s.showingItemActions = false;
            // Closing because of typing is not animated, unlike closing through escape() or
            // toggleItemActions().
            s.panelChangeAnimated = false;
        }
    });
}

void CommandPalette::navigateDown() {
    if (state->showingItemActions) {
        const int n = static_cast<int>(currentActions().size());
        if (n == 0) return;
        // Wraps at the end: with 3 entries, index 2 gives (3 % 3 + 3) % 3 = 0.
        update([n](PaletteState& s) { s.itemActionIndex = ((s.itemActionIndex + 1) % n + n) % n; });
        return;
    }
    const int n = static_cast<int>(listing()->size());
    // Also guards the remainder below, as dividing by zero is undefined.
    if (n == 0) return;
    // An index left past the end by a shorter list comes back into range too: 7 with 3 rows gives
    // (8 % 3 + 3) % 3 = 2.
    update([n](PaletteState& s) { s.selectedIndex = ((s.selectedIndex + 1) % n + n) % n; });
}

void CommandPalette::navigateUp() {
    if (state->showingItemActions) {
        const int n = static_cast<int>(currentActions().size());
        if (n == 0) return;
        update([n](PaletteState& s) { s.itemActionIndex = ((s.itemActionIndex - 1) % n + n) % n; });
        return;
    }
    const int n = static_cast<int>(listing()->size());
    if (n == 0) return;
    // The remainder of a negative number is negative in C++, hence the added n: from index 0 with
    // 5 rows, -1 % 5 is -1, then -1 + 5 = 4, the last row.
    update([n](PaletteState& s) { s.selectedIndex = ((s.selectedIndex - 1) % n + n) % n; });
}

// The confirm key acts on whichever list is in front, the same test that navigation and escape()
// use.
void CommandPalette::confirm() {
    if (state->showingItemActions) {
        activateItemAction();
    } else {
        activateSelectedItem();
    }
}

// Works in two steps: the first press closes the item actions and keeps the palette, the next one
// dismisses it.
void CommandPalette::escape() {
    if (state->showingItemActions) {
        update([](PaletteState& s) {
            s.showingItemActions = false;
            s.panelChangeAnimated = true;
        });
        return;
    }
    dismiss();
}

void CommandPalette::openItemActions() {
    // Keeps the actions list from opening empty; toggleItemActions() itself makes no such check.
    // With the list already open, the same key closes it.
    if (currentActions().empty()) return;
    toggleItemActions();
}

void CommandPalette::toggleItemActions() {
    update([](PaletteState& s) {
        if (s.showingItemActions) {
            s.showingItemActions = false;
        } else {
            // Opening starts at the first entry, whatever was highlighted the last time.
            s.itemActionIndex = 0;
            s.showingItemActions = true;
        }
        s.panelChangeAnimated = true;
    });
}

void CommandPalette::activateItemAction() {
    std::vector<PaletteItemAction> actions = currentActions();
    const int index = state->itemActionIndex;
    // The entries are built afresh, so the stored index is checked against the current count
    // before it is used.
    if (index < 0 || static_cast<std::size_t>(index) >= actions.size()) return;
    const std::weak_ptr<int> alive = alive_;
    auto action = std::move(actions[static_cast<std::size_t>(index)].action);
    action();
    // An edit has the host drop the palette.
    if (alive.expired()) return;
    // Runs after the action, so a Delete entry has already set itemPendingDelete; closing the list
    // leaves that question standing.
    update([](PaletteState& s) {
        s.showingItemActions = false;
        s.panelChangeAnimated = true;
    });
}

// Runs the entry at a given index, regardless of the highlighted one, and does not close the list
// itself. Nothing touches the palette after the action, which may have destroyed it.
void CommandPalette::activateItemActionAt(int index) {
    std::vector<PaletteItemAction> actions = currentActions();
    if (index < 0 || static_cast<std::size_t>(index) >= actions.size()) return;
    auto action = std::move(actions[static_cast<std::size_t>(index)].action);
    action();
}

void CommandPalette::activateSelectedItem() {
    std::optional<PaletteItem> item = selectedItem();
    if (!item) {
        // Confirming with no results closes the palette.
        dismiss();
        return;
    }
    activate(std::move(*item));
}

// Takes the item by value, so the record survives whatever the calls below do to the lists or to
// the palette. Restoring a workspace and applying a layout end with a dismissal; window and app
// actions leave that to runAction().
void CommandPalette::activate(PaletteItem item) {
    if (const auto* space = std::get_if<WorkspaceSpace>(&item)) {
        // No dismissal here: the palette stays open after a change of space.
        services_.spaces.setActiveSpace(space->id);
    } else if (auto* workspace = std::get_if<Workspace>(&item)) {
        services_.workspaces.restoreWorkspace(std::move(*workspace), false);
        dismiss();
    } else if (auto* layout = std::get_if<CustomLayoutTemplate>(&item)) {
        if (services_.layoutService != nullptr) {
            services_.layoutService->applyCustomTemplate(std::move(*layout));
        } else {
            // Without a layout service the choice is logged and the palette still closes.
            services_.logger.info("Layouts are not available", serviceName);
        }
        dismiss();
    } else if (const auto* action = std::get_if<PaletteAction>(&item)) {
        runAction(*action);
    }
}

void CommandPalette::runAction(const PaletteAction& action) {
    if (!action.reactivatePreviousApp) {
        // Works on a copy, since the action may dismiss the palette and with it the owner of the
        // original.
        auto execute = action.execute;
        if (execute) execute();
        return;
    }
    // Everything the run needs is taken before the dismissal drops the palette.
    std::function<void()> execute = action.execute;
    // Bound to the services themselves and not reached through services_ later, because this may
    // no longer exist after dismiss().
    Applications& applications = services_.applications;
    Scheduler& scheduler = services_.scheduler;
    NotificationCenter& notifications = services_.notifications;
    const std::optional<RunningApplication> previous = previousApp_;
    dismiss();
    if (!previous) {
        // With no application to bring back there is no activation to wait for, so a fixed delay
        // takes its place.
        scheduler.postAfter(fromSeconds(actionDelay), [execute] {
            if (execute) execute();
        });
        return;
    }
    // This local pointer goes away at the end of the function; from then on the pending time limit
    // keeps the object alive.
    auto focusReturn = std::make_shared<FocusReturn>(applications, scheduler, previous->pid, std::move(execute));
    focusReturn->start(notifications);
}

void CommandPalette::openSettings() {
    // The callback is copied to a local before the call. It may destroy the palette, and
    // callbacks_ with it, while it is still running. dismiss() and sendExternalAction() do the
    // same.
    auto open = callbacks_.onOpenSettings;
    if (open) open();
}

void CommandPalette::dismiss() {
    auto onDismiss = callbacks_.onDismiss;
    if (onDismiss) onDismiss();
}

void CommandPalette::sendExternalAction(PaletteExternalAction request) {
    auto send = callbacks_.onExternalAction;
    if (send) send(std::move(request));
}

// --- edit, clone, delete ---

void CommandPalette::requestDelete(PaletteItem item) {
    // Only records what is to be deleted. Nothing is removed until confirmDelete(), and a second
    // request replaces the first.
    update([&](PaletteState& s) { s.itemPendingDelete = std::move(item); });
}

std::string CommandPalette::deleteAlertTitle() const {
    const auto& pending = state->itemPendingDelete;
    // An action has no name to ask about, so it gets the same general title as no pending item.
    if (!pending || std::holds_alternative<PaletteAction>(*pending)) return "Delete?";
    return deleteQuestionTitle(paletteItemTitle(*pending));
}

std::string CommandPalette::deleteAlertMessage() const {
    const auto& pending = state->itemPendingDelete;
    // A space has its own text because its workspaces are kept; the other kinds share the common
    // message.
    if (pending && std::holds_alternative<WorkspaceSpace>(*pending)) {
        return "Its workspaces will be reassigned to the default space.";
    }
    return deleteConfirmationMessage;
}

void CommandPalette::confirmDelete() {
    // A copy and not a reference: performDelete() replaces the state that holds the item.
    const std::optional<PaletteItem> pending = state->itemPendingDelete;
    if (!pending) return;
    performDelete(*pending);
}

void CommandPalette::cancelDelete() {
    // Leaves the search, the selection and the item actions as they were.
    update([](PaletteState& s) { s.itemPendingDelete.reset(); });
}

// Deletes by the record's id and then clears the question, also for an item that none of the three
// branches handles.
void CommandPalette::performDelete(const PaletteItem& item) {
    // Through the owners' own operations, which also clear the item's
    // global shortcut.
    if (const auto* space = std::get_if<WorkspaceSpace>(&item)) {
        services_.spaces.deleteSpace(space->id);
    } else if (const auto* workspace = std::get_if<Workspace>(&item)) {
        services_.workspaces.deleteWorkspace(workspace->id);
    } else if (const auto* layout = std::get_if<CustomLayoutTemplate>(&item)) {
        services_.layouts.deleteLayouts({layout->id});
    }
    // The question and the item actions go in one update, without animation, as the item they
    // belonged to has been dealt with.
    update([](PaletteState& s) {
        s.itemPendingDelete.reset();
        s.showingItemActions = false;
        s.panelChangeAnimated = false;
    });
}

// Passes on the id alone, so edits made since the palette copied the record are not lost. A
// workspace without an id cannot be looked up and is left alone.
void CommandPalette::cloneWorkspace(const Workspace& workspace) {
    // The stored record, as the settings rows and cards copy it.
    if (workspace.id) services_.workspaces.cloneWorkspace(*workspace.id);
}

void CommandPalette::cloneCustomLayout(const CustomLayoutTemplate& layout) {
    // The stored record, as the Layouts page copies it.
    services_.layouts.cloneLayout(layout.id);
}

}  // namespace quorvale
