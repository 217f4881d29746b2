// The builder window's sections, drawn from the styler and bound to the form.
#include "builder/views/layout_builder_window.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <utility>

#include "builder/views/layout_builder_canvas_view.h"
#include "shortcuts/views/name_recorder_section.h"
#include "shortcuts/views/recorder_views.h"
#include "spaces/space_manager.h"
#include "ui/kit_banner.h"
#include "ui/views/icon_loader.h"
#include "ui/views/key_tag.h"
#include "ui/views/kit_banner_view.h"
#include "ui/views/kit_group_box.h"
#include "ui/views/qt_text.h"
#include "ui/views/form_window.h"
#include "ui/views/settings_controls.h"
#include "ui/views/settings_footers.h"
#include "ui/views/styler.h"
#include "ui/views/window_dismissal.h"

namespace quorvale {

namespace {

// Builds the window's widgets in the constructor, ties them to the shared form, and lets
// subscriptions keep them current. A choice made by the user goes into the form, through a signal
// handler or through a control that was handed the form's own field. The form's published values
// then call the small refresh methods, which read the form again and set the widgets. Those
// methods use the widgets through member pointers, so the building comes first and one round of
// refreshing ends construction.
constexpr int sectionSpacing = 15;
constexpr int sidePadding = 20;
constexpr int edgePadding = 10;
constexpr int blockSpacing = 4;
constexpr int iconSize = 12;

constexpr const char* spaceCaption = "Choose which space this layout belongs to.";
constexpr const char* tipTitle = "Building your layout";
constexpr const char* tipMove = "Drag a pane to move, drag corners to resize";
// Ctrl-drag duplicates: Alt-drag moves windows under most X11 window managers.
constexpr const char* tipDuplicateKey = "Ctrl";
constexpr const char* tipDuplicate = "Drag to duplicate \u00B7 panes fill in order, use arrows to set priority";


}  // namespace

// The parameter form is empty once form_ has taken it, so the rest of the constructor reads form_.
// dismissal_ gets its scheduler through form_ and relies on being declared after it in the class,
// because members are initialised in declaration order.
LayoutBuilderWindow::LayoutBuilderWindow(Styler& styler, ThemeColorService& colors,
                                         std::shared_ptr<LayoutBuilderForm> form,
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
    auto* columns = new QHBoxLayout;
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    // The stretch of 1 gives the columns the height that the footer does not need.
    outer->addLayout(columns, 1);

    // Built in the order Tab walks: name, recorder, space, switch, the
    // tip's close button, the canvas's panes, Add Pane, then the footer's
    // buttons.
    columns->addWidget(buildLeftColumn(recorders));
    columnDivider_ = new QFrame(this);
    columnDivider_->setFixedWidth(1);
    columns->addWidget(columnDivider_);
    auto* right = new QWidget(this);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(sidePadding, edgePadding, sidePadding, edgePadding);
    rightColumn->setSpacing(sectionSpacing);
    rightColumn->addWidget(makeSectionTitle(styler_, tr("Layout Builder"), right));
    rightColumn->addWidget(buildUsageTip(right));
    // The canvas works on the form's own pane list. A pane duplicated or removed there changes
    // that list, and the subscription to panes below then refreshes the count and Add Pane, with
    // no signal from the canvas.
    canvas_ = new LayoutBuilderCanvasView(styler_, colors, form_->panes, right);
    canvas_->setMinimumHeight(minimumCanvasHeight);
    canvas_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    rightColumn->addWidget(canvas_, 1);
    auto* bottom = new QHBoxLayout;
    addPane_ = new QPushButton(tr("Add Pane"), right);
    addPane_->setAccessibleName(addPane_->text());
    // Tab reaches it; a click leaves the focus in the name field, where
    // Return saves.
    addPane_->setFocusPolicy(Qt::TabFocus);
    bottom->addWidget(addPane_);
    bottom->addStretch(1);
    // Starts empty; showPanes fills it at the end of construction and again when the list changes.
    paneCount_ = plainLabel({}, right);
    styler_.apply(paneCount_, KitStyle::caption);
    bottom->addWidget(paneCount_);
    rightColumn->addLayout(bottom);
    columns->addWidget(right, 1);

    // The footer takes a disabled flag while the form answers whether the name is valid, hence the
    // negation. This value is just the starting state; the subscription to name below keeps it up
    // to date.
    footer_ = new ModalFooter(
        styler_, form_->saveTitle(), !form_->isNameValid(), [this] { form_->cancel(); },
        [this] { form_->saveLayout(); }, this);
    outer->addWidget(footer_);

    connect(addPane_, &QPushButton::clicked, this, [this] { form_->addPane(); });
    // Cancel and save are calls on the form, and the closing of the window comes back from it
    // through this callback.
    form_->setDismiss([this] { dismissal_->dismissWindow(this, {}); });

    subscriptions_.push_back(
        form_->name.subscribe([this](const std::string&) { footer_->setSaveDisabled(!form_->isNameValid()); }));
    subscriptions_.push_back(form_->panes.subscribe([this](const BuilderPanes&) { showPanes(); }));
    subscriptions_.push_back(form_->selectedSpaceId.subscribe([this](const auto&) { showSelectedSpace(); }));
    // A change to the stored spaces can alter the picker's entries, so it refills the whole list,
    // whereas a new selectedSpaceId just moves the current entry.
    subscriptions_.push_back(form_->parts().spaces.subscribeStoredSpaces([this](const auto&) { fillSpacePicker(); }));
    subscriptions_.push_back(styler_.subscribeRestyle([this] { restyle(); }));

    // Qt moves the second widget to directly after the first, so the pairs run front to back:
    // recorder to picker, then picker to switch. In the opposite order the later call could pull
    // the picker away from the switch.
    setTabOrder(recorder_->recorder(), spacePicker_);
    setTabOrder(spacePicker_, applyRow_->toggle());

    // Shows the form's present state. restyle needs the tip labels, the divider and Add Pane, so
    // it has to follow the building of both columns.
    fillSpacePicker();
    showPanes();
    restyle();
}

LayoutBuilderWindow::~LayoutBuilderWindow() {
    // The callbacks go first because they reach the footer, the picker and the labels through raw
    // pointers. The children are deleted here because the QWidget destructor would do it only
    // after the members, form_ among them, had been released.
    subscriptions_.clear();
    // The canvas, the switch and the opening section hold references into the form.
    deleteFormChildren(*this);
}

QLabel* LayoutBuilderWindow::hintLabel() const { return information_->hintLabel(); }

QPushButton* LayoutBuilderWindow::cancelButton() const { return footer_->cancelButton(); }

QPushButton* LayoutBuilderWindow::saveButton() const { return footer_->saveButton(); }

void LayoutBuilderWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time it comes on screen, not when its window is restored.
    if (!event->spontaneous()) form_->cameOnScreen();
}

QWidget* LayoutBuilderWindow::buildLeftColumn(const chordwell::ChordwellServices& recorders) {
    auto* left = new QWidget(this);
    left->setFixedWidth(leftColumnWidth);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildInformationSection(left, recorders));
    // Takes the spare height, which keeps the information section at the top and Apply Settings at
    // the bottom.
    column->addStretch(1);
    column->addWidget(buildApplySection(left));
    return left;
}

QWidget* LayoutBuilderWindow::buildInformationSection(QWidget* parent,
                                                      const chordwell::ChordwellServices& recorders) {
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(sidePadding, edgePadding, sidePadding, 0);
    column->setSpacing(0);
    // Its error line runs the column's whole width.
    information_ = new NameRecorderSection(styler_, tr("Layout Information"), tr("Layout name"), recorders,
                                           form_->nameRecorderFields(), std::nullopt, section);
    nameField_ = information_->nameField();
    recorder_ = information_->recorder();
    spacePicker_ = information_->addSpaceBlock(tr(spaceCaption));
    // Qt emits activated for a user's choice and not for setCurrentIndex, so the refresh methods
    // do not come back through here. The index is a position in spaceItems, the order in which
    // fillSpacePicker adds the names. The items are read afresh, and an index outside them is
    // ignored: with three items, 2 is accepted and 3 is not.
    connect(spacePicker_, &QComboBox::activated, this, [this](int index) {
        const std::vector<BuilderSpaceItem> items = form_->spaceItems();
        if (index >= 0 && static_cast<std::size_t>(index) < items.size()) form_->selectedSpaceId.set(items[index].id);
    });
    column->addWidget(information_);
    return section;
}

QWidget* LayoutBuilderWindow::buildApplySection(QWidget* parent) {
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(sidePadding, 0, sidePadding, edgePadding);
    column->setSpacing(sectionSpacing);
    column->addWidget(makeSectionTitle(styler_, tr("Apply Settings"), section));
    auto* box = new KitGroupBox(styler_, section);
    // The row is given the form's applyToAllDisplays itself, so this class needs neither a
    // connection nor a subscription for it.
    applyRow_ = new ToggleRow(styler_, "Apply to all displays", "Repeat this layout across every connected display.",
                              form_->applyToAllDisplays, false, box);
    styler_.apply(applyRow_, KitStyle::row);
    box->column()->addWidget(applyRow_);
    column->addWidget(box);
    return section;
}

QWidget* LayoutBuilderWindow::buildUsageTip(QWidget* parent) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(blockSpacing);
    tipTitle_ = plainLabel(tr(tipTitle), content);
    tipTitle_->setFont(Styler::font(11, kit::mediumWeight));
    column->addWidget(tipTitle_);
    auto* move = plainLabel(tr(tipMove), content);
    // The lines are collected so that restyle can set their font and colour; neither is set here.
    tipLines_.push_back(move);
    column->addWidget(move);
    auto* duplicateRow = new QHBoxLayout;
    duplicateRow->setSpacing(blockSpacing);
    duplicateRow->addWidget(new KeyTag(styler_, tipDuplicateKey, content));
    auto* duplicate = plainLabel(tr(tipDuplicate), content);
    tipLines_.push_back(duplicate);
    duplicateRow->addWidget(duplicate);
    duplicateRow->addStretch(1);
    column->addLayout(duplicateRow);
    usageTip_ = new KitBanner(styler_, form_->parts().defaults, BannerStyle::tip, bannerKeys::layoutBuilderUsage,
                              content, parent);
    return usageTip_;
}

// Clearing the box and adding the first name both move the current entry, so showSelectedSpace has
// to follow and restore the form's choice. The names must keep the order of spaceItems, since the
// picker's handler turns an index back into an id by position.
void LayoutBuilderWindow::fillSpacePicker() {
    const QSignalBlocker quiet(spacePicker_);
    spacePicker_->clear();
    for (const BuilderSpaceItem& item : form_->spaceItems()) spacePicker_->addItem(qText(item.name));
    showSelectedSpace();
}

void LayoutBuilderWindow::showSelectedSpace() {
    const std::vector<BuilderSpaceItem> items = form_->spaceItems();
    // Stays at -1 when no item has the selected id, and Qt then shows the box with nothing chosen;
    // the form's value is left as it is. With ids A, B and C and B selected, the index becomes 1.
    // If an id occurred twice, the later item would win, as the loop runs to the end.
    int index = -1;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].id == *form_->selectedSpaceId) index = static_cast<int>(i);
    }
    // When called from fillSpacePicker the signals are blocked already. QSignalBlocker restores
    // the state it found, so they stay blocked until the outer one ends.
    const QSignalBlocker quiet(spacePicker_);
    spacePicker_->setCurrentIndex(index);
}

void LayoutBuilderWindow::showPanes() {
    paneCount_->setText(qText(form_->paneCountText()));
    addPane_->setEnabled(form_->canAddPane());
}

void LayoutBuilderWindow::restyle() {
    // The tip's lines stay on one line each, unlike captions.
    setTextColor(tipTitle_, styler_.color(KitToken::textPrimary));
    for (QLabel* line : tipLines_) {
        line->setFont(Styler::font(11, kit::regularWeight));
        setTextColor(line, styler_.color(KitToken::textSecondary));
    }
    // The colour is written into the style sheet as text, so a new theme needs a new string.
    columnDivider_->setStyleSheet("background-color: " + Styler::cssColor(styler_.color(KitToken::borderCard)) +
                                  "; border: none;");
    // The tint is part of the finished icon, so it is made again from the plain one on each
    // restyle.
    addPane_->setIcon(IconLoader::tinted(IconLoader::icon("Plus"), QSize(iconSize, iconSize),
                                         styler_.color(KitToken::textPrimary)));
}

}  // namespace quorvale
