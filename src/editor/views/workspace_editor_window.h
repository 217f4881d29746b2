// The "Save Workspace" and "Edit Workspace" windows' content: the form's two columns over its presenter, and the Cancel and save footer.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/deeplink_field.h"
#include "editor/workspace_editor.h"
#include "manager/views/workspace_preview_view.h"
#include "platform/published.h"
#include "shortcuts/chordwell/views/chordwell_view.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace quorvale {

class ApplicationIcons;
class ModalFooter;
class NameRecorderSection;
class Styler;
class UserDefaults;
class WindowDismissalManager;
class WorkspaceAppRowView;

// Asks the user for a folder or file, in a dialog parented to `parent`:
// the chosen absolute path, or none when cancelled.
using DeeplinkFileChooser =
    std::function<std::optional<std::string>(QWidget* parent, const DeeplinkBrowseRequest& request)>;
// The program's chooser: a modal Qt file dialog over `parent`.
DeeplinkFileChooser qtDeeplinkFileChooser();

// What the editor windows are drawn with. Every reference must outlive them.
struct WorkspaceEditorViewServices {
    Styler& styler;
    chordwell::ChordwellServices recorders;
    // Application icons of the rows.
    ApplicationIcons& icons;
    // The mini-map's services (the program's one display cache).
    WorkspacePreviewServices preview;
    // The deeplink tip's dismissal.
    UserDefaults& defaults;
    DeeplinkFileChooser chooseFile;
};

// The editor window's content, 920 × 640: a 340 pt left column
// ("Workspace Information" with the name field, the recorder and the hint,
// the space menu, "Restore Settings" at the foot), a divider, and a
// scrolling right column (the preview section with "Update Positions", the
// multi-window note and the mini-map, the display-change banner in edit
// mode, the applications section with its tip, rows and summary), above the
// footer, where Escape cancels and Return saves while saving is allowed.
// Every control writes the presenter at once and follows it; colours come
// from the styler. The presenter closes the window through the dismissal.
class WorkspaceEditorWindow final : public QWidget {
public:
    static constexpr int contentWidth = 920;
    static constexpr int contentHeight = 640;
    static constexpr int leftColumnWidth = 340;

    WorkspaceEditorWindow(const WorkspaceEditorViewServices& services, std::shared_ptr<WorkspaceEditor> editor,
                          QWidget* parent = nullptr);
    ~WorkspaceEditorWindow() override;

    WorkspaceEditor& editor() { return *editor_; }
    // For tests and the gallery.
    QLineEdit* nameField() const;
    QComboBox* spaceMenu() const;
    QPushButton* updatePositionsButton() const;
    QPushButton* selectAllButton() const;
    QPushButton* deselectAllButton() const;
    QPushButton* cancelButton() const;
    QPushButton* saveButton() const;
    // The application rows that have widgets now (those near the visible
    // part of the list), in list order.
    std::vector<WorkspaceAppRowView*> rows() const;
    WorkspacePreviewView* preview() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Parts;

    QWidget* buildInformationSection(QWidget* parent);
    QWidget* buildRestoreSection(QWidget* parent);
    QWidget* buildPreviewSection(QWidget* parent);
    QWidget* buildApplicationsSection(QWidget* parent);
    void fillSpaceMenu();
    void showSelectedSpace();
    // The rows, the list's scroll region and what follows the selection,
    // after the list was replaced.
    void showItems();
    QWidget* makeRow(std::size_t index, QWidget* parent);
    // A row opened or closed its deeplink editor.
    void rowControlsChanged();
    void showListScrolling();
    void showSaveEnabled();
    void showSummary();
    void showSelection();
    void showMultiWindowNote();
    void queuePreview();
    void rebuildPreview();
    // Puts the controls made since the window was built in their Tab order.
    void chainFocus();
    void restyle();

    std::unique_ptr<Parts> parts_;
    std::shared_ptr<WorkspaceEditor> editor_;
};

}  // namespace quorvale
