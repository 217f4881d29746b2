// The settings file at scale, through the real file store (a UserDefaults
// over a file in a temporary folder, as the program keeps it):
//
// - a change of an unrelated setting (layoutSpacing) with 100, 1,000 and
//   10,000 workspaces of 10 windows stored, against the same change with
//   an empty list stored (the baseline);
// - the program's load of 10,000 workspaces (opening the settings file and
//   the workspace service's load until the list is handed over) against a
//   bare parse of the same JSON, and how long the service's construction
//   holds the calling (main) thread;
// - a save of those 10,000 (the service's saveWorkspaces) against a plain
//   serialise of the same list and one atomic write of its text;
// - the list the agent bridge's list_workspaces answers, built from them.
//
// Each measurement runs in small interleaved rounds (every store in turn,
// in a rotating order), so drift of the machine falls on all alike; each
// line shows the median and, in brackets, the 10th-90th percentiles. Run by
// hand only (bench/run).
//
//   build/<dir>/bench/quorvale_bench_store [--rounds N] [--per-round N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "bench_stats.h"
#include "heavy_workspaces.h"
#include "logging/logging_service.h"
#include "logging/tallywick/tallywick.h"
#include "platform/atomic_file.h"
#include "platform/notification_center.h"
#include "platform/sim/sim_hot_keys.h"
#include "platform/sim/sim_scheduler.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut_registry.h"
#include "workspaces/workspace.h"
#include "workspaces/workspace_service.h"

namespace quorvale {
namespace {

namespace fs = std::filesystem;

constexpr int kLoadWorkspaces = 10000;

// The services a workspace service needs, logging as the shipped program
// does (errors only). Every store lives in a folder of its own under
// `root`: its settings file and the workspace backup.
struct Services {
    Services()
        : module(moduleDefaults, notifications, "Tallywick", 500, {}, [](std::string_view) {}),
          logger(module, moduleDefaults),
          registry(hotKeys, registryDefaults, notifications, logger) {}

    std::unique_ptr<WorkspaceService> makeService(UserDefaults& store, const fs::path& folder,
                                                  Scheduler* background = nullptr) {
        WorkspaceServiceOptions options;
        options.backupFile = folder / "workspaces-backup.json";
        options.background = background;
        return std::make_unique<WorkspaceService>(nullptr, store, notifications, registry, logger, options);
    }

    UserDefaults moduleDefaults;
    UserDefaults registryDefaults;
    NotificationCenter notifications;
    tallywick::Tallywick module;
    LoggingService logger;
    sim::SimHotKeys hotKeys;
    ShortcutRegistry registry;
};

// A settings file with `count` workspaces saved through the service, as
// the program leaves it.
struct StoredList {
    StoredList(Services& services, const fs::path& root, int count) : workspaces(count), folder(root / std::to_string(count)) {
        fs::create_directories(folder);
        store = std::make_unique<UserDefaults>(folder / "defaults.json");
        auto service = services.makeService(*store, folder);
        service->workspaces.set(bench::heavyWorkspaceList(count));
        service->saveWorkspaces();
        store->setDouble("layoutSpacing", 0);
        if (!store->synchronize()) throw std::runtime_error("the settings file could not be written");
    }

    int workspaces;
    fs::path folder;
    std::unique_ptr<UserDefaults> store;
    double spacing = 0;
};

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct Options {
    int rounds = 15;
    int perRound = 3;
};

Options parseOptions(int argc, char** argv) {
    Options options;
    bench::readCounts(argc, argv, {{"--rounds", &options.rounds}, {"--per-round", &options.perRound}});
    return options;
}

std::string row(const std::string& label, const bench::Summary& summary, const std::string& versus) {
    std::string line = "  " + label;
    line.resize(std::max<std::size_t>(line.size(), 40), ' ');
    line += bench::describe(summary, 3) + " ms";
    if (!versus.empty()) line += "   " + versus;
    return line;
}

int run(const Options& options) {
    const fs::path root = fs::temp_directory_path() / ("quorvale-bench-store-" + std::to_string(::getpid()));
    struct Cleanup {
        fs::path root;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(root, ignored);
        }
    } cleanup{root};
    Services services;

    std::printf("setting up stores of 0, 100, 1000 and 10000 workspaces x %d windows...\n", bench::kHeavyWindowsPerWorkspace);
    std::fflush(stdout);
    std::vector<std::unique_ptr<StoredList>> lists;
    for (int count : {0, 100, 1000, 10000}) lists.push_back(std::make_unique<StoredList>(services, root, count));

    // ---- An unrelated change: the same call on every store ----
    std::map<int, std::vector<double>> change;
    for (int round = 0; round < options.rounds + 1; ++round) {
        for (std::size_t k = 0; k < lists.size(); ++k) {
            StoredList& list = *lists[(k + static_cast<std::size_t>(round)) % lists.size()];
            for (int i = 0; i < options.perRound; ++i) {
                list.spacing = list.spacing == 0 ? 8 : 0;
                const auto start = std::chrono::steady_clock::now();
                list.store->setDouble("layoutSpacing", list.spacing);
                const double ms = millisecondsSince(start);
                if (list.store->lastWriteError()) throw std::runtime_error(*list.store->lastWriteError());
                // The first round warms the caches and is not counted.
                if (round > 0) change[list.workspaces].push_back(ms);
            }
        }
    }

    // ---- The program's load of 1,000 workspaces against a bare parse ----
    const StoredList& loadList = *lists[3];
    const fs::path loadFile = loadList.folder / "defaults.json";
    const auto data = loadList.store->data(WorkspaceService::userDefaultsKey);
    if (!data) throw std::runtime_error("nothing stored");
    const std::string json(data->begin(), data->end());
    std::vector<double> loads;
    std::vector<double> mainThreadHeld;
    std::vector<double> settingsOpens;
    std::vector<double> serviceLoads;
    std::vector<double> parses;
    std::vector<double> parsesAlone;
    for (int round = 0; round < options.rounds * options.perRound + 1; ++round) {
        // As the program loads: the service is built on the main thread and
        // decodes on a background task; timed until the hand-over.
        const auto load = [&] {
            sim::SimScheduler scheduler;
            const auto start = std::chrono::steady_clock::now();
            UserDefaults store(loadFile);
            const double opened = millisecondsSince(start);
            auto service = services.makeService(store, loadList.folder, &scheduler);
            const double held = millisecondsSince(start) - opened;
            scheduler.runUntilIdle();
            const double ms = millisecondsSince(start);
            if (service->workspaces->size() != static_cast<std::size_t>(kLoadWorkspaces)) {
                throw std::runtime_error("the list did not load whole");
            }
            if (round > 0) {
                loads.push_back(ms);
                mainThreadHeld.push_back(held);
                settingsOpens.push_back(opened);
                serviceLoads.push_back(ms - opened);
            }
        };
        // The parsed document is freed inside the timing, as the load frees
        // its own: freeing a document of this size costs half its parse.
        const auto parse = [&] {
            const auto start = std::chrono::steady_clock::now();
            std::size_t elements = 0;
            {
                const Json parsed = Json::parse(json);
                elements = parsed.size();
            }
            const double ms = millisecondsSince(start);
            if (elements != static_cast<std::size_t>(kLoadWorkspaces)) throw std::runtime_error("parse");
            if (round > 0) parses.push_back(ms);
        };
        // For reference: the parse alone, its document freed after the timing.
        const auto parseOnly = [&] {
            const auto start = std::chrono::steady_clock::now();
            const Json parsed = Json::parse(json);
            const double ms = millisecondsSince(start);
            if (parsed.size() != static_cast<std::size_t>(kLoadWorkspaces)) throw std::runtime_error("parse");
            if (round > 0) parsesAlone.push_back(ms);
        };
        const std::function<void()> steps[] = {load, parse, parseOnly};
        for (std::size_t k = 0; k < std::size(steps); ++k) steps[(k + static_cast<std::size_t>(round)) % std::size(steps)]();
    }

    // ---- A save of the 10,000 against a plain serialise and one atomic write ----
    std::vector<double> saves;
    std::vector<double> plainSaves;
    std::vector<double> saveHeld;
    {
        sim::SimScheduler scheduler;
        UserDefaults store(loadFile);
        auto service = services.makeService(store, loadList.folder, &scheduler);
        scheduler.runUntilIdle();
        const std::vector<Workspace> list = service->workspaces.get();
        if (list.size() != static_cast<std::size_t>(kLoadWorkspaces)) throw std::runtime_error("the list did not load");
        const fs::path plainFile = root / "plain-save.json";
        for (int round = 0; round < options.rounds + 1; ++round) {
            const auto save = [&] {
                const auto start = std::chrono::steady_clock::now();
                service->saveWorkspaces();
                const double held = millisecondsSince(start);
                service->waitForSaves();
                const double ms = millisecondsSince(start);
                if (store.lastWriteError()) throw std::runtime_error(*store.lastWriteError());
                if (round > 0) {
                    saves.push_back(ms);
                    saveHeld.push_back(held);
                }
            };
            const auto plain = [&] {
                const auto start = std::chrono::steady_clock::now();
                atomicfile::write(plainFile, Json(list).dump(2, ' ', false, Json::error_handler_t::replace));
                const double ms = millisecondsSince(start);
                if (round > 0) plainSaves.push_back(ms);
            };
            const std::function<void()> steps[] = {save, plain};
            for (std::size_t k = 0; k < std::size(steps); ++k) steps[(k + static_cast<std::size_t>(round)) % std::size(steps)]();
        }
    }

    const bench::Summary baseline = bench::summarize(change[0]);
    std::printf("\nan unrelated settings change (layoutSpacing), median [p10-p90] of %d:\n",
                options.rounds * options.perRound);
    std::printf("%s\n", row("no workspaces (baseline)", baseline, "").c_str());
    for (int count : {100, 1000, 10000}) {
        const bench::Summary summary = bench::summarize(change[count]);
        std::printf("%s\n",
                    row(std::to_string(count) + " workspaces", summary, bench::ratio(summary, baseline)).c_str());
    }
    std::string sizes;
    for (const auto& list : lists) {
        std::uintmax_t bytes = 0;
        for (const auto& entry : fs::recursive_directory_iterator(list->folder)) {
            if (entry.is_regular_file() && entry.path().filename() != "workspaces-backup.json") bytes += entry.file_size();
        }
        sizes += (sizes.empty() ? "" : ", ") + std::to_string(list->workspaces) + ": " +
                 bench::fixed(static_cast<double>(fs::file_size(list->folder / "defaults.json")) / 1024, 1) +
                 " KiB file, " + bench::fixed(static_cast<double>(bytes) / (1024 * 1024), 1) + " MiB in all";
    }
    std::printf("  settings on disk: %s\n", sizes.c_str());

    const bench::Summary loadSummary = bench::summarize(loads);
    const bench::Summary parseSummary = bench::summarize(parses);
    std::printf("\nload of %d workspaces (%s MiB of JSON), median [p10-p90] of %zu:\n", kLoadWorkspaces,
                bench::fixed(static_cast<double>(json.size()) / (1024 * 1024), 1).c_str(), loads.size());
    std::printf("%s\n", row("bare parse and free (baseline)", parseSummary, "").c_str());
    const bench::Summary parseAloneSummary = bench::summarize(parsesAlone);
    std::printf("%s\n",
                row("settings file + load to hand-over", loadSummary, bench::ratio(loadSummary, parseSummary)).c_str());
    std::printf("%s\n", row("  of it the settings file's opening", bench::summarize(settingsOpens), "").c_str());
    const bench::Summary serviceLoadSummary = bench::summarize(serviceLoads);
    std::printf("%s\n", row("  of it the service's load", serviceLoadSummary,
                             bench::ratio(serviceLoadSummary, parseSummary)).c_str());
    std::printf("%s\n", row("  of it the service's construction", bench::summarize(mainThreadHeld), "").c_str());
    std::printf("%s\n", row("parse alone (not freed)", parseAloneSummary,
                             "load " + bench::ratio(loadSummary, parseAloneSummary)).c_str());

    const bench::Summary plainSaveSummary = bench::summarize(plainSaves);
    const bench::Summary saveSummary = bench::summarize(saves);
    std::printf("\nsave of %d workspaces, median [p10-p90] of %zu:\n", kLoadWorkspaces, saves.size());
    std::printf("%s\n", row("serialise + atomic write (baseline)", plainSaveSummary, "").c_str());
    std::printf("%s\n", row("service save until on disk", saveSummary, bench::ratio(saveSummary, plainSaveSummary)).c_str());
    std::printf("%s\n", row("  of it the main thread held", bench::summarize(saveHeld), "").c_str());
    return 0;
}

}  // namespace
}  // namespace quorvale

int main(int argc, char** argv) {
    try {
        return quorvale::run(quorvale::parseOptions(argc, argv));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quorvale_bench_store: %s\n", error.what());
        return 1;
    }
}
