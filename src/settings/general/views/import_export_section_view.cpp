// The Import & Export section's widgets.
#include "settings/general/views/import_export_section_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "backup/workspace_import_export_service.h"
#include "settings/general/backup_section.h"
#include "settings/general/views/import_preview_sheet.h"
#include "settings/general/views/qt_backup_file_dialogs.h"
#include "settings/settings_services.h"
#include "ui/kit_banner.h"
#include "ui/views/icon_loader.h"
#include "ui/views/kit_spinner.h"
#include "ui/views/qt_text.h"
#include "ui/views/styler.h"

namespace quorvale {

namespace {

// Used both for the button's icon size and for the pixmaps restyle() tints, so that the icons are
// drawn at the size they were made.
constexpr int buttonIconSize = 14;
// The platform's spinner at 0.8 of its 16 px.
constexpr int spinnerSize = 13;

// The icon is left out here because its colour depends on the appearance: restyle() sets it. The
// expanding width, with the equal stretch given in the constructor, lets the two buttons share the
// row.
QPushButton* sectionButton(const char* title, QWidget* parent) {
    auto* button = new QPushButton(qText(title), parent);
    button->setFont(Styler::font(13, KitWeight::regular));
    button->setIconSize(QSize(buttonIconSize, buttonIconSize));
    button->setAccessibleName(qText(title));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

}  // namespace

// What the view keeps alive when it is made from the services and no section is handed in. The
// order of the members matters: section is built from io and dialogs, so they are declared before
// it and are destroyed after it.
struct ImportExportSectionView::Owned {
    Owned(const SettingsServices& services, QWidget* anchor)
        : io(services.scheduler, services.defaults, services.shortcuts, services.applications, services.logger),
          dialogs(anchor),
          section(services, io, dialogs) {}

    WorkspaceImportExportService io;
    QtBackupFileDialogs dialogs;
    BackupSection section;
};

ImportExportSectionView::ImportExportSectionView(Styler& styler, BackupSection& section, QWidget* parent)
    : ImportExportSectionView(styler, nullptr, &section, parent) {}

ImportExportSectionView::ImportExportSectionView(Styler& styler, const SettingsServices& services, QWidget* parent)
    : ImportExportSectionView(styler, std::make_unique<Owned>(services, parent), nullptr, parent) {}

// Both public constructors end here, and one of owned and section must be set. With a section
// given, owned_ stays null and the caller keeps that section alive; otherwise section_ refers into
// owned_. That reads the member, not the parameter, which has been moved from by then, and it
// works because owned_ is declared before section_.
ImportExportSectionView::ImportExportSectionView(Styler& styler, std::unique_ptr<Owned> owned,
                                                 BackupSection* section, QWidget* parent)
    : QWidget(parent),
      owned_(std::move(owned)),
      styler_(styler),
      section_(section ? *section : owned_->section) {
    // The dialogs open over whatever window this widget ends up in.
    if (owned_) owned_->dialogs.setAnchor(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    caption_ = new QLabel(qText(BackupSection::caption), this);
    column->addWidget(caption_);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 8, 0, 0);
    buttons->setSpacing(12);
    import_ = sectionButton(BackupSection::importButtonTitle, this);
    export_ = sectionButton(BackupSection::exportButtonTitle, this);
    buttons->addWidget(import_, 1);
    buttons->addWidget(export_, 1);
    column->addLayout(buttons);

    // A widget of its own around the spinner and its text, so that showBusy can show or hide the
    // whole row with one call.
    processing_ = new QWidget(this);
    auto* busy = new QHBoxLayout(processing_);
    busy->setContentsMargins(0, 8, 0, 0);
    busy->setSpacing(8);
    spinner_ = new KitSpinner(spinnerSize, processing_);
    processingText_ = new QLabel(qText(BackupSection::processingText), processing_);
    processingText_->setFont(Styler::font(11, KitWeight::regular));
    busy->addStretch();
    busy->addWidget(spinner_, 0, Qt::AlignVCenter);
    busy->addWidget(processingText_, 0, Qt::AlignVCenter);
    busy->addStretch();
    column->addWidget(processing_);

    error_ = new QLabel(this);
    error_->setWordWrap(true);
    error_->setFont(Styler::font(11, KitWeight::regular));
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    error_->setContentsMargins(0, 8, 0, 0);
    column->addWidget(error_);

    connect(import_, &QPushButton::clicked, this, [this] { section_.importWorkspaces(); });
    connect(export_, &QPushButton::clicked, this, [this] { section_.exportWorkspaces(); });

    // Run once by hand for the value the section already has, then for the changes it publishes.
    // Both buttons go off together, so an import cannot be started here during an export, or the
    // other way round.
    const auto showBusy = [this](bool processing) {
        import_->setEnabled(!processing);
        export_->setEnabled(!processing);
        processing_->setVisible(processing);
    };
    showBusy(section_.isProcessing.get());
    busy_ = section_.isProcessing.subscribe(showBusy);
    // An empty line stands for no failure. The label is then hidden rather than left blank, since
    // a hidden widget takes no room in the layout.
    const auto showFailure = [this](const std::string& line) {
        error_->setText(qText(line));
        error_->setAccessibleName(qText(line));
        error_->setVisible(!line.empty());
    };
    showFailure(section_.errorMessage.get());
    failure_ = section_.errorMessage.subscribe(showFailure);
    preview_ = section_.showingImportPreview.subscribe([this](bool showing) { showPreview(showing); });

    restyle();
    restyled_ = styler_.subscribeRestyle([this] { restyle(); });
    // The section may already be showing its preview when this view is made, and the subscription
    // is there for later changes.
    if (section_.showingImportPreview.get()) showPreview(true);
}

ImportExportSectionView::~ImportExportSectionView() {
    // The sheet's parent is the window, not this widget, so it would outlive the view while its
    // callbacks still hold this. The QPointer is null if the window has already deleted it.
    if (sheet_) delete sheet_.data();
}

// Closes the sheet that is open before opening another, so there is one at most. The call can come
// from a click inside that sheet, by way of confirmImport or cancelImport, hence deleteLater: the
// sheet must last until its own handler has returned. Hiding it takes it off the screen meanwhile.
void ImportExportSectionView::showPreview(bool showing) {
    if (sheet_) {
        sheet_->hide();
        sheet_->deleteLater();
        sheet_ = nullptr;
    }
    const auto& pending = section_.pendingResolvedImport.get();
    if (!showing || !pending) return;
    // A copy, because pending refers to the section's own value, which may change while the sheet
    // is open. The import callback captures the copy too, so what gets confirmed is what the sheet
    // showed.
    const ResolvedImport resolved = *pending;
    sheet_ = new ImportPreviewSheet(
        styler_, resolved, section_.importTerminalCommands,
        [this, resolved] { section_.confirmImport(resolved); }, [this] { section_.cancelImport(); }, window());
    // Returns at once; the user's answer comes through the two callbacks above.
    sheet_->open();
}

// The icons are pixmaps with their colour painted in, so a change of appearance means making them
// again, not just setting a new colour.
void ImportExportSectionView::restyle() {
    const QColor text = styler_.color(KitToken::textPrimary);
    const QColor secondary = styler_.color(KitToken::textSecondary);
    import_->setIcon(IconLoader::tinted(IconLoader::icon(BackupSection::importButtonIcon),
                                        QSize(buttonIconSize, buttonIconSize), text));
    export_->setIcon(IconLoader::tinted(IconLoader::icon(BackupSection::exportButtonIcon),
                                        QSize(buttonIconSize, buttonIconSize), text));
    caption_->setStyleSheet("color: " + Styler::cssColor(text) + ";");
    spinner_->setColor(secondary);
    processingText_->setStyleSheet("color: " + Styler::cssColor(secondary) + ";");
    error_->setStyleSheet("color: " + Styler::cssColor(toQColor(systemHueColor(SystemHue::red, styler_.isDark()))) +
                          ";");
}

}  // namespace quorvale
