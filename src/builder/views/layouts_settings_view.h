// The Layouts settings page: header with the list/grid switch and Add Layout, the filter, the grouping tips, the groups of rows or cards, and the footer or the selection bar.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <memory>
#include <vector>

#include "builder/layouts_settings_page.h"
#include "platform/published.h"
#include "shortcuts/chordwell/views/chordwell_view.h"
#include "ui/views/bulk_selection_bar.h"
#include "ui/views/group_name_sheet_view.h"
#include "ui/views/selection_footer.h"

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace quorvale {

class GroupSectionView;
class KitBanner;
class LayoutItemView;
class SettingsEmptyState;
class SettingsFooter;
class SettingsSearchBar;
class Styler;
class ThemeColorService;

// Builds its groups again whenever the store's list, the active space, the
// filter or the arrangement changes; a selection change only marks the
// items and swaps the footer for the selection bar. The group sheet, the
// delete confirmation and the Clear All question are window-modal dialogs
// over the settings window. Each item is selected by keyboard as
// ItemSelectionKeys says.
class LayoutsSettingsView final : public QWidget {
public:
    static constexpr int footerHeight = 60;

    LayoutsSettingsView(Styler& styler, ThemeColorService& colors, LayoutsSettingsPageParts parts,
                        const chordwell::ChordwellServices& recorders, QWidget* parent = nullptr);
    ~LayoutsSettingsView() override;

    LayoutsSettingsPage& page() { return *page_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QWidget* headerRow() const { return header_; }
    QToolButton* styleButton() const { return styleButton_; }
    QPushButton* addButton() const { return add_; }
    SettingsSearchBar* searchBar() const { return searchBar_; }
    KitBanner* tipsBanner() const { return tips_; }
    // What the content shows now; each null while not shown.
    SettingsEmptyState* emptyState() const { return empty_; }
    QWidget* noResults() const { return noResults_; }
    const std::vector<GroupSectionView*>& sections() const { return sections_; }
    // The rows or cards that have widgets now (those near the visible part
    // of the page), in the page's order.
    std::vector<LayoutItemView*> items() const;
    SettingsFooter* footer() const { return footer_; }
    QPushButton* clearAllButton() const { return clearAll_; }
    QPushButton* restoreButton() const { return restore_; }
    BulkSelectionBar* selectionBar() const { return selectionFooter_->bar(); }
    QPushButton* moveToSpaceButton() const { return selectionBar() != nullptr ? moveToSpace_ : nullptr; }
    QPushButton* groupSelectionButton() const { return selectionFooter_->groupSelectionButton(); }
    GroupNameSheetView* groupSheet() const { return sheet_; }
    QMessageBox* deleteConfirmation() const { return deleteConfirmation_; }
    QMessageBox* clearAllConfirmation() const { return clearAllConfirmation_; }

private:
    void rebuild();
    // Tab goes through the page as it reads, the rows of its lists in
    // their order however late they were made.
    void chainFocus();
    void showStyleButton();
    void showSelection();
    void showBottomArea();
    void showGroupSheet();
    void showDeleteConfirmation();
    void showClearAllConfirmation();
    void addBarActions(QHBoxLayout& line);

    Styler& styler_;
    ThemeColorService& colors_;
    chordwell::ChordwellServices recorders_;
    std::unique_ptr<LayoutsSettingsPage> page_;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* header_ = nullptr;
    QToolButton* styleButton_ = nullptr;
    QPushButton* add_ = nullptr;
    SettingsSearchBar* searchBar_ = nullptr;
    KitBanner* tips_ = nullptr;
    QWidget* content_ = nullptr;
    SettingsEmptyState* empty_ = nullptr;
    QWidget* noResults_ = nullptr;
    std::vector<GroupSectionView*> sections_;
    std::vector<FolderGroup<CustomLayoutTemplate>> groups_;
    std::size_t groupCount_ = 0;
    SettingsFooter* footer_ = nullptr;
    QPushButton* clearAll_ = nullptr;
    QPushButton* restore_ = nullptr;
    std::unique_ptr<SelectionFooter> selectionFooter_;
    QPointer<QPushButton> moveToSpace_;
    QPointer<GroupNameSheetView> sheet_;
    QPointer<QMessageBox> deleteConfirmation_;
    QPointer<QMessageBox> clearAllConfirmation_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace quorvale
