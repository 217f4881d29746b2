// The group name sheet as a window-modal dialog: heading, the name field, Cancel and the confirm button.
#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/published.h"
#include "ui/group_name_sheet.h"
#include "window/folder_group_sheet.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvale {

class Styler;

// 320 wide, as tall as its content. Return in the field confirms exactly
// when the confirm button could (a blank name cannot be confirmed); Escape
// and closing the window cancel. The dialog closes itself when the sheet is
// done; a name the store refused shows its reason under the field.
class GroupNameSheetView final : public QDialog {
public:
    static constexpr int sheetWidth = 320;

    GroupNameSheetView(Styler& styler, std::unique_ptr<GroupNameSheet> sheet, QWidget* parent = nullptr);
    ~GroupNameSheetView() override;

    GroupNameSheet& sheet() { return *sheet_; }
    QLabel* heading() const { return heading_; }
    QLineEdit* field() const { return field_; }
    // Hidden while no refusal stands.
    QLabel* refusalLabel() const { return refusal_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

private:
    void showEnabled();
    void showRefusal();

    std::unique_ptr<GroupNameSheet> sheet_;
    QLabel* heading_;
    QLineEdit* field_;
    QLabel* refusal_;
    QPushButton* cancel_;
    QPushButton* confirm_;
    // Set once the dialog is on its way out, so that it ends only once.
    bool closing_ = false;
    Subscription nameChanges_;
    Subscription finishes_;
    Subscription refusals_;
    Subscription restyled_;
};

// Opens a sheet over `parent`'s window, window-modal; it deletes itself once
// closed.
GroupNameSheetView* showGroupNameSheet(Styler& styler, std::unique_ptr<GroupNameSheet> sheet, QWidget* parent);

// A settings page's sheet for its current request: closes the one `shown`
// (which must outlive it) without a dismissal, then, for a request, opens
// its sheet, which runs `confirm` with the name and how storing it ended;
// when that sheet closes by any means while still the one shown,
// `dismissed` runs.
void presentGroupSheet(Styler& styler, QWidget* parent, QPointer<GroupNameSheetView>& shown,
                       const std::optional<FolderGroupSheet>& request, GroupNameSheet::Confirm confirm,
                       std::function<void()> dismissed);

}  // namespace quorvale
