// The workspace card, its scaled preview area and its selection mark.
#include "manager/views/workspace_settings_card_view.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "shortcuts/views/recorder_views.h"
#include "themes/theme_color_service.h"
#include "ui/views/key_tag.h"
#include "ui/views/qt_text.h"
#include "ui/views/shown_text.h"
#include "ui/views/settings_footers.h"
#include "ui/views/styler.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

// Shows one workspace as a card that can be selected, renamed and restored, with its preview
// scaled to fit. The card owns the item, which holds the state; the constructor builds the widgets
// once, binds them to the item and then fills them. From then on subscriptions call refresh(),
// which rereads the item, or showEditing(), which swaps the name label and the name field. The
// recorder and the field must be deleted before the item.
constexpr int cardMarkSide = 20;
constexpr int cardCornerInset = 6;

// The accent disc with the check in the colour readable on the accent.
class CardSelectionMark final : public QWidget {
public:
    CardSelectionMark(Styler& styler, Published<Color>& checkColor, QWidget* parent)
        : QWidget(parent), styler_(styler), checkColor_(checkColor) {
        setFixedSize(cardMarkSide, cardMarkSide);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        restyled_ = styler_.subscribeRestyle([this] { update(); });
        recoloured_ = checkColor_.subscribe([this](const Color&) { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 20-pixel side less 1 all round leaves a disc of 18, and 5 more all round leaves the
        // check an 8 × 8 box.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(styler_.color(KitToken::accent));
        painter.drawEllipse(box);
        paintCheck(painter, box.adjusted(5, 5, -5, -5), toQColor(*checkColor_), 1.8);
    }

private:
    Styler& styler_;
    Published<Color>& checkColor_;
    Subscription restyled_;
    Subscription recoloured_;
};

// The preview area: the window colour, rounded by 4, a thin card border;
// the preview built at its own size and scaled uniformly about its centre to
// fit; the badge and the mark over its top corners.
class CardPreviewArea final : public QWidget {
public:
    CardPreviewArea(Styler& styler, QWidget* parent) : QWidget(parent), styler_(styler) {
        restyled_ = styler_.subscribeRestyle([this] { update(); });
    }
    // The card's constructor fills these in. One left null is skipped by place(): host and proxy
    // without a preview factory, topLeft without a badge.
    QGraphicsView* host = nullptr;
    QGraphicsProxyWidget* proxy = nullptr;
    QWidget* topLeft = nullptr;
    QWidget* topRight = nullptr;

    // Fits the preview and pins the corner widgets, on each resize and from refresh(). The smaller
    // ratio wins, so that nothing is cut: an area of 240 × 120 has a host of 238 × 118, and a 500
    // × 220 preview gets min(0.476, 0.536) = 0.476, about 238 × 105.
    void place() {
        if (host != nullptr) {
            host->setGeometry(rect().adjusted(1, 1, -1, -1));
            if (proxy != nullptr) {
                const QSizeF built = proxy->size();
                // The lower bound of 1 keeps an empty preview from dividing by zero.
                const double scale = std::min(host->width() / std::max(1.0, built.width()),
                                              host->height() / std::max(1.0, built.height()));
                // scale() multiplies into the current transform, so without the reset the factors
                // of successive calls would compound.
                host->resetTransform();
                host->scale(scale, scale);
                host->centerOn(proxy);
            }
        }
        if (topLeft != nullptr) {
            topLeft->adjustSize();
            topLeft->move(cardCornerInset, cardCornerInset);
            topLeft->raise();
        }
        if (topRight != nullptr) {
            topRight->move(width() - cardCornerInset - topRight->width(), cardCornerInset);
            topRight->raise();
        }
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(styler_.color(KitToken::borderCard), 1));
        painter.setBrush(styler_.color(KitToken::backgroundWindow));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }

private:
    Styler& styler_;
    Subscription restyled_;
};

}  // namespace

WorkspaceSettingsCardView::WorkspaceSettingsCardView(const WorkspaceItemViewServices& services,
                                                     std::unique_ptr<WorkspaceSettingsItem> item,
                                                     const WorkspacePreviewFactory& makePreview, bool selected,
                                                     std::function<void()> onSelect, QWidget* parent)
    : QWidget(parent),
      styler_(services.styler),
      item_(std::move(item)),
      selected_(selected),
      onSelect_(std::move(onSelect)) {
    // The parameter has been moved from, so the item is reached through item_. The callbacks below
    // keep this reference: item_ must hold the same object for the card's whole life.
    WorkspaceSettingsItem& item_ref = *item_;
    const Workspace workspace = item_ref.workspace();
    // A click on the card takes the focus, so that an open name field loses it.
    setFocusPolicy(Qt::ClickFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    auto* area = new CardPreviewArea(styler_, this);
    previewArea_ = area;
    area->setFixedHeight(previewAreaHeight);
    area->setAccessibleName(QStringLiteral("Preview of ") + qText(workspace.name));
    if (makePreview) {
        // A view does not own its scene, so the area is made the parent of both.
        auto* scene = new QGraphicsScene(area);
        area->host = new QGraphicsView(scene, area);
        area->host->setFrameShape(QFrame::NoFrame);
        area->host->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->host->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->host->setRenderHint(QPainter::Antialiasing);
        area->host->setRenderHint(QPainter::SmoothPixmapTransform);
        // With the view and its viewport unfilled, the area's own background shows around the
        // scaled preview.
        area->host->setStyleSheet(QStringLiteral("background: transparent;"));
        area->host->viewport()->setAutoFillBackground(false);
        area->host->setFocusPolicy(Qt::NoFocus);
        // A look, not a control: clicks go to the card.
        area->host->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A widget must have no parent to be embedded in a scene, hence the null; the proxy then
        // owns it. The factory must return a widget, not null. It is called once, for the
        // workspace as it is now: refresh() rescales the preview but does not build it again.
        preview_ = makePreview(workspace, nullptr);
        preview_->setAttribute(Qt::WA_TranslucentBackground);
        area->proxy = scene->addWidget(preview_);
        scene->setSceneRect(area->proxy->boundingRect());
    }
    if (item_ref.isGlobal()) {
        badge_ = new GlobalBadge(styler_, false, 10, item_ref.isOnNamedSpace(), area);
        area->topLeft = badge_;
    }
    mark_ = new CardSelectionMark(styler_, services.colors.accentForeground, area);
    area->topRight = mark_;
    column->addWidget(area);

    auto* nameBlock = new QVBoxLayout;
    nameBlock->setSpacing(2);
    name_ = new ElidedLabel(this);
    name_->setFont(Styler::font(13, KitWeight::medium));
    name_->installEventFilter(this);
    nameBlock->addWidget(name_);
    field_ = new QLineEdit(this);
    // Sends typing, Return, Escape and the loss of focus to the item, and adds to subscriptions_
    // the one that writes the item's edited name back into the field.
    workspace_item_views::bindNameField(field_, item_ref, subscriptions_);
    nameBlock->addWidget(field_);
    renameError_ = plainLabel(QString(), this);
    renameError_->setWordWrap(true);
    renameError_->setFont(Styler::font(10, KitWeight::regular));
    nameBlock->addWidget(renameError_);
    summary_ = plainLabel(QString(), this);
    summary_->setFont(Styler::font(10, KitWeight::regular));
    nameBlock->addWidget(summary_);
    notice_ = plainLabel(QString(), this);
    notice_->setWordWrap(true);
    notice_->setFont(Styler::font(10, KitWeight::regular));
    nameBlock->addWidget(notice_);
    column->addLayout(nameBlock);
    column->addWidget(makeDivider(this));

    auto* controls = new QHBoxLayout;
    controls->setSpacing(6);
    if (item_ref.showsRecorder()) {
        recorder_ = new QuorvaleChordwell(services.recorders, item_ref.recorder(), this);
        controls->addWidget(recorder_, 0, Qt::AlignVCenter);
    }
    controls->addStretch(1);
    restore_ = new PlayCircleButton(
        styler_, [&item_ref] { item_ref.restore(); }, false, WorkspaceSettingsItem::restoreHelp, this);
    restore_->setAccessibleName(QString::fromUtf8(WorkspaceSettingsItem::restoreHelp));
    controls->addWidget(restore_, 0, Qt::AlignVCenter);
    menu_ = new WorkspaceItemMenuButton(styler_, item_ref, this);
    controls->addWidget(menu_, 0, Qt::AlignVCenter);
    column->addLayout(controls);

    // Comes after all the widgets, since the callbacks use them. Changes of the workspaces, the
    // active space, the notice, the rename error or the theme lead to refresh(), a change of
    // isEditing to showEditing(); the delete question opens and closes with the item's flag.
    workspace_item_views::follow(
        styler_, this, item_ref, deleteConfirmation_, [this] { refresh(); }, [this] { showEditing(); },
        subscriptions_);
    refresh();
    showEditing();
}

// Subscriptions go first, so that no change reaches the callbacks while the widgets are deleted.
// The dialog is held by a QPointer, which is null once the box has gone, and deleting null does
// nothing.
WorkspaceSettingsCardView::~WorkspaceSettingsCardView() {
    subscriptions_.clear();
    delete deleteConfirmation_.data();
    // The recorder and the field report into the item, which goes with the
    // members before ~QWidget runs.
    delete recorder_;
    delete field_;
}

void WorkspaceSettingsCardView::setSelected(bool selected) {
    selected_ = selected;
    refresh();
}

void WorkspaceSettingsCardView::refresh() {
    const Workspace workspace = item_->workspace();
    setAccessibleName(qText(workspace.name));
    if (recorder_ != nullptr) recorder_->setSubject(workspace.name);
    name_->setFullText(qText(workspace.name));
    setTextColor(name_, styler_.color(KitToken::textPrimary));
    // Shown only for a global workspace, and only while a named space is active.
    if (badge_ != nullptr) badge_->setOnNamedSpace(item_->isGlobal() && item_->isOnNamedSpace());
    const std::string summary = item_->summaryText();
    summary_->setText(qText(summary));
    summary_->setVisible(!summary.empty());
    setTextColor(summary_, styler_.color(KitToken::textSecondary));
    // The item's own notice takes precedence; a shortcut problem shows only without one.
    workspace_item_views::showWarningLine(styler_, notice_, item_->notice->has_value() ? *item_->notice
                                                                                    : item_->shortcutProblem());
    workspace_item_views::showWarningLine(styler_, renameError_, *item_->renameError);
    mark_->setVisible(selected_);
    restore_->setDisabled(!item_->canRestore());
    // previewArea_ is only ever set to a CardPreviewArea, so the cast holds. Placing follows the
    // badge update above, after which the badge may need a different size.
    static_cast<CardPreviewArea*>(previewArea_)->place();
    update();
}

// Takes the focus only while the card is visible. During construction it is not yet shown, so a
// rename already under way opens the field without the focus.
void WorkspaceSettingsCardView::showEditing() {
    const bool editing = *item_->isEditing;
    name_->setVisible(!editing);
    field_->setVisible(editing);
    if (!editing) renameError_->setVisible(false);
    if (recorder_ != nullptr) recorder_->setEnabled(!editing);
    // A card the page has put away (it goes on the next turn) leaves the
    // focus to the one built in its place.
    if (editing && isVisible() && !field_->hasFocus()) field_->setFocus(Qt::OtherFocusReason);
}

// The constructor installs this filter on the name label alone. Returning true ends the double
// click there, so the card does not see it.
bool WorkspaceSettingsCardView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == name_ && event->type() == QEvent::MouseButtonDblClick) {
        item_->beginRename();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The controls are passed so that a press on one is not taken as a click on the card; recorder_
// may be null among them. Moving the focus to the card gives the field a FocusOut, which its
// filter passes to the item as nameFieldLostFocus().
void WorkspaceSettingsCardView::mousePressEvent(QMouseEvent* event) {
    click_.press(*this, *event, {recorder_, restore_, menu_, field_});
    // A click elsewhere on the card takes the focus from the name field.
    if (field_->hasFocus()) setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void WorkspaceSettingsCardView::mouseReleaseEvent(QMouseEvent* event) {
    if (!click_.release(*this, *event, {recorder_, restore_, menu_, field_})) return;
    if (!onSelect_) {
        // Without an action of its own the card lets the click go on to its parent.
        event->ignore();
        return;
    }
    performIfCommandHeld(onSelect_, heldModifierFlags(event->modifiers()));
}

// Draws only the frame, under the child widgets; update() in refresh() brings a change of
// selection or theme here.
void WorkspaceSettingsCardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintItemFrame(painter, styler_, QRectF(rect()), selected_);
}

}  // namespace quorvale
