// Brings the control that takes the keyboard focus into view in the scroll areas around it, in every window of the program.
#pragma once

#include <QObject>

class QWidget;

namespace quorvale {

// Watches every focus change of the application: a control that takes the
// keyboard focus, however it came there (Tab into a page from its sidebar,
// Tab or Shift+Tab round a window's end, a shortcut, a window that hands the
// focus to one of its controls), is scrolled into view in each QScrollArea
// it lies in, the innermost first. A control focused by a click is left
// where it is: it shows already, and moving it under the pointer would take
// the release away from it. Item views and text editors keep their current
// item and cursor in view themselves; the areas around them bring the view
// itself. One for the application, for as long as it lives. Main thread only.
class FocusInView final : public QObject {
public:
    FocusInView();
    ~FocusInView() override;
    FocusInView(const FocusInView&) = delete;
    FocusInView& operator=(const FocusInView&) = delete;

    // Scrolls every QScrollArea around `control`, the innermost first, until
    // `control` shows in its viewport.
    static void bringIntoView(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace quorvale
