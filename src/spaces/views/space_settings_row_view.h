// One space on the Spaces page: its tile, name and counts, the recorder, Activate and the Edit/Delete menu.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "platform/published.h"
#include "shortcuts/chordwell/views/chordwell_view.h"
#include "spaces/space_settings_row.h"
#include "ui/views/settings_controls.h"
#include "ui/views/shown_text.h"

class QLabel;
class QMenu;
class QMessageBox;

namespace quorvale {

class QuorvaleChordwell;
class Styler;
class ThemeColorService;
class UnavailableShortcutMark;

// The row: the tile (the space colour with its icon and, while active, an
// accent dot; the accent with a white check while selected), the name (bold
// while active) over its counts, the recorder 150 wide, Activate (disabled
// while active) and the "⋮" menu with Edit and, in red, Delete, which asks
// first. The global space's row keeps the menu's place but shows neither it
// nor a recorder.
//
// A click on the row anywhere but its controls runs `onClick` (the page's
// selection toggle). The row draws itself again when the active space, the
// workspaces or the layouts change; a change of the stored spaces is the
// page's to follow, which rebuilds its rows or calls refresh() on them.
class SpaceSettingsRowView final : public QWidget {
public:
    static constexpr int recorderWidth = 150;

    SpaceSettingsRowView(Styler& styler, ThemeColorService& colors, const chordwell::ChordwellServices& recorders,
                         std::unique_ptr<SpaceSettingsRow> row, bool selected, std::function<void()> onClick,
                         QWidget* parent = nullptr);
    ~SpaceSettingsRowView() override;

    SpaceSettingsRow& row() { return *row_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    // Draws the space as it is stored now (its name, counts, active state).
    void refresh();

    ItemIconTile* tile() const { return tile_; }
    ElidedLabel* nameLabel() const { return name_; }
    QLabel* countsLabel() const { return counts_; }
    // Null for the global space.
    QuorvaleChordwell* recorder() const { return recorder_; }
    PlayCircleButton* activateButton() const { return activate_; }
    EllipsisMenuButton* menuButton() const { return menuButton_; }
    QMenu* menu() const { return menu_; }
    QAction* editAction() const { return edit_; }
    QAction* deleteAction() const { return delete_; }
    QMessageBox* deleteConfirmation() const { return deleteConfirmation_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showDeleteConfirmation();

    Styler& styler_;
    std::unique_ptr<SpaceSettingsRow> row_;
    bool selected_;
    std::function<void()> onClick_;
    ItemIconTile* tile_ = nullptr;
    ElidedLabel* name_ = nullptr;
    QLabel* counts_ = nullptr;
    QuorvaleChordwell* recorder_ = nullptr;
    PlayCircleButton* activate_ = nullptr;
    EllipsisMenuButton* menuButton_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* edit_ = nullptr;
    QAction* delete_ = nullptr;
    QPointer<QMessageBox> deleteConfirmation_;
    ItemClick click_;
    std::unique_ptr<UnavailableShortcutMark> shortcutMark_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace quorvale
