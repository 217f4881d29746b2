// The "Save Workspace" and "Edit Workspace" windows' work: filling the form, saving a new or edited workspace, Update Positions, cancelling and the clean-up after a close.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/workspace_form.h"
#include "shortcuts/shortcut.h"
#include "window/window_info.h"
#include "workspaces/workspace.h"

namespace quorvale {

struct ScreenInfo;

namespace tallywick {
class LogCategory;
}  // namespace tallywick

// One editor window's presenter. A new workspace is made from the windows
// captured just before the window opened; an edit starts from the copy it
// is opened with and writes over the stored record of the same id.
//
// Saving a new workspace stores it with the chosen windows, space, options,
// the kept windows' deeplinks and the combination recorded under
// "temp_workspace_shortcut", gives that combination to the workspace's own
// registry name, binds it at once, empties the temporary name, posts
// "RefreshStatusMenu" and closes the window.
//
// Saving an edit re-reads the stored record by id and changes only what the
// form edits (name, windows renumbered per application from 0, options,
// space, deeplinks of the kept windows, the shortcut the registry holds for
// the workspace, and the display arrangement when Update Positions ran), so
// a folder given meanwhile stays. A workspace that is gone is an error shown
// in the window, which stays open.
//
// Either save is refused, with an error under the name and nothing stored,
// when the chosen space is gone, when the recorded combination (a changed
// one, or one moved to another space) clashes in the chosen space, or when
// the workspace service did not store the record (one it cannot encode).
// The window closes only once the list is written: a write that failed
// (the list then goes back to what is stored) leaves the window open with
// everything in it, its error under the name. Save does nothing while a
// save is being written.
//
// Main thread only.
class WorkspaceEditor {
public:
    static constexpr const char* saveServiceName = "SaveWorkspaceView";
    static constexpr const char* editServiceName = "EditWorkspaceView";
    static constexpr const char* spaceGoneMessage = "The chosen space no longer exists. Choose another one.";
    static constexpr const char* notSavedMessage = "This workspace could not be saved.";
    static constexpr const char* notSavedPrefix = "This workspace could not be saved: ";

    // The save window over `captured` (the option to close other windows
    // starts as `closeNonWorkspaceWindows`).
    WorkspaceEditor(WorkspaceEditorParts parts, std::vector<WindowInfo> captured, bool closeNonWorkspaceWindows);
    // The edit window of `workspace`.
    WorkspaceEditor(WorkspaceEditorParts parts, Workspace workspace);
    ~WorkspaceEditor();
    WorkspaceEditor(const WorkspaceEditor&) = delete;
    WorkspaceEditor& operator=(const WorkspaceEditor&) = delete;

    WorkspaceForm& form() { return *form_; }
    bool isEdit() const { return form_->isEditSpace(); }
    // "Save Workspace" or "Edit Workspace".
    std::string windowTitle() const;

    // Each time the window comes on screen: the save window chooses the
    // active space (when none is chosen yet) and builds its list once; the
    // edit window loads the list, deeplinks and options from the stored
    // record. Then the form's own set-up.
    void cameOnScreen();
    // Each time it leaves the screen: the form's clean-up; a form that
    // records under the temporary name also empties it.
    void leftScreen();

    // The form's actions (see the class comment).
    void save();
    void cancel();
    void updatePositions();

    // Closes the window (the window dismissal), then runs `completion`,
    // which logs that the window was dismissed; the editor may be gone by
    // then. Set by the window.
    using Dismissal = std::function<void(std::function<void()> completion)>;
    // None: no dismissal (the window is going).
    void setDismiss(Dismissal dismiss) { dismiss_ = std::move(dismiss); }

    // What runs after every close of the window, however it closed: the hot
    // keys the form held back released; the temporary name emptied when the
    // form recorded under it; for an edit not saved, the workspace's
    // registry entry given back the combination its stored record holds at
    // that moment (emptied when the workspace is gone). Holds no reference
    // to the editor, which may be gone by then.
    std::function<void()> cleanUpAfterClose() const;

private:
    struct CloseState;

    void connectForm();
    const char* serviceName() const;
    // The save window's set-up on showing: the active space, the list once.
    void prepareNewWorkspace();
    // The edit window's: list, deeplinks and options from the stored record
    // (the copy it opened with when none is stored).
    void loadStoredRecord();
    // The list and its count, replaced together.
    void showItems(AppSelectionItems items);
    // Whether the recorder works on "temp_workspace_shortcut".
    bool recordsUnderTemporaryName() const { return !form_->recordsOwnName(); }
    void emptyTemporaryName();
    // Whether the chosen space is gone; then the error shows under the name.
    bool refuseGoneSpace();
    // Whether the combination recorded for the workspace clashes in the
    // space chosen now; a clash is taken back and named in the notice. An
    // edit that keeps its stored combination and space is not checked.
    bool refuseClashingShortcut();
    // Whether the service left `record` unstored (it refuses one it cannot
    // encode); then the loading toast ends in that error, which also shows
    // under the name. A service still loading stores it later, as it was asked.
    bool refuseUnstored(const Workspace& record);
    // The loading toast ends in `message`, which also shows under the name.
    void showNotSaved(const Workspace& record, const std::string& message);
    // Runs `stored` once the list holding `record` is written; a failed
    // write is shown instead and the window stays.
    void whenStored(const Workspace& record, std::function<void()> stored);
    void saveNewWorkspace();
    // A new workspace is stored: its shortcut goes live, the window closes.
    void finishNewWorkspace(const Workspace& record, const std::optional<Shortcut>& recorded);
    void saveChanges();
    // An edit is stored: the menu is told, the window closes.
    void finishChanges(const Workspace& record);
    // The per-window lines of a save.
    void logWindowReport(const std::vector<WindowInfo>& windows, const std::vector<ScreenInfo>& screens) const;
    // The edited workspace's registry entry copied into `record`, with its lines.
    void takeRegistryShortcut(const Workspace& opened, Workspace& record) const;
    // A new capture, selection and typed deeplinks carried over.
    void recaptureWindows();
    void dismissThenLog(const char* line, const tallywick::LogCategory& category);

    WorkspaceEditorParts parts_;
    std::vector<WindowInfo> captured_;
    std::unique_ptr<WorkspaceForm> form_;
    std::shared_ptr<CloseState> closeState_;
    Dismissal dismiss_;
    // The save window builds its list at its first showing only.
    bool itemsBuilt_ = false;
    // The edit window's list holds a fresh capture.
    bool positionsUpdated_ = false;
    // A save waits for its write.
    bool savePending_ = false;
    // What a write's outcome holds of the editor, which may be gone by then.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quorvale
