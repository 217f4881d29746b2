// The save and edit windows' presenters over real workspace, space and shortcut services, a simulated desktop, and captures the test sets.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bindings/shortcut_owners.h"
#include "customlayouts/custom_layout_store.h"
#include "deeplinks/app_deeplink_profile.h"
#include "displays/window_layout_manager.h"
#include "editor/workspace_editor.h"
#include "platform/application_catalogue.h"
#include "platform/sim/sim_desktop.h"
#include "spaces/space_rig.h"

namespace quorvale::testing {

// Combinations nothing else in the rig uses.
inline const Shortcut editorKeyJ{38, kControlOption | modifier::shift};  // Ctrl+Alt+Shift+J
inline const Shortcut editorKeyK{40, kControlOption | modifier::shift};  // Ctrl+Alt+Shift+K
inline const Shortcut editorKeyL{37, kControlOption | modifier::shift};  // Ctrl+Alt+Shift+L

// A window record as capture makes it: `index` among its application's
// windows, a frame as fractions of its display.
inline WindowInfo editorWindow(std::optional<std::string> bundleID, std::int64_t index = 0,
                               Rect frame = Rect(0.1, 0.1, 0.4, 0.4)) {
    WindowInfo window;
    window.appBundleIdentifier = std::move(bundleID);
    window.windowIndex = index;
    window.frame = frame;
    return window;
}

// Two side-by-side displays, three installed applications, the space
// rig's services with a workspace service, and an editor whose window
// closes as the program's does: dismissing it takes it off screen, then
// the close clean-up runs, then the dismissal's completion.
struct EditorRig {
    static constexpr const char* ownID = "org.quorvale.Quorvale";

    // `workspacesInFile`: the workspace list is written in the background to
    // a file whose writes can fail (SpaceRig::storeWorkspacesInFile).
    explicit EditorRig(bool workspacesInFile = false) {
        if (workspacesInFile) spaces.storeWorkspacesInFile();
        desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        desk.addScreen(Rect(1440, 0, 1920, 1080), std::nullopt, 2.0);
        desk.installApplication({"org.example.Notes", "Notes", "", "", {}});
        desk.installApplication({"org.example.Browser", "Browser", "", "", {}});
        desk.installApplication({"org.example.Editor", "Editor", "", "", {}});
        spaces.make();
        spaces.attachWorkspaceService();
    }
    ~EditorRig() { editor.reset(); }

    WorkspaceEditorParts parts() {
        return WorkspaceEditorParts{
            .workspaces = service(),
            .spaces = *spaces.manager,
            .registry = registry(),
            .findConflict = shortcutConflictLookup(registry(), *spaces.manager, layouts),
            .registerShortcutImmediately =
                [this](const Workspace& w) {
                    registered.push_back(w);
                    tempAtRegistration.push_back(registry().getShortcut(ShortcutName::tempWorkspaceShortcut()));
                },
            .captureWindows = [this] { return onScreen; },
            .captureDisplayArrangement =
                [this] {
                    ++arrangementCaptures;
                    return layout.captureCurrentDisplayArrangement();
                },
            .hasCriticalDisplayChanges = [this](const Workspace&) { return criticalDisplayChange; },
            .screens = desk,
            .layoutManager = layout,
            .catalogue = catalogue,
            .classes = classes,
            .toasts = spaces.toasts,
            .notifications = spaces.notifications,
            .defaults = tipDefaults,
            .scheduler = scheduler(),
            .logger = spaces.log.service(),
            .ownBundleID = std::string(ownID),
        };
    }

    // The save window over `captured`, on screen.
    WorkspaceEditor& openSave(std::vector<WindowInfo> captured, bool closeOthers = false) {
        return show(std::make_unique<WorkspaceEditor>(parts(), std::move(captured), closeOthers));
    }
    // The edit window of `workspace`, on screen.
    WorkspaceEditor& openEdit(Workspace workspace) {
        return show(std::make_unique<WorkspaceEditor>(parts(), std::move(workspace)));
    }
    WorkspaceEditor& show(std::unique_ptr<WorkspaceEditor> made) {
        editor = std::move(made);
        cleanUp = editor->cleanUpAfterClose();
        editor->setDismiss([this](std::function<void()> completion) {
            ++dismissals;
            close();
            completion();
        });
        editor->cameOnScreen();
        return *editor;
    }
    // The window closes, however: it leaves the screen, then the clean-up runs.
    void close() {
        editor->leftScreen();
        if (cleanUp) std::exchange(cleanUp, {})();
    }
    WorkspaceForm& form() { return editor->form(); }

    // What the recorder does with a combination: stores it, then tells the form.
    void record(std::optional<Shortcut> shortcut) {
        form().recorder().recordingStarted();
        registry().setShortcut(shortcut, form().recorderName());
        form().recorder().recorded(shortcut);
    }

    // A stored workspace with `shortcut` in its record and, live, in the registry.
    Workspace addWorkspace(const std::string& name, std::optional<Uuid> spaceId = std::nullopt,
                           std::optional<Shortcut> shortcut = std::nullopt,
                           std::vector<WindowInfo> windows = {editorWindow("org.example.Notes")},
                           std::optional<std::map<std::string, std::string>> deeplinks = std::nullopt) {
        Workspace workspace;
        workspace.appDeeplinks = std::move(deeplinks);
        workspace.id = Uuid::random();
        workspace.name = name;
        workspace.spaceId = spaceId;
        workspace.windowInfos = std::move(windows);
        if (shortcut) {
            setShortcutFields(workspace, shortcut);
            registry().setShortcut(shortcut, ShortcutName::workspace(*workspace.id));
        }
        service().addWorkspace(workspace);
        return workspace;
    }
    std::optional<Workspace> stored(const std::optional<Uuid>& id) {
        for (const Workspace& w : service().workspaces.get()) {
            if (w.id == id) return w;
        }
        return std::nullopt;
    }
    std::optional<Shortcut> held(const ShortcutName& name) { return registry().getShortcut(name); }
    // Whether the name's hot key is grabbed now.
    bool live(const ShortcutName& name) { return registry().heldShortcut(name).has_value(); }
    // Gives the name a handler, as the shortcut service binds workspaces.
    void bind(const ShortcutName& name) { registry().onKeyDown(name, [] {}); }

    std::vector<std::string> appNames() {
        std::vector<std::string> names;
        for (const auto& item : *form().appItems) names.push_back(appName(item->windowInfo, catalogue));
        return names;
    }
    std::vector<std::string> toastMessages() const { return spaces.toastMessages(); }

    WorkspaceService& service() { return *spaces.workspaceService; }
    ShortcutRegistry& registry() { return spaces.registry; }
    sim::SimScheduler& scheduler() { return spaces.scheduler; }
    LogCapture& log() { return spaces.log; }

    SpaceRig spaces;
    sim::SimDesktop desk;
    WindowLayoutManager layout{desk, spaces.log.service(), &desk.scheduler()};
    ApplicationCatalogue catalogue{desk};
    KnownApplicationClasses classes;
    UserDefaults layoutDefaults;
    CustomLayoutStore layouts{layoutDefaults, spaces.registry, spaces.log.service(), spaces.folder};
    UserDefaults tipDefaults;

    std::vector<WindowInfo> onScreen;
    bool criticalDisplayChange = false;
    int arrangementCaptures = 0;
    std::vector<Workspace> registered;
    std::vector<std::optional<Shortcut>> tempAtRegistration;

    std::unique_ptr<WorkspaceEditor> editor;
    std::function<void()> cleanUp;
    int dismissals = 0;
};

}  // namespace quorvale::testing
