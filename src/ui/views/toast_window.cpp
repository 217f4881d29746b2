// Drawing the toast capsule and moving the one toast window with the presenter.
#include "ui/views/toast_window.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/screens.h"
#include "ui/motion.h"
#include "ui/pipbloom/toast_presenter.h"
#include "ui/views/kit_spinner.h"
#include "ui/views/overlay_window.h"
#include "ui/views/screen_placement.h"
#include "ui/views/shown_text.h"
#include "ui/views/styler.h"
#include "ui/views/window_motion.h"
#include "ui/views/window_shape.h"

namespace quorvale {

using pipbloom::ToastPresenter;

// The capsule's soft shadow, which also carries the capsule's opacity: a
// widget has room for one graphics effect only.
class ToastCapsuleShadow final : public QGraphicsDropShadowEffect {
public:
    // Qt grows the painted area by the blur radius on each side and by the offset, so the shadow
    // reaches up to 24 px below the capsule (20 + 4) and needs that room inside the window.
    explicit ToastCapsuleShadow(QObject* parent) : QGraphicsDropShadowEffect(parent) {
        setColor(QColor(0, 0, 0, 41));  // black at 0.16
        setBlurRadius(20);
        setOffset(0, 4);
    }
    // An unchanged value returns early, which spares a repaint when the same opacity is set again.
    void setOpacity(double opacity) {
        if (opacity == opacity_) return;
        opacity_ = opacity;
        update();
    }

protected:
    void draw(QPainter* painter) override {
        painter->save();
        // Multiplied into the opacity the painter already has, so a fade set further out is kept:
        // 0.5 there and 0.5 here draw at 0.25. The base class draws shadow and capsule in one
        // call, so both fade together.
        painter->setOpacity(painter->opacity() * opacity_);
        QGraphicsDropShadowEffect::draw(painter);
        painter->restore();
    }

private:
    double opacity_ = 1.0;
};

namespace {

// The style's icon: a disc in the style's colour with its mark cut out, so
// that what lies below shows through the mark. Icon themes have no such
// picture for all three (Breeze's are a box, a speech bubble and a crossed
// bubble), so they are drawn here.
QPixmap toastGlyph(pipbloom::ToastStyle style, const QColor& color, qreal devicePixelRatio) {
    const int side = ToastCapsule::iconSize;
    // Sized in device pixels and then given the ratio, so that the drawing below stays in logical
    // units and the glyph is sharp on a scaled screen. At ratio 2 the pixmap has twice as many
    // pixels a side, while the disc is still drawn as `side` wide.
    QPixmap pixmap(QSize(side, side) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, side, side));
    // From here on shapes erase instead of paint. The black pens and brushes below count for their
    // coverage, not their colour.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    const double c = side / 2.0;
    switch (style) {
        case pipbloom::ToastStyle::success: {
            painter.setPen(QPen(Qt::black, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            const QPointF mark[] = {{c - 3.2, c + 0.2}, {c - 0.9, c + 2.5}, {c + 3.3, c - 2.2}};
            painter.drawPolyline(mark, 3);
            break;
        }
        case pipbloom::ToastStyle::info:
            painter.setBrush(Qt::black);
            painter.drawEllipse(QPointF(c, c - 3.3), 1.05, 1.05);
            painter.drawRoundedRect(QRectF(c - 0.9, c - 1.2, 1.8, 5.2), 0.9, 0.9);
            break;
        case pipbloom::ToastStyle::error:
            painter.setBrush(Qt::black);
            // The info mark turned upside down: here the bar runs from c - 4.2 to c + 1.0 with the
            // dot below it, there from c - 1.2 to c + 4.0 with the dot above.
            painter.drawRoundedRect(QRectF(c - 0.9, c - 4.2, 1.8, 5.2), 0.9, 0.9);
            painter.drawEllipse(QPointF(c, c + 3.2), 1.05, 1.05);
            break;
        // No mark is cut. For this style setToast hides the icon and shows the spinner in its
        // place.
        case pipbloom::ToastStyle::loading: break;
    }
    return pixmap;
}

}  // namespace

ToastCapsule::ToastCapsule(Styler& styler, QWidget* parent)
    : QWidget(parent), styler_(styler), icon_(new QLabel(this)), spinner_(new KitSpinner(ToastCapsule::iconSize, this)),
      message_(new ElidedLabel(QString(), this, Qt::ElideMiddle)) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    // The vertical padding counts again in the message's minimum height: twice the padding plus 2
    // * (16 - padding) makes 32 px, twice the panel's corner radius, whatever the padding is.
    row->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    row->setSpacing(spacing);
    // The layout holds the capsule at its size hint, so its size follows the message.
    // ToastWindow::place relies on that when it reads the capsule's size.
    row->setSizeConstraint(QLayout::SetFixedSize);
    icon_->setFixedSize(iconSize, iconSize);
    icon_->setAlignment(Qt::AlignCenter);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
    spinner_->hide();
    message_->setObjectName(QStringLiteral("toastMessage"));
    // A message naming something long is cut in its middle, so that what
    // happened still reads at its end.
    message_->setMaximumWidth(messageMaximumWidth);
    message_->setFont(Styler::font(12, KitWeight::medium));
    // At least as tall as the panel's corners are round: a capsule.
    message_->setMinimumHeight(2 * (Styler::panelCornerRadius - verticalPadding));
    row->addWidget(message_, 1, Qt::AlignVCenter);
    restyled_ = styler_.subscribeRestyle([this] { restyle(); });
    // No toast is set yet, so this first pass sets just the text colour; the icon and spinner get
    // theirs from setToast.
    restyle();
}

ToastCapsule::~ToastCapsule() = default;

// `toast_` is stored before restyle, which takes the hue and glyph from it. The size is settled
// last and at once, without waiting for the event loop, because the window places itself by it
// right after this call.
void ToastCapsule::setToast(const pipbloom::ToastData& toast) {
    toast_ = toast;
    message_->setFullText(QString::fromStdString(toast.message));
    setAccessibleName(message_->fullText());
    const bool loading = toast.style == pipbloom::ToastStyle::loading;
    icon_->setVisible(!loading);
    spinner_->setVisible(loading);
    restyle();
    adjustSize();
}

// Whether the effect exists is the state itself. `opacity_` is kept apart from it, so a shadow
// made later starts at the opacity set last; without the effect the opacity is remembered but not
// drawn.
void ToastCapsule::setShadow(bool shadow) {
    if (shadow == (shadow_ != nullptr)) return;
    if (shadow) {
        shadow_ = new ToastCapsuleShadow(this);
        shadow_->setOpacity(opacity_);
        setGraphicsEffect(shadow_);
    } else {
        setGraphicsEffect(nullptr);  // deletes it
        shadow_ = nullptr;
    }
}

void ToastCapsule::setDrawnOpacity(double opacity) {
    // A slide whose easing runs past its end may ask for more than full opacity: 1.1 is kept as 1.
    opacity_ = std::clamp(opacity, 0.0, 1.0);
    if (shadow_) shadow_->setOpacity(opacity_);
}

QString ToastCapsule::message() const { return message_->fullText(); }

void ToastCapsule::restyle() {
    // Starts from the label's own palette, so that the other roles keep their colours.
    QPalette palette = message_->palette();
    palette.setColor(QPalette::WindowText, styler_.color(KitToken::textPrimary));
    message_->setPalette(palette);
    if (toast_) {
        const pipbloom::ToastLook& look = pipbloom::toastLook(toast_->style);
        const QColor color = toQColor(systemHueColor(look.hue, styler_.isDark()));
        // The name is tested for being empty and nothing more; the picture itself comes from
        // toastGlyph, drawn again here for the current colour and pixel ratio.
        if (look.iconName.empty()) {
            icon_->clear();
        } else {
            icon_->setPixmap(toastGlyph(toast_->style, color, devicePixelRatioF()));
        }
        spinner_->setColor(color);
    }
    update();
}

void ToastCapsule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    styler_.paintPanel(painter, QRectF(rect()));
}

ToastWindow::ToastWindow(ToastPresenter& presenter, const Screens& screens, Styler& styler,
                         std::function<bool()> reduceMotion)
    : QWidget(nullptr),
      presenter_(presenter),
      screens_(screens),
      styler_(styler),
      reduceMotion_(std::move(reduceMotion)),
      translucent_(styler.compositing()),
      capsule_(new ToastCapsule(styler, this)),
      offset_(ToastPresenter::hiddenOffset) {
    setObjectName(QStringLiteral("toastWindow"));
    setWindowTitle(QStringLiteral("Quorvale toast"));
    makeOverlayWindow(this, {.clickThrough = true, .translucent = translucent_});
    // Without compositing the window is cut to the capsule's outline, which leaves no room for a
    // shadow.
    capsule_->setShadow(translucent_);
    capsule_->setDrawnOpacity(ToastPresenter::hiddenOpacity);

    // The presenter may already hold a toast, so its present state is taken over here without a
    // slide; the subscriptions below carry the later changes.
    if (presenter_.toast.get()) capsule_->setToast(*presenter_.toast.get());
    snapCapsule(presenter_.capsuleVisible.get());
    subscriptions_.push_back(presenter_.toast.subscribe(
        [this](const std::optional<pipbloom::ToastData>& toast) { toastChanged(toast); }));
    subscriptions_.push_back(
        presenter_.capsuleVisible.subscribe([this](bool visible) { capsuleVisibleChanged(visible); }));
    subscriptions_.push_back(
        presenter_.windowOrderedFront.subscribe([this](bool front) { orderedFrontChanged(front); }));
    subscriptions_.push_back(presenter_.windowFrame.subscribe([this](const Rect&) { place(); }));
    place();
    updateVisibility();
}

// A running slide calls back into this window, so it is stopped before the members it writes to go
// away.
ToastWindow::~ToastWindow() {
    if (slide_) slide_->stop();
}

// The state is checked as well as the pointer, because a stopped animation is deleted a little
// later and `slide_` still points to it until then.
QVariantAnimation* ToastWindow::slide() const {
    return slide_ && slide_->state() == QAbstractAnimation::Running ? slide_.data() : nullptr;
}

// Without a function, motion is not reduced. The setting is asked for at each call, so a change
// counts from the next slide on.
bool ToastWindow::reduced() const { return reduceMotion_ && reduceMotion_(); }

// When the toast is cleared, the capsule keeps its last contents and the window is hidden. With a
// new one, the contents go first, since they decide the size that place() uses.
void ToastWindow::toastChanged(const std::optional<pipbloom::ToastData>& toast) {
    if (!toast) {
        updateVisibility();
        return;
    }
    capsule_->setToast(*toast);
    // A capsule that comes into the window starts above it, without a move;
    // one on screen changes in place.
    if (!isVisible()) snapCapsule(false);
    place();
    updateVisibility();
}

// A slide needs a translucent window that is already on screen; in the other cases the capsule
// jumps to its end state. The jump is followed by updateVisibility because an opaque window's
// visibility depends on this flag, while a translucent one's does not, so the slide can do without
// it.
void ToastWindow::capsuleVisibleChanged(bool visible) {
    if (!translucent_ || reduced() || !isVisible()) {
        snapCapsule(visible);
        updateVisibility();
        return;
    }
    // Starting from what is drawn now lets a slide be turned round midway without a jump. From
    // opacity 0.6 towards 1, a share of 0.5 gives 0.8.
    const double fromOffset = offset_;
    const double fromOpacity = capsule_->drawnOpacity();
    const double toOffset = ToastPresenter::capsuleOffset(visible);
    const double toOpacity = ToastPresenter::capsuleOpacity(visible);
    // Two running slides would write the offset and opacity in turn.
    if (slide_) slide_->stop();
    auto* slide = new QVariantAnimation(this);
    slide->setStartValue(0.0);
    slide->setEndValue(1.0);
    slide->setDuration(springMilliseconds(QuorvaleMotion::toast));
    slide->setEasingCurve(springEasing(QuorvaleMotion::toast));
    // The start and end values are copied into the handler, which runs long after this function
    // has returned.
    connect(slide, &QVariantAnimation::valueChanged, this, [=, this](const QVariant& value) {
        const double share = value.toDouble();
        moveCapsuleTo(fromOffset + (toOffset - fromOffset) * share, fromOpacity + (toOpacity - fromOpacity) * share);
    });
    slide_ = slide;
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void ToastWindow::orderedFrontChanged(bool front) {
    if (!front) {
        if (slide_) slide_->stop();
        // Back to the hidden state while off screen, so that the next showing begins above the
        // window again.
        snapCapsule(false);
    }
    updateVisibility();
}

void ToastWindow::snapCapsule(bool visible) {
    // Stopped first, or the slide's next step would overwrite the values set here.
    if (slide_) slide_->stop();
    moveCapsuleTo(ToastPresenter::capsuleOffset(visible), ToastPresenter::capsuleOpacity(visible));
}

void ToastWindow::moveCapsuleTo(double offset, double opacity) {
    offset_ = offset;
    capsule_->setDrawnOpacity(opacity);
    // Centred by the present widths: 400 and 180 give x = 110. In an opaque window the capsule
    // stays at the origin and place() positions the window instead, though the offset is still
    // recorded.
    if (translucent_) capsule_->move((width() - capsule_->width()) / 2, static_cast<int>(std::lround(offset)));
}

void ToastWindow::place() {
    const Rect frame = presenter_.windowFrame.get();
    // Without a frame there is nowhere to go yet; the window keeps its geometry until the
    // presenter publishes one.
    if (frame.isNull()) return;
    const QRect screen = toQtGlobal(frame, screens_);
    const QSize capsule = capsule_->size();
    const int resting = static_cast<int>(ToastPresenter::restingOffset);
    if (translucent_) {
        // The height comes from the capsule, not from the frame: the resting offset above it, the
        // capsule, and room for its shadow below.
        const int band = resting + capsule.height() + ToastCapsule::shadowMargin;
        setGeometry(screen.x(), screen.y(), screen.width(), band);
        // Same offset and opacity, but centred anew for a changed window or capsule width. It has
        // to follow setGeometry, whose width it reads.
        moveCapsuleTo(offset_, capsule_->drawnOpacity());
    } else {
        setGeometry(screen.x() + (screen.width() - capsule.width()) / 2, screen.y() + resting, capsule.width(),
                    capsule.height());
        capsule_->move(0, 0);
        // Cuts off the corners outside the capsule, which an opaque window would otherwise fill.
        // The mask fits one size, so it is made again at each placement.
        setRoundedMask(*this, QRectF(QPointF(0, 0), QSizeF(capsule)), Styler::panelCornerRadius);
    }
}

void ToastWindow::updateVisibility() {
    bool wanted = presenter_.windowOrderedFront.get() && presenter_.toast.get().has_value();
    // An opaque window would hide what is below it: it shows only the
    // capsule at rest.
    if (!translucent_) wanted = wanted && presenter_.capsuleVisible.get();
    // Already as wanted: a window on screen is not placed or raised again, so this may be called
    // after any change.
    if (wanted == isVisible()) return;
    if (wanted) {
        // Placed before it is shown, so that it does not appear at an old position first.
        place();
        show();
        raise();
    } else {
        hide();
    }
}

}  // namespace quorvale
