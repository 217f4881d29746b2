// The backup's save and open panels as Qt file dialogs, window-modal over the settings window.
#pragma once

#include <QFileDialog>
#include <QPointer>
#include <QWidget>

#include <string>

#include "settings/general/backup_file_dialogs.h"



namespace quorvale {

// Each choice is a QFileDialog opened (not run in a loop of its own) as a
// window-modal sheet of `anchor`'s window, so the rest of the program keeps
// running while it is open. Closing the settings window closes the dialog,
// which answers as a cancel. The dialogs are Qt's own, not the desktop's,
// so that they look and behave the same on every desktop.
class QtBackupFileDialogs final : public BackupFileDialogs {
public:
    explicit QtBackupFileDialogs(QWidget* anchor);
    // The same dialogs titled for another kind of file (the workspace
    // manager's workspace lists).
    QtBackupFileDialogs(QWidget* anchor, std::string exportDialogTitle, std::string importDialogTitle);
    ~QtBackupFileDialogs() override;

    void chooseExportLocation(std::string proposedName, Done done) override;
    void chooseImportFile(Done done) override;

    // The widget whose window the dialogs open over.
    void setAnchor(QWidget* anchor) { anchor_ = anchor; }
    // The dialog open now, else null; for tests.
    QFileDialog* openDialog() const { return open_; }

private:
    void present(QFileDialog* dialog, Done done);

    QPointer<QWidget> anchor_;
    QPointer<QFileDialog> open_;
    std::string exportTitle_ = BackupFileDialogs::exportTitle;
    std::string importTitle_ = BackupFileDialogs::importTitle;
};

}  // namespace quorvale
