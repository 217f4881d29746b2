// A builder form over real stores on a simulated desktop: layouts, spaces, workspaces, the registry, and what a window does around the form.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bindings/shortcut_owners.h"
#include "builder/layout_builder_form.h"
#include "customlayouts/custom_layout_store.h"
#include "platform/sim/sim_hot_keys.h"
#include "shortcuts/shortcut_registry.h"
#include "spaces/space_manager.h"
#include "support/scratch_folder.h"
#include "support/window_rig.h"
#include "ui/pipbloom/toast_manager.h"
#include "workspaces/workspace_service.h"

namespace quorvale::testing {

// The services a builder window is opened over, empty, and a form opened as
// the window opens one: it records its dismissals and registrations, and
// closing it runs the window's clean-up.
struct LayoutBuilderRig {
    static constexpr const char* globalIdText = "0B5D9C3E-7A41-4F2B-8C6D-1E9F2A3B4C5D";
    static Uuid globalId() { return *Uuid::parse(globalIdText); }

    // `layoutsWriteInBackground`: the layout store loads and writes on
    // background tasks of the desktop's scheduler, as the program's does;
    // its stored list (none) is in before the rig is used.
    explicit LayoutBuilderRig(bool layoutsWriteInBackground = false)
        : layouts(layoutDefaults, registry, log().service(), scratch.path(),
                  layoutsWriteInBackground ? &scheduler() : nullptr) {
        window.desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        spaceDefaults.setString(SpaceManager::defaultSpaceFallbackUUIDKey, globalIdText);
        SpaceManagerOptions spaceOptions;
        spaceOptions.spacesFileURLOverride = scratch.path() / "spaces.json";
        spaces = std::make_unique<SpaceManager>(spaceDefaults, notifications(), registry, scheduler(), toasts,
                                                log().service(), spaceOptions);
        WorkspaceServiceOptions workspaceOptions;
        workspaceOptions.backupFile = scratch.path() / "workspaces-backup.json";
        workspaces = std::make_unique<WorkspaceService>(&window.snapping, workspaceDefaults, notifications(), registry,
                                                        log().service(), workspaceOptions);
        spaces->setWorkspaceService(workspaces.get());
        if (layoutsWriteInBackground) scheduler().runUntilIdle();
    }
    ~LayoutBuilderRig() {
        form.reset();
        spaces.reset();
        workspaces.reset();
    }

    sim::SimScheduler& scheduler() { return window.desk.scheduler(); }
    NotificationCenter& notifications() { return window.desktop.notifications; }
    LogCapture& log() { return window.log; }
    void advance(double seconds) { scheduler().advance(fromSeconds(seconds)); }

    LayoutBuilderFormParts parts() {
        return LayoutBuilderFormParts{
            .store = layouts,
            .registry = registry,
            .registerLayoutShortcutImmediately = [this](const CustomLayoutTemplate& layout) {
                registered.push_back(layout);
            },
            .spaces = *spaces,
            .scheduler = scheduler(),
            .defaults = formDefaults,
            .logger = log().service(),
            .findConflict = shortcutConflictLookup(registry, *spaces, layouts),
        };
    }

    // A form as a builder window makes it; its dismissal closes the window.
    LayoutBuilderForm& open(std::optional<CustomLayoutTemplate> existing = std::nullopt) {
        form = std::make_shared<LayoutBuilderForm>(parts(), std::move(existing));
        cleanUp = form->cleanUpAfterClose();
        form->setDismiss([this] {
            ++dismissals;
            close();
        });
        return *form;
    }
    // The window closes, whichever way: the clean-up runs.
    void close() {
        if (cleanUp) cleanUp();
    }

    CustomLayoutTemplate addLayout(const std::string& name, std::optional<Uuid> spaceId = std::nullopt,
                                   std::optional<Shortcut> shortcut = std::nullopt) {
        CustomLayoutTemplate layout;
        layout.id = Uuid::random();
        layout.name = name;
        layout.panes = {Rect(0, 0, 0.5, 1), Rect(0.5, 0, 0.5, 1)};
        layout.spaceId = spaceId;
        if (shortcut) {
            layout.shortcutKeyCode = static_cast<std::uint16_t>(shortcut->keyCode);
            layout.shortcutModifiers = shortcut->modifiers();
            registry.setShortcut(shortcut, ShortcutName::layout(layout.id));
        }
        auto list = layouts.layouts.get();
        list.push_back(layout);
        layouts.layouts.set(std::move(list));
        layouts.save();
        return layout;
    }
    std::optional<CustomLayoutTemplate> stored(const Uuid& id) const {
        for (const auto& layout : layouts.layouts.get()) {
            if (layout.id == id) return layout;
        }
        return std::nullopt;
    }

    ScratchFolder scratch;
    WindowRig window;
    UserDefaults spaceDefaults, workspaceDefaults, registryDefaults, toastDefaults, formDefaults;
    // In a file, so that a test can make its writes fail.
    UserDefaults layoutDefaults{scratch.path() / "layouts.json"};
    sim::SimHotKeys hotKeys;
    ShortcutRegistry registry{hotKeys, registryDefaults, notifications(), log().service()};
    pipbloom::ToastManager toasts{scheduler(), toastDefaults, log().service()};
    CustomLayoutStore layouts;
    std::unique_ptr<SpaceManager> spaces;
    std::unique_ptr<WorkspaceService> workspaces;
    std::shared_ptr<LayoutBuilderForm> form;
    std::function<void()> cleanUp;
    std::vector<CustomLayoutTemplate> registered;
    int dismissals = 0;
};

}  // namespace quorvale::testing
