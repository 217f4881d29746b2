// The core's main-thread steps at scale: 10,000 heavy workspaces (10
// windows each, bench/heavy_workspaces.h) and 10,000 layouts, with the
// services wired as the program wires them (one settings file, written once
// per turn of the main queue; the workspace list loaded and saved on
// background tasks) and the presenters of the Workspaces page, the
// workspace manager, the Layouts page and the Import & Export section open
// on them at once, as with both windows open.
//
// Each step is what one user action asks of the main thread: the call the
// view makes, then every main-queue item it causes (hand-backs from
// background tasks, coalesced settings writes), each timed on its own. The
// line shows the call and the longest such item, each as the median of the
// rounds; a step whose call or longest item exceeds 50 ms is marked "OVER".
// Background work is not counted: the main thread answers hot keys while it
// runs. Steps that change the lists are undone, untimed, before the next
// round.
//
// The imports read files of `--import` workspaces (10,000 by default): the
// manager's bare array, and a setup backup of the stored setup (at most
// 7,500 of the workspaces: more would be over the size an import reads).
//
// Then each import whole, from the call to its records on disk: the
// manager's file, and a setup backup of `--import` workspaces (five windows
// each, so that 10,000 stay below the size an import reads) and 100 layouts,
// each against one save of the lists it writes (the goal: at most twice
// that), with the longest main-thread step meanwhile (the goal: 50 ms, the
// hot keys' answer).
// Run by hand only (bench/run).
//
//   build/<dir>/bench/quorvale_bench_core [--rounds N] [--import N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

#include "backup/workspace_import_export_service.h"
#include "bindings/shortcut_owners.h"
#include "bench_stats.h"
#include "builder/layouts_settings_page.h"
#include "customlayouts/custom_layout_store.h"
#include "heavy_workspaces.h"
#include "logging/logging_service.h"
#include "logging/tallywick/tallywick.h"
#include "manager/workspace_manager.h"
#include "manager/workspaces_settings_page.h"
#include "platform/atomic_file.h"
#include "platform/notification_center.h"
#include "platform/sim/forwarding_scheduler.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_hot_keys.h"
#include "platform/sim/sim_scheduler.h"
#include "platform/user_defaults.h"
#include "settings/general/backup_file_dialogs.h"
#include "settings/general/backup_section.h"
#include "settings/general/import_preview.h"
#include "shortcuts/shortcut_registry.h"
#include "spaces/space_manager.h"
#include "ui/pipbloom/toast_manager.h"
#include "workspaces/workspace_service.h"

namespace quorvale {
namespace {

namespace fs = std::filesystem;

constexpr int kWorkspaces = 10000;
constexpr int kLayouts = 10000;
constexpr double kBudgetMs = 50;
// A setup backup is written indented, and one of 10,000 heavy workspaces
// (80 MB) is over the 64 MB an import reads: the backup holds as many as
// stay below it.
constexpr int kBackupWorkspaces = 7500;
// The whole backup import's file: its workspaces lighter, so that 10,000 fit.
constexpr std::size_t kWholeBackupWindows = 5;
constexpr int kWholeBackupLayouts = 100;
constexpr double kWholeImportGoal = 2;

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The simulated scheduler, with every main-queue item timed: the longest
// one since the last reset is what a step handed back to the main thread.
class TimingScheduler final : public sim::ForwardingScheduler {
public:
    TimingScheduler() : ForwardingScheduler(sim_) {}

    void post(std::function<void()> fn) override { sim_.post(timed(std::move(fn))); }
    TimerHandle postAfter(Duration delay, std::function<void()> fn) override {
        return sim_.postAfter(delay, timed(std::move(fn)));
    }
    TimerHandle scheduleRepeating(Duration interval, std::function<void()> fn) override {
        return sim_.scheduleRepeating(interval, timed(std::move(fn), false));
    }
    void runOnMainSync(std::function<void()> fn) override { sim_.runOnMainSync(timed(std::move(fn))); }

    void runUntilIdle() { sim_.runUntilIdle(); }
    // The longest main-queue item since the last call, in milliseconds.
    double takeLongestItem() { return std::exchange(longest_, 0.0); }

private:
    // An item run once lets go of its captures inside the timing: a list
    // freed on the main thread holds it as long as one built there.
    std::function<void()> timed(std::function<void()> fn, bool once = true) {
        return [this, fn = std::move(fn), once]() mutable {
            const auto start = std::chrono::steady_clock::now();
            if (once) {
                std::exchange(fn, {})();
            } else {
                fn();
            }
            longest_ = std::max(longest_, millisecondsSince(start));
        };
    }

    sim::SimScheduler sim_;
    double longest_ = 0;
};

// Holds each file choice until the bench answers it.
class BenchBackupDialogs final : public BackupFileDialogs {
public:
    void chooseExportLocation(std::string, Done done) override { pending = std::move(done); }
    void chooseImportFile(Done done) override { pending = std::move(done); }
    Done pending;
};

std::vector<CustomLayoutTemplate> heavyLayoutList(int count) {
    std::vector<CustomLayoutTemplate> list;
    list.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        CustomLayoutTemplate layout;
        layout.id = Uuid::random();
        layout.name = "Layout " + std::to_string(i);
        layout.templateDescription = "A main pane and three beside it";
        layout.panes = {Rect{Point{0, 0}, Size{0.5, 1}}, Rect{Point{0.5, 0}, Size{0.5, 0.34}},
                        Rect{Point{0.5, 0.34}, Size{0.5, 0.33}}, Rect{Point{0.5, 0.67}, Size{0.5, 0.33}}};
        layout.folder = "Group " + std::to_string(i % 5);
        if (i % 10 == 0) {
            layout.shortcutKeyCode = static_cast<std::uint16_t>(i % 50);
            layout.shortcutModifiers = 0x1C0000;
        }
        list.push_back(std::move(layout));
    }
    return list;
}

// The services as the program wires them, over one settings file in a
// scratch folder, and the presenters of the open windows.
struct Program {
    // `settings`: the settings file, already holding the workspaces.
    Program(const fs::path& root, const fs::path& settings)
        : folder(root),
          defaults(settings),
          module(moduleDefaults, logNotifications, "Tallywick", 500, {}, [](std::string_view) {}),
          logger(module, moduleDefaults),
          registry(hotKeys, defaults, notifications, logger),
          toasts(scheduler, defaults, logger),
          io(scheduler, defaults, registry, desk.desktop().applications, logger) {
        defaults.coalesceWritesOn(&scheduler);
        SpaceManagerOptions spaceOptions;
        spaceOptions.spacesFileURLOverride = root / "spaces.json";
        spaceOptions.clearLayoutsOfSpace = [this](const Uuid& id) { layouts->clearSpace(id); };
        spaces = std::make_unique<SpaceManager>(defaults, notifications, registry, scheduler, toasts, logger,
                                                spaceOptions);
        WorkspaceServiceOptions workspaceOptions;
        workspaceOptions.backupFile = root / "workspaces-backup.json";
        workspaceOptions.registerShortcutsAtLoad = true;
        workspaceOptions.background = &scheduler;
        workspaces = std::make_unique<WorkspaceService>(nullptr, defaults, notifications, registry, logger,
                                                        workspaceOptions);
        spaces->setWorkspaceService(workspaces.get());
        layouts = std::make_unique<CustomLayoutStore>(defaults, registry, logger, root, &scheduler);
        scheduler.runUntilIdle();
    }

    ~Program() {
        closeWindows();
        workspaces->waitForSaves();
        scheduler.runUntilIdle();
        defaults.coalesceWritesOn(nullptr);
    }

    void openWindows() {
        workspacesPage = makeWorkspacesPage();
        manager = makeManager();
        layoutsPage = makeLayoutsPage();
        backup = std::make_unique<BackupSection>(BackupSectionParts{.io = io,
                                                                    .workspaces = *workspaces,
                                                                    .spaces = *spaces,
                                                                    .layouts = *layouts,
                                                                    .toasts = toasts,
                                                                    .defaults = defaults,
                                                                    .notifications = notifications,
                                                                    .scheduler = scheduler,
                                                                    .logger = logger,
                                                                    .dialogs = dialogs});
    }
    void closeWindows() {
        backup.reset();
        layoutsPage.reset();
        manager.reset();
        workspacesPage.reset();
    }

    std::unique_ptr<WorkspacesSettingsPage> makeWorkspacesPage() {
        return std::make_unique<WorkspacesSettingsPage>(WorkspacesSettingsPageParts{
            .workspaces = *workspaces,
            .spaces = *spaces,
            .registry = registry,
            .defaults = defaults,
            .notifications = notifications,
            .logger = logger,
            .beginAddWorkspace = {},
            .shortcutPassDone = shortcutPassDone,
        });
    }
    std::unique_ptr<WorkspaceManager> makeManager() {
        return std::make_unique<WorkspaceManager>(
            WorkspaceManagerParts{
                .workspaces = *workspaces,
                .spaces = *spaces,
                .applications = desk.desktop().applications,
                .registry = registry,
                .findConflict = shortcutConflictLookup(registry, *spaces, *layouts),
                .notifications = notifications,
                .scheduler = scheduler,
                .logger = logger,
                .displayChangeReason = {},
                .editWorkspace = [](const Workspace&) {},
            },
            WorkspaceFileDialogs{});
    }
    std::unique_ptr<LayoutsSettingsPage> makeLayoutsPage() {
        return std::make_unique<LayoutsSettingsPage>(LayoutsSettingsPageParts{
            .store = *layouts,
            .activeSpaceId = workspaces->activeSpaceId,
            .spaces = *spaces,
            .notifications = notifications,
            .defaults = defaults,
            .addLayout = {},
            .editLayout = {},
            .applyLayout = {},
            .setupAllShortcuts = {},
        });
    }

    fs::path folder;
    sim::SimDesktop desk;
    TimingScheduler scheduler;
    UserDefaults defaults;
    UserDefaults moduleDefaults;
    NotificationCenter logNotifications;
    tallywick::Tallywick module;
    LoggingService logger;
    NotificationCenter notifications;
    sim::SimHotKeys hotKeys;
    ShortcutRegistry registry;
    pipbloom::ToastManager toasts;
    WorkspaceImportExportService io;
    std::unique_ptr<SpaceManager> spaces;
    std::unique_ptr<WorkspaceService> workspaces;
    std::unique_ptr<CustomLayoutStore> layouts;
    bool shortcutPassDone = true;
    BenchBackupDialogs dialogs;
    std::unique_ptr<WorkspacesSettingsPage> workspacesPage;
    std::unique_ptr<WorkspaceManager> manager;
    std::unique_ptr<LayoutsSettingsPage> layoutsPage;
    std::unique_ptr<BackupSection> backup;
};

// The call and the longest main-queue item of each round of each step, in
// the order the steps were first timed.
class Steps {
public:
    explicit Steps(TimingScheduler& scheduler) : scheduler_(scheduler) {}

    // Times `action` and the main-queue items it leaves behind.
    void time(const std::string& label, const std::function<void()>& action) {
        settle();
        const auto start = std::chrono::steady_clock::now();
        action();
        const double call = millisecondsSince(start);
        scheduler_.runUntilIdle();
        record(label, call, scheduler_.takeLongestItem());
    }
    // Untimed: what a step leaves to undo, run until idle.
    void untimed(const std::function<void()>& action) {
        action();
        settle();
    }
    void settle() {
        scheduler_.runUntilIdle();
        scheduler_.takeLongestItem();
    }

    void record(const std::string& label, double call, double handBack) {
        if (!samples_.contains(label)) order_.push_back(label);
        samples_[label].first.push_back(call);
        samples_[label].second.push_back(handBack);
    }

    // Returns how many steps are over the budget.
    int print() const {
        std::printf("%-46s %-26s %s\n", "  step (median [p10-p90] ms)", "call", "longest hand-back");
        int over = 0;
        for (const std::string& label : order_) {
            const auto& [calls, handBacks] = samples_.at(label);
            const bench::Summary call = bench::summarize(calls);
            const bench::Summary handBack = bench::summarize(handBacks);
            const bool exceeds = call.median > kBudgetMs || handBack.median > kBudgetMs;
            if (exceeds) ++over;
            std::printf("  %-44s %-26s %-26s%s\n", label.c_str(), bench::describe(call, 2).c_str(),
                        bench::describe(handBack, 2).c_str(), exceeds ? " OVER" : "");
        }
        return over;
    }

private:
    TimingScheduler& scheduler_;
    std::vector<std::string> order_;
    std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> samples_;
};

struct Options {
    int rounds = 5;
    int importCount = kWorkspaces;
};

Options parseOptions(int argc, char** argv) {
    Options options;
    bench::readCounts(argc, argv, {{"--rounds", &options.rounds}, {"--import", &options.importCount}});
    return options;
}

std::optional<Uuid> idOf(const Workspace& workspace) { return workspace.id; }
std::optional<Uuid> idOf(const CustomLayoutTemplate& layout) { return layout.id; }

// The ids of the records of `list` whose ids `kept` does not hold.
template <class List>
std::set<Uuid> idsNotIn(const List& list, const std::set<Uuid>& kept = {}) {
    std::set<Uuid> out;
    for (const auto& record : list) {
        if (const auto id = idOf(record); id && !kept.contains(*id)) out.insert(*id);
    }
    return out;
}

// A page built, its groups read, filtered and unfiltered, and every listed
// item selected (then none again, untimed).
template <class Page>
void timeListing(Steps& steps, const std::string& name, Page& page, const std::function<void()>& build,
                 const std::string& filter) {
    steps.time(name + ": build", build);
    steps.time(name + ": groups()", [&] { (void)page.groups(); });
    steps.time(name + ": filter + groups()", [&] {
        page.searchText.set(filter);
        (void)page.groups();
    });
    steps.time(name + ": filter cleared + groups()", [&] {
        page.searchText.set("");
        (void)page.groups();
    });
    steps.time(name + ": select all", [&] { page.selection.set(page.selectableIds()); });
    steps.untimed([&] { page.selection.set({}); });
}

// The group `key` renamed through its sheet, timed, then back, untimed.
void timeGroupRename(Steps& steps, const std::string& label, FolderGroupingPage& page, const std::string& key) {
    steps.time(label, [&] {
        page.requestRename(key);
        page.confirmGroupSheet(key + "b");
    });
    steps.untimed([&] {
        page.requestRename(key + "b");
        page.confirmGroupSheet(key);
    });
}

void timeWorkspacesPage(Program& p, Steps& steps, int round, const Uuid& otherSpace) {
    WorkspacesSettingsPage& page = *p.workspacesPage;
    timeListing(steps, "Workspaces page", page, [&] { auto made = p.makeWorkspacesPage(); }, "Workspace 42");

    const SharedList<Workspace> listed = page.listed();
    const Workspace victim = listed.at(static_cast<std::size_t>(round * 7) % listed.size());
    steps.untimed([&] { page.toggleSelection(*victim.id); });
    steps.time("Workspaces page: delete 1 selected", [&] { page.deleteSelection(); });
    steps.untimed([&] {
        page.selection.set({});
        p.workspaces->addWorkspace(victim);
    });

    const Workspace renamed = listed.at(static_cast<std::size_t>(round * 11 + 1) % listed.size());
    steps.time("Workspaces page: rename 1 workspace", [&] {
        p.workspaces->renameWorkspace(*renamed.id, renamed.name + " r", [](std::optional<std::string>) {});
    });
    steps.untimed([&] { p.workspaces->renameWorkspace(*renamed.id, renamed.name, [](std::optional<std::string>) {}); });

    timeGroupRename(steps, "Workspaces page: rename group (1/7 of all)", page, "Folder 3");

    const Workspace moved = listed.at(static_cast<std::size_t>(round * 13 + 2) % listed.size());
    steps.untimed([&] { page.toggleSelection(*moved.id); });
    steps.time("Workspaces page: move 1 to a space", [&] { page.moveSelectionToSpace(otherSpace); });
    steps.untimed([&] { p.workspaces->moveWorkspacesToSpace(std::nullopt, {*moved.id}); });

    const Workspace dropped = listed.at(static_cast<std::size_t>(round * 17 + 3) % listed.size());
    steps.time("Workspaces page: drop 1 into a group", [&] { page.dropText("Folder 5", dropped.id->uuidString()); });
    steps.untimed([&] { p.workspaces->setFolderForWorkspaces(dropped.folder, {*dropped.id}); });
}

void timeWorkspaceService(Program& p, Steps& steps, int round) {
    WorkspaceService& service = *p.workspaces;
    // Shared, not converted: a plain copy made here would be freed inside
    // the next timed change.
    const SharedList<Workspace> all = service.workspaces.get();
    const Workspace& sample = all.at(static_cast<std::size_t>(round * 19 + 4) % all.size());

    Workspace added = sample;
    added.id = Uuid::random();
    added.name = "Added " + std::to_string(round);
    added.shortcutKeyCode.reset();
    added.shortcutModifiers.reset();
    steps.time("WorkspaceService: addWorkspace", [&] { service.addWorkspace(added); });
    Workspace changed = added;
    changed.windowInfos.pop_back();
    steps.time("WorkspaceService: updateWorkspace", [&] { service.updateWorkspace(changed); });
    steps.time("WorkspaceService: updateWorkspaceShortcut", [&] {
        service.updateWorkspaceShortcut(*added.id, 40, 0x1C0000);
    });
    std::optional<Workspace> copy;
    steps.time("WorkspaceService: cloneWorkspace", [&] { copy = service.cloneWorkspace(*added.id); });
    steps.time("WorkspaceService: deleteWorkspace", [&] { service.deleteWorkspace(added.id); });
    steps.untimed([&] { service.deleteWorkspace(copy->id); });
    steps.time("WorkspaceService: saveWorkspaces", [&] { service.saveWorkspaces(); });
    steps.time("WorkspaceService: isWorkspaceNameUnique", [&] {
        (void)service.isWorkspaceNameUnique("Workspace " + std::to_string(round) + "x", nullptr, std::nullopt);
    });
    steps.time("WorkspaceService: workspacesForActiveSpace", [&] { (void)service.workspacesForActiveSpace(); });
}

void timeManager(Program& p, Steps& steps) {
    steps.time("Manager: build", [&] { auto made = p.makeManager(); });
    steps.time("Manager: card() for every listed", [&] {
        std::size_t menus = 0;
        for (const Workspace& workspace : p.manager->listed.get()) menus += p.manager->card(workspace).menu.size();
        if (menus == 0) throw std::runtime_error("no cards");
    });
    const fs::path exported = p.folder / "manager-export.json";
    steps.time("Manager: export", [&] { p.manager->exportTo(exported); });
}

void timeManagerImport(Program& p, Steps& steps, const fs::path& file) {
    const std::set<Uuid> before = idsNotIn(p.workspaces->workspaces.get());
    steps.time("Manager: import file", [&] { p.manager->importFile(file); });
    steps.untimed([&] { p.workspaces->deleteWorkspaces(idsNotIn(p.workspaces->workspaces.get(), before)); });
}

void timeLayoutsPage(Program& p, Steps& steps, int round, const Uuid& otherSpace) {
    LayoutsSettingsPage& page = *p.layoutsPage;
    timeListing(steps, "Layouts page", page, [&] { auto made = p.makeLayoutsPage(); }, "Layout 42");
    steps.time("Layouts page: Clear All count", [&] { (void)page.clearAllConfirmTitle(); });

    const std::vector<CustomLayoutTemplate> listed = page.listed();
    const CustomLayoutTemplate victim = listed.at(static_cast<std::size_t>(round * 7) % listed.size());
    steps.untimed([&] { page.toggleSelection(victim.id); });
    steps.time("Layouts page: delete 1 selected", [&] { page.deleteSelection(); });
    steps.untimed([&] {
        page.selection.set({});
        std::vector<CustomLayoutTemplate> list = p.layouts->layouts.get();
        list.push_back(victim);
        p.layouts->layouts.set(std::move(list));
        p.layouts->save();
    });

    timeGroupRename(steps, "Layouts page: rename group (1/5 of all)", page, "Group 3");

    const CustomLayoutTemplate moved = listed.at(static_cast<std::size_t>(round * 13 + 2) % listed.size());
    steps.untimed([&] { page.toggleSelection(moved.id); });
    steps.time("Layouts page: move 1 to a space", [&] { page.moveSelectionToSpace(otherSpace); });
    steps.untimed([&] { p.layouts->moveToSpace(std::nullopt, {moved.id}); });

    const CustomLayoutTemplate dropped = listed.at(static_cast<std::size_t>(round * 17 + 3) % listed.size());
    steps.time("Layouts page: drop 1 into a group", [&] { page.dropText("Group 1", dropped.id.uuidString()); });
    steps.untimed([&] { p.layouts->setFolder(dropped.folder, {dropped.id}); });

    const std::set<Uuid> before = idsNotIn(p.layouts->layouts.get());
    steps.time("Layouts page: clone 1", [&] { page.clone(victim.id); });
    steps.untimed([&] { p.layouts->deleteLayouts(idsNotIn(p.layouts->layouts.get(), before)); });
    steps.time("Layouts page: shortcut recorded", [&] { page.shortcutChanged(victim.id, Shortcut(41, 0x1C0000)); });
    steps.untimed([&] { page.shortcutChanged(victim.id, std::nullopt); });
}

void timeBackup(Program& p, Steps& steps, const fs::path& importFile) {
    BackupSection& section = *p.backup;
    steps.time("Backup: export (choose place + write)", [&] {
        section.exportWorkspaces();
        std::exchange(p.dialogs.pending, {})(p.folder / "backup-export.json");
    });

    const std::set<Uuid> workspacesBefore = idsNotIn(p.workspaces->workspaces.get());
    const std::set<Uuid> layoutsBefore = idsNotIn(p.layouts->layouts.get());
    steps.time("Backup: import up to the preview", [&] {
        section.importWorkspaces();
        std::exchange(p.dialogs.pending, {})(importFile);
    });
    if (!section.pendingResolvedImport.get()) {
        throw std::runtime_error("the backup import did not resolve: " + section.errorMessage.get() + " (" +
                                 std::to_string(fs::file_size(importFile)) + " bytes)");
    }
    steps.time("Backup: import preview", [&] { ImportPreview preview(*section.pendingResolvedImport.get()); });
    steps.time("Backup: confirm import", [&] { section.confirmImport(*section.pendingResolvedImport.get()); });
    steps.untimed([&] {
        p.workspaces->deleteWorkspaces(idsNotIn(p.workspaces->workspaces.get(), workspacesBefore));
        p.layouts->deleteLayouts(idsNotIn(p.layouts->layouts.get(), layoutsBefore));
    });
}

// Each import from the call to its records on disk, one save of the lists
// it wrote, and the longest main-thread step meanwhile (a view's call or a
// main-queue item), per round.
class WholeImports {
public:
    struct Round {
        double whole = 0;
        double save = 0;
        double longestStep = 0;
    };
    void record(const std::string& label, Round round) {
        if (!rounds_.contains(label)) order_.push_back(label);
        rounds_[label].push_back(round);
    }
    // Returns how many imports miss a goal.
    int print() const {
        std::printf("  %s %s %s %s %s\n", bench::pad("import (median [p10-p90] ms)", 46).c_str(),
                    bench::pad("whole", 26).c_str(), bench::pad("one save of the lists", 26).c_str(),
                    bench::pad("ratio", 8).c_str(), "longest main-thread step");
        int missed = 0;
        for (const std::string& label : order_) {
            std::vector<double> whole, save, longest;
            for (const Round& round : rounds_.at(label)) {
                whole.push_back(round.whole);
                save.push_back(round.save);
                longest.push_back(round.longestStep);
            }
            const bench::Summary wholeSummary = bench::summarize(whole);
            const bench::Summary saveSummary = bench::summarize(save);
            const bench::Summary longestSummary = bench::summarize(longest);
            const bool misses = wholeSummary.median > kWholeImportGoal * saveSummary.median ||
                                longestSummary.median > kBudgetMs;
            if (misses) ++missed;
            std::printf("  %s %s %s %s %s%s\n", bench::pad(label, 46).c_str(),
                        bench::pad(bench::describe(wholeSummary, 0), 26).c_str(),
                        bench::pad(bench::describe(saveSummary, 0), 26).c_str(),
                        bench::pad(bench::ratio(wholeSummary, saveSummary), 8).c_str(),
                        bench::describe(longestSummary, 2).c_str(), misses ? " OVER" : "");
        }
        return missed;
    }

private:
    std::vector<std::string> order_;
    std::map<std::string, std::vector<Round>> rounds_;
};

// Times the main thread's own calls within a whole import: each call, and
// the main-queue items run until nothing is left but the writes.
class MainThreadSteps {
public:
    explicit MainThreadSteps(TimingScheduler& scheduler) : scheduler_(scheduler) { scheduler_.takeLongestItem(); }
    void call(const std::function<void()>& action) {
        const auto start = std::chrono::steady_clock::now();
        action();
        longest_ = std::max(longest_, millisecondsSince(start));
        scheduler_.runUntilIdle();
    }
    double longest() { return std::max(longest_, scheduler_.takeLongestItem()); }

private:
    TimingScheduler& scheduler_;
    double longest_ = 0;
};

// Until every save asked for is on disk and told on the main queue.
void waitForWrites(Program& p) {
    p.workspaces->waitForSaves();
    p.layouts->waitForSaves();
    p.scheduler.runUntilIdle();
}

double timeOneSave(Program& p, bool layoutsToo) {
    const auto start = std::chrono::steady_clock::now();
    if (layoutsToo) p.layouts->save();
    p.workspaces->saveWorkspaces();
    waitForWrites(p);
    return millisecondsSince(start);
}

void timeWholeManagerImport(Program& p, WholeImports& whole, const fs::path& file, int count) {
    const std::set<Uuid> before = idsNotIn(p.workspaces->workspaces.get());
    const std::size_t storedBefore = p.workspaces->workspaces->size();
    waitForWrites(p);
    WholeImports::Round round;
    MainThreadSteps steps(p.scheduler);
    const auto start = std::chrono::steady_clock::now();
    steps.call([&] { p.manager->importFile(file); });
    waitForWrites(p);
    round.whole = millisecondsSince(start);
    round.longestStep = steps.longest();
    if (p.workspaces->workspaces->size() != storedBefore + static_cast<std::size_t>(count)) {
        throw std::runtime_error("the manager's import did not add its workspaces");
    }
    round.save = timeOneSave(p, false);
    whole.record("Manager: " + std::to_string(count) + " workspaces", round);
    p.workspaces->deleteWorkspaces(idsNotIn(p.workspaces->workspaces.get(), before));
    waitForWrites(p);
}

void timeWholeBackupImport(Program& p, WholeImports& whole, const fs::path& file) {
    BackupSection& section = *p.backup;
    const std::set<Uuid> workspacesBefore = idsNotIn(p.workspaces->workspaces.get());
    const std::set<Uuid> layoutsBefore = idsNotIn(p.layouts->layouts.get());
    waitForWrites(p);
    WholeImports::Round round;
    MainThreadSteps steps(p.scheduler);
    const auto start = std::chrono::steady_clock::now();
    steps.call([&] { section.importWorkspaces(); });
    steps.call([&] { std::exchange(p.dialogs.pending, {})(file); });
    const auto resolved = section.pendingResolvedImport.get();
    if (!resolved) throw std::runtime_error("the whole backup import did not resolve: " + section.errorMessage.get());
    const std::size_t workspaces = resolved->workspacesToAdd.size();
    const std::size_t layouts = resolved->layoutsToAdd.size();
    steps.call([&] { section.confirmImport(*resolved); });
    waitForWrites(p);
    round.whole = millisecondsSince(start);
    round.longestStep = steps.longest();
    if (p.workspaces->workspaces->size() != workspacesBefore.size() + workspaces ||
        p.layouts->layouts->size() != layoutsBefore.size() + layouts) {
        throw std::runtime_error("the whole backup import did not add its records");
    }
    round.save = timeOneSave(p, true);
    whole.record("Backup: " + std::to_string(workspaces) + " workspaces + " + std::to_string(layouts) + " layouts",
                 round);
    p.workspaces->deleteWorkspaces(idsNotIn(p.workspaces->workspaces.get(), workspacesBefore));
    p.layouts->deleteLayouts(idsNotIn(p.layouts->layouts.get(), layoutsBefore));
    waitForWrites(p);
}

// A setup backup of `count` workspaces of kWholeBackupWindows windows and
// kWholeBackupLayouts layouts, every record new to the stored setup.
void writeWholeBackup(Program& p, int count, const fs::path& file) {
    std::vector<Workspace> workspaces = bench::heavyWorkspaceList(count);
    for (std::size_t i = 0; i < workspaces.size(); ++i) {
        Workspace& workspace = workspaces[i];
        workspace.name = "Imported " + std::to_string(i);
        workspace.windowInfos.resize(std::min(workspace.windowInfos.size(), kWholeBackupWindows));
    }
    std::vector<CustomLayoutTemplate> layouts = heavyLayoutList(kWholeBackupLayouts);
    for (CustomLayoutTemplate& layout : layouts) layout.name = "Imported " + layout.name;
    const auto written =
        p.io.writeExport(p.io.makeExportData(std::move(workspaces), {}, std::move(layouts), true), file);
    if (std::holds_alternative<ExportError>(written)) throw std::runtime_error("the backup could not be written");
}

int run(const Options& options) {
    const fs::path root = fs::temp_directory_path() / ("quorvale-bench-core-" + std::to_string(::getpid()));
    struct Cleanup {
        fs::path root;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(root, ignored);
        }
    } cleanup{root};
    fs::create_directories(root);

    std::printf("setting up %d workspaces x %d windows and %d layouts...\n", kWorkspaces,
                bench::kHeavyWindowsPerWorkspace, kLayouts);
    std::fflush(stdout);
    bench::storeHeavyWorkspaceList(root / "home", kWorkspaces);
    Program p(root, root / "home" / ".config" / "quorvale" / "defaults.json");
    if (p.workspaces->workspaces->size() != static_cast<std::size_t>(kWorkspaces)) {
        throw std::runtime_error("the workspaces did not load");
    }
    p.layouts->layouts.set(heavyLayoutList(kLayouts));
    if (p.layouts->save()) throw std::runtime_error("the layouts could not be saved");
    const Uuid otherSpace = p.spaces->addSpace("Elsewhere").id;
    p.scheduler.runUntilIdle();

    // The files the imports read: the manager's bare array, and a backup
    // of the whole setup whose records all clash by name with the stored.
    const fs::path managerFile = root / "import-workspaces.json";
    atomicfile::write(managerFile, Json(bench::heavyWorkspaceList(options.importCount)).dump());
    const fs::path backupFile = root / "import-backup.json";
    {
        std::vector<Workspace> workspaces = p.workspaces->workspaces.get();
        workspaces.resize(std::min({workspaces.size(), static_cast<std::size_t>(options.importCount),
                                    static_cast<std::size_t>(kBackupWorkspaces)}));
        std::vector<CustomLayoutTemplate> layouts = p.layouts->layouts.get();
        layouts.resize(std::min(layouts.size(), static_cast<std::size_t>(options.importCount)));
        const auto written =
            p.io.writeExport(p.io.makeExportData(std::move(workspaces), {}, std::move(layouts), true), backupFile);
        if (std::holds_alternative<ExportError>(written)) throw std::runtime_error("the backup could not be written");
    }

    Steps steps(p.scheduler);
    steps.time("Windows open (4 presenters)", [&] { p.openWindows(); });
    for (int round = 0; round < options.rounds; ++round) {
        std::printf("round %d of %d\n", round + 1, options.rounds);
        std::fflush(stdout);
        timeWorkspacesPage(p, steps, round, otherSpace);
        timeWorkspaceService(p, steps, round);
        timeManager(p, steps);
        timeManagerImport(p, steps, managerFile);
        timeLayoutsPage(p, steps, round, otherSpace);
        timeBackup(p, steps, backupFile);
    }

    std::printf("\nmain-thread steps with %d workspaces and %d layouts (imports: %d workspaces; a backup of %d "
                "workspaces and %d layouts, %s MB), %d rounds:\n",
                kWorkspaces, kLayouts, options.importCount, std::min(options.importCount, kBackupWorkspaces),
                std::min(options.importCount, kLayouts),
                bench::fixed(static_cast<double>(fs::file_size(backupFile)) / (1024 * 1024), 1).c_str(), options.rounds);
    const int over = steps.print();
    std::printf("%d steps over %.0f ms\n", over, kBudgetMs);

    const fs::path wholeBackupFile = root / "import-whole-backup.json";
    writeWholeBackup(p, options.importCount, wholeBackupFile);
    WholeImports whole;
    for (int round = 0; round < options.rounds; ++round) {
        std::printf("whole imports, round %d of %d\n", round + 1, options.rounds);
        std::fflush(stdout);
        timeWholeManagerImport(p, whole, managerFile, options.importCount);
        timeWholeBackupImport(p, whole, wholeBackupFile);
    }
    std::printf("\nwhole imports over %d workspaces and %d layouts, %d rounds (load %s):\n", kWorkspaces, kLayouts,
                options.rounds, bench::loadAverage().c_str());
    const int missed = whole.print();
    std::printf("%d imports miss a goal\n", missed);
    return 0;
}

}  // namespace
}  // namespace quorvale

int main(int argc, char** argv) {
    try {
        return quorvale::run(quorvale::parseOptions(argc, argv));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quorvale_bench_core: %s\n", error.what());
        return 1;
    }
}
