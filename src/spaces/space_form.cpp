// The space form's rules: texts, name validation, the recorder's conflict check, saving both windows and the clean-up after a close.
#include "spaces/space_form.h"

#include <utility>

#include "logging/logging_service.h"
#include "platform/scheduler.h"
#include "platform/text.h"
#include "shortcuts/shortcut_registry.h"
#include "shortcuts/shortcut_stores.h"
#include "spaces/space_manager.h"

namespace quorvale {

namespace {

// The recorder's log lines differ by window only in a word or two.
struct RecorderLines {
    const char* called;
    const char* cleared;
    const char* recorded;
    // Starts with the quote that closes the conflicting name, which logRecording() opens: a name
    // of Work gives "'Work', resetting shortcut".
    const char* conflictEnd;
};

constexpr RecorderLines addLines{
    "🎹 MODE SHORTCUT CHANGE: Save space onChange callback triggered",
    "🎹 MODE SHORTCUT CHANGE: Save space - shortcut cleared",
    "🎹 MODE SHORTCUT CHANGE: Save space - new shortcut recorded: ",
    "', resetting temporary shortcut",
};

constexpr RecorderLines editLines{
    "🎹 MODE SHORTCUT CHANGE: Edit space onChange callback triggered",
    "🎹 MODE SHORTCUT CHANGE: Edit space - shortcut cleared",
    "🎹 MODE SHORTCUT CHANGE: Edit space - new shortcut recorded: ",
    "', resetting shortcut",
};

}  // namespace

// The order matters: `name` must be read from `existing` before that is moved away, and
// recorderParts() uses both parts_ and existing_, so the recorder has to be initialised after
// them.
SpaceForm::SpaceForm(SpaceFormParts parts, std::optional<WorkspaceSpace> existing)
    : name(existing ? existing->name : std::string()),
      parts_(std::move(parts)),
      existing_(std::move(existing)),
      recorder_(recorderParts()) {
    nameChanges_ = name.subscribe([this](const std::string&) {
        // Editing the name withdraws an earlier refusal; the check avoids publishing when there is
        // no error to clear.
        if (nameError->has_value()) nameError.set(std::nullopt);
    });
}

SpaceForm::~SpaceForm() = default;

std::string SpaceForm::windowTitle() const { return existing_ ? "Edit Space" : "Add Space"; }

std::string SpaceForm::saveTitle() const { return existing_ ? "Save Changes" : "Add"; }

NameRecorderHint SpaceForm::hint() const { return nameRecorderHint(*nameError, *notice, nameHint); }

// An edited space records straight under its own shortcut name and is excluded from the conflict
// search, so it cannot clash with itself. A new space has no stored id yet and records under the
// temporary name.
RecorderConflictGuardParts SpaceForm::recorderParts() {
    ShortcutConflictQuery query;
    if (existing_) query.excludeSpaceId = existing_->id;
    return RecorderConflictGuardParts{
        .registry = parts_.registry,
        .name = existing_ ? ShortcutName::space(existing_->id) : ShortcutName::tempSpaceShortcut(),
        .findConflict = parts_.findConflict,
        .query = query,
        .showNotice = [this](std::optional<std::string> text) { notice.set(std::move(text)); },
        .checked = [this](const std::optional<Shortcut>& shortcut,
                          const std::optional<ShortcutConflict>& conflict) { logRecording(shortcut, conflict); },
    };
}

void SpaceForm::logRecording(const std::optional<Shortcut>& shortcut,
                             const std::optional<ShortcutConflict>& conflict) const {
    const RecorderLines& lines = existing_ ? editLines : addLines;
    logShortcutLine(lines.called);
    if (!shortcut) {
        logShortcutLine(lines.cleared);
        return;
    }
    const KeyCombination candidate = ShortcutConverter::toRegistryShortcut(*shortcut);
    // A combination without a display string is logged as empty text.
    logShortcutLine(lines.recorded + ShortcutConverter::displayString(candidate).value_or(std::string()));
    if (!conflict) return;
    logShortcutLine("🎹 MODE SHORTCUT CONFLICT: Shortcut conflicts with " + conflict->kind + " '" + conflict->name +
                        lines.conflictEnd,
                    true);
}

void SpaceForm::cameOnScreen() {
    // The form may be gone before the delay ends, so the task holds a weak token and does nothing
    // once that has expired.
    std::weak_ptr<int> alive = alive_;
    parts_.scheduler.postAfter(fromSeconds(nameFocusDelay), [this, alive] {
        if (alive.lock()) requestNameFocus();
    });
}

// Compares names trimmed and in lower case, so " Work " clashes with "work". A refusal publishes
// the error and asks for focus; success clears the error.
bool SpaceForm::validateName() {
    const std::string wanted = text::trimmed(*name);
    if (wanted.empty()) {
        refuseName(nameEmpty);
        return false;
    }
    const std::string wantedLower = text::lowercased(wanted);
    // Empty for a new space, which makes the id test below true for each space; when editing, the
    // space's own name does not count as a clash.
    const std::optional<Uuid> excluded = existing_ ? std::optional<Uuid>(existing_->id) : std::nullopt;
    const auto clashes = [&](const WorkspaceSpace& space) {
        return space.id != excluded && text::lowercased(space.name) == wantedLower;
    };
    // The fallback space is checked explicitly, so its name is refused as well.
    bool taken = clashes(parts_.spaces.defaultFallbackSpace());
    for (const WorkspaceSpace& space : parts_.spaces.storedSpaces()) taken = taken || clashes(space);
    if (taken) {
        refuseName(nameTaken);
        return false;
    }
    nameError.set(std::nullopt);
    return true;
}

void SpaceForm::refuseName(std::string error) {
    nameError.set(std::move(error));
    requestNameFocus();
}

void SpaceForm::save() {
    // One save at a time: a second press while the first waits would store
    // the space twice.
    if (savePending_) return;
    parts_.logger.debug("Save button pressed", serviceName);
    notice.set(std::nullopt);
    // A refused name returns before savePending_ is set, so the user can correct it and save
    // again.
    if (!validateName()) return;
    if (existing_) {
        saveEditedSpace();
    } else {
        saveNewSpace();
    }
}

void SpaceForm::saveNewSpace() {
    WorkspaceSpace added;
    added.id = Uuid::random();
    // Stored as typed: the check above only compares the trimmed name.
    added.name = *name;
    const ShortcutName& temporary = ShortcutName::tempSpaceShortcut();
    const std::optional<Shortcut> recorded = parts_.registry.getShortcut(temporary);
    setShortcutFields(added, recorded);
    // Name and combination in one write: a space stored without the
    // combination it was added with would refuse its own name at the retry.
    parts_.spaces.insertSpaceIfMissing(added);
    // Runs only once the space is stored. After a failure the temporary shortcut is still in the
    // registry for another try, and the active space is unchanged.
    whenStored([this, id = added.id, recorded] {
        if (recorded) parts_.registry.reset({ShortcutName::tempSpaceShortcut()});
        parts_.spaces.setActiveSpace(id);
    });
}

void SpaceForm::saveEditedSpace() {
    // Null if the space has been removed since the window opened; the form then closes without
    // storing anything.
    const WorkspaceSpace* stored = parts_.spaces.storedSpace(existing_->id);
    if (!stored) {
        parts_.logger.warning("Space " + existing_->name + " was deleted while being edited", serviceName);
        dismiss();
        return;
    }
    // The stored record, not the copy the window opened with: whatever
    // changed elsewhere meanwhile (a folder, say) stays.
    WorkspaceSpace edited = *stored;
    edited.name = *name;
    setShortcutFields(edited, parts_.registry.getShortcut(recorderName()));
    parts_.spaces.updateSpace(std::move(edited));
    // Nothing extra to do on success, but the wait still guards against a second save, reports
    // failures and closes the form.
    whenStored([] {});
}

void SpaceForm::whenStored(std::function<void()> stored) {
    // Set before the wait begins, so that a callback run at once would still leave the flag
    // cleared.
    savePending_ = true;
    parts_.spaces.whenSaved([this, alive = std::weak_ptr<int>(alive_),
                             stored = std::move(stored)](const std::optional<std::string>& failure) {
        if (alive.expired()) return;
        // Cleared on failure too, otherwise save() would ignore each later press.
        savePending_ = false;
        if (failure) {
            parts_.logger.error("Space '" + *name + "' was not stored", serviceName);
            return refuseName(notSavedPrefix + *failure);
        }
        stored();
        // Last, since closing may destroy the form, and `stored` uses its members.
        dismiss();
    });
}

void SpaceForm::cancel() {
    parts_.logger.debug("Cancel button pressed", serviceName);
    dismiss();
}

// A counter instead of a flag: going from 3 to 4 is a change even when focus was already requested
// before.
void SpaceForm::requestNameFocus() { nameFocusRequests.set(*nameFocusRequests + 1); }

void SpaceForm::dismiss() {
    if (dismiss_) dismiss_();
}

void SpaceForm::logShortcutLine(const std::string& line, bool warning) const {
    if (warning) {
        parts_.logger.warning(line, serviceName, shortcutsLogCategory());
    } else {
        parts_.logger.debug(line, serviceName, shortcutsLogCategory());
    }
}

// Gives an empty function for a new space, so callers must test it before calling. The other one
// captures the id by value and not the form, so it can run after the form is gone, while the
// registry and space manager must still exist. It sets the registry back to the stored shortcut,
// which undoes a recording that was cancelled.
std::function<void()> SpaceForm::cleanUpAfterClose() const {
    if (!existing_) return {};
    return [&registry = parts_.registry, &spaces = parts_.spaces, id = existing_->id] {
        setShortcutIfChanged(registry, spaces.storedShortcut(id), ShortcutName::space(id));
    };
}

}  // namespace quorvale
