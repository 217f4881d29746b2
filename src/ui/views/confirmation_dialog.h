// The question asked before something that cannot be undone (deleting,
// clearing), over the window it concerns.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

namespace quorvale {

class Styler;

// Opens a window-modal warning box titled `title` with `message` below,
// the destructive `confirmLabel` button and Cancel; Cancel is the default and
// the escape button, so Return never destroys. The box deletes itself once
// closed.
//
// `onConfirm` or `onCancel` runs once for the user's answer; closing the
// box any other way (Escape, the window's close button) counts as Cancel.
// `shown` points at the box while it is open and is cleared the moment it
// closes, however it closed, so that a new request can open a new box at
// once; it has to outlive the box (a member of the owner of `parent`, which
// deletes the box itself should it go first).
void openConfirmation(Styler& styler, QWidget* parent, const QString& title, const QString& message,
                      const QString& confirmLabel, std::function<void()> onConfirm, std::function<void()> onCancel,
                      QPointer<QMessageBox>& shown);

// One answer of a question besides Cancel: its button's label and role,
// whether it is the default (Return), and what choosing it does.
struct QuestionAnswer {
    QString label;
    QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
    bool isDefault = false;
    std::function<void()> chosen;
};

// The same box with `answers` and Cancel (the default unless an answer is);
// Escape and any other close count as Cancel.
void openQuestion(Styler& styler, QWidget* parent, const QString& title, const QString& message,
                  std::vector<QuestionAnswer> answers, std::function<void()> onCancel, QPointer<QMessageBox>& shown);

// Closes the box of a request that went away by other means: no answer runs,
// and `shown` is cleared at once. Nothing for no box.
void withdrawConfirmation(QPointer<QMessageBox>& shown);

}  // namespace quorvale
