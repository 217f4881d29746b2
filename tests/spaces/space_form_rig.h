// A space form over a real space manager, workspace service, layout store and registry, opened as its window opens one.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "bindings/shortcut_owners.h"
#include "customlayouts/custom_layout_store.h"
#include "spaces/space_form.h"
#include "spaces/space_rig.h"

namespace quorvale::testing {

// The services an add or edit window is opened over, with a workspace
// service attached, and a form that records its dismissals; closing it runs
// what the window manager runs after every close of that window. While
// `refuseWrites` holds, every write of the spaces file fails, as in a
// read-only folder.
struct SpaceFormRig {
    SpaceFormRig() {
        spaces.make(refusableOptions());
        spaces.attachWorkspaceService();
    }
    // The manager's options with the switch above.
    SpaceManagerOptions refusableOptions() {
        SpaceManagerOptions options;
        options.beforeRenameForTesting = [this](const std::filesystem::path&) {
            if (refuseWrites) throw std::runtime_error("read-only file system");
        };
        return options;
    }
    ~SpaceFormRig() { form.reset(); }

    SpaceManager& manager() { return *spaces.manager; }
    ShortcutRegistry& registry() { return spaces.registry; }
    sim::SimScheduler& scheduler() { return spaces.scheduler; }

    SpaceFormParts parts() {
        return SpaceFormParts{
            .spaces = manager(),
            .registry = registry(),
            .scheduler = scheduler(),
            .logger = spaces.log.service(),
            .findConflict = shortcutConflictLookup(registry(), manager(), layouts),
        };
    }

    SpaceForm& open(std::optional<WorkspaceSpace> existing = std::nullopt) {
        form = std::make_shared<SpaceForm>(parts(), std::move(existing));
        addWindow = !form->isEditSpace();
        cleanUp = form->cleanUpAfterClose();
        form->setDismiss([this] {
            ++dismissals;
            close();
        });
        return *form;
    }
    // The window closes, whichever way: the window manager empties the
    // add window's temporary name, then the form's clean-up runs.
    void close() {
        if (addWindow) registry().reset({ShortcutName::tempSpaceShortcut()});
        if (cleanUp) cleanUp();
    }

    // What the recorder does with a combination: stores it, then tells the form.
    void record(std::optional<Shortcut> shortcut) {
        form->recorder().recordingStarted();
        registry().setShortcut(shortcut, form->recorderName());
        form->recorder().recorded(shortcut);
    }

    // A stored space with `shortcut`, live in the registry as the shortcut
    // service would make it.
    WorkspaceSpace addSpace(const std::string& name, std::optional<Shortcut> shortcut = std::nullopt) {
        WorkspaceSpace space = manager().addSpace(name);
        if (shortcut) {
            space.shortcutKeyCode = static_cast<std::uint16_t>(shortcut->keyCode);
            space.shortcutModifiers = shortcut->modifiers();
            manager().updateSpace(space);
            registry().setShortcut(shortcut, ShortcutName::space(space.id));
        }
        return space;
    }
    std::optional<WorkspaceSpace> stored(const Uuid& id) {
        const WorkspaceSpace* space = manager().storedSpace(id);
        return space ? std::optional(*space) : std::nullopt;
    }
    std::optional<Shortcut> held(const ShortcutName& name) { return registry().getShortcut(name); }

    SpaceRig spaces;
    UserDefaults layoutDefaults;
    CustomLayoutStore layouts{layoutDefaults, spaces.registry, spaces.log.service(), spaces.folder};
    std::shared_ptr<SpaceForm> form;
    std::function<void()> cleanUp;
    bool addWindow = false;
    int dismissals = 0;
    bool refuseWrites = false;
};

}  // namespace quorvale::testing
