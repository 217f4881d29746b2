// The alert that asks for the permission to move other applications' windows, as a Qt message box.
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
    QAbstractButton* openSettings = nullptr;
    QAbstractButton* cancel = nullptr;
};

// A warning box with the alert's message and informative text, "Open
// Settings" (the default, taken by Return) before "Cancel" (taken by
// Escape and by closing the box). Application modal.
PermissionAlertBox buildPermissionAlertBox(const PermissionAlert& alert, QWidget* parent = nullptr);

// Whether the box was answered with "Open Settings".
bool openSettingsChosen(const PermissionAlertBox& alert);

// Shows the alert and waits for the answer; true for "Open Settings".
bool runPermissionAlert(const PermissionAlert& alert);

}  // namespace quorvale
