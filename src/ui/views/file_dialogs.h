// The program's file dialogs: Qt's own, modal to the window they open over, answered once with the chosen file or none.
#pragma once

#include <QString>

#include <optional>

class QFileDialog;

namespace quorvale {

// Makes `dialog` the program's kind: Qt's own dialog rather than the
// desktop's, so that it looks and behaves the same on every desktop, and
// modal to its parent's window only, so that the rest of the program keeps
// running while it is open.
void setUpWindowModalFileDialog(QFileDialog& dialog);

// What a finished dialog chose: its first selected file when it was
// accepted with one, else none.
std::optional<QString> chosenFile(const QFileDialog& dialog, int result);

// Runs `dialog`, made on the heap, in an event loop of its own and returns
// what it chose. The window it opened over may close while it runs and take
// the dialog with it: that answers none. Otherwise the dialog is deleted on
// a later turn of the event loop. Main thread only.
std::optional<QString> runFileDialog(QFileDialog* dialog);

}  // namespace quorvale
