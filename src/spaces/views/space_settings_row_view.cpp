// The space row's widgets, drawn from the styler and bound to the row's presenter.
#include "spaces/views/space_settings_row_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

#include "customlayouts/custom_layout_store.h"
#include "shortcuts/views/recorder_views.h"
#include "spaces/space_manager.h"
#include "themes/theme_color_service.h"
#include "ui/views/confirmation_dialog.h"
#include "ui/views/qt_text.h"
#include "shortcuts/views/unavailable_shortcut_mark.h"
#include "ui/views/shown_text.h"
#include "ui/views/settings_controls.h"
#include "ui/views/styler.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

// Shows one space as a row of widgets and passes its controls' actions to the row presenter.
// Changes flow back through subscriptions: layouts, workspaces, the active space and restyling all
// end in refresh(), which reads everything again from the presenter. Delete takes a longer path,
// where the menu only requests it, the presenter's flag opens a confirmation, and the answer
// returns to the presenter. Clicks outside the controls go to the callback given by the owner.
SpaceSettingsRowView::SpaceSettingsRowView(Styler& styler, ThemeColorService& colors,
                                           const chordwell::ChordwellServices& recorders,
                                           std::unique_ptr<SpaceSettingsRow> row, bool selected,
                                           std::function<void()> onClick, QWidget* parent)
    : QWidget(parent), styler_(styler), row_(std::move(row)), selected_(selected), onClick_(std::move(onClick)) {
    styler.apply(this, KitStyle::row);
    auto* line = new QHBoxLayout(this);
    // The row style's padding is the widget's own.
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);

    tile_ = new ItemIconTile(styler, colors.spaceColor, "MacWindowStack", true, this);
    line->addWidget(tile_, 0, Qt::AlignVCenter);
    auto* text = new QWidget(this);
    auto* column = new QVBoxLayout(text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    name_ = new ElidedLabel(text);
    counts_ = plainLabel(QString(), text);
    counts_->setFont(Styler::font(10, KitWeight::regular));
    column->addWidget(name_);
    column->addWidget(counts_);
    // The text column takes the leftover width through its stretch factor of 1, and this minimum
    // stops the fixed controls from squeezing it below 150.
    text->setMinimumWidth(150);
    line->addWidget(text, 1);
    shortcutMark_ = std::make_unique<UnavailableShortcutMark>(styler, this, name_);

    // Without a recorder `recorder_` stays null, so code that uses it has to allow for that, as
    // refresh() does.
    if (row_->showsRecorder()) {
        recorder_ = new QuorvaleChordwell(recorders, row_->recorder(), this);
        recorder_->setFixedWidth(recorderWidth);
        line->addWidget(recorder_, 0, Qt::AlignVCenter);
    }
    activate_ = new PlayCircleButton(styler, [this] { row_->activate(); }, false, SpaceSettingsRow::activateHelp, this);
    activate_->setAccessibleName(QString::fromUtf8(SpaceSettingsRow::activateHelp));
    line->addWidget(activate_, 0, Qt::AlignVCenter);

    // The button is made for every row, even one without a menu, so that the controls before it
    // line up from row to row. `edit_` and `delete_` stay null in that case.
    menuButton_ = new EllipsisMenuButton(styler, this);
    menu_ = menuButton_->itemMenu();
    if (row_->showsMenu()) {
        edit_ = menu_->addAction(tr("Edit"));
        delete_ = new DestructiveMenuAction(styler, tr("Delete"), menu_);
        menu_->addAction(delete_);
        connect(edit_, &QAction::triggered, this, [this] { row_->edit(); });
        connect(delete_, &QAction::triggered, this, [this] { row_->requestDelete(); });
    } else {
        menuButton_->holdPlaceOnly();
    }
    line->addWidget(menuButton_, 0, Qt::AlignVCenter);

    SpaceManager& spaces = row_->parts().spaces;
    const auto redraw = [this](const auto&) { refresh(); };
    subscriptions_.push_back(row_->parts().layouts.layouts.subscribe(redraw));
    // The manager may have no workspace service; the row then follows only the layouts, the delete
    // flag and restyling.
    if (WorkspaceService* workspaces = spaces.workspaceService()) {
        subscriptions_.push_back(workspaces->activeSpaceId.subscribe(redraw));
        subscriptions_.push_back(workspaces->workspaces.subscribe(redraw));
    }
    // The published bool is ignored because showDeleteConfirmation() reads the flag itself.
    subscriptions_.push_back(row_->showingDeleteAlert.subscribe([this](bool) { showDeleteConfirmation(); }));
    subscriptions_.push_back(styler_.subscribeRestyle([this] { refresh(); }));
    refresh();
}

// Subscriptions go first so that nothing published during the teardown can call into a
// half-destroyed row. The confirmation's callbacks use `row_`, so it is deleted while `row_` still
// exists; the QPointer gives null if the dialog has already gone, and deleting null does nothing.
SpaceSettingsRowView::~SpaceSettingsRowView() {
    subscriptions_.clear();
    delete deleteConfirmation_.data();
    // The recorder reports into the row, which goes with the members before ~QWidget runs.
    delete recorder_;
}

void SpaceSettingsRowView::setSelected(bool selected) {
    selected_ = selected;
    refresh();
}

// Takes no value from whoever calls it and reads the space afresh, so the same method serves every
// subscription, setSelected() and the page.
void SpaceSettingsRowView::refresh() {
    const WorkspaceSpace space = row_->space();
    const bool active = row_->isActive();
    setAccessibleName(qText(space.name));
    name_->setFullText(qText(space.name));
    setAccessibleName(qText(space.name));
    if (recorder_ != nullptr) recorder_->setSubject(space.name);
    name_->setFont(Styler::font(13, active ? KitWeight::bold : KitWeight::regular));
    const std::string counts = row_->countsText();
    counts_->setText(qText(counts));
    // A hidden label takes no room in the layout, so a space without counts shows its name alone,
    // centred against the tile.
    counts_->setVisible(!counts.empty());
    // The colour is written into the style sheet as fixed text and would keep the old theme's
    // value; this is why a restyle runs refresh().
    counts_->setStyleSheet(
        QStringLiteral("color:%1;").arg(Styler::cssColor(styler_.color(KitToken::textSecondary))));
    tile_->setSelected(selected_);
    tile_->setActive(active);
    activate_->setDisabled(active);
    if (row_->showsRecorder()) shortcutMark_->show(row_->shortcutProblem());
    // The frame is drawn in paintEvent() from `selected_`, which the child widgets' setters do not
    // repaint.
    update();
}

// Brings the dialog in line with the presenter's flag: false withdraws it, true opens it. If true
// is published again while a dialog is open, that dialog is kept, so two never stack up.
void SpaceSettingsRowView::showDeleteConfirmation() {
    if (!*row_->showingDeleteAlert) {
        withdrawConfirmation(deleteConfirmation_);
        return;
    }
    if (deleteConfirmation_ != nullptr) return;
    openConfirmation(
        styler_, this, QString::fromUtf8(SpaceSettingsRow::deleteTitle), qText(row_->deleteMessage()), tr("Delete"),
        [this] { row_->confirmDelete(); }, [this] { row_->cancelDelete(); }, deleteConfirmation_);
}

void SpaceSettingsRowView::mousePressEvent(QMouseEvent* event) {
    // Press and release are given the same list of controls, in which `recorder_` is null for a
    // row without one. `click_` carries the press over to the release, which decides whether the
    // two made a click.
    click_.press(*this, *event, {recorder_, activate_, menuButton_});
    QWidget::mousePressEvent(event);
}

void SpaceSettingsRowView::mouseReleaseEvent(QMouseEvent* event) {
    // release() stands before the test of `onClick_` so that it runs for every release, even when
    // there is no callback to call.
    if (click_.release(*this, *event, {recorder_, activate_, menuButton_}) && onClick_) onClick_();
}

void SpaceSettingsRowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintItemFrame(painter, styler_, QRectF(rect()), selected_);
}

}  // namespace quorvale
