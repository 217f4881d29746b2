// The layout card and its selection mark.
#include "builder/views/layout_card.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "builder/layouts_settings_page.h"
#include "builder/views/layout_preview.h"
#include "shortcuts/views/recorder_views.h"
#include "ui/views/key_tag.h"
#include "ui/views/qt_text.h"
#include "ui/views/shown_text.h"
#include "ui/views/settings_controls.h"
#include "ui/views/settings_footers.h"
#include "ui/views/styler.h"

namespace quorvale {

namespace {

// Builds a card for one layout: a preview with marks laid over it, the name, and a row of
// controls. The constructor reads the layout from the page for the preview, the name and the
// badge, while the recorder, apply button and menu get the page and the id to work with. Later
// selection changes come through setSelected, which informs the base class and shows or hides the
// mark.
constexpr int markSide = 20;
constexpr int cornerInset = 6;

// The accent check on a white disc, at the preview's top-right corner.
class SelectionMark final : public QWidget {
public:
    SelectionMark(Styler& styler, QWidget* parent) : QWidget(parent), styler_(styler) {
        setFixedSize(markSide, markSide);
        // Lets clicks on the mark go to the widget beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // A repaint is enough, because paintEvent asks the styler for the accent each time.
        restyled_ = styler_.subscribeRestyle([this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The filled check circle, its check standing on the white disc.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        // The box is 18 by 18, the 20 pixel square less 1 on each side, which leaves room for the
        // smoothed edge. The check is painted after the disc so that it lies on top.
        painter.setPen(Qt::NoPen);
        painter.setBrush(styler_.color(KitToken::accent));
        painter.drawEllipse(box);
        paintCheck(painter, box, Qt::white, 2.2);
    }

private:
    Styler& styler_;
    Subscription restyled_;
};

}  // namespace

LayoutCardView::LayoutCardView(Styler& styler, ThemeColorService& colors,
                               const chordwell::ChordwellServices& recorders, LayoutsSettingsPage& page,
                               const Uuid& id, bool selected, QWidget* parent)
    : LayoutItemView(styler, page, id, selected, parent) {
    const CustomLayoutTemplate layout = page.layout(id);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    preview_ = new LayoutRectPreview(styler, colors, layout.panes, this);
    preview_->setFixedHeight(previewHeight);
    preview_->setAccessibleName(QStringLiteral("Preview of ") + qText(layout.name));
    // The grid belongs to the preview itself, so the badge and the mark float over the drawing and
    // take no space in the card's column.
    auto* marks = new QGridLayout(preview_);
    marks->setContentsMargins(cornerInset, cornerInset, cornerInset, cornerInset);
    // A layout without a space gets the badge; for the others no badge is made.
    if (!layout.spaceId) {
        badge_ = new GlobalBadge(styler, false, 10, page.isOnNamedSpace(), preview_);
        marks->addWidget(badge_, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    }
    // Made even when the card is not selected, so setSelected can use mark_ without a null check.
    mark_ = new SelectionMark(styler, preview_);
    marks->addWidget(mark_, 0, 1, Qt::AlignRight | Qt::AlignTop);
    // The empty second row takes the spare height and holds the marks at the top.
    marks->setRowStretch(1, 1);
    mark_->setVisible(selected);
    column->addWidget(preview_);

    name_ = new ElidedLabel(qText(layout.name), this);
    name_->setFont(Styler::font(13, KitWeight::medium));
    column->addWidget(name_);
    column->addWidget(makeDivider(this));

    auto* controls = new QHBoxLayout;
    controls->setSpacing(6);
    recorder_ = makeLayoutRecorder(recorders, page, id, this);
    controls->addWidget(recorder_, 0, Qt::AlignVCenter);
    // Keeps the recorder at the left and pushes the apply button and the menu to the right.
    controls->addStretch(1);
    apply_ = makeLayoutApplyButton(styler, page, id, this);
    controls->addWidget(apply_, 0, Qt::AlignVCenter);
    menu_ = new LayoutItemMenuButton(styler, page, id, this);
    controls->addWidget(menu_, 0, Qt::AlignVCenter);
    column->addLayout(controls);
    markShortcut();
}

LayoutCardView::~LayoutCardView() = default;

void LayoutCardView::setSelected(bool selected) {
    LayoutItemView::setSelected(selected);
    mark_->setVisible(selected);
}

// Qt paints a widget before its children, so the frame lies beneath the preview, name and
// controls.
void LayoutCardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintFrame(painter);
}

}  // namespace quorvale
