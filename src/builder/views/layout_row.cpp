// The layout row, its icon tile, and the recorder, Apply and menu a row and a card share.
#include "builder/views/layout_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

#include "builder/layouts_settings_page.h"
#include "shortcuts/views/recorder_views.h"
#include "shortcuts/views/unavailable_shortcut_mark.h"
#include "themes/theme_color_service.h"
#include "ui/kit_banner.h"
#include "ui/kit_controls.h"
#include "ui/views/key_tag.h"
#include "ui/views/qt_text.h"
#include "ui/views/shown_text.h"
#include "ui/views/settings_controls.h"
#include "ui/views/styler.h"

namespace quorvale {

// Builds the recorder, Apply button and menu that a layout's row and card share, then the
// behaviour common to both, then the row itself. Each control captures the page by reference and
// the id by value, so the page must outlive the widgets, while the id passed in need not. What the
// user does goes to the page with that id, and the widgets don't change the layout themselves. The
// shared view starts with null control pointers which the derived constructor fills in; the mouse
// handlers and the shortcut mark then work on those.
QuorvaleChordwell* makeLayoutRecorder(const chordwell::ChordwellServices& recorders, LayoutsSettingsPage& page,
                                      const Uuid& id, QWidget* parent) {
    // The layout's own stored combination is no conflict.
    auto* recorder = new QuorvaleChordwell(
        recorders, ShortcutName::layout(id), ShortcutConflictQuery{.excludeLayoutId = id},
        [&page, id](const std::optional<Shortcut>& value) { page.shortcutChanged(id, value); }, parent);
    recorder->setSubject(page.layout(id).name);
    return recorder;
}

PlayCircleButton* makeLayoutApplyButton(Styler& styler, LayoutsSettingsPage& page, const Uuid& id, QWidget* parent) {
    auto* button = new PlayCircleButton(styler, [&page, id] { page.apply(id); }, false, "Apply", parent);
    button->setAccessibleName(QStringLiteral("Apply"));
    return button;
}

LayoutItemMenuButton::LayoutItemMenuButton(Styler& styler, LayoutsSettingsPage& page, const Uuid& id,
                                           QWidget* parent)
    : EllipsisMenuButton(styler, parent) {
    QMenu* menu = itemMenu();
    edit_ = menu->addAction(tr("Edit"));
    clone_ = menu->addAction(tr("Clone"));
    menu->addSeparator();
    delete_ = new DestructiveMenuAction(styler, tr("Delete"), menu);
    menu->addAction(delete_);
    connect(edit_, &QAction::triggered, this, [&page, id] { page.edit(id); });
    connect(clone_, &QAction::triggered, this, [&page, id] { page.clone(id); });
    // Goes through a request, unlike Edit and Clone, so that the deletion can still be cancelled.
    connect(delete_, &QAction::triggered, this, [&page, id] { page.requestDelete(id); });
}

LayoutItemView::LayoutItemView(Styler& styler, LayoutsSettingsPage& page, const Uuid& id, bool selected,
                               QWidget* parent)
    : QWidget(parent), styler_(styler), page_(page), id_(id), selected_(selected) {
    // The frame's colours come from the styler at paint time, so a repaint is enough after a
    // restyle.
    restyled_ = styler_.subscribeRestyle([this] { update(); });
    setAccessibleName(qText(page_.layout(id_).name));
}

LayoutItemView::~LayoutItemView() = default;

void LayoutItemView::setSelected(bool selected) {
    selected_ = selected;
    update();
}

void LayoutItemView::mousePressEvent(QMouseEvent* event) {
    // The press is noted together with the three controls, so that the release below can tell a
    // click on the item from one meant for a control.
    click_.press(*this, *event, {recorder_, apply_, menu_});
    QWidget::mousePressEvent(event);
}

void LayoutItemView::mouseReleaseEvent(QMouseEvent* event) {
    if (!click_.release(*this, *event, {recorder_, apply_, menu_})) return;
    // The modifiers come from the release event, and the selection changes through the page rather
    // than here; the item is marked when setSelected is called.
    performIfCommandHeld([this] { page_.toggleSelection(id_); }, heldModifierFlags(event->modifiers()));
}

void LayoutItemView::markShortcut() {
    // The mark is tied to name_, which must be set before this runs. A second call replaces the
    // earlier mark, as the pointer owns one at a time.
    shortcutMark_ = std::make_unique<UnavailableShortcutMark>(styler_, this, name_);
    shortcutMark_->show(page_.shortcutProblem(id_));
}

void LayoutItemView::paintFrame(QPainter& painter) const {
    paintItemFrame(painter, styler_, QRectF(rect()), selected_);
}

LayoutRowView::LayoutRowView(Styler& styler, ThemeColorService& colors, const chordwell::ChordwellServices& recorders,
                             LayoutsSettingsPage& page, const Uuid& id, bool selected, QWidget* parent)
    : LayoutItemView(styler, page, id, selected, parent) {
    const CustomLayoutTemplate layout = page.layout(id);
    styler.apply(this, KitStyle::row);
    auto* line = new QHBoxLayout(this);
    // The row style's padding is the widget's own.
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    tile_ = new ItemIconTile(styler, colors.layoutColor, "Layout", false, this);
    // The base constructor knows nothing of the tile, so the first state is handed over here;
    // later ones come through setSelected.
    tile_->setSelected(selected);
    line->addWidget(tile_, 0, Qt::AlignVCenter);

    auto* title = new QWidget(this);
    auto* titleLine = new QHBoxLayout(title);
    titleLine->setContentsMargins(0, 0, 0, 0);
    titleLine->setSpacing(4);
    name_ = new ElidedLabel(qText(layout.name), title);
    name_->setFont(Styler::font(13, KitWeight::medium));
    titleLine->addWidget(name_);
    // A layout tied to a space leaves badge_ null, so users of globalBadge() must check it.
    if (!layout.spaceId) {
        badge_ = new GlobalBadge(styler, false, 10, page.isOnNamedSpace(), title);
        titleLine->addWidget(badge_, 0, Qt::AlignVCenter);
    }
    // Takes the spare width of the title, which keeps the badge next to the name instead of at the
    // far end.
    titleLine->addStretch(1);
    // The title is the one stretching part of the line, so it gives way first in a narrow window;
    // this stops it at 120 before the recorder and buttons are crowded.
    title->setMinimumWidth(120);
    line->addWidget(title, 1);

    recorder_ = makeLayoutRecorder(recorders, page, id, this);
    recorder_->setFixedWidth(recorderWidth);
    line->addWidget(recorder_, 0, Qt::AlignVCenter);
    apply_ = makeLayoutApplyButton(styler, page, id, this);
    line->addWidget(apply_, 0, Qt::AlignVCenter);
    menu_ = new LayoutItemMenuButton(styler, page, id, this);
    line->addWidget(menu_, 0, Qt::AlignVCenter);
    markShortcut();
}

LayoutRowView::~LayoutRowView() = default;

// The tile holds a selected state of its own, so both must be told, or the frame and the tile
// would disagree.
void LayoutRowView::setSelected(bool selected) {
    LayoutItemView::setSelected(selected);
    tile_->setSelected(selected);
}

void LayoutRowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintFrame(painter);
}

}  // namespace quorvale
