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
#include "themes/color_arithmetic.h"
#include "themes/theme_color_service.h"
#include "ui/views/confirmation_dialog.h"
#include "ui/views/icon_loader.h"
#include "ui/views/qt_text.h"
#include "ui/views/settings_controls.h"
#include "ui/views/styler.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

constexpr double tileRadius = 6.0;
constexpr double activeDotSide = 5.0;

// The space colour with the window-stack icon in a readable colour and,
// while active, the accent dot at its top-trailing corner; while selected,
// the accent with a white check and no dot.
class SpaceTile final : public QWidget {
public:
    SpaceTile(Styler& styler, ThemeColorService& colors, QWidget* parent)
        : QWidget(parent), styler_(styler), colors_(colors) {
        // Room for the dot, which stands 2 px out at the top-trailing corner.
        setFixedSize(SpaceSettingsRowView::tileSide + 2, SpaceSettingsRowView::tileSide + 2);
        recoloured_ = colors_.spaceColor.subscribe([this](const Color&) { update(); });
    }
    void show(bool selected, bool active) {
        selected_ = selected;
        active_ = active;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF box(0, 2, SpaceSettingsRowView::tileSide, SpaceSettingsRowView::tileSide);
        const Color fill = *colors_.spaceColor;
        painter.setBrush(selected_ ? styler_.color(KitToken::accent) : toQColor(fill));
        painter.drawRoundedRect(box, tileRadius, tileRadius);
        if (selected_) {
            paintCheck(painter, box.adjusted(7, 7, -7, -7), Qt::white, 2.0);
            return;
        }
        const int side = 13;
        const QPixmap icon =
            IconLoader::tinted(IconLoader::icon("MacWindowStack"), QSize(side, side), toQColor(foregroundOnFill(fill)));
        painter.drawPixmap(QPointF(box.center().x() - side / 2.0, box.center().y() - side / 2.0), icon);
        if (active_) {
            painter.setBrush(styler_.color(KitToken::accent));
            painter.drawEllipse(QRectF(box.right() + 2 - activeDotSide, box.top() - 2, activeDotSide, activeDotSide));
        }
    }

private:
    Styler& styler_;
    ThemeColorService& colors_;
    bool selected_ = false;
    bool active_ = false;
    Subscription recoloured_;
};

}  // namespace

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

    tile_ = new SpaceTile(styler, colors, this);
    line->addWidget(tile_, 0, Qt::AlignVCenter);
    auto* text = new QWidget(this);
    auto* column = new QVBoxLayout(text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    name_ = plainLabel(QString(), text);
    counts_ = plainLabel(QString(), text);
    counts_->setFont(Styler::font(10, KitWeight::regular));
    column->addWidget(name_);
    column->addWidget(counts_);
    text->setMinimumWidth(150);
    line->addWidget(text, 1);

    if (row_->showsRecorder()) {
        recorder_ = new QuorvaleChordwell(recorders, row_->recorder(), this);
        recorder_->setFixedWidth(recorderWidth);
        line->addWidget(recorder_, 0, Qt::AlignVCenter);
    }
    activate_ = new PlayCircleButton(styler, [this] { row_->activate(); }, false, SpaceSettingsRow::activateHelp, this);
    activate_->setAccessibleName(QString::fromUtf8(SpaceSettingsRow::activateHelp));
    line->addWidget(activate_, 0, Qt::AlignVCenter);

    menuButton_ = new QToolButton(this);
    menuButton_->setAutoRaise(true);
    menuButton_->setFocusPolicy(Qt::NoFocus);
    menuButton_->setFixedSize(30, 30);
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menuButton_->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;}"
                                              "QToolButton::menu-indicator{image:none;width:0;}"));
    menuButton_->setAccessibleName(tr("More Actions"));
    auto* dots = new EllipsisMenuLabel(styler, menuButton_);
    dots->setAttribute(Qt::WA_TransparentForMouseEvents);
    menu_ = new QMenu(menuButton_);
    if (row_->showsMenu()) {
        edit_ = menu_->addAction(tr("Edit"));
        delete_ = new DestructiveMenuAction(styler, tr("Delete"), menu_);
        menu_->addAction(delete_);
        connect(edit_, &QAction::triggered, this, [this] { row_->edit(); });
        connect(delete_, &QAction::triggered, this, [this] { row_->requestDelete(); });
        menuButton_->setMenu(menu_);
    } else {
        // Keeps its place in the line, unseen and unusable.
        menuButton_->setEnabled(false);
        dots->hide();
    }
    line->addWidget(menuButton_, 0, Qt::AlignVCenter);

    SpaceManager& spaces = row_->parts().spaces;
    const auto redraw = [this](const auto&) { refresh(); };
    subscriptions_.push_back(spaces.subscribeStoredSpaces(redraw));
    subscriptions_.push_back(row_->parts().layouts.layouts.subscribe(redraw));
    if (WorkspaceService* workspaces = spaces.workspaceService()) {
        subscriptions_.push_back(workspaces->activeSpaceId.subscribe(redraw));
        subscriptions_.push_back(workspaces->workspaces.subscribe(redraw));
    }
    subscriptions_.push_back(row_->showingDeleteAlert.subscribe([this](bool) { showDeleteConfirmation(); }));
    subscriptions_.push_back(styler_.subscribeRestyle([this] { refresh(); }));
    refresh();
}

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

void SpaceSettingsRowView::refresh() {
    const WorkspaceSpace space = row_->space();
    const bool active = row_->isActive();
    setAccessibleName(qText(space.name));
    name_->setText(qText(space.name));
    name_->setFont(Styler::font(13, active ? KitWeight::bold : KitWeight::regular));
    const std::string counts = row_->countsText();
    counts_->setText(qText(counts));
    counts_->setVisible(!counts.empty());
    counts_->setStyleSheet(
        QStringLiteral("color:%1;").arg(Styler::cssColor(styler_.color(KitToken::textSecondary))));
    static_cast<SpaceTile*>(tile_)->show(selected_, active);
    activate_->setDisabled(active);
    update();
}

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
    click_.press(*this, *event, {recorder_, activate_, menuButton_});
    QWidget::mousePressEvent(event);
}

void SpaceSettingsRowView::mouseReleaseEvent(QMouseEvent* event) {
    if (click_.release(*this, *event, {recorder_, activate_, menuButton_}) && onClick_) onClick_();
}

void SpaceSettingsRowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintItemFrame(painter, styler_, QRectF(rect()), selected_);
}

}  // namespace quorvale
