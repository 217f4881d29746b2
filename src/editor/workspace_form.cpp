// The workspace form's rules: name checks, spaces, selection and its log lines, the preview's selection, the recorder's check and the hot keys held back while the form shows.
#include "editor/workspace_form.h"

#include <algorithm>
#include <set>
#include <utility>

#include "deeplinks/deeplink_entries.h"
#include "editor/deeplink_field.h"
#include "logging/logging_service.h"
#include "platform/scheduler.h"
#include "platform/text.h"
#include "shortcuts/shortcut_registry.h"
#include "shortcuts/shortcut_stores.h"
#include "spaces/space_manager.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

// Holds the rules behind the workspace form, both for a new workspace and for an edit of an
// existing one. User actions change observable values such as the name, the selection flags and
// the selected count, and later checks read those values back. A save press waits for the
// workspace list to load, then passes the name and deeplink checks before the host's save callback
// runs. The recorder asks the form for conflicts in a target space. While the form is shown, it
// holds back other spaces' shortcuts in the registry and releases each one it held, at the latest
// on destruction.
const LoggingService::LogCategory& formUserInterfaceCategory() { return LoggingService::categoryNamed("userInterface"); }

}  // namespace

// The name and space are read from `existing` before it is moved into existing_, and
// recorderParts() reads parts_ and existing_. Members are initialised in the order the class
// declares them, whatever this list says, so the declarations have to keep this order.
WorkspaceForm::WorkspaceForm(WorkspaceEditorParts parts, std::optional<Workspace> existing)
    : name(existing ? existing->name : std::string()),
      selectedSpaceId(existing ? existing->spaceId : std::nullopt),
      parts_(std::move(parts)),
      existing_(std::move(existing)),
      recorder_(recorderParts()) {
    // An error under the name lasts only until the name next changes. The check avoids setting an
    // error that is already empty.
    nameChanges_ = name.subscribe([this](const std::string&) {
        if (nameError->has_value()) nameError.set(std::nullopt);
    });
}

// Releases whatever is still held back. If an earlier restore already emptied the list, this does
// nothing.
WorkspaceForm::~WorkspaceForm() { restoreClearedShortcuts(); }

AppSelectionContext WorkspaceForm::itemContext() const {
    return AppSelectionContext{parts_.catalogue, parts_.screens, parts_.layoutManager, parts_.ownBundleID};
}

std::string WorkspaceForm::saveTitle() const { return existing_ ? "Save Changes" : "Save Workspace"; }

NameRecorderHint WorkspaceForm::hint() const { return nameRecorderHint(*nameError, *notice, nameCaption); }

NameRecorderFields WorkspaceForm::nameRecorderFields() {
    return {name, nameError, notice, nameCaption, nameFocusRequests, recorder_};
}

// An edit whose record has no id counts as false, like a new workspace, and so records under the
// temporary name.
bool WorkspaceForm::recordsOwnName() const { return existing_ && existing_->id; }

// The registry name is settled once, when the recorder is built, while the target space is looked
// up at each check. The callbacks capture `this`, so they must not run after the form is gone.
RecorderConflictGuardParts WorkspaceForm::recorderParts() {
    return RecorderConflictGuardParts{
        .registry = parts_.registry,
        .name = recordsOwnName() ? ShortcutName::workspace(*existing_->id) : ShortcutName::tempWorkspaceShortcut(),
        // The target space of a new workspace is the one chosen at the
        // moment of recording, so the query is made at each check.
        .findConflict = [this](const KeyCombination& candidate,
                               const ShortcutConflictQuery&) { return findConflict(candidate, recordingTargetSpace()); },
        .query = {},
        .showNotice = [this](std::optional<std::string> text) { notice.set(std::move(text)); },
        // An edit's refused combination gives way to the stored record's,
        // not to whatever the name held when this window opened. None (what
        // the name held when the recording started) for the temporary name.
        .workingShortcut = recordsOwnName()
                               ? std::function<std::optional<Shortcut>()>(
                                     [this] { return parts_.workspaces.storedShortcut(existing_->id); })
                               : nullptr,
        .checked = [this](const std::optional<Shortcut>& shortcut,
                          const std::optional<ShortcutConflict>& conflict) { logRecording(shortcut, conflict); },
    };
}

// Ignores the edited workspace's own entry, so recording the combination it already has is no
// clash with itself. Global workspaces are included whatever the target space.
std::optional<ShortcutConflict> WorkspaceForm::findConflict(const KeyCombination& candidate,
                                                            const std::optional<Uuid>& targetSpace) const {
    ShortcutConflictQuery query;
    if (existing_) query.excludeWorkspaceId = existing_->id;
    query.workspaceSpaceId = targetSpace;
    query.includeGlobalWorkspaces = true;
    // With no lookup supplied, every combination counts as free.
    return parts_.findConflict ? parts_.findConflict(candidate, query) : std::nullopt;
}

// `where` goes straight after the closing quote, so a caller that passes one must supply its own
// leading space.
std::string WorkspaceForm::conflictLogLine(const ShortcutConflict& conflict, const std::string& where) {
    return "🎹 WORKSPACE SHORTCUT CONFLICT: Shortcut conflicts with " + conflict.kind + " '" + conflict.name + "'" +
           where + ", resetting shortcut";
}

// Only logs; the outcome is already decided when it is called. A conflict is reported only
// alongside a shortcut, never for a cleared one.
void WorkspaceForm::logRecording(const std::optional<Shortcut>& shortcut,
                                 const std::optional<ShortcutConflict>& conflict) const {
    const std::string mode = recordsOwnName() ? "Edit space" : "Save space";
    const auto line = [this](const std::string& text) {
        parts_.logger.debug(text, serviceName, shortcutsLogCategory());
    };
    line("🎹 SHORTCUT CHANGE: " + mode + " onChange callback triggered");
    if (!shortcut) {
        line("🎹 SHORTCUT CHANGE: " + mode + " - shortcut cleared");
    } else {
        const KeyCombination candidate = ShortcutConverter::toRegistryShortcut(*shortcut);
        line("🎹 SHORTCUT CHANGE: " + mode + " - new shortcut recorded: " +
             ShortcutConverter::displayString(candidate).value_or(std::string()));
        if (conflict) {
            parts_.logger.warning(conflictLogLine(*conflict, ""), serviceName, shortcutsLogCategory());
        }
    }
    line("🎹 SHORTCUT CHANGE: " + mode + " onChange completed");
}

// "Global" comes first and has no id. The fallback space is then skipped, since it would otherwise
// appear a second time: fallback, A, B gives Global, A, B.
std::vector<SpaceChoice> WorkspaceForm::spaceChoices() const {
    std::vector<SpaceChoice> choices{SpaceChoice{std::nullopt, "Global"}};
    const Uuid globalId = parts_.spaces.defaultFallbackSpace().id;
    for (const WorkspaceSpace& space : parts_.spaces.spaces()) {
        if (space.id == globalId) continue;
        choices.push_back(SpaceChoice{space.id, space.name});
    }
    return choices;
}

// The name is tested untrimmed, so one made only of spaces leaves saving enabled and is refused
// later by validateName(). An empty list does not block saving, but a list with items needs at
// least one selected.
bool WorkspaceForm::isSaveDisabled() const {
    if (name->empty()) return true;
    if (appItems->empty()) return false;
    return selectedItemCount(*appItems) == 0;
}

// Trims for the check only; the field keeps the text as typed. Success also clears an earlier
// error.
bool WorkspaceForm::validateName() {
    const std::string trimmedName = text::trimmed(*name);
    if (trimmedName.empty()) {
        refuseName(WorkspaceService::nameRequiredMessage);
        return false;
    }
    const Workspace* edited = existing_ ? parts_.workspaces.editedRecord(*existing_) : nullptr;
    // Uniqueness is judged in the space chosen in the form now, so an edit moved from space A to
    // space B is checked against B.
    if (parts_.workspaces.isWorkspaceNameUnique(trimmedName, edited, *selectedSpaceId)) {
        nameError.set(std::nullopt);
        return true;
    }
    refuseName(WorkspaceService::nameTakenMessage(selectedSpaceId->has_value()));
    return false;
}

void WorkspaceForm::refuseName(std::string error) {
    nameError.set(std::move(error));
    requestNameFocus();
}

// A counter rather than a flag, so that two requests in a row still give two different values,
// such as 3 and then 4.
void WorkspaceForm::requestNameFocus() { nameFocusRequests.set(*nameFocusRequests + 1); }

bool WorkspaceForm::displayWarning() const {
    return existing_ && parts_.hasCriticalDisplayChanges && parts_.hasCriticalDisplayChanges(*existing_);
}

std::string WorkspaceForm::explanation() const {
    return *closeNonWorkspaceWindows
               ? "Choose which apps define this space. All other apps will be closed when you activate it."
               : "Choose which apps to include. Only selected apps will be restored.";
}

std::string WorkspaceForm::selectionSummary() const {
    return "Selected: " + std::to_string(*selectedCount) + " of " + std::to_string(appItems->size()) + " apps";
}

// selectedCount is a stored value, not computed on reading, so code that changes a selection flag
// must call this or set the count itself.
void WorkspaceForm::recountSelection() { selectedCount.set(selectedItemCount(*appItems)); }

void WorkspaceForm::setAllSelected(bool selected) {
    // A copy: a subscriber may replace the list while the flags change.
    const AppSelectionItems items = *appItems;
    for (const auto& item : items) item->isSelected.set(selected);
    // All flags were just set alike, so no recount is needed: five items give 5 or 0.
    selectedCount.set(selected ? static_cast<int>(items.size()) : 0);
    parts_.logger.debug(std::string(selected ? "Select All pressed: " : "Deselect All pressed: ") +
                            std::to_string(*selectedCount) + " apps selected",
                        serviceName, formUserInterfaceCategory());
}

void WorkspaceForm::selectAll() { setAllSelected(true); }

void WorkspaceForm::deselectAll() { setAllSelected(false); }

// An index past the end gives null, which the callers treat as nothing to do. The shared pointer
// keeps the item alive even if a subscriber replaces the list meanwhile.
std::shared_ptr<AppSelectionItem> WorkspaceForm::itemAt(std::size_t index) const {
    return index < appItems->size() ? (*appItems)[index] : nullptr;
}

// The flag is set before the recount, and the recount comes before the log line that prints the
// new total.
void WorkspaceForm::setSelected(std::size_t index, bool selected) {
    const auto item = itemAt(index);
    if (!item) return;
    item->isSelected.set(selected);
    recountSelection();
    parts_.logger.debug(
        [&] {
            return "Toggle changed for " + appName(item->windowInfo, parts_.catalogue) + ": " + boolText(selected) +
                   ", Selected count: " + std::to_string(*selectedCount);
        },
        serviceName, formUserInterfaceCategory());
}

void WorkspaceForm::rowClicked(std::size_t index) {
    const auto item = itemAt(index);
    if (!item) return;
    item->isSelected.set(!*item->isSelected);
    recountSelection();
    parts_.logger.debug(
        [&] {
            return "Row tapped for " + appName(item->windowInfo, parts_.catalogue) + ": " +
                   boolText(*item->isSelected) + ", Selected count: " + std::to_string(*selectedCount);
        },
        serviceName, formUserInterfaceCategory());
}

// Takes the text unchecked; a deeplink that cannot be saved is refused only when save is pressed.
void WorkspaceForm::setDeeplink(std::size_t index, std::string text) {
    const auto item = itemAt(index);
    if (!item) return;
    item->deeplink.set(std::move(text));
    parts_.logger.debug(
        [&] {
            const WindowInfo& window = item->windowInfo;
            return "🔗 DeeplinkTextField SET: app=" + appName(window, parts_.catalogue) +
                   " bundleID=" + window.appBundleIdentifier.value_or("nil") +
                   " windowIndex=" + std::to_string(window.windowIndex) + " value='" +
                   loggableDeeplink(*item->deeplink) + "'";
        },
        serviceName, formUserInterfaceCategory());
}

std::vector<WindowInfo> WorkspaceForm::previewWindowInfos() const {
    std::vector<WindowInfo> windows;
    for (const auto& item : selectedItems(*appItems)) windows.push_back(item->windowInfo);
    return windows;
}

std::optional<DisplayArrangementInfo> WorkspaceForm::previewArrangement() const {
    return existing_ ? existing_->displayArrangement : std::nullopt;
}

// Matches on the bundle identifier and the frame's exact x and y; width and height are not
// compared. The position must therefore be the one previewWindowInfos() handed out, since a
// rounded or scaled one would find nothing and leave the selection as it was.
void WorkspaceForm::closeFromPreview(const WindowInfo& window) {
    // The preview shows selected windows only, so the closed one is a
    // selected item: an earlier deselected twin at the same place is passed over.
    const AppSelectionItems items = *appItems;
    const auto match = std::find_if(items.begin(), items.end(), [&](const auto& item) {
        const WindowInfo& candidate = item->windowInfo;
        return *item->isSelected && candidate.appBundleIdentifier == window.appBundleIdentifier &&
               candidate.frame.x() == window.frame.x() && candidate.frame.y() == window.frame.y();
    });
    if (match == items.end()) return;
    const auto item = *match;
    item->isSelected.set(false);
    recountSelection();
    parts_.logger.debug(
        [&] {
            return "Window closed from preview: " + appName(item->windowInfo, parts_.catalogue) +
                   ", Selected count: " + std::to_string(*selectedCount);
        },
        serviceName, formUserInterfaceCategory());
}

// Names an app from its second selected window on. Selected windows of A, B, A, A give just A.
// Windows without a bundle identifier are passed over.
std::vector<std::string> WorkspaceForm::multiWindowAppNames() const {
    std::set<std::string> seen;
    std::vector<std::string> names;
    for (const auto& item : *appItems) {
        const auto& bundleID = item->bundleID();
        if (!*item->isSelected || !bundleID) continue;
        if (seen.insert(*bundleID).second) continue;
        std::string appNameText = appName(item->windowInfo, parts_.catalogue);
        // Two bundle identifiers can share one display name, which is then listed once.
        if (std::find(names.begin(), names.end(), appNameText) == names.end()) names.push_back(std::move(appNameText));
    }
    return names;
}

// No value means there is nothing to warn about. For apps A and B the first line reads "Multiple
// A, B windows detected."
std::optional<std::vector<std::string>> WorkspaceForm::multiWindowWarning() const {
    const std::vector<std::string> names = multiWindowAppNames();
    if (names.empty()) return std::nullopt;
    std::string joined;
    for (const std::string& appNameText : names) {
        if (!joined.empty()) joined += ", ";
        joined += appNameText;
    }
    return std::vector<std::string>{
        "Multiple " + joined + " windows detected.",
        "Select the ones you want included in this layout.",
        "Multi-window restore is partially supported. Window positions may vary.",
    };
}

void WorkspaceForm::cancelPressed() {
    parts_.logger.debug("Cancel button pressed", serviceName);
    if (host_.cancel) host_.cancel();
}

void WorkspaceForm::savePressed() {
    parts_.logger.debug("Save button pressed", serviceName);
    saveOnceLoaded();
}

// Runs again from the top after a wait, so the name and selection are judged as they stand then,
// not as they were at the press.
void WorkspaceForm::saveOnceLoaded() {
    // While the list is read from the store, at the start and again after a
    // refused write, it is not what the store holds: after a refusal it
    // still has the refused record, and the same name would read as taken.
    // The press is judged once the read is in.
    if (parts_.workspaces.isLoading.get()) {
        // exchange returns the old flag: the first press during a load gets false and registers
        // the wait, and later ones get true and stop. Three presses therefore lead to one save
        // attempt.
        if (std::exchange(saveWaitsForLoad_, true)) return;
        // The load may finish after the form is destroyed. The weak pointer is tested before any
        // member is touched.
        parts_.workspaces.whenLoaded([this, alive = std::weak_ptr<int>(alive_)] {
            if (alive.expired()) return;
            // Reset before the retry, so that the retry can register a new wait if the list is
            // loading again.
            saveWaitsForLoad_ = false;
            saveOnceLoaded();
        });
        return;
    }
    // Return reaches here too; it saves no more than the button would.
    if (isSaveDisabled()) return;
    notice.set(std::nullopt);
    if (!validateName()) return;
    // Only selected windows are checked, so a bad deeplink on a deselected one does not block the
    // save. The first refusal ends the press.
    for (const auto& item : selectedItems(*appItems)) {
        if (const auto refusal = DeeplinkFieldRules(*item, parts_.classes).refusal()) {
            parts_.logger.info("Save refused: the deeplink for " + appName(item->windowInfo, parts_.catalogue) +
                                   " cannot be saved: " + *refusal,
                               serviceName, formUserInterfaceCategory());
            return;
        }
    }
    if (host_.save) host_.save();
}

void WorkspaceForm::updatePositionsPressed() {
    if (host_.updatePositions) host_.updatePositions();
}

// For an edit this is the space the workspace was opened with, not the one now chosen in the form.
// A new workspace follows the current choice.
std::optional<Uuid> WorkspaceForm::recordingTargetSpace() const {
    return existing_ ? existing_->spaceId : *selectedSpaceId;
}

void WorkspaceForm::setUpOnAppear() {
    suspendOtherSpacesShortcuts();
    std::weak_ptr<int> alive = alive_;
    // The delayed task can outlive the form, so it asks for focus only while alive_ still exists.
    parts_.scheduler.postAfter(fromSeconds(nameFocusDelay), [this, alive] {
        if (alive.lock()) requestNameFocus();
    });
}

// With target A, a workspace in B has its shortcut held back, while those in A and the global ones
// stay live. A global target holds nothing back.
void WorkspaceForm::suspendOtherSpacesShortcuts() {
    const std::optional<Uuid> target = recordingTargetSpace();
    if (!target) return;
    for (const Workspace& workspace : parts_.workspaces.workspaces.get()) {
        // Global workspaces work in every space, so theirs stay live.
        if (!workspace.id || !workspace.spaceId || workspace.spaceId == target) continue;
        ShortcutName shortcutName = ShortcutName::workspace(*workspace.id);
        // The form may appear more than once. Skipping names already listed keeps one release for
        // each hold.
        if (std::find(heldBack_->begin(), heldBack_->end(), shortcutName) != heldBack_->end()) continue;
        if (!parts_.registry.getShortcut(shortcutName)) continue;
        // Held back, not disabled: another editor window may hold the same
        // name back, and the user's own switch is not this form's to touch.
        parts_.registry.holdBack(shortcutName);
        heldBack_->push_back(std::move(shortcutName));
    }
}

void WorkspaceForm::restoreClearedShortcuts() {
    // The list is emptied before any release, so calling this again cannot release a name twice
    // and take away another window's hold.
    const std::vector<ShortcutName> names = std::exchange(*heldBack_, {});
    for (const ShortcutName& shortcutName : names) parts_.registry.release(shortcutName);
}

}  // namespace quorvale
