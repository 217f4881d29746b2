// The deeplink field's file chooser: the program's file dialog, modal to the editor window.
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>

#include "editor/views/workspace_editor_window.h"
#include "ui/views/file_dialogs.h"
#include "ui/views/qt_text.h"

namespace quorvale {

namespace {

// Qt's dialog chooses either files or folders. Where both are asked for it
// stays in file mode and also takes a folder the user selected and
// confirmed, instead of opening it; a double click still opens a folder.
class DeeplinkFileDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        const QStringList chosen = selectedFiles();
        if (fileMode() == QFileDialog::ExistingFile && chosen.size() == 1 && QFileInfo(chosen.front()).isDir()) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }
};

}  // namespace

DeeplinkFileChooser qtDeeplinkFileChooser() {
    return [](QWidget* parent, const DeeplinkBrowseRequest& request) -> std::optional<std::string> {
        // On the heap: closing the editor window while the dialog runs takes
        // the dialog with it.
        auto* dialog = new DeeplinkFileDialog(parent, qText(request.message));
        setUpWindowModalFileDialog(*dialog);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(request.foldersOnly ? QFileDialog::Directory : QFileDialog::ExistingFile);
        dialog->setOption(QFileDialog::ShowDirsOnly, request.foldersOnly);
        dialog->setLabelText(QFileDialog::Accept, qText(request.prompt));
        if (!request.startFolder.empty()) dialog->setDirectory(qText(request.startFolder));
        const std::optional<QString> chosen = runFileDialog(dialog);
        if (!chosen) return std::nullopt;
        // Absolute, without "~" or escapes: what the field's value is made of.
        return QFileInfo(*chosen).absoluteFilePath().toStdString();
    };
}

}  // namespace quorvale
