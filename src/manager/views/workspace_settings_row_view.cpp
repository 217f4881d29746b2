// The workspace row's widgets and the pieces a row and a card share, drawn from the styler and bound to the item's presenter.
#include "manager/views/workspace_settings_row_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "shortcuts/views/recorder_views.h"
#include "themes/theme_color_service.h"
#include "ui/kit_banner.h"
#include "ui/views/application_icons.h"
#include "ui/views/confirmation_dialog.h"
#include "ui/views/key_tag.h"
#include "ui/views/limited_text_fields.h"
#include "ui/views/qt_text.h"
#include "ui/views/shown_text.h"
#include "ui/views/styler.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

constexpr int rowIconSide = 20;
constexpr double rowIconRadius = 5.0;
constexpr int rowDotSide = 5;

// The status dot at the tile's top-trailing corner, in the badge's colour.
class RowStatusDot final : public QWidget {
public:
    explicit RowStatusDot(QWidget* parent) : QWidget(parent) {
        setFixedSize(rowDotSide, rowDotSide);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setColor(const QColor& color) {
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor color_;
};

// Return, Escape and the loss of focus of a name field, for its item.
class RowNameFieldKeys final : public QObject {
public:
    RowNameFieldKeys(WorkspaceSettingsItem& item, QObject* parent) : QObject(parent), item_(item) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Claimed before anything of the window's takes them: Escape would
        // close the settings window and Return could press a default button,
        // where here they cancel and save the rename.
        if (event->type() == QEvent::ShortcutOverride && isRenameKey(static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            item_.cancelRename();
            return true;
        }
        // The field's own context menu takes the focus for a moment only. A
        // field hidden or taken away with its item (the page built it again)
        // loses it without the user going elsewhere: the rename, which the
        // page keeps, goes on in the item built in its place.
        if (event->type() == QEvent::FocusOut &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason &&
            static_cast<QWidget*>(watched)->isVisible()) {
            item_.nameFieldLostFocus();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static bool isRenameKey(const QKeyEvent* key) {
        return key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    }

    WorkspaceSettingsItem& item_;
};

QPixmap roundedIcon(const QIcon& icon, int side, double radius, qreal scale) {
    QPixmap source = icon.pixmap(QSize(side, side), scale);
    QPixmap clipped(QSize(side, side) * scale);
    clipped.setDevicePixelRatio(scale);
    clipped.fill(Qt::transparent);
    QPainter painter(&clipped);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, side, side), radius, radius);
    painter.setClipPath(path);
    // Fitted in its aspect ratio, centred.
    const QSizeF drawn = QSizeF(source.size() / source.devicePixelRatio()).scaled(side, side, Qt::KeepAspectRatio);
    painter.drawPixmap(QRectF(QPointF((side - drawn.width()) / 2, (side - drawn.height()) / 2), drawn), source,
                       QRectF(source.rect()));
    return clipped;
}

}  // namespace

WorkspaceIconStripView::WorkspaceIconStripView(Styler& styler, ApplicationIcons& icons, QWidget* parent)
    : QWidget(parent), styler_(styler), icons_(icons) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(8, 0, 8, 0);
    line->setSpacing(3);
    for (std::size_t i = 0; i < WorkspaceIconStrip::maxShown; ++i) {
        auto* label = new QLabel(this);
        label->setFixedSize(rowIconSide, rowIconSide);
        line->addWidget(label, 0, Qt::AlignVCenter);
        iconLabels_.push_back(label);
    }
    rest_ = plainLabel(QString(), this);
    rest_->setFont(Styler::font(10, KitWeight::medium));
    line->addWidget(rest_, 0, Qt::AlignVCenter);
}

void WorkspaceIconStripView::show(const WorkspaceSettingsItem& item) {
    const WorkspaceIconStrip strip = item.iconStrip();
    for (std::size_t i = 0; i < iconLabels_.size(); ++i) {
        QLabel* label = iconLabels_[i];
        const bool used = i < strip.shown.size();
        label->setVisible(used);
        if (!used) continue;
        const std::string& app = strip.shown[i];
        label->setPixmap(roundedIcon(icons_.iconOrGeneric(app), rowIconSide, rowIconRadius, devicePixelRatioF()));
        const QString name = qText(item.applicationName(app));
        label->setToolTip(name);
        label->setAccessibleName(name);
    }
    rest_->setText(qText(strip.restText()));
    rest_->setVisible(strip.rest > 0);
    // A style sheet costs its widget a style of its own, made at once: a
    // list of thousands of rows makes many, and most have nothing more.
    if (strip.rest == 0) return;
    const QColor secondary = styler_.color(KitToken::textSecondary);
    rest_->setStyleSheet(QStringLiteral("color:%1; background:%2; border-radius:4px; padding:1px 4px;")
                             .arg(Styler::cssColor(secondary), Styler::cssColor(withOpacity(secondary, 0.12))));
}

WorkspaceItemMenuButton::WorkspaceItemMenuButton(Styler& styler, WorkspaceSettingsItem& item, QWidget* parent)
    : EllipsisMenuButton(styler, parent) {
    QMenu* menu = itemMenu();
    edit_ = menu->addAction(tr("Edit"));
    clone_ = menu->addAction(tr("Clone"));
    menu->addSeparator();
    delete_ = new DestructiveMenuAction(styler, tr("Delete"), menu);
    menu->addAction(delete_);
    clone_->setEnabled(item.canCloneOrDelete());
    delete_->setEnabled(item.canCloneOrDelete());
    connect(edit_, &QAction::triggered, this, [&item] { item.edit(); });
    connect(clone_, &QAction::triggered, this, [&item] { item.clone(); });
    connect(delete_, &QAction::triggered, this, [&item] { item.requestDelete(); });
}

namespace workspace_item_views {

void followDeleteAlert(Styler& styler, QWidget* parent, WorkspaceSettingsItem& item, QPointer<QMessageBox>& shown) {
    if (!*item.showingDeleteAlert) {
        withdrawConfirmation(shown);
        return;
    }
    if (shown != nullptr) return;
    openConfirmation(
        styler, parent, qText(item.deleteTitle()), qText(item.deleteMessage()), QObject::tr("Delete"),
        [&item] { item.confirmDelete(); }, [&item] { item.cancelDelete(); }, shown);
}

void bindNameField(QLineEdit* field, WorkspaceSettingsItem& item, std::vector<Subscription>& subscriptions) {
    limitLineField(field, lineFieldLimit);
    field->setPlaceholderText(QString::fromUtf8(WorkspaceSettingsItem::namePlaceholder));
    field->setAccessibleName(QString::fromUtf8(WorkspaceSettingsItem::namePlaceholder));
    field->setText(qText(*item.editedName));
    field->installEventFilter(new RowNameFieldKeys(item, field));
    QObject::connect(field, &QLineEdit::textEdited, field,
                     [&item](const QString& text) { item.setEditedName(text.toStdString()); });
    QObject::connect(field, &QLineEdit::returnPressed, field, [&item] { item.commitRename(); });
    subscriptions.push_back(item.editedName.subscribe([field](const std::string& name) {
        if (field->text() != qText(name)) field->setText(qText(name));
    }));
}

void follow(Styler& styler, QWidget* owner, WorkspaceSettingsItem& item, QPointer<QMessageBox>& deleteQuestion,
            std::function<void()> redraw, std::function<void()> showEditing,
            std::vector<Subscription>& subscriptions) {
    const auto anyChange = [redraw](const auto&) { redraw(); };
    WorkspaceService& workspaces = item.parts().workspaces;
    subscriptions.push_back(workspaces.workspaces.subscribe(anyChange));
    subscriptions.push_back(workspaces.activeSpaceId.subscribe(anyChange));
    subscriptions.push_back(item.refreshTrigger.subscribe(anyChange));
    subscriptions.push_back(item.notice.subscribe(anyChange));
    subscriptions.push_back(item.renameError.subscribe(anyChange));
    subscriptions.push_back(item.isEditing.subscribe([showEditing](bool) { showEditing(); }));
    subscriptions.push_back(item.showingDeleteAlert.subscribe(
        [&styler, owner, &item, &deleteQuestion](bool) { followDeleteAlert(styler, owner, item, deleteQuestion); }));
    subscriptions.push_back(styler.subscribeRestyle(redraw));
}

void showWarningLine(Styler& styler, QLabel* label, const std::optional<std::string>& text) {
    label->setVisible(text.has_value());
    label->setText(text ? qText(*text) : QString());
    // Through the palette: a style sheet on each row's two lines cost every
    // row made two styles of its own.
    setTextColor(label, toQColor(bannerIconColor(BannerStyle::warning, styler.isDark())));
}

}  // namespace workspace_item_views

WorkspaceSettingsRowView::WorkspaceSettingsRowView(const WorkspaceItemViewServices& services,
                                                   std::unique_ptr<WorkspaceSettingsItem> item, bool selected,
                                                   QWidget* parent)
    : QWidget(parent), styler_(services.styler), item_(std::move(item)), selected_(selected) {
    WorkspaceSettingsItem& item_ref = *item_;
    auto* line = new QHBoxLayout(this);
    // The list gives the row its insets.
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);

    nameArea_ = new QWidget(this);
    auto* nameLine = new QHBoxLayout(nameArea_);
    nameLine->setContentsMargins(0, 0, 0, 0);
    nameLine->setSpacing(8);
    tile_ = new ItemIconTile(styler_, services.colors.workspaceColor, "MacWindow", true, nameArea_);
    nameLine->addWidget(tile_, 0, Qt::AlignVCenter);
    dot_ = new RowStatusDot(tile_);
    dot_->move(tile_->width() - rowDotSide, 0);

    auto* column = new QWidget(nameArea_);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(2);
    auto* title = new QHBoxLayout;
    title->setSpacing(4);
    name_ = new ElidedLabel(column);
    name_->setFont(Styler::font(13, KitWeight::regular));
    title->addWidget(name_);
    badge_ = new GlobalBadge(styler_, false, 10, item_ref.isOnNamedSpace(), column);
    title->addWidget(badge_, 0, Qt::AlignVCenter);
    title->addStretch(1);
    columnLayout->addLayout(title);
    summary_ = plainLabel(QString(), column);
    summary_->setFont(Styler::font(10, KitWeight::regular));
    columnLayout->addWidget(summary_);
    notice_ = plainLabel(QString(), column);
    notice_->setWordWrap(true);
    notice_->setFont(Styler::font(10, KitWeight::regular));
    columnLayout->addWidget(notice_);
    column->setMinimumWidth(100);
    nameLine->addWidget(column, 1);
    nameArea_->installEventFilter(this);
    for (QWidget* child : {static_cast<QWidget*>(tile_), column, static_cast<QWidget*>(name_),
                           static_cast<QWidget*>(summary_)}) {
        child->installEventFilter(this);
    }
    line->addWidget(nameArea_, 1);

    strip_ = new WorkspaceIconStripView(styler_, services.icons, this);
    line->addWidget(strip_, 0, Qt::AlignVCenter);

    // Holds the name field's place, in the layout and in the Tab order,
    // until a rename first opens it.
    editArea_ = new QWidget(this);
    editArea_->hide();
    line->addWidget(editArea_, 1);

    if (item_ref.showsRecorder()) {
        recorder_ = new QuorvaleChordwell(services.recorders, item_ref.recorder(), this);
        recorder_->setFixedWidth(recorderWidth);
        line->addWidget(recorder_, 0, Qt::AlignVCenter);
    } else {
        noId_ = plainLabel(WorkspaceSettingsItem::noIdText, this);
        noId_->setFixedWidth(recorderWidth);
        line->addWidget(noId_, 0, Qt::AlignVCenter);
    }

    restore_ = new PlayCircleButton(
        styler_, [&item_ref] { item_ref.restore(); }, false, WorkspaceSettingsItem::restoreHelp, this);
    restore_->setAccessibleName(QString::fromUtf8(WorkspaceSettingsItem::restoreHelp));
    line->addWidget(restore_, 0, Qt::AlignVCenter);
    menu_ = new WorkspaceItemMenuButton(styler_, item_ref, this);
    line->addWidget(menu_, 0, Qt::AlignVCenter);

    workspace_item_views::follow(
        styler_, this, item_ref, deleteConfirmation_, [this] { refresh(); }, [this] { showEditing(); },
        subscriptions_);
    refresh();
    showEditing();
}

WorkspaceSettingsRowView::~WorkspaceSettingsRowView() {
    subscriptions_.clear();
    delete deleteConfirmation_.data();
    // The recorder and the field report into the item, which goes with the
    // members before ~QWidget runs.
    delete recorder_;
    delete field_;
}

void WorkspaceSettingsRowView::makeRenameControls() {
    if (field_ != nullptr) return;
    WorkspaceSettingsItem& item_ref = *item_;
    auto* line = static_cast<QHBoxLayout*>(layout());
    auto* editColumn = new QVBoxLayout(editArea_);
    editColumn->setContentsMargins(0, 0, 0, 0);
    editColumn->setSpacing(2);
    field_ = new QLineEdit(editArea_);
    field_->setMinimumWidth(150);
    workspace_item_views::bindNameField(field_, item_ref, subscriptions_);
    editColumn->addWidget(field_);
    renameError_ = plainLabel(QString(), editArea_);
    // A store's reason runs long (a path and the system's words): wrapped,
    // it leaves Save and Cancel in the row.
    renameError_->setWordWrap(true);
    renameError_->setFont(Styler::font(10, KitWeight::regular));
    editColumn->addWidget(renameError_);
    save_ = new QPushButton(tr("Save"), this);
    cancel_ = new QPushButton(tr("Cancel"), this);
    connect(save_, &QPushButton::clicked, this, [&item_ref] { item_ref.commitRename(); });
    connect(cancel_, &QPushButton::clicked, this, [&item_ref] { item_ref.cancelRename(); });
    line->insertWidget(line->indexOf(menu_) + 1, save_, 0, Qt::AlignVCenter);
    line->insertWidget(line->indexOf(save_) + 1, cancel_, 0, Qt::AlignVCenter);
    // Qt puts a widget made late at the end of its window's Tab order: the
    // field goes back to where a row made with it had it, in its holder
    // before the recorder, and Save and Cancel after the menu. Qt orders
    // only widgets that take the focus, which the holder and the menu do
    // not: each takes it for the moment of the move.
    const auto placeAfter = [](QWidget* anchor, QWidget* placed) {
        const Qt::FocusPolicy policy = anchor->focusPolicy();
        anchor->setFocusPolicy(Qt::TabFocus);
        QWidget::setTabOrder(anchor, placed);
        anchor->setFocusPolicy(policy);
    };
    placeAfter(editArea_, field_);
    placeAfter(menu_, save_);
    QWidget::setTabOrder(save_, cancel_);
    workspace_item_views::showWarningLine(styler_, renameError_, *item_->renameError);
}

void WorkspaceSettingsRowView::setSelected(bool selected) {
    selected_ = selected;
    refresh();
}

void WorkspaceSettingsRowView::refresh() {
    const Workspace workspace = item_->workspace();
    const WorkspaceVisualStyle style = item_->style();
    setAccessibleName(qText(workspace.name));
    name_->setFullText(qText(workspace.name));
    if (recorder_ != nullptr) recorder_->setSubject(workspace.name);
    // Shown only for a global workspace, and only while a named space is active.
    badge_->setOnNamedSpace(item_->isGlobal() && item_->isOnNamedSpace());
    const std::string summary = item_->summaryText();
    summary_->setText(qText(summary));
    summary_->setVisible(!summary.empty());
    setTextColor(summary_, styler_.color(KitToken::textSecondary));
    workspace_item_views::showWarningLine(styler_, notice_, item_->notice->has_value() ? *item_->notice
                                                                                    : item_->shortcutProblem());
    if (renameError_ != nullptr) workspace_item_views::showWarningLine(styler_, renameError_, *item_->renameError);
    strip_->show(*item_);
    tile_->setSelected(selected_);
    static_cast<RowStatusDot*>(dot_)->setColor(toQColor(style.badgeColor));
    dot_->setVisible(style.badgeText.has_value() && !selected_);
    if (noId_ != nullptr) setTextColor(noId_, styler_.color(KitToken::textSecondary));
    restore_->setDisabled(!style.canRestore);
    setToolTip(qText(style.statusDescription));
    const bool plain = style.opacity >= 1.0 && style.saturation >= 1.0;
    auto* effect = dynamic_cast<WorkspaceStyleEffect*>(graphicsEffect());
    if (plain) {
        if (effect != nullptr) setGraphicsEffect(nullptr);
    } else if (effect == nullptr || effect->opacity() != style.opacity || effect->saturation() != style.saturation) {
        setGraphicsEffect(new WorkspaceStyleEffect(style.opacity, style.saturation, this));
    }
    showEditing();
    update();
}

void WorkspaceSettingsRowView::showEditing() {
    const bool editing = *item_->isEditing;
    if (editing) makeRenameControls();
    nameArea_->setVisible(!editing);
    strip_->setVisible(!editing && !item_->iconStrip().shown.empty());
    editArea_->setVisible(editing);
    restore_->setVisible(!editing);
    menu_->setVisible(!editing);
    if (save_ != nullptr) {
        save_->setVisible(editing);
        cancel_->setVisible(editing);
    }
    if (recorder_ != nullptr) recorder_->setEnabled(!editing);
    if (editing && !fieldShownOpen_) field_->setFocus(Qt::OtherFocusReason);
    fieldShownOpen_ = editing;
}

bool WorkspaceSettingsRowView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        item_->beginRename();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace quorvale
