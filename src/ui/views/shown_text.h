// How a name, title or combination the user gave shows on one line: control characters made visible, its direction kept to itself, and "…" where it is longer than its place.
#pragma once

#include <QLabel>
#include <QString>

#include "platform/shown_name.h"

class QFontMetrics;

namespace quorvale {

// shownName() of platform/shown_name.h, for Qt's text: control characters
// as pictures, and right-to-left text or direction controls kept inside an
// isolate of their own. Latin text without control characters comes back
// as it is.
QString shownName(const QString& text);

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
