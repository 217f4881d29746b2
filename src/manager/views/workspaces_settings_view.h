// The Workspaces settings page: header with the list/grid switch and Add Workspace, the filter, the grouping tips, the groups of framed rows or cards, and Clear All or the selection bar.
#pragma once

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "manager/workspaces_settings_page.h"
#include "platform/published.h"
#include "ui/views/bulk_selection_bar.h"
#include "ui/views/group_name_sheet_view.h"
#include "ui/views/selection_footer.h"
#include "ui/views/settings_controls.h"

class QHBoxLayout;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace quorvale {

class ContentUnavailableView;
class GroupSectionView;
class KitBanner;
class SettingsEmptyState;
class SettingsFooter;
class SettingsSearchBar;
class Styler;

// Builds a workspace's row or card, told whether the page's selection holds
// it. The program passes the real row and card; tests pass stand-ins.
using WorkspaceItemFactory = std::function<QWidget*(const Workspace& workspace, bool selected, QWidget* parent)>;

// What a built row or card implements to follow the page's selection in
// place, so that a rename or a recording in it survives a selection change.
// An item without it is built again instead.
class SelectableWorkspaceItem {
public:
    virtual ~SelectableWorkspaceItem() = default;
    virtual void setSelected(bool selected) = 0;
    // Its name field is open: it is kept when its record changes, so that
    // what was typed stays until the name is stored or given up (it draws
    // the record afresh itself).
    virtual bool isRenaming() const { return false; }
};

// One workspace's place in the page: the row or card a factory built, held
// so that the page can give it a fresh one when its record changes and tell
// it a selection change. In the list it draws the row's card-coloured box and, while
// selected, the accent line around it; a card draws its own. A Ctrl-click
// that the item does not take itself toggles the selection; a drag carries
// the id while the page shows groups.
class WorkspaceItemCell final : public QWidget {
public:
    WorkspaceItemCell(Styler& styler, WorkspacesSettingsPage& page, const WorkspaceItemFactory& factory,
                      Workspace workspace, bool selected, bool framed, std::function<bool()> draggable,
                      QWidget* parent = nullptr);
    ~WorkspaceItemCell() override;

    const Uuid& id() const { return id_; }
    const Workspace& workspace() const { return workspace_; }
    bool isSelected() const { return selected_; }
    bool isFramed() const { return framed_; }
    QWidget* item() const { return item_; }

    // Gives the item a fresh one when the record differs from what it was
    // built with; a selection change alone it tells the item (building a
    // fresh one only for an item that cannot follow it). Otherwise leaves it
    // (and whatever the user is doing in it) alone.
    void refresh(const Workspace& workspace, bool selected);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void rebuildItem();

    Styler& styler_;
    WorkspacesSettingsPage& page_;
    const WorkspaceItemFactory& factory_;
    Workspace workspace_;
    Uuid id_;
    bool selected_;
    bool framed_;
    QWidget* item_ = nullptr;
    ItemClick click_;
    Subscription restyled_;
};

// Builds its groups again when the filter, the style, the active space or
// the refresh trigger changes, and when a change to the stored workspaces,
// or a name field opening or closing under a filter, moves, adds or removes
// one; any other change gives only the changed workspaces fresh rows or
// cards, so that one being edited elsewhere on the page is not torn down. A selection change reaches the selected and
// deselected items in place and swaps the footer for the selection bar.
// Each cell is selected by keyboard as ItemSelectionKeys says.
// The group sheet is window-modal over the settings window. Each time the
// page comes on screen it asks for the once-per-run shortcut pass.
class WorkspacesSettingsView final : public QWidget {
public:
    static constexpr int footerHeight = 60;

    WorkspacesSettingsView(Styler& styler, WorkspacesSettingsPageParts parts, WorkspaceItemFactory makeRow,
                           WorkspaceItemFactory makeCard, QWidget* parent = nullptr);
    ~WorkspacesSettingsView() override;

    WorkspacesSettingsPage& page() { return *page_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QWidget* headerRow() const { return header_; }
    QToolButton* styleButton() const { return styleButton_; }
    QPushButton* addButton() const { return add_; }
    SettingsSearchBar* searchBar() const { return searchBar_; }
    KitBanner* tipsBanner() const { return tips_; }
    // What the content shows now; each null while not shown.
    SettingsEmptyState* emptyState() const { return empty_; }
    ContentUnavailableView* noResults() const { return noResults_; }
    const std::vector<GroupSectionView*>& sections() const { return sections_; }
    // The rows or cards that have widgets now (those near the visible part
    // of the page), in the page's order.
    std::vector<WorkspaceItemCell*> cells() const;
    SettingsFooter* footer() const { return footer_; }
    QPushButton* clearAllButton() const { return clearAll_; }
    BulkSelectionBar* selectionBar() const { return selectionFooter_->bar(); }
    // Null while the bar is away or there is no space to move to.
    QPushButton* moveToSpaceButton() const;
    QPushButton* groupSelectionButton() const { return selectionFooter_->groupSelectionButton(); }
    GroupNameSheetView* groupSheet() const { return sheet_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The groups as keys and ids, and the style: what decides whether the
    // cells can stay.
    struct Shape {
        bool grid = false;
        std::vector<std::pair<std::string, std::vector<std::optional<Uuid>>>> groups;
        friend bool operator==(const Shape&, const Shape&) = default;
    };
    Shape shapeOf(const std::vector<FolderGroup<Workspace>>& groups) const;
    // The page's groups without the workspaces that cannot be named to a row.
    std::vector<FolderGroup<Workspace>> shownGroups() const;
    WorkspaceItemCell* makeCell(std::size_t group, std::size_t index, QWidget* parent);
    void showStoredWorkspaces();
    void rebuild();
    void showSelection();
    // Tab goes through the page as it reads, the rows of its lists in
    // their order however late they were made.
    void chainFocus();
    void showGroupSheet();
    void addBarActions(QHBoxLayout& line);

    Styler& styler_;
    WorkspaceItemFactory makeRow_;
    WorkspaceItemFactory makeCard_;
    std::unique_ptr<WorkspacesSettingsPage> page_;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* header_ = nullptr;
    QToolButton* styleButton_ = nullptr;
    QPushButton* add_ = nullptr;
    SettingsSearchBar* searchBar_ = nullptr;
    KitBanner* tips_ = nullptr;
    QWidget* content_ = nullptr;
    SettingsEmptyState* empty_ = nullptr;
    ContentUnavailableView* noResults_ = nullptr;
    std::vector<GroupSectionView*> sections_;
    // What each section shows, id-less workspaces left out.
    std::vector<FolderGroup<Workspace>> groups_;
    Shape shown_;
    std::size_t groupCount_ = 0;
    SettingsFooter* footer_ = nullptr;
    QPushButton* clearAll_ = nullptr;
    std::unique_ptr<SelectionFooter> selectionFooter_;
    QPointer<QPushButton> moveToSpace_;
    QPointer<GroupNameSheetView> sheet_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace quorvale
