// Setting up, running and reading the program's file dialogs.
#include "ui/views/file_dialogs.h"

#include <QFileDialog>
#include <QPointer>

namespace quorvale {

// Prepares a caller's QFileDialog, runs it and reduces result code and selection to one optional
// path; preparing it is a separate call that runFileDialog does not make.
void setUpWindowModalFileDialog(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowModality(Qt::WindowModal);
}

std::optional<QString> chosenFile(const QFileDialog& dialog, int result) {
    if (result != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.front();
}

std::optional<QString> runFileDialog(QFileDialog* dialog) {
    const QPointer<QFileDialog> alive(dialog);
    const int result = dialog->exec();
    // Other events are handled inside exec(), so the guard has to be tested before the raw pointer
    // is used again.
    if (!alive) return std::nullopt;
    std::optional<QString> chosen = chosenFile(*dialog, result);
    dialog->deleteLater();
    return chosen;
}

}  // namespace quorvale
