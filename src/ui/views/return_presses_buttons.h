// Return and Enter pressing the focused button in every window of the program, as Space does.
#pragma once

#include <QObject>

namespace quorvale {

// While it lives, Return and the keypad's Enter, with no other modifier,
// press the button that has the keyboard focus, in every window: as in GTK
// programs, where a user reaches a button with Tab and expects either key to
// press it. Qt presses on Return only a dialog's default buttons; those keep
// Qt's own handling. Left to their own keys: switches and other checkable
// buttons (Space toggles them; Return stays with the form around them),
// disabled buttons, and any widget that is not a button. A held key presses
// once.
//
// One per application, made after the QApplication; main thread only.
class ReturnPressesButtons final : public QObject {
public:
    ReturnPressesButtons();
    ~ReturnPressesButtons() override;
    ReturnPressesButtons(const ReturnPressesButtons&) = delete;
    ReturnPressesButtons& operator=(const ReturnPressesButtons&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace quorvale
