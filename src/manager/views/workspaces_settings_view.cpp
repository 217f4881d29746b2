// The Workspaces page's widgets, drawn from the styler and bound to the page's presenter; rows and cards come from the factories it is given.
#include "manager/views/workspaces_settings_view.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <utility>

#include "platform/json_codec.h"
#include "ui/item_names.h"
#include "ui/views/focus_chain.h"
#include "ui/views/group_section_view.h"
#include "ui/views/grouping_tips.h"
#include "ui/views/item_selection_keys.h"
#include "ui/views/kit_banner_view.h"
#include "ui/views/qt_text.h"
#include "ui/views/settings_footers.h"
#include "ui/views/settings_page_frame.h"
#include "ui/views/styler.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

// Whether two records would be stored alike; a record that cannot be
// written counts as changed, so that its item is built again.
bool workspacesPageSameRecord(const Workspace& a, const Workspace& b) {
    try {
        // Comparing the written form spares a field-by-field test that would have to grow with the
        // record.
        return Json(a) == Json(b);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// --- one cell ---

WorkspaceItemCell::WorkspaceItemCell(Styler& styler, WorkspacesSettingsPage& page, const WorkspaceItemFactory& factory,
                                     Workspace workspace, bool selected, bool framed,
                                     std::function<bool()> draggable, QWidget* parent)
    : QWidget(parent),
      styler_(styler),
      page_(page),
      factory_(factory),
      workspace_(std::move(workspace)),
      id_(workspace_.id.value_or(Uuid())),
      selected_(selected),
      framed_(framed) {
    setAccessibleName(qText(workspace_.name));
    auto* line = new QVBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    // A row sits inset in its framed box, as the other pages' rows do.
    if (framed_) styler_.apply(this, KitStyle::row);
    // Runs after the layout is set, since rebuildItem puts the item into layout().
    rebuildItem();
    new ItemDragSource(this, id_, std::move(draggable));
    // Only a framed cell paints with the styler itself, so only it has to repaint on a restyle.
    if (framed_) restyled_ = styler_.subscribeRestyle([this] { update(); });
}

WorkspaceItemCell::~WorkspaceItemCell() = default;

// Makes the row or card for the present workspace_ and selected_, so both must be up to date
// before the call. It fills the layout the first time and swaps the old item out after that.
void WorkspaceItemCell::rebuildItem() {
    QWidget* fresh = factory_ ? factory_(workspace_, selected_, this) : nullptr;
    // An empty factory, or one that returns null, yields a blank widget, so item_ is never null
    // once the constructor is done.
    if (fresh == nullptr) fresh = new QWidget(this);
    if (item_ != nullptr) {
        // The layout hands back the old item's place, which is ours to free.
        delete layout()->replaceWidget(item_, fresh);
        // Later: the old item may be the one whose click is being handled.
        item_->hide();
        item_->deleteLater();
    } else {
        layout()->addWidget(fresh);
    }
    item_ = fresh;
    // Qt leaves a child hidden when it is made after its parent was shown, so a swapped-in item
    // has to be shown explicitly.
    item_->setVisible(true);
}

// Brings the cell to a record and selection by the smallest step: nothing if both are the same,
// setSelected if the item can stay, otherwise a new item. Callers can therefore run it over all
// the cells they have made.
void WorkspaceItemCell::refresh(const Workspace& workspace, bool selected) {
    // Compared before workspace_ is overwritten below, or no change would ever be seen.
    const bool recordChanged = !workspacesPageSameRecord(workspace, workspace_);
    if (!recordChanged && selected == selected_) return;
    workspace_ = workspace;
    selected_ = selected;
    setAccessibleName(qText(workspace_.name));
    auto* selectable = dynamic_cast<SelectableWorkspaceItem*>(item_);
    // A rename's own change of the record, and a failed save's return to
    // the stored one, must not close the field it is typed in.
    const bool keepItem = selectable != nullptr && selectable->isRenaming();
    // An item that is not a SelectableWorkspaceItem cannot be told of a selection, so even a mere
    // selection change builds it again.
    if ((recordChanged && !keepItem) || selectable == nullptr) {
        rebuildItem();
    } else {
        selectable->setSelected(selected_);
    }
    // The frame is painted by the cell from selected_, so it needs its own repaint whichever
    // branch ran.
    update();
}

void WorkspaceItemCell::paintEvent(QPaintEvent*) {
    if (!framed_) return;
    QPainter painter(this);
    paintItemFrame(painter, styler_, QRectF(rect()), selected_);
}

void WorkspaceItemCell::mousePressEvent(QMouseEvent* event) {
    click_.press(*this, *event, {});
    QWidget::mousePressEvent(event);
}

void WorkspaceItemCell::mouseReleaseEvent(QMouseEvent* event) {
    if (!click_.release(*this, *event, {})) return;
    // The action holds the id and the page, not the cell: toggling the selection comes back
    // through showSelection, which refreshes this very cell and may replace its item.
    const Uuid id = id_;
    WorkspacesSettingsPage& page = page_;
    performIfCommandHeld([&page, id] { page.toggleSelection(id); }, heldModifierFlags(event->modifiers()));
}

// --- the page ---

WorkspacesSettingsView::WorkspacesSettingsView(Styler& styler, WorkspacesSettingsPageParts parts,
                                               WorkspaceItemFactory makeRow, WorkspaceItemFactory makeCard,
                                               QWidget* parent)
    : QWidget(parent),
      styler_(styler),
      makeRow_(std::move(makeRow)),
      makeCard_(std::move(makeCard)),
      page_(std::make_unique<WorkspacesSettingsPage>(std::move(parts))) {
    const SettingsPageFrame frame = makeSettingsPageFrame(styler_, this, WorkspacesSettingsPage::title);
    scroll_ = frame.scroll;
    column_ = frame.column;
    header_ = frame.header.widget;
    // The button only asks the page to toggle. Its look and the new layout follow from the
    // viewStyle subscription below, so a change made elsewhere shows the same way.
    styleButton_ = makeViewStyleSwitch(header_, [this] { page_->toggleViewStyle(); });
    frame.header.line->addWidget(styleButton_);
    add_ = makeHeaderAccentButton(styler_, tr(WorkspacesSettingsPage::addTitle), header_);
    connect(add_, &QPushButton::clicked, this, [this] { page_->add(); });
    frame.header.line->addWidget(add_);
    QWidget* host = frame.content;
    QVBoxLayout* outer = frame.outer;

    searchBar_ = new SettingsSearchBar(styler_, WorkspacesSettingsPage::filterPlaceholder, page_->searchText, host);
    column_->addWidget(searchBar_);

    tips_ = new KitBanner(styler_, page_->parts().defaults, BannerStyle::tip, WorkspacesSettingsPage::tipsBannerKey,
                          groupingTipsContent(styler_), host);
    column_->addWidget(tips_);
    column_->addStretch(1);

    auto* footerContent = SettingsFooter::buttonRow("Clear All", [this] { page_->clearAllShortcuts(); });
    // buttonRow returns the whole row, so the button is looked up inside it.
    clearAll_ = footerContent->findChild<QPushButton*>();
    footer_ = new SettingsFooter(footerHeight, footerContent, this);
    outer->addWidget(footer_);
    // Made after the page footer and added to the same outer layout, because it is handed both.
    selectionFooter_ = std::make_unique<SelectionFooter>(SelectionFooter::Parts{
        styler_, *page_, outer, footer_, WorkspacesSettingsPage::itemName, deleteConfirmationMessage,
        [this] { page_->deleteSelection(); }, [this] { return page_->selectableIds(); },
        [this](QHBoxLayout& line) { addBarActions(line); }});

    const auto rebuildOn = [this](const auto&) { rebuild(); };
    WorkspaceService& workspaces = page_->parts().workspaces;
    // Stored changes take the path that keeps cells in place. The active space, the search text
    // and the refresh trigger rebuild the whole content instead.
    subscriptions_.push_back(workspaces.workspaces.subscribe([this](const auto&) { showStoredWorkspaces(); }));
    subscriptions_.push_back(workspaces.activeSpaceId.subscribe(rebuildOn));
    subscriptions_.push_back(page_->searchText.subscribe(rebuildOn));
    // A field that closes may take its workspace out of a filter it no
    // longer matches.
    subscriptions_.push_back(page_->renaming.subscribe([this](const UuidSet&) { showStoredWorkspaces(); }));
    subscriptions_.push_back(page_->refreshTrigger.subscribe(rebuildOn));
    subscriptions_.push_back(page_->viewStyle.subscribe([this](const ViewStyle&) {
        showViewStyleSwitch(styler_, styleButton_, *page_->viewStyle == ViewStyle::grid);
        rebuild();
    }));
    // A selection change never alters which cells there are, so it refreshes them without a
    // rebuild.
    subscriptions_.push_back(page_->selection.subscribe([this](const UuidSet&) { showSelection(); }));
    subscriptions_.push_back(
        page_->activeGroupSheet.subscribe([this](const std::optional<FolderGroupSheet>&) { showGroupSheet(); }));
    subscriptions_.push_back(styler_.subscribeRestyle(
        [this] { showViewStyleSwitch(styler_, styleButton_, *page_->viewStyle == ViewStyle::grid); }));
    showViewStyleSwitch(styler_, styleButton_, *page_->viewStyle == ViewStyle::grid);
    // Comes last: rebuild uses the header, search bar, tips, column and selection footer made
    // above.
    rebuild();
}

WorkspacesSettingsView::~WorkspacesSettingsView() {
    // Dropped first, so that nothing set off by deleting the sheet calls back into a view being
    // destroyed. page_ is still alive here, as members go only after this body.
    subscriptions_.clear();
    delete sheet_.data();
}

QPushButton* WorkspacesSettingsView::moveToSpaceButton() const {
    // moveToSpace_ is set only while a bar is being filled, so its value counts only as long as
    // there is a bar; hence that test comes first.
    if (selectionBar() == nullptr || moveToSpace_ == nullptr || moveToSpace_->isHidden()) return nullptr;
    return moveToSpace_;
}

void WorkspacesSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs each time the page is shown, not once per view, so the call has to bear repeating.
    page_->migrateWorkspaceShortcuts();
}

// Reduces the groups to what decides the layout: grid or list, the group keys, and the ids in
// order. Renaming a workspace leaves the shape equal; moving it to another group, or reordering
// two, changes it and so forces a rebuild.
WorkspacesSettingsView::Shape WorkspacesSettingsView::shapeOf(const std::vector<FolderGroup<Workspace>>& groups) const {
    Shape shape;
    shape.grid = *page_->viewStyle == ViewStyle::grid;
    for (const auto& group : groups) {
        std::vector<std::optional<Uuid>> ids;
        ids.reserve(group.items.size());
        for (const Workspace& workspace : group.items) ids.push_back(workspace.id);
        shape.groups.emplace_back(group.key, std::move(ids));
    }
    return shape;
}

// The source of everything put into groups_, which is why makeCell and showStoredWorkspaces
// dereference a workspace's id without a test.
std::vector<FolderGroup<Workspace>> WorkspacesSettingsView::shownGroups() const {
    auto groups = page_->groups();
    // Without an id a workspace can be neither named to a row nor acted on.
    for (auto& group : groups) group.items = group.items.filtered([](const Workspace& w) { return w.id.has_value(); });
    return groups;
}

std::vector<WorkspaceItemCell*> WorkspacesSettingsView::cells() const {
    return madeSectionItems<WorkspaceItemCell>(sections_);
}

// Called by a section when it needs the item, possibly long after rebuild. It reads groups_ and
// the selection at that moment, so a late cell starts with the current record.
WorkspaceItemCell* WorkspacesSettingsView::makeCell(std::size_t group, std::size_t index, QWidget* parent) {
    const Workspace& workspace = groups_[group].items[index];
    const bool grid = shown_.grid;
    // Rows are framed and cards are not. The drag test is a function so that it reads groupCount_
    // when asked; items can be dragged only while group headers show.
    auto* cell = new WorkspaceItemCell(
        styler_, *page_, grid ? makeCard_ : makeRow_, workspace, page_->selection->contains(*workspace.id), !grid,
        [this] { return WorkspacesSettingsPage::showsGroupHeaders(groupCount_); }, parent);
    new ItemSelectionKeys(cell, *workspace.id, *page_, styler_, sections_);
    return cell;
}

// Decides between a full rebuild and refreshing cells in place. Keeping the cells leaves an open
// rename field alive while the stored record changes under it.
void WorkspacesSettingsView::showStoredWorkspaces() {
    auto groups = shownGroups();
    // The shape alone is not enough. With a search that matches nothing there are no groups, and
    // deleting the last workspace still gives none, but the page must go from "No Results" to its
    // empty state.
    if (shapeOf(groups) != shown_ || page_->listed().empty() != (empty_ != nullptr)) {
        rebuild();
        return;
    }
    // Every workspace in its place: only the changed ones get fresh items.
    groups_ = std::move(groups);
    const UuidSet& selected = *page_->selection;
    for (std::size_t g = 0; g < sections_.size() && g < groups_.size(); ++g) {
        // A section without lazy items has no cells to refresh.
        if (sections_[g]->lazyItems() == nullptr) continue;
        for (const auto& [index, item] : sections_[g]->lazyItems()->madeItems()) {
            const Workspace& workspace = groups_[g].items[index];
            static_cast<WorkspaceItemCell*>(item)->refresh(workspace, selected.contains(*workspace.id));
        }
    }
    selectionFooter_->show();
    // A row drawn anew joined the end of the window's Tab order.
    chainFocus();
}

// Throws the content away and builds it from the page's present state: the empty state, the "No
// Results" note, or one section per group. Cells do not survive it, so changes that keep the shape
// go through showStoredWorkspaces.
void WorkspacesSettingsView::rebuild() {
    // These point into the old content, so they are cleared before it is replaced; otherwise
    // cells() could walk sections that are gone.
    sections_.clear();
    empty_ = nullptr;
    noResults_ = nullptr;
    QVBoxLayout* column = freshSettingsPageContent(column_, content_, 16);

    const bool listed = !page_->listed().empty();
    header_->setVisible(listed);
    searchBar_->setVisible(listed);
    // Needs all three: something listed, a page that shows tips, and a banner not yet dismissed.
    tips_->setVisible(listed && page_->showsTips() && !tips_->presenter().dismissed.get());

    groups_ = shownGroups();
    shown_ = shapeOf(groups_);
    // Set before any section is made, since the headers and each cell's drag test depend on it.
    groupCount_ = groups_.size();
    if (!listed) {
        empty_ = new SettingsEmptyState(styler_, WorkspacesSettingsPage::emptyTitle, "Search",
                                        WorkspacesSettingsPage::emptyDescription, WorkspacesSettingsPage::addTitle,
                                        [this] { page_->add(); }, content_);
        column->addWidget(empty_);
    } else if (groups_.empty()) {
        noResults_ = new ContentUnavailableView(styler_, "No Results", "Search", page_->noResultsMessage(), content_);
        column->addWidget(noResults_);
    }
    const bool headers = WorkspacesSettingsPage::showsGroupHeaders(groupCount_);
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        const std::string& key = groups_[g].key;
        auto* section = new GroupSectionView(styler_, key, WorkspacesSettingsPage::groupTitle(key), headers,
                                             page_->dropTargetFolder, content_);
        section->onRenameRequested = [this](const std::string& folder) { page_->requestRename(folder); };
        section->onDropText = [this](const std::string& folder, const std::string& text) {
            page_->dropText(folder, text);
        };
        // The section just before this one, or null for the first.
        const GroupSectionView* above = sections_.empty() ? nullptr : sections_.back();
        sections_.push_back(section);
        column->addWidget(section);
        // The callback keeps the index g, not a reference to the group, because
        // showStoredWorkspaces replaces groups_ while the sections live on. Items made later are
        // not in the Tab order set at the end of rebuild, so onItemsMade sets it again.
        section->showItems(shown_.grid, groups_[g].items.size(),
                           [this, g](std::size_t index, QWidget* parent) { return makeCell(g, index, parent); }, above)
            .onItemsMade = [this] { chainFocus(); };
    }
    // Placed once it is filled; the footer and the Tab order come after, when the sections are in
    // place.
    placeSettingsPageContent(column_, content_);
    selectionFooter_->show();
    chainFocus();
}

// Collects the view's tab stops afresh and links them in that order, so it has to run after the
// widgets are made, not before.
void WorkspacesSettingsView::chainFocus() { chainTabOrder(tabStops(this)); }

void WorkspacesSettingsView::showSelection() {
    const UuidSet& selected = *page_->selection;
    // Each cell gets its own record back, so only the selection can differ. Cells not made yet
    // need nothing: makeCell reads the selection itself.
    for (WorkspaceItemCell* cell : cells()) cell->refresh(cell->workspace(), selected.contains(cell->id()));
    selectionFooter_->show();
}

// Called by the selection footer to fill its bar. Whether the button shows is read at that moment,
// while the targets are passed as a function.
void WorkspacesSettingsView::addBarActions(QHBoxLayout& line) {
    moveToSpace_ = addMoveToSpaceButton(
        styler_, line, page_->showsMoveToSpace(), [this] { return page_->moveTargets(); },
        [this](const Uuid& id) { page_->moveSelectionToSpace(id); });
}

// Passes on the page's current sheet state, empty included, so opening and closing both come
// through here. Confirming and dismissing only tell the page, whose activeGroupSheet then drives
// the next call.
void WorkspacesSettingsView::showGroupSheet() {
    presentGroupSheet(
        styler_, this, sheet_, *page_->activeGroupSheet,
        [this](const std::string& name, GroupNameSheet::Told told) { page_->confirmGroupSheet(name, std::move(told)); },
        [this] { page_->dismissGroupSheet(); });
}

}  // namespace quorvale
