// The alert that says no window manager runs and offers to look again, as a Qt message box.
#pragma once

#include <QMessageBox>

#include <memory>

#include "shell/permission_manager.h"

class QAbstractButton;
class QWidget;

namespace quorvale {

// The box and its two buttons, built but not shown.
struct PermissionAlertBox {
    std::unique_ptr<QMessageBox> box;
    QAbstractButton* checkAgain = nullptr;
    QAbstractButton* close = nullptr;
};

// A warning box with the alert's message and informative text, "Check
// Again" (the default, taken by Return) before "Close" (taken by Escape and
// by closing the box). Application modal.
PermissionAlertBox buildPermissionAlertBox(const PermissionAlert& alert, QWidget* parent = nullptr);

// Whether the box was answered with "Check Again".
bool checkAgainChosen(const PermissionAlertBox& alert);

// Shows the alert and waits for the answer; true for "Check Again". Closes
// it, answering false, once `found` turns true; shows nothing when it is
// true already.
bool runPermissionAlert(const PermissionAlert& alert, Published<bool>& found);

}  // namespace quorvale
