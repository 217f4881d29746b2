// One workspace on the Workspaces page as a list row, and what a row and a card share: their services, the status effect, the icon strip and the item menu.
#pragma once

#include <QGraphicsEffect>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "manager/views/workspace_style_effect.h"
#include "manager/views/workspaces_settings_view.h"
#include "manager/workspace_settings_item.h"
#include "platform/published.h"
#include "shortcuts/chordwell/views/chordwell_view.h"
#include "ui/views/settings_controls.h"
#include "ui/views/shown_text.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace quorvale {

class ApplicationIcons;
class GlobalBadge;
class QuorvaleChordwell;
class Styler;
class ThemeColorService;

// What every row and card draws with; each must outlive them.
struct WorkspaceItemViewServices {
    Styler& styler;
    ThemeColorService& colors;
    // The program's one cache of application icons.
    ApplicationIcons& icons;
    chordwell::ChordwellServices recorders;
};

// Up to five application icons, 20 square with rounded corners, each with
// the application's name as its tooltip, then the "+N" tag of the rest.
class WorkspaceIconStripView final : public QWidget {
public:
    WorkspaceIconStripView(Styler& styler, ApplicationIcons& icons, QWidget* parent = nullptr);
    void show(const WorkspaceSettingsItem& item);
    // The icons shown, in order, and the tag (hidden when nothing is left out).
    const std::vector<QLabel*>& iconLabels() const { return iconLabels_; }
    QLabel* restTag() const { return rest_; }

private:
    Styler& styler_;
    ApplicationIcons& icons_;
    std::vector<QLabel*> iconLabels_;
    QLabel* rest_;
};

// The "⋮" button and its menu: Edit, Clone, a divider, and Delete in red,
// which asks first. Clone and Delete are disabled for a workspace without id.
class WorkspaceItemMenuButton final : public EllipsisMenuButton {
public:
    WorkspaceItemMenuButton(Styler& styler, WorkspaceSettingsItem& item, QWidget* parent = nullptr);
    QAction* editAction() const { return edit_; }
    QAction* cloneAction() const { return clone_; }
    QAction* deleteAction() const { return delete_; }

private:
    QAction* edit_;
    QAction* clone_;
    QAction* delete_;
};

// The row: the tile (the workspace colour with its icon and, when the status
// style has a badge, a dot in its colour; the accent with a white check while
// selected), the name with the "global" badge over the summary, the icon
// strip, the recorder 150 wide ("No ID" without an id), Restore and the "⋮"
// menu. A double click on the tile or name opens the name field with Save
// and Cancel in place of Restore and the menu; Return saves, Escape cancels.
// The whole row takes the status style's opacity, saturation and help text.
//
// The row's background, outline, click selection and dragging are the
// list's. It draws itself again when the item asks (its shortcut or the
// displays changed) and when the stored workspaces or the active space
// change.
class WorkspaceSettingsRowView final : public QWidget, public SelectableWorkspaceItem {
public:
    static constexpr int recorderWidth = 150;

    WorkspaceSettingsRowView(const WorkspaceItemViewServices& services, std::unique_ptr<WorkspaceSettingsItem> item,
                             bool selected, QWidget* parent = nullptr);
    ~WorkspaceSettingsRowView() override;

    WorkspaceSettingsItem& item() { return *item_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) override;
    bool isRenaming() const override { return *item_->isEditing; }
    void refresh();

    ItemIconTile* tile() const { return tile_; }
    // Shown while the style has a badge and the row is not selected.
    QWidget* statusDot() const { return dot_; }
    QWidget* nameArea() const { return nameArea_; }
    ElidedLabel* nameLabel() const { return name_; }
    QLabel* summaryLabel() const { return summary_; }
    GlobalBadge* globalBadge() const { return badge_; }
    WorkspaceIconStripView* iconStrip() const { return strip_; }
    // The name field, its error line, Save and Cancel are made as a rename
    // first opens (most rows are never renamed): null until then.
    QLineEdit* nameField() const { return field_; }
    QLabel* renameErrorLabel() const { return renameError_; }
    QLabel* noticeLabel() const { return notice_; }
    // Null for a workspace without id, which shows noIdLabel() instead.
    QuorvaleChordwell* recorder() const { return recorder_; }
    QLabel* noIdLabel() const { return noId_; }
    PlayCircleButton* restoreButton() const { return restore_; }
    WorkspaceItemMenuButton* menuButton() const { return menu_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QMessageBox* deleteConfirmation() const { return deleteConfirmation_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showEditing();
    void makeRenameControls();

    Styler& styler_;
    std::unique_ptr<WorkspaceSettingsItem> item_;
    bool selected_;
    ItemIconTile* tile_ = nullptr;
    QWidget* dot_ = nullptr;
    QWidget* nameArea_ = nullptr;
    ElidedLabel* name_ = nullptr;
    GlobalBadge* badge_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* notice_ = nullptr;
    WorkspaceIconStripView* strip_ = nullptr;
    QWidget* editArea_ = nullptr;
    QLineEdit* field_ = nullptr;
    QLabel* renameError_ = nullptr;
    QuorvaleChordwell* recorder_ = nullptr;
    QLabel* noId_ = nullptr;
    PlayCircleButton* restore_ = nullptr;
    WorkspaceItemMenuButton* menu_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPointer<QMessageBox> deleteConfirmation_;
    // Whether the field was last shown open: it takes the focus only as it
    // opens, so that drawing the row again leaves the focus where it is.
    bool fieldShownOpen_ = false;
    std::vector<Subscription> subscriptions_;
};

// Shared by the row and the card.
namespace workspace_item_views {
// The workspace's delete confirmation over `parent`, while the item asks.
void followDeleteAlert(Styler& styler, QWidget* parent, WorkspaceSettingsItem& item, QPointer<QMessageBox>& shown);
// Keeps `field` showing the edited name and hands it what is typed; Return
// commits, Escape cancels (the field claims both before the window can take
// them), a loss of focus is reported.
void bindNameField(QLineEdit* field, WorkspaceSettingsItem& item, std::vector<Subscription>& subscriptions);
// What a row or card draws again on: the stored workspaces, the active
// space, the item's refresh, notice and refused name, and a restyle
// (`redraw`); the editing state (`showEditing`) and the delete question.
void follow(Styler& styler, QWidget* owner, WorkspaceSettingsItem& item, QPointer<QMessageBox>& deleteQuestion,
            std::function<void()> redraw, std::function<void()> showEditing,
            std::vector<Subscription>& subscriptions);
// A short line in the warning colour (the refused recording's reason, the
// refused name's).
void showWarningLine(Styler& styler, QLabel* label, const std::optional<std::string>& text);
}  // namespace workspace_item_views

}  // namespace quorvale
