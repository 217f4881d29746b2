// Laying out and colouring the follow banner.
#include "shell/views/follow_on_x_banner_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "shell/views/status_item_images.h"
#include "ui/views/kit_banner_view.h"
#include "ui/views/overlay_window.h"
#include "ui/views/styler.h"
#include "ui/views/vibrancy_panel.h"
#include "ui/views/window_shape.h"

namespace quorvale {

namespace {

// Builds the whole banner once, in the constructor: a panel filled by nested layouts, a close
// button laid over it, then a fixed size measured from the wrapped text. Colours are kept apart
// from that: restyle() sets them at the end of construction and again at each restyle the styler
// announces, while resizeEvent() places the parts that no layout manages. Clicks only run the
// callbacks handed in, so hiding or destroying the banner is left to whoever supplied them.
constexpr int bannerIconSide = 46;
// The close button: a 16 pt circle, 9 pt from the top and right edges.
constexpr int closeSide = 16;
constexpr int closeInset = 9;

// The word wrap makes the label's height depend on its width, which the constructor relies on when
// it measures the card. The colour is left out here, since restyle() sets it through colourText().
QLabel* textLabel(const QString& text, int pixelSize, KitWeight weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Styler::font(pixelSize, weight));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

// Replaces the label's whole style sheet, so repeated restyles do not pile up. It names no font,
// which leaves the one from textLabel() in force.
void colourText(QLabel* label, const QColor& color) {
    label->setStyleSheet("color: " + Styler::cssColor(color) + "; background: transparent;");
}

}  // namespace

FollowOnXBannerView::FollowOnXBannerView(Styler& styler, std::function<void()> onDismiss,
                                         std::function<void()> onFollow)
    : styler_(styler) {
    setAccessibleName(tr("Follow Quorvale"));
    auto* panel = new VibrancyPanel(styler, this);
    panel_ = panel;

    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(14, 16, 20, 16);
    row->setSpacing(12);
    row->setAlignment(Qt::AlignTop);

    icon_ = new QLabel(panel);
    icon_->setFixedSize(bannerIconSide, bannerIconSide);
    // Set only here, for the pixel ratio at construction; restyle() does not touch the icon.
    icon_->setPixmap(programIconPixmap(bannerIconSide, icon_->devicePixelRatioF()));
    icon_->setAccessibleName(tr("Quorvale"));
    row->addWidget(icon_, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(12);
    // The stretch gives the column all the width the icon leaves: 340 - 14 - 46 - 12 - 20 = 248
    // for the text to wrap in.
    row->addLayout(column, 1);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    title_ = textLabel(tr("Enjoying Quorvale?"), 15, KitWeight::medium, panel);
    message_ = textLabel(tr("Follow us on X for workspace ideas, tips, and updates on new features."), 13,
                         KitWeight::regular, panel);
    heading->addWidget(title_);
    heading->addWidget(message_);
    column->addLayout(heading);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // Without a callback the button is never made and follow_ stays null, so followButton()
    // returns null and restyle() has to test for it.
    if (onFollow) {
        follow_ = new QPushButton(tr("Follow on X"), panel);
        follow_->setFont(Styler::font(13, KitWeight::medium));
        follow_->setFocusPolicy(Qt::NoFocus);
        follow_->setCursor(Qt::PointingHandCursor);
        follow_->setAccessibleName(tr("Follow on X"));
        connect(follow_, &QPushButton::clicked, this, std::move(onFollow));
        buttons->addWidget(follow_);
    }
    notNow_ = new QPushButton(tr("Not now"), panel);
    notNow_->setFont(Styler::font(13, KitWeight::regular));
    notNow_->setFlat(true);
    notNow_->setFocusPolicy(Qt::NoFocus);
    notNow_->setCursor(Qt::PointingHandCursor);
    notNow_->setAccessibleName(tr("Not now"));
    // Copied here, because the close button below needs the same callback and takes it by move;
    // swapping the two connections would leave this one empty.
    connect(notNow_, &QPushButton::clicked, this, onDismiss);
    buttons->addWidget(notNow_);
    buttons->addStretch(1);
    column->addLayout(buttons);

    note_ = textLabel(tr("No spam. Just updates and good stuff."), 11, KitWeight::regular, panel);
    column->addWidget(note_);

    // A child of the banner, not of the panel, so the row layout neither moves it nor reserves
    // room for it; resizeEvent() places it.
    close_ = new KitCloseButton(styler, this);
    close_->setGlyphPixelSize(8);
    // Centres the glyph: (16 - 8) / 2 = 4 on each side, and 4 + 8 + 4 fills the 16 of the circle.
    close_->setPadding((closeSide - 8) / 2);
    close_->setOpacities(0.5, 0.9, 0.08, 0.14);
    close_->setFocusPolicy(Qt::NoFocus);
    close_->setAccessibleName(tr("Close"));
    close_->setFixedSize(closeSide, closeSide);
    connect(close_, &QAbstractButton::clicked, this, std::move(onDismiss));

    // As tall as the text needs at the banner's width.
    QLayout* layout = panel->layout();
    // Everything that affects the text's height, fonts and margins included, must be set before
    // this point, as the size fixed below is not measured again.
    layout->activate();
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(bannerWidth)
                                                   : layout->totalSizeHint().height();
    setFixedSize(bannerWidth, height);
    // A hidden widget gets its resize event only when it is shown, so the panel is given its size
    // here already.
    panel->setGeometry(rect());

    makeOverlayWindow(this, {.clickThrough = false, .translucent = styler.compositing()});
    // Needs the labels and buttons to exist, so it comes after all of them are made.
    restyle();
    restyled_ = styler_.subscribeRestyle([this] { restyle(); });
}

QAbstractButton* FollowOnXBannerView::followButton() const { return follow_; }
QAbstractButton* FollowOnXBannerView::notNowButton() const { return notNow_; }
QAbstractButton* FollowOnXBannerView::closeButton() const { return close_; }

void FollowOnXBannerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    panel_->setGeometry(rect());
    // At width 340 the left edge is 340 - 9 - 16 = 315, so the button ends at 331, 9 short of the
    // right edge.
    close_->move(width() - closeInset - closeSide, closeInset);
    // The panel is a sibling covering the whole banner; the button has to stay above it to be seen
    // and clicked.
    close_->raise();
    // Without a compositing manager the corners outside the card would show
    // black: the window is cut to the card instead.
    if (!styler_.compositing()) setRoundedMask(*this, QRectF(rect()), Styler::panelCornerRadius);
}

// Reads each colour from the styler afresh, keeping none between calls, so a change of theme needs
// nothing but another call.
void FollowOnXBannerView::restyle() {
    const QColor primary = styler_.color(KitToken::textPrimary);
    const QColor secondary = styler_.color(KitToken::textSecondary);
    colourText(title_, primary);
    colourText(message_, secondary);
    colourText(note_, withOpacity(secondary, 0.5));
    notNow_->setStyleSheet("QPushButton { color: " + Styler::cssColor(styler_.color(KitToken::accent)) +
                           "; background: transparent; border: none; padding: 0; }");
    if (follow_) {
        // A pill whose colours invert the window's.
        follow_->setStyleSheet("QPushButton { color: " + Styler::cssColor(styler_.color(KitToken::backgroundWindow)) +
                               "; background: " + Styler::cssColor(primary) +
                               "; border: none; border-radius: 14px; padding: 6px 12px; }");
    }
    update();
}

}  // namespace quorvale
