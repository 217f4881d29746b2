// The bulk selection bar widget.
#include "ui/views/bulk_selection_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "ui/kit_banner.h"
#include "ui/views/confirmation_dialog.h"
#include "ui/views/icon_loader.h"
#include "ui/views/kit_banner_view.h"
#include "ui/views/qt_text.h"
#include "ui/views/settings_footers.h"
#include "ui/views/styler.h"
#include "ui/views/window_motion.h"

namespace quorvale {

// Lays out a footer row whose buttons only pass clicks to the presenter; what they mean for the
// selection is decided there. Results come back through subscriptions: a changed selection runs
// refresh(), and the presenter's showDeleteConfirm opens or withdraws the confirmation box, whose
// answer returns to the presenter. Colours take a separate path, through restyle(). The handlers
// capture the bar itself, so the bar has to outlive its subscriptions and its open box.
BulkSelectionBar::BulkSelectionBar(Styler& styler, Published<UuidSet>& selection, UuidSet selectable,
                                   std::string itemName, std::string deleteMessage, std::function<void()> onDelete,
                                   QWidget* extraActions, QWidget* parent)
    : QWidget(parent),
      styler_(styler),
      presenter_(selection, std::move(selectable), std::move(itemName), std::move(deleteMessage), std::move(onDelete)),
      count_(new QLabel(this)),
      selectAll_(new QPushButton(this)),
      clear_(new KitCloseButton(styler, this)),
      delete_(new QPushButton(this)) {
    QHBoxLayout* row = makeFooterBar(this, 58);
    // The widgets were created on the bar, but a layout places children of its own widget, so they
    // are moved to the one that holds this row.
    QWidget* rowHost = row->parentWidget();
    row->setSpacing(12);

    count_->setFont(Styler::font(11, KitWeight::semibold));
    count_->setParent(rowHost);
    row->addWidget(count_);
    selectAll_->setParent(rowHost);
    selectAll_->setFlat(true);
    selectAll_->setFont(Styler::font(11, KitWeight::regular));
    selectAll_->setCursor(Qt::PointingHandCursor);
    row->addWidget(selectAll_);
    // The stretch takes the spare width: count and select-all stay leading, the buttons added
    // after it trailing.
    row->addStretch(1);

    clear_->setParent(rowHost);
    clear_->setGlyphPixelSize(8);
    clear_->setPadding(6);
    clear_->setOpacities(1.0, 1.0, 0.08, 0.14);
    clear_->setAccessibleName(tr("Clear Selection"));
    clear_->setToolTip(tr("Clear Selection"));
    row->addWidget(clear_);

    delete_->setParent(rowHost);
    delete_->setFlat(true);
    delete_->setFixedSize(23, 23);
    delete_->setIconSize(QSize(11, 11));
    delete_->setCursor(Qt::PointingHandCursor);
    delete_->setAccessibleName(tr("Delete Selected"));
    delete_->setToolTip(tr("Delete Selected"));
    row->addWidget(delete_);
    if (extraActions != nullptr) {
        extraActions->setParent(rowHost);
        row->addWidget(extraActions);
    }

    connect(selectAll_, &QPushButton::clicked, this, [this] { presenter_.toggleSelectAll(); });
    connect(clear_, &QAbstractButton::clicked, this, [this] { presenter_.clear(); });
    connect(delete_, &QPushButton::clicked, this, [this] { presenter_.requestDelete(); });
    // Subscribed once the widgets exist, because the callbacks write to them.
    selectionChanges_ = selection.subscribe([this](const UuidSet&) { refresh(); });
    confirmChanges_ = presenter_.showDeleteConfirm.subscribe([this](bool shown) { showConfirmation(shown); });
    restyled_ = styler_.subscribeRestyle([this] { restyle(); });
    restyle();
    refresh();
}

// The box's handlers use presenter_ and confirmation_. Left to QWidget's destructor, the box would
// go after those members, so it is deleted here while they still exist. The subscription ends
// first, so that showConfirmation() cannot run meanwhile.
BulkSelectionBar::~BulkSelectionBar() {
    confirmChanges_.reset();
    delete confirmation_.data();
}

void BulkSelectionBar::setSelectable(UuidSet selectable) {
    presenter_.setSelectable(std::move(selectable));
    // A new selectable set does not change the selection itself, so this refresh does not wait for
    // the subscription.
    refresh();
}

void BulkSelectionBar::refresh() {
    count_->setText(qText(presenter_.countText()));
    selectAll_->setVisible(presenter_.showsSelectAll());
    selectAll_->setText(qText(presenter_.selectAllTitle()));
    selectAll_->setAccessibleName(selectAll_->text());
}

// The icon is a pixmap with its colour drawn in, so it has to be made again when the style
// changes; a repaint alone would keep the old red.
void BulkSelectionBar::restyle() {
    const bool dark = styler_.isDark();
    QPalette countPalette = count_->palette();
    countPalette.setColor(QPalette::WindowText, styler_.color(KitToken::accent));
    count_->setPalette(countPalette);
    QColor red = toQColor(systemHueColor(SystemHue::red, dark));
    // Copied before either alpha is set: the mark stays strong at 0.8 while the fill behind it
    // drops to 0.08.
    QColor mark = red;
    mark.setAlphaF(0.8f);
    red.setAlphaF(0.08f);
    delete_->setIcon(QIcon(IconLoader::tinted(IconLoader::icon("Trash"), QSize(11, 11), mark)));
    delete_->setStyleSheet(QStringLiteral("QPushButton{border:none;border-radius:11px;background:%1;}"
                                          "QPushButton:focus{border:1px solid %2;}")
                               .arg(Styler::cssColor(red), Styler::cssColor(mark)));
    update();
}

void BulkSelectionBar::showConfirmation(bool shown) {
    if (!shown) {
        withdrawConfirmation(confirmation_);
        return;
    }
    // A repeated request keeps the box already open, since opening another would overwrite the
    // pointer to it.
    if (confirmation_ != nullptr) return;
    openConfirmation(
        styler_, this, qText(presenter_.confirmTitle()), qText(presenter_.deleteMessage()), tr("Delete"),
        [this] { presenter_.confirmDelete(); }, [this] { presenter_.cancelDelete(); }, confirmation_);
}

void BulkSelectionBar::enter() {
    const WindowMotion motion([this] { return styler_.reduceMotion(); });
    // Held by a QPointer, so transition() turns null by itself when the animation is deleted.
    transition_ = motion.riseIn(this);
}

void BulkSelectionBar::leave(std::function<void()> completion) {
    const WindowMotion motion([this] { return styler_.reduceMotion(); });
    transition_ = motion.sinkOut(this, std::move(completion));
}

}  // namespace quorvale
