// The drift pill's window: its buttons, capsule, placement, fade and background drag.
#include "layouts/views/drift_pill_view.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

#include "ui/views/icon_loader.h"
#include "ui/views/overlay_window.h"
#include "ui/views/screen_placement.h"
#include "ui/views/styler.h"
#include "ui/views/window_shape.h"

namespace quorvale {

namespace {

// Shows a small capsule with two buttons and keeps it in step with the controller's state. The
// constructor builds the row, subscribes to the state and then follows the value already there, so
// the pill is right before any change arrives. Each state hides the window, or places, raises and
// perhaps fades it in. Clicks go back to the controller, while a press on the background moves the
// window. Colours are asked for at paint time, so a restyle needs only a repaint.
constexpr int pillIconSide = 13;
constexpr int pillIconSpacing = 3;
constexpr double horizontalPadding = 9.0;
constexpr double verticalPadding = 3.5;

QFont pillFont() { return Styler::font(12, KitWeight::semibold); }

}  // namespace

// The icon name is kept as a pointer, not copied, so its text must outlive the button; the pill
// passes string literals.
DriftPillButton::DriftPillButton(const QString& title, const char* icon, const QString& help,
                                 std::function<QColor()> tint, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), tint_(std::move(tint)) {
    setText(title);
    setToolTip(help);
    setAccessibleName(help);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(pillFont());
}

// With a title 40 wide and a font 16 high the button is 18 + 13 + 3 + 40 = 74 wide and 7 + 16 = 23
// high. The taller of icon and text sets the height.
QSize DriftPillButton::sizeHint() const {
    const QFontMetrics metrics(font());
    const int width = static_cast<int>(2 * horizontalPadding) + pillIconSide + pillIconSpacing + metrics.horizontalAdvance(text());
    const int height = static_cast<int>(2 * verticalPadding + 0.5) + std::max(pillIconSide, metrics.height());
    return {width, height};
}

void DriftPillButton::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DriftPillButton::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void DriftPillButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = tint_();
    if (hovering_) {
        QColor back = tint;
        back.setAlphaF(0.18F);
        const QRectF r(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(back);
        painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
    const QFontMetrics metrics(font());
    const int content = pillIconSide + pillIconSpacing + metrics.horizontalAdvance(text());
    // Icon, spacing and title are centred as one block, by the same sum that sizeHint uses.
    const int x = (width() - content) / 2;
    const QPixmap icon = IconLoader::tinted(IconLoader::icon(icon_), QSize(pillIconSide, pillIconSide), tint);
    painter.drawPixmap(QRect(x, (height() - pillIconSide) / 2, pillIconSide, pillIconSide), icon);
    painter.setPen(tint);
    painter.setFont(font());
    painter.drawText(QRect(x + pillIconSide + pillIconSpacing, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// Whether there is compositing is settled once, here. The margin, the mask and the fade depend on
// it, so it must be set before the row's margins are worked out.
DriftPillView::DriftPillView(DriftPillController& presenter, const Screens& screens, Styler& styler,
                             std::function<bool()> reduceMotion)
    : QWidget(nullptr),
      presenter_(presenter),
      screens_(screens),
      styler_(styler),
      reduceMotion_(std::move(reduceMotion)),
      translucent_(styler.compositing()) {
    setObjectName(QStringLiteral("driftPill"));
    setWindowTitle(QStringLiteral("Quorvale Layout Lock"));
    makeOverlayWindow(this, {.clickThrough = false, .translucent = translucent_});

    reset_ = new DriftPillButton(QString::fromUtf8(DriftPillController::resetTitle), "ArrowCounterClockwise",
                                 QString::fromUtf8(DriftPillController::resetHelp),
                                 [this] { return styler_.color(KitToken::accent); }, this);
    // The text colour, not the secondary one: secondary text is a grey
    // meant for captions on a card, too faint for a button on the pill.
    untile_ = new DriftPillButton(QString::fromUtf8(DriftPillController::untileTitle), "LockOpen",
                                  QString::fromUtf8(DriftPillController::untileHelp),
                                  [this] { return styler_.color(KitToken::textPrimary); }, this);
    auto* separator = new QWidget(this);
    separator->setFixedSize(1, 12);
    // paintEvent finds the separator by this name. The widget only reserves its place in the row;
    // the pill paints the line.
    separator->setObjectName(QStringLiteral("driftPillSeparator"));
    auto* row = new QHBoxLayout(this);
    const int m = margin();
    // The margin is 8 with compositing, giving insets of 13 at the sides and 12 above and below;
    // without it they are 5 and 4.
    row->setContentsMargins(m + 5, m + 4, m + 5, m + 4);
    row->setSpacing(2);
    row->addWidget(reset_);
    row->addWidget(separator, 0, Qt::AlignVCenter);
    row->addWidget(untile_);
    // Taken from the finished row, and needed before the first follow, which places the pill by
    // its size.
    setFixedSize(sizeHint());

    QObject::connect(reset_, &QAbstractButton::clicked, this, [this] { presenter_.reset(); });
    QObject::connect(untile_, &QAbstractButton::clicked, this, [this] { presenter_.untile(); });
    stateSubscription_ =
        presenter_.state.subscribe([this](const DriftPillController::State& state) { follow(state); });
    restyleSubscription_ = styler_.subscribeRestyle([this] { update(); });
    follow(presenter_.state.get());
}

DriftPillView::~DriftPillView() {
    if (fade_) fade_->stop();
}

// A stopped animation is deleted a little later, so a pointer that is still set does not prove a
// running fade; the state is asked too.
QPropertyAnimation* DriftPillView::fade() const {
    return fade_ && fade_->state() == QAbstractAnimation::Running ? fade_.data() : nullptr;
}

QRectF DriftPillView::capsule() const {
    const int m = margin();
    return QRectF(rect()).adjusted(m, m, -m, -m);
}

void DriftPillView::follow(const DriftPillController::State& state) {
    if (!state.shown) {
        // Stopping leaves the opacity wherever the fade had got to; the next show sets it afresh.
        if (fade_) fade_->stop();
        hide();
        return;
    }
    // A repeated placement number moves nothing, so a pill the user dragged stays there until the
    // number changes.
    if (state.placement != placed_) {
        placed_ = state.placement;
        if (const auto frame = presenter_.frameFor(toScreenSpace(size(), screens_))) {
            move(toQtGlobal(*frame, screens_).topLeft());
        }
    }
    // A pill already on screen is only brought to the front; a further state neither restarts its
    // fade nor changes its opacity.
    if (isVisible()) {
        raise();
        return;
    }
    // Without a reduceMotion function, motion counts as allowed.
    const bool animate = state.appeared && translucent_ && !(reduceMotion_ && reduceMotion_());
    // Set before the window is shown, or it would flash at full opacity ahead of the fade.
    setWindowOpacity(animate ? 0.0 : 1.0);
    show();
    raise();
    if (!animate) return;
    auto* animation = new QPropertyAnimation(this, "windowOpacity", this);
    // The added half rounds: 0.16 s gives 160.5, cut to 160 ms, and a product slightly under 160
    // does not lose a millisecond.
    animation->setDuration(static_cast<int>(DriftPillController::fadeInSeconds * 1000 + 0.5));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    fade_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void DriftPillView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Without compositing the corners cannot be transparent, so the window itself is cut to the
    // capsule, which then fills it.
    if (!translucent_) setRoundedMask(*this, capsule(), capsule().height() / 2);
}

void DriftPillView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = capsule();
    const double radius = r.height() / 2;
    styler_.paintPanel(painter, r, radius);
    QColor rim = styler_.color(KitToken::textPrimary);
    rim.setAlphaF(0.1F);
    painter.setPen(QPen(rim, 0.5));
    painter.setBrush(Qt::NoBrush);
    // The inset is half the pen's width, which keeps the whole stroke inside the capsule.
    painter.drawRoundedRect(r.adjusted(0.25, 0.25, -0.25, -0.25), radius, radius);
    // The separator between the buttons: a short capsule of the text colour.
    if (const QWidget* separator = findChild<QWidget*>(QStringLiteral("driftPillSeparator"))) {
        QColor line = styler_.color(KitToken::textPrimary);
        line.setAlphaF(0.14F);
        painter.setPen(Qt::NoPen);
        painter.setBrush(line);
        painter.drawRoundedRect(QRectF(separator->geometry()), 0.5, 0.5);
    }
}

void DriftPillView::mousePressEvent(QMouseEvent* event) {
    // The pointer's offset from the window's corner. A press at (500, 900) on a pill at (450, 880)
    // stores (50, 20); a pointer at (520, 910) then puts the pill at (470, 890).
    if (event->button() == Qt::LeftButton) grab_ = event->globalPosition().toPoint() - pos();
}

void DriftPillView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - grab_);
}

}  // namespace quorvale
