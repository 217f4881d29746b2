// Names made safe to show on one line and elided to their place.
#include "ui/views/shown_text.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

#include "ui/views/qt_text.h"

namespace quorvale {

namespace {

constexpr char16_t firstStrongIsolate = 0x2068;
constexpr char16_t popDirectionalIsolate = 0x2069;
// The pictures of the control characters 0x00 to 0x1F start here, in order;
// DEL has the one after them.
constexpr char16_t controlPictures = 0x2400;
constexpr char16_t deletePicture = 0x2421;
constexpr char16_t newlinePicture = 0x2424;
// The letters a label gives way to at the least, besides the "…".
constexpr int lettersKept = 3;

bool isIsolateInitiator(QChar::Direction direction) {
    return direction == QChar::DirLRI || direction == QChar::DirRLI || direction == QChar::DirFSI;
}

bool turnsDirection(QChar::Direction direction) {
    switch (direction) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI: return true;
        default: return false;
    }
}

// Each character by its code point, surrogate pairs taken together.
template <typename Visit>
void forEachCodePoint(const QString& text, Visit visit) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            visit(QChar::surrogateToUcs4(c, text.at(i + 1)), text.mid(i, 2));
            ++i;
        } else {
            visit(c.unicode(), QString(c));
        }
    }
}

// Control characters as pictures; a lone line or paragraph separator too,
// which would start a line of its own.
QString withVisibleControls(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20) {
            shown += QChar(static_cast<char16_t>(controlPictures + u));
        } else if (u == 0x7F) {
            shown += QChar(deletePicture);
        } else if (u >= 0x80 && u < 0xA0) {
            shown += QChar(QChar::ReplacementCharacter);
        } else if (u == QChar::LineSeparator || u == QChar::ParagraphSeparator) {
            shown += QChar(newlinePicture);
        } else {
            shown += c;
        }
    }
    return shown;
}

// `text` (controls already visible) inside an isolate of its own when it
// has anything to say about direction.
QString isolated(const QString& text) {
    bool needed = false;
    forEachCodePoint(text, [&](char32_t u, const QString&) { needed = needed || turnsDirection(QChar::direction(u)); });
    if (!needed) return text;
    QString balanced(firstStrongIsolate);
    int open = 0;
    forEachCodePoint(text, [&](char32_t u, const QString& character) {
        const QChar::Direction direction = QChar::direction(u);
        if (direction == QChar::DirPDI) {
            // One too many would end the name's isolate early.
            if (open == 0) return;
            --open;
        } else if (isIsolateInitiator(direction)) {
            ++open;
        }
        balanced += character;
    });
    balanced += QString(open + 1, QChar(popDirectionalIsolate));
    return balanced;
}

}  // namespace

QString shownName(const QString& text) { return isolated(withVisibleControls(text)); }

QString shownName(const std::string& text) { return shownName(qText(text)); }

QString elidedName(const QString& text, const QFontMetrics& metrics, int width, Qt::TextElideMode mode) {
    // Elided before it is isolated, so that the "…" stays inside the
    // isolate and takes the name's direction, and the closing marks are
    // never cut off.
    return isolated(metrics.elidedText(withVisibleControls(text), mode, std::max(0, width)));
}

bool isElided(const QString& text, const QFontMetrics& metrics, int width) {
    const QString visible = withVisibleControls(text);
    return metrics.elidedText(visible, Qt::ElideRight, std::max(0, width)) != visible;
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
