// The space form's window, drawn from the styler and bound to the form.
#include "spaces/views/space_form_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include <utility>

#include "shortcuts/views/recorder_views.h"
#include "ui/kit_banner.h"
#include "ui/views/kit_group_box.h"
#include "ui/views/qt_text.h"
#include "ui/views/settings_footers.h"
#include "ui/views/styler.h"
#include "ui/views/window_dismissal.h"

namespace quorvale {

namespace {

constexpr int sidePadding = 20;
constexpr int edgePadding = 10;
constexpr int sectionSpacing = 15;
constexpr int headerSpacing = 6;
constexpr int nameRowSpacing = 15;
constexpr int blockSpacing = 4;
constexpr int requiredMarkTop = 8;
constexpr int errorMaximumWidth = 350;

void paintText(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

QColor errorRed(const Styler& styler) { return toQColor(systemHueColor(SystemHue::red, styler.isDark())); }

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

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    const SettingsPageColumn page = makeSettingsPageColumn(this);
    scroll_ = page.scroll;
    page.column->setContentsMargins(sidePadding, edgePadding, sidePadding, edgePadding);
    page.column->addWidget(buildInformationSection(recorders));
    page.column->addStretch(1);
    outer->addWidget(scroll_, 1);

    footer_ = new ModalFooter(
        styler_, form_->saveTitle(), !form_->canSave(), [this] { form_->cancel(); }, [this] { form_->save(); },
        this);
    outer->addWidget(footer_);

    form_->setDismiss([this] { dismissal_->dismissWindow(this, {}); });
    subscriptions_.push_back(form_->name.subscribe([this](const std::string& name) {
        if (nameField_->text() != qText(name)) nameField_->setText(qText(name));
        footer_->setSaveDisabled(!form_->canSave());
    }));
    subscriptions_.push_back(form_->nameError.subscribe([this](const auto&) { showHint(); }));
    subscriptions_.push_back(form_->notice.subscribe([this](const auto&) { showHint(); }));
    subscriptions_.push_back(form_->nameFocusRequests.subscribe([this](std::uint64_t) {
        nameField_->setFocus(Qt::OtherFocusReason);
    }));
    subscriptions_.push_back(recorder_->recorder()->controller().isRecording.subscribe([this](bool recording) {
        if (recording) form_->recordingStarted();
    }));
    subscriptions_.push_back(styler_.subscribeRestyle([this] { restyle(); }));

    setTabOrder(nameField_, recorder_->recorder());
    restyle();
}

SpaceFormWindow::~SpaceFormWindow() {
    subscriptions_.clear();
    // The recorder's handler reaches into the form, which goes with the members before ~QWidget runs.
    while (QWidget* child = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
}

QPushButton* SpaceFormWindow::cancelButton() const { return footer_->cancelButton(); }

QPushButton* SpaceFormWindow::saveButton() const { return footer_->saveButton(); }

void SpaceFormWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    // Keys typed while the window manager is still handing the window the
    // focus go to the name field, not to the window, which would drop them.
    if (!focusWidget()) nameField_->setFocus(Qt::OtherFocusReason);
    // Each time it comes on screen, not when its window is restored.
    form_->cameOnScreen();
}

QWidget* SpaceFormWindow::buildInformationSection(const chordwell::ChordwellServices& recorders) {
    auto* section = new QWidget(scroll_->widget());
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(sectionSpacing);

    auto* header = new QHBoxLayout;
    header->setSpacing(headerSpacing);
    auto* title = plainLabel(tr("Space Information"), section);
    styler_.apply(title, KitStyle::sectionTitle);
    title->setAccessibleName(title->text());
    header->addWidget(title);
    requiredMark_ = plainLabel(QStringLiteral("*"), section);
    requiredMark_->setFont(Styler::font(15, kit::mediumWeight));
    requiredMark_->setContentsMargins(0, requiredMarkTop, 0, 0);
    requiredMark_->setAccessibleName(tr("Required"));
    header->addWidget(requiredMark_);
    header->addStretch(1);
    column->addLayout(header);

    auto* box = new KitGroupBox(styler_, section);
    auto* block = new QWidget(box);
    styler_.apply(block, KitStyle::row);
    auto* blockColumn = new QVBoxLayout(block);
    blockColumn->setSpacing(blockSpacing);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(nameRowSpacing);
    nameField_ = new QLineEdit(block);
    nameField_->setPlaceholderText(tr("Enter name"));
    nameField_->setAccessibleName(tr("Space name"));
    nameField_->setText(qText(*form_->name));
    connect(nameField_, &QLineEdit::textEdited, this,
            [this](const QString& text) { form_->name.set(text.toStdString()); });
    nameRow->addWidget(nameField_, 1);
    recorder_ = new QuorvaleChordwell(
        recorders, form_->recorderName(),
        [this](const std::optional<Shortcut>& shortcut) { form_->shortcutChanged(shortcut); }, block);
    nameRow->addWidget(recorder_, 1, Qt::AlignRight);
    blockColumn->addLayout(nameRow);
    hint_ = plainLabel({}, block);
    hint_->setWordWrap(true);
    hint_->setAccessibleName(tr("Hint"));
    // Beside a stretch, so that the line is laid out at the width it wraps
    // within and is as tall as its lines.
    auto* hintRow = new QHBoxLayout;
    hintRow->setSpacing(0);
    hintRow->addWidget(hint_, 1);
    hintRow->addStretch(0);
    blockColumn->addLayout(hintRow);
    box->column()->addWidget(block);
    column->addWidget(box);
    return section;
}

void SpaceFormWindow::showHint() {
    const SpaceFormHint hint = form_->hint();
    hint_->setText(qText(hint.text));
    hint_->setProperty(Styler::stylePropertyName, QVariant());
    if (hint.isError) {
        hint_->setFont(Styler::font(11, kit::regularWeight));
        hint_->setMaximumWidth(errorMaximumWidth);
        paintText(hint_, errorRed(styler_));
    } else {
        styler_.apply(hint_, KitStyle::caption);
    }
}

void SpaceFormWindow::restyle() {
    paintText(requiredMark_, errorRed(styler_));
    // A restyle gives the caption style back to whatever carries it.
    showHint();
}

}  // namespace quorvale
