// The excluded apps sheet drawn from its presenter and the styler's colours.
#include "settings/general/views/excluded_apps_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "ui/views/application_icons.h"
#include "ui/views/focus_chain.h"
#include "ui/views/lazy_items.h"
#include "ui/views/qt_text.h"
#include "ui/views/screen_placement.h"
#include "ui/views/settings_controls.h"
#include "ui/views/settings_footers.h"
#include "ui/views/styler.h"

namespace quorvale {

namespace {

// Draws the list of applications and passes clicks on to an ExcludedApps presenter, which holds
// the state. A row's switch or a click on the row changes the presenter, and its published items
// come back through showItems, which updates the switches in place or rebuilds the list when the
// applications themselves differ. Row widgets are made lazily, so code here must expect items
// without a widget and read the presenter's items when a widget is made. The subscriptions are set
// up before the items are loaded, as showItems is what builds the list.
constexpr const char* groupObjectName = "excludedAppsGroup";
constexpr int emptyListMinimumHeight = 40;


}  // namespace

// Keeps references to the styler and the presenter, which must both outlive the row. The index
// stays right only while the list's ids and their order do, which is why showItems rebuilds the
// rows when these change.
ExclusionRowView::ExclusionRowView(Styler& styler, ApplicationIcons& icons, const ExclusionItem& item,
                                   ExcludedApps& presenter, std::size_t index, QWidget* parent)
    : QWidget(parent),
      styler_(styler),
      presenter_(presenter),
      index_(index),
      name_(qText(item.appName)),
      nameLabel_(new QLabel(this)),
      switch_(new KitSwitch(styler, this)) {
    styler.apply(this, KitStyle::row);
    auto* row = new QHBoxLayout(this);
    // The row style's margins are the widget's own.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setFixedSize(ExcludedAppsSheet::iconSide, ExcludedAppsSheet::iconSide);
    // Asked for at the screen's pixel ratio so that it stays sharp: at a ratio of 2 the 20 × 20
    // icon is requested with 40 × 40 physical pixels.
    icon->setPixmap(icons.iconOrGeneric(item.bundleID)
                        .pixmap(QSize(ExcludedAppsSheet::iconSide, ExcludedAppsSheet::iconSide), devicePixelRatioF()));
    // An icon may only have a smaller picture than was asked for; scaling makes it fill the label
    // all the same.
    icon->setScaledContents(true);
    row->addWidget(icon);
    // A name holding something like "<b>" shows as written instead of being read as rich text.
    nameLabel_->setTextFormat(Qt::PlainText);
    nameLabel_->setFont(Styler::font(13, KitWeight::regular));
    // Takes what room the row leaves it, and elides the rest.
    nameLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    nameLabel_->setMinimumWidth(0);
    row->addWidget(nameLabel_, 1);
    row->addWidget(switch_);
    // The full name, since the label's own text may be cut short.
    switch_->setAccessibleName(name_);
    setAccessibleName(name_);
    showName();
    showItem(item);
    connect(switch_, &QAbstractButton::toggled, this, [this](bool on) { presenter_.setExcluded(index_, on); });
    // Rows are made as the list scrolls, after the sheet took its colours:
    // the name takes its own.
    restyled_ = styler_.subscribeRestyle([this] { restyle(); });
    restyle();
}

void ExclusionRowView::restyle() { setTextColor(nameLabel_, styler_.color(KitToken::textPrimary)); }

void ExclusionRowView::showItem(const ExclusionItem& item) {
    // A state that comes from the presenter must not go back to it as a user's choice through the
    // toggled connection.
    const QSignalBlocker quiet(switch_);
    switch_->setChecked(item.isExcluded);
}

void ExclusionRowView::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the row and let go outside flips nothing. Clicks on the switch
    // itself are taken by the switch and reach the presenter through its toggled signal.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        presenter_.toggle(index_);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// The cut of the name depends on the label's width, so it is worked out again at each new size.
void ExclusionRowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    showName();
}

void ExclusionRowView::showName() {
    // Starts from name_, not from the label's text, so that a wider row brings back letters cut
    // earlier. The width is kept from going below zero.
    nameLabel_->setText(nameLabel_->fontMetrics().elidedText(name_, Qt::ElideRight, std::max(0, nameLabel_->width())));
    // The full name appears as a tooltip only when the label had to cut it.
    nameLabel_->setToolTip(nameLabel_->text() == name_ ? QString() : name_);
}

// The presenter closes the sheet through the callback given here, with Rejected, so the dialog's
// result is no sign of whether the choice was stored.
ExcludedAppsSheet::ExcludedAppsSheet(Styler& styler, ApplicationIcons& icons, ExcludedAppsParts parts, QWidget* parent)
    : QDialog(parent),
      styler_(styler),
      icons_(icons),
      presenter_(std::move(parts), [this] { done(QDialog::Rejected); }) {
    setWindowTitle(tr(ExcludedApps::title));
    setFixedWidth(sheetWidth);
    setAutoFillBackground(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Ties the dialog's size to its layout's size hint: when the list is rebuilt or shortened by
    // fitInto, the sheet follows without a resize of its own.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 10, 20, 10);
    column->setSpacing(16);
    title_ = new QLabel(tr(ExcludedApps::title), content);
    styler_.apply(title_, KitStyle::sectionTitle);
    column->addWidget(title_);
    caption_ = new QLabel(tr(ExcludedApps::caption), content);
    styler_.apply(caption_, KitStyle::caption);
    column->addWidget(caption_);

    group_ = new QFrame(content);
    group_->setObjectName(groupObjectName);
    groupLayout_ = new QVBoxLayout(group_);
    groupLayout_->setContentsMargins(4, 4, 4, 4);
    groupLayout_->setSpacing(0);
    column->addWidget(group_);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 4, 0, 0);
    count_ = new QLabel(content);
    count_->setFont(Styler::font(11, KitWeight::regular));
    actions->addWidget(count_);
    actions->addStretch(1);
    excludeAll_ = makeBorderlessButton(QObject::tr(ExcludedApps::excludeAllTitle), content);
    clearAll_ = makeBorderlessButton(QObject::tr(ExcludedApps::clearAllTitle), content);
    actions->addWidget(excludeAll_);
    actions->addWidget(clearAll_);
    column->addLayout(actions);
    content->setFixedWidth(sheetWidth);
    outer->addWidget(content);

    footer_ = new ModalFooter(
        styler_, ExcludedApps::saveTitle, false, [this] { presenter_.cancel(); }, [this] { presenter_.save(); }, this);
    footer_->setFixedWidth(sheetWidth);
    outer->addWidget(footer_);
    // Return is Done wherever the focus is but on another button, which it
    // presses; the sheet opens on Done.
    footer_->saveButton()->setFocus();

    connect(excludeAll_, &QPushButton::clicked, this, [this] { presenter_.excludeAll(); });
    connect(clearAll_, &QPushButton::clicked, this, [this] { presenter_.clearAll(); });
    // Subscribed before loadItems so that the loaded items reach showItems, the only caller of
    // buildList. The widgets that restyle touches exist by now, which matters because buildList
    // ends with it.
    itemChanges_ = presenter_.items.subscribe([this](const std::vector<ExclusionItem>&) { showItems(); });
    countChanges_ =
        presenter_.excludedCount.subscribe([this](std::int64_t) { count_->setText(qText(presenter_.countLine())); });

    presenter_.loadItems();
    // Set by hand as well, so that the line has its text even if loading brought no change of the
    // count.
    count_->setText(qText(presenter_.countLine()));
    restyle();
    restyled_ = styler_.subscribeRestyle([this] { restyle(); });
}

// The subscriptions are declared after presenter_, so they are destroyed before the presenter they
// listen to.
ExcludedAppsSheet::~ExcludedAppsSheet() = default;

void ExcludedAppsSheet::showItems() {
    const std::vector<ExclusionItem>& items = presenter_.items.get();
    std::vector<Uuid> ids;
    for (const ExclusionItem& item : items) ids.push_back(item.id);
    // With the same ids in the same order only the switches are refreshed, which keeps the row
    // widgets, the focus and the scroll position. The null check covers a first load without
    // applications: the ids are then equal, both lists being empty, yet the empty text still has
    // to be made.
    if (ids != shownIds_ || list_ == nullptr) {
        shownIds_ = std::move(ids);
        buildList();
        return;
    }
    // Only rows with a widget need telling; the others read their state from the presenter when
    // they are made. The indexes fit because the ids were just found equal.
    for (const auto& [index, holder] : rows_->madeItems()) {
        if (ExclusionRowView* row = rowIn(holder)) row->showItem(items[index]);
    }
}

ExclusionRowView* ExcludedAppsSheet::rowIn(QWidget* holder) {
    // Beside its divider; the row's class has no meta-object of its own to
    // find it by.
    for (QObject* child : holder->children()) {
        if (auto* row = dynamic_cast<ExclusionRowView*>(child)) return row;
    }
    return nullptr;
}

std::vector<ExclusionRowView*> ExcludedAppsSheet::rows() const {
    std::vector<ExclusionRowView*> made;
    if (rows_ == nullptr) return made;
    for (const auto& [index, holder] : rows_->madeItems()) {
        if (ExclusionRowView* row = rowIn(holder)) made.push_back(row);
    }
    return made;
}

// Run whenever row widgets are made, since Qt puts a new widget at the end of the tab order,
// whatever its place in the list.
void ExcludedAppsSheet::chainRows() {
    // The rows follow Done, the key the sheet opens on, in list order.
    std::vector<QWidget*> order{footer_->saveButton()};
    for (ExclusionRowView* row : rows()) order.push_back(row->toggle());
    chainTabOrder(order);
}

void ExcludedAppsSheet::buildList() {
    // The scroll area, when there is one, holds the list.
    delete (listScroll_ != nullptr ? static_cast<QWidget*>(listScroll_) : list_);
    // These four pointed into what was just deleted. listHeight_ is kept, so a list that fitInto
    // shortened comes back at the same height after a rebuild.
    listScroll_ = nullptr;
    list_ = nullptr;
    empty_ = nullptr;
    rows_ = nullptr;

    const std::vector<ExclusionItem>& items = presenter_.items.get();
    // In the sheet from the start: the list makes its first row at once, and
    // a row draws its icon for the screen of the window it is in.
    list_ = new QWidget(group_);
    auto* stack = new QVBoxLayout(list_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    if (items.empty()) {
        empty_ = new QLabel(tr(ExcludedApps::emptyText), list_);
        empty_->setFont(Styler::font(13, KitWeight::regular));
        empty_->setAlignment(Qt::AlignCenter);
        styler_.apply(empty_, KitStyle::row);
        stack->addWidget(empty_);
    }
    rows_ = new LazyItems({.columns = 1, .rowSpacing = 0, .columnSpacing = 0, .keepsEnds = true}, list_);
    rows_->reset(items.size(), [this](std::size_t index, QWidget* parent) -> QWidget* {
        // Read at the moment the row is made, which can be long after buildList returned: by then
        // the user may have flipped switches, and the new row has to show the present state.
        const std::vector<ExclusionItem>& shown = presenter_.items.get();
        auto* row = new ExclusionRowView(styler_, icons_, shown[index], presenter_, index, parent);
        return underDivider(row, index == 0, parent);
    });
    rows_->onItemsMade = [this] { chainRows(); };
    stack->addWidget(rows_);
    if (presenter_.listScrolls()) {
        // Takes up spare height below the rows, so that they stay together at the top of the
        // scroll area.
        stack->addStretch(1);
        listScroll_ = makeListScrollArea(listHeight_, group_);
        listScroll_->setWidget(list_);
        list_->setAutoFillBackground(false);
        groupLayout_->addWidget(listScroll_);
    } else {
        list_->setMinimumHeight(emptyListMinimumHeight);
        groupLayout_->addWidget(list_);
    }
    // A new empty label has no colour of its own yet.
    restyle();
}

void ExcludedAppsSheet::restyle() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, styler_.color(KitToken::backgroundWindow));
    setPalette(palette);
    const QString secondary = "color: " + Styler::cssColor(styler_.color(KitToken::textSecondary)) + ";";
    count_->setStyleSheet(secondary);
    if (empty_ != nullptr) empty_->setStyleSheet(secondary);
    // Bound to the object name because QLabel is a QFrame too: a rule for plain QFrame would draw
    // the card's border round the labels inside the group.
    group_->setStyleSheet(
        QStringLiteral("QFrame#%1 { background-color: %2; border: 1px solid %3; border-radius: 8px; }")
            .arg(QLatin1String(groupObjectName), Styler::cssColor(styler_.color(KitToken::backgroundCard)),
                 Styler::cssColor(styler_.color(KitToken::borderCard))));
    showBorderlessButton(styler_, excludeAll_);
    showBorderlessButton(styler_, clearAll_);
    update();
}

// Only a list in a scroll area can give way; a short one is left as it is. With a hint of 560 and
// room for 500, the list goes from 320 to 260. Were it 250 too tall, 70 would be left, so it stops
// at 120 and the sheet stays taller than the room. Nothing here makes the list grow again.
void ExcludedAppsSheet::fitInto(QSize room) {
    if (listScroll_ == nullptr) return;
    const int over = sizeHint().height() - room.height();
    if (over <= 0) return;
    listHeight_ = std::max(leastListHeight, listHeight_ - over);
    listScroll_->setFixedHeight(listHeight_);
}

// The sheet deletes itself on closing, so the returned pointer is good only until then. Without a
// parent it opens on its own, and both the fitting and the placing are skipped.
ExcludedAppsSheet* showExcludedAppsSheet(Styler& styler, ApplicationIcons& icons, ExcludedAppsParts parts,
                                         QWidget* parent) {
    auto* sheet =
        new ExcludedAppsSheet(styler, icons, std::move(parts), parent != nullptr ? parent->window() : nullptr);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    styler.styleWindow(sheet);
    if (parent != nullptr) {
        // Fitted first, since placing the sheet depends on the height it ends up with.
        sheet->fitInto(dialogRoomOver(*parent));
        placeDialogOver(*sheet, *parent);
    }
    keepFramedInsideScreen(*sheet);
    sheet->open();
    return sheet;
}

}  // namespace quorvale
