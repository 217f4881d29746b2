// The General page's presenter over in-memory defaults, simulated hot keys and an autostart folder of its own.
#pragma once

#include <any>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "layouts/layout_lock_manager.h"
#include "layouts/learned_min_size_store.h"
#include "platform/sim/sim_hot_keys.h"
#include "settings/general/general_settings.h"
#include "shell/login_item_manager.h"
#include "shortcuts/shortcut_registry.h"
#include "themes/theme_rig.h"
#include "ui/pipbloom/toast_manager.h"

namespace quorvale::testing {

// Layout Lock as the page sees it: only whether it was told to stop.
class StopCountingLock final : public LayoutLockManager {
public:
    void stop() override { ++stops; }
    int stops = 0;
};

// One announcement as an observer saw it, with what the defaults held for
// `key` at that moment.
struct Heard {
    std::string name;
    std::any object;
    std::optional<Json> storedThen;
};

// Every service the page writes to, built on the theme rig's defaults,
// centre and scheduler; `page()` makes the presenter.
struct GeneralSettingsRig : ThemeRig {
    GeneralSettingsRig() {
        make();
        scheduler.runUntilIdle();
    }

    GeneralSettings& page() {
        if (!presenter) {
            presenter = std::make_unique<GeneralSettings>(GeneralSettingsParts{
                defaults, notifications, log.service(), registry, toasts, layoutLock, learnedSizes, *manager,
                loginItems, [this] { ++statusItemRefreshes; }});
        }
        return *presenter;
    }

    // Records each post of `name`, with the value stored under `key` then.
    void listen(const std::string& name, const std::string& key = {}) {
        tokens.push_back(notifications.addObserver(name, [this, key](const Notification& n) {
            heard.push_back({n.name, n.object, key.empty() ? std::nullopt : defaults.object(key)});
        }));
    }
    std::vector<std::string> heardNames() const {
        std::vector<std::string> names;
        for (const auto& h : heard) names.push_back(h.name);
        return names;
    }

    std::filesystem::path autostartEntry = folder / "autostart" / LoginItemManager::entryFileName;
    sim::SimHotKeys hotKeys;
    ShortcutRegistry registry{hotKeys, defaults, notifications, log.service()};
    pipbloom::ToastManager toasts{scheduler, defaults, log.service()};
    StopCountingLock layoutLock;
    LearnedMinSizeStore learnedSizes{defaults, log.service()};
    LoginItemManager loginItems{autostartEntry, "/usr/bin/quorvale", log.service()};
    int statusItemRefreshes = 0;
    std::vector<ObserverToken> tokens;
    std::vector<Heard> heard;
    std::unique_ptr<GeneralSettings> presenter;
};

}  // namespace quorvale::testing
