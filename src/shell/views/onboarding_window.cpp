// Drawing the first-start window: frame, step indicator, the six pages, the cross-fade between them and keyboard and mouse input.
#include "shell/views/onboarding_window.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "shell/views/status_item_images.h"
#include "ui/kit_banner.h"
#include "ui/motion.h"
#include "ui/views/icon_loader.h"
#include "ui/views/qt_text.h"
#include "ui/views/styler.h"
#include "ui/views/vibrancy_panel.h"
#include "ui/views/window_motion.h"

namespace quorvale {

namespace {

// Shows the steps of an OnboardingFlow as pages in a fixed-size window. The flow owns the state:
// the buttons only ask it to go back or advance, and its subscriptions call back into the window,
// which builds a new page for a new step or updates the page it has. An arriving page is stacked
// over the one before and cross-faded with it when motion is allowed, and the replaced page is
// deleted later. Colours come from the Styler, partly as style sheets that must be rebuilt at a
// restyle and partly looked up while painting.
constexpr Spring kIndicatorSpring{0.35, 0.7, 0};
constexpr Spring kBadgeSpring{0.4, 0.65, 0};
constexpr TimedMotion kPageChange{0.18, TimingCurve::easeInOut()};

// Which text a label shows, so that a restyle can colour it again.
constexpr const char* kTextRole = "onboardingTextRole";
// Stored as an int in the label's kTextRole property and compared as an int in colorTexts.
enum class TextRole { primary, secondary };

// Depends on whether the styler is dark at the moment of the call, so callers ask again at each
// paint or restyle instead of keeping the colour.
QColor systemBlue(const Styler& styler) { return toQColor(systemHueColor(SystemHue::blue, styler.isDark())); }
QColor systemGreen(const Styler& styler) { return toQColor(systemHueColor(SystemHue::green, styler.isDark())); }

// Starts from the styler's own font and changes nothing but the weight, so titles keep the family
// and size handling of the other texts.
QFont boldFont(int pixelSize) {
    QFont font = Styler::font(pixelSize, KitWeight::semibold);
    font.setWeight(QFont::Bold);
    return font;
}

// Sets no colour: the label only carries its role until colorTexts runs over the page, which
// showStep does once the page is built.
QLabel* makeText(const std::string& text, const QFont& font, TextRole role, QWidget* parent) {
    auto* label = new QLabel(qText(text), parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setProperty(kTextRole, static_cast<int>(role));
    return label;
}

// A text that wraps within `maximumWidth`, centred in a column `columnWidth`
// wide, and the holder that centres it: the label spans the holder between
// its margins, so that the layout asks it for its height at its real width
// (a label aligned in a layout is asked at its one-line width, and loses
// the lines below).
struct WrappedText {
    // This is what goes into the page's layout; the label inside it is what later text changes are
    // made on.
    QWidget* holder;
    QLabel* label;
};
WrappedText makeWrappedText(const std::string& text, const QFont& font, TextRole role, int maximumWidth,
                            int columnWidth, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    // Half of the spare width goes on each side: 500 in a column of 600 gives margins of 50. A
    // maximum as wide as the column, as on the welcome page, gives 0, and a wider one is held at 0
    // rather than turning negative.
    const int side = std::max(0, (columnWidth - maximumWidth) / 2);
    row->setContentsMargins(side, 0, side, 0);
    QLabel* label = makeText(text, font, role, holder);
    label->setWordWrap(true);
    row->addWidget(label);
    return {holder, label};
}

// Searches the whole tree below `root`, so labels inside holders are found too.
void colorTexts(const Styler& styler, QWidget* root) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        const QVariant role = label->property(kTextRole);
        // Labels not made by makeText, such as the program icon, have no role and keep their own
        // look.
        if (!role.isValid()) continue;
        const KitToken token =
            role.toInt() == static_cast<int>(TextRole::primary) ? KitToken::textPrimary : KitToken::textSecondary;
        label->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                 .arg(Styler::cssColor(styler.color(token))));
    }
}

// The page's one big blue button: white label on the desktop's blue, dimmed
// while it cannot be pressed; a light ring inside its edge shows the focus.
void stylePrimaryButton(const Styler& styler, QPushButton* button) {
    const QColor blue = systemBlue(styler);
    // The border is always 2px and merely transparent without focus, so gaining focus changes its
    // colour and not the button's size. The colours are fixed in the text of the sheet, which is
    // why restyle has to call this again.
    button->setStyleSheet(
        QStringLiteral("QPushButton{background:%1;color:%2;border:2px solid transparent;border-radius:8px;"
                       "padding:6px 22px;min-width:96px;}"
                       "QPushButton:focus{border-color:%3;outline:none;}"
                       "QPushButton:disabled{background:%4;color:%5;}")
            .arg(Styler::cssColor(blue), Styler::cssColor(Qt::white),
                 Styler::cssColor(withOpacity(Qt::white, 0.75)),
                 Styler::cssColor(withOpacity(blue, 0.35)), Styler::cssColor(withOpacity(Qt::white, 0.7))));
}

// The round back control: a chevron in the secondary text colour.
class BackButton final : public QAbstractButton {
public:
    BackButton(Styler& styler, QWidget* parent) : QAbstractButton(parent), styler_(styler) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(OnboardingWindow::sideSlotWidth, OnboardingWindow::sideSlotWidth);
        setAccessibleName(QStringLiteral("Back"));
        setToolTip(QStringLiteral("Back"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor secondary = styler_.color(KitToken::textSecondary);
        // Focus wins over hovering: a focused button gets the stronger disc whether or not the
        // pointer is over it.
        if (hasFocus() || underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(secondary, hasFocus() ? 0.2 : 0.12));
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        // A 13-point semibold chevron: two strokes meeting at the left.
        QPen pen(secondary, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        const QPointF c = QRectF(rect()).center();
        // Offsets from the centre: the stroke runs from upper right to the tip at the left and on
        // to lower right, 5.5 wide and 11 high.
        const QPointF points[] = {c + QPointF(2.5, -5.5), c + QPointF(-3, 0), c + QPointF(2.5, 5.5)};
        painter.drawPolyline(points, 3);
    }
    // The disc depends on underMouse, so entering and leaving each ask for a repaint.
    void enterEvent(QEnterEvent* event) override {
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    Styler& styler_;
};

// The permission page's badge: a pale disc with a raised hand while the
// page waits, a check once a window manager is found (no permission was
// granted: a shield would say so), springing at a change.
class PermissionBadge final : public QWidget {
public:
    static constexpr int side = 80;
    static constexpr int glyph = 34;

    // Takes the current state directly, so a page built after a window manager was found opens
    // with the check and no spring.
    PermissionBadge(Styler& styler, bool granted, QWidget* parent) : QWidget(parent), styler_(styler), granted_(granted) {
        setFixedSize(side, side);
        nameForm();
    }
    bool granted() const { return granted_; }
    // Does nothing when the state is unchanged, so a repeated notification doesn't replay the
    // spring. Otherwise the colour and glyph change at once and only the size is animated.
    void setGranted(bool granted, bool animated) {
        if (granted == granted_) return;
        granted_ = granted;
        nameForm();
        // The old spring must stop first, or two animations would write scale_ in turn. Setting
        // the scale back to 1 matters when the new change isn't animated: the badge would
        // otherwise stay at the size the stopped spring had reached.
        if (motion_) motion_->stop();
        scale_ = 1;
        if (animated) {
            motion_ = springTo(this, kBadgeSpring, 0.0, 1.0, [this](const QVariant& progress) {
                // Maps the spring's progress to a size from 70% to 100%: progress 0 gives 0.7, 0.5
                // gives 0.85 and 1 gives 1.
                scale_ = 0.7 + 0.3 * progress.toDouble();
                update();
            });
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor tint = granted_ ? systemGreen(styler_) : systemBlue(styler_);
        const QPointF centre = QRectF(rect()).center();
        // Moving the origin to the centre, (40, 40) for a side of 80, makes the scaling grow the
        // badge from its middle. The disc and glyph are therefore placed around (0, 0), the glyph
        // from -17 to 17.
        painter.translate(centre);
        painter.scale(scale_, scale_);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(tint, granted_ ? 0.12 : 0.1));
        painter.drawEllipse(QPointF(0, 0), side / 2.0, side / 2.0);
        const QIcon icon = IconLoader::icon(granted_ ? "CheckmarkCircleFilled" : "HandRaisedFilled");
        const QPixmap pixmap = IconLoader::tinted(icon, QSize(glyph, glyph), tint);
        // The whole pixmap is the source, so it is fitted to the glyph's size however many pixels
        // it really has.
        painter.drawPixmap(QRectF(-glyph / 2.0, -glyph / 2.0, glyph, glyph), pixmap, QRectF(pixmap.rect()));
    }

private:
    // Called from the constructor and at each change, so that the accessible name follows
    // granted_.
    void nameForm() {
        setAccessibleName(granted_ ? QStringLiteral("Window manager found") : QStringLiteral("Window manager needed"));
    }

    Styler& styler_;
    bool granted_;
    double scale_ = 1;
    // A QPointer, so it becomes null by itself if the finished animation is deleted.
    QPointer<QVariantAnimation> motion_;
};

// Holds a demonstration at 16:9, as wide as the room allows up to 600; the
// room left over lies above it. The demonstration rounds its own corners.
class VideoFrame final : public QWidget {
public:
    // Takes the demonstration over as its child, whatever parent it was created with; from then on
    // resizeEvent sets its geometry, with no layout involved.
    VideoFrame(QWidget* video, QWidget* parent) : QWidget(parent), video_(video) {
        video_->setParent(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumHeight(120);
    }
    QSize sizeHint() const override { return {OnboardingWindow::maximumVideoWidth, OnboardingWindow::maximumVideoWidth * 9 / 16}; }

protected:
    void resizeEvent(QResizeEvent*) override {
        // The smallest of three limits wins: the maximum width, the room's width, and the width
        // that 16:9 allows at the room's height. A room of 520 by 252 gives min(600, 520, 448), so
        // 448 by 252 at x 36, y 0. A room of 700 by 400 gives 600 by 337 at x 50, y 63, with the
        // spare height above.
        const double width =
            std::min({static_cast<double>(OnboardingWindow::maximumVideoWidth), static_cast<double>(this->width()),
                      this->height() * 16.0 / 9.0});
        const int w = static_cast<int>(std::floor(width));
        const int h = static_cast<int>(std::floor(width * 9.0 / 16.0));
        video_->setGeometry((this->width() - w) / 2, this->height() - h, w, h);
    }

private:
    QWidget* video_;
};

}  // namespace

// One step's page: the parts the window reads and restyles.
class OnboardingWindow::Page final : public QWidget {
public:
    explicit Page(QWidget* parent) : QWidget(parent) {}
    // These pointers are filled in by showStep; the widgets belong to the page through their
    // parents and are deleted with it.
    QLabel* title = nullptr;
    QLabel* description = nullptr;
    QPushButton* primary = nullptr;
    // Stays null on the welcome and permission pages.
    QWidget* video = nullptr;
    // A PermissionBadge on the permission page.
    QWidget* badge = nullptr;
};

OnboardingStepIndicator::OnboardingStepIndicator(Styler& styler, QWidget* parent) : QWidget(parent), styler_(styler) {
    // The size can be fixed although the capsules change width, because their width shares add up
    // to 1 at every moment of a change.
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::NoFocus);
}

QSize OnboardingStepIndicator::sizeHint() const {
    // One wide capsule and the rest narrow, with a gap between neighbours.
    return {wideWidth + (onboardingStepCount - 1) * (narrowWidth + spacing), capsuleHeight};
}

// `step` counts from 0 and is announced from 1, so step 0 is read out as "Step 1". Without
// animation, progress_ stays at 1 and the new step is wide straight away.
void OnboardingStepIndicator::setStep(int step, bool animated) {
    setAccessibleName(QStringLiteral("Step %1 of %2").arg(step + 1).arg(onboardingStepCount));
    if (motion_) motion_->stop();
    // A change during a spring starts from the step it was heading to.
    from_ = to_;
    to_ = step;
    progress_ = 1;
    if (animated && from_ != to_) {
        progress_ = 0;
        motion_ = springTo(this, kIndicatorSpring, 0.0, 1.0, [this](const QVariant& progress) {
            progress_ = progress.toDouble();
            update();
        });
        // Sets the exact end value, so the resting widths don't depend on the last value the
        // spring delivered.
        connect(motion_, &QVariantAnimation::finished, this, [this] {
            progress_ = 1;
            update();
        });
    }
    update();
}

// How much of the extra width a capsule has: 1 is fully wide, 0 narrow. At progress 0.3 the
// arriving step has 0.3 and the one being left 0.7. If a spring passes its end, say at 1.1, the
// shares are 1.1 and -0.1, which still add up to 1. The equal case comes first, since otherwise
// the single current step would get progress_ as its share.
double OnboardingStepIndicator::widthShare(int index) const {
    if (from_ == to_) return index == to_ ? 1 : 0;
    if (index == to_) return progress_;
    if (index == from_) return 1 - progress_;
    return 0;
}

// Adds up the widths of the capsules before `index`, so those between the old and new step slide
// along as the two exchange width. An index out of range gives an empty rectangle.
QRectF OnboardingStepIndicator::capsuleRect(int index) const {
    double x = 0;
    for (int i = 0; i < onboardingStepCount; ++i) {
        const double w = narrowWidth + (wideWidth - narrowWidth) * widthShare(i);
        if (i == index) return {x, 0, w, static_cast<double>(capsuleHeight)};
        x += w + spacing;
    }
    return {};
}

void OnboardingStepIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor narrow = withOpacity(styler_.color(KitToken::textSecondary), 0.22);
    const QColor wide = systemBlue(styler_);
    for (int i = 0; i < onboardingStepCount; ++i) {
        // Widths may pass their ends during a spring, but the colour mix may not: setRgbF needs
        // components from 0 to 1.
        const double share = std::clamp(widthShare(i), 0.0, 1.0);
        QColor fill;
        fill.setRgbF(static_cast<float>(narrow.redF() + (wide.redF() - narrow.redF()) * share),
                     static_cast<float>(narrow.greenF() + (wide.greenF() - narrow.greenF()) * share),
                     static_cast<float>(narrow.blueF() + (wide.blueF() - narrow.blueF()) * share),
                     static_cast<float>(narrow.alphaF() + (wide.alphaF() - narrow.alphaF()) * share));
        painter.setBrush(fill);
        const QRectF r = capsuleRect(i);
        painter.drawRoundedRect(r, capsuleHeight / 2.0, capsuleHeight / 2.0);
    }
}

// The widgets are created before the subscriptions, and the first showStep comes last, because it
// uses the flow, the back button, the indicator and the page stack. The flow is given
// closeFromFlow to close the window with.
OnboardingWindow::OnboardingWindow(OnboardingServices services, Styler& styler, VideoFactory makeVideo, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      styler_(styler),
      makeVideo_(std::move(makeVideo)),
      flow_(std::make_unique<OnboardingFlow>(services, [this] { closeFromFlow(); })) {
    setWindowTitle(QStringLiteral("Quorvale"));
    setAccessibleName(QStringLiteral("Welcome to Quorvale"));
    setFixedSize(windowWidth, windowHeight);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new VibrancyPanel(styler_, this);
    outer->addWidget(panel);

    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* topBar = new QWidget(panel);
    topBar->setFixedHeight(topBarHeight);
    auto* bar = new QHBoxLayout(topBar);
    bar->setContentsMargins(topBarPadding, 0, topBarPadding, 0);
    bar->setSpacing(0);
    // The slot keeps its width while the back button inside it is hidden on the welcome page, so
    // the indicator doesn't shift.
    backSlot_ = new QWidget(topBar);
    backSlot_->setFixedSize(sideSlotWidth, topBarHeight);
    back_ = new BackButton(styler_, backSlot_);
    back_->move(0, (topBarHeight - sideSlotWidth) / 2);
    connect(back_, &QAbstractButton::clicked, this, [this] { flow_->goBack(); });
    indicator_ = new OnboardingStepIndicator(styler_, topBar);
    // An empty widget as wide as the back slot, which keeps the indicator in the middle of the
    // bar.
    auto* balance = new QWidget(topBar);
    balance->setFixedSize(sideSlotWidth, topBarHeight);
    bar->addWidget(backSlot_);
    bar->addStretch(1);
    bar->addWidget(indicator_, 0, Qt::AlignVCenter);
    bar->addStretch(1);
    bar->addWidget(balance);
    column->addWidget(topBar);

    // Pages lie on top of one another, all the area's size, so that the
    // leaving one shows under the arriving one while they cross-fade.
    pageArea_ = new QWidget(panel);
    pages_ = new QStackedLayout(pageArea_);
    pages_->setStackingMode(QStackedLayout::StackAll);
    column->addWidget(pageArea_, 1);

    stepChanges_ = flow_->step.subscribe([this](const int& step) { showStep(step); });
    // Reaches only the current page's button; a page built later reads the value itself in
    // showStep.
    enabledChanges_ = flow_->isPrimaryEnabled.subscribe([this](const bool& enabled) {
        if (page_ && page_->primary) page_->primary->setEnabled(enabled);
    });
    permissionChanges_ = flow_->permissionGranted().subscribe([this](const bool&) { showPermissionForm(); });
    restyled_ = styler_.subscribeRestyle([this] { restyle(); });
    showStep(*flow_->step);
}

OnboardingWindow::~OnboardingWindow() {
    // Released before the members and child widgets go, since each callback uses this window and
    // its page.
    stepChanges_.reset();
    enabledChanges_.reset();
    permissionChanges_.reset();
    restyled_.reset();
}

QAbstractButton* OnboardingWindow::backButton() const { return back_; }
// This and the accessors below answer for the current page. A step change replaces the page, so
// the pointers shouldn't be kept across one; the video and badge are null on pages without them.
QPushButton* OnboardingWindow::primaryButton() const { return page_ ? page_->primary : nullptr; }
QLabel* OnboardingWindow::titleLabel() const { return page_ ? page_->title : nullptr; }
QLabel* OnboardingWindow::descriptionLabel() const { return page_ ? page_->description : nullptr; }
QWidget* OnboardingWindow::videoFrame() const { return page_ ? page_->video : nullptr; }
QWidget* OnboardingWindow::permissionBadge() const { return page_ ? page_->badge : nullptr; }

// A hidden window changes at once, which also covers the first page, shown from the constructor.
bool OnboardingWindow::animates() const { return isVisible() && !styler_.reduceMotion(); }

// Builds the step's page from scratch, makes it current, then either drops the previous page or
// fades between the two. `step` indexes the flow's pages without a check, so it must be in range.
void OnboardingWindow::showStep(int step) {
    const OnboardingPage& text = flow_->pages()[static_cast<std::size_t>(step)];
    const bool animated = animates() && page_ != nullptr;

    auto* page = new Page(pageArea_);
    const bool feature = !text.videoName.empty();
    const int sidePadding = feature ? 40 : 80;
    const int columnWidth = windowWidth - 2 * sidePadding;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(sidePadding, 0, sidePadding, 36);
    layout->setSpacing(0);
    // A feature page's demonstration takes all the height there is, but
    // keeps clear of the top bar.
    if (feature) layout->addSpacing(12);
    // Equal stretches here and below the description centre the content of a page without a video.
    // On a feature page both are 0 and the video frame, with stretch 1, takes the spare height.
    layout->addStretch(feature ? 0 : 1);

    const auto addCentred = [layout](QWidget* widget) { layout->addWidget(widget, 0, Qt::AlignHCenter); };
    WrappedText description{};
    if (step == onboardingWelcomeStep) {
        auto* icon = new QLabel(page);
        icon->setPixmap(programIconPixmap(96, devicePixelRatioF()));
        // The pixmap is made for the screen's pixel ratio, while the label stays 96 logical pixels
        // wide and high.
        icon->setFixedSize(96, 96);
        icon->setAccessibleName(QStringLiteral("Quorvale"));
        addCentred(icon);
        layout->addSpacing(20);
        page->title = makeText(text.title, boldFont(26), TextRole::primary, page);
        description = makeWrappedText(text.description, Styler::font(14, KitWeight::regular),
                                      TextRole::secondary, columnWidth, columnWidth, page);
    } else if (step == onboardingPermissionStep) {
        // Read once for building; later changes reach the same page through showPermissionForm.
        const bool granted = *flow_->permissionGranted();
        page->badge = new PermissionBadge(styler_, granted, page);
        addCentred(page->badge);
        layout->addSpacing(22);
        page->title = makeText(granted ? text.grantedTitle : text.title, boldFont(22), TextRole::primary, page);
        description = makeWrappedText(granted ? text.grantedDescription : text.description,
                                      Styler::font(14, KitWeight::regular), TextRole::secondary, 380, columnWidth,
                                      page);
    } else {
        QWidget* video = makeVideo_ ? makeVideo_(text.videoName, page) : nullptr;
        // An empty widget stands in when there is no factory or it returns null, so the frame
        // below always has a child to place.
        if (video == nullptr) video = new QWidget(page);
        video->setAccessibleName(qText(text.title));
        page->video = new VideoFrame(video, page);
        layout->addWidget(page->video, 1);
        layout->addSpacing(28);
        page->title = makeText(text.title, boldFont(22), TextRole::primary, page);
        description = makeWrappedText(text.description, Styler::font(14, KitWeight::regular),
                                      TextRole::secondary, 500, columnWidth, page);
    }
    addCentred(page->title);
    layout->addSpacing(10);
    page->description = description.label;
    layout->addWidget(description.holder);
    layout->addSpacing(24);
    layout->addStretch(feature ? 0 : 1);

    page->primary = new QPushButton(qText(text.primaryButton), page);
    page->primary->setFont(Styler::font(14, KitWeight::medium));
    page->primary->setCursor(Qt::PointingHandCursor);
    page->primary->setFocusPolicy(Qt::StrongFocus);
    page->primary->setAccessibleName(qText(text.primaryButton));
    page->primary->setEnabled(*flow_->isPrimaryEnabled);
    connect(page->primary, &QPushButton::clicked, this, [this] { flow_->advance(); });
    addCentred(page->primary);

    colorTexts(styler_, page);
    stylePrimaryButton(styler_, page->primary);
    back_->setVisible(step != onboardingWelcomeStep);

    // A fade still running ends where it was going before this one starts.
    if (fade_) fade_->stop();
    // The page that was fading out goes now, since the stopped fade won't get to its finished
    // handler. Stopping the fade has to come before this and before the effects are replaced
    // below: its callback holds plain pointers to them.
    retire(leaving_.data());
    Page* previous = page_.data();
    page_ = page;
    pages_->addWidget(page);
    pages_->setCurrentWidget(page);
    // Moves the focus off the page being left. It has no effect while the button is disabled.
    page->primary->setFocus(Qt::OtherFocusReason);
    indicator_->setStep(step, animated);

    if (previous == nullptr) return;
    if (!animated) {
        // The new page is already current here, so removing the old one can't make the stack pick
        // another page.
        retire(previous);
        return;
    }
    leaving_ = previous;
    // Keeps the mouse from pressing the old page's button a second time during the fade.
    previous->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* leavingOpacity = new QGraphicsOpacityEffect(previous);
    // The page takes ownership of the effect and deletes the one it had, such as that of an
    // earlier fade cut short while this page was arriving.
    previous->setGraphicsEffect(leavingOpacity);
    auto* arrivingOpacity = new QGraphicsOpacityEffect(page);
    arrivingOpacity->setOpacity(0);
    page->setGraphicsEffect(arrivingOpacity);
    fade_ = timedTo(this, kPageChange, 0.0, 1.0, [leavingOpacity, arrivingOpacity](const QVariant& value) {
        const double progress = value.toDouble();
        leavingOpacity->setOpacity(1 - progress);
        arrivingOpacity->setOpacity(progress);
    });
    // Removing the effect lets the page paint directly again. The page is held through a QPointer
    // because the fade belongs to the window, not to the page.
    connect(fade_, &QVariantAnimation::finished, this, [this, arriving = QPointer<Page>(page)] {
        retire(leaving_.data());
        if (arriving) arriving->setGraphicsEffect(nullptr);
    });
}

// Accepts null, and a page already retired but not yet deleted, so callers needn't check what
// leaving_ still points to.
void OnboardingWindow::retire(Page* page) {
    if (page == nullptr) return;
    // Later: the page's own button may be what is being pressed right now.
    page->hide();
    pages_->removeWidget(page);
    page->deleteLater();
}

// Updates the page in place, without a new page or a fade. The badge tells whether the current
// page is the permission page; on the others there is nothing to do, as showStep reads the state
// when it builds that page.
void OnboardingWindow::showPermissionForm() {
    if (!page_ || page_->badge == nullptr) return;
    const OnboardingPage& text = flow_->pages()[onboardingPermissionStep];
    const bool granted = *flow_->permissionGranted();
    // The cast relies on showStep putting nothing but a PermissionBadge in `badge`.
    static_cast<PermissionBadge*>(page_->badge)->setGranted(granted, animates());
    page_->title->setText(qText(granted ? text.grantedTitle : text.title));
    page_->description->setText(qText(granted ? text.grantedDescription : text.description));
}

// Labels and the button have their colours written into style sheets, so these are built anew; the
// badge, indicator and back control look theirs up when painted.
void OnboardingWindow::restyle() {
    if (page_) {
        colorTexts(styler_, page_);
        stylePrimaryButton(styler_, page_->primary);
    }
    update();
}

void OnboardingWindow::closeFromFlow() { close(); }

void OnboardingWindow::showEvent(QShowEvent* event) {
    // The page's button has the focus, not the back control before it.
    if (page_ && page_->primary->isEnabled()) page_->primary->setFocus(Qt::ActiveWindowFocusReason);
    QWidget::showEvent(event);
}

// Gets the keys that the focused child left unhandled. Return and Enter are accepted even when the
// button is disabled and the click does nothing.
void OnboardingWindow::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && page_ && page_->primary) {
        // Through the button, so that a disabled one stays unpressed.
        page_->primary->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OnboardingWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // The window manager moves the window where it can; elsewhere the window
    // follows the pointer itself.
    if (windowHandle() != nullptr && windowHandle()->startSystemMove()) return event->accept();
    // Where the pointer is within the window's frame: a press at (500, 300) with the frame at
    // (400, 250) stores (100, 50). A later move to (520, 310) then puts the frame at (420, 260).
    // The frame's corner is used because move() positions the frame too.
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
}

void OnboardingWindow::mouseMoveEvent(QMouseEvent* event) {
    // The offset is set only when the system move could not be started, so otherwise the event
    // goes to the base class.
    if (!dragOffset_) return QWidget::mouseMoveEvent(event);
    move(event->globalPosition().toPoint() - *dragOffset_);
    event->accept();
}

void OnboardingWindow::mouseReleaseEvent(QMouseEvent* event) {
    // Ends the window's own dragging; without it, later mouse moves would go on shifting the
    // window.
    dragOffset_.reset();
    QWidget::mouseReleaseEvent(event);
}

}  // namespace quorvale
