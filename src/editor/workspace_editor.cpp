// The save and edit windows' work: filling the form, storing a new or edited workspace with its shortcut, Update Positions with its report, cancelling and what a close puts back.
#include "editor/workspace_editor.h"

#include <algorithm>
#include <utility>

#include "displays/window_layout_manager.h"
#include "logging/logging_service.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/screens.h"
#include "platform/text.h"
#include "shortcuts/shortcut_registry.h"
#include "shortcuts/shortcut_stores.h"
#include "ui/pipbloom/toast_manager.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

using EditorCategory = LoggingService::LogCategory;

const EditorCategory& editorWorkspacesCategory() {
    static const EditorCategory category("workspaces");
    return category;
}
const EditorCategory& editorUserInterfaceCategory() {
    static const EditorCategory category("userInterface");
    return category;
}
const EditorCategory& editorWindowPositioningCategory() {
    static const EditorCategory category("windowPositioning");
    return category;
}
const EditorCategory& editorScreenDetectionCategory() {
    static const EditorCategory category("screenDetection");
    return category;
}

constexpr const char* editorSaveWindowTitle = "Save Workspace";
constexpr const char* editorEditWindowTitle = "Edit Workspace";
constexpr const char* editorSaveDelegateServiceName = "SaveWorkspaceWindowDelegate";

// The rules of the boxed Update Positions report: "┌"/"└" and 73 "─".
std::string editorBoxBorder(const char* corner) {
    std::string border = corner;
    for (int i = 0; i < 73; ++i) border += "─";
    return border;
}

int editorSelectedCount(const AppSelectionItems& items) {
    return static_cast<int>(
        std::count_if(items.begin(), items.end(), [](const auto& item) { return item->isSelected.get(); }));
}

AppSelectionItems editorKeptItems(const AppSelectionItems& items) {
    AppSelectionItems kept;
    std::copy_if(items.begin(), items.end(), std::back_inserter(kept),
                 [](const auto& item) { return item->isSelected.get(); });
    return kept;
}

// The first stored workspace with this optional id, as the service's update
// matches it.
const Workspace* editorStoredWorkspace(const WorkspaceService& service, const std::optional<Uuid>& id) {
    const auto& list = service.workspaces.get();
    const auto found = std::find_if(list.begin(), list.end(), [&](const Workspace& w) { return w.id == id; });
    return found == list.end() ? nullptr : &*found;
}

bool editorHasRetina(const std::vector<ScreenInfo>& screens) {
    return std::any_of(screens.begin(), screens.end(),
                       [](const ScreenInfo& screen) { return screen.backingScaleFactor == 2.0; });
}

// Each application's kept windows numbered again from 0 in the order of
// their stored indices; windows without an application id keep theirs.
std::map<const AppSelectionItem*, std::int64_t> editorRenumberedIndices(const AppSelectionItems& kept) {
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
    // The hot keys the form let go of and has not taken again yet.
    std::vector<ShortcutName> suspended;
    // Edit window: the workspace's registry entry when the window opened.
    std::optional<Shortcut> openingShortcut;
    bool saved = false;
};

WorkspaceEditor::WorkspaceEditor(WorkspaceEditorParts parts, std::vector<WindowInfo> captured,
                                 bool closeNonWorkspaceWindows)
    : parts_(parts),
      captured_(std::move(captured)),
      form_(std::make_unique<WorkspaceForm>(std::move(parts), std::nullopt)),
      closeState_(std::make_shared<CloseState>()) {
    form_->closeNonWorkspaceWindows.set(closeNonWorkspaceWindows);
    connectForm();
}

WorkspaceEditor::WorkspaceEditor(WorkspaceEditorParts parts, Workspace workspace)
    : parts_(parts),
      form_(std::make_unique<WorkspaceForm>(std::move(parts), workspace)),
      closeState_(std::make_shared<CloseState>()) {
    if (workspace.id) closeState_->openingShortcut = parts_.registry.getShortcut(form_->recorderName());
    parts_.logger.debug((workspace.displayArrangement ? "[✓] " : "[✗] ") + workspace.name, editServiceName,
                        editorWorkspacesCategory());
    connectForm();
}

WorkspaceEditor::~WorkspaceEditor() = default;

void WorkspaceEditor::connectForm() {
    form_->setHostActions({
        .save = [this] { save(); },
        .cancel = [this] { cancel(); },
        .updatePositions = [this] { updatePositions(); },
    });
}

const char* WorkspaceEditor::serviceName() const { return isEdit() ? editServiceName : saveServiceName; }

std::string WorkspaceEditor::windowTitle() const { return isEdit() ? editorEditWindowTitle : editorSaveWindowTitle; }

void WorkspaceEditor::cameOnScreen() {
    if (isEdit()) {
        loadStoredRecord();
    } else {
        prepareNewWorkspace();
    }
    form_->setUpOnAppear();
    closeState_->suspended = form_->suspendedNames();
}

void WorkspaceEditor::prepareNewWorkspace() {
    if (!form_->selectedSpaceId->has_value()) form_->selectedSpaceId.set(parts_.workspaces.activeSpaceId.get());
    if (itemsBuilt_) return;
    itemsBuilt_ = true;
    AppSelectionItems items = buildAppSelectionItems(captured_, form_->itemContext());
    const std::size_t count = items.size();
    showItems(std::move(items));
    parts_.logger.debug("Prepared " + std::to_string(count) +
                            " app items for selection (excluding Quorvale windows), all selected by default",
                        saveServiceName, editorUserInterfaceCategory());
}

void WorkspaceEditor::loadStoredRecord() {
    const Workspace& opened = *form_->existingWorkspace();
    const Workspace* stored = opened.id ? editorStoredWorkspace(parts_.workspaces, opened.id) : nullptr;
    // A copy: showing the items may reach code that changes the stored list.
    const Workspace source = stored ? *stored : opened;
    AppSelectionItems items = buildAppSelectionItems(source.windowInfos, form_->itemContext());
    prefillDeeplinks(source.appDeeplinks.value_or(std::map<std::string, std::string>{}), items);
    showItems(std::move(items));
    form_->closeNonWorkspaceWindows.set(source.closeNonWorkspaceWindows.value_or(false));
    form_->skipLaunchMissingApps.set(source.skipLaunchMissingApps.value_or(false));
}

void WorkspaceEditor::showItems(AppSelectionItems items) {
    const int selected = editorSelectedCount(items);
    form_->appItems.set(std::move(items));
    form_->selectedCount.set(selected);
}

void WorkspaceEditor::leftScreen() {
    form_->restoreClearedShortcuts();
    closeState_->suspended.clear();
    if (isEdit()) return;
    parts_.registry.reset({ShortcutName::tempWorkspaceShortcut()});
    parts_.logger.debug("View disappeared, temporary shortcut reset", saveServiceName, editorUserInterfaceCategory());
}

bool WorkspaceEditor::refuseClashingShortcut() {
    const ShortcutName& recorderName = form_->recorderName();
    const std::optional<Shortcut> recorded = parts_.registry.getShortcut(recorderName);
    if (!recorded) return false;
    const KeyCombination candidate = ShortcutConverter::toRegistryShortcut(*recorded);
    const std::optional<ShortcutConflict> conflict = form_->findConflict(candidate, *form_->selectedSpaceId);
    if (!conflict) return false;
    // A new workspace's recording goes; an edited one's name gets back what
    // it held when the window opened, unless that is the clashing one.
    std::optional<Shortcut> kept = isEdit() ? closeState_->openingShortcut : std::nullopt;
    if (kept && ShortcutConverter::toRegistryShortcut(*kept) == candidate) kept = std::nullopt;
    parts_.registry.setShortcut(kept, recorderName);
    form_->notice.set(shortcutConflictNotice(*conflict, candidate, kept));
    parts_.logger.warning("🎹 WORKSPACE SHORTCUT CONFLICT: Shortcut conflicts with " + conflict->kind + " '" +
                              conflict->name + "' in the chosen space, resetting shortcut",
                          serviceName(), shortcutsLogCategory());
    return true;
}

void WorkspaceEditor::save() {
    if (isEdit()) {
        saveChanges();
    } else {
        saveNewWorkspace();
    }
}

void WorkspaceEditor::saveNewWorkspace() {
    if (refuseClashingShortcut()) return;
    const std::vector<ScreenInfo> screens = parts_.screens.screens();
    parts_.logger.info(std::string("Saving workspace: vertical=") +
                           boolText(WindowLayoutManager::isVerticalArrangement(screens)) +
                           ", hasRetina=" + boolText(editorHasRetina(screens)),
                       saveServiceName, editorWorkspacesCategory());
    parts_.toasts.showLoading("Capturing window information...");

    const AppSelectionItems kept = editorKeptItems(*form_->appItems);
    std::vector<WindowInfo> windows;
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
    const std::optional<Shortcut> recorded = parts_.registry.getShortcut(temporary);
    setShortcutFields(record, recorded);
    // Only the kept windows' deeplinks: a dropped window's would point at a
    // window the workspace does not have.
    std::map<std::string, std::string> deeplinks = collectAppDeeplinks(kept, parts_.classes);
    record.name = text::trimmed(*form_->name);
    record.windowInfos = std::move(windows);
    if (*form_->closeNonWorkspaceWindows) record.closeNonWorkspaceWindows = true;
    if (*form_->skipLaunchMissingApps) record.skipLaunchMissingApps = true;
    record.spaceId = *form_->selectedSpaceId;
    if (!deeplinks.empty()) record.appDeeplinks = std::move(deeplinks);

    parts_.workspaces.addWorkspace(record);
    parts_.logger.info("Workspace '" + record.name + "' saved successfully with " +
                           std::to_string(record.windowInfos.size()) + " windows",
                       saveServiceName, editorWorkspacesCategory());
    parts_.toasts.finishLoadingSuccess(record.name + " saved", 3.0);
    // The registration reads the temporary name, so it is emptied after.
    if (parts_.registerShortcutImmediately) parts_.registerShortcutImmediately(record);
    if (recorded) parts_.registry.reset({temporary});
    parts_.notifications.post(notification_names::refreshStatusMenu);
    closeState_->saved = true;
    dismissThenLog("Save Workspace modal dismissed successfully", editorWorkspacesCategory());
}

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
    const Workspace* stored = editorStoredWorkspace(parts_.workspaces, opened.id);
    if (!stored) {
        form_->nameError.set(std::string(WorkspaceService::workspaceGoneMessage));
        parts_.logger.warning("Workspace '" + opened.name + "' was deleted while being edited", editServiceName,
                              editorWorkspacesCategory());
        return;
    }
    if (refuseClashingShortcut()) return;
    // The stored record, not the copy the window opened with: a folder or a
    // layout given meanwhile stays.
    Workspace record = *stored;
    parts_.toasts.showLoading("Saving " + *form_->name + "...");

    const AppSelectionItems kept = editorKeptItems(*form_->appItems);
    const auto numbers = editorRenumberedIndices(kept);
    const auto renumbered = [&numbers](const AppSelectionItem& item) {
        const auto found = numbers.find(&item);
        return found == numbers.end() ? item.windowInfo.windowIndex : found->second;
    };
    record.windowInfos.clear();
    for (const auto& item : kept) {
        WindowInfo window = item->windowInfo;
        window.windowIndex = renumbered(*item);
        record.windowInfos.push_back(std::move(window));
    }
    record.name = text::trimmed(*form_->name);
    if (opened.id) takeRegistryShortcut(opened, record);
    record.closeNonWorkspaceWindows = *form_->closeNonWorkspaceWindows ? std::optional(true) : std::nullopt;
    record.skipLaunchMissingApps = *form_->skipLaunchMissingApps ? std::optional(true) : std::nullopt;
    record.spaceId = *form_->selectedSpaceId;
    std::map<std::string, std::string> deeplinks = collectAppDeeplinks(kept, parts_.classes, renumbered);
    record.appDeeplinks =
        deeplinks.empty() ? std::nullopt : std::optional<std::map<std::string, std::string>>(std::move(deeplinks));
    // Fresh frames belong with the displays they were captured on.
    if (positionsUpdated_) record.displayArrangement = parts_.captureDisplayArrangement();

    parts_.logger.debug("Updating workspace in service", editServiceName, editorWorkspacesCategory());
    parts_.workspaces.updateWorkspace(record);
    if (record.id && parts_.registerShortcutImmediately) {
        parts_.registerShortcutImmediately(record);
        parts_.logger.debug("Triggered immediate shortcut registration for updated workspace", editServiceName,
                            shortcutsLogCategory());
    }
    parts_.logger.debug("Posting notification to refresh menu", editServiceName, editorUserInterfaceCategory());
    parts_.notifications.post(notification_names::refreshStatusMenu);
    parts_.logger.debug("Refresh menu notification posted", editServiceName, editorUserInterfaceCategory());
    parts_.toasts.finishLoadingSuccess(record.name + " updated", 3.0);
    closeState_->saved = true;
    parts_.logger.debug("Attempting to close window after save", editServiceName, editorUserInterfaceCategory());
    dismissThenLog("Edit Workspace modal dismissed successfully", editorUserInterfaceCategory());
}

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

void WorkspaceEditor::cancel() {
    if (isEdit()) {
        dismissThenLog("Edit Workspace modal cancelled and dismissed", editorUserInterfaceCategory());
        return;
    }
    parts_.registry.reset({ShortcutName::tempWorkspaceShortcut()});
    parts_.logger.debug("Cancel clicked, temporary shortcut reset", saveServiceName, editorUserInterfaceCategory());
    dismissThenLog("Save Workspace modal cancelled and dismissed", editorWorkspacesCategory());
}

void WorkspaceEditor::updatePositions() {
    if (isEdit()) {
        parts_.toasts.showLoading("Capturing window positions...");
        recaptureWindows();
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
    const std::string top = editorBoxBorder("┌");
    const std::string bottom = editorBoxBorder("└");
    box(top);
    box("│ UPDATING WORKSPACE POSITIONS - STARTED");
    box(bottom);
    parts_.toasts.showLoading("Capturing current window positions...");
    const std::vector<ScreenInfo> screens = parts_.screens.screens();
    box("│ DISPLAY ARRANGEMENT:");
    box("│ - Total displays: " + std::to_string(screens.size()));
    box(WindowLayoutManager::isVerticalArrangement(screens) ? "│ - Arrangement: Vertical"
                                                            : "│ - Arrangement: Horizontal");
    box(std::string("│ - Has Retina displays: ") + boolText(editorHasRetina(screens)));
    for (std::size_t i = 0; i < screens.size(); ++i) {
        box("│ DISPLAY #" + std::to_string(i) + ":");
        box("│ - Frame: " + screens[i].frame.description());
        box("│ - Visible Frame: " + screens[i].visibleFrame.description());
        box("│ - Scale Factor: " + formatNumber(screens[i].backingScaleFactor));
    }
    recaptureWindows();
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
    const AppSelectionItems& current = *form_->appItems;
    const std::map<std::string, std::string> typed = snapshotDeeplinks(current);
    AppSelectionItems items =
        rebuildAppSelectionItemsKeepingSelection(parts_.captureWindows(), current, form_->itemContext());
    prefillDeeplinks(typed, items);
    showItems(std::move(items));
}

void WorkspaceEditor::dismissThenLog(const char* line, const LoggingService::LogCategory& category) {
    // The dismissal may take the editor with it.
    LoggingService& logger = parts_.logger;
    const char* service = serviceName();
    if (dismiss_) dismiss_();
    logger.debug(line, service, category);
}

std::function<void()> WorkspaceEditor::cleanUpAfterClose() const {
    ShortcutRegistry& registry = parts_.registry;
    const std::shared_ptr<CloseState> state = closeState_;
    const auto wakeSuspended = [&registry, state] {
        for (const ShortcutName& name : std::exchange(state->suspended, {})) registry.enable(name);
    };
    if (!isEdit()) {
        LoggingService& logger = parts_.logger;
        return [wakeSuspended, &registry, &logger] {
            wakeSuspended();
            logger.debug("Window will close, resetting temporary shortcut", editorSaveDelegateServiceName,
                         editorUserInterfaceCategory());
            registry.reset({ShortcutName::tempWorkspaceShortcut()});
        };
    }
    const std::optional<Uuid> id = form_->existingWorkspace()->id;
    if (!id) return wakeSuspended;
    WorkspaceService& workspaces = parts_.workspaces;
    return [wakeSuspended, &registry, &workspaces, state, id] {
        wakeSuspended();
        if (state->saved) return;
        const bool stillStored = editorStoredWorkspace(workspaces, id) != nullptr;
        setShortcutIfChanged(registry, stillStored ? state->openingShortcut : std::nullopt,
                             ShortcutName::workspace(*id));
    };
}

}  // namespace quorvale
