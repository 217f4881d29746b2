// The layout builder window's form: its state, the rules of its sections, saving, cancelling and what a close puts back.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bindings/shortcut_owners.h"
#include "builder/builder_pane.h"
#include "layouts/layout_template.h"
#include "platform/published.h"
#include "platform/uuid.h"
#include "shortcuts/name_recorder_fields.h"
#include "shortcuts/recorder_conflict_guard.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_name.h"

namespace quorvale {

class CustomLayoutStore;
class LoggingService;
class Scheduler;
class ShortcutRegistry;
class SpaceManager;
class UserDefaults;

// What the form is built over. Every reference must outlive the form and
// the clean-up it hands out.
struct LayoutBuilderFormParts {
    CustomLayoutStore& store;
    ShortcutRegistry& registry;
    // Makes a just-saved layout's shortcut live (the shortcut service's
    // registerLayoutShortcutImmediately).
    std::function<void(const CustomLayoutTemplate&)> registerLayoutShortcutImmediately;
    // The spaces listed in the picker; its workspace service tells the
    // active space.
    SpaceManager& spaces;
    // The 0.35 s focus of the name field.
    Scheduler& scheduler;
    // Where the usage tip's dismissal is kept.
    UserDefaults& defaults;
    LoggingService& logger;
    // Who else uses a combination just recorded.
    ShortcutConflictLookup findConflict;
};

// One entry of the space picker; none is the global space.
struct BuilderSpaceItem {
    std::optional<Uuid> id;
    std::string name;

    friend bool operator==(const BuilderSpaceItem&, const BuilderSpaceItem&) = default;
};

// The form of a builder window for a new layout (no existing layout) or for
// editing one. Its state is published for the window's controls and the
// canvas, which write it directly (the canvas through `panes`); commands are
// the methods below. Nothing reaches the store before saveLayout().
//
// The recorder works on the registry name recorderName(): the temporary
// name of a new layout, the layout's own name when editing; it reports to
// recorder(), which refuses a combination another item uses. Whatever the
// recorder did is put back by the clean-up (see cleanUpAfterClose()), which
// the window runs after every close: so a recording only lasts when saved.
//
// Main thread only.
class LayoutBuilderForm {
public:
    static constexpr const char* serviceName = "LayoutBuilder";
    static constexpr std::size_t maximumPanesForAdding = 6;
    static constexpr double nameFocusDelay = 0.35;
    static constexpr const char* nameHint = "Name this layout and optionally assign a keyboard shortcut.";
    static constexpr const char* nameTakenInSpace =
        "A layout with this name already exists in this space or the global space.";
    static constexpr const char* nameTaken = "A layout with this name already exists.";
    static constexpr const char* layoutDeleted = "This layout was deleted while you edited it; nothing was saved.";
    static constexpr const char* panesInvalid = "A pane has an invalid position or size; nothing was saved.";
    // Followed by the store's reason.
    static constexpr const char* saveFailedPrefix = "The layout could not be saved: ";

    LayoutBuilderForm(LayoutBuilderFormParts parts, std::optional<CustomLayoutTemplate> existing);
    ~LayoutBuilderForm();
    LayoutBuilderForm(const LayoutBuilderForm&) = delete;
    LayoutBuilderForm& operator=(const LayoutBuilderForm&) = delete;

    // The form's state. Every change of `name` takes a shown name error away.
    Published<std::string> name;
    Published<BuilderPanes> panes;
    // None: the global space.
    Published<std::optional<Uuid>> selectedSpaceId;
    Published<bool> applyToAllDisplays{false};
    // Set by a refused save until the next change of `name`.
    Published<std::optional<std::string>> nameError;
    // A refusal that is not about the name (a clashing shortcut, a layout
    // gone from the store, unusable panes, a failed save), until the next
    // recording or save.
    Published<std::optional<std::string>> notice;
    // Moves each time the name field should take the keyboard focus.
    Published<std::uint64_t> nameFocusRequests{0};

    const std::optional<CustomLayoutTemplate>& existing() const { return existing_; }
    const LayoutBuilderFormParts& parts() const { return parts_; }

    // "New Layout" or "Edit Layout": also the window's title.
    std::string windowTitle() const;
    // "Save Layout" or "Save Changes".
    std::string saveTitle() const;
    // The name holds something besides spaces and tabs; the save button and
    // Return follow it, nothing else.
    bool isNameValid() const;
    NameRecorderHint hint() const;

    bool canAddPane() const { return panes->size() < maximumPanesForAdding; }
    // Appends a pane at (0.2, 0.2, 0.4, 0.6), while fewer than six.
    void addPane();
    // "1 pane", "0 panes", "2 panes".
    std::string paneCountText() const;

    // "Global" first, then the stored spaces in their stored order.
    std::vector<BuilderSpaceItem> spaceItems() const;

    // The recorder's registry name.
    const ShortcutName& recorderName() const { return recorder_.name(); }
    // What the recorder reports to. A combination that another item uses is
    // taken back at once, the name gets what it held before this recording,
    // and `notice` says who has it.
    RecorderConflictGuard& recorder() { return recorder_; }
    // The name, its hint's sources, the focus requests and the recorder, for
    // the window's opening section.
    NameRecorderFields nameRecorderFields() {
        return {name, nameError, notice, nameHint, nameFocusRequests, recorder_};
    }

    // The form came on screen: a new layout goes to the active space, and
    // 0.35 s later the name field takes the focus.
    void cameOnScreen();

    // Checks and stores the layout, makes its shortcut live, then closes
    // the window; a refusal or a failed save keeps it open, with everything
    // it holds, and says why. An edit is written over the record as stored
    // now, changing only what the form edits (name, panes, space, the
    // switch and the shortcut): whatever changed elsewhere meanwhile (a
    // folder, say) stays.
    void saveLayout();
    // Closes the window; the clean-up puts the recorder's name back.
    void cancel();
    // Closes the window (the window dismissal). Set by the window.
    void setDismiss(std::function<void()> dismiss) { dismiss_ = std::move(dismiss); }

    // What runs after every close of the window, however it closed: a new
    // layout's temporary name is emptied; an edited layout's name gets the
    // stored record's combination back (none when it is gone). It holds no
    // reference to the form, which may be gone by then.
    std::function<void()> cleanUpAfterClose() const;

    // Whether every frame can be stored: finite. A pane without width or
    // height is stored as it is: the canvas never makes one, and refusing
    // it would leave a layout stored with one impossible to edit.
    static bool panesAreUsable(const BuilderPanes& panes);

private:
    RecorderConflictGuardParts recorderParts();
    void requestNameFocus();
    void dismiss();
    // Once the store tells how the save just asked ended: `stored`, then
    // the window closes; or `failed` with the reason, which the notice says.
    void whenStored(std::function<void()> stored, std::function<void(const std::string&)> failed);

    LayoutBuilderFormParts parts_;
    std::optional<CustomLayoutTemplate> existing_;
    RecorderConflictGuard recorder_;
    std::function<void()> dismiss_;
    Subscription nameChanges_;
    // A save waits for the store's answer.
    bool savePending_ = false;
    // The delayed focus and the store's answer hold this weakly and do
    // nothing once the form is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quorvale
