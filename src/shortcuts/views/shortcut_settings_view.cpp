// The Snaps page's widgets, drawn from the styler and bound to the page's presenter.
#include "shortcuts/views/shortcut_settings_view.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>
#include <vector>

#include "shortcuts/action_lookups.h"
#include "shortcuts/shortcut_preview.h"
#include "shortcuts/views/recorder_views.h"
#include "shortcuts/views/shortcut_preview_view.h"
#include "shortcuts/views/unavailable_shortcut_mark.h"
#include "themes/color_arithmetic.h"
#include "themes/theme_color_service.h"
#include "ui/views/focus_chain.h"
#include "ui/views/icon_loader.h"
#include "ui/views/kit_banner_view.h"
#include "ui/views/qt_text.h"
#include "ui/views/settings_controls.h"
#include "ui/views/settings_footers.h"
#include "ui/views/settings_page_frame.h"
#include "ui/views/styler.h"

namespace quorvale {

namespace {

// Builds the page that lists window shortcuts as rows or grid cards, each with a recorder and,
// where the action allows it, a try-it button. The page presenter owns the filter text, the view
// style and the shortcut data, and the widgets subscribe to what it publishes. A change of filter
// or style discards the whole group area and builds it again from the presenter's visible groups,
// while a new shortcuts version rewrites the notice. Recorders report back to the presenter, and
// cards also run a reload callback afterwards. The first build comes last in the page's
// constructor, because it relies on the search bar and the column's closing stretch.
constexpr int cardCornerRadius = 8;
constexpr int tileSize = 26;
constexpr int tileCornerRadius = 6;
// The glyph is drawn 16 wide in a tile of 26, which leaves a margin of 5 on each side.
constexpr int tileGlyph = 16;
// Fades the tile alone; the title of such a row is recoloured by the row's mark instead.
constexpr double unavailableOpacity = 0.4;
// Points at the banner that showNotice() fills, which the page places above the groups.
constexpr const char* unavailableHelp = "This combination does not work here: see the notice above the list.";
constexpr int titleMinimumWidth = 100;
constexpr const char* noTargetHelp = "Switch to another app first";
constexpr const char* tryItHelp = "Activate";

// The key-combination tile in the shortcut colour, the desktop's keyboard
// icon readable on it; faded for a combination that does not work here.
class CommandTile final : public QWidget {
public:
    CommandTile(Styler& styler, ThemeColorService& colors, bool unavailable, QWidget* parent)
        : QWidget(parent), colors_(colors), unavailable_(unavailable) {
        setFixedSize(tileSize, tileSize);
        // The tile stores no colours of its own: both subscriptions merely ask for a repaint, and
        // paintEvent() reads the current values.
        restyled_ = styler.subscribeRestyle([this] { update(); });
        recoloured_ = colors_.hotkeyColor.subscribe([this](const Color&) { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Set before anything is drawn, so that the fill and the glyph fade together.
        if (unavailable_) painter.setOpacity(unavailableOpacity);
        const Color fill = *colors_.hotkeyColor;
        painter.setPen(Qt::NoPen);
        painter.setBrush(toQColor(fill));
        painter.drawRoundedRect(QRectF(rect()), tileCornerRadius, tileCornerRadius);
        const double ratio = devicePixelRatioF();
        // The glyph is rendered in device pixels and drawn into a box of 16 logical units, so it
        // stays sharp on scaled screens: at a ratio of 1.5 it is made 24 pixels wide, at 1.25 it
        // is 20.
        const int pixels = static_cast<int>(std::lround(tileGlyph * ratio));
        // The glyph's colour is derived from the fill just painted, so it has to be worked out at
        // each paint and not kept from an earlier theme.
        const QPixmap glyph =
            IconLoader::tinted(IconLoader::icon("Command"), QSize(pixels, pixels), toQColor(foregroundOnFill(fill)));
        const double inset = (tileSize - tileGlyph) / 2.0;
        painter.drawPixmap(QRectF(inset, inset, tileGlyph, tileGlyph), glyph, QRectF(glyph.rect()));
    }

private:
    // Held by reference and read at each paint, so the service must outlive the tile.
    ThemeColorService& colors_;
    bool unavailable_;
    Subscription restyled_;
    Subscription recoloured_;
};

// The try-it button as the page draws it now: disabled, with the reason,
// while there is no window to act on.
PlayCircleButton* makeTryIt(Styler& styler, const ShortcutSettingsPage& page, const std::string& action,
                            const std::string& title, QWidget* parent) {
    // Asked of the class and not of the page: an action that cannot be tried gets no button at
    // all, and callers must check for null. An action that merely lacks a target at the moment
    // gets a disabled button.
    if (!ShortcutSettingsPage::canTryIt(action)) return nullptr;
    const bool off = !page.tryItAction(action);
    // The callback copies `action` but refers to `page`, so the page must still exist whenever the
    // button is pressed.
    auto* button = new PlayCircleButton(
        styler,
        [&page, action] {
            // Worked out afresh: the application may have changed since
            // the button was drawn.
            if (const auto run = page.tryItAction(action)) run();
        },
        off, off ? noTargetHelp : tryItHelp, parent);
    // Names the action for screen readers, since the help text is the same on each enabled button:
    // a title of "Left" gives "Try Left".
    button->setAccessibleName(QString::fromStdString("Try " + title));
    return button;
}

// Rounded card-coloured background for the rows of the list.
class CardBackground final : public QWidget {
public:
    CardBackground(Styler& styler, QWidget* parent) : QWidget(parent), styler_(styler) {
        restyled_ = styler_.subscribeRestyle([this] { update(); });
    }

protected:
    // Paints just the rounded shape; the rows are child widgets laid out on top of it by
    // rebuildGroups().
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(styler_.color(KitToken::backgroundCard));
        painter.drawRoundedRect(QRectF(rect()), cardCornerRadius, cardCornerRadius);
    }

private:
    Styler& styler_;
    Subscription restyled_;
};

}  // namespace

QWidget* makeShortcutPreview(ThemeColorService& colors, const std::string& action, QWidget* parent) {
    // The drawing is chosen once from the action, while the colour is followed by the view itself,
    // which keeps `colors` by reference.
    auto* preview = new ShortcutPreviewView(ShortcutPreview::forAction(action), colors, parent);
    preview->setFixedHeight(ShortcutSettingsCardView::previewHeight);
    preview->setAccessibleName(QString::fromStdString("Preview of " + action));
    return preview;
}

// Lays out tile, title, recorder and try-it button from left to right, then tells the page that
// the row has appeared. The row keeps references to `page` through its callbacks, so it depends on
// the page for as long as it can be used.
ShortcutSettingsRowView::ShortcutSettingsRowView(Styler& styler, ThemeColorService& colors,
                                                 const chordwell::ChordwellServices& recorders,
                                                 const ShortcutSettingsPage& page, const ShortcutSettingsEntry& entry,
                                                 QWidget* parent)
    : QWidget(parent) {
    styler.apply(this, KitStyle::row);
    setAccessibleName(QString::fromStdString(entry.title));
    unavailable_ = page.isUnavailable(entry);
    auto* line = new QHBoxLayout(this);
    line->setSpacing(10);
    line->addWidget(new CommandTile(styler, colors, unavailable_, this), 0, Qt::AlignVCenter);
    auto* title = plainLabel(entry.title, this);
    title->setMinimumWidth(titleMinimumWidth);
    // The title is the one item with a stretch factor, so it takes up the spare width and the
    // recorders of all rows line up at the right.
    line->addWidget(title, 1);
    // The mark holds plain pointers to this row and its title. As a member it is destroyed before
    // the base class deletes the child widgets, so both outlive it.
    mark_ = std::make_unique<UnavailableShortcutMark>(styler, this, title);
    // A row that works is left unmarked, and its title then keeps the colour it inherits.
    if (unavailable_) mark_->show(std::string(unavailableHelp));
    // The entry is copied into the callback: the one passed in belongs to a list local to
    // rebuildGroups(), which is gone by the time a shortcut is recorded.
    recorder_ = new QuorvaleChordwell(
        recorders, ShortcutSettingsPage::rowShortcutName(entry.action),
        [&page, entry](const std::optional<Shortcut>& value) { page.rowShortcutChanged(entry, value); }, this);
    recorder_->setFixedWidth(recorderWidth);
    recorder_->setSubject(entry.title);
    line->addWidget(recorder_, 0, Qt::AlignVCenter);
    tryIt_ = makeTryIt(styler, page, entry.action, entry.title, this);
    // makeTryIt() returns null for actions that cannot be tried; the row then ends with its
    // recorder.
    if (tryIt_ != nullptr) line->addWidget(tryIt_, 0, Qt::AlignVCenter);
    // The page builds its rows anew at each showing and each filter change.
    page.rowAppeared(entry);
}

// Defined here because the header only forward-declares the mark's type, and destroying the
// unique_ptr needs the complete type.
ShortcutSettingsRowView::~ShortcutSettingsRowView() = default;

// Stacks preview, title, divider and a control line. Unlike a row, a card paints its own
// background and takes `onChange`, which is moved into the recorder's callback and kept there.
ShortcutSettingsCardView::ShortcutSettingsCardView(Styler& styler, ThemeColorService& colors,
                                                   const chordwell::ChordwellServices& recorders,
                                                   const ShortcutSettingsPage& page,
                                                   const ShortcutSettingsEntry& entry, std::function<void()> onChange,
                                                   QWidget* parent)
    : QWidget(parent), styler_(styler) {
    restyled_ = styler_.subscribeRestyle([this] { update(); });
    setAccessibleName(QString::fromStdString(entry.title));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    column->addWidget(makeShortcutPreview(colors, entry.action, this));
    auto* title = plainLabel(entry.title, this);
    title->setFont(Styler::font(13, KitWeight::medium));
    column->addWidget(title);
    column->addWidget(makeDivider(this));
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    recorder_ = new QuorvaleChordwell(
        recorders, ShortcutSettingsPage::rowShortcutName(entry.action),
        [&page, entry, onChange = std::move(onChange)](const std::optional<Shortcut>& value) {
            // The page handles the new value first, so that the reload which follows works from
            // it.
            page.rowShortcutChanged(entry, value);
            // An empty std::function throws when called, so a card built without a reload callback
            // is checked for here.
            if (onChange) onChange();
        },
        this);
    recorder_->setSubject(entry.title);
    line->addWidget(recorder_);
    // Pushes the try-it button to the right edge; without a button the recorder simply stays at
    // the left.
    line->addStretch(1);
    tryIt_ = makeTryIt(styler, page, entry.action, entry.title, this);
    if (tryIt_ != nullptr) line->addWidget(tryIt_);
    column->addLayout(line);
    page.rowAppeared(entry);
}

ShortcutSettingsCardView::~ShortcutSettingsCardView() = default;

void ShortcutSettingsCardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(styler_.color(KitToken::backgroundCard));
    painter.drawRoundedRect(QRectF(rect()), cardCornerRadius, cardCornerRadius);
}

// The reload callback is copied out of `parts` before `parts` is moved into the page. This relies
// on reloadShortcuts_ being declared before page_ in the class, since members are initialised in
// declaration order.
ShortcutSettingsView::ShortcutSettingsView(Styler& styler, ThemeColorService& colors, ShortcutSettingsPageParts parts,
                                           const chordwell::ChordwellServices& recorders, QWidget* parent)
    : QWidget(parent),
      styler_(styler),
      colors_(colors),
      recorders_(recorders),
      reloadShortcuts_(parts.refreshShortcuts),
      page_(std::make_unique<ShortcutSettingsPage>(std::move(parts))) {
    const SettingsPageFrame page = makeSettingsPageFrame(styler_, this, "Snaps");
    QVBoxLayout* outer = page.outer;
    scroll_ = page.scroll;
    QWidget* content = page.content;
    column_ = page.column;
    // The click only flips the style in the page; the subscription to viewStyle below then redraws
    // the switch and rebuilds the groups.
    styleButton_ = makeViewStyleSwitch(page.header.widget, [this] { page_->toggleViewStyle(); });
    page.header.line->addWidget(styleButton_);

    // The bar is given the page's own published search text, the same value whose changes trigger
    // rebuildGroups().
    searchBar_ = new SettingsSearchBar(styler_, ShortcutSettingsPage::filterPlaceholder, page_->searchText, content);
    column_->addWidget(searchBar_);

    noticeText_ = plainLabel("", nullptr);
    noticeText_->setWordWrap(true);
    notice_ = new KitBanner(styler_, page_->parts().defaults, BannerStyle::warning, std::nullopt, noticeText_, content);
    column_->addWidget(notice_);
    // This stretch must remain the column's last item: rebuildGroups() inserts the groups at count
    // minus one, just above it.
    column_->addStretch(1);

    auto* buttons = new QWidget(this);
    auto* line = new QHBoxLayout(buttons);
    line->setContentsMargins(0, 0, 0, 0);
    clearAll_ = new QPushButton(tr("Clear All"), buttons);
    clearAll_->setAccessibleName(clearAll_->text());
    reset_ = new QPushButton(tr("Reset to Defaults"), buttons);
    reset_->setAccessibleName(reset_->text());
    line->addWidget(clearAll_);
    line->addStretch(1);
    line->addWidget(reset_);
    connect(clearAll_, &QPushButton::clicked, this, [this] { page_->clearAll(); });
    connect(reset_, &QPushButton::clicked, this, [this] { page_->resetAllShortcuts(); });
    outer->addWidget(new SettingsFooter(footerHeight, buttons, this));

    // Subscribed after the widgets are made, because the handlers use the style button, the notice
    // and the column.
    subscriptions_.push_back(page_->searchText.subscribe([this](const std::string&) { rebuildGroups(); }));
    subscriptions_.push_back(page_->viewStyle.subscribe([this](const ShortcutSettingsPage::ViewStyle&) {
        showStyleButton();
        rebuildGroups();
    }));
    subscriptions_.push_back(page_->shortcutsVersion.subscribe([this](const std::uint64_t&) { showNotice(); }));
    subscriptions_.push_back(styler_.subscribeRestyle([this] { showStyleButton(); }));
    showStyleButton();
    showNotice();
    rebuildGroups();
}

ShortcutSettingsView::~ShortcutSettingsView() = default;

void ShortcutSettingsView::showStyleButton() {
    showViewStyleSwitch(styler_, styleButton_, *page_->viewStyle == ShortcutSettingsPage::ViewStyle::grid);
}

void ShortcutSettingsView::showNotice() {
    // One line per notice, joined by line breaks without a trailing one: "a" and "b" become "a", a
    // break, then "b". With no lines the banner is hidden.
    const std::vector<std::string> lines = page_->unavailableNotices();
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    noticeText_->setText(QString::fromStdString(text));
    notice_->setVisible(!lines.empty());
}

// Replaces the whole group area instead of patching it, so that rows, cards and titles match the
// page's current filter and style.
void ShortcutSettingsView::rebuildGroups() {
    // Null on the first build. Later the old area leaves the layout at once but is deleted from
    // the event loop, so widgets with a handler still running are not destroyed under it. Hiding
    // it keeps it from showing in the meantime.
    if (groups_ != nullptr) {
        column_->removeWidget(groups_);
        groups_->deleteLater();
        groups_->hide();
    }
    // These lists hold plain pointers into the old area, which would dangle once it is deleted.
    rows_.clear();
    cards_.clear();
    groupTitles_.clear();
    groups_ = new QWidget(column_->parentWidget());
    auto* column = new QVBoxLayout(groups_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    const std::vector<ShortcutSettingsGroup> visible = page_->visibleGroups();
    // With nothing visible the loop below does not run, and the message is all the area holds.
    if (visible.empty()) {
        column->addWidget(new ContentUnavailableView(styler_, "No Results", "Search", page_->noResultsMessage(),
                                                     groups_));
    }
    const bool grid = *page_->viewStyle == ShortcutSettingsPage::ViewStyle::grid;
    for (const ShortcutSettingsGroup& group : visible) {
        auto* heading = plainLabel(group.title, groups_);
        styler_.apply(heading, KitStyle::groupHeader);
        groupTitles_.push_back(heading->text());
        column->addWidget(heading);
        if (grid) {
            auto* cards = new QGridLayout;
            cards->setHorizontalSpacing(12);
            cards->setVerticalSpacing(12);
            int at = 0;
            for (const ShortcutSettingsEntry& entry : group.entries) {
                cards_.push_back(new ShortcutSettingsCardView(styler_, colors_, recorders_, *page_, entry,
                                                              reloadShortcuts_, groups_));
                // Two cards to a line, filled from left to right: the fifth entry has index 4 and
                // lands in row 2, column 0.
                cards->addWidget(cards_.back(), at / 2, at % 2);
                ++at;
            }
            column->addLayout(cards);
        } else {
            // The rows are children of the background box, so one rounded card lies behind the
            // whole group.
            auto* box = new CardBackground(styler_, groups_);
            auto* rows = new QVBoxLayout(box);
            rows->setContentsMargins(0, 0, 0, 0);
            rows->setSpacing(8);
            for (const ShortcutSettingsEntry& entry : group.entries) {
                rows_.push_back(new ShortcutSettingsRowView(styler_, colors_, recorders_, *page_, entry, box));
                rows->addWidget(rows_.back());
            }
            column->addWidget(box);
        }
    }
    // Above the stretch at the end of the column. Shown now, not on the
    // loop's next turn as a layout shows what it is given: a Tab typed
    // right after the filter's key (typed ahead, or queued on a busy
    // machine) would pass over rows not shown yet to Clear All.
    column_->insertWidget(column_->count() - 1, groups_);
    groups_->show();
    // Widgets join the focus chain as they are made, and the groups are made
    // again after the footer: Tab goes on from the filter to the rows, as
    // they stand, and only then to Clear All.
    std::vector<QWidget*> order{searchBar_->clearButton()};
    for (QWidget* control : tabStops(groups_)) order.push_back(control);
    chainTabOrder(order);
}

}  // namespace quorvale
