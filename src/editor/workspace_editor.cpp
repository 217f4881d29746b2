// The save and edit windows' work: filling the form, storing a new or edited workspace with its shortcut, Update Positions with its report, cancelling and what a close puts back.
#include "editor/workspace_editor.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "displays/window_layout_manager.h"
#include "logging/log_box.h"
#include "logging/logging_service.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/screens.h"
#include "platform/shown_name.h"
#include "platform/text.h"
#include "shortcuts/shortcut_registry.h"
#include "shortcuts/shortcut_stores.h"
#include "spaces/space_manager.h"
#include "ui/pipbloom/toast_manager.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

using EditorCategory = LoggingService::LogCategory;

// dismissThenLog keeps the returned reference in a completion that may run after the editor is
// gone, so what these functions refer to has to outlive every editor.
const EditorCategory& editorWorkspacesCategory() { return LoggingService::categoryNamed("workspaces"); }
const EditorCategory& editorUserInterfaceCategory() { return LoggingService::categoryNamed("userInterface"); }
const EditorCategory& editorWindowPositioningCategory() { return LoggingService::categoryNamed("windowPositioning"); }
const EditorCategory& editorScreenDetectionCategory() { return LoggingService::categoryNamed("screenDetection"); }

constexpr const char* editorSaveWindowTitle = "Save Workspace";
constexpr const char* editorEditWindowTitle = "Edit Workspace";
// Stands in for serviceName() in the save window's clean-up line, which is logged from a function
// that no longer has an editor to ask.
constexpr const char* editorSaveDelegateServiceName = "SaveWorkspaceWindowDelegate";

// Whether the service holds `record` as it stands, every field of it: an
// update it refused leaves the old record under the same id.
bool editorIsStored(const WorkspaceService& service, const Workspace& record) {
    // The lookup comes first: a record the service does not know at all counts as not stored, the
    // same as one it kept with older fields.
    const Workspace* stored = service.editedRecord(record);
    if (!stored) return false;
    try {
        // Comparing the JSON forms avoids a list of fields here that would have to grow with the
        // record.
        return Json(*stored) == Json(record);
    } catch (const std::domain_error&) {
        // A number that is not finite: no store can hold it.
        return false;
    }
}

// The match is exact: a screen at 1.5 or 3.0 does not count, and an empty list gives false. The
// result goes into log lines and decides nothing.
bool editorHasRetina(const std::vector<ScreenInfo>& screens) {
    return std::any_of(screens.begin(), screens.end(),
                       [](const ScreenInfo& screen) { return screen.backingScaleFactor == 2.0; });
}

// Each application's kept windows numbered again from 0 in the order of
// their stored indices; windows without an application id keep theirs.
std::map<const AppSelectionItem*, std::int64_t> editorRenumberedIndices(const AppSelectionItems& kept) {
    // Both maps hold plain pointers into `kept`, so the returned numbers can be looked up only
    // while those same items are alive, and only by their address.
    std::map<std::string, std::vector<const AppSelectionItem*>> groups;
    std::map<const AppSelectionItem*, std::int64_t> numbers;
    for (const auto& item : kept) {
        if (const auto& bundleID = item->bundleID()) {
            groups[*bundleID].push_back(item.get());
        } else {
            numbers[item.get()] = item->windowInfo.windowIndex;
        }
    }
    for (auto& [bundleID, group] : groups) {
        // Stable, so that windows with equal stored indices keep their list order. Stored indices
        // 4, 1, 4 of one application become 1, 0, 2: the window with 1 comes first, then the two
        // with 4 as they were listed.
        std::stable_sort(group.begin(), group.end(), [](const AppSelectionItem* a, const AppSelectionItem* b) {
            return a->windowInfo.windowIndex < b->windowInfo.windowIndex;
        });
        for (std::size_t i = 0; i < group.size(); ++i) numbers[group[i]] = static_cast<std::int64_t>(i);
    }
    return numbers;
}

}  // namespace

// What the clean-up after a close needs, shared with it so that it can run
// after the editor is gone.
struct WorkspaceEditor::CloseState {
    // The hot keys the form holds back and has not released yet: the form's
    // own list.
    std::shared_ptr<std::vector<ShortcutName>> heldBack;
    // Set once the service has reported a successful write, just before the window is dismissed.
    // The clean-up of an edit window under the workspace's own name reads it to decide whether the
    // registry entry must be put back.
    bool saved = false;
};

// For a new workspace: the form gets no existing record, and the captured windows wait here until
// cameOnScreen turns them into items. parts_ has to be initialized before form_, because building
// the form moves the parameter away.
WorkspaceEditor::WorkspaceEditor(WorkspaceEditorParts parts, std::vector<WindowInfo> captured,
                                 bool closeNonWorkspaceWindows)
    : parts_(parts),
      captured_(std::move(captured)),
      form_(std::make_unique<WorkspaceForm>(std::move(parts), std::nullopt)),
      closeState_(std::make_shared<CloseState>()) {
    form_->closeNonWorkspaceWindows.set(closeNonWorkspaceWindows);
    connectForm();
}

// For an existing workspace. The record is passed to the form as a copy because the log line below
// still reads it. The items are not built here but in loadStoredRecord, from whatever the service
// holds when the window appears.
WorkspaceEditor::WorkspaceEditor(WorkspaceEditorParts parts, Workspace workspace)
    : parts_(parts),
      form_(std::make_unique<WorkspaceForm>(std::move(parts), workspace)),
      closeState_(std::make_shared<CloseState>()) {
    parts_.logger.debug((workspace.displayArrangement ? "[✓] " : "[✗] ") + workspace.name, editServiceName,
                        editorWorkspacesCategory());
    connectForm();
}

WorkspaceEditor::~WorkspaceEditor() = default;

// The list of held back names is shared with the form rather than copied, so the clean-up also
// sees names added after this point. The actions capture `this` without a guard, which relies on
// the form, owned by the editor, not calling them after the editor is gone.
void WorkspaceEditor::connectForm() {
    closeState_->heldBack = form_->heldBack_;
    form_->setHostActions({
        .save = [this] { save(); },
        .cancel = [this] { cancel(); },
        .updatePositions = [this] { updatePositions(); },
    });
}

// Both names must have static lifetime: dismissThenLog stores the returned pointer in a completion
// that can run after the editor is destroyed.
const char* WorkspaceEditor::serviceName() const { return isEdit() ? editServiceName : saveServiceName; }

std::string WorkspaceEditor::windowTitle() const { return isEdit() ? editorEditWindowTitle : editorSaveWindowTitle; }

// The two modes differ when the window appears again: an edit window reads its record anew and
// replaces the items and both option flags, while a save window keeps the items it built the first
// time. Either way the items are in the form before setUpOnAppear runs.
void WorkspaceEditor::cameOnScreen() {
    if (isEdit()) {
        loadStoredRecord();
    } else {
        prepareNewWorkspace();
    }
    form_->setUpOnAppear();
}

void WorkspaceEditor::prepareNewWorkspace() {
    // Only an empty choice is filled with the active space, so a space the user picked survives a
    // second appearance. With no active space the choice stays empty, which refuseGoneSpace
    // accepts.
    if (!form_->selectedSpaceId->has_value()) form_->selectedSpaceId.set(parts_.workspaces.activeSpaceId.get());
    // Building again would replace the list, and with it the user's selection and typed deeplinks,
    // by a fresh one made from the first capture.
    if (itemsBuilt_) return;
    itemsBuilt_ = true;
    AppSelectionItems items = buildAppSelectionItems(captured_, form_->itemContext());
    // Taken before the list is moved into the form, since the log line below still needs it.
    const std::size_t count = items.size();
    showItems(std::move(items));
    parts_.logger.debug("Prepared " + std::to_string(count) +
                            " app items for selection (excluding Quorvale windows), all selected by default",
                        saveServiceName, editorUserInterfaceCategory());
}

// Prefers the service's current record over the copy the window was opened with. If the record has
// been deleted the window still shows that copy, and saveChanges reports the loss when the user
// tries to save.
void WorkspaceEditor::loadStoredRecord() {
    const Workspace& opened = *form_->existingWorkspace();
    const Workspace* stored = parts_.workspaces.editedRecord(opened);
    // A copy: showing the items may reach code that changes the stored list.
    const Workspace source = stored ? *stored : opened;
    AppSelectionItems items = buildAppSelectionItems(source.windowInfos, form_->itemContext());
    // The stored deeplinks go into the items before the form receives them, so the list is
    // complete when it is shown.
    prefillDeeplinks(source.appDeeplinks.value_or(std::map<std::string, std::string>{}), items);
    showItems(std::move(items));
    // An absent flag reads as off. saveChanges mirrors this by writing an unticked option back as
    // absent, so opening and saving does not turn a missing flag into a stored false.
    form_->closeNonWorkspaceWindows.set(source.closeNonWorkspaceWindows.value_or(false));
    form_->skipLaunchMissingApps.set(source.skipLaunchMissingApps.value_or(false));
}

// The one place here that replaces the list, so that the selected count is replaced along with it.
// The count is taken first because the list is moved away on the next line.
void WorkspaceEditor::showItems(AppSelectionItems items) {
    const int selected = selectedItemCount(items);
    form_->appItems.set(std::move(items));
    form_->selectedCount.set(selected);
}

// Shortcuts cleared while the form was up are restored in both modes. The temporary name is
// emptied only if this form records under it; an edited workspace's own name is left to
// cleanUpAfterClose.
void WorkspaceEditor::leftScreen() {
    form_->restoreClearedShortcuts();
    if (!recordsUnderTemporaryName()) return;
    emptyTemporaryName();
    parts_.logger.debug("View disappeared, temporary shortcut reset", serviceName(), editorUserInterfaceCategory());
}

void WorkspaceEditor::emptyTemporaryName() { parts_.registry.reset({ShortcutName::tempWorkspaceShortcut()}); }

// Returns true when the save must stop, with the reason already shown at the name field. Having no
// space chosen is allowed; only a chosen space that can no longer be found is refused.
bool WorkspaceEditor::refuseGoneSpace() {
    const std::optional<Uuid>& chosen = *form_->selectedSpaceId;
    if (!chosen || parts_.spaces.findSpace(*chosen)) return false;
    form_->nameError.set(std::string(spaceGoneMessage));
    parts_.logger.warning("The space chosen for workspace '" + *form_->name + "' was deleted meanwhile",
                          serviceName(), editorWorkspacesCategory());
    return true;
}

// Returns true when the save must stop. It runs at save time because the space can be changed
// after the shortcut was recorded, and a combination free in one space may clash in another. With
// nothing recorded there is nothing to refuse.
bool WorkspaceEditor::refuseClashingShortcut() {
    // A workspace without an id keeps its stored fields (see saveChanges),
    // and nothing binds them, so there is nothing to check.
    if (isEdit() && recordsUnderTemporaryName()) return false;
    const ShortcutName& recorderName = form_->recorderName();
    const std::optional<Shortcut> recorded = parts_.registry.getShortcut(recorderName);
    if (!recorded) return false;
    // Null for a new workspace and for a record that is gone. In both cases there is no stored
    // shortcut to compare with, so the unchanged-shortcut exception below does not apply and a
    // clash takes the recording away.
    const Workspace* record = isEdit() ? parts_.workspaces.storedWorkspace(form_->existingWorkspace()->id) : nullptr;
    const std::optional<Shortcut> stored =
        record ? shortcutFromFields(record->shortcutKeyCode, record->shortcutModifiers) : std::nullopt;
    // What it had and where it had it: a clash that was there before must
    // not stop a rename, nor take the working hot key away.
    if (record && record->spaceId == *form_->selectedSpaceId && stored &&
        ShortcutConverter::toRegistryShortcut(*stored) == ShortcutConverter::toRegistryShortcut(*recorded)) {
        return false;
    }
    const KeyCombination candidate = ShortcutConverter::toRegistryShortcut(*recorded);
    const std::optional<ShortcutConflict> conflict = form_->findConflict(candidate, *form_->selectedSpaceId);
    if (!conflict) return false;
    // A new workspace's recording goes; an edited one's name gets back what
    // its stored record holds, which still works in the space it is stored
    // in, even when that is the combination that clashes in the chosen one.
    setShortcutIfChanged(parts_.registry, stored, recorderName);
    // The notice names a kept shortcut only if it differs from the refused one. If the record
    // holds A and the user recorded a clashing B, A is named as kept. If A itself clashes in the
    // newly chosen space, naming it would contradict the refusal, so none is given.
    const bool keptAnother = stored && ShortcutConverter::toRegistryShortcut(*stored) != candidate;
    form_->notice.set(shortcutConflictNotice(*conflict, candidate, keptAnother ? stored : std::nullopt));
    parts_.logger.warning(WorkspaceForm::conflictLogLine(*conflict, " in the chosen space"), serviceName(),
                          shortcutsLogCategory());
    return true;
}

// Called right after the record was handed to the service, to catch a record it did not take.
// While the service is still loading, the comparison is skipped and the outcome is left to
// whenStored.
bool WorkspaceEditor::refuseUnstored(const Workspace& record) {
    if (parts_.workspaces.isLoading.get() || editorIsStored(parts_.workspaces, record)) return false;
    showNotSaved(record, notSavedMessage);
    return true;
}

void WorkspaceEditor::showNotSaved(const Workspace& record, const std::string& message) {
    // The loading toast may not be on screen yet: only a result ends it.
    parts_.toasts.finishLoadingError(message, 3.0);
    form_->nameError.set(message);
    parts_.logger.error("Workspace '" + record.name + "' was not stored", serviceName(), editorWorkspacesCategory());
}

void WorkspaceEditor::whenStored(const Workspace& record, std::function<void()> stored) {
    // Set before the call below, so that a callback that runs at once can clear it again. The
    // other order would leave the flag set and block each later save.
    savePending_ = true;
    // The write may finish after the window is gone. The weak pointer tells the callback whether
    // the editor still exists, and the record is captured by value because the caller's local is
    // gone by then.
    parts_.workspaces.whenSaved([this, alive = std::weak_ptr<int>(alive_), record,
                                 stored = std::move(stored)](std::optional<std::string> failure) {
        // Must stay the first step: every line after it uses a member of the editor.
        if (alive.expired()) return;
        savePending_ = false;
        // The window stays, with everything typed and chosen in it, so that
        // the save can be tried again.
        if (failure) return showNotSaved(record, notSavedPrefix + *failure);
        // Comes last, with the flag already cleared, because this step dismisses the window and
        // may destroy the editor.
        stored();
    });
}

void WorkspaceEditor::save() {
    // One save at a time: a second press while the first is written would
    // store the workspace twice.
    if (savePending_) return;
    if (isEdit()) {
        saveChanges();
    } else {
        saveNewWorkspace();
    }
}

void WorkspaceEditor::saveNewWorkspace() {
    // Both checks run before the loading toast appears, so a refusal can simply return without a
    // toast to end. The space is checked first, since the shortcut check looks for conflicts in
    // that space.
    if (refuseGoneSpace() || refuseClashingShortcut()) return;
    const std::vector<ScreenInfo> screens = parts_.screens.screens();
    parts_.logger.info(std::string("Saving workspace: vertical=") +
                           boolText(WindowLayoutManager::isVerticallyStacked(screens)) +
                           ", hasRetina=" + boolText(editorHasRetina(screens)),
                       saveServiceName, editorWorkspacesCategory());
    // From here on the toast needs a result to end it: showNotSaved gives the error and
    // finishNewWorkspace the success.
    parts_.toasts.showLoading("Capturing window information...");

    const AppSelectionItems kept = selectedItems(*form_->appItems);
    std::vector<WindowInfo> windows;
    // Copies, so the form keeps its items intact and the user can try again after a failed save.
    for (const auto& item : kept) windows.push_back(item->windowInfo);
    logWindowReport(windows, screens);

    Workspace record;
    record.id = Uuid::random();
    parts_.logger.info("Saving workspace without shortcut", saveServiceName, shortcutsLogCategory());
    record.displayArrangement = parts_.captureDisplayArrangement();
    parts_.logger.info("Captured display arrangement for workspace: " +
                           std::to_string(record.displayArrangement->displayFingerprints.size()) + " displays",
                       saveServiceName, editorWorkspacesCategory());
    const ShortcutName& temporary = ShortcutName::tempWorkspaceShortcut();
    // Read once and passed on to finishNewWorkspace, so the shortcut put under the workspace's own
    // name is the one written into the record, even if the temporary name changes while the write
    // is pending.
    const std::optional<Shortcut> recorded = parts_.registry.getShortcut(temporary);
    setShortcutFields(record, recorded);
    // Only the kept windows' deeplinks: a dropped window's would point at a
    // window the workspace does not have.
    std::map<std::string, std::string> deeplinks = collectAppDeeplinks(kept, parts_.classes);
    record.name = text::trimmed(*form_->name);
    record.windowInfos = std::move(windows);
    // The options and the deeplinks are written only when there is something to say; otherwise the
    // fields stay absent, which loadStoredRecord reads as off or empty.
    if (*form_->closeNonWorkspaceWindows) record.closeNonWorkspaceWindows = true;
    if (*form_->skipLaunchMissingApps) record.skipLaunchMissingApps = true;
    record.spaceId = *form_->selectedSpaceId;
    if (!deeplinks.empty()) record.appDeeplinks = std::move(deeplinks);

    parts_.workspaces.addWorkspace(record);
    if (refuseUnstored(record)) return;
    whenStored(record, [this, record, recorded] { finishNewWorkspace(record, recorded); });
}

void WorkspaceEditor::finishNewWorkspace(const Workspace& record, const std::optional<Shortcut>& recorded) {
    const ShortcutName& temporary = ShortcutName::tempWorkspaceShortcut();
    parts_.logger.info("Workspace '" + record.name + "' saved successfully with " +
                           std::to_string(record.windowInfos.size()) + " windows",
                       saveServiceName, editorWorkspacesCategory());
    parts_.toasts.finishLoadingSuccess(shownName(record.name) + " saved", 3.0);
    if (recorded) {
        // The workspace's own name holds its combination from now on, also
        // in a space that is not active, which nothing binds yet: an edit
        // reads its shortcut from there.
        parts_.registry.setShortcut(recorded, ShortcutName::workspace(*record.id));
    }
    // The registration reads the temporary name, so it is emptied after.
    if (parts_.registerShortcutImmediately) parts_.registerShortcutImmediately(record);
    // Skipped when nothing was recorded at save time, as there is then nothing of this save to
    // remove.
    if (recorded) parts_.registry.reset({temporary});
    parts_.notifications.post(notification_names::refreshStatusMenu);
    // Has to precede the dismissal, which may take the editor away.
    closeState_->saved = true;
    dismissThenLog("Save Workspace modal dismissed successfully", editorWorkspacesCategory());
}

// Only logs and changes nothing. It is given the windows about to be stored, with the screens read
// at the start of the save, so the report matches that one moment.
void WorkspaceEditor::logWindowReport(const std::vector<WindowInfo>& windows,
                                      const std::vector<ScreenInfo>& screens) const {
    const auto positioning = [this](const std::string& line) {
        parts_.logger.debug(line, saveServiceName, editorWindowPositioningCategory());
    };
    const auto screenLine = [this](const std::string& line) {
        parts_.logger.debug(line, saveServiceName, editorScreenDetectionCategory());
    };
    positioning("Saving workspace with " + std::to_string(windows.size()) + " windows:");
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const WindowInfo& window = windows[i];
        const Rect& frame = window.frame;
        positioning("Window " + std::to_string(i) + ":");
        positioning("  - Frame: " + frame.description());
        positioning("  - Frame details: x=" + formatNumber(frame.x()) + ", y=" + formatNumber(frame.y()) +
                    ", width=" + formatNumber(frame.width()) + ", height=" + formatNumber(frame.height()));
        positioning("  - App: " + window.appBundleIdentifier.value_or("unknown"));
        positioning("  - Monitor ID: " + (window.monitorID ? window.monitorID->uuidString() : std::string("unknown")));
        positioning(std::string("  - Fullscreen: ") + boolText(window.isFullscreen));
        // The stored frame is looked up as stored, not turned into screen space.
        const Point centre{frame.midX(), frame.midY()};
        // A window is reported on the first screen that contains its centre, even if it spans two.
        // With x=1800 and width=400 the centre is at 2000, so it counts for a screen starting at
        // 1920 and not for one ending there.
        const auto screen = std::find_if(screens.begin(), screens.end(),
                                         [&](const ScreenInfo& s) { return s.frame.contains(centre); });
        if (screen == screens.end()) {
            parts_.logger.warning("  - No screen found containing this window", saveServiceName,
                                  editorScreenDetectionCategory());
            continue;
        }
        screenLine("  - Screen frame: " + screen->frame.description());
        screenLine("  - Screen visible frame: " + screen->visibleFrame.description());
        if (screen->number) screenLine("  - Screen number: " + std::to_string(*screen->number));
        screenLine("  - Screen backing scale factor: " + formatNumber(screen->backingScaleFactor));
    }
}

void WorkspaceEditor::saveChanges() {
    const Workspace& opened = *form_->existingWorkspace();
    const Workspace* stored = parts_.workspaces.editedRecord(opened);
    if (!stored) {
        // The window stays open with the message, and no toast has been shown yet that would need
        // ending.
        form_->nameError.set(std::string(WorkspaceService::workspaceGoneMessage));
        parts_.logger.warning("Workspace '" + opened.name + "' was deleted while being edited", editServiceName,
                              editorWorkspacesCategory());
        return;
    }
    if (refuseGoneSpace() || refuseClashingShortcut()) return;
    // The stored record, not the copy the window opened with: a folder or a
    // layout given meanwhile stays.
    Workspace record = *stored;
    parts_.toasts.showLoading("Saving " + *form_->name + "...");

    const AppSelectionItems kept = selectedItems(*form_->appItems);
    // The keys are addresses of items in `kept`, which must therefore live until the deeplinks
    // have been collected below.
    const auto numbers = editorRenumberedIndices(kept);
    const auto renumbered = [&numbers](const AppSelectionItem& item) {
        const auto found = numbers.find(&item);
        return found == numbers.end() ? item.windowInfo.windowIndex : found->second;
    };
    record.windowInfos.clear();
    for (const auto& item : kept) {
        // The new index goes into a copy. The form's item keeps its own, so a second attempt after
        // a failed save numbers from the same starting point.
        WindowInfo window = item->windowInfo;
        window.windowIndex = renumbered(*item);
        record.windowInfos.push_back(std::move(window));
    }
    record.name = text::trimmed(*form_->name);
    // Without an id there is no registry name of the workspace's own to read from, so the shortcut
    // fields copied from the stored record stay as they are.
    if (opened.id) takeRegistryShortcut(opened, record);
    record.closeNonWorkspaceWindows = *form_->closeNonWorkspaceWindows ? std::optional(true) : std::nullopt;
    record.skipLaunchMissingApps = *form_->skipLaunchMissingApps ? std::optional(true) : std::nullopt;
    record.spaceId = *form_->selectedSpaceId;
    // Uses the same numbering as the windows above, so the two still match. If the first of three
    // windows was deselected, indices 1 and 2 are stored as 0 and 1, and their deeplinks are
    // collected under 0 and 1 as well.
    std::map<std::string, std::string> deeplinks = collectAppDeeplinks(kept, parts_.classes, renumbered);
    // Assigned even when empty: the record began as a copy of the stored one, so skipping this
    // would bring back deeplinks the user has just removed.
    record.appDeeplinks =
        deeplinks.empty() ? std::nullopt : std::optional<std::map<std::string, std::string>>(std::move(deeplinks));
    // Fresh frames belong with the displays they were captured on.
    if (positionsUpdated_) record.displayArrangement = parts_.captureDisplayArrangement();

    parts_.logger.debug("Updating workspace in service", editServiceName, editorWorkspacesCategory());
    // `opened` tells the service which record is meant, and `record` is its new content.
    // refuseUnstored then checks that the content arrived before the wait for the write begins.
    parts_.workspaces.updateEditedWorkspace(opened, record);
    if (refuseUnstored(record)) return;
    whenStored(record, [this, record] { finishChanges(record); });
}

void WorkspaceEditor::finishChanges(const Workspace& record) {
    // No immediate registration: it would bind whatever
    // "temp_workspace_shortcut" holds, which a save window open meanwhile
    // may have recorded. The shortcut service rebinds every workspace from
    // its record at each change of the list, this one included.
    parts_.logger.debug("Posting notification to refresh menu", editServiceName, editorUserInterfaceCategory());
    parts_.notifications.post(notification_names::refreshStatusMenu);
    parts_.logger.debug("Refresh menu notification posted", editServiceName, editorUserInterfaceCategory());
    parts_.toasts.finishLoadingSuccess(shownName(record.name) + " updated", 3.0);
    closeState_->saved = true;
    parts_.logger.debug("Attempting to close window after save", editServiceName, editorUserInterfaceCategory());
    dismissThenLog("Edit Workspace modal dismissed successfully", editorUserInterfaceCategory());
}

// Copies the registry's current shortcut for this workspace into the record, or clears the fields
// if the registry has none. The caller must make sure `opened` has an id, which the first log line
// dereferences.
void WorkspaceEditor::takeRegistryShortcut(const Workspace& opened, Workspace& record) const {
    const auto line = [this](const std::string& text) {
        parts_.logger.debug(text, editServiceName, shortcutsLogCategory());
    };
    parts_.logger.debug("Processing workspace '" + opened.name + "' with ID " + opened.id->uuidString(),
                        editServiceName, editorWorkspacesCategory());
    const ShortcutName& shortcutName = form_->recorderName();
    line("Looking for shortcut with name: " + shortcutName.rawValue());
    const std::optional<Shortcut> held = parts_.registry.getShortcut(shortcutName);
    if (!setShortcutFields(record, held)) {
        line("No shortcut found in registry for " + shortcutName.rawValue() + ", shortcut data cleared");
        return;
    }
    // Some key codes may have no display text. The log then shows the bare number in brackets,
    // such as [200] for key code 200, and a warning follows below.
    const std::optional<std::string> text = ShortcutConverter::displayString(*held);
    line("Found shortcut in registry: " + text.value_or("[" + std::to_string(held->keyCode) + "]"));
    const std::string keyCode = std::to_string(*record.shortcutKeyCode);
    const std::string modifiers = std::to_string(*record.shortcutModifiers);
    line("Saved shortcut - Key: " + keyCode + ", Modifiers: " + modifiers);
    line("Converted to keyCode: " + keyCode + ", modifiers: " + modifiers);
    if (text) {
        line("Display string for shortcut: '" + *text + "'");
    } else {
        parts_.logger.warning("Could not convert keyCode " + keyCode + " to display string", editServiceName,
                              shortcutsLogCategory());
    }
}

// Nothing is stored. An edit window under the workspace's own name leaves its registry entry alone
// here; the function from cleanUpAfterClose puts the stored shortcut back, because `saved` is
// still false.
void WorkspaceEditor::cancel() {
    if (isEdit()) {
        if (recordsUnderTemporaryName()) emptyTemporaryName();
        dismissThenLog("Edit Workspace modal cancelled and dismissed", editorUserInterfaceCategory());
        return;
    }
    emptyTemporaryName();
    parts_.logger.debug("Cancel clicked, temporary shortcut reset", saveServiceName, editorUserInterfaceCategory());
    dismissThenLog("Save Workspace modal cancelled and dismissed", editorWorkspacesCategory());
}

// Changes only the form; the new frames reach the service with the next save. Both modes do the
// same capture, and the save window also logs a detailed report around it.
void WorkspaceEditor::updatePositions() {
    if (isEdit()) {
        parts_.toasts.showLoading("Capturing window positions...");
        recaptureWindows();
        // Makes saveChanges capture the display arrangement again. The save window needs no such
        // flag, since saveNewWorkspace captures it each time.
        positionsUpdated_ = true;
        parts_.logger.debug("Updated positions with " + std::to_string(form_->appItems->size()) + " windows, " +
                                std::to_string(*form_->selectedCount) + " selected",
                            editServiceName, editorWorkspacesCategory());
        parts_.toasts.finishLoadingSuccess("Window positions updated", 2.0);
        return;
    }
    const auto box = [this](const std::string& line) {
        parts_.logger.info(line, saveServiceName, editorWorkspacesCategory());
    };
    const std::string top = logBoxRule("┌");
    const std::string bottom = logBoxRule("└");
    box(top);
    box("│ UPDATING WORKSPACE POSITIONS - STARTED");
    box(bottom);
    parts_.toasts.showLoading("Capturing current window positions...");
    const std::vector<ScreenInfo> screens = parts_.screens.screens();
    box("│ DISPLAY ARRANGEMENT:");
    box("│ - Total displays: " + std::to_string(screens.size()));
    box(WindowLayoutManager::isVerticallyStacked(screens) ? "│ - Arrangement: Vertical"
                                                            : "│ - Arrangement: Horizontal");
    box(std::string("│ - Has Retina displays: ") + boolText(editorHasRetina(screens)));
    for (std::size_t i = 0; i < screens.size(); ++i) {
        box("│ DISPLAY #" + std::to_string(i) + ":");
        box("│ - Frame: " + screens[i].frame.description());
        box("│ - Visible Frame: " + screens[i].visibleFrame.description());
        box("│ - Scale Factor: " + formatNumber(screens[i].backingScaleFactor));
    }
    recaptureWindows();
    // Read after the recapture, so the report gives the size of the new list.
    const std::string count = std::to_string(form_->appItems->size());
    box("│ WINDOW CAPTURE:");
    box("│ - Windows after filtering: " + count);
    box(top);
    box("│ UPDATING WORKSPACE POSITIONS - COMPLETED");
    box("│ - Updated with " + count + " windows, " + std::to_string(*form_->selectedCount) + " selected");
    box(bottom);
    parts_.toasts.finishLoadingSuccess("Window positions updated", 2.0);
}

void WorkspaceEditor::recaptureWindows() {
    // A reference to the form's own list, valid for use only until showItems replaces that list on
    // the last line.
    const AppSelectionItems& current = *form_->appItems;
    // The typed deeplinks exist only in the current items, so they are collected before the
    // rebuild and filled into the new items afterwards. Without this, Update Positions would lose
    // what the user typed.
    const std::map<std::string, std::string> typed = snapshotDeeplinks(current);
    AppSelectionItems items =
        rebuildAppSelectionItemsKeepingSelection(parts_.captureWindows(), current, form_->itemContext());
    prefillDeeplinks(typed, items);
    showItems(std::move(items));
}

void WorkspaceEditor::dismissThenLog(const char* line, const LoggingService::LogCategory& category) {
    // The dismissal may take the editor with it: the line holds nothing of it.
    std::function<void()> completion = [&logger = parts_.logger, line, service = serviceName(), &category] {
        logger.debug(line, service, category);
    };
    // With no dismissal set there is no window to wait for, so the line is logged at once.
    if (!dismiss_) {
        completion();
        return;
    }
    // A copy: the dismissal may take this editor, and its own function, away.
    const Dismissal dismiss = dismiss_;
    dismiss(std::move(completion));
}

// Returns a function that does not capture the editor, only the shared close state and references
// to the services, which must still exist when it runs. Whatever depends on the editor is
// therefore worked out now and not inside the function.
std::function<void()> WorkspaceEditor::cleanUpAfterClose() const {
    ShortcutRegistry& registry = parts_.registry;
    const std::shared_ptr<CloseState> state = closeState_;
    const auto releaseHeldBack = [&registry, state] {
        // The shared list is emptied before the first release, so running the clean-up twice does
        // not release a name twice, and the loop works on a list of its own.
        for (const ShortcutName& name : std::exchange(*state->heldBack, {})) registry.release(name);
    };
    if (recordsUnderTemporaryName()) {
        LoggingService& logger = parts_.logger;
        const bool saveWindow = !isEdit();
        return [releaseHeldBack, &registry, &logger, saveWindow] {
            releaseHeldBack();
            if (saveWindow) {
                logger.debug("Window will close, resetting temporary shortcut", editorSaveDelegateServiceName,
                             editorUserInterfaceCategory());
            }
            registry.reset({ShortcutName::tempWorkspaceShortcut()});
        };
    }
    // Reached only when the form records under the workspace's own name, so the code relies on an
    // existing record with an id here; the function below dereferences that id.
    const std::optional<Uuid> id = form_->existingWorkspace()->id;
    WorkspaceService& workspaces = parts_.workspaces;
    return [releaseHeldBack, &registry, &workspaces, state, id] {
        releaseHeldBack();
        // After a successful save the registry already holds the shortcut that was written into
        // the record, so there is nothing to put back.
        if (state->saved) return;
        // What the record holds now, as a recorder's refusal gives back: the
        // registry entry follows the stored record, not this window.
        setShortcutIfChanged(registry, workspaces.storedShortcut(id), ShortcutName::workspace(*id));
    };
}

}  // namespace quorvale
