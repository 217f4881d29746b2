// A theme store over in-memory defaults, a simulated appearance and scheduler, for the tests.
#pragma once

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/notification_center.h"
#include "platform/paths.h"
#include "platform/sim/sim_appearance.h"
#include "platform/sim/sim_scheduler.h"
#include "platform/user_defaults.h"
#include "support/log_capture.h"
#include "themes/theme_color_service.h"
#include "themes/theme_manager.h"

namespace quorvale::testing {

// A theme store over in-memory defaults, a simulated appearance and
// scheduler, a captured log, and a data folder of its own.
struct ThemeRig {
    // The initialisers rely on `folder` being declared first. `themesFolder` spells out where the
    // store puts its files under the XDG_DATA_HOME given in pathsUnder, so the two must change
    // together.
    ThemeRig() : folder(freshFolder()), themesFolder(folder / "data" / "quorvale" / "Themes"), paths(pathsUnder(folder)) {}
    // The colour service is built over the store and goes first, then the store, and the folder
    // last, when neither is left to use it. The error code keeps a failed removal from throwing
    // out of a destructor.
    ~ThemeRig() {
        colors.reset();
        manager.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // A second call acts as a relaunch over the same defaults and files. The new store is built
    // before the old one is destroyed, so references returned earlier are dead afterwards, and an
    // existing `colors` still belongs to the old store.
    ThemeManager& make(ThemeManagerOptions options = {}) {
        manager = std::make_unique<ThemeManager>(defaults, notifications, appearance, scheduler, paths, log.service(),
                                                 std::move(options));
        return *manager;
    }

    // The store (made first if need be) and the colour tokens over it, with
    // the work they queue at start done.
    ThemeColorService& makeColors() {
        // Keeps a store the test has already made, for instance one with options of its own.
        if (!manager) make();
        colors = std::make_unique<ThemeColorService>(*manager, appearance, notifications, scheduler);
        scheduler.runUntilIdle();
        return *colors;
    }

    // Joins the id as it stands, without checking it, so tests can also place files under ids the
    // store must refuse.
    std::filesystem::path fileOf(const std::string& id) const { return themesFolder / (id + ".json"); }
    void writeThemeFile(const std::string& id, const std::string& text) { atomicfile::write(fileOf(id), text); }
    // Call before make, since the store reads the list while it is built.
    void listImported(const std::vector<std::string>& ids) { defaults.setStringArray(ThemeManager::importedThemeIDsKey, ids); }

    // Needs a store, so make must have run. The ids come in list order, which tests use to check
    // positions.
    std::vector<std::string> installedIds() const {
        std::vector<std::string> ids;
        for (const auto& theme : manager->installedThemes.get()) ids.push_back(theme.id);
        return ids;
    }
    std::vector<std::string> importedNames() const {
        std::vector<std::string> names;
        for (const auto& theme : manager->installedThemes.get()) {
            if (theme.source == ThemeSource::imported) names.push_back(theme.name);
        }
        return names;
    }
    // With `hidden` false, leaves out the names starting with ".".
    std::vector<std::string> filesInThemesFolder(bool hidden = true) const {
        std::vector<std::string> out;
        // A folder not yet created counts as empty; iterating over it would throw.
        if (!std::filesystem::exists(themesFolder)) return out;
        for (const auto& entry : std::filesystem::directory_iterator(themesFolder)) {
            const std::string name = entry.path().filename().string();
            if (hidden || !name.starts_with(".")) out.push_back(name);
        }
        // Directory iteration has no defined order, and tests compare whole lists and index into
        // them.
        std::sort(out.begin(), out.end());
        return out;
    }

    static std::filesystem::path freshFolder() {
        // The process id separates test programs running side by side, the counter the rigs within
        // one: process 4242 gets "quorvale-themes-4242-0", then "-1".
        static std::atomic<int> counter{0};
        auto path = std::filesystem::temp_directory_path() /
                    ("quorvale-themes-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Clears what an earlier process with the same id may have left. The folder is not created
        // again, so a test can see whether the store makes one.
        std::filesystem::remove_all(path);
        return path;
    }
    static AppPaths pathsUnder(const std::filesystem::path& home) {
        const std::map<std::string, std::string> env{{"HOME", home.string()},
                                                     {"XDG_DATA_HOME", (home / "data").string()}};
        // The map is captured by value because the lookup outlives this function. Names not in it
        // read as unset, so the real environment of the machine stays out of the tests.
        return AppPaths([env](const std::string& name) -> std::optional<std::string> {
            const auto found = env.find(name);
            if (found == env.end()) return std::nullopt;
            return found->second;
        });
    }

    std::filesystem::path folder;
    std::filesystem::path themesFolder;
    AppPaths paths;
    LogCapture log;
    UserDefaults defaults;
    // Declared before `appearance`, which is constructed with a reference to it.
    NotificationCenter notifications;
    sim::SimAppearance appearance{notifications};
    sim::SimScheduler scheduler;
    // Declared after the objects it is given, so those exist before it and outlast it.
    std::unique_ptr<ThemeManager> manager;
    std::unique_ptr<ThemeColorService> colors;
};

// A theme file's text for `id`, with a dark variant only unless `light`.
inline std::string themeFileText(const std::string& id, const std::string& name, bool light = false,
                                 const std::string& source = "imported") {
    // Pasted together without JSON escaping, so a quote or backslash in an argument gives broken
    // text. With the defaults, id "x" and name "N" give
    // {"id":"x","name":"N","source":"imported","dark":{"accent":"#112233"}}.
    std::string text = R"({"id":")" + id + R"(","name":")" + name + R"(","source":")" + source +
                       R"(","dark":{"accent":"#112233"})";
    if (light) text += R"(,"light":{"accent":"#445566"})";
    return text + "}";
}

}  // namespace quorvale::testing
