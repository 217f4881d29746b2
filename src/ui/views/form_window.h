// What the program's form windows (the space and workspace forms) do alike when they come on screen and when they go.
#pragma once

#include <functional>

class QShowEvent;
class QWidget;

namespace quorvale {

// From a form window's showEvent. Each time the form comes on screen (not
// when its window is restored): the name field takes the keyboard focus
// when nothing in the window has it, so that keys typed while the window
// manager is still handing the window the focus reach the field instead of
// being dropped; then `cameOnScreen` tells the presenter.
void formCameOnScreen(QWidget& form, const QShowEvent& event, QWidget& nameField,
                      const std::function<void()>& cameOnScreen);

// From a form window's destructor, before its presenter goes: deletes its
// child widgets now. Its fields, recorders and switches report into the
// presenter, which a form holds as a member and so loses before ~QWidget
// would delete them.
void deleteFormChildren(QWidget& form);

}  // namespace quorvale
