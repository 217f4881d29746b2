// Windows brought to the user, their pop and slide, the kit's curves and springs as easing curves, the hover share.
#pragma once

#include <QAbstractAnimation>
#include <QEasingCurve>
#include <QPoint>
#include <QPointer>
#include <QVariantAnimation>

#include <functional>

#include "ui/motion.h"

class QWidget;

namespace quorvale {

class VirtualDesktops;

QEasingCurve toEasingCurve(const TimingCurve& curve);

// A spring as an easing curve over `springMilliseconds(spring)`. Qt's custom
// easing takes a bare function pointer, which cannot carry a spring's values,
// so the curve is sampled (every 1/8 of the settle time) into a Bézier
// spline through the spring's positions and slopes, scaled to end at 1; it
// stays within 0.01 of the spring. (Qt 6.4's Bézier spline easing writes out
// of bounds with 16 segments, so the sampling stays coarse.)
// A critically damped spring thus eases out without overshoot; an
// underdamped one overshoots as it should.
QEasingCurve springEasing(const Spring& spring);
int springMilliseconds(const Spring& spring);

// Runs a value from `from` to `to` along `spring`, calling `step` with each
// value; the animation belongs to `owner` and deletes itself when it stops.
QVariantAnimation* springTo(QObject* owner, const Spring& spring, const QVariant& from, const QVariant& to,
                            std::function<void(const QVariant&)> step);
// The same along a timed curve.
QVariantAnimation* timedTo(QObject* owner, const TimedMotion& motion, const QVariant& from, const QVariant& to,
                           std::function<void(const QVariant&)> step);

// The pointer-over look of a widget as a share from 0 (at rest) to 1 (under
// the pointer). Each change of the pointer moves it along the kit's hover
// spring from wherever it stands, so a quick leave turns it back mid-way;
// under reduce motion, or while the widget is not shown, it jumps to its end.
// `changed` runs after every move.
class HoverMotion {
public:
    HoverMotion(QWidget& widget, std::function<void()> changed);

    double share() const { return share_; }
    void hoverChanged(bool hovering, bool reduceMotion);
    // The spring under way, or null.
    QVariantAnimation* running() const { return motion_.data(); }

private:
    void moveTo(double share);

    QWidget& widget_;
    std::function<void()> changed_;
    double share_ = 0;
    QPointer<QVariantAnimation> motion_;
};

// Shows the top-level `window` to the user: moved onto the virtual desktop
// shown now (through `desktops`; none leaves it where it is), back from
// minimised (a maximised window stays maximised), shown and raised.
// `makeKey` also gives it the keyboard focus and makes the program the
// active application; otherwise it comes without taking the focus. Its
// opacity is left as it is, for an entrance to run from. The one way every
// window of the program comes forward, new or asked for again. Main thread
// only.
void bringToUser(QWidget& window, bool makeKey, VirtualDesktops* desktops);

// Shows and hides top-level windows with the kit's pop and slide.
//
// Each operation returns at once, with the animation it started (so tests
// can jump it to its end), or null when it had nothing to animate. One
// animation runs per window: a new one stops the one before, which then
// finishes as if it had ended (its completion runs and the window is left at
// that animation's end state) before the new one starts.
//
// A completion runs exactly once: when the animation ends, is stopped or
// replaced, or the window is destroyed during it. With reduce motion (read
// afresh at each call) nothing animates: windows appear at full opacity in
// place at once, and a completion runs before the operation returns, as it
// does for a window that is not visible or is gone.
// Main thread only.
class WindowMotion {
public:
    // `reduceMotion` is the user's setting; without one, windows animate.
    // `desktops` brings a window that pops in onto the desktop shown;
    // without them, it stays where it is.
    explicit WindowMotion(std::function<bool()> reduceMotion = {}, VirtualDesktops* desktops = nullptr);

    // Brings the window to the user (see bringToUser) and fades it in while
    // its content, as drawn, grows from 98 % of its size around its centre.
    // The window's own place and size are left alone: a move or resize
    // during the entrance stays. `makeKey` false shows it without
    // activating it.
    QPointer<QAbstractAnimation> popIn(QWidget* window, bool makeKey) const;
    // Fades the window out while it shrinks to 98 %. Never hides it by itself:
    // `completion` does, after which opacity and size are restored so the
    // hidden window is ready to be shown again.
    QPointer<QAbstractAnimation> popOut(QWidget* window, std::function<void()> completion) const;
    // Moves the window (frame top-left, screen pixels) to `origin`, starting
    // `rise` pixels lower, while its opacity goes to 1. The caller has shown
    // it, usually at opacity 0.
    QPointer<QAbstractAnimation> slideIn(QWidget* window, QPoint origin, int rise) const;
    // Lets the window sink `drop` pixels while it fades out; after
    // `completion` (which hides or closes it) its opacity and position are
    // restored.
    QPointer<QAbstractAnimation> slideOut(QWidget* window, int drop, std::function<void()> completion) const;

    // Transitions of a widget inside a window, drawn through an opacity
    // effect that is taken off again afterwards. The same rules hold: one
    // animation per widget, completion exactly once, instant under reduce
    // motion.
    //
    // Fades the widget out along `spring`, then hides it and runs
    // `completion`.
    QPointer<QAbstractAnimation> fadeOut(QWidget* widget, const Spring& spring, std::function<void()> completion) const;
    // Shows the widget growing out of the bottom edge of its place, as if it
    // rose from below, while it fades in.
    QPointer<QAbstractAnimation> riseIn(QWidget* widget) const;
    // The reverse of riseIn; hides the widget, then runs `completion`.
    QPointer<QAbstractAnimation> sinkOut(QWidget* widget, std::function<void()> completion) const;
    // Shows the widget sliding down out of the top edge of its place while
    // it fades in, along `timing`; its place opens as it comes. What moves is
    // the content of the widget's layout (a widget without one just shows).
    // Shown at once while the widget's parent is not on screen.
    QPointer<QAbstractAnimation> dropIn(QWidget* widget, const TimedMotion& timing) const;
    // The reverse of dropIn; hides the widget, then runs `completion`.
    QPointer<QAbstractAnimation> liftOut(QWidget* widget, const TimedMotion& timing,
                                         std::function<void()> completion) const;

private:
    bool reduced() const;

    std::function<bool()> reduceMotion_;
    VirtualDesktops* desktops_;
};

}  // namespace quorvale
