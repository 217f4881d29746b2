// The first-start window: its top bar with the back control and the step indicator, and the six pages it cross-fades between.
#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/published.h"
#include "shell/onboarding_flow.h"

class QAbstractButton;
class QLabel;
class QPushButton;
class QStackedLayout;

namespace quorvale {

class Styler;

// Six capsules, 6 apart: the one of the shown step 20 × 6 and blue, the
// others 6 × 6 in the secondary text colour at 0.22 opacity. A change of
// step springs (response 0.35 s, damping 0.7) the old capsule narrow and the
// new one wide; under reduce motion it jumps.
class OnboardingStepIndicator final : public QWidget {
public:
    static constexpr int capsuleHeight = 6;
    static constexpr int narrowWidth = 6;
    static constexpr int wideWidth = 20;
    static constexpr int spacing = 6;

    explicit OnboardingStepIndicator(Styler& styler, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    void setStep(int step, bool animated);
    // Where capsule `index` is drawn now, in the indicator's coordinates.
    QRectF capsuleRect(int index) const;
    // The running spring, or null.
    QVariantAnimation* motion() const { return motion_.data(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // How wide each capsule is, 0 narrow to 1 wide (beyond while it springs).
    double widthShare(int index) const;

    Styler& styler_;
    int from_ = onboardingWelcomeStep;
    int to_ = onboardingWelcomeStep;
    double progress_ = 1;
    QPointer<QVariantAnimation> motion_;
};

// The onboarding window, 680 × 560, fixed in size, with no close button
// where the window manager honours that: it ends by finishing the walk-
// through, which closes it. A close it is sent otherwise (the window
// manager's keys, the program quitting) is let through, unfinished: Qt
// quits only once every window agreed to close, and a user who shuts the
// window meets it again at the next start.
// It runs its own OnboardingFlow and draws what the flow publishes: the
// step's page, the primary button's state, the permission page's form.
// Return presses the page's primary button, Tab reaches the back control
// (which Return, as Space, presses while it has the focus); dragging the
// background moves the window.
//
// The feature pages show a demonstration made by `makeVideo` ("snap",
// "drag-snap", "workspaces", "layouts"), given a parent to draw into and
// framed at 16:9, at most 600 wide, with rounded corners. Each showing of a
// page makes it anew.
//
// Main thread only; the services and the styler must outlive it.
class OnboardingWindow final : public QWidget {
public:
    using VideoFactory = std::function<QWidget*(const std::string& name, QWidget* parent)>;

    static constexpr int windowWidth = 680;
    static constexpr int windowHeight = 560;
    static constexpr int topBarHeight = 36;
    static constexpr int topBarPadding = 24;
    static constexpr int sideSlotWidth = 28;
    static constexpr int maximumVideoWidth = 600;

    OnboardingWindow(OnboardingServices services, Styler& styler, VideoFactory makeVideo, QWidget* parent = nullptr);
    ~OnboardingWindow() override;

    OnboardingFlow& flow() { return *flow_; }

    // What shows, for tests.
    QWidget* backSlot() const { return backSlot_; }
    QAbstractButton* backButton() const;
    OnboardingStepIndicator* indicator() const { return indicator_; }
    // The shown page's parts (the page arriving, during a cross-fade).
    QPushButton* primaryButton() const;
    QLabel* titleLabel() const;
    QLabel* descriptionLabel() const;
    // The demonstration's frame on a feature page, else null.
    QWidget* videoFrame() const;
    // The permission page's badge, else null.
    QWidget* permissionBadge() const;
    // The running cross-fade, or null.
    QVariantAnimation* pageFade() const { return fade_.data(); }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class Page;

    void showStep(int step);
    void showPermissionForm();
    void retire(Page* page);
    void restyle();
    void closeFromFlow();
    bool animates() const;

    Styler& styler_;
    VideoFactory makeVideo_;
    std::unique_ptr<OnboardingFlow> flow_;
    QWidget* backSlot_ = nullptr;
    QAbstractButton* back_ = nullptr;
    OnboardingStepIndicator* indicator_ = nullptr;
    QWidget* pageArea_ = nullptr;
    QStackedLayout* pages_ = nullptr;
    QPointer<Page> page_;
    QPointer<Page> leaving_;
    QPointer<QVariantAnimation> fade_;
    // Where the pointer took hold of the background, while the window
    // moves itself (when the window manager does not take the move over).
    std::optional<QPoint> dragOffset_;
    Subscription stepChanges_;
    Subscription enabledChanges_;
    Subscription permissionChanges_;
    Subscription restyled_;
};

}  // namespace quorvale
