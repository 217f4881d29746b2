// The Spaces settings page: header with Add Space, the filter, a refused recording's notice, the two tip banners, the groups of space rows, and Clear All or the selection bar.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/published.h"
#include "shortcuts/chordwell/views/chordwell_view.h"
#include "spaces/spaces_settings_page.h"
#include "ui/views/bulk_selection_bar.h"
#include "ui/views/group_name_sheet_view.h"
#include "ui/views/selection_footer.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace quorvale {

class ContentUnavailableView;
class GroupSectionView;
class KitBanner;
class KitCloseButton;
class SettingsFooter;
class SettingsSearchBar;
class SpaceSettingsRowView;
class Styler;
class ThemeColorService;

// Builds its groups again when the filter or the refresh trigger changes,
// and when a change to the stored spaces moves, adds or removes a row or a
// group; any other change (a shortcut, a recording, Clear All's updates)
// leaves the rows in place to redraw themselves, so a recorder in use is
// never destroyed under the user. A selection change only marks the rows and
// swaps the footer for the selection bar. The group sheet is a window-modal
// dialog over the settings window. Each row is selected by keyboard as
// ItemSelectionKeys says.
class SpacesSettingsView final : public QWidget {
public:
    static constexpr int footerHeight = 60;

    SpacesSettingsView(Styler& styler, ThemeColorService& colors, SpacesSettingsPageParts parts,
                       const chordwell::ChordwellServices& recorders, QWidget* parent = nullptr);
    ~SpacesSettingsView() override;

    SpacesSettingsPage& page() { return *page_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QPushButton* addButton() const { return add_; }
    SettingsSearchBar* searchBar() const { return searchBar_; }
    QWidget* noticeLine() const { return notice_; }
    QLabel* noticeLabel() const { return noticeText_; }
    KitCloseButton* noticeDismissButton() const { return noticeDismiss_; }
    KitBanner* introBanner() const { return intro_; }
    KitBanner* tipsBanner() const { return tips_; }
    // Null while the filter leaves spaces to show.
    ContentUnavailableView* noResults() const { return noResults_; }
    const std::vector<GroupSectionView*>& sections() const { return sections_; }
    // The rows that have widgets now (those near the visible part of the
    // page), in the page's order.
    std::vector<SpaceSettingsRowView*> rows() const;
    SettingsFooter* footer() const { return footer_; }
    QPushButton* clearAllButton() const { return clearAll_; }
    BulkSelectionBar* selectionBar() const { return selectionFooter_->bar(); }
    QPushButton* groupSelectionButton() const { return selectionFooter_->groupSelectionButton(); }
    GroupNameSheetView* groupSheet() const { return sheet_; }

private:
    // Each group's key and its spaces' ids, in the order shown.
    using ListShape = std::vector<std::pair<std::string, std::vector<Uuid>>>;
    static ListShape shapeOf(const std::vector<FolderGroup<WorkspaceSpace>>& groups);

    void showStoredSpaces();
    void rebuild();
    // Tab goes through the page as it reads, the rows of its lists in
    // their order however late they were made.
    void chainFocus();
    void showBanners();
    void showNotice();
    void showSelection();
    void showGroupSheet();

    Styler& styler_;
    ThemeColorService& colors_;
    chordwell::ChordwellServices recorders_;
    std::unique_ptr<SpacesSettingsPage> page_;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QPushButton* add_ = nullptr;
    SettingsSearchBar* searchBar_ = nullptr;
    QWidget* notice_ = nullptr;
    QLabel* noticeText_ = nullptr;
    KitCloseButton* noticeDismiss_ = nullptr;
    KitBanner* intro_ = nullptr;
    KitBanner* tips_ = nullptr;
    QWidget* content_ = nullptr;
    ContentUnavailableView* noResults_ = nullptr;
    std::vector<GroupSectionView*> sections_;
    ListShape shown_;
    SettingsFooter* footer_ = nullptr;
    QPushButton* clearAll_ = nullptr;
    std::unique_ptr<SelectionFooter> selectionFooter_;
    QPointer<GroupNameSheetView> sheet_;
    // The group sections' drop target; this page takes no drops.
    Published<std::optional<std::string>> noDropTarget_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace quorvale
