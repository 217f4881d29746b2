// Workspace lists of a heavy user's size, and a program's settings holding one.
#include "heavy_workspaces.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/paths.h"
#include "platform/user_defaults.h"
#include "workspaces/workspace_service.h"

namespace quorvale::bench {

std::vector<Workspace> heavyWorkspaceList(int count) {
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
    for (int i = 0; i < count; ++i) {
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
        for (int k = 0; k < kHeavyWindowsPerWorkspace; ++k) {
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

void storeHeavyWorkspaceList(const std::filesystem::path& home, int count) {
    const AppPaths paths([&](const std::string& name) -> std::optional<std::string> {
        if (name == "HOME") return home.string();
        return std::nullopt;
    });
    UserDefaults store(paths.defaultsFile());
    // As the workspace service writes it.
    const std::string text = Json(heavyWorkspaceList(count)).dump(2, ' ', false, Json::error_handler_t::replace);
    store.setData(WorkspaceService::userDefaultsKey, UserDefaults::Data(text.begin(), text.end()));
    if (!store.synchronize()) throw std::runtime_error("cannot write " + paths.defaultsFile().string());
}

}  // namespace quorvale::bench
