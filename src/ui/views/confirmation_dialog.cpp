// The destructive question's box.
#include "ui/views/confirmation_dialog.h"

#include <QPushButton>

#include <memory>
#include <utility>
#include <vector>

#include "ui/views/styler.h"

namespace quorvale {

namespace {
// Set on a box its caller closes: its closing is no answer.
constexpr const char* withdrawnProperty = "quorvaleWithdrawn";
}  // namespace

void openQuestion(Styler& styler, QWidget* parent, const QString& title, const QString& message,
                  std::vector<QuestionAnswer> answers, std::function<void()> onCancel, QPointer<QMessageBox>& shown) {
    auto* box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent);
    box->setInformativeText(message);
    std::vector<std::pair<QAbstractButton*, std::function<void()>>> buttons;
    for (QuestionAnswer& answer : answers) {
        QPushButton* button = box->addButton(answer.label, answer.role);
        if (answer.isDefault) box->setDefaultButton(button);
        buttons.emplace_back(button, std::move(answer.chosen));
    }
    QPushButton* cancel = box->addButton(QObject::tr("Cancel"), QMessageBox::RejectRole);
    if (!box->defaultButton()) box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    styler.styleWindow(box);
    shown = box;
    // A click answers before the box closes; whatever closes it without one
    // is a Cancel. Qt may tell of the close more than once.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [answered, buttons, onCancel](QAbstractButton* clicked) {
                         if (std::exchange(*answered, true)) return;
                         for (const auto& [button, chosen] : buttons) {
                             if (button == clicked) return chosen();
                         }
                         onCancel();
                     });
    QObject::connect(box, &QDialog::finished, box, [answered, onCancel, box, &shown] {
        if (shown == box) shown = nullptr;
        if (std::exchange(*answered, true) || box->property(withdrawnProperty).toBool()) return;
        onCancel();
    });
    box->open();
}

void openConfirmation(Styler& styler, QWidget* parent, const QString& title, const QString& message,
                      const QString& confirmLabel, std::function<void()> onConfirm, std::function<void()> onCancel,
                      QPointer<QMessageBox>& shown) {
    openQuestion(styler, parent, title, message,
                 {{confirmLabel, QMessageBox::DestructiveRole, false, std::move(onConfirm)}}, std::move(onCancel),
                 shown);
}

void withdrawConfirmation(QPointer<QMessageBox>& shown) {
    QMessageBox* box = shown;
    if (box == nullptr) return;
    shown = nullptr;
    box->setProperty(withdrawnProperty, true);
    box->close();
}

}  // namespace quorvale
