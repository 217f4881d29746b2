// Backing up and restoring through the real Qt file dialogs on a real X server: the section's buttons clicked, a path typed into each dialog, the preview confirmed with Return.
#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "backup/backup_section_rig.h"
#include "settings/general/backup_section.h"
#include "settings/general/views/import_export_section_view.h"
#include "settings/general/views/import_preview_sheet.h"
#include "settings/general/views/qt_backup_file_dialogs.h"
#include "views/fixtures/view_rig.h"
#include "x11/views/x11_view_test.h"

namespace quorvale::testing {
namespace {

class ImportExportX11Test : public X11ViewTest {
protected:
    void SetUp() override {
        X11ViewTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        view_ = std::make_unique<ViewRig>();
        home_ = std::make_unique<Home>(clock_, log_, scratch_.path());
        window_ = std::make_unique<QWidget>();
        window_->setWindowTitle("Import & Export test");
        window_->resize(520, 160);
        dialogs_ = std::make_unique<QtBackupFileDialogs>(window_.get());
        section_ = std::make_unique<BackupSection>(sectionParts(*home_, *dialogs_));
        auto* column = new QVBoxLayout(window_.get());
        column->setContentsMargins(20, 20, 20, 20);
        section = new ImportExportSectionView(*view_->styler, *section_, window_.get());
        column->addWidget(section);
        showActive(*window_);
    }
    void TearDown() override {
        window_.reset();
        section_.reset();
        dialogs_.reset();
        home_.reset();
        view_.reset();
        X11ViewTest::TearDown();
    }

    // Runs the section's work that the simulated scheduler holds.
    bool waitWithQueue(const std::function<bool()>& condition) {
        return waitFor([&] {
            clock_.runUntilIdle();
            return condition();
        });
    }
    // Points at the button, clicks once Qt sees the pointer over it, and
    // once the click is taken moves the pointer out of the way of the
    // dialog: resting on its tool buttons, the pointer would raise a tooltip
    // that outlives the dialog over the section.
    // The section's rows come and go with its state, so the button's place
    // is asked again until the pointer is over it.
    void clickButton(QPushButton* button) {
        const std::optional<QPoint> centre = pointAt(button);
        ASSERT_TRUE(centre) << "the pointer did not reach the button";
        click(*centre);
        ASSERT_TRUE(waitFor([&] { return section_->isProcessing.get(); })) << "the click did not reach the button";
        movePointer(QPoint(3000, 1000));
    }
    // The dialog, once it is on screen with the keyboard focus; says what
    // it saw when it is not.
    QFileDialog* openDialog() {
        QFileDialog* dialog = nullptr;
        const bool ready = waitFor(
            [&] {
                dialog = dialogs_->openDialog();
                return dialog && dialog->isVisible() && dialog->isActiveWindow();
            },
            std::chrono::seconds(15));
        if (ready) return dialog;
        QWidget* active = QApplication::activeWindow();
        ADD_FAILURE() << "dialog: " << (dialog ? "made" : "none") << ", visible: " << (dialog && dialog->isVisible())
                      << ", active window: " << (active ? active->windowTitle().toStdString() : "none")
                      << ", X focus: " << inputFocus() << ", log:\n"
                      << [&] {
                             std::string all;
                             for (const auto& line : log_.lines()) all += line + "\n";
                             return all;
                         }();
        return nullptr;
    }
    // Types the path into the dialog's file name and presses Return, as a
    // user would, with no gap between the keys.
    static void typePath(const std::filesystem::path& path) {
        ASSERT_EQ(runToEnd({"xdotool", "key", "--clearmodifiers", "--delay", "0", "ctrl+a"}), 0);
        ASSERT_EQ(runToEnd({"xdotool", "type", "--clearmodifiers", "--delay", "0", path.string()}), 0);
        ASSERT_EQ(runToEnd({"xdotool", "key", "--clearmodifiers", "--delay", "0", "Return"}), 0);
    }

    sim::SimScheduler clock_;
    LogCapture log_;
    ScratchFolder scratch_;
    std::unique_ptr<ViewRig> view_;
    std::unique_ptr<Home> home_;
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<QtBackupFileDialogs> dialogs_;
    std::unique_ptr<BackupSection> section_;
    ImportExportSectionView* section = nullptr;
};

TEST_F(ImportExportX11Test, ExportsAndImportsABackupThroughTheFileDialogs) {
    home_->workspaces.addWorkspace(makeWorkspace("Code"));
    home_->defaults.setFloat("gapSize", 12);
    const auto file = scratch_.path() / "exported.json";

    clickButton(section->exportButton());
    QFileDialog* save = openDialog();
    ASSERT_TRUE(save) << "the save dialog did not come up with the focus";
    EXPECT_EQ(save->windowTitle(), "Export Quorvale Setup");
    EXPECT_EQ(save->parentWidget(), window_.get());
    EXPECT_FALSE(section->exportButton()->isEnabled());
    typePath(file);
    ASSERT_TRUE(waitWithQueue([&] { return !section_->isProcessing.get(); })) << "the export did not finish";
    EXPECT_EQ(section_->errorMessage.get(), "");
    ASSERT_TRUE(std::filesystem::exists(file)) << "nothing was written at " << file;

    home_->defaults.setFloat("gapSize", 3);
    clickButton(section->importButton());
    QFileDialog* open = openDialog();
    ASSERT_TRUE(open) << "the open dialog did not come up with the focus";
    EXPECT_EQ(open->windowTitle(), "Import Quorvale Setup");
    typePath(file);
    ASSERT_TRUE(waitWithQueue([&] { return section->previewSheet() && section->previewSheet()->isActiveWindow(); }))
        << "the preview did not come up with the focus";
    EXPECT_EQ(home_->workspaces.workspaces.get().size(), 1u) << "something was written before Import";
    EXPECT_EQ(home_->defaults.floatValue("gapSize"), 3.0f);

    ASSERT_EQ(runToEnd({"xdotool", "key", "--clearmodifiers", "--delay", "0", "Return"}), 0);
    ASSERT_TRUE(waitWithQueue([&] { return !section_->showingImportPreview.get(); }))
        << "Return did not import from the preview";
    clock_.runUntilIdle();
    const auto& workspaces = home_->workspaces.workspaces.get();
    ASSERT_EQ(workspaces.size(), 2u);
    EXPECT_EQ(workspaces[1].name, "Code (Imported)");
    EXPECT_EQ(home_->defaults.floatValue("gapSize"), 12.0f);
    EXPECT_TRUE(log_.contains("Import completed"));
}

}  // namespace
}  // namespace quorvale::testing
