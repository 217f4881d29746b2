// The toast window: one click-through overlay for the program's life, and the capsule it draws a toast in.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "platform/published.h"
#include "ui/pipbloom/toast_data.h"

class QLabel;
class QVariantAnimation;

namespace quorvale {

class Screens;
class Styler;

namespace pipbloom {
class ToastPresenter;
}  // namespace pipbloom

class ElidedLabel;
class ToastCapsuleShadow;
class KitSpinner;

// A toast as a capsule: the style's 14 × 14 icon (a small spinner while
// loading) and the message on one line, never wrapped, on the panel
// background with its border, fully rounded. Its size is its size hint: as
// wide as the message needs, up to messageMaximumWidth for the message,
// beyond which the message is elided in its middle.
class ToastCapsule final : public QWidget {
public:
    static constexpr int iconSize = 14;
    static constexpr int horizontalPadding = 12;
    static constexpr int verticalPadding = 8;
    static constexpr int spacing = 10;
    // Room the soft shadow needs below and beside the capsule.
    static constexpr int shadowMargin = 24;
    static constexpr int messageMaximumWidth = 480;

    explicit ToastCapsule(Styler& styler, QWidget* parent = nullptr);
    ~ToastCapsule() override;

    void setToast(const pipbloom::ToastData& toast);
    // A soft shadow below it; only where the desktop shows through around it.
    void setShadow(bool shadow);
    // The opacity it is drawn at, shadow included; kept but not applied
    // while it has no shadow (in an opaque window it is always opaque).
    void setDrawnOpacity(double opacity);
    double drawnOpacity() const { return opacity_; }

    QString message() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    Styler& styler_;
    QLabel* icon_;
    KitSpinner* spinner_;
    ElidedLabel* message_;
    ToastCapsuleShadow* shadow_ = nullptr;
    std::optional<pipbloom::ToastData> toast_;
    double opacity_ = 1.0;
    Subscription restyled_;
};

// The toast window: created once and kept for the life of the program,
// never activated and never in the way of the pointer (clicks reach the
// windows below). It follows a ToastPresenter.
//
// With a compositing manager it is translucent and lies over the top band of
// the presenter's screen: the screen's whole width, as deep as the resting
// capsule and its shadow reach. The capsule slides between its hidden and
// resting places with the toast spring while its opacity follows. A band
// rather than the whole screen: what lies below the band is never drawn on,
// and a translucent window the size of the screen would make the compositing
// manager blend the whole screen on every frame of the slide (and some treat
// a window covering the screen as a full-screen one).
//
// Without one, a window cannot be seen through, so it is just the capsule at
// its resting place, opaque and cut to its rounded shape; it appears and
// goes without a slide.
//
// Under reduce motion (asked at each change) the capsule moves at once.
// Main thread only.
class ToastWindow final : public QWidget {
public:
    ToastWindow(pipbloom::ToastPresenter& presenter, const Screens& screens, Styler& styler,
                std::function<bool()> reduceMotion = {});
    ~ToastWindow() override;

    bool isTranslucent() const { return translucent_; }
    ToastCapsule* capsule() const { return capsule_; }
    // The capsule's top, in points below the window's top (translucent
    // window), as it is drawn now.
    double capsuleOffset() const { return offset_; }
    // The running slide, if any; tests jump it to its end.
    QVariantAnimation* slide() const;

private:
    void toastChanged(const std::optional<pipbloom::ToastData>& toast);
    void capsuleVisibleChanged(bool visible);
    void orderedFrontChanged(bool front);
    void place();
    void updateVisibility();
    void moveCapsuleTo(double offset, double opacity);
    void snapCapsule(bool visible);
    bool reduced() const;

    pipbloom::ToastPresenter& presenter_;
    const Screens& screens_;
    Styler& styler_;
    std::function<bool()> reduceMotion_;
    const bool translucent_;
    ToastCapsule* capsule_;
    QPointer<QVariantAnimation> slide_;
    double offset_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace quorvale
