// One layout of the Layouts page as a list row, and the controls a row and a card share: the recorder, Apply and the item menu.
#pragma once

#include <QToolButton>
#include <QWidget>

#include <functional>
#include <memory>

#include "platform/published.h"
#include "platform/uuid.h"
#include "shortcuts/chordwell/views/chordwell_view.h"
#include "ui/views/settings_controls.h"
#include "ui/views/shown_text.h"

class QLabel;
class QMenu;
class QPainter;
class QRectF;

namespace quorvale {

class GlobalBadge;
class LayoutsSettingsPage;
class QuorvaleChordwell;
class Styler;
class ThemeColorService;
class UnavailableShortcutMark;

// The recorder bound to the layout's own registry name; what it records
// goes into the record.
QuorvaleChordwell* makeLayoutRecorder(const chordwell::ChordwellServices& recorders, LayoutsSettingsPage& page,
                                      const Uuid& id, QWidget* parent);
// The round Apply button.
PlayCircleButton* makeLayoutApplyButton(Styler& styler, LayoutsSettingsPage& page, const Uuid& id, QWidget* parent);

// The "⋮" button and its menu: Edit, Clone, a divider, and Delete in red,
// which asks first (the page's confirmation).
class LayoutItemMenuButton final : public EllipsisMenuButton {
public:
    LayoutItemMenuButton(Styler& styler, LayoutsSettingsPage& page, const Uuid& id, QWidget* parent = nullptr);
    QAction* editAction() const { return edit_; }
    QAction* cloneAction() const { return clone_; }
    QAction* deleteAction() const { return delete_; }

private:
    QAction* edit_;
    QAction* clone_;
    QAction* delete_;
};

// Shared by the row and the card: Ctrl-click toggles the selection (a plain
// click does nothing), except on the recorder, Apply and the menu, which a
// click only operates; a drag carries the id while the page shows groups.
class LayoutItemView : public QWidget {
public:
    LayoutItemView(Styler& styler, LayoutsSettingsPage& page, const Uuid& id, bool selected, QWidget* parent);
    ~LayoutItemView() override;

    const Uuid& id() const { return id_; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);

    QuorvaleChordwell* recorder() const { return recorder_; }
    PlayCircleButton* applyButton() const { return apply_; }
    LayoutItemMenuButton* menuButton() const { return menu_; }
    ElidedLabel* nameLabel() const { return name_; }
    // Null for a layout of a named space.
    GlobalBadge* globalBadge() const { return badge_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The card-coloured rounded box and, while selected, its accent line.
    void paintFrame(QPainter& painter) const;
    // Once the name is made: marks it when the layout's combination does
    // nothing here.
    void markShortcut();

    Styler& styler_;
    LayoutsSettingsPage& page_;
    Uuid id_;
    bool selected_;
    QuorvaleChordwell* recorder_ = nullptr;
    PlayCircleButton* apply_ = nullptr;
    LayoutItemMenuButton* menu_ = nullptr;
    ElidedLabel* name_ = nullptr;
    std::unique_ptr<UnavailableShortcutMark> shortcutMark_;
    GlobalBadge* badge_ = nullptr;
    Subscription restyled_;

private:
    ItemClick click_;
};

// The row: the icon tile (the layout colour with its icon, or the accent
// with a check while selected), the name with the global badge, the
// recorder 150 wide, Apply and the menu.
class LayoutRowView final : public LayoutItemView {
public:
    static constexpr int recorderWidth = 150;

    LayoutRowView(Styler& styler, ThemeColorService& colors, const chordwell::ChordwellServices& recorders,
                  LayoutsSettingsPage& page, const Uuid& id, bool selected, QWidget* parent = nullptr);
    ~LayoutRowView() override;

    void setSelected(bool selected) override;
    ItemIconTile* tile() const { return tile_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ItemIconTile* tile_;
};

}  // namespace quorvale
