// Workspace, layout and space lists of a heavy user's size, and a program's settings and spaces file holding them.
#include "heavy_workspaces.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "customlayouts/custom_layout_store.h"
#include "layouts/layout_template.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/settings_keys.h"
#include "platform/user_defaults.h"
#include "spaces/space_manager.h"
#include "workspaces/workspace_service.h"

namespace quorvale::bench {

namespace {

void write(UserDefaults& store, const char* key, const Json& list) {
    // Text stays UTF-8 instead of being escaped, which keeps the dash in the window titles as it
    // is. Invalid bytes become replacement characters, where the default handler would throw. This
    // only sets the value; callers follow it with synchronize.
    const std::string text = list.dump(2, ' ', false, Json::error_handler_t::replace);
    store.setData(key, UserDefaults::Data(text.begin(), text.end()));
}

// Stands in for the environment: HOME is the given folder and any other variable reads as unset,
// so the benchmark's real environment cannot redirect the paths. The lookup holds `home` by
// reference and must not be used after it is gone.
AppPaths pathsOf(const std::filesystem::path& home) {
    return AppPaths([&](const std::string& name) -> std::optional<std::string> {
        if (name == "HOME") return home.string();
        return std::nullopt;
    });
}

void synchronize(UserDefaults& store, const std::filesystem::path& home) {
    // A failed write becomes an exception, so that a benchmark does not go on to measure a program
    // without its data.
    if (!store.synchronize()) throw std::runtime_error("cannot write " + settingsFileOf(home).string());
}

// The layouts as the store writes them, marked as seeded with the
// built-in copies so that the program adds none: the list is exactly these.
void writeLayouts(const std::filesystem::path& home, const std::vector<CustomLayoutTemplate>& layouts) {
    UserDefaults store(settingsFileOf(home));
    write(store, CustomLayoutStore::key, Json(layouts));
    store.setBool(CustomLayoutStore::seededKey, true);
    synchronize(store, home);
}

void writeSpaces(const std::filesystem::path& home, const SpaceManager::SpacesPayload& payload) {
    // Spaces have a file of their own in the configuration folder, apart from the settings file
    // that holds workspaces and layouts.
    const std::filesystem::path file = pathsOf(home).homeConfigFolder() / SpaceManager::spacesFileName;
    // A fresh home has no such folder yet; one that exists already is no error.
    std::filesystem::create_directories(file.parent_path());
    // As the space manager writes it.
    atomicfile::write(file, Json(payload).dump(2) + "\n");
}

}  // namespace

std::filesystem::path settingsFileOf(const std::filesystem::path& home) { return pathsOf(home).defaultsFile(); }

std::vector<Workspace> heavyWorkspaceList(int count) {
    // One id ties the parts together: the fingerprint, the height table and each window's
    // monitorID name the same display.
    const Uuid display = Uuid::random();
    DisplayFingerprint fingerprint;
    fingerprint.resolution = {2560, 1440};
    fingerprint.scaleFactor = 2;
    fingerprint.name = "Studio Display";
    fingerprint.persistentUUID = display.uuidString();
    DisplayArrangementInfo arrangement;
    // A fixed date rather than the clock, so lists of the same length differ between calls only in
    // their random ids and what is derived from those.
    arrangement.createdAt = Date{760000000.5};
    arrangement.displayFingerprints = {fingerprint};
    arrangement.mainDisplayFingerprint = fingerprint;
    arrangement.arrangementFingerprint = "1:" + fingerprint.stableIdentifier() + ":" + fingerprint.stableIdentifier();
    arrangement.monitorDisplayHeights = std::map<std::string, double>{{display.uuidString(), 1440}};

    std::vector<Workspace> list;
    for (int i = 0; i < count; ++i) {
        Workspace w;
        w.id = Uuid::random();
        w.name = "Workspace " + std::to_string(i);
        w.displayArrangement = arrangement;
        // Seven folders filled in turn: of 100 workspaces, folders 0 and 1 get 15 each and the
        // other five get 14.
        w.folder = "Folder " + std::to_string(i % 7);
        w.closeNonWorkspaceWindows = false;
        // The map must exist before the window loop, which writes through it.
        w.appDeeplinks = std::map<std::string, std::string>{};
        if (i % 10 == 0) {
            // Every tenth workspace has a shortcut, with key codes 0, 10, 20, 30 and 40. From
            // index 50 on they repeat, so workspaces 0 and 50 share one.
            w.shortcutKeyCode = static_cast<std::uint16_t>(i % 50);
            w.shortcutModifiers = kHeavyWorkspaceModifiers;
        }
        for (int k = 0; k < kHeavyWindowsPerWorkspace; ++k) {
            WindowInfo window;
            // Windows of equal size, each shifted from the one before: k = 2 starts at 0.2, 0.1.
            window.frame = Rect{Point{0.1 * k, 0.05 * k}, Size{0.5, 0.75}};
            window.monitorID = display;
            // Each window of a workspace belongs to a different app, so the deeplink keys below do
            // not collide and the map ends with one entry per window.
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

// Builds a new list with new random ids; a list the caller got from heavyWorkspaceList does not
// match the one stored here.
void storeHeavyWorkspaceList(const std::filesystem::path& home, int count) {
    UserDefaults store(settingsFileOf(home));
    // As the workspace service writes it.
    write(store, WorkspaceService::userDefaultsKey, Json(heavyWorkspaceList(count)));
    synchronize(store, home);
}

void storeLayoutList(const std::filesystem::path& home, int count) {
    std::vector<CustomLayoutTemplate> list;
    for (int i = 0; i < count; ++i) {
        // Cycles through 3, 4 and 5 columns.
        const int panes = 3 + i % 3;
        CustomLayoutTemplate layout;
        layout.id = Uuid::random();
        layout.name = "Layout " + std::to_string(i);
        layout.templateDescription = std::to_string(panes) + " columns";
        for (int p = 0; p < panes; ++p) {
            // The cast keeps the division from being done in integers, which would put every
            // column at 0. With 4 panes, p = 1 starts at 0.25 and is 0.25 wide.
            layout.panes.push_back(Rect{Point{static_cast<double>(p) / panes, 0}, Size{1.0 / panes, 1}});
        }
        // Three layouts in four have no folder. The others still reach all seven, as indices 0, 4,
        // 8, 12, 16, 20 and 24 give folders 0, 4, 1, 5, 2, 6 and 3.
        if (i % 4 == 0) layout.folder = "Folder " + std::to_string(i % 7);
        if (i % 10 == 0) {
            layout.shortcutKeyCode = static_cast<std::uint16_t>(i % 50);
            layout.shortcutModifiers = kHeavyLayoutModifiers;
        }
        list.push_back(std::move(layout));
    }
    writeLayouts(home, list);
}

// Folders and shortcuts follow the same pattern as the layouts, so spaces 0, 20, 40 and so on have
// both. A count of zero or less still writes the file, with an empty list.
void storeSpaceList(const std::filesystem::path& home, int count) {
    SpaceManager::SpacesPayload payload;
    for (int i = 0; i < count; ++i) {
        WorkspaceSpace space;
        space.id = Uuid::random();
        space.name = "Space " + std::to_string(i);
        if (i % 4 == 0) space.folder = "Folder " + std::to_string(i % 7);
        if (i % 10 == 0) {
            space.shortcutKeyCode = static_cast<std::uint16_t>(i % 50);
            space.shortcutModifiers = kHeavySpaceModifiers;
        }
        payload.spaces.push_back(std::move(space));
    }
    writeSpaces(home, payload);
}

// Replaces each of the three lists with a single entry that carries the caller's shortcut. The
// entries hold little else: the workspace is given no windows and the space no folder.
void storeOneOfEach(const std::filesystem::path& home, KeyCombination space, KeyCombination workspace,
                    KeyCombination layout) {
    SpaceManager::SpacesPayload spaces;
    WorkspaceSpace onlySpace;
    onlySpace.id = Uuid::random();
    onlySpace.name = "Space";
    onlySpace.shortcutKeyCode = space.keyCode;
    onlySpace.shortcutModifiers = space.modifiers;
    spaces.spaces.push_back(std::move(onlySpace));
    writeSpaces(home, spaces);

    Workspace onlyWorkspace;
    onlyWorkspace.id = Uuid::random();
    onlyWorkspace.name = "Workspace";
    // Restoring it leaves the windows on screen as they are.
    onlyWorkspace.closeNonWorkspaceWindows = false;
    onlyWorkspace.shortcutKeyCode = workspace.keyCode;
    onlyWorkspace.shortcutModifiers = workspace.modifiers;
    {
        // The block ends this store's life before writeLayouts opens another on the same file, so
        // two are not open at once.
        UserDefaults store(settingsFileOf(home));
        write(store, WorkspaceService::userDefaultsKey, Json(std::vector<Workspace>{onlyWorkspace}));
        synchronize(store, home);
    }

    CustomLayoutTemplate onlyLayout;
    onlyLayout.id = Uuid::random();
    onlyLayout.name = "Layout";
    onlyLayout.templateDescription = "2 columns";
    // Two halves side by side, 0 to 0.5 and 0.5 to 1, at full height.
    onlyLayout.panes = {Rect{Point{0, 0}, Size{0.5, 1}}, Rect{Point{0.5, 0}, Size{0.5, 1}}};
    onlyLayout.shortcutKeyCode = layout.keyCode;
    onlyLayout.shortcutModifiers = layout.modifiers;
    writeLayouts(home, {onlyLayout});
}

void storeOnboardingDone(const std::filesystem::path& home) {
    UserDefaults store(settingsFileOf(home));
    // The flag goes into the same settings file as the workspaces and layouts, not the one for
    // spaces.
    store.setBool(settings_keys::hasCompletedOnboarding, true);
    synchronize(store, home);
}

}  // namespace quorvale::bench
