// The recorder's rounded pill: the stored combination, the prompt, the held modifiers or the refusal, and the clear button.
#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "shortcuts/chordwell/shortcut_recording_controller.h"
#include "shortcuts/chordwell/views/chordwell_style.h"

class QPainter;

namespace quorvale {

class Styler;

namespace chordwell {

// What the pill shows; the recorder view fills it from its controller.
struct PillState {
    // The stored combination's text; nothing when none is stored.
    std::optional<QString> shortcutText;
    bool isRecording = false;
    // The held modifiers' text, empty when none is held.
    QString liveModifiers;
    ShortcutRecordingController::Feedback feedback;
    QString placeholder;
    bool isHovering = false;
    // The control has the keyboard focus: outside a recording the pill
    // draws its focus ring.
    bool hasFocus = false;

    friend bool operator==(const PillState&, const PillState&) = default;
};

// A refusal's combination as the pill names it ("Ctrl+Alt+T"); empty when
// the refusal names none, or a key no text stands for.
QString refusedCombinationText(const ShortcutRecordingController::Feedback& feedback);

// The small "×" at the pill's trailing edge.
class PillClearButton final : public QAbstractButton {
public:
    PillClearButton(std::function<QColor()> color, QWidget* parent);
    ~PillClearButton() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<QColor()> color_;
};

// Draws a PillState; takes no input of its own but the clear button's
// click. Nothing animates: every change is drawn at once. A refusal is shown
// whole: the refused combination, and below it the message, each wrapped to
// the pill's width, which grows the pill taller than its one line where a
// host holds its width (a height for its width, as layouts ask).
class ChordwellPill final : public QWidget {
public:
    static constexpr int textMargin = 26;
    static constexpr int clearButtonWidth = 24;
    static constexpr int clearButtonInset = 2;
    // A refusal's side margins: no clear button shows beside it.
    static constexpr int refusalMargin = 10;

    ChordwellPill(Styler& styler, ChordwellStyleSource style, std::function<void()> onClear, QWidget* parent);
    ~ChordwellPill() override;

    void setState(PillState state);
    const PillState& state() const { return state_; }
    void setStyleSource(ChordwellStyleSource style);
    ChordwellStyle style() const { return style_(styler_); }

    // What the pill shows now (a refusal's two parts on lines of their own),
    // and the colours it draws it in.
    QString text() const;
    QColor textColor() const;
    QColor borderColor() const;
    double borderWidth() const;
    QColor fillColor() const;
    PillClearButton* clearButton() const { return clear_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool hasHeightForWidth() const override { return showsRefusal(); }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct FittedText {
        QFont font;
        QString text;
        bool elided = false;
    };

    bool showsShortcutFont() const;
    bool showsRefusal() const;
    // The refusal's two parts laid out for a pill `width` wide; painted
    // there when given a painter. Returns the pill's height for them.
    int layOutRefusal(int width, QPainter* painter) const;
    // The font and text the pill draws within `room` pixels, and whether
    // the text had to be cut to fit.
    FittedText fitted(int room) const;
    // The whole text in the tooltip while it shows cut, none otherwise.
    void showWholeTextWhenElided();
    bool showsFocusRing() const;
    // The colour of a refusal's text and border; nothing without one.
    std::optional<QColor> feedbackColor(const ChordwellStyle& look) const;
    void placeClearButton();

    Styler& styler_;
    ChordwellStyleSource style_;
    PillState state_;
    PillClearButton* clear_;
};

}  // namespace chordwell
}  // namespace quorvale
