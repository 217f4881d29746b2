// The Themes page's widgets, drawn from the styler and bound to the page's presenter.
#include "themes/views/theme_settings_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "themes/theme_manager.h"
#include "themes/theme_preview_palette.h"
#include "themes/views/theme_cards.h"
#include "ui/views/confirmation_dialog.h"
#include "ui/views/qt_text.h"
#include "ui/views/settings_controls.h"
#include "ui/views/settings_footers.h"
#include "ui/views/settings_page_frame.h"
#include "ui/views/styler.h"

namespace quorvale {

namespace {

// Lays theme cards out in a grid that adapts to its width, and keeps the Themes page in step with
// its presenter. User input goes only to page_; the view changes when page_'s observable values or
// the styler notify it, and it then builds the cards anew instead of patching them. cards_ and
// grid_ therefore point at widgets of the latest rebuild() only. The grid measures and places its
// cards with one shared walk over the rows, so the height it reports to the layout matches what it
// lays out.
constexpr int pageInset = 16;
constexpr int pageRowSpacing = 12;
constexpr int gridMinimumColumn = 160;
constexpr int gridMaximumColumn = 220;
constexpr int previewGridSpacing = 12;
constexpr int compactMinimumColumn = 150;
constexpr int compactMaximumColumn = 210;
constexpr int compactGridSpacing = 8;

}  // namespace

// --- the adaptive grid ---

AdaptiveCardGrid::AdaptiveCardGrid(int minimumColumn, int maximumColumn, int spacing, QWidget* parent)
    : QWidget(parent), minimumColumn_(minimumColumn), maximumColumn_(maximumColumn), spacing_(spacing) {
    // Without this flag the layout would not ask heightForWidth(), and the grid's height would not
    // follow the number of columns.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AdaptiveCardGrid::addCard(QWidget* card) {
    card->setParent(this);
    cards_.push_back(card);
    // Every card is placed again, since a new one can raise the height of its row;
    // updateGeometry() then has the parent layout ask for the new height.
    place();
    updateGeometry();
}

int AdaptiveCardGrid::columnsFor(int width) const {
    // n columns need n minimum widths but only n - 1 gaps, so one gap is added to the width before
    // dividing. With 160 px columns and 12 px gaps, 503 px gives 515 / 172 = 2 columns and 504 px
    // gives 3. A width below one column still gets one, which also keeps walkRows() from dividing
    // by zero.
    return std::max(1, (width + spacing_) / (minimumColumn_ + spacing_));
}

// The empty function makes the walk measure without moving a card.
int AdaptiveCardGrid::heightForWidth(int width) const { return walkRows(width, {}); }

QSize AdaptiveCardGrid::sizeHint() const {
    // Prefers exactly three columns of the minimum width.
    const int width = 3 * minimumColumn_ + 2 * spacing_;
    return {width, heightForWidth(width)};
}

// The height comes from the width it is given (heightForWidth), not from
// its narrowest form, which would make a scroll area as tall as one column.
QSize AdaptiveCardGrid::minimumSizeHint() const { return {minimumColumn_, 0}; }

void AdaptiveCardGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void AdaptiveCardGrid::place() {
    walkRows(width(), [](QWidget* card, const QRect& cell) { card->setGeometry(cell); });
}

// Goes through the cards row by row, calls `place` with each card's rectangle if one is given, and
// returns the total height, 0 without cards. Each card keeps its own hinted height, and the
// tallest sets its row's.
int AdaptiveCardGrid::walkRows(int width, const std::function<void(QWidget*, const QRect&)>& place) const {
    const int columns = columnsFor(width);
    const int cell = (width - (columns - 1) * spacing_) / columns;
    // A cell may be wider than a card is allowed to be; the card is then centred in it. At 503 px
    // two columns give cells of (503 - 12) / 2 = 245 px, so a 220 px card stands 12 px in from its
    // cell's left edge.
    const int cardWidth = std::min(cell, maximumColumn_);
    int height = 0;
    for (std::size_t first = 0; first < cards_.size(); first += static_cast<std::size_t>(columns)) {
        // The gap goes before every row but the first, so none is left hanging under the last.
        if (first > 0) height += spacing_;
        int rowHeight = 0;
        const std::size_t end = std::min(cards_.size(), first + static_cast<std::size_t>(columns));
        for (std::size_t i = first; i < end; ++i) {
            const int cardHeight = cards_[i]->sizeHint().height();
            if (place) {
                const int column = static_cast<int>(i - first);
                const int x = column * (cell + spacing_) + (cell - cardWidth) / 2;
                place(cards_[i], QRect(x, height, cardWidth, cardHeight));
            }
            rowHeight = std::max(rowHeight, cardHeight);
        }
        height += rowHeight;
    }
    return height;
}

// --- the page ---

ThemesSettingsView::ThemesSettingsView(Styler& styler, ThemesSettingsPageParts parts, QWidget* parent)
    : QWidget(parent), styler_(styler), page_(std::make_unique<ThemesSettingsPage>(std::move(parts))) {
    const SettingsPageFrame frame = makeSettingsPageFrame(styler_, this, ThemesSettingsPage::title);
    scroll_ = frame.scroll;
    column_ = frame.column;
    column_->setContentsMargins(pageInset, pageInset, pageInset, pageInset);
    column_->setSpacing(pageRowSpacing);
    QWidget* host = frame.content;
    QWidget* header = frame.header.widget;
    QHBoxLayout* headerLine = frame.header.line;
    // The click only changes page_; the viewStyle subscription below redraws the switch and the
    // cards.
    styleButton_ = makeViewStyleSwitch(header, [this] { page_->toggleViewStyle(); });
    headerLine->addWidget(styleButton_);
    import_ = makeHeaderAccentButton(styler_, qText(ThemesSettingsPage::importButtonTitle), header);
    connect(import_, &QPushButton::clicked, this, [this] { page_->showImport(); });
    headerLine->addWidget(import_);

    // Made once here and not in rebuild(), which runs at every change of the search text: a field
    // replaced there would lose the focus while someone types.
    searchBar_ = new SettingsSearchBar(styler_, ThemesSettingsPage::filterPlaceholder, page_->searchText, host);
    column_->addWidget(searchBar_);
    column_->addStretch(1);

    subscriptions_.push_back(page_->searchText.subscribe([this](const std::string&) { rebuild(); }));
    subscriptions_.push_back(page_->viewStyle.subscribe([this](const ViewStyle&) {
        showStyleButton();
        rebuild();
    }));
    subscriptions_.push_back(page_->themeToDelete.subscribe(
        [this](const std::optional<ThemeDefinition>&) { showDeleteConfirmation(); }));
    // The styler restyles after every change of the store (its themes, the
    // applied one, the appearance it resolved for) and after the desktop's
    // accent, which an "auto" accent shows: one rebuild covers them all.
    subscriptions_.push_back(styler_.subscribeRestyle([this] {
        showStyleButton();
        rebuild();
    }));
    showStyleButton();
    rebuild();
}

ThemesSettingsView::~ThemesSettingsView() {
    // The subscriptions end first, so no notification reaches a view being torn down. The dialog
    // goes next, while page_ still exists, because its callbacks use it; deleting a null pointer
    // does nothing.
    subscriptions_.clear();
    delete deleteConfirmation_.data();
}

void ThemesSettingsView::showStyleButton() {
    showViewStyleSwitch(styler_, styleButton_, *page_->viewStyle == ViewStyle::grid,
                        ThemesSettingsPage::compactViewHelp);
}

namespace {

// The card, or the button of it, that has the keyboard focus.
QWidget* focusedPart(const ThemeCard& card) {
    // Either button is null on a card made without that action.
    for (QWidget* part : {static_cast<QWidget*>(card.editButton()), static_cast<QWidget*>(card.deleteButton())}) {
        if (part != nullptr && part->hasFocus()) return part;
    }
    return card.hasFocus() ? const_cast<ThemeCard*>(&card) : nullptr;
}

}  // namespace

void ThemesSettingsView::rebuild() {
    // Choosing a theme by keyboard builds its card anew: the focus goes on
    // to the new card of the theme, on the same part of it.
    std::optional<std::string> focusedTheme;
    int focusedButton = 0;
    // Has to run before cards_ is cleared and the content replaced, while the old cards can still
    // tell which one has the focus.
    for (const ThemeCard* card : cards_) {
        const QWidget* part = focusedPart(*card);
        if (part == nullptr) continue;
        focusedTheme = card->theme().id;
        // 1 stands for the edit button, 2 for the delete button and 0 for the card itself.
        focusedButton = part == card->editButton() ? 1 : part == card->deleteButton() ? 2 : 0;
    }
    cards_.clear();
    noResults_ = nullptr;
    grid_ = nullptr;
    QVBoxLayout* column = freshSettingsPageContent(column_, content_, std::nullopt);

    const std::vector<ThemeDefinition> themes = page_->filteredThemes();
    if (themes.empty()) {
        noResults_ = new ContentUnavailableView(styler_, ThemesSettingsPage::noResultsTitle,
                                                ThemesSettingsPage::noResultsIcon, page_->noResultsMessage(), content_);
        column->addWidget(noResults_);
    } else {
        const bool gridShown = *page_->viewStyle == ViewStyle::grid;
        grid_ = gridShown ? new AdaptiveCardGrid(gridMinimumColumn, gridMaximumColumn, previewGridSpacing, content_)
                          : new AdaptiveCardGrid(compactMinimumColumn, compactMaximumColumn, compactGridSpacing, content_);
        const Appearance& appearance = page_->parts().appearance;
        for (const ThemeDefinition& theme : themes) {
            ThemeCardActions actions;
            // The theme is captured by value, since the action outlives both the loop and the
            // local list.
            actions.onSelect = [this, theme] { page_->select(theme); };
            // Other themes keep empty edit and delete actions, which leaves their cards without
            // those buttons.
            if (ThemesSettingsPage::isEditable(theme)) {
                actions.onEdit = [this, theme] { page_->edit(theme); };
                actions.onDelete = [this, theme] { page_->requestDelete(theme); };
            }
            const bool active = page_->isActive(theme);
            const ThemePreviewPalette palette = ThemePreviewPalette::make(theme, appearance);
            ThemeCard* card = nullptr;
            if (gridShown) {
                card = new ThemePreviewCard(styler_, theme, active, std::move(actions), palette, grid_);
            } else {
                card = new CompactThemeCard(styler_, theme, active, std::move(actions), palette, grid_);
            }
            grid_->addCard(card);
            cards_.push_back(card);
        }
        column->addWidget(grid_);
    }
    placeSettingsPageContent(column_, content_);
    for (ThemeCard* card : cards_) {
        // With no card focused before, as while typing in the search field, the focus is left
        // alone. It is also not passed on if the focused theme is no longer listed.
        if (!focusedTheme || card->theme().id != *focusedTheme) continue;
        // Falls back to the card when the new one lacks the button that had the focus.
        QWidget* part = focusedButton == 1 ? card->editButton() : focusedButton == 2 ? card->deleteButton() : nullptr;
        (part != nullptr ? part : card)->setFocus(Qt::OtherFocusReason);
    }
}

// Follows themeToDelete: a value opens the confirmation, an empty one withdraws it.
void ThemesSettingsView::showDeleteConfirmation() {
    if (!page_->themeToDelete->has_value()) {
        withdrawConfirmation(deleteConfirmation_);
        return;
    }
    // Keeps a second notification from opening another dialog over the first.
    if (deleteConfirmation_ != nullptr) return;
    openConfirmation(
        styler_, this, qText(page_->deleteConfirmTitle()), qText(ThemesSettingsPage::deleteMessage),
        qText(ThemesSettingsPage::deleteActionTitle), [this] { page_->confirmDelete(); },
        [this] { page_->dismissDelete(); }, deleteConfirmation_);
}

}  // namespace quorvale
