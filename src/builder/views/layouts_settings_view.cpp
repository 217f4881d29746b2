// The Layouts page's widgets, drawn from the styler and bound to the page's presenter.
#include "builder/views/layouts_settings_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "builder/views/layout_card.h"
#include "builder/views/layout_row.h"
#include "customlayouts/custom_layout_store.h"
#include "ui/item_names.h"
#include "ui/views/bulk_selection_bar.h"
#include "ui/views/confirmation_dialog.h"
#include "ui/views/focus_chain.h"
#include "ui/views/group_name_sheet_view.h"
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

// Builds the Layouts page's widgets and keeps them in step with a presenter that the view owns.
// The header, filter, tips and footer are made once; the content holding the groups is replaced as
// a whole by rebuild(). Clicks go to the presenter, and its changes come back through
// subscriptions that rebuild the content, mark items or open and close dialogs. The constructor
// makes the widgets first, subscribes next and draws the first picture last, since the handlers
// use nearly everything made before them.
LayoutsSettingsView::LayoutsSettingsView(Styler& styler, ThemeColorService& colors, LayoutsSettingsPageParts parts,
                                         const chordwell::ChordwellServices& recorders, QWidget* parent)
    : QWidget(parent),
      styler_(styler),
      colors_(colors),
      recorders_(recorders),
      page_(std::make_unique<LayoutsSettingsPage>(std::move(parts))) {
    const SettingsPageFrame frame = makeSettingsPageFrame(styler_, this, LayoutsSettingsPage::title);
    scroll_ = frame.scroll;
    column_ = frame.column;
    header_ = frame.header.widget;
    QHBoxLayout* headerLine = frame.header.line;
    styleButton_ = makeViewStyleSwitch(header_, [this] { page_->toggleViewStyle(); });
    headerLine->addWidget(styleButton_);
    add_ = makeHeaderAccentButton(styler_, tr("Add Layout"), header_);
    connect(add_, &QPushButton::clicked, this, [this] { page_->add(); });
    headerLine->addWidget(add_);

    searchBar_ =
        new SettingsSearchBar(styler_, LayoutsSettingsPage::filterPlaceholder, page_->searchText, frame.content);
    column_->addWidget(searchBar_);

    tips_ = new KitBanner(styler_, page_->parts().defaults, BannerStyle::tip, LayoutsSettingsPage::tipsBannerKey,
                          groupingTipsContent(styler_), frame.content);
    column_->addWidget(tips_);
    column_->addStretch(1);

    auto* buttons = new QWidget(this);
    auto* line = new QHBoxLayout(buttons);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    // Pushes the two buttons to the end of the footer.
    line->addStretch(1);
    clearAll_ = new QPushButton(tr("Clear All"), buttons);
    restore_ = new QPushButton(tr("Restore Defaults"), buttons);
    for (QPushButton* button : {clearAll_, restore_}) {
        button->setAccessibleName(button->text());
        line->addWidget(button);
    }
    connect(clearAll_, &QPushButton::clicked, this, [this] { page_->requestClearAll(); });
    connect(restore_, &QPushButton::clicked, this, [this] { page_->restoreDefaults(); });
    footer_ = new SettingsFooter(footerHeight, buttons, this);
    frame.outer->addWidget(footer_);
    // Needs the outer line and footer_, so it comes after both, and before the first rebuild(),
    // which ends in showBottomArea() and uses it. The ids and the bar's extra buttons are given as
    // callbacks, which read the presenter when called rather than now.
    selectionFooter_ = std::make_unique<SelectionFooter>(SelectionFooter::Parts{
        styler_, *page_, frame.outer, footer_, LayoutsSettingsPage::itemName, deleteConfirmationMessage,
        [this] { page_->deleteSelection(); }, [this] { return page_->selectableIds(); },
        [this](QHBoxLayout& actions) { addBarActions(actions); }});

    // One handler serves three published values of different types: the generic parameter takes
    // whichever comes and is ignored, as rebuild() reads the page afresh.
    const auto rebuildOn = [this](auto&) { rebuild(); };
    subscriptions_.push_back(page_->parts().store.layouts.subscribe(rebuildOn));
    subscriptions_.push_back(page_->parts().activeSpaceId.subscribe(rebuildOn));
    subscriptions_.push_back(page_->searchText.subscribe(rebuildOn));
    // Rows and cards are different widget classes, so a change of arrangement can't be applied to
    // the existing items and needs a rebuild.
    subscriptions_.push_back(page_->viewStyle.subscribe([this](const LayoutsSettingsPage::ViewStyle&) {
        showStyleButton();
        rebuild();
    }));
    // Marks the items that exist instead of making new ones, so a click on an item doesn't replace
    // the widget under the pointer.
    subscriptions_.push_back(page_->selection.subscribe([this](const UuidSet&) { showSelection(); }));
    subscriptions_.push_back(
        page_->activeGroupSheet.subscribe([this](const std::optional<FolderGroupSheet>&) { showGroupSheet(); }));
    subscriptions_.push_back(
        page_->pendingDelete.subscribe([this](const std::optional<Uuid>&) { showDeleteConfirmation(); }));
    subscriptions_.push_back(page_->showClearAllConfirm.subscribe([this](bool) { showClearAllConfirmation(); }));
    subscriptions_.push_back(styler_.subscribeRestyle([this] { showStyleButton(); }));
    showStyleButton();
    rebuild();
}

LayoutsSettingsView::~LayoutsSettingsView() {
    // The subscriptions go first, so that nothing set off by the deletions below calls back into a
    // view being taken down. The dialogs are deleted here, while page_ still lives, because their
    // callbacks use it; as children left to the QWidget destructor they would outlast the members.
    // A dialog that is already gone reads as null, and deleting null does nothing.
    subscriptions_.clear();
    for (QPointer<QMessageBox> box : {deleteConfirmation_, clearAllConfirmation_}) delete box.data();
    delete sheet_.data();
}

// Also runs on a restyle, as the switch is drawn from the styler and not just from the
// arrangement.
void LayoutsSettingsView::showStyleButton() {
    showViewStyleSwitch(styler_, styleButton_, *page_->viewStyle == LayoutsSettingsPage::ViewStyle::grid);
}

void LayoutsSettingsView::rebuild() {
    // These pointers lead into the content about to be replaced, so they are cleared first, and
    // the getters can't hand out a widget of the old content.
    sections_.clear();
    empty_ = nullptr;
    noResults_ = nullptr;
    QVBoxLayout* column = freshSettingsPageContent(column_, content_, 16);

    // Two kinds of empty are told apart. With nothing listed, the header and filter are hidden and
    // the empty state offers Add Layout; with layouts listed but no group left, the filter stays
    // visible so that it can be changed.
    const bool listed = page_->hasListed();
    header_->setVisible(listed);
    searchBar_->setVisible(listed);
    tips_->setVisible(listed && page_->searchText->empty() && !tips_->presenter().dismissed.get());

    // Held in a member because the item callback below indexes into it after this function has
    // returned. It must be replaced together with the sections, whose indexes refer to it.
    groups_ = page_->groups();
    groupCount_ = groups_.size();
    if (!listed) {
        empty_ = new SettingsEmptyState(styler_, "No Layouts", "Search",
                                        "Create a custom layout with the drag-and-drop editor.", "Add Layout",
                                        [this] { page_->add(); }, content_);
        column->addWidget(empty_);
    } else if (groups_.empty()) {
        noResults_ = new ContentUnavailableView(styler_, "No Results", "Search", page_->noResultsMessage(), content_);
        column->addWidget(noResults_);
    }
    const bool grid = *page_->viewStyle == LayoutsSettingsPage::ViewStyle::grid;
    const bool headers = LayoutsSettingsPage::showsGroupHeaders(groupCount_);
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        const std::string& key = groups_[g].key;
        auto* section = new GroupSectionView(styler_, key, LayoutsSettingsPage::groupTitle(key), headers,
                                             page_->dropTargetFolder, content_);
        section->onRenameRequested = [this](const std::string& folder) { page_->requestRename(folder); };
        section->onDropText = [this](const std::string& folder, const std::string& text) {
            page_->dropText(folder, text);
        };
        // Read before the push_back below; after it, back() would be this very section.
        const GroupSectionView* above = sections_.empty() ? nullptr : sections_.back();
        sections_.push_back(section);
        column->addWidget(section);
        // The group's index and the arrangement are captured by value, since the callback can run
        // long after the loop, when its items come near the visible part of the page.
        section->showItems(grid, groups_[g].items.size(), [this, g, grid](std::size_t index, QWidget* parent) {
            const Uuid id = groups_[g].items[index].id;
            // Asked when the item is made, not when the section is: showSelection() reaches just
            // the items that have widgets, so one made after a selection change must take its mark
            // here.
            const bool selected = page_->selection->count(id) > 0;
            LayoutItemView* item = nullptr;
            if (grid) {
                item = new LayoutCardView(styler_, colors_, recorders_, *page_, id, selected, parent);
            } else {
                item = new LayoutRowView(styler_, colors_, recorders_, *page_, id, selected, parent);
            }
            // Passed as a question rather than an answer, so it uses the group count that holds
            // when it is asked.
            new ItemDragSource(item, id, [this] { return LayoutsSettingsPage::showsGroupHeaders(groupCount_); });
            new ItemSelectionKeys(item, id, *page_, styler_, sections_);
            return item;
        }, above).onItemsMade = [this] { chainFocus(); };
    }
    placeSettingsPageContent(column_, content_);
    // Whether the defaults can be restored depends on the layouts, so the footer is brought up to
    // date with the new content.
    showBottomArea();
    chainFocus();
}

// Qt orders Tab stops by creation unless told otherwise, which would put items made late after
// everything else. So the chain is laid again after a rebuild and whenever a section has made more
// items.
void LayoutsSettingsView::chainFocus() { chainTabOrder(tabStops(this)); }

std::vector<LayoutItemView*> LayoutsSettingsView::items() const { return madeSectionItems<LayoutItemView>(sections_); }

void LayoutsSettingsView::showSelection() {
    const UuidSet& selected = *page_->selection;
    for (LayoutItemView* item : items()) item->setSelected(selected.count(item->id()) > 0);
    showBottomArea();
}

void LayoutsSettingsView::addBarActions(QHBoxLayout& line) {
    // Whether the button is shown is settled when the bar is filled, while the target spaces are
    // asked for through a callback. The result is kept in a QPointer, which turns null by itself
    // when the button is deleted.
    moveToSpace_ = addMoveToSpaceButton(
        styler_, line, page_->showsMoveToSpace(), [this] { return page_->moveTargets(); },
        [this](const Uuid& id) { page_->moveSelectionToSpace(id); });
}

void LayoutsSettingsView::showBottomArea() {
    restore_->setEnabled(page_->canRestoreDefaults());
    selectionFooter_->show();
}

void LayoutsSettingsView::showGroupSheet() {
    // Handles the sheet's appearing and going alike: the present state, which may be empty, is
    // passed together with sheet_. The sheet's answers go to the presenter.
    presentGroupSheet(
        styler_, this, sheet_, *page_->activeGroupSheet,
        [this](const std::string& name, GroupNameSheet::Told told) { page_->confirmGroupSheet(name, std::move(told)); },
        [this] { page_->dismissGroupSheet(); });
}

void LayoutsSettingsView::showDeleteConfirmation() {
    // The presenter's pending id decides whether the box is open: no id withdraws it, an id opens
    // it. The box's buttons only confirm or cancel at the presenter.
    if (!page_->pendingDelete->has_value()) {
        withdrawConfirmation(deleteConfirmation_);
        return;
    }
    // A box already open is left as it is; another pending id doesn't open a second one over it.
    if (deleteConfirmation_ != nullptr) return;
    openConfirmation(
        styler_, this, qText(page_->deleteConfirmTitle()), qText(deleteConfirmationMessage), tr("Delete"),
        [this] { page_->confirmDelete(); }, [this] { page_->cancelDelete(); }, deleteConfirmation_);
}

void LayoutsSettingsView::showClearAllConfirmation() {
    // Follows the presenter's flag in the same way, with a box pointer of its own, so the two
    // questions don't close each other. Title and message are asked for when the box opens and
    // stay as they were then.
    if (!*page_->showClearAllConfirm) {
        withdrawConfirmation(clearAllConfirmation_);
        return;
    }
    if (clearAllConfirmation_ != nullptr) return;
    openConfirmation(
        styler_, this, qText(page_->clearAllConfirmTitle()), qText(page_->clearAllConfirmMessage()), tr("Clear All"),
        [this] { page_->confirmClearAll(); }, [this] { page_->cancelClearAll(); }, clearAllConfirmation_);
}

}  // namespace quorvale
