// The space form's window, drawn from the styler and bound to the form.
#include "spaces/views/space_form_window.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include <utility>

#include "shortcuts/views/name_recorder_section.h"
#include "shortcuts/views/recorder_views.h"
#include "ui/views/form_window.h"
#include "ui/views/qt_text.h"
#include "ui/views/settings_footers.h"
#include "ui/views/styler.h"
#include "ui/views/window_dismissal.h"

namespace quorvale {

namespace {

// Lays out a form's widgets over a shared form object and carries events both ways between them.
// The footer's buttons call the form's cancel and save, and the form closes the window through a
// callback handed to it during construction. Each published name makes the Save button ask the
// form again whether saving is allowed. Showing the widget is reported to the form as well.
constexpr int sidePadding = 20;
constexpr int edgePadding = 10;

}  // namespace

SpaceFormWindow::SpaceFormWindow(Styler& styler, std::shared_ptr<SpaceForm> form,
                                 const chordwell::ChordwellServices& recorders, QWidget* parent)
    : QWidget(parent),
      styler_(styler),
      form_(std::move(form)),
      dismissal_(std::make_unique<WindowDismissalManager>(form_->parts().scheduler)) {
    setWindowTitle(qText(form_->windowTitle()));
    setAccessibleName(windowTitle());
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    resize(contentWidth, contentHeight);

    // The outer layout has no margins, so the scroll area and the footer reach the window's edges;
    // the padding sits on the column inside the scroll area.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    const SettingsPageColumn page = makeSettingsPageColumn(this);
    page.column->setContentsMargins(sidePadding, edgePadding, sidePadding, edgePadding);
    section_ = new NameRecorderSection(styler_, tr("Space Information"), tr("Space name"), recorders,
                                       form_->nameRecorderFields(), errorWidth, page.content);
    page.column->addWidget(section_);
    // The stretch takes the spare height below the section and keeps it at the top of the page.
    page.column->addStretch(1);
    outer->addWidget(page.scroll, 1);

    // The footer takes a disabled flag, hence the negated canSave(). This sets the starting state
    // only; the subscription on the name keeps it current.
    footer_ = new ModalFooter(
        styler_, form_->saveTitle(), !form_->canSave(), [this] { form_->cancel(); }, [this] { form_->save(); },
        this);
    outer->addWidget(footer_);

    form_->setDismiss([this] { dismissal_->dismissWindow(this, {}); });
    subscriptions_.push_back(
        form_->name.subscribe([this](const std::string&) { footer_->setSaveDisabled(!form_->canSave()); }));
}

// Members are destroyed after this body and ~QWidget deletes remaining children later still.
// Clearing the subscriptions first means no name change reaches `footer_` while the children go,
// and they go while `form_` is still held.
SpaceFormWindow::~SpaceFormWindow() {
    subscriptions_.clear();
    deleteFormChildren(*this);
}

QLineEdit* SpaceFormWindow::nameField() const { return section_->nameField(); }

QuorvaleChordwell* SpaceFormWindow::recorder() const { return section_->recorder(); }

QLabel* SpaceFormWindow::hintLabel() const { return section_->hintLabel(); }

QPushButton* SpaceFormWindow::cancelButton() const { return footer_->cancelButton(); }

QPushButton* SpaceFormWindow::saveButton() const { return footer_->saveButton(); }

void SpaceFormWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    formCameOnScreen(*this, *event, *nameField(), [this] { form_->cameOnScreen(); });
}

}  // namespace quorvale
