// The add-space and edit-space windows' form: name validation, the recorder's conflict check, saving, cancelling and what a close puts back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/published.h"
#include "shortcuts/name_recorder_fields.h"
#include "shortcuts/recorder_conflict_guard.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_conflicts.h"
#include "shortcuts/shortcut_name.h"
#include "spaces/workspace_space.h"

namespace quorvale {

class LoggingService;
class Scheduler;
class ShortcutRegistry;
class SpaceManager;

// What the form is built over. Every reference must outlive the form and
// the clean-up it hands out.
struct SpaceFormParts {
    // Every space read and written goes through it; it also makes a new
    // space active and shows its "Switched to …" notice.
    SpaceManager& spaces;
    ShortcutRegistry& registry;
    // The 0.35 s focus of the name field.
    Scheduler& scheduler;
    LoggingService& logger;
    // Who else uses a combination just recorded.
    ShortcutConflictLookup findConflict;
};

// The form of the "Add Space" window (no existing space) or of the "Edit
// Space" window. The window's controls write `name` directly; commands are
// the methods below. Nothing reaches the spaces before save().
//
// The recorder works on the registry name recorderName(): the temporary
// "temp_space_shortcut" when adding, the space's own "space_<ID>" when
// editing, and writes it itself before it reports to recorder(), which
// refuses a combination another item uses. What a recording left in the
// edited space's own name is put back from the stored space by the clean-up
// that runs after every close (see cleanUpAfterClose()), so it lasts only
// when saved; the window manager empties the temporary name after every
// close of the add window.
//
// Main thread only.
class SpaceForm {
public:
    // The form's logs go under this name; it is in no category of its own.
    static constexpr const char* serviceName = "SpaceFormView";
    static constexpr double nameFocusDelay = 0.35;
    static constexpr const char* nameHint =
        "Enter a name for your space and optionally assign a keyboard shortcut for quick switching.";
    static constexpr const char* nameEmpty = "Space name cannot be empty";
    static constexpr const char* nameTaken = "A space with this name already exists. Please choose a different name.";
    // Before the store's reason, when it refused the save.
    static constexpr const char* notSavedPrefix = "The space could not be saved: ";

    SpaceForm(SpaceFormParts parts, std::optional<WorkspaceSpace> existing);
    ~SpaceForm();
    SpaceForm(const SpaceForm&) = delete;
    SpaceForm& operator=(const SpaceForm&) = delete;

    // The name as typed. Every change takes a shown name error away.
    Published<std::string> name;
    // Set by a refused save until the next change of `name`.
    Published<std::optional<std::string>> nameError;
    // Who owns a combination the recorder just gave back, until the next
    // recording or save.
    Published<std::optional<std::string>> notice;
    // Moves each time the name field should take the keyboard focus.
    Published<std::uint64_t> nameFocusRequests{0};

    bool isEditSpace() const { return existing_.has_value(); }
    const SpaceFormParts& parts() const { return parts_; }

    // "Add Space" or "Edit Space": also the window's title.
    std::string windowTitle() const;
    // "Add" or "Save Changes".
    std::string saveTitle() const;
    // Any name but the empty text, blanks included: the save button and
    // Return follow it; save() says what is wrong with a blank one.
    bool canSave() const { return !name->empty(); }
    // The name error, else the recorder's notice, else the caption.
    NameRecorderHint hint() const;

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

    // The form came on screen: 0.35 s later the name field takes the focus.
    void cameOnScreen();

    // Whether the name, trimmed of white space and line breaks, is not
    // empty and, ignoring case, is no other space's name (the global
    // space's included; stored names as stored). Sets or clears the name
    // error; a refusal also sends the focus to the name field.
    bool validateName();
    // Validates the name, then stores the space and closes the window. A new
    // space gets the name as typed and the recorder's combination, in one
    // write, and becomes the active space. An edit is written over the space
    // as stored now, changing only its name and shortcut: a folder given to
    // it meanwhile stays; a space deleted meanwhile stays deleted. A save
    // the store refuses keeps the window open on the name and the recorded
    // combination, so that it can be tried again, and the name error says
    // why.
    void save();
    // Closes the window; the clean-up puts back what the recorder changed.
    void cancel();
    // Closes the window (the window dismissal). Set by the window.
    void setDismiss(std::function<void()> dismiss) { dismiss_ = std::move(dismiss); }

    // What runs after every close of the window, however it closed: the
    // edited space's own registry name gets the stored space's combination
    // back (none when it has none or is gone). Nothing for the add window,
    // whose temporary name the window manager empties. It holds no
    // reference to the form, which may be gone by then.
    std::function<void()> cleanUpAfterClose() const;

private:
    void saveNewSpace();
    void saveEditedSpace();
    // Runs `stored` once the store holds the change; refused, the window
    // stays and says why.
    void whenStored(std::function<void()> stored);
    void refuseName(std::string error);
    void requestNameFocus();
    void dismiss();
    RecorderConflictGuardParts recorderParts();
    // The recorder's lines, in the category of shortcuts.
    void logRecording(const std::optional<Shortcut>& shortcut, const std::optional<ShortcutConflict>& conflict) const;
    void logShortcutLine(const std::string& line, bool warning = false) const;

    SpaceFormParts parts_;
    std::optional<WorkspaceSpace> existing_;
    RecorderConflictGuard recorder_;
    std::function<void()> dismiss_;
    // A save waits for the spaces to load before it is told its outcome.
    bool savePending_ = false;
    Subscription nameChanges_;
    // The delayed focus holds this weakly and does nothing once the form is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quorvale
