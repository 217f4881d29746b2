// One workspace on the Workspaces page as a grid card: its preview, name, summary and controls.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "manager/views/workspace_settings_row_view.h"
#include "ui/views/shown_text.h"

class QGraphicsView;
class QLabel;
class QLineEdit;

namespace quorvale {

// Builds the card's preview of a workspace: a widget of the fixed size the
// preview computes its geometry for, which the card scales to fit.
using WorkspacePreviewFactory = std::function<QWidget*(const Workspace&, QWidget* parent)>;

// The card: the preview area (120 high, the window colour, corner 4, a thin
// border) with the "global" badge at its top-left and, while selected, the
// accent check at its top-right; the name (a double click opens the field:
// Return saves, Escape or a click elsewhere cancels) over the summary; a
// divider; the recorder, Restore and the "⋮" menu. Padded 12 on the card
// colour, corner 8, an accent line inside the edge while selected.
//
// Ctrl-click anywhere but on its controls runs `onSelect`; without one, a
// click on the card goes on to what holds it (the page's cell, which
// toggles the selection). A plain click selects nothing. The card is drawn
// at full strength and always offers Restore.
class WorkspaceSettingsCardView final : public QWidget, public SelectableWorkspaceItem {
public:
    static constexpr int previewAreaHeight = 120;
    static constexpr int previewWidth = 500;
    static constexpr int previewHeight = 220;

    WorkspaceSettingsCardView(const WorkspaceItemViewServices& services, std::unique_ptr<WorkspaceSettingsItem> item,
                              const WorkspacePreviewFactory& makePreview, bool selected,
                              std::function<void()> onSelect, QWidget* parent = nullptr);
    ~WorkspaceSettingsCardView() override;

    WorkspaceSettingsItem& item() { return *item_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) override;
    bool isRenaming() const override { return *item_->isEditing; }
    void refresh();

    QWidget* previewArea() const { return previewArea_; }
    // What the factory built; null without a factory.
    QWidget* preview() const { return preview_; }
    // Null for a workspace of a named space.
    GlobalBadge* globalBadge() const { return badge_; }
    // Shown only while selected.
    QWidget* selectionMark() const { return mark_; }
    ElidedLabel* nameLabel() const { return name_; }
    QLineEdit* nameField() const { return field_; }
    QLabel* summaryLabel() const { return summary_; }
    QLabel* renameErrorLabel() const { return renameError_; }
    QLabel* noticeLabel() const { return notice_; }
    // Null for a workspace without id.
    QuorvaleChordwell* recorder() const { return recorder_; }
    PlayCircleButton* restoreButton() const { return restore_; }
    WorkspaceItemMenuButton* menuButton() const { return menu_; }
    QMessageBox* deleteConfirmation() const { return deleteConfirmation_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showEditing();

    Styler& styler_;
    std::unique_ptr<WorkspaceSettingsItem> item_;
    bool selected_;
    std::function<void()> onSelect_;
    QWidget* previewArea_ = nullptr;
    QGraphicsView* previewHost_ = nullptr;
    QWidget* preview_ = nullptr;
    GlobalBadge* badge_ = nullptr;
    QWidget* mark_ = nullptr;
    ElidedLabel* name_ = nullptr;
    QLineEdit* field_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* renameError_ = nullptr;
    QLabel* notice_ = nullptr;
    QuorvaleChordwell* recorder_ = nullptr;
    PlayCircleButton* restore_ = nullptr;
    WorkspaceItemMenuButton* menu_ = nullptr;
    QPointer<QMessageBox> deleteConfirmation_;
    ItemClick click_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace quorvale
