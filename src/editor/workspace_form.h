// The workspace form both editor windows show: name and its checks, space, restore options, the application list and its selection, the preview's selection, the shortcut recorder and what it keeps out of the registry's grabs.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "displays/display_fingerprint.h"
#include "editor/app_selection_item.h"
#include "platform/published.h"
#include "platform/uuid.h"
#include "shortcuts/name_recorder_fields.h"
#include "shortcuts/recorder_conflict_guard.h"
#include "shortcuts/shortcut_conflicts.h"
#include "shortcuts/shortcut_name.h"
#include "window/window_info.h"
#include "workspaces/workspace.h"

namespace quorvale {

class ApplicationCatalogue;
class ApplicationClassSource;
class LoggingService;
class NotificationCenter;
class Scheduler;
class Screens;
class ShortcutRegistry;
class SpaceManager;
class UserDefaults;
class WindowLayoutManager;
class WorkspaceService;

namespace pipbloom {
class ToastManager;
}  // namespace pipbloom

// What the editor windows are built over. Every reference must outlive the
// editor and the clean-up it hands out.
struct WorkspaceEditorParts {
    WorkspaceService& workspaces;
    SpaceManager& spaces;
    ShortcutRegistry& registry;
    // Who else uses a combination just recorded.
    ShortcutConflictLookup findConflict;
    // Binds a just-saved new workspace's shortcut now (the shortcut
    // service's immediate registration, which reads what
    // "temp_workspace_shortcut" holds). Never called for an edit.
    std::function<void(const Workspace&)> registerShortcutImmediately;
    // The windows on screen now, front to back, as a workspace saves them.
    std::function<std::vector<WindowInfo>()> captureWindows;
    // The displays connected now, as a workspace stores them.
    std::function<DisplayArrangementInfo()> captureDisplayArrangement;
    // Whether a workspace's saved displays changed critically since.
    std::function<bool(const Workspace&)> hasCriticalDisplayChanges;
    const Screens& screens;
    WindowLayoutManager& layoutManager;
    const ApplicationCatalogue& catalogue;
    const ApplicationClassSource& classes;
    pipbloom::ToastManager& toasts;
    // Where "RefreshStatusMenu" is posted after a save.
    NotificationCenter& notifications;
    // The deeplink tip's dismissal.
    UserDefaults& defaults;
    // The name field's 0.35 s focus.
    Scheduler& scheduler;
    LoggingService& logger;
    // The program's own application id: its windows are never offered.
    std::optional<std::string> ownBundleID;
};

// One entry of the space menu.
struct SpaceChoice {
    // None: the global space.
    std::optional<Uuid> id;
    std::string name;

    friend bool operator==(const SpaceChoice&, const SpaceChoice&) = default;
};

// The form of the "Save Workspace" window (no existing workspace: create
// mode) and of the "Edit Workspace" window (edit mode). Its controls write
// the published values directly; commands are the methods below. The form
// stores nothing: Save, Cancel and Update Positions call the host's actions
// (the editor's), and only after savePressed() found the name good.
//
// The recorder works on the registry name recorderName():
// "temp_workspace_shortcut" in create mode (and in edit mode for a workspace
// without an id), "workspace_<ID>" in edit mode. A combination the recorder
// refuses gives way to the stored record's in edit mode. While the form is
// on screen for a named space, the hot keys of the workspaces of other named
// spaces are held back in the registry (their stored entries untouched; see
// ShortcutRegistry::holdBack) and released when it leaves the screen or is
// destroyed.
//
// Main thread only.
class WorkspaceForm {
public:
    static constexpr const char* serviceName = "WorkspaceFormView";
    static constexpr double nameFocusDelay = 0.35;
    static constexpr const char* informationTitle = "Workspace Information";
    static constexpr const char* nameCaption = "Name this workspace and optionally set a shortcut to restore it.";
    static constexpr const char* spaceCaption = "Choose which space this workspace belongs to.";
    static constexpr const char* displayWarningTitle = "Display Configuration Changed";
    static constexpr const char* displayWarningMessage =
        "Critical display configuration changes detected since this workspace was created. Windows may not restore "
        "to their original positions. Click \"Update Positions\" to capture the current window layout if needed.";
    // Rows shown without a scroll region; more scroll in 240 pt.
    static constexpr int rowsWithoutScroll = 6;
    static constexpr const char* deeplinkTipKey = "quorvale.banner.workspaceForm.deeplinks";

    struct HostActions {
        std::function<void()> save;
        std::function<void()> cancel;
        std::function<void()> updatePositions;
    };

    // `existing`: the workspace being edited (edit mode); none: create mode.
    WorkspaceForm(WorkspaceEditorParts parts, std::optional<Workspace> existing);
    // Gives back every hot key it let go of.
    ~WorkspaceForm();
    WorkspaceForm(const WorkspaceForm&) = delete;
    WorkspaceForm& operator=(const WorkspaceForm&) = delete;

    // The name as typed. Every change takes a shown name error away.
    Published<std::string> name;
    Published<std::optional<std::string>> nameError;
    // Who owns a combination the recorder just refused.
    Published<std::optional<std::string>> notice;
    Published<std::uint64_t> nameFocusRequests{0};
    // The list the rows show, in order; replaced whole by a (re)build.
    Published<AppSelectionItems> appItems;
    // Set again by every action that changes a selection.
    Published<int> selectedCount{0};
    Published<bool> closeNonWorkspaceWindows{false};
    Published<bool> skipLaunchMissingApps{false};
    // None: the global space.
    Published<std::optional<Uuid>> selectedSpaceId;

    void setHostActions(HostActions actions) { host_ = std::move(actions); }
    const WorkspaceEditorParts& parts() const { return parts_; }
    // Names, labels and orders items.
    AppSelectionContext itemContext() const;

    bool isEditSpace() const { return existing_.has_value(); }
    const std::optional<Workspace>& existingWorkspace() const { return existing_; }
    // "Save Changes" or "Save Workspace".
    std::string saveTitle() const;

    // The name's hint line: the name error, else the recorder's notice, else
    // the caption.
    NameRecorderHint hint() const;
    // For the window's "Workspace Information" section.
    NameRecorderFields nameRecorderFields();
    const ShortcutName& recorderName() const { return recorder_.name(); }
    RecorderConflictGuard& recorder() { return recorder_; }

    // "Global" first, then every stored space in the space manager's order.
    std::vector<SpaceChoice> spaceChoices() const;

    // True for an empty name (untrimmed); else false for an empty list;
    // else true when no item is selected.
    bool isSaveDisabled() const;
    // The trimmed name must be non-empty and free in the chosen space (and
    // the global space), the edited workspace aside. Sets or clears the
    // name error; a refusal also sends the focus to the name field.
    bool validateName();

    // Only in edit mode, for a workspace whose saved displays changed.
    bool displayWarning() const;

    // The applications section's explanation, following the first option.
    std::string explanation() const;
    // "Selected: <n> of <total> apps".
    std::string selectionSummary() const;
    bool listScrolls() const { return static_cast<int>(appItems->size()) > rowsWithoutScroll; }
    void selectAll();
    void deselectAll();
    // The row's switch set the item at `index` to `selected`.
    void setSelected(std::size_t index, bool selected);
    // A click on the row line at `index` inverts its selection.
    void rowClicked(std::size_t index);
    // The field of the item at `index` now reads `text` (as typed).
    void setDeeplink(std::size_t index, std::string text);

    // The selected items' windows, in list order, for the preview.
    std::vector<WindowInfo> previewWindowInfos() const;
    // The saved displays the preview draws over (edit mode), else none.
    std::optional<DisplayArrangementInfo> previewArrangement() const;
    // The preview closed this window: the first selected item of the same
    // application id and frame origin is deselected.
    void closeFromPreview(const WindowInfo& window);
    // Applications with two or more selected windows, named once each, in
    // the order of their second selected window.
    std::vector<std::string> multiWindowAppNames() const;
    // The three lines of the multi-window note; none when no application
    // has two selected windows.
    std::optional<std::vector<std::string>> multiWindowWarning() const;

    // The footer's buttons and keys.
    void cancelPressed();
    // Validates the name and the selected items' deeplinks (each field
    // shows its own refusal); only a good name and deeplinks that can be
    // typed reach the host's save. While the workspace list loads, all of
    // it waits for the load's end.
    void savePressed();
    void updatePositionsPressed();

    // The form came on screen: hot keys of other spaces' workspaces let go
    // of (see above), and 0.35 s later the name field takes the focus.
    void setUpOnAppear();
    // The form left the screen: every hot key it let go of is taken again.
    void restoreClearedShortcuts();
    // What it holds back now.
    const std::vector<ShortcutName>& suspendedNames() const { return *heldBack_; }

    // The recorder's target space: the saved one in edit mode, the chosen
    // one otherwise.
    std::optional<Uuid> recordingTargetSpace() const;

private:
    // The editor re-checks the recorded combination against the space
    // chosen at the end, as the recorder checked it.
    friend class WorkspaceEditor;

    // Whether the recorder writes the edited workspace's own name.
    bool recordsOwnName() const;
    // The warning that a recorded combination is refused, `where` told
    // after the owner's name (" in the chosen space", or nothing).
    static std::string conflictLogLine(const ShortcutConflict& conflict, const std::string& where);
    RecorderConflictGuardParts recorderParts();
    // Who else uses `candidate` for a workspace of `targetSpace` (none: the
    // global space), the edited workspace aside.
    std::optional<ShortcutConflict> findConflict(const KeyCombination& candidate,
                                                 const std::optional<Uuid>& targetSpace) const;
    void logRecording(const std::optional<Shortcut>& shortcut, const std::optional<ShortcutConflict>& conflict) const;
    // The save as pressed, once the workspace list is what the store holds.
    void saveOnceLoaded();
    void refuseName(std::string error);
    void requestNameFocus();
    void recountSelection();
    void setAllSelected(bool selected);
    // None for a position past the list's end.
    std::shared_ptr<AppSelectionItem> itemAt(std::size_t index) const;
    void suspendOtherSpacesShortcuts();

    WorkspaceEditorParts parts_;
    std::optional<Workspace> existing_;
    HostActions host_;
    RecorderConflictGuard recorder_;
    // The names it holds back, shared with the editor's clean-up after a
    // close, so that each is released exactly once by whichever comes first.
    std::shared_ptr<std::vector<ShortcutName>> heldBack_ = std::make_shared<std::vector<ShortcutName>>();
    Subscription nameChanges_;
    // A press waits for the workspace list's load: one more changes nothing.
    bool saveWaitsForLoad_ = false;
    // The delayed focus holds this weakly and does nothing once the form is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quorvale
