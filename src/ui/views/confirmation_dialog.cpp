// The destructive question's box.
#include "ui/views/confirmation_dialog.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "ui/views/styler.h"

namespace quorvale {

namespace {
// Set on a box its caller closes: its closing is no answer.
constexpr const char* withdrawnProperty = "quorvaleWithdrawn";
// What a title bar takes besides its title: the frame's buttons and margins.
constexpr int titleBarRoom = 140;
// A box grows for its title up to this width; a longer title is cut.
constexpr int widestForTitle = 520;

// Qt sizes a message box to its text alone, and the title bar then cuts the
// title: its text asks for the title's width as well.
void leaveRoomForTitle(QMessageBox* box, const QString& title) {
    // Qt's own name for the box's text, kept for style sheets.
    auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (text == nullptr) return;
    text->setMinimumWidth(std::min(widestForTitle, box->fontMetrics().horizontalAdvance(title) + titleBarRoom));
}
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
    leaveRoomForTitle(box, title);
    // A question is answered or cancelled, never put aside or enlarged.
    box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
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
