// How a name, title or combination the user gave shows on one line: control characters made visible, its direction kept to itself, and "…" where it is longer than its place.
#pragma once

#include <QLabel>
#include <QString>

#include <string>

class QFontMetrics;

namespace quorvale {

// `text` as it is shown among other text: each control character as its
// visible picture ("␇" for BEL, "␛" for ESC, "␀" for NUL, "␊" for a line
// break), and, when it holds right-to-left letters or direction controls,
// between a first-strong isolate and its closing mark, with the isolates it
// leaves open closed and the closing marks it has too many of dropped, so
// that an override in a name (U+202E) reverses no text after the name.
// Latin text without control characters comes back as it is.
QString shownName(const QString& text);
QString shownName(const std::string& text);

// shownName(`text`) within `width` pixels of `metrics`, elided with "…":
// at its logical end by default (the left side of a right-to-left name),
// in the middle for a key combination, whose last key should stay readable.
QString elidedName(const QString& text, const QFontMetrics& metrics, int width,
                   Qt::TextElideMode mode = Qt::ElideRight);

// Whether elidedName(`text`, …) had to cut the text.
bool isElided(const QString& text, const QFontMetrics& metrics, int width);

// A one-line label for a name: it asks for the name's whole width, gives
// way down to a few letters, shows what fits with "…" and, only while it is
// cut, the whole name in its tooltip (otherwise the tooltip of what holds it
// shows). Plain text always; its accessible name is the whole name.
class ElidedLabel final : public QLabel {
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr,
                         Qt::TextElideMode mode = Qt::ElideRight);
    explicit ElidedLabel(QWidget* parent) : ElidedLabel(QString(), parent) {}

    // The whole text; QLabel::text() is what is shown.
    const QString& fullText() const { return full_; }
    void setFullText(const QString& text);
    bool elided() const { return elided_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showFitting();

    QString full_;
    Qt::TextElideMode mode_;
    bool elided_ = false;
};

}  // namespace quorvale
