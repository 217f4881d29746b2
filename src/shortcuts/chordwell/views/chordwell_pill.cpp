// The recorder's pill as a painted widget.
#include "shortcuts/chordwell/views/chordwell_pill.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/kit_banner.h"
#include "ui/views/shown_text.h"
#include "ui/views/styler.h"

namespace quorvale::chordwell {

namespace {

using Kind = ShortcutRecordingController::Feedback::Kind;

// Letter spacing of a combination's text, so that its parts stand apart.
constexpr double kShortcutTracking = 1.5;
// How far a text squeezed into a pill held narrower than it may shrink.
constexpr int smallestShrunkPixelSize = 10;

QFont tracked(QFont font) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, kShortcutTracking);
    return font;
}

// Space above and below a refusal's text, and between its two parts.
constexpr int refusalPadding = 5;
constexpr int refusalGap = 1;

// `text` in `font`, centred and wrapped to `room` (between words, or
// anywhere where one word is wider than the room), from `top` down; drawn
// when given a painter. Returns how tall it is.
int wrapped(const QString& text, const QFont& font, int room, double top, QPainter* painter) {
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, room));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    if (painter != nullptr) layout.draw(painter, QPointF(0, top));
    return static_cast<int>(std::ceil(height));
}

}  // namespace

QString refusedCombinationText(const ShortcutRecordingController::Feedback& feedback) {
    if (!feedback.refused) return {};
    const std::optional<std::string> shown = ShortcutConverter::displayString(*feedback.refused);
    return shown ? QString::fromStdString(*shown) : QString();
}

PillClearButton::PillClearButton(std::function<QColor()> color, QWidget* parent)
    : QAbstractButton(parent), color_(std::move(color)) {
    setCursor(Qt::ArrowCursor);
    setToolTip(tr("Remove shortcut"));
    setAccessibleName(tr("Remove shortcut"));
    // Shown only under the pointer: the keyboard clears with Delete or
    // Backspace on the focused recorder.
    setFocusPolicy(Qt::NoFocus);
}

PillClearButton::~PillClearButton() = default;

void PillClearButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color_(), 1.6);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QPointF centre = QRectF(rect()).center();
    constexpr double arm = 3.0;
    painter.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
    painter.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
}

ChordwellPill::ChordwellPill(Styler& styler, ChordwellStyleSource style, std::function<void()> onClear,
                             QWidget* parent)
    : QWidget(parent),
      styler_(styler),
      style_(std::move(style)),
      clear_(new PillClearButton([this] { return this->style().secondaryText; }, this)) {
    connect(clear_, &QAbstractButton::clicked, this, [onClear = std::move(onClear)] {
        if (onClear) onClear();
    });
    clear_->hide();
}

ChordwellPill::~ChordwellPill() = default;

void ChordwellPill::setState(PillState state) {
    if (state == state_) return;
    const QString before = text();
    const bool shortcutFontBefore = showsShortcutFont();
    state_ = std::move(state);
    clear_->setVisible(state_.isHovering && !state_.isRecording && state_.shortcutText.has_value() &&
                       !showsRefusal());
    if (text() != before || showsShortcutFont() != shortcutFontBefore) updateGeometry();
    showWholeTextWhenElided();
    update();
}

void ChordwellPill::setStyleSource(ChordwellStyleSource style) {
    style_ = std::move(style);
    updateGeometry();
    showWholeTextWhenElided();
    update();
}

bool ChordwellPill::showsRefusal() const { return state_.feedback.kind != Kind::none; }

QString ChordwellPill::text() const {
    if (showsRefusal()) {
        const QString combination = refusedCombinationText(state_.feedback);
        const QString message = QString::fromStdString(state_.feedback.message);
        return combination.isEmpty() ? message : combination + u'\n' + message;
    }
    if (state_.isRecording) {
        return state_.liveModifiers.isEmpty() ? tr("Press shortcut\u2026") : state_.liveModifiers + QString(u'\u2026');
    }
    return state_.shortcutText.value_or(state_.placeholder);
}

bool ChordwellPill::showsShortcutFont() const {
    if (state_.feedback.kind != Kind::none) return false;
    return state_.isRecording ? !state_.liveModifiers.isEmpty() : state_.shortcutText.has_value();
}

std::optional<QColor> ChordwellPill::feedbackColor(const ChordwellStyle& look) const {
    switch (state_.feedback.kind) {
        case Kind::error: return look.error;
        case Kind::warning: return toQColor(systemHueColor(SystemHue::orange, styler_.isDark()));
        case Kind::none: break;
    }
    return std::nullopt;
}

QColor ChordwellPill::textColor() const {
    const ChordwellStyle look = style();
    if (const auto feedback = feedbackColor(look)) return *feedback;
    if (state_.isRecording) return look.accent;
    return state_.shortcutText ? look.text : look.secondaryText;
}

bool ChordwellPill::showsFocusRing() const {
    return state_.hasFocus && !state_.isRecording && state_.feedback.kind == Kind::none;
}

QColor ChordwellPill::borderColor() const {
    const ChordwellStyle look = style();
    if (const auto feedback = feedbackColor(look)) return *feedback;
    return state_.isRecording || showsFocusRing() ? look.accent : look.border;
}

double ChordwellPill::borderWidth() const {
    // Wider than a recording's accent line, so that the focus shows apart.
    if (showsFocusRing()) return 2.5;
    return borderColor() == style().border ? 1.0 : 1.5;
}

QColor ChordwellPill::fillColor() const {
    const ChordwellStyle look = style();
    return state_.isHovering && !state_.isRecording ? look.hoverBackground : look.background;
}

QSize ChordwellPill::sizeHint() const {
    const ChordwellStyle look = style();
    if (showsRefusal()) {
        // As wide as its longer part on one line; a host that holds it
        // narrower gets it taller.
        int widest = 0;
        const QFontMetrics metrics(look.font);
        for (const QString& line : text().split(u'\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
        const int width = std::max(static_cast<int>(std::ceil(look.minWidth)), widest + 2 * refusalMargin);
        return {width, heightForWidth(width)};
    }
    const QFont font = showsShortcutFont() ? tracked(look.shortcutFont) : look.font;
    const int textWidth = QFontMetrics(font).horizontalAdvance(text());
    const int width = std::max(static_cast<int>(std::ceil(look.minWidth)), textWidth + 2 * textMargin);
    return {width, static_cast<int>(std::ceil(look.height))};
}

int ChordwellPill::heightForWidth(int width) const {
    if (showsRefusal()) return layOutRefusal(width, nullptr);
    return sizeHint().height();
}

int ChordwellPill::layOutRefusal(int width, QPainter* painter) const {
    const ChordwellStyle look = style();
    const QFont combinationFont = look.font;
    QFont messageFont = look.font;
    messageFont.setPixelSize(std::max(smallestShrunkPixelSize, look.font.pixelSize() - 1));
    messageFont.setWeight(QFont::Normal);
    const int room = width - 2 * refusalMargin;
    const QString combination = refusedCombinationText(state_.feedback);
    const QString message = QString::fromStdString(state_.feedback.message);
    // Measured first, then drawn centred in the height the pill was given.
    const int combinationHeight = combination.isEmpty() ? 0 : wrapped(combination, combinationFont, room, 0, nullptr);
    const int gap = combination.isEmpty() ? 0 : refusalGap;
    const int textHeight = combinationHeight + gap + wrapped(message, messageFont, room, 0, nullptr);
    const int pillHeight = std::max(static_cast<int>(std::ceil(look.height)), textHeight + 2 * refusalPadding);
    if (painter != nullptr) {
        const double top = (height() - textHeight) / 2.0;
        painter->save();
        painter->translate(refusalMargin, 0);
        if (!combination.isEmpty()) wrapped(combination, combinationFont, room, top, painter);
        wrapped(message, messageFont, room, top + combinationHeight + gap, painter);
        painter->restore();
    }
    return pillHeight;
}

void ChordwellPill::resizeEvent(QResizeEvent*) {
    placeClearButton();
    showWholeTextWhenElided();
}

void ChordwellPill::placeClearButton() {
    const int height = static_cast<int>(std::ceil(style().height));
    clear_->setGeometry(width() - clearButtonInset - clearButtonWidth, (this->height() - height) / 2,
                        clearButtonWidth, height);
}

void ChordwellPill::paintEvent(QPaintEvent*) {
    const ChordwellStyle look = style();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.5);
    // The stroke lies inside the outline: inset by half its width.
    const double line = borderWidth();
    const QRectF outline = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    QPainterPath path;
    path.addRoundedRect(outline, look.cornerRadius, look.cornerRadius);
    painter.fillPath(path, fillColor());
    painter.setPen(QPen(borderColor(), line));
    painter.drawPath(path);

    painter.setPen(textColor());
    if (showsRefusal()) {
        layOutRefusal(width(), &painter);
        return;
    }
    const QRectF textArea = QRectF(rect()).adjusted(textMargin, 0, -textMargin, 0);
    const FittedText fitting = fitted(static_cast<int>(textArea.width()));
    painter.setFont(fitting.font);
    painter.setPen(textColor());
    painter.drawText(textArea, Qt::AlignCenter | Qt::TextSingleLine, fitting.text);
}

ChordwellPill::FittedText ChordwellPill::fitted(int room) const {
    const ChordwellStyle look = style();
    // One line. The pill grows to fit, but a host may hold it to a fixed
    // width: then the combination's tracking goes first, then the text
    // shrinks a little, and what still does not fit is elided in the middle,
    // so the key at the end stays readable.
    QFont font = showsShortcutFont() ? tracked(look.shortcutFont) : look.font;
    // Measured as the elision measures it: the advance alone leaves the
    // letter spacing out, and the text would be elided though it "fits".
    const auto fits = [&] { return !isElided(text(), QFontMetrics(font), room); };
    if (showsShortcutFont() && !fits()) font = look.shortcutFont;
    const int smallest = std::min(font.pixelSize(), smallestShrunkPixelSize);
    while (!fits() && font.pixelSize() > smallest) font.setPixelSize(font.pixelSize() - 1);
    const bool elided = !fits();
    return {font, elidedName(text(), QFontMetrics(font), room, Qt::ElideMiddle), elided};
}

void ChordwellPill::showWholeTextWhenElided() {
    const bool cut = !showsRefusal() && fitted(width() - 2 * textMargin).elided;
    setToolTip(cut ? shownName(text()) : QString());
}

}  // namespace quorvale::chordwell
