// The backup's file dialogs on Qt.
#include "settings/general/views/qt_backup_file_dialogs.h"

#include <QDir>
#include <QFileDialog>

#include <memory>

#include "ui/views/file_dialogs.h"
#include "ui/views/qt_text.h"

namespace quorvale {

namespace {

// Each choice builds a QFileDialog over the anchor's window, sets it up for saving or opening, and
// hands it to present(), which opens it and returns at once. The reply comes later through Done,
// kept in a slot shared by the finished and destroyed handlers, so that whichever runs first
// empties it and answers. The dialog deletes itself once closed, and open_ then turns null.
const QString jsonFilter = QStringLiteral("JSON (*.json)");

}  // namespace

QtBackupFileDialogs::QtBackupFileDialogs(QWidget* anchor) : anchor_(anchor) {}

QtBackupFileDialogs::QtBackupFileDialogs(QWidget* anchor, std::string exportDialogTitle, std::string importDialogTitle)
    : anchor_(anchor), exportTitle_(std::move(exportDialogTitle)), importTitle_(std::move(importDialogTitle)) {}

QtBackupFileDialogs::~QtBackupFileDialogs() {
    // A dialog not yet answered replies nullopt from its destroyed handler, when the event loop
    // deletes it rather than inside this destructor.
    if (open_) open_->deleteLater();
}

void QtBackupFileDialogs::present(QFileDialog* dialog, Done done) {
    setUpWindowModalFileDialog(*dialog);
    dialog->setNameFilter(jsonFilter);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    open_ = dialog;
    // Answered exactly once: accepted with a file, or anything else (Cancel,
    // Escape, closed with the window) as a cancel.
    auto answer = std::make_shared<Done>(std::move(done));
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, answer](int result) {
        // The slot is emptied before the reply runs, so the destroyed signal that follows finds
        // nothing left to call.
        Done reply = std::exchange(*answer, {});
        if (!reply) return;
        const std::optional<QString> chosen = chosenFile(*dialog, result);
        if (chosen) {
            reply(std::filesystem::path(chosen->toStdString()));
        } else {
            reply(std::nullopt);
        }
    });
    // Covers a dialog deleted without finishing, for example with its parent window. Only the slot
    // is captured, because the QFileDialog part is already gone when this signal arrives.
    QObject::connect(dialog, &QObject::destroyed, [answer] {
        if (Done reply = std::exchange(*answer, {})) reply(std::nullopt);
    });
    dialog->open();
}

void QtBackupFileDialogs::chooseExportLocation(std::string proposedName, Done done) {
    QWidget* parent = anchor_ ? anchor_->window() : nullptr;
    auto* dialog = new QFileDialog(parent, qText(exportTitle_), QDir::homePath());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(QStringLiteral("json"));
    dialog->selectFile(qText(proposedName));
    present(dialog, std::move(done));
}

void QtBackupFileDialogs::chooseImportFile(Done done) {
    QWidget* parent = anchor_ ? anchor_->window() : nullptr;
    auto* dialog = new QFileDialog(parent, qText(importTitle_), QDir::homePath());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    present(dialog, std::move(done));
}

}  // namespace quorvale
