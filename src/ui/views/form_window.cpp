// The form windows' shared showing and tearing down.
#include "ui/views/form_window.h"

#include <QShowEvent>
#include <QWidget>

namespace quorvale {

// Gives a form its first focus and reports its showing, and empties it of child widgets on
// teardown.
void formCameOnScreen(QWidget& form, const QShowEvent& event, QWidget& nameField,
                      const std::function<void()>& cameOnScreen) {
    if (event.spontaneous()) return;
    if (form.focusWidget() == nullptr) nameField.setFocus(Qt::OtherFocusReason);
    if (cameOnScreen) cameOnScreen();
}

// Looks up a first child afresh each round, since deleting one may delete siblings a list would
// still hold.
void deleteFormChildren(QWidget& form) {
    while (QWidget* child = form.findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
}

}  // namespace quorvale
