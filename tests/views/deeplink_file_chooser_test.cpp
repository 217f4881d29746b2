// The deeplink field's file chooser on Qt: the chosen file's absolute path, and none without a crash when its window closes under the open dialog.
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

#include "editor/views/workspace_editor_window.h"

namespace quorvale {
namespace {

// Runs `step` on the dialog open over `window`, from inside its own loop.
void whileChoosing(QWidget* window, std::function<void(QFileDialog&)> step) {
    QTimer::singleShot(0, QCoreApplication::instance(), [window, step = std::move(step)] {
        auto* dialog = window->findChild<QFileDialog*>();
        ASSERT_NE(dialog, nullptr) << "no dialog over the window";
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        step(*dialog);
    });
}

TEST(DeeplinkFileChooser, GivesTheChosenFilesAbsolutePathAndLetsTheDialogGo) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath("notes to self.txt");
    QFile made(file);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    QWidget window;
    window.show();
    whileChoosing(&window, [&](QFileDialog& dialog) {
        dialog.setDirectory(folder.path());
        dialog.selectFile(file);
        static_cast<QDialog&>(dialog).accept();
    });
    const std::optional<std::string> chosen =
        qtDeeplinkFileChooser()(&window, DeeplinkBrowseRequest{false, "Choose a project folder or file", "Select"});
    EXPECT_EQ(chosen, file.toStdString());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.findChild<QFileDialog*>(), nullptr) << "the dialog stays behind";
}

TEST(DeeplinkFileChooser, AWindowClosedUnderTheOpenDialogChoosesNothing) {
    QPointer<QWidget> window = new QWidget;
    window->show();
    // As the editor window goes when the program closes it.
    whileChoosing(window, [&](QFileDialog&) { window->deleteLater(); });
    const std::optional<std::string> chosen =
        qtDeeplinkFileChooser()(window, DeeplinkBrowseRequest{true, "Choose a folder for the file manager to open"});
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(chosen, std::nullopt);
}

}  // namespace
}  // namespace quorvale
