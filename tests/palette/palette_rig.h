// The command palette over real services on a simulated desktop: spaces, workspaces, layouts, snapping, and a host that records.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "customlayouts/custom_layout_store.h"
#include "customlayouts/layout_service.h"
#include "palette/command_palette.h"
#include "platform/sim/sim_hot_keys.h"
#include "shortcuts/shortcut_registry.h"
#include "spaces/space_manager.h"
#include "support/window_rig.h"
#include "ui/pipbloom/toast_manager.h"
#include "workspaces/workspace_service.h"

namespace quorvale::testing {

// Answers for the simulated desktop, except that an activation takes
// `activationDelay` to come through, or never does while `refuseActivation`
// holds: a window manager with focus-stealing prevention.
class SlowActivation final : public Applications {
public:
    // Both references are kept for the life of the object, so the desk and the wrapped
    // applications must outlive it; in the rig that holds because `window` is declared before
    // `applications`.
    SlowActivation(sim::SimDesktop& desk, Applications& inner) : desk_(desk), inner_(inner) {}
    // The queries pass straight through, so while an activation is pending or refused, the
    // frontmost application still reads as whatever the wrapped object reports.
    std::vector<RunningApplication> runningApplications() const override { return inner_.runningApplications(); }
    std::optional<RunningApplication> frontmostApplication() const override { return inner_.frontmostApplication(); }
    pid_t currentProcessId() const override { return inner_.currentProcessId(); }
    std::optional<InstalledApplication> installedApplication(const std::string& id) const override {
        return inner_.installedApplication(id);
    }
    std::optional<IconPixels> windowIcon(const std::string& id, int side) const override {
        return inner_.windowIcon(id, side);
    }
    // The result does not tell a caller whether the activation happened: a refused request and a
    // delayed one both answer true at once. Only with no delay does the answer of the wrapped
    // object come back.
    bool activate(pid_t pid) override {
        ++activations;
        if (refuseActivation) return true;
        if (activationDelay == Duration{}) return inner_.activate(pid);
        // The queued call holds `this`, so the wrapper must still exist when the desk runs it, and
        // its result is dropped. Refusal is tested at the time of the request, so setting
        // `refuseActivation` later does not stop a call already queued.
        desk_.at(activationDelay, [this, pid] { inner_.activate(pid); });
        return true;
    }
    bool hide(pid_t pid) override { return inner_.hide(pid); }
    bool unhide(pid_t pid) override { return inner_.unhide(pid); }
    bool terminate(pid_t pid) override { return inner_.terminate(pid); }

    Duration activationDelay{};
    bool refuseActivation = false;
    // Counts requests, not successes: two calls while activation is refused leave it at 2.
    int activations = 0;

private:
    sim::SimDesktop& desk_;
    Applications& inner_;
};

// A 1440 × 900 screen, this program's own entry, an editor with one window,
// and the services the palette lists, all empty; the editor was frontmost
// before the palette, and this program is frontmost now. The host's side
// is recorded: dismissals, settings, requests, restores.
struct PaletteRig {
    // The pid keeps test processes running side by side apart, and the counter keeps the rigs of
    // one process apart: process 4321 gets quorvale-palette-4321-0, then quorvale-palette-4321-1.
    // Pids are reused, so a folder left by an earlier run is cleared before the new one is made.
    static std::filesystem::path makeFolder() {
        static int counter = 0;
        auto path = std::filesystem::temp_directory_path() /
                    ("quorvale-palette-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        return path;
    }

    PaletteRig() {
        window.desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        // Inside the one screen but to the right of the editor's window, which spans x from 100 to
        // 600.
        window.desk.setMouseLocation(Point{700, 400});
        self = &window.desk.addApplication("com.quorvale.Quorvale", "Quorvale", ActivationPolicy::accessory);
        window.desk.setSelf(*self);
        editor = &window.desk.addApplication("org.example.Editor", "Editor");
        editorWindow = &editor->addWindow(Rect(100, 100, 500, 400));
        // The order makes the history: the editor comes first, so that this program, set second,
        // ends up in front.
        window.desk.setFrontmost(*editor);
        window.desk.setFrontmost(*self);

        // Stored before the space manager is built on these defaults, so the id is already there
        // at its construction and tests can name it through globalId().
        spaceDefaults.setString(SpaceManager::defaultSpaceFallbackUUIDKey, globalIdText);
        SpaceManagerOptions spaceOptions;
        spaceOptions.spacesFileURLOverride = folder / "spaces.json";
        // Captures the rig itself, as the restoration handler and the palette's callbacks do, so a
        // rig must stay where it was built; its destructor and unique_ptr members already rule out
        // copies and moves.
        spaceOptions.clearLayoutsOfSpace = [this](const Uuid& id) { layouts.clearSpace(id); };
        spaces = std::make_unique<SpaceManager>(spaceDefaults, notifications(), registry, scheduler(), toasts,
                                                log().service(), spaceOptions);
        WorkspaceServiceOptions workspaceOptions;
        workspaceOptions.backupFile = folder / "workspaces-backup.json";
        workspaces = std::make_unique<WorkspaceService>(&window.snapping, workspaceDefaults, notifications(), registry,
                                                        log().service(), workspaceOptions);
        // The two services are joined only here, since the workspace service did not exist when
        // the space manager was built.
        spaces->setWorkspaceService(workspaces.get());
        workspaces->setRestorationHandler(
            [this](Workspace workspace, bool automatic) { restores.emplace_back(std::move(workspace), automatic); });
        layoutService = std::make_unique<LayoutService>(window.desktop, layoutDefaults, window.layoutLock,
                                                        log().service(), LayoutService::Options{});
    }
    ~PaletteRig() {
        // The palette goes first, while the services it was given references to and the folder
        // still exist.
        palette.reset();
        std::error_code ignored;
        // The error_code form reports failure without throwing; an exception leaving a destructor
        // would end the test process.
        std::filesystem::remove_all(folder, ignored);
    }

    static constexpr const char* globalIdText = "0B5D9C3E-7A41-4F2B-8C6D-1E9F2A3B4C5D";
    // Dereferences the parse result unchecked, so the text above must stay a well-formed UUID.
    static Uuid globalId() { return *Uuid::parse(globalIdText); }

    sim::SimDesktop& desk() { return window.desk; }
    sim::SimScheduler& scheduler() { return window.desk.scheduler(); }
    NotificationCenter& notifications() { return window.desktop.notifications; }
    LogCapture& log() { return window.log; }
    void run() { scheduler().runUntilIdle(); }
    void advance(double seconds) { scheduler().advance(fromSeconds(seconds)); }

    // The services above, as a palette takes them.
    CommandPaletteServices services() {
        // Passes the SlowActivation wrapper, not the desktop's own applications, so that a test's
        // delay or refusal reaches the palette.
        return CommandPaletteServices{*spaces,          *workspaces,      layouts,         registry,
                                      applications,     notifications(),  scheduler(),     log().service(),
                                      &window.snapping, layoutService.get()};
    }

    // The palette as the host builds it, over the services above.
    CommandPalette& open() {
        // Stays empty when a test clears `previousIsEditor` before calling open(), which gives a
        // palette with no earlier application to return to.
        std::optional<RunningApplication> previous;
        if (previousIsEditor) previous = RunningApplication{editor->pid(), "org.example.Editor", "Editor",
                                                            ActivationPolicy::regular, false};
        // Where a callback closes the palette, it records first and resets last: the reset
        // destroys the palette that is calling, so nothing may follow it. The update and quit
        // callbacks only count and leave the palette open.
        CommandPaletteCallbacks callbacks{
            .onDismiss = [this] { ++dismissals; palette.reset(); },
            .onOpenSettings = [this] { ++settingsOpened; palette.reset(); },
            .onExternalAction = [this](PaletteExternalAction a) { requests.push_back(std::move(a)); palette.reset(); },
            .checkForUpdates = [this] { ++updateChecks; },
            .quit = [this] { ++quits; },
        };
        // If a palette is still open, the new one is fully built before the assignment destroys
        // the old one. The returned reference dies with the first callback that resets `palette`,
        // so check the pointer after an action that may close it.
        palette = std::make_unique<CommandPalette>(services(), previous, std::move(callbacks));
        return *palette;
    }

    // Stores `shortcut` for `name` and binds it as the program's shortcut
    // service does, so that the program holds it unless another program
    // does (hotKeys.holdElsewhere); a press does nothing here.
    void bind(const ShortcutName& name, const Shortcut& shortcut) {
        registry.setEnabled(true);
        registry.setShortcut(shortcut, name);
        registry.onKeyDown(name, [] {});
    }

    Workspace addWorkspace(const std::string& name, std::optional<Uuid> spaceId = std::nullopt) {
        Workspace w;
        w.id = Uuid::random();
        w.name = name;
        w.spaceId = spaceId;
        // The service gets its argument before the return, so the caller's copy carries the same
        // random id but does not follow later changes in the service.
        workspaces->addWorkspace(w);
        return w;
    }
    CustomLayoutTemplate addLayout(const std::string& name, const std::string& description = {},
                                   std::optional<Uuid> spaceId = std::nullopt) {
        CustomLayoutTemplate l;
        l.id = Uuid::random();
        l.name = name;
        l.templateDescription = description;
        // Two panes side by side in fractions, each half the width and the full height: the second
        // starts at 0.5, where the first ends.
        l.panes = {Rect(0, 0, 0.5, 1), Rect(0.5, 0, 0.5, 1)};
        l.spaceId = spaceId;
        // Works on a copy of the list and sets it back whole, then saves, so earlier layouts are
        // kept and the new one goes last.
        auto list = layouts.layouts.get();
        list.push_back(l);
        layouts.layouts.set(std::move(list));
        layouts.save();
        return l;
    }

    // Members are initialised in the order they are declared, before the constructor's body runs.
    // The folder leads because the layout store takes it, and `window` precedes everything that
    // uses its desk, log or notifications.
    std::filesystem::path folder = makeFolder();
    WindowRig window;
    sim::SimApplication* self = nullptr;
    sim::SimApplication* editor = nullptr;
    sim::SimWindow* editorWindow = nullptr;
    SlowActivation applications{window.desk, window.desktop.applications};
    bool previousIsEditor = true;

    // Separate defaults keep the services from reading each other's keys; only `layoutDefaults` is
    // shared, by the layout store and the layout service.
    UserDefaults spaceDefaults, workspaceDefaults, layoutDefaults, registryDefaults, toastDefaults;
    sim::SimHotKeys hotKeys;
    ShortcutRegistry registry{hotKeys, registryDefaults, notifications(), log().service()};
    pipbloom::ToastManager toasts{scheduler(), toastDefaults, log().service()};
    CustomLayoutStore layouts{layoutDefaults, registry, log().service(), folder};
    std::unique_ptr<SpaceManager> spaces;
    std::unique_ptr<WorkspaceService> workspaces;
    std::unique_ptr<LayoutService> layoutService;
    // Null until open() and again after a callback closes it, so a test can tell from the pointer
    // whether the palette is still up.
    std::unique_ptr<CommandPalette> palette;

    int dismissals = 0;
    int settingsOpened = 0;
    int updateChecks = 0;
    int quits = 0;
    std::vector<PaletteExternalAction> requests;
    // Each restoration asked for, in order of arrival, with the flag saying whether it was
    // automatic.
    std::vector<std::pair<Workspace, bool>> restores;
};

}  // namespace quorvale::testing
