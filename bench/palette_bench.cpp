// The command palette at scale: 10,000 and 100,000 rows (spaces, workspaces,
// user layouts and the 26 actions), through the palette itself over the real
// stores, against a plain program doing the same work in the same process.
//
// Each round types "work 42" and erases it again, one keystroke at a time,
// down to the empty search: the first and last keystrokes ("w", "wo", "")
// match most rows, the middle ones few. Per keystroke it times
//   - the search: setSearchText() and what the panel reads besides its rows
//     (the empty text, the highlighted item, the footer's hints), against a
//     scan of the names folded once beforehand, case-insensitive as the
//     palette is (Unicode full case folding of the search at every
//     keystroke, as typed, blanks included), keeping the matching places;
//   - what the panel draws, sections(), against copying one row (the same
//     texts: id, name, icon, shortcut, badge) per match of that scan.
// The palette and the baseline alternate within each keystroke, and the
// sizes within each round, so that load from elsewhere hits all alike.
// A keystroke is both together. One that follows a change of a store (the
// layouts, written back unchanged) is timed on its own line: that one reads
// and folds every list again. The goals: a keystroke at most 5 ms at 100,000
// rows and the panel's rows at most 1 ms at 10,000, both at the 90th
// percentile. Every keystroke must list as many rows as the plain scan keeps.
// Run by hand only (bench/run).
//
//   build/<dir>/bench/quorvale_bench_palette [--rounds N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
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
#include "platform/text.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut_registry.h"
#include "spaces/space_manager.h"
#include "ui/pipbloom/toast_manager.h"
#include "workspaces/workspace_service.h"

namespace quorvale {
namespace {

const char* const kTyped = "work 42";
constexpr int kActions = 26;

// Two of the words fold beyond ASCII ("ß" to "ss"), as a user's names do.
const char* const kWords[] = {"Work", "Mail", "Code", "Review", "Design", "Música", "Travel", "Straße"};

std::string nameOf(int i) { return std::string(kWords[i % 8]) + " " + std::to_string(i); }

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::string row(const std::string& label, const bench::Summary& summary, const std::string& versus) {
    std::string line = "  " + label;
    line.resize(std::max<std::size_t>(line.size(), 44), ' ');
    line += bench::describe(summary, 3) + " ms";
    if (!versus.empty()) line += "   " + versus;
    return line;
}

std::string thousands(int n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// One row as the plain program shows it: the texts the panel's row carries.
struct PlainRow {
    std::string id;
    std::string name;
    std::string icon;
    std::optional<std::string> shortcut;
    std::optional<std::string> badge;
};

// The palette over real stores holding `rows` rows, and the same rows for
// the plain program.
class Fixture {
public:
    explicit Fixture(int rows)
        : rows_(rows),
          folder_(std::filesystem::temp_directory_path() /
                  ("quorvale-bench-palette-" + std::to_string(::getpid()) + "-" + std::to_string(rows))),
          module_(moduleDefaults_, logNotifications_, "Tallywick", 500, {}, [](std::string_view) {}),
          logger_(module_, moduleDefaults_),
          registry_(hotKeys_, registryDefaults_, desk_.desktop().notifications, logger_),
          toasts_(desk_.scheduler(), toastDefaults_, logger_),
          layouts_(layoutDefaults_, registry_, logger_, makeFolder(folder_)) {
        SpaceManagerOptions spaceOptions;
        spaceOptions.spacesFileURLOverride = folder_ / "spaces.json";
        spaces_ = std::make_unique<SpaceManager>(spaceDefaults_, desk_.desktop().notifications, registry_,
                                                 desk_.scheduler(), toasts_, logger_, std::move(spaceOptions));
        WorkspaceServiceOptions workspaceOptions;
        workspaceOptions.backupFile = folder_ / "workspaces-backup.json";
        workspaces_ = std::make_unique<WorkspaceService>(nullptr, workspaceDefaults_, desk_.desktop().notifications,
                                                         registry_, logger_, std::move(workspaceOptions));
        spaces_->setWorkspaceService(workspaces_.get());
        // 1 % spaces (the global one among them), the rest split between
        // workspaces and layouts.
        const int spaceCount = rows / 100;
        const int workspaceCount = (rows - spaceCount) / 2;
        const int layoutCount = rows - spaceCount - 1 - workspaceCount - kActions;
        int serial = 0;
        for (int i = 0; i < spaceCount; ++i) spaces_->addSpace(nameOf(serial++));
        std::vector<Workspace> workspaceList;
        for (int i = 0; i < workspaceCount; ++i) {
            Workspace w;
            w.id = Uuid::random();
            w.name = nameOf(serial++);
            workspaceList.push_back(std::move(w));
        }
        workspaces_->workspaces.set(std::move(workspaceList));
        std::vector<CustomLayoutTemplate> layoutList;
        for (int i = 0; i < layoutCount; ++i) {
            CustomLayoutTemplate l;
            l.id = Uuid::random();
            l.name = nameOf(serial++);
            l.templateDescription = "two columns";
            layoutList.push_back(std::move(l));
        }
        layouts_.layouts.set(std::move(layoutList));

        CommandPaletteServices services{*spaces_, *workspaces_, layouts_, registry_, desk_.desktop().applications,
                                        desk_.desktop().notifications, desk_.scheduler(), logger_, nullptr, nullptr};
        palette_ = std::make_unique<CommandPalette>(services, std::nullopt, CommandPaletteCallbacks{});
        // The texts of the palette's own rows, in the same order as its items.
        std::vector<PlainRow> rowsShown;
        for (const PaletteSectionModel& section : palette_->sections()) {
            for (const PaletteRowModel& r : section.rows) {
                rowsShown.push_back(PlainRow{r.rowId, r.name, r.icon, r.shortcutText, r.badgeText});
            }
        }
        const std::vector<PaletteItem> items = palette_->allItems();
        for (std::size_t i = 0; i < items.size(); ++i) {
            plainRows_.push_back(std::move(rowsShown.at(i)));
            plainNames_.push_back(text::caselessForm(paletteItemTitle(items[i])));
            const auto* layout = std::get_if<CustomLayoutTemplate>(&items[i]);
            plainDescriptions_.push_back(layout ? text::caselessForm(layout->templateDescription) : std::string());
        }
        std::printf("%s rows: %d spaces with the global one, %d workspaces, %d layouts, %d actions\n",
                    thousands(static_cast<int>(plainRows_.size())).c_str(), spaceCount + 1, workspaceCount, layoutCount,
                    kActions);
    }

    ~Fixture() {
        palette_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    int rows() const { return rows_; }
    // What the palette's reads returned, summed, so that none is optimised away.
    std::size_t checksum() const { return sink_; }

    // One keystroke that leaves `search` in the field: the search, then
    // the rows; returns the number of rows listed.
    std::size_t typePalette(const std::string& search, std::vector<double>& searchMs, std::vector<double>& rowsMs) {
        auto start = std::chrono::steady_clock::now();
        palette_->setSearchText(search);
        sink_ += palette_->emptyText().has_value() ? 1 : 0;
        sink_ += palette_->selectedItem().has_value() ? 1 : 0;
        sink_ += palette_->footerHints().size();
        searchMs.push_back(millisecondsSince(start));
        // Kept until the next keystroke replaces them, as the panel keeps them.
        start = std::chrono::steady_clock::now();
        shownSections_ = palette_->sections();
        rowsMs.push_back(millisecondsSince(start));
        std::size_t listed = 0;
        for (const PaletteSectionModel& section : shownSections_) listed += section.rows.size();
        return listed;
    }

    // The same keystroke done plainly.
    std::size_t typePlain(const std::string& search, std::vector<double>& searchMs, std::vector<double>& rowsMs) {
        auto start = std::chrono::steady_clock::now();
        const std::string key = text::caselessForm(search);
        std::vector<std::size_t> kept;
        for (std::size_t i = 0; i < plainNames_.size(); ++i) {
            if (search.empty() || (!key.empty() && (plainNames_[i].find(key) != std::string::npos ||
                                                    plainDescriptions_[i].find(key) != std::string::npos))) {
                kept.push_back(i);
            }
        }
        kept_ = std::move(kept);
        searchMs.push_back(millisecondsSince(start));
        start = std::chrono::steady_clock::now();
        std::vector<PlainRow> shown;
        shown.reserve(kept_.size());
        for (const std::size_t i : kept_) shown.push_back(plainRows_[i]);
        shownRows_ = std::move(shown);
        rowsMs.push_back(millisecondsSince(start));
        return shownRows_.size();
    }

    // A keystroke right after the layouts were written back unchanged.
    void typeAfterStoreChange(const std::string& search, std::vector<double>& ms) {
        std::vector<CustomLayoutTemplate> same = layouts_.layouts.get();
        layouts_.layouts.set(std::move(same));
        std::vector<double> ignored;
        const auto start = std::chrono::steady_clock::now();
        typePalette(search, ms, ignored);
        ms.back() = millisecondsSince(start);
    }

private:
    static std::filesystem::path makeFolder(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        return folder;
    }

    int rows_;
    std::filesystem::path folder_;
    sim::SimDesktop desk_;
    UserDefaults moduleDefaults_;
    NotificationCenter logNotifications_;
    tallywick::Tallywick module_;
    LoggingService logger_;
    UserDefaults spaceDefaults_, workspaceDefaults_, layoutDefaults_, registryDefaults_, toastDefaults_;
    sim::SimHotKeys hotKeys_;
    ShortcutRegistry registry_;
    pipbloom::ToastManager toasts_;
    CustomLayoutStore layouts_;
    std::unique_ptr<SpaceManager> spaces_;
    std::unique_ptr<WorkspaceService> workspaces_;
    std::unique_ptr<CommandPalette> palette_;
    // The plain program's rows, and the folded texts a search looks in (a
    // layout's description too), each in a list of its own.
    std::vector<PlainRow> plainRows_;
    std::vector<std::string> plainNames_;
    std::vector<std::string> plainDescriptions_;
    // What each side keeps from its last keystroke, dropped at the next.
    std::vector<PaletteSectionModel> shownSections_;
    std::vector<std::size_t> kept_;
    std::vector<PlainRow> shownRows_;
    std::size_t sink_ = 0;
};

struct Samples {
    std::vector<double> paletteSearch, plainSearch, paletteRows, plainRows, afterChange;
};

int run(int rounds) {
    const int sizes[] = {10000, 100000};
    std::vector<std::unique_ptr<Fixture>> fixtures;
    for (const int rows : sizes) fixtures.push_back(std::make_unique<Fixture>(rows));
    std::vector<Samples> samples(fixtures.size());

    // "w" … "work 42", then back to "wor" … "" by erasing.
    const std::string typed = kTyped;
    std::vector<std::string> keystrokes;
    for (std::size_t length = 1; length <= typed.size(); ++length) keystrokes.push_back(typed.substr(0, length));
    for (std::size_t length = typed.size(); length-- > 0;) keystrokes.push_back(typed.substr(0, length));

    int mismatches = 0;
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t f = 0; f < fixtures.size(); ++f) {
            Fixture& fixture = *fixtures[f];
            Samples& s = samples[f];
            for (const std::string& search : keystrokes) {
                std::size_t listed = 0;
                std::size_t shown = 0;
                // Each goes first in every other round.
                if (r % 2 == 0) {
                    listed = fixture.typePalette(search, s.paletteSearch, s.paletteRows);
                    shown = fixture.typePlain(search, s.plainSearch, s.plainRows);
                } else {
                    shown = fixture.typePlain(search, s.plainSearch, s.plainRows);
                    listed = fixture.typePalette(search, s.paletteSearch, s.paletteRows);
                }
                if (listed != shown) {
                    if (mismatches++ == 0) {
                        std::printf("MISMATCH at %s rows, \"%s\": the palette lists %zu, the plain scan %zu\n",
                                    thousands(fixture.rows()).c_str(), search.c_str(), listed, shown);
                    }
                }
            }
            fixture.typeAfterStoreChange(keystrokes[static_cast<std::size_t>(r) % keystrokes.size()], s.afterChange);
        }
    }

    auto sum = [](const std::vector<double>& a, const std::vector<double>& b) {
        std::vector<double> out(a.size());
        for (std::size_t i = 0; i < a.size(); ++i) out[i] = a[i] + b[i];
        return out;
    };
    bool goalsMet = true;
    for (std::size_t f = 0; f < fixtures.size(); ++f) {
        const Samples& s = samples[f];
        const int rows = fixtures[f]->rows();
        const bench::Summary plainSearch = bench::summarize(s.plainSearch);
        const bench::Summary paletteSearch = bench::summarize(s.paletteSearch);
        const bench::Summary plainRows = bench::summarize(s.plainRows);
        const bench::Summary paletteRows = bench::summarize(s.paletteRows);
        const bench::Summary plainKeystroke = bench::summarize(sum(s.plainSearch, s.plainRows));
        const bench::Summary paletteKeystroke = bench::summarize(sum(s.paletteSearch, s.paletteRows));
        const bench::Summary afterChange = bench::summarize(s.afterChange);
        std::printf("\n%s rows, per keystroke of \"%s\" typed and erased, median [p10-p90] of %zu:\n",
                    thousands(rows).c_str(), kTyped, s.paletteSearch.size());
        std::printf("%s\n", row("folded substring scan (baseline)", plainSearch, "").c_str());
        std::printf("%s\n", row("palette search", paletteSearch, bench::ratio(paletteSearch, plainSearch)).c_str());
        std::printf("%s\n", row("the same rows copied (baseline)", plainRows, "").c_str());
        std::printf("%s\n", row("palette rows (sections)", paletteRows, bench::ratio(paletteRows, plainRows)).c_str());
        std::printf("%s\n", row("scan and rows (baseline)", plainKeystroke, "").c_str());
        std::printf("%s\n", row("palette search and rows", paletteKeystroke,
                                bench::ratio(paletteKeystroke, plainKeystroke)).c_str());
        std::printf("%s\n", row("the same after a store change", afterChange,
                                bench::ratio(afterChange, plainKeystroke)).c_str());
        if (rows == 100000) {
            const bool met = paletteKeystroke.p90 <= 5.0;
            goalsMet = goalsMet && met;
            std::printf("  goal: search and rows at most 5 ms, p90 included: %s\n", met ? "met" : "not met");
        }
        if (rows == 10000) {
            const bool met = paletteRows.p90 <= 1.0;
            goalsMet = goalsMet && met;
            std::printf("  goal: the rows at most 1 ms, p90 included: %s\n", met ? "met" : "not met");
        }
    }
    std::size_t checksum = 0;
    for (const auto& fixture : fixtures) checksum += fixture->checksum();
    std::printf("  (checksum %zu)\n", checksum);
    if (mismatches != 0) {
        std::printf("\n%d keystrokes listed other rows than the plain scan\n", mismatches);
        return 1;
    }
    std::printf("\nall goals %s\n", goalsMet ? "met" : "not met");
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
