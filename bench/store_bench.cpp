// The workspace store's hot path: every change saves the whole list, and
// every launch loads it. Measures both through WorkspaceService with 1,000
// workspaces of 10 windows each, and, as the baseline, nlohmann's parse of
// the same stored bytes alone.
//
//   build/<dir>/bench/quorvale_bench_store [--benchmark_min_time=…]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "logging/logging_service.h"
#include "logging/tallywick/tallywick.h"
#include "platform/notification_center.h"
#include "platform/sim/sim_hot_keys.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut_registry.h"
#include "workspaces/workspace.h"
#include "workspaces/workspace_service.h"

namespace quorvale {
namespace {

constexpr int kWorkspaces = 1000;
constexpr int kWindowsPerWorkspace = 10;

// A list shaped like a heavy user's: every window with its display, title
// and menu names, a display arrangement and deeplinks per workspace, a
// shortcut on every tenth.
std::vector<Workspace> makeList() {
    const Uuid display = Uuid::random();
    DisplayFingerprint fingerprint;
    fingerprint.resolution = {2560, 1440};
    fingerprint.scaleFactor = 2;
    fingerprint.name = "Studio Display";
    fingerprint.persistentUUID = display.uuidString();
    DisplayArrangementInfo arrangement;
    arrangement.createdAt = Date{760000000.5};
    arrangement.displayFingerprints = {fingerprint};
    arrangement.mainDisplayFingerprint = fingerprint;
    arrangement.arrangementFingerprint = "1:" + fingerprint.stableIdentifier() + ":" + fingerprint.stableIdentifier();
    arrangement.monitorDisplayHeights = std::map<std::string, double>{{display.uuidString(), 1440}};

    std::vector<Workspace> list;
    for (int i = 0; i < kWorkspaces; ++i) {
        Workspace w;
        w.id = Uuid::random();
        w.name = "Workspace " + std::to_string(i);
        w.displayArrangement = arrangement;
        w.folder = "Folder " + std::to_string(i % 7);
        w.closeNonWorkspaceWindows = false;
        w.appDeeplinks = std::map<std::string, std::string>{};
        if (i % 10 == 0) {
            w.shortcutKeyCode = static_cast<std::uint16_t>(i % 50);
            w.shortcutModifiers = 0x180000;
        }
        for (int k = 0; k < kWindowsPerWorkspace; ++k) {
            WindowInfo window;
            window.frame = Rect{Point{0.1 * k, 0.05 * k}, Size{0.5, 0.75}};
            window.monitorID = display;
            window.appBundleIdentifier = "com.example.app" + std::to_string(k);
            window.zOrder = k;
            window.windowTitle = "Document " + std::to_string(i) + "-" + std::to_string(k) + " — Editor";
            window.windowIndex = 0;
            window.newWindowMenuName = "File";
            window.newWindowItemTitle = "New Window";
            w.windowInfos.push_back(window);
            (*w.appDeeplinks)[*window.appBundleIdentifier + "|0"] = "https://example.com/" + std::to_string(k);
        }
        list.push_back(std::move(w));
    }
    return list;
}

// The services a workspace service needs, logging as the shipped program
// does (errors only), with the backup file in a folder of its own.
struct StoreRig {
    StoreRig()
        : folder(std::filesystem::temp_directory_path() / ("quorvale-bench-store-" + std::to_string(::getpid()))),
          module(moduleDefaults, notifications, "Tallywick", 500, {}, [](std::string_view) {}),
          logger(module, moduleDefaults),
          registry(hotKeys, registryDefaults, notifications, logger) {
        std::filesystem::create_directories(folder);
    }
    ~StoreRig() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::unique_ptr<WorkspaceService> makeService() {
        WorkspaceServiceOptions options;
        options.backupFile = folder / "workspaces-backup.json";
        return std::make_unique<WorkspaceService>(nullptr, store, notifications, registry, logger, options);
    }
    std::string storedBytes() const {
        const auto data = store.data(WorkspaceService::userDefaultsKey);
        if (!data) throw std::runtime_error("nothing stored");
        return std::string(data->begin(), data->end());
    }

    std::filesystem::path folder;
    UserDefaults moduleDefaults;
    UserDefaults registryDefaults;
    UserDefaults store;
    NotificationCenter notifications;
    tallywick::Tallywick module;
    LoggingService logger;
    sim::SimHotKeys hotKeys;
    ShortcutRegistry registry;
};

// Built on first use with the list stored; removed with its folder at exit.
StoreRig& rig() {
    static StoreRig instance;
    static const bool stored = [] {
        auto service = instance.makeService();
        service->workspaces.set(makeList());
        service->saveWorkspaces();
        return true;
    }();
    (void)stored;
    return instance;
}

void BM_SaveThroughService(benchmark::State& state) {
    auto service = rig().makeService();
    for (auto _ : state) service->saveWorkspaces();
    state.counters["bytes"] = static_cast<double>(rig().storedBytes().size());
}
BENCHMARK(BM_SaveThroughService)->Unit(benchmark::kMillisecond);

void BM_LoadThroughService(benchmark::State& state) {
    rig();
    for (auto _ : state) {
        auto service = rig().makeService();
        if (service->workspaces->size() != kWorkspaces) state.SkipWithError("the list did not load whole");
        benchmark::DoNotOptimize(service);
    }
}
BENCHMARK(BM_LoadThroughService)->Unit(benchmark::kMillisecond);

void BM_BaselineParseOnly(benchmark::State& state) {
    const std::string bytes = rig().storedBytes();
    for (auto _ : state) {
        Json parsed = Json::parse(bytes);
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK(BM_BaselineParseOnly)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per operation for the closing ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            millisecondsPerOperation[run.benchmark_name()] =
                run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }
    std::map<std::string, double> millisecondsPerOperation;
};

}  // namespace
}  // namespace quorvale

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    quorvale::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto& ms = reporter.millisecondsPerOperation;
    const auto find = [&](const char* name) {
        const auto it = ms.find(name);
        return it == ms.end() ? -1.0 : it->second;
    };
    const double save = find("BM_SaveThroughService");
    const double load = find("BM_LoadThroughService");
    const double parse = find("BM_BaselineParseOnly");
    std::printf("\n%d workspaces x %d windows, per operation:\n", quorvale::kWorkspaces,
                quorvale::kWindowsPerWorkspace);
    if (save >= 0) std::printf("  save through the service  %9.3f ms\n", save);
    if (load >= 0) std::printf("  load through the service  %9.3f ms\n", load);
    if (parse >= 0) std::printf("  baseline: parse only      %9.3f ms\n", parse);
    if (parse > 0 && load >= 0) std::printf("  load / parse  = %.2f\n", load / parse);
    if (parse > 0 && save >= 0) std::printf("  save / parse  = %.2f\n", save / parse);
    return 0;
}
