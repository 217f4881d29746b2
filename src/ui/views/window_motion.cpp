// Bringing a top-level window to the user, and its pop and slide animations.
#include "ui/views/window_motion.h"

#include <QGraphicsEffect>
#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QMargins>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPixmap>
#include <QPointF>
#include <QPropertyAnimation>
#include <QRect>
#include <QRectF>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <utility>

#include "platform/virtual_desktops.h"

namespace quorvale {

QEasingCurve toEasingCurve(const TimingCurve& curve) {
    QEasingCurve easing(QEasingCurve::BezierSpline);
    easing.addCubicBezierSegment(QPointF(curve.x1, curve.y1), QPointF(curve.x2, curve.y2), QPointF(1, 1));
    return easing;
}

int springMilliseconds(const Spring& spring) {
    return static_cast<int>(std::lround(spring.settleSeconds() * 1000));
}

QEasingCurve springEasing(const Spring& spring) {
    constexpr int samples = 8;
    const double settle = spring.settleSeconds();
    if (settle <= 0) return QEasingCurve(QEasingCurve::Linear);
    const double end = spring.progressAt(settle);
    const double step = 1.0 / samples;
    auto value = [&](double share) { return share >= 1 ? 1.0 : spring.progressAt(share * settle) / end; };
    // Slope in easing units, by central difference (one-sided at the ends).
    auto slope = [&](double share) {
        const double h = step / 8;
        const double low = std::max(0.0, share - h);
        const double high = std::min(1.0, share + h);
        return (value(high) - value(low)) / (high - low);
    };
    // Each sampled interval becomes the cubic Bézier of the Hermite curve
    // through its two ends with their slopes.
    QEasingCurve easing(QEasingCurve::BezierSpline);
    for (int i = 0; i < samples; ++i) {
        const double x0 = i * step;
        const double x1 = (i + 1) * step;
        const double y0 = value(x0);
        const double y1 = value(x1);
        easing.addCubicBezierSegment(QPointF(x0 + step / 3, y0 + slope(x0) * step / 3),
                                     QPointF(x1 - step / 3, y1 - slope(x1) * step / 3), QPointF(x1, y1));
    }
    return easing;
}

namespace {

int milliseconds(const TimedMotion& motion) { return static_cast<int>(std::lround(motion.seconds * 1000)); }

QVariantAnimation* valueTo(QObject* owner, int milliseconds, const QEasingCurve& easing, const QVariant& from,
                           const QVariant& to, std::function<void(const QVariant&)> step) {
    auto* motion = new QVariantAnimation(owner);
    motion->setStartValue(from);
    motion->setEndValue(to);
    motion->setDuration(milliseconds);
    motion->setEasingCurve(easing);
    QObject::connect(motion, &QVariantAnimation::valueChanged, owner, std::move(step));
    motion->start(QAbstractAnimation::DeleteWhenStopped);
    return motion;
}

}  // namespace

QVariantAnimation* springTo(QObject* owner, const Spring& spring, const QVariant& from, const QVariant& to,
                            std::function<void(const QVariant&)> step) {
    return valueTo(owner, springMilliseconds(spring), springEasing(spring), from, to, std::move(step));
}

QVariantAnimation* timedTo(QObject* owner, const TimedMotion& motion, const QVariant& from, const QVariant& to,
                           std::function<void(const QVariant&)> step) {
    return valueTo(owner, milliseconds(motion), toEasingCurve(motion.curve), from, to, std::move(step));
}

HoverMotion::HoverMotion(QWidget& widget, std::function<void()> changed)
    : widget_(widget), changed_(std::move(changed)) {}

void HoverMotion::hoverChanged(bool hovering, bool reduceMotion) {
    if (motion_) motion_->stop();
    const double target = hovering ? 1.0 : 0.0;
    if (reduceMotion || !widget_.isVisible()) {
        moveTo(target);
        return;
    }
    motion_ = springTo(&widget_, QuorvaleMotion::hover, share_, target,
                       [this](const QVariant& value) { moveTo(value.toDouble()); });
}

void HoverMotion::moveTo(double share) {
    share_ = share;
    if (changed_) changed_();
}

namespace {

// The animation running on each window, so that a new one can stop it.
std::unordered_map<const QWidget*, QPointer<QAbstractAnimation>>& running() {
    static std::unordered_map<const QWidget*, QPointer<QAbstractAnimation>> animations;
    return animations;
}

void stopRunning(const QWidget* window) {
    const auto found = running().find(window);
    if (found == running().end()) return;
    const QPointer<QAbstractAnimation> animation = found->second;
    running().erase(found);
    if (animation) animation->stop();
}

QPropertyAnimation* animate(QWidget* window, const char* property, const QVariant& from, const QVariant& to,
                            const TimedMotion& motion) {
    auto* animation = new QPropertyAnimation(window, property);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(milliseconds(motion));
    animation->setEasingCurve(toEasingCurve(motion.curve));
    return animation;
}

QRect scaledAroundCentre(const QRect& rect, double scale) {
    QRect scaled(QPoint(), QSize(static_cast<int>(std::lround(rect.width() * scale)),
                                 static_cast<int>(std::lround(rect.height() * scale))));
    scaled.moveCenter(rect.center());
    return scaled;
}

// Starts `group` on `window`. When it ends, is stopped or the window goes,
// `completion` runs once, then `settle` puts a still existing window into
// the state it is to keep.
QAbstractAnimation* start(QWidget* window, QAbstractAnimation* group, std::function<void()> completion,
                          std::function<void(QWidget&)> settle) {
    struct Run {
        bool done = false;
        bool windowGone = false;
    };
    auto run = std::make_shared<Run>();
    const QWidget* key = window;
    QPointer<QWidget> guard(window);
    QPointer<QAbstractAnimation> self(group);
    auto finish = [run, key, guard, self, completion = std::move(completion), settle = std::move(settle)] {
        if (run->done) return;
        run->done = true;
        const auto found = running().find(key);
        if (found != running().end() && found->second == self) running().erase(found);
        if (completion) completion();
        if (!run->windowGone && guard && settle) settle(*guard);
    };
    QObject::connect(group, &QAbstractAnimation::stateChanged, group,
                     [finish](QAbstractAnimation::State now, QAbstractAnimation::State) {
                         if (now == QAbstractAnimation::Stopped) finish();
                     });
    QObject::connect(group, &QObject::destroyed, [finish] { finish(); });
    QObject::connect(window, &QObject::destroyed, group, [run, group] {
        run->windowGone = true;
        group->stop();
    });
    running()[key] = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
    return group;
}

// The widget's opacity effect, made for the transition.
QGraphicsOpacityEffect* opacityEffect(QWidget& widget, double opacity) {
    auto* effect = new QGraphicsOpacityEffect(&widget);
    effect->setOpacity(opacity);
    widget.setGraphicsEffect(effect);
    return effect;
}

QPropertyAnimation* animateEffect(QGraphicsOpacityEffect* effect, double from, double to, int milliseconds,
                                  const QEasingCurve& easing) {
    auto* animation = new QPropertyAnimation(effect, "opacity");
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(milliseconds);
    animation->setEasingCurve(easing);
    return animation;
}

// What a widget transition leaves behind: no effect, no height limit.
void settleWidget(QWidget& widget, bool visible) {
    widget.setGraphicsEffect(nullptr);
    widget.setMaximumHeight(QWIDGETSIZE_MAX);
    widget.setVisible(visible);
}

// A completion that first hides the widget, if it is still there, so that
// the caller finds it gone; it runs even when the widget was destroyed.
std::function<void()> hiddenThen(QWidget* widget, std::function<void()> completion) {
    // A widget being destroyed still answers through a QPointer until its
    // QObject part goes; it is only told apart by its destroyed signal,
    // which comes before the transition is stopped for it.
    auto destroying = std::make_shared<bool>(false);
    if (widget != nullptr) QObject::connect(widget, &QObject::destroyed, [destroying] { *destroying = true; });
    return [guard = QPointer<QWidget>(widget), destroying, completion = std::move(completion)] {
        if (guard && !*destroying) settleWidget(*guard, false);
        if (completion) completion();
    };
}

// Slides the content of `widget` `hidden` pixels up behind its top edge,
// through its top contents margin, and lets its place shrink by as much. A
// layout's own margins cannot go below zero, and a widget's go only while
// it does not merge them with the screen's safe area (none on a desktop),
// which takes the larger of each; that merging is back once at rest.
void hideBehindTop(QWidget& widget, const QMargins& margins, int hidden) {
    widget.setAttribute(Qt::WA_ContentsMarginsRespectsSafeArea, hidden <= 0);
    widget.setContentsMargins(margins.left(), margins.top() - hidden, margins.right(), margins.bottom());
}

// Runs `hidden` from one value to the other along `timing` on the widget.
QVariantAnimation* slideBehindTop(QWidget& widget, const QMargins& margins, int from, int to,
                                  const TimedMotion& timing) {
    auto* slide = new QVariantAnimation;
    slide->setStartValue(from);
    slide->setEndValue(to);
    slide->setDuration(milliseconds(timing));
    slide->setEasingCurve(toEasingCurve(timing.curve));
    QObject::connect(slide, &QVariantAnimation::valueChanged, &widget,
                     [&widget, margins](const QVariant& value) { hideBehindTop(widget, margins, value.toInt()); });
    return slide;
}

// A widget's exit with nothing to animate (no widget, reduce motion, not
// shown) happens at once: true when it did.
bool leftAtOnce(QWidget* widget, bool reduce, std::function<void()>& completion) {
    if (widget != nullptr) stopRunning(widget);
    if (widget != nullptr && !reduce && widget->isVisible()) return false;
    if (widget != nullptr) settleWidget(*widget, false);
    if (completion) completion();
    return true;
}

// Draws a window's content scaled around its centre. What the shrunken
// content leaves uncovered shows the window's background, as the window
// itself would, or nothing where its background is translucent.
class ScaledContents final : public QGraphicsEffect {
public:
    ScaledContents(QWidget& window, double scale) : QGraphicsEffect(&window), window_(window), scale_(scale) {}

    void setScale(double scale) {
        if (scale == scale_) return;
        scale_ = scale;
        rescaled_ = true;
        update();
    }

protected:
    void draw(QPainter* painter) override {
        const bool rescaledOnly = std::exchange(rescaled_, false);
        if (scale_ >= 1) {
            drawSource(painter);
            return;
        }
        // A step of the growth alone draws the content rendered last: a
        // widget's effect keeps no copy of it, and rendering the whole window
        // again at each step held the main thread for tens of milliseconds a
        // frame when it showed many windows. What changed inside in the same
        // frame as a step shows at the next change, or once the window stands
        // at full size and the effect is gone.
        const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
        if (!rescaledOnly || content_.isNull() || QRectF(offset_, content_.deviceIndependentSize()) != bounds) {
            content_ = sourcePixmap(Qt::LogicalCoordinates, &offset_, QGraphicsEffect::NoPad);
        }
        if (content_.isNull()) return;
        const QRectF area(offset_, content_.deviceIndependentSize());
        painter->save();
        if (!window_.testAttribute(Qt::WA_TranslucentBackground)) {
            painter->fillRect(area, window_.palette().brush(window_.backgroundRole()));
        }
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        const QPointF centre = area.center();
        painter->translate(centre);
        painter->scale(scale_, scale_);
        painter->translate(-centre);
        painter->drawPixmap(offset_, content_);
        painter->restore();
    }

private:
    QWidget& window_;
    double scale_;
    bool rescaled_ = false;
    QPixmap content_;
    QPoint offset_;
};

}  // namespace

void bringToUser(QWidget& window, bool makeKey, VirtualDesktops* desktops) {
    // Moved first: a window manager asked to activate a window on another
    // desktop may take the user there, or only mark the window as wanting
    // attention. A window not made yet opens where the user is anyway.
    if (desktops != nullptr && window.windowHandle() != nullptr) desktops->bringToCurrentDesktop(window.winId());
    // Shown and raised, a window the window manager minimised stays
    // minimised: only the request to leave that state maps it again.
    if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    if (makeKey) {
        window.show();
        window.raise();
        window.activateWindow();
        return;
    }
    const bool quiet = window.testAttribute(Qt::WA_ShowWithoutActivating);
    window.setAttribute(Qt::WA_ShowWithoutActivating, true);
    window.show();
    window.raise();
    window.setAttribute(Qt::WA_ShowWithoutActivating, quiet);
}

WindowMotion::WindowMotion(std::function<bool()> reduceMotion, VirtualDesktops* desktops)
    : reduceMotion_(std::move(reduceMotion)), desktops_(desktops) {}

bool WindowMotion::reduced() const { return reduceMotion_ && reduceMotion_(); }

QPointer<QAbstractAnimation> WindowMotion::popIn(QWidget* window, bool makeKey) const {
    if (window == nullptr) return nullptr;
    stopRunning(window);
    if (reduced()) {
        window->setWindowOpacity(1);
        bringToUser(*window, makeKey, desktops_);
        return nullptr;
    }
    window->setWindowOpacity(0);
    bringToUser(*window, makeKey, desktops_);
    // What grows is the content drawn, never the window: each step of a
    // native window's geometry is a request the window manager answers
    // late, and an answer to an earlier step (or to a size from before the
    // window was fitted to its screen) would be taken for where the window
    // stands. So the window keeps the place and size it is given, before or
    // during the entrance. A window drawn through an effect of its own keeps
    // it and only fades.
    auto* group = new QParallelAnimationGroup;
    group->addAnimation(animate(window, "windowOpacity", 0.0, 1.0, motion::popIn));
    QPointer<ScaledContents> scaled;
    if (window->graphicsEffect() == nullptr) {
        scaled = new ScaledContents(*window, motion::popReducedScale);
        window->setGraphicsEffect(scaled);
        auto* growth = new QVariantAnimation;
        growth->setStartValue(motion::popReducedScale);
        growth->setEndValue(1.0);
        growth->setDuration(milliseconds(motion::popIn));
        growth->setEasingCurve(toEasingCurve(motion::popIn.curve));
        QObject::connect(growth, &QVariantAnimation::valueChanged, scaled.data(),
                         [effect = scaled.data()](const QVariant& value) { effect->setScale(value.toDouble()); });
        group->addAnimation(growth);
    }
    return start(window, group, {}, [scaled](QWidget& shown) {
        shown.setWindowOpacity(1);
        if (scaled && shown.graphicsEffect() == scaled) shown.setGraphicsEffect(nullptr);
    });
}

QPointer<QAbstractAnimation> WindowMotion::popOut(QWidget* window, std::function<void()> completion) const {
    if (window != nullptr) stopRunning(window);
    if (window == nullptr || reduced() || !window->isVisible()) {
        if (completion) completion();
        return nullptr;
    }
    const QRect full = window->geometry();
    auto* group = new QParallelAnimationGroup;
    group->addAnimation(animate(window, "windowOpacity", window->windowOpacity(), 0.0, motion::popOut));
    group->addAnimation(
        animate(window, "geometry", full, scaledAroundCentre(full, motion::popReducedScale), motion::popOut));
    return start(window, group, std::move(completion), [full](QWidget& hidden) {
        hidden.setWindowOpacity(1);
        hidden.setGeometry(full);
    });
}

QPointer<QAbstractAnimation> WindowMotion::slideIn(QWidget* window, QPoint origin, int rise) const {
    if (window == nullptr) return nullptr;
    stopRunning(window);
    if (reduced()) {
        window->move(origin);
        window->setWindowOpacity(1);
        return nullptr;
    }
    const QPoint below = origin + QPoint(0, rise);
    window->move(below);
    auto* group = new QParallelAnimationGroup;
    group->addAnimation(animate(window, "windowOpacity", window->windowOpacity(), 1.0, motion::slideIn));
    group->addAnimation(animate(window, "pos", below, origin, motion::slideIn));
    return start(window, group, {}, [origin](QWidget& shown) {
        shown.setWindowOpacity(1);
        shown.move(origin);
    });
}

QPointer<QAbstractAnimation> WindowMotion::slideOut(QWidget* window, int drop,
                                                    std::function<void()> completion) const {
    if (window != nullptr) stopRunning(window);
    if (window == nullptr || reduced() || !window->isVisible()) {
        if (completion) completion();
        return nullptr;
    }
    const QPoint from = window->pos();
    auto* group = new QParallelAnimationGroup;
    group->addAnimation(animate(window, "windowOpacity", window->windowOpacity(), 0.0, motion::slideOut));
    group->addAnimation(animate(window, "pos", from, from + QPoint(0, drop), motion::slideOut));
    return start(window, group, std::move(completion), [from](QWidget& hidden) {
        hidden.setWindowOpacity(1);
        hidden.move(from);
    });
}

QPointer<QAbstractAnimation> WindowMotion::fadeOut(QWidget* widget, const Spring& spring,
                                                   std::function<void()> completion) const {
    if (leftAtOnce(widget, reduced(), completion)) return nullptr;
    QGraphicsOpacityEffect* effect = opacityEffect(*widget, 1.0);
    auto* group = new QParallelAnimationGroup;
    group->addAnimation(animateEffect(effect, 1.0, 0.0, springMilliseconds(spring), springEasing(spring)));
    return start(widget, group, hiddenThen(widget, std::move(completion)), {});
}

QPointer<QAbstractAnimation> WindowMotion::riseIn(QWidget* widget) const {
    if (widget == nullptr) return nullptr;
    stopRunning(widget);
    if (reduced()) {
        settleWidget(*widget, true);
        return nullptr;
    }
    const int height = std::max(widget->sizeHint().height(), widget->minimumSizeHint().height());
    QGraphicsOpacityEffect* effect = opacityEffect(*widget, 0.0);
    widget->setMaximumHeight(0);
    widget->show();
    auto* group = new QParallelAnimationGroup;
    group->addAnimation(animateEffect(effect, 0.0, 1.0, milliseconds(motion::slideIn), toEasingCurve(motion::slideIn.curve)));
    group->addAnimation(animate(widget, "maximumHeight", 0, height, motion::slideIn));
    return start(widget, group, {}, [](QWidget& shown) { settleWidget(shown, true); });
}

QPointer<QAbstractAnimation> WindowMotion::sinkOut(QWidget* widget, std::function<void()> completion) const {
    if (leftAtOnce(widget, reduced(), completion)) return nullptr;
    QGraphicsOpacityEffect* effect = opacityEffect(*widget, 1.0);
    auto* group = new QParallelAnimationGroup;
    group->addAnimation(animateEffect(effect, 1.0, 0.0, milliseconds(motion::slideOut), toEasingCurve(motion::slideOut.curve)));
    group->addAnimation(animate(widget, "maximumHeight", widget->height(), 0, motion::slideOut));
    return start(widget, group, hiddenThen(widget, std::move(completion)), {});
}

QPointer<QAbstractAnimation> WindowMotion::dropIn(QWidget* widget, const TimedMotion& timing) const {
    if (widget == nullptr) return nullptr;
    stopRunning(widget);
    const QWidget* place = widget->parentWidget();
    if (reduced() || widget->layout() == nullptr || (place != nullptr && !place->isVisible())) {
        settleWidget(*widget, true);
        return nullptr;
    }
    const QMargins margins = widget->contentsMargins();
    const int height = std::max(widget->sizeHint().height(), widget->minimumSizeHint().height());
    QGraphicsOpacityEffect* effect = opacityEffect(*widget, 0.0);
    hideBehindTop(*widget, margins, height);
    widget->show();
    auto* group = new QParallelAnimationGroup;
    group->addAnimation(animateEffect(effect, 0.0, 1.0, milliseconds(timing), toEasingCurve(timing.curve)));
    group->addAnimation(slideBehindTop(*widget, margins, height, 0, timing));
    return start(widget, group, {}, [margins](QWidget& shown) {
        hideBehindTop(shown, margins, 0);
        settleWidget(shown, true);
    });
}

QPointer<QAbstractAnimation> WindowMotion::liftOut(QWidget* widget, const TimedMotion& timing,
                                                   std::function<void()> completion) const {
    if (widget != nullptr && widget->layout() == nullptr) {
        stopRunning(widget);
        settleWidget(*widget, false);
        if (completion) completion();
        return nullptr;
    }
    if (leftAtOnce(widget, reduced(), completion)) return nullptr;
    const QMargins margins = widget->contentsMargins();
    QGraphicsOpacityEffect* effect = opacityEffect(*widget, 1.0);
    auto* group = new QParallelAnimationGroup;
    group->addAnimation(animateEffect(effect, 1.0, 0.0, milliseconds(timing), toEasingCurve(timing.curve)));
    group->addAnimation(slideBehindTop(*widget, margins, 0, widget->height(), timing));
    return start(widget, group, hiddenThen(widget, std::move(completion)),
                 [margins](QWidget& hidden) { hideBehindTop(hidden, margins, 0); });
}

}  // namespace quorvale
