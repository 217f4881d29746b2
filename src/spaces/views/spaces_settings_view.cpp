// The Spaces page's widgets, drawn from the styler and bound to the page's presenter.
#include "spaces/views/spaces_settings_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

#include "spaces/space_manager.h"
#include "spaces/views/space_settings_row_view.h"
#include "ui/kit_banner.h"
#include "ui/views/focus_chain.h"
#include "ui/views/group_section_view.h"
#include "ui/views/grouping_tips.h"
#include "ui/views/item_selection_keys.h"
#include "ui/views/kit_banner_view.h"
#include "ui/views/qt_text.h"
#include "ui/views/settings_controls.h"
#include "ui/views/settings_footers.h"
#include "ui/views/settings_page_frame.h"
#include "ui/views/styler.h"

namespace quorvale {

// Builds a settings page once, with its header, filter, notice, banners and footer, and then
// replaces only the list of groups below them as the presenter publishes changes. A new filter
// text or refresh trigger rebuilds the list outright, while a change to the stored spaces first
// compares the list's shape and rebuilds only if it differs. Selection, notice and group sheet
// changes each update their own part and leave the rows standing. Rows may be made after their
// section, so they are found by id and the tab order is chained again when they appear.
SpacesSettingsView::SpacesSettingsView(Styler& styler, ThemeColorService& colors, SpacesSettingsPageParts parts,
                                       const chordwell::ChordwellServices& recorders, QWidget* parent)
    : QWidget(parent),
      styler_(styler),
      colors_(colors),
      recorders_(recorders),
      page_(std::make_unique<SpacesSettingsPage>(std::move(parts))) {
    const SettingsPageFrame frame = makeSettingsPageFrame(styler_, this, SpacesSettingsPage::title);
    add_ = makeHeaderAccentButton(styler_, tr(SpacesSettingsPage::addTitle), frame.header.widget);
    connect(add_, &QPushButton::clicked, this, [this] { page_->add(); });
    frame.header.line->addWidget(add_);
    scroll_ = frame.scroll;
    column_ = frame.column;
    QWidget* host = frame.content;
    QVBoxLayout* outer = frame.outer;

    searchBar_ = new SettingsSearchBar(styler_, SpacesSettingsPage::filterPlaceholder, page_->searchText, host);
    column_->addWidget(searchBar_);

    notice_ = new QWidget(host);
    auto* noticeLine = new QHBoxLayout(notice_);
    noticeLine->setContentsMargins(0, 0, 0, 0);
    noticeLine->setSpacing(6);
    noticeText_ = plainLabel(QString(), notice_);
    noticeText_->setWordWrap(true);
    noticeText_->setFont(Styler::font(11, KitWeight::regular));
    noticeLine->addWidget(noticeText_, 1);
    noticeDismiss_ = new KitCloseButton(styler_, notice_);
    noticeDismiss_->setAccessibleName(tr("Dismiss"));
    connect(noticeDismiss_, &QAbstractButton::clicked, this, [this] { page_->dismissNotice(); });
    noticeLine->addWidget(noticeDismiss_, 0, Qt::AlignVCenter);
    column_->addWidget(notice_);

    intro_ = new KitBanner(styler_, page_->parts().defaults, BannerStyle::tip, SpacesSettingsPage::introBannerKey,
                           tipBannerContent(styler_, "About spaces", false,
                                            {"Organize shortcuts into named contexts like Work or Personal",
                                             "Reuse shortcuts across spaces \u00b7 a global workspace's shortcut "
                                             "works only while no space is active"},
                                            3),
                           host);
    column_->addWidget(intro_);
    tips_ = new KitBanner(styler_, page_->parts().defaults, BannerStyle::tip, SpacesSettingsPage::tipsBannerKey,
                          tipBannerContent(styler_, "Organize with groups", true, {}, 3), host);
    column_->addWidget(tips_);
    column_->addStretch(1);

    auto* footerContent = SettingsFooter::buttonRow("Clear All", [this] { page_->clearAll(); });
    // buttonRow() hands back the containing widget, so the button is looked up among its children
    // to be exposed through clearAllButton().
    clearAll_ = footerContent->findChild<QPushButton*>();
    footer_ = new SettingsFooter(footerHeight, footerContent, this);
    outer->addWidget(footer_);
    selectionFooter_ = std::make_unique<SelectionFooter>(SelectionFooter::Parts{
        styler_, *page_, outer, footer_, SpacesSettingsPage::itemName, SpacesSettingsPage::bulkDeleteMessage,
        [this] { page_->deleteSelection(); }, [this] { return page_->selectableIds(); }, {}});

    // The published value is ignored; rebuild() reads the filtered groups from the page.
    const auto rebuildOn = [this](const auto&) { rebuild(); };
    subscriptions_.push_back(page_->spaces().subscribeStoredSpaces([this](const auto&) { showStoredSpaces(); }));
    subscriptions_.push_back(page_->searchText.subscribe(rebuildOn));
    subscriptions_.push_back(page_->refreshTrigger.subscribe(rebuildOn));
    subscriptions_.push_back(page_->selection.subscribe([this](const UuidSet&) { showSelection(); }));
    subscriptions_.push_back(
        page_->activeGroupSheet.subscribe([this](const std::optional<FolderGroupSheet>&) { showGroupSheet(); }));
    subscriptions_.push_back(page_->notice.subscribe([this](const auto&) { showNotice(); }));
    subscriptions_.push_back(styler_.subscribeRestyle([this] { showNotice(); }));
    // The notice and the list are drawn once here so that the page is complete without waiting for
    // a first change.
    showNotice();
    rebuild();
}

SpacesSettingsView::~SpacesSettingsView() {
    // The callbacks capture this view, so they are dropped before the sheet and the members go.
    // The sheet's own callbacks use `page_`, so it is deleted while the page still exists.
    subscriptions_.clear();
    delete sheet_.data();
}

// A banner needs both conditions: the page allows banners now and the user has not dismissed this
// one. It runs from rebuild(), so a change of the filter text is taken into account too.
void SpacesSettingsView::showBanners() {
    const bool shown = page_->showsBanners();
    for (KitBanner* banner : {intro_, tips_}) banner->setVisible(shown && !banner->presenter().dismissed.get());
}

// Also runs on a restyle, because the warning colour depends on dark mode and is fixed in the
// style sheet as text. Without a notice the line is hidden and its text emptied.
void SpacesSettingsView::showNotice() {
    const std::optional<std::string>& text = *page_->notice;
    notice_->setVisible(text.has_value());
    noticeText_->setText(text ? qText(*text) : QString());
    const QColor warning = toQColor(bannerIconColor(BannerStyle::warning, styler_.isDark()));
    noticeText_->setStyleSheet(QStringLiteral("color:%1;").arg(Styler::cssColor(warning)));
}

// Reduces the groups to what decides the layout: keys, ids and their order. A group "Work" holding
// spaces a and b gives ("Work", [a, b]). Swapping the two or moving b elsewhere makes the shapes
// unequal, while a new shortcut on a leaves them equal.
SpacesSettingsView::ListShape SpacesSettingsView::shapeOf(const std::vector<FolderGroup<WorkspaceSpace>>& groups) {
    ListShape shape;
    for (const auto& group : groups) {
        std::vector<Uuid> ids;
        for (const WorkspaceSpace& space : group.items) ids.push_back(space.id);
        shape.emplace_back(group.key, std::move(ids));
    }
    return shape;
}

void SpacesSettingsView::showStoredSpaces() {
    // A change that leaves every row in its place redraws the rows, so a
    // recorder in use stays the one the user is typing into.
    if (shapeOf(page_->groups()) != shown_) {
        rebuild();
        return;
    }
    // Only rows that have widgets are refreshed; one made later reads its space when it is
    // created.
    for (SpaceSettingsRowView* row : rows()) row->refresh();
}

void SpacesSettingsView::rebuild() {
    // These point at widgets of the content about to be replaced, so they are emptied first and
    // nothing can reach a deleted section through them.
    sections_.clear();
    noResults_ = nullptr;
    QVBoxLayout* column = freshSettingsPageContent(column_, content_, 16);
    showBanners();

    // The groups are read once and used for both `shown_` and the sections, so the shape compared
    // later is the one on screen.
    const auto groups = page_->groups();
    shown_ = shapeOf(groups);
    if (groups.empty()) {
        noResults_ = new ContentUnavailableView(styler_, "No Results", "Search", page_->noResultsMessage(), content_);
        column->addWidget(noResults_);
    }
    const bool headers = SpacesSettingsPage::showsGroupHeaders(groups.size());
    for (const auto& group : groups) {
        auto* section = new GroupSectionView(styler_, group.key, SpacesSettingsPage::groupTitle(group.key), headers,
                                             noDropTarget_, content_);
        section->onRenameRequested = [this](const std::string& key) { page_->requestRename(key); };
        // Read before the new section is appended, or a section would be given itself as the one
        // above. The first section gets null.
        const GroupSectionView* above = sections_.empty() ? nullptr : sections_.back();
        sections_.push_back(section);
        column->addWidget(section);
        // Only the ids are kept for the row factory, since `groups` is a local that is gone when
        // rows are made later.
        std::vector<Uuid> ids;
        ids.reserve(group.items.size());
        for (const WorkspaceSpace& space : group.items) ids.push_back(space.id);
        // Taken before the call because the lambda moves `ids` away and the order in which
        // arguments are evaluated is not fixed. With three spaces, ids.size() written inside the
        // call could give 0 instead of 3.
        const std::size_t count = ids.size();
        section->showItems(false, count, [this, ids = std::move(ids)](std::size_t index, QWidget* parent) {
            const Uuid id = ids[index];
            // The selection is read when the row is made, not when the list is built, so a row
            // that appears after a selection change is still marked correctly.
            auto* row = new SpaceSettingsRowView(styler_, colors_, recorders_, page_->makeRow(id),
                                                 page_->selection->count(id) > 0,
                                                 [this, id] { page_->toggleSelection(id); }, parent);
            new ItemSelectionKeys(row, id, *page_, styler_, sections_);
            // Rows made late are not yet in the tab order, so each batch chains it again.
            return row;
        }, above).onItemsMade = [this] { chainFocus(); };
    }
    placeSettingsPageContent(column_, content_);
    selectionFooter_->show();
    // Comes last, when the new content is in place, so that its tab stops are found.
    chainFocus();
}

void SpacesSettingsView::chainFocus() { chainTabOrder(tabStops(this)); }

std::vector<SpaceSettingsRowView*> SpacesSettingsView::rows() const {
    return madeSectionItems<SpaceSettingsRowView>(sections_);
}

// Marks the rows that have widgets in place, which keeps keyboard focus and any recording
// undisturbed by a rebuild.
void SpacesSettingsView::showSelection() {
    const UuidSet& selected = *page_->selection;
    for (SpaceSettingsRowView* row : rows()) row->setSelected(selected.count(row->row().id()) > 0);
    selectionFooter_->show();
}

void SpacesSettingsView::showGroupSheet() {
    // The current sheet value is passed on even when empty, together with `sheet_`, which keeps
    // track of the open dialog. Both answers go back to the page, which owns the sheet's state.
    presentGroupSheet(
        styler_, this, sheet_, *page_->activeGroupSheet,
        [this](const std::string& name, GroupNameSheet::Told told) { page_->confirmGroupSheet(name, std::move(told)); },
        [this] { page_->dismissGroupSheet(); });
}

}  // namespace quorvale
