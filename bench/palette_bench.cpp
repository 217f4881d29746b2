// The command palette's search at scale: 10,000 rows (spaces, workspaces,
// user layouts and the 26 actions) filtered afresh at every keystroke of a
// typed search, through the palette itself over the real stores, against a
// plain substring scan of the same names (bytes, case as stored).
//
// Each keystroke's time is the palette's allItems() after the search text
// changed, which is what the panel reads on every change; the goal is at
// most 1 ms. The palette keeps its folded lists while the stores stand, so
// a keystroke that follows a change of a store (the layouts, written back
// unchanged) is timed on its own line: that one reads and folds every list
// again. Run by hand only (bench/run).
//
//   build/<dir>/bench/quorvale_bench_palette [--rounds N]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "bench_stats.h"
#include "customlayouts/custom_layout_store.h"
#include "logging/logging_service.h"
#include "logging/tallywick/tallywick.h"
#include "palette/command_palette.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_hot_keys.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut_registry.h"
#include "spaces/space_manager.h"
#include "ui/pipbloom/toast_manager.h"
#include "workspaces/workspace_service.h"

namespace quorvale {
namespace {

constexpr int kSpaces = 100;
constexpr int kWorkspaces = 4900;
constexpr int kLayouts = 4974;  // with the 26 actions: 10,000 rows
const char* const kTyped = "work 42";

const char* const kWords[] = {"Work", "Mail", "Code", "Review", "Design", "Music", "Travel", "Research"};

std::string nameOf(int i) { return std::string(kWords[i % 8]) + " " + std::to_string(i); }

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::string row(const std::string& label, const bench::Summary& summary, const std::string& versus) {
    std::string line = "  " + label;
    line.resize(std::max<std::size_t>(line.size(), 40), ' ');
    line += bench::describe(summary, 3) + " ms";
    if (!versus.empty()) line += "   " + versus;
    return line;
}

int run(int rounds) {
    const auto folder = std::filesystem::temp_directory_path() / ("quorvale-bench-palette-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    sim::SimDesktop desk;
    UserDefaults moduleDefaults;
    NotificationCenter logNotifications;
    tallywick::Tallywick module(moduleDefaults, logNotifications, "Tallywick", 500, {}, [](std::string_view) {});
    LoggingService logger(module, moduleDefaults);
    UserDefaults spaceDefaults, workspaceDefaults, layoutDefaults, registryDefaults, toastDefaults;
    sim::SimHotKeys hotKeys;
    NotificationCenter& notifications = desk.desktop().notifications;
    ShortcutRegistry registry(hotKeys, registryDefaults, notifications, logger);
    pipbloom::ToastManager toasts(desk.scheduler(), toastDefaults, logger);
    CustomLayoutStore layouts(layoutDefaults, registry, logger, folder);
    SpaceManagerOptions spaceOptions;
    spaceOptions.spacesFileURLOverride = folder / "spaces.json";
    SpaceManager spaces(spaceDefaults, notifications, registry, desk.scheduler(), toasts, logger, spaceOptions);
    WorkspaceServiceOptions workspaceOptions;
    workspaceOptions.backupFile = folder / "workspaces-backup.json";
    WorkspaceService workspaces(nullptr, workspaceDefaults, notifications, registry, logger, workspaceOptions);
    spaces.setWorkspaceService(&workspaces);

    std::vector<std::string> names;
    for (int i = 0; i < kSpaces; ++i) names.push_back(spaces.addSpace(nameOf(i)).name);
    std::vector<Workspace> workspaceList;
    for (int i = 0; i < kWorkspaces; ++i) {
        Workspace w;
        w.id = Uuid::random();
        w.name = nameOf(kSpaces + i);
        names.push_back(w.name);
        workspaceList.push_back(std::move(w));
    }
    workspaces.workspaces.set(std::move(workspaceList));
    std::vector<CustomLayoutTemplate> layoutList;
    for (int i = 0; i < kLayouts; ++i) {
        CustomLayoutTemplate l;
        l.id = Uuid::random();
        l.name = nameOf(kSpaces + kWorkspaces + i);
        l.templateDescription = "two columns";
        names.push_back(l.name);
        names.push_back(l.templateDescription);
        layoutList.push_back(std::move(l));
    }
    layouts.layouts.set(std::move(layoutList));

    CommandPaletteServices services{spaces,          workspaces, layouts, registry, desk.desktop().applications,
                                    notifications,   desk.scheduler(), logger, nullptr, nullptr};
    CommandPalette palette(services, std::nullopt, CommandPaletteCallbacks{});
    for (const PaletteAction& action : palette.windowActions()) names.push_back(action.name);
    for (const PaletteAction& action : palette.appActions()) names.push_back(action.name);
    std::printf("rows: %zu (%d spaces with the global one, %d workspaces, %d layouts, 26 actions)\n",
                palette.allItems().size(), kSpaces + 1, kWorkspaces, kLayouts);

    const std::string typed = kTyped;
    std::vector<double> paletteSamples, scanSamples, changedSamples;
    std::size_t sink = 0;
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t length = 0; length <= typed.size(); ++length) {
            const std::string search = typed.substr(0, length);
            auto start = std::chrono::steady_clock::now();
            palette.setSearchText(search);
            sink += palette.allItems().size();
            paletteSamples.push_back(millisecondsSince(start));

            start = std::chrono::steady_clock::now();
            std::size_t kept = 0;
            for (const std::string& name : names) kept += search.empty() || name.find(search) != std::string::npos;
            sink += kept;
            scanSamples.push_back(millisecondsSince(start));
        }
        std::vector<CustomLayoutTemplate> same = layouts.layouts.get();
        layouts.layouts.set(std::move(same));
        const auto start = std::chrono::steady_clock::now();
        palette.setSearchText(typed.substr(0, 1 + static_cast<std::size_t>(r) % typed.size()));
        sink += palette.allItems().size();
        changedSamples.push_back(millisecondsSince(start));
    }
    const bench::Summary scan = bench::summarize(scanSamples);
    const bench::Summary searched = bench::summarize(paletteSamples);
    std::printf("\nper keystroke of \"%s\", median [p10-p90] of %zu:\n", kTyped, paletteSamples.size());
    std::printf("%s\n", row("plain substring scan (baseline)", scan, "").c_str());
    std::printf("%s\n", row("palette search (allItems)", searched, bench::ratio(searched, scan)).c_str());
    std::printf("  goal: at most 1 ms per keystroke: %s\n", searched.median <= 1.0 ? "met" : "not met");
    const bench::Summary changed = bench::summarize(changedSamples);
    std::printf("%s\n", row("first keystroke after a store change", changed, bench::ratio(changed, scan)).c_str());
    std::printf("  (checksum %zu)\n", sink);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}

}  // namespace
}  // namespace quorvale

int main(int argc, char** argv) {
    int rounds = 20;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string_view(argv[i]) == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    return quorvale::run(rounds);
}
