// Names made safe to show on one line, through the core's shown_name, and elided to their place.
#include "ui/views/shown_text.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

#include "platform/shown_name.h"
#include "ui/views/qt_text.h"

namespace quorvale {

namespace {

// The letters a label gives way to at the least, besides the "…".
constexpr int lettersKept = 3;

QString visible(const QString& text) { return qText(withVisibleControls(text.toStdString())); }

}  // namespace

QString shownName(const QString& text) { return qText(shownName(text.toStdString())); }

QString elidedName(const QString& text, const QFontMetrics& metrics, int width, Qt::TextElideMode mode) {
    // Elided before it is isolated, so that the "…" stays inside the
    // isolate and takes the name's direction, and the closing marks are
    // never cut off.
    const QString elided = metrics.elidedText(visible(text), mode, std::max(0, width));
    return qText(directionIsolated(elided.toStdString()));
}

bool isElided(const QString& text, const QFontMetrics& metrics, int width) {
    const QString shown = visible(text);
    return metrics.elidedText(shown, Qt::ElideRight, std::max(0, width)) != shown;
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent, Qt::TextElideMode mode) : QLabel(parent), mode_(mode) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text) {
    full_ = text;
    setAccessibleName(text);
    updateGeometry();
    showFitting();
}

QSize ElidedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    // Rounded up, and a pixel more, as the elision measures in fractions.
    const int textWidth = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(shownName(full_)))) + 1;
    return {textWidth + margins.left() + margins.right() + 2 * margin(), QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    const int least = lettersKept * metrics.averageCharWidth() + metrics.horizontalAdvance(QChar(0x2026)) +
                      margins.left() + margins.right() + 2 * margin();
    return {std::min(least, sizeHint().width()), QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    showFitting();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        showFitting();
    }
}

void ElidedLabel::showFitting() {
    const int room = contentsRect().width() - 2 * margin();
    // Until a layout gives it its place the label has a made-up width.
    elided_ = testAttribute(Qt::WA_Resized) && isElided(full_, fontMetrics(), room);
    const QString shown = elided_ ? elidedName(full_, fontMetrics(), room, mode_) : shownName(full_);
    if (text() != shown) QLabel::setText(shown);
    setToolTip(elided_ ? shownName(full_) : QString());
}

}  // namespace quorvale
