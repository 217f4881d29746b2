// The content of the General page's "Import & Export" section: the caption, the two buttons, the busy row, the error line, and the preview sheet it presents.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

#include "platform/published.h"

class QLabel;
class QPushButton;

namespace quorvale {

class BackupSection;
class ImportPreviewSheet;
class KitSpinner;
class Styler;
struct SettingsServices;

// Renders a BackupSection and forwards the buttons to it. While the section
// shows its preview, the sheet is open over this widget's window; it goes
// when the section takes the preview away.
class ImportExportSectionView final : public QWidget {
public:
    ImportExportSectionView(Styler& styler, BackupSection& section, QWidget* parent = nullptr);
    // With a section of its own over the running services, whose file
    // dialogs open over the window this widget is in.
    ImportExportSectionView(Styler& styler, const SettingsServices& services, QWidget* parent = nullptr);
    ~ImportExportSectionView() override;

    QPushButton* importButton() const { return import_; }
    QPushButton* exportButton() const { return export_; }
    QWidget* processingRow() const { return processing_; }
    QLabel* errorLabel() const { return error_; }
    // The open preview, else null.
    ImportPreviewSheet* previewSheet() const { return sheet_; }

private:
    struct Owned;
    ImportExportSectionView(Styler& styler, std::unique_ptr<Owned> owned, BackupSection* section, QWidget* parent);
    void restyle();
    void showPreview(bool showing);

    // Declared first, so that it goes last: the subscriptions below end
    // before the section they watch.
    std::unique_ptr<Owned> owned_;
    Styler& styler_;
    BackupSection& section_;
    QLabel* caption_;
    QPushButton* import_;
    QPushButton* export_;
    QWidget* processing_;
    KitSpinner* spinner_;
    QLabel* processingText_;
    QLabel* error_;
    QPointer<ImportPreviewSheet> sheet_;
    Subscription busy_;
    Subscription failure_;
    Subscription preview_;
    Subscription restyled_;
};

}  // namespace quorvale
