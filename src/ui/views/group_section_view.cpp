// The group section's header, drop container and its targeted look, and the item drag.
#include "ui/views/group_section_view.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "ui/views/qt_text.h"
#include "ui/views/settings_controls.h"
#include "ui/views/styler.h"

namespace quorvale {

// Shows one group as an optional header that asks for a rename and a container that takes text
// drops. The container's drag events write the section's key, or none, into a shared published
// drop target; each section subscribes to it, compares the value with its own key and fades its
// margin, fill and border through progress_. Dropped text goes to onDropText with the key.
// ItemDragSource is the other end: it turns a left press and a move on a widget into a drag that
// carries an id as text.
class GroupSectionView::Container final : public QWidget {
public:
    Container(GroupSectionView& section, QWidget* parent) : QWidget(parent), section_(section) {
        setAcceptDrops(true);
        setAccessibleName(QStringLiteral("Group ") + qText(section.key_));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const double progress = section_.progress_;
        if (progress <= 0.0) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = section_.styler_.color(KitToken::accent);
        // Half of the 1.5 wide pen comes off each side, so that the stroke is not cut at the
        // widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        // Fill and border scale together with the fade: half way, at 0.5, they get 0.04 and 0.25.
        painter.setBrush(withOpacity(accent, 0.08 * progress));
        painter.setPen(QPen(withOpacity(accent, 0.5 * progress), 1.5));
        painter.drawRoundedRect(box, 8, 8);
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (!event->mimeData()->hasText()) return;
        event->acceptProposedAction();
        section_.dropTarget_.set(section_.key_);
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (event->mimeData()->hasText()) event->acceptProposedAction();
    }
    // Qt sends the leave to the old container before the enter to the next, so moving between
    // sections ends on the new key, not on none.
    void dragLeaveEvent(QDragLeaveEvent*) override { section_.dropTarget_.set(std::nullopt); }
    void dropEvent(QDropEvent* event) override {
        // Qt sends no leave after a drop, so the target is cleared here, ahead of the text check,
        // or the section would stay highlighted.
        section_.dropTarget_.set(std::nullopt);
        if (!event->mimeData()->hasText()) return;
        event->acceptProposedAction();
        const std::string text = event->mimeData()->text().toStdString();
        if (section_.onDropText) section_.onDropText(section_.key_, text);
    }

private:
    GroupSectionView& section_;
};

GroupSectionView::GroupSectionView(Styler& styler, std::string key, std::string title, bool showsHeader,
                                   Published<std::optional<std::string>>& dropTarget, QWidget* parent)
    : QWidget(parent), styler_(styler), key_(std::move(key)), dropTarget_(dropTarget) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (showsHeader) {
        header_ = new QLabel(qText(title), this);
        header_->setTextFormat(Qt::PlainText);
        styler_.apply(header_, KitStyle::groupHeader);
        header_->installEventFilter(this);
        // A section with an empty key cannot be renamed: its header takes no Tab focus, and
        // eventFilter passes over its double-clicks and keys.
        if (!key_.empty()) {
            // What a double-click asks, the keyboard asks from here.
            header_->setFocusPolicy(Qt::TabFocus);
            header_->setAccessibleDescription(tr("Return renames the group"));
        }
        column->addWidget(header_);
    }
    items_ = new Container(*this, this);
    column->addWidget(items_);
    targetChanges_ = dropTarget_.subscribe([this](const std::optional<std::string>&) { showTargeted(); });
    restyled_ = styler_.subscribeRestyle([this] {
        items_->update();
        showHeaderFocus();
    });
    progress_ = isTargeted() ? 1.0 : 0.0;
}

GroupSectionView::~GroupSectionView() {
    if (fade_ != nullptr) fade_->stop();
}

QWidget* GroupSectionView::items() const { return items_; }

// Call it once per section: a widget holds only one layout, and a second call would replace lazy_.
// The list of `above`, or null, goes on to reset().
LazyItems& GroupSectionView::showItems(bool grid, std::size_t count, LazyItems::Factory make,
                                       const GroupSectionView* above) {
    auto* column = new QVBoxLayout(items());
    column->setContentsMargins(0, 0, 0, 0);
    lazy_ = new LazyItems(grid ? LazyItems::Arrangement{2, 12, 12} : LazyItems::Arrangement{1, 8, 0}, items());
    column->addWidget(lazy_);
    lazy_->reset(count, std::move(make), above != nullptr ? above->lazyItems() : nullptr);
    return *lazy_;
}

// An empty optional equals no key, not even an empty one, so no section is targeted while the drop
// target is none.
bool GroupSectionView::isTargeted() const { return dropTarget_.get() == key_; }

bool GroupSectionView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == header_ && event->type() == QEvent::MouseButtonDblClick && !key_.empty()) {
        if (onRenameRequested) onRenameRequested(key_);
        return true;
    }
    if (watched == header_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // No return here: the focus event goes on to the label, which still has to handle it.
        showHeaderFocus();
    }
    if (watched == header_ && event->type() == QEvent::KeyPress && !key_.empty()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the keypad arrives with KeypadModifier and counts as plain; Ctrl+Return does
        // not and goes on to the label.
        const bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
        const bool renames = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                             key->key() == Qt::Key_Space || key->key() == Qt::Key_F2;
        if (plain && renames) {
            // A held key asks once: its repeats are swallowed without another request.
            if (onRenameRequested && !key->isAutoRepeat()) onRenameRequested(key_);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Underlined in the accent while it has the focus, as a link is.
void GroupSectionView::showHeaderFocus() {
    if (header_ == nullptr) return;
    // The plain style goes on first and the focus look over it, so a header that has lost the
    // focus ends with the plain style, and a restyle keeps the look of a focused one.
    styler_.apply(header_, KitStyle::groupHeader);
    if (!header_->hasFocus()) return;
    QFont underlined = header_->font();
    underlined.setUnderline(true);
    header_->setFont(underlined);
    setTextColor(header_, styler_.color(KitToken::accent));
}

void GroupSectionView::showTargeted() {
    const double target = isTargeted() ? 1.0 : 0.0;
    if (fade_ != nullptr) fade_->stop();
    auto place = [this](double progress) {
        progress_ = progress;
        const int margin = static_cast<int>(std::lround(targetMargin * progress));
        // The container has no layout until showItems has run.
        if (QLayout* layout = items_->layout()) layout->setContentsMargins(margin, margin, margin, margin);
        items_->update();
    };
    // The drop target is shared, so sections that were neither entered nor left come here too;
    // already at their end value, they start no animation.
    if (styler_.reduceMotion() || target == progress_) {
        place(target);
        return;
    }
    fade_ = new QVariantAnimation(this);
    fade_->setStartValue(progress_);
    fade_->setEndValue(target);
    fade_->setDuration(static_cast<int>(fadeSeconds * 1000));
    fade_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(fade_, &QVariantAnimation::valueChanged, this, [place](const QVariant& value) { place(value.toDouble()); });
    fade_->start(QAbstractAnimation::DeleteWhenStopped);
}

// Becomes a child of the widget it watches and goes with it. `enabled` is asked when a drag is
// about to start, not here, so the answer may change in between.
ItemDragSource::ItemDragSource(QWidget* source, Uuid id, std::function<bool()> enabled)
    : QObject(source), source_(source), id_(id), enabled_(std::move(enabled)) {
    source_->installEventFilter(this);
}

QString ItemDragSource::payload(const Uuid& id) { return qText(id.uuidString()); }

bool ItemDragSource::eventFilter(QObject* watched, QEvent* event) {
    if (watched != source_) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* press = static_cast<QMouseEvent*>(event);
            // Only noted, not consumed: press and release still reach the widget, so a click works
            // as usual.
            if (press->button() == Qt::LeftButton) pressedAt_ = press->position().toPoint();
            break;
        }
        case QEvent::MouseButtonRelease: pressedAt_.reset(); break;
        case QEvent::MouseMove: {
            const auto* move = static_cast<QMouseEvent*>(event);
            if (!pressedAt_ || !(move->buttons() & Qt::LeftButton)) break;
            // The distance is the sum of both axes: 3 across and 4 down count as 7 against the
            // platform's threshold.
            if ((move->position().toPoint() - *pressedAt_).manhattanLength() < QApplication::startDragDistance()) break;
            // One press gives at most one attempt. Cleared before the check, a refused drag is not
            // tried again at the next move; cleared before exec(), it does not depend on a release
            // that the drag may take.
            pressedAt_.reset();
            if (enabled_ && !enabled_()) break;
            auto* drag = new QDrag(source_);
            auto* data = new QMimeData;
            data->setText(payload(id_));
            drag->setMimeData(data);
            // The picture is at most 240 wide with its height in proportion: a widget 600 wide is
            // scaled down to 240, one of 180 stays at 180.
            drag->setPixmap(source_->grab().scaledToWidth(std::min(source_->width(), 240), Qt::SmoothTransformation));
            // Returns only when the drag has ended, and a drop handler in this program can run
            // before that; nothing after it uses a member.
            drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
            return true;
        }
        default: break;
    }
    return false;
}

}  // namespace quorvale
