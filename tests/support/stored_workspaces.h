// Workspace lists of a heavy user's size, written into a settings store as the program itself writes them.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/json_codec.h"
#include "platform/user_defaults.h"
#include "workspaces/workspace.h"
#include "workspaces/workspace_service.h"

namespace quorvale::testing {

// `count` workspaces of ten windows each, with titles and deeplinks, as the
// workspace service encodes its list: about 6 kB of JSON a workspace.
inline std::string storedWorkspaceList(int count) {
    const Uuid display = Uuid::random();
    std::vector<Workspace> list;
    for (int i = 0; i < count; ++i) {
        Workspace w;
        w.id = Uuid::random();
        w.name = "Workspace " + std::to_string(i);
        w.appDeeplinks = std::map<std::string, std::string>{};
        for (int k = 0; k < 10; ++k) {
            WindowInfo window;
            window.frame = Rect{Point{0.1 * k, 0.05 * k}, Size{0.5, 0.75}};
            window.monitorID = display;
            window.appBundleIdentifier = "com.example.app" + std::to_string(k);
            window.zOrder = k;
            window.windowTitle = "Document " + std::to_string(i) + "-" + std::to_string(k) + " — Editor";
            w.windowInfos.push_back(window);
            (*w.appDeeplinks)[*window.appBundleIdentifier + "|0"] = "https://example.com/" + std::to_string(k);
        }
        list.push_back(std::move(w));
    }
    return Json(list).dump(2, ' ', false, Json::error_handler_t::replace);
}

// Stores such a list of `count` workspaces in the settings file `defaults`,
// beside what it already holds; true once it is on disk.
inline bool storeWorkspaceList(const std::filesystem::path& defaults, int count) {
    UserDefaults store(defaults);
    const std::string list = storedWorkspaceList(count);
    store.setData(WorkspaceService::userDefaultsKey, UserDefaults::Data(list.begin(), list.end()));
    return store.synchronize();
}

}  // namespace quorvale::testing
