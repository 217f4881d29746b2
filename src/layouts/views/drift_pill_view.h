// The drift pill's window: a capsule with "Reset" and "Untile" at the bottom centre of the screen, never focused.
#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "layouts/drift_pill_controller.h"

class QPropertyAnimation;

namespace quorvale {

class Screens;
class Styler;

// One button of the pill: icon and title in one colour, a capsule of that
// colour behind them while the pointer is over it. Its pointing-hand cursor
// belongs to the button itself, so nothing is left pushed when the pill goes
// away under the pointer.
class DriftPillButton final : public QAbstractButton {
public:
    DriftPillButton(const QString& title, const char* icon, const QString& help, std::function<QColor()> tint,
                    QWidget* parent);
    QSize sizeHint() const override;
    bool hovering() const { return hovering_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    const char* icon_;
    std::function<QColor()> tint_;
    bool hovering_ = false;
};

// The pill. An overlay that takes clicks but never the focus and never
// activates the program; it can be dragged by its background. It fades in
// over 0.16 s when it appears (with a compositor, and unless motion is
// reduced), goes at once when hidden, and goes back to the bottom centre
// at each show.
class DriftPillView final : public QWidget {
public:
    DriftPillView(DriftPillController& presenter, const Screens& screens, Styler& styler,
                  std::function<bool()> reduceMotion = {});
    ~DriftPillView() override;

    DriftPillButton* resetButton() const { return reset_; }
    DriftPillButton* untileButton() const { return untile_; }
    QPropertyAnimation* fade() const;
    bool translucent() const { return translucent_; }
    // The transparent room around the capsule for its shadow.
    int margin() const { return translucent_ ? 8 : 0; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void follow(const DriftPillController::State& state);
    QRectF capsule() const;

    DriftPillController& presenter_;
    const Screens& screens_;
    Styler& styler_;
    std::function<bool()> reduceMotion_;
    const bool translucent_;
    DriftPillButton* reset_ = nullptr;
    DriftPillButton* untile_ = nullptr;
    QPointer<QPropertyAnimation> fade_;
    QPoint grab_;
    std::uint64_t placed_ = 0;
    Subscription stateSubscription_;
    Subscription restyleSubscription_;
};

}  // namespace quorvale
