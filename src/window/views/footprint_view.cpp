// The footprint window: placement in screen space, fade and glide animations, and the tinted rounded panel.
#include "window/views/footprint_view.h"

#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

#include "ui/motion.h"
#include "ui/views/overlay_window.h"
#include "ui/views/screen_placement.h"
#include "ui/views/styler.h"
#include "ui/views/window_motion.h"
#include "ui/views/window_shape.h"

namespace quorvale {

namespace {

int milliseconds(double seconds) { return static_cast<int>(seconds * 1000 + 0.5); }

}  // namespace

// The compositing answer is taken once and kept for the view's lifetime; window creation, opacity,
// animation and mask all depend on this one value, so they cannot disagree.
FootprintView::FootprintView(FootprintWindow& presenter, const Screens& screens, Styler& styler,
                             std::function<bool()> reduceMotion)
    : QWidget(nullptr),
      presenter_(presenter),
      screens_(screens),
      styler_(styler),
      reduceMotion_(std::move(reduceMotion)),
      translucent_(styler.compositing()) {
    setObjectName(QStringLiteral("footprintWindow"));
    setWindowTitle(QStringLiteral("Quorvale footprint"));
    makeOverlayWindow(this, {.clickThrough = true, .translucent = translucent_});
    stateSubscription_ = presenter_.state.subscribe([this](const FootprintWindow::State& state) { follow(state); });
    restyleSubscription_ = styler_.subscribeRestyle([this] { update(); });
    // Applies the state the presenter already holds, so a view created while the footprint is on
    // screen shows it without waiting for the next change.
    follow(presenter_.state.get());
}

FootprintView::~FootprintView() {
    if (glide_) glide_->stop();
    if (fade_) fade_->stop();
}

// An animation started with DeleteWhenStopped is deleted later, from the event loop, and the
// QPointer then turns null by itself. Until that happens a stopped one is still reachable, hence
// the check of its state.
QPropertyAnimation* FootprintView::glide() const {
    return glide_ && glide_->state() == QAbstractAnimation::Running ? glide_.data() : nullptr;
}

QPropertyAnimation* FootprintView::fade() const {
    return fade_ && fade_->state() == QAbstractAnimation::Running ? fade_.data() : nullptr;
}

bool FootprintView::animates() const { return translucent_ && !(reduceMotion_ && reduceMotion_()); }

// A fade starts from the opacity the window has now, so one that interrupts another goes on
// without a jump: stopped at 0.4 on the way out, a fade in runs from 0.4 to its target.
void FootprintView::fadeTo(double opacity) {
    if (fade_) fade_->stop();
    if (!animates()) {
        // An opaque window stays at 1.0 even when asked to fade to 0; it disappears only when the
        // state goes off screen.
        setWindowOpacity(translucent_ ? opacity : 1.0);
        return;
    }
    auto* animation = new QPropertyAnimation(this, "windowOpacity", this);
    animation->setDuration(milliseconds(FootprintWindow::animationSeconds));
    animation->setStartValue(windowOpacity());
    animation->setEndValue(opacity);
    fade_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void FootprintView::follow(const FootprintWindow::State& state) {
    using Motion = FootprintWindow::Motion;
    if (!state.onScreen) {
        if (glide_) glide_->stop();
        if (fade_) fade_->stop();
        hide();
        return;
    }
    const QRect target = toQtGlobal(state.frame, screens_);
    if (!isVisible()) {
        if (glide_) glide_->stop();
        setGeometry(target);
        // Opacity is set before show(), so a window about to fade in does not flash at full
        // strength first.
        setWindowOpacity(state.motion == Motion::fadeIn && animates() ? 0.0 : 1.0);
        show();
        raise();
        if (state.motion == Motion::fadeIn) fadeTo(state.alpha);
        return;
    }
    if (state.motion == Motion::glide && animates()) {
        if (glide_) glide_->stop();
        auto* animation = new QPropertyAnimation(this, "geometry", this);
        animation->setDuration(milliseconds(FootprintWindow::animationSeconds));
        animation->setEasingCurve(toEasingCurve(TimingCurve::easeInOut()));
        // Starting from the present geometry lets a new target take over in the middle of a glide
        // without the window jumping back.
        animation->setStartValue(geometry());
        animation->setEndValue(target);
        glide_ = animation;
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    } else if (geometry() != target) {
        if (glide_) glide_->stop();
        setGeometry(target);
    }
    raise();
    if (state.motion == Motion::fadeIn || state.motion == Motion::fadeOut) {
        fadeTo(state.alpha);
    } else {
        // A motion that is not a fade, glide included, ends a running fade at full opacity;
        // otherwise a window caught halfway through fading out would stay half transparent.
        if (fade_) fade_->stop();
        setWindowOpacity(1.0);
    }
}

void FootprintView::resizeEvent(QResizeEvent* event) {
    // The mask is cut for one size, so it is made anew at each resize.
    QWidget::resizeEvent(event);
    // Without a compositor the corners cannot be see-through: they are cut away.
    if (!translucent_) setRoundedMask(*this, QRectF(rect()), FootprintWindow::cornerRadius);
}

void FootprintView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    // The material first, the tint over it; both cover the whole window.
    styler_.paintPanel(painter, bounds, FootprintWindow::cornerRadius, PanelUse::preview);
    QColor tint = styler_.color(KitToken::accent);
    tint.setAlphaF(static_cast<float>(FootprintWindow::tintAlpha));
    QPainterPath shape;
    // The same bounds and radius as the panel keep the tint from spilling past its rounded
    // corners.
    shape.addRoundedRect(bounds, FootprintWindow::cornerRadius, FootprintWindow::cornerRadius);
    painter.fillPath(shape, tint);
}

}  // namespace quorvale
