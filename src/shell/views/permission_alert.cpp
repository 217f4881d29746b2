// Building, running and reading the permission alert's message box.
#include "shell/views/permission_alert.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>

#include "ui/views/qt_text.h"

namespace quorvale {

namespace {

constexpr int informativeTextWidth = 380;

}  // namespace

PermissionAlertBox buildPermissionAlertBox(const PermissionAlert& alert, QWidget* parent) {
    PermissionAlertBox result;
    result.box = std::make_unique<QMessageBox>(parent);
    QMessageBox& box = *result.box;
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(qText(alert.messageText));
    box.setText(qText(alert.messageText));
    box.setInformativeText(qText(alert.informativeText));
    box.setWindowModality(Qt::ApplicationModal);
    // Left to itself the box wraps the two sentences into a narrow column
    // of five lines; at this width they read as the two they are.
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setMinimumWidth(informativeTextWidth);
    }
    // Added in this order; the desktop's button layout then places the
    // accepting button where its users look for it.
    QPushButton* checkAgain = box.addButton(qText(alert.checkAgainButton), QMessageBox::AcceptRole);
    QPushButton* close = box.addButton(qText(alert.closeButton), QMessageBox::RejectRole);
    box.setDefaultButton(checkAgain);
    box.setEscapeButton(close);
    result.checkAgain = checkAgain;
    result.close = close;
    return result;
}

bool checkAgainChosen(const PermissionAlertBox& alert) {
    return alert.box && alert.checkAgain && alert.box->clickedButton() == alert.checkAgain;
}

bool runPermissionAlert(const PermissionAlert& alert, Published<bool>& found) {
    if (*found) return false;
    const PermissionAlertBox box = buildPermissionAlertBox(alert);
    QMessageBox* shown = box.box.get();
    const Subscription closing = found.subscribe([shown](const bool& yes) {
        if (yes) shown->done(QMessageBox::Rejected);
    });
    box.box->exec();
    return checkAgainChosen(box);
}

}  // namespace quorvale
