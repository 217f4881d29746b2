// The group name sheet's dialog.
#include "ui/views/group_name_sheet_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/kit_banner.h"
#include "ui/views/limited_text_fields.h"
#include "ui/views/qt_text.h"
#include "ui/views/settings_controls.h"
#include "ui/views/settings_footers.h"
#include "ui/views/styler.h"

namespace quorvale {

// Shows a GroupNameSheet as a dialog. Edits go into the sheet's name, the buttons and Return call
// its confirm() and cancel(), and its name, refusal and finished values come back through
// subscriptions that update the confirm button, the red reason line and the dialog's closing.
// closing_ keeps the two ways out, Qt's rejection and the sheet finishing, from setting each other
// off. presentGroupSheet swaps such dialogs for a page through a QPointer that the page holds.
GroupNameSheetView::GroupNameSheetView(Styler& styler, std::unique_ptr<GroupNameSheet> sheet, QWidget* parent)
    : QDialog(parent), sheet_(std::move(sheet)) {
    setWindowTitle(qText(sheet_->title()));
    setFixedWidth(sheetWidth);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    // The layout sizes the dialog from its content and keeps it there, so the dialog grows and
    // shrinks as the refusal line comes and goes.
    column->setSizeConstraint(QLayout::SetFixedSize);

    heading_ = new QLabel(qText(sheet_->title()), this);
    heading_->setTextFormat(Qt::PlainText);
    heading_->setFont(Styler::font(16, KitWeight::semibold));
    column->addWidget(heading_);

    field_ = new QLineEdit(qText(*sheet_->name), this);
    limitLineField(field_, lineFieldLimit);
    field_->setPlaceholderText(qText(GroupNameSheet::placeholder));
    field_->setAccessibleName(qText(sheet_->title()));
    // The layout's size constraint decides the final width, so the content has to ask for it: 320
    // less the two side margins of 24 is 272.
    field_->setMinimumWidth(sheetWidth - 48);
    column->addWidget(field_);

    refusal_ = new QLabel(this);
    refusal_->setTextFormat(Qt::PlainText);
    refusal_->setWordWrap(true);
    refusal_->setFont(Styler::font(11, kit::regularWeight));
    refusal_->setMaximumWidth(sheetWidth - 48);
    column->addWidget(refusal_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(tr("Cancel"), this);
    confirm_ = new QPushButton(qText(sheet_->buttonLabel()), this);
    // Tab reaches it; a click leaves the focus in the field.
    confirm_->setFocusPolicy(Qt::TabFocus);
    applyAccentProminentStyle(styler, confirm_);
    // Neither is the dialog's default: Return in the field confirms under
    // the confirm button's rule, and on a focused button presses that one.
    for (QPushButton* button : {cancel_, confirm_}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setAccessibleName(button->text());
        buttons->addWidget(button);
    }
    column->addLayout(buttons);

    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { sheet_->name = text.toStdString(); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { sheet_->confirm(); });
    connect(confirm_, &QPushButton::clicked, this, [this] { sheet_->confirm(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { sheet_->cancel(); });
    connect(this, &QDialog::rejected, this, [this] {
        // Set before cancel(), so that a finished value published from inside it does not call
        // accept() on a dialog already rejected.
        closing_ = true;
        sheet_->cancel();
    });
    nameChanges_ = sheet_->name.subscribe([this](const std::string&) { showEnabled(); });
    refusals_ = sheet_->refusal.subscribe([this](const std::optional<std::string>&) { showRefusal(); });
    finishes_ = sheet_->finished.subscribe([this](bool done) {
        if (!done || closing_) return;
        closing_ = true;
        accept();
    });
    styler.styleWindow(this);
    // The red differs between light and dark, so it is worked out again at each restyle.
    restyled_ = styler.subscribeRestyle([this, &styler] {
        setTextColor(refusal_, toQColor(systemHueColor(SystemHue::red, styler.isDark())));
    });
    setTextColor(refusal_, toQColor(systemHueColor(SystemHue::red, styler.isDark())));
    showEnabled();
    showRefusal();
}

GroupNameSheetView::~GroupNameSheetView() = default;

void GroupNameSheetView::showEnabled() { showConfirmEnabled(confirm_, sheet_->canConfirm()); }

// Without a refusal the label is hidden, not just emptied, because a hidden widget takes no room
// in the layout.
void GroupNameSheetView::showRefusal() {
    refusal_->setText(sheet_->refusal->has_value() ? qText(**sheet_->refusal) : QString());
    refusal_->setVisible(sheet_->refusal->has_value());
}

GroupNameSheetView* showGroupNameSheet(Styler& styler, std::unique_ptr<GroupNameSheet> sheet, QWidget* parent) {
    auto* view = new GroupNameSheetView(styler, std::move(sheet), parent != nullptr ? parent->window() : nullptr);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setWindowModality(Qt::WindowModal);
    view->open();
    view->field()->setFocus();
    return view;
}

void presentGroupSheet(Styler& styler, QWidget* parent, QPointer<GroupNameSheetView>& shown,
                       const std::optional<FolderGroupSheet>& request, GroupNameSheet::Confirm confirm,
                       std::function<void()> dismissed) {
    if (shown != nullptr) {
        // A new request replaces the sheet on screen; its closing must not
        // clear the new one.
        GroupNameSheetView* old = shown;
        // Emptied before close(), which emits finished at once: the handler connected below for
        // the old sheet then finds that it is no longer the one shown and returns without running
        // its dismissed.
        shown = nullptr;
        old->close();
    }
    if (!request) return;
    const GroupSheetTexts texts = request->texts();
    shown = showGroupNameSheet(
        styler, std::make_unique<GroupNameSheet>(texts.initialName, std::move(confirm), texts.title, texts.buttonLabel),
        parent);
    GroupNameSheetView* opened = shown;
    // The handler holds `shown` by reference and has `parent` as its context, so `parent` must not
    // be null here, and the connection ends when it is destroyed.
    QObject::connect(opened, &QDialog::finished, parent, [&shown, opened, dismissed = std::move(dismissed)] {
        if (shown != opened) return;
        // Emptied before the callback, so that a sheet which dismissed opens through the same
        // pointer is not wiped out afterwards.
        shown = nullptr;
        if (dismissed) dismissed();
    });
}

}  // namespace quorvale
