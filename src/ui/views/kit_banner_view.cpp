// The banner widget and the kit's round close button.
#include "ui/views/kit_banner_view.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "ui/views/icon_loader.h"
#include "ui/views/styler.h"
#include "ui/views/window_motion.h"

namespace quorvale {

// Draws a tinted, rounded banner around the caller's content, and the round button that closes it.
// A click goes to the presenter alone; the banner watches the presenter's dismissed state and
// fades itself out when that turns true. Hover on the button is tracked twice: by the button for
// its own look, and by the banner's event filter for the presenter. Theme colours are looked up
// while painting, except the icon's, which is baked into a pixmap and made again on restyle.
KitCloseButton::KitCloseButton(Styler& styler, QWidget* parent) : QAbstractButton(parent), styler_(styler) {
    // Per widget, so nothing is left behind when the button goes away mid-hover.
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(tr("Close"));
    setAttribute(Qt::WA_Hover);
}

QSize KitCloseButton::sizeHint() const {
    const int side = glyphSize_ + 2 * padding_;
    return {side, side};
}

void KitCloseButton::setOpacities(double mark, double markHovered, double circle, double circleHovered) {
    mark_ = mark;
    markHovered_ = markHovered;
    circle_ = circle;
    circleHovered_ = circleHovered;
    update();
}

// An empty value goes back to the styler's text colour, looked up at each paint.
void KitCloseButton::setTint(std::optional<QColor> mark, std::optional<QColor> circle) {
    markTint_ = std::move(mark);
    circleTint_ = std::move(circle);
    update();
}

void KitCloseButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void KitCloseButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void KitCloseButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Keyboard focus lights the button as hovering does, so a Tab onto it can be seen.
    const bool lit = hovered_ || hasFocus();
    const QColor circle = circleTint_.value_or(styler_.color(KitToken::textPrimary));
    const QColor mark = markTint_.value_or(styler_.color(KitToken::textSecondary));
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(circle, lit ? circleHovered_ : circle_));
    painter.drawEllipse(box);
    QPen pen(withOpacity(mark, lit ? markHovered_ : mark_), std::max(1.2, glyphSize_ / 5.0));
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QPointF centre = box.center();
    // An 8 px glyph gives 3.5, so each stroke runs 7 px across and its round caps reach a little
    // further.
    const double half = glyphSize_ / 2.0 - 0.5;
    painter.drawLine(centre + QPointF(-half, -half), centre + QPointF(half, half));
    painter.drawLine(centre + QPointF(-half, half), centre + QPointF(half, -half));
}

KitBanner::KitBanner(Styler& styler, UserDefaults& defaults, BannerStyle style, std::optional<std::string> dismissKey,
                     QWidget* content, QWidget* parent)
    : QFrame(parent), styler_(styler), presenter_(defaults, style, std::move(dismissKey)), icon_(new QLabel(this)) {
    const BannerLook& look = bannerLook(style);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(8);
    row->setContentsMargins(look.padding, look.padding, look.padding, look.padding);
    icon_->setContentsMargins(0, look.iconTopInset, 0, 0);
    icon_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    row->addWidget(icon_, 0, Qt::AlignTop);
    // Only the top: a horizontal alignment would hold a wrapping text to its
    // narrow size hint instead of the banner's width.
    if (content != nullptr) row->addWidget(content, 1, Qt::AlignTop);
    if (presenter_.hasCloseButton()) {
        closeButton_ = new KitCloseButton(styler_, this);
        // The button keeps its hover state private, so the banner watches its events to tell the
        // presenter.
        closeButton_->installEventFilter(this);
        connect(closeButton_, &QAbstractButton::clicked, this, [this] { presenter_.dismiss(); });
        row->addWidget(closeButton_, 0, Qt::AlignTop);
    }
    // Takes the width on offer but grows no taller than its size hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    // A banner dismissed earlier starts hidden, with no fade.
    setVisible(!presenter_.dismissed.get());
    // The banner leaves with a fade; nothing brings it back but a new banner.
    dismissed_ = presenter_.dismissed.subscribe([this](bool dismissed) {
        if (!dismissed) return;
        const WindowMotion motion([this] { return styler_.reduceMotion(); });
        dismissal_ = motion.fadeOut(this, QuorvaleMotion::bannerDismiss, {});
    });
    restyled_ = styler_.subscribeRestyle([this] { restyle(); });
    // The icon label has no pixmap until this first call.
    restyle();
}

KitBanner::~KitBanner() = default;

bool KitBanner::eventFilter(QObject* watched, QEvent* event) {
    if (watched == closeButton_) {
        if (event->type() == QEvent::Enter) presenter_.setHoveringDismiss(true);
        if (event->type() == QEvent::Leave) presenter_.setHoveringDismiss(false);
    }
    // The event must go on to the button: swallowing it here would keep hovered_ from changing.
    return QFrame::eventFilter(watched, event);
}

void KitBanner::restyle() {
    const BannerLook& look = bannerLook(presenter_.style());
    const QColor color = toQColor(bannerIconColor(presenter_.style(), styler_.isDark()));
    // The pixmap holds its colour, so a switch between light and dark needs a new one; the frame
    // needs just the repaint below.
    icon_->setPixmap(
        IconLoader::tinted(IconLoader::icon(look.iconName), QSize(look.iconSize, look.iconSize), color));
    update();
}

void KitBanner::paintEvent(QPaintEvent*) {
    const BannerLook& look = bannerLook(presenter_.style());
    const QColor hue = toQColor(systemHueColor(look.hue, styler_.isDark()));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, the 1 px border covers whole pixels: in a width of 200 the path ends at
    // 199.5 and the line fills 199 to 200.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(withOpacity(hue, look.borderOpacity), 1.0));
    painter.setBrush(withOpacity(hue, look.fillOpacity));
    painter.drawRoundedRect(box, 8, 8);
}

}  // namespace quorvale
