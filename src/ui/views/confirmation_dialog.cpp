// The destructive question's box.
#include "ui/views/confirmation_dialog.h"

#include <QPushButton>

#include <memory>
#include <utility>

#include "ui/views/styler.h"

namespace quorvale {

namespace {
// Set on a box its caller closes: its closing is no answer.
constexpr const char* withdrawnProperty = "quorvaleWithdrawn";
}  // namespace

void openConfirmation(Styler& styler, QWidget* parent, const QString& title, const QString& message,
                      const QString& confirmLabel, std::function<void()> onConfirm, std::function<void()> onCancel,
                      QPointer<QMessageBox>& shown) {
    auto* box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent);
    box->setInformativeText(message);
    QPushButton* confirm = box->addButton(confirmLabel, QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QObject::tr("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    styler.styleWindow(box);
    shown = box;
    // A click answers before the box closes; whatever closes it without one
    // is a Cancel. Qt may tell of the close more than once.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [answered, confirm, onConfirm, onCancel](QAbstractButton* button) {
                         if (std::exchange(*answered, true)) return;
                         if (button == confirm) {
                             onConfirm();
                         } else {
                             onCancel();
                         }
                     });
    QObject::connect(box, &QDialog::finished, box, [answered, onCancel, box, &shown] {
        if (shown == box) shown = nullptr;
        if (std::exchange(*answered, true) || box->property(withdrawnProperty).toBool()) return;
        onCancel();
    });
    box->open();
}

void withdrawConfirmation(QPointer<QMessageBox>& shown) {
    QMessageBox* box = shown;
    if (box == nullptr) return;
    shown = nullptr;
    box->setProperty(withdrawnProperty, true);
    box->close();
}

}  // namespace quorvale
