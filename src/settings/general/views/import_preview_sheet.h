// The import preview as a window-modal sheet: what a backup adds, what to review, its terminal commands, and Cancel / Import.
#pragma once

#include <QDialog>

#include <functional>

#include "backup/setup_backup_file.h"
#include "platform/published.h"
#include "platform/user_defaults.h"
#include "settings/general/import_preview.h"

class QPushButton;
class QVBoxLayout;

namespace quorvale {

class KitSwitch;
class LazyItems;
class Styler;

// 400 wide, as tall as its content but no taller than its parent's
// screen leaves room for; more terminal commands than
// ImportPreview::commandsShownWhole scroll, with widgets only for those
// near what is shown. It changes nothing and closes nothing by itself:
// "Cancel", Escape and the window's close button call `onCancel`; "Import"
// and Return call `onImport` while there is something to add. The switch
// for the terminal commands writes `importCommands`.
class ImportPreviewSheet final : public QDialog {
public:
    ImportPreviewSheet(Styler& styler, const ResolvedImport& resolved, Published<bool>& importCommands,
                       std::function<void()> onImport, std::function<void()> onCancel, QWidget* parent = nullptr);
    ~ImportPreviewSheet() override;

    const ImportPreview& preview() const { return preview_; }
    QPushButton* importButton() const { return import_; }
    QPushButton* cancelButton() const { return cancel_; }
    // Null when no workspace carries a terminal command.
    KitSwitch* commandsSwitch() const { return commandsSwitch_; }
    // The terminal commands' rows, which have widgets only near the visible
    // part of their scroll region; null without commands.
    LazyItems* commandRows() const { return commands_; }

    void reject() override;

private:
    void build();

    Styler& styler_;
    // The conflict note has no dismissal key, so its banner stores nothing:
    // it is given a store of its own that nothing reads.
    UserDefaults noDismissals_;
    ImportPreview preview_;
    Published<bool>& importCommands_;
    std::function<void()> onImport_;
    std::function<void()> onCancel_;
    QWidget* content_ = nullptr;
    // What the sheet holds: the content, or a scroll area around it.
    QWidget* body_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* cancel_ = nullptr;
    KitSwitch* commandsSwitch_ = nullptr;
    LazyItems* commands_ = nullptr;
    Subscription restyled_;
};

}  // namespace quorvale
