// Makes, places and lets go of the widgets of a long list as its scroll area moves.
#include "ui/views/lazy_items.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGraphicsEffect>
#include <QMetaObject>
#include <QScrollArea>

#include <algorithm>
#include <climits>
#include <tuple>
#include <utility>

#include "ui/views/styler.h"

namespace quorvale {

namespace {

// The height `item` asks for at `width`: its height for that width when it
// has one (and the width is known yet), else its size hint, within its
// minimum and maximum.
int heightOf(const QWidget& item, int width) {
    int height = -1;
    if (width > 0 && item.hasHeightForWidth()) height = item.heightForWidth(width);
    if (height < 0) height = item.sizeHint().height();
    height = std::max(height, item.minimumSizeHint().height());
    return std::clamp(height, item.minimumHeight(), item.maximumHeight());
}

}  // namespace

int LazyItems::holds_ = 0;
std::vector<QPointer<LazyItems>> LazyItems::held_;

LazyItems::Hold::Hold() { ++holds_; }

LazyItems::Hold::~Hold() {
    if (--holds_ > 0) return;
    // A list hidden meanwhile makes its widgets once shown. A list of the
    // same rows as another is placed after it, to take its rows' height
    // rather than make a row of its own to learn it.
    std::vector<QPointer<LazyItems>> waiting = std::exchange(held_, {});
    const std::function<void(LazyItems*)> placeHeld = [&](LazyItems* list) {
        const auto at = std::find(waiting.begin(), waiting.end(), list);
        if (at == waiting.end()) return;
        waiting.erase(at);
        if (list->sameRowsAs_ != nullptr) placeHeld(list->sameRowsAs_);
        if (list->isVisible()) list->place();
    };
    while (!waiting.empty()) {
        if (LazyItems* list = waiting.front()) {
            placeHeld(list);
        } else {
            waiting.erase(waiting.begin());
        }
    }
}

LazyItems::LazyItems(Arrangement arrangement, QWidget* parent) : QWidget(parent), arrangement_(arrangement) {
    arrangement_.columns = std::max(1, arrangement_.columns);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

LazyItems::~LazyItems() = default;

void LazyItems::reset(std::size_t count, Factory make, const LazyItems* sameRowsAs) {
    // Hiding an item can move the focus, which asks for a placing: the old
    // items are out of the list and the factory gone before that.
    const auto old = std::exchange(made_, {});
    make_ = nullptr;
    for (const auto& [index, item] : old) letGo(item);
    count_ = count;
    make_ = std::move(make);
    itemHeights_.assign(count_, -1);
    estimate_ = sameRowsAs != nullptr ? sameRowsAs->estimate_ : -1;
    sameRowsAs_ = const_cast<LazyItems*>(sameRowsAs);
    topsDirty_ = true;
    place();
    updateGeometry();
}

void LazyItems::setCount(std::size_t count) {
    for (auto at = made_.lower_bound(count); at != made_.end();) {
        QWidget* item = at->second;
        at = made_.erase(at);
        letGo(item);
    }
    count_ = count;
    itemHeights_.resize(count_, -1);
    topsDirty_ = true;
    place();
    updateGeometry();
}

void LazyItems::letGo(QWidget* item) {
    item->removeEventFilter(this);
    item->hide();
    item->deleteLater();
}

QWidget* LazyItems::madeItem(std::size_t index) const {
    const auto found = made_.find(index);
    return found == made_.end() ? nullptr : found->second;
}

QWidget* LazyItems::reveal(std::size_t index) {
    if (index >= count_) return nullptr;
    findScrollArea();
    refreshTops();
    const std::size_t row = index / static_cast<std::size_t>(arrangement_.columns);
    if (auto* area = qobject_cast<QScrollArea*>(scrollArea_.data()); area != nullptr && area->widget() != nullptr) {
        const QPoint top = mapTo(area->widget(), QPoint(0, rowTop(row)));
        const int height = tops_[row + 1] - tops_[row];
        area->ensureVisible(top.x(), top.y() + height / 2, 0, height / 2 + 1);
    }
    place();
    return madeItem(index);
}

QSize LazyItems::sizeHint() const { return minimumSizeHint(); }

QSize LazyItems::minimumSizeHint() const {
    int widest = 0;
    for (const auto& [index, item] : made_) widest = std::max(widest, item->minimumSizeHint().width());
    const int columns = arrangement_.columns;
    return {widest * columns + arrangement_.columnSpacing * (columns - 1), totalHeight()};
}

bool LazyItems::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::ParentChange:
        case QEvent::LayoutDirectionChange:
            // Shown again, it may lie in another scroll area: an ancestor
            // moved there while it was hidden.
            if (event->type() != QEvent::LayoutDirectionChange) scrollArea_ = nullptr;
            place();
            break;
        default: break;
    }
    return QWidget::event(event);
}

void LazyItems::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placed_ = true;
    place();
}

void LazyItems::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    place();
}

bool LazyItems::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == viewport_.data()) {
        if (type == QEvent::Resize) place();
    } else if (watched == watchedContent_.data()) {
        // A QScrollArea scrolls by moving its widget.
        if (type == QEvent::Move || type == QEvent::Resize) place();
    } else if (type == QEvent::LayoutRequest && !placeQueued_) {
        // An item asks for another height: measured on the next turn, once
        // its layout has settled.
        placeQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                placeQueued_ = false;
                measuredWidth_ = -1;
                place();
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

std::size_t LazyItems::rowCount() const {
    const auto columns = static_cast<std::size_t>(arrangement_.columns);
    return (count_ + columns - 1) / columns;
}

int LazyItems::columnWidth() const {
    const int columns = arrangement_.columns;
    return std::max(0, (width() - arrangement_.columnSpacing * (columns - 1)) / columns);
}

void LazyItems::refreshTops() const {
    if (!topsDirty_) return;
    topsDirty_ = false;
    const std::size_t rows = rowCount();
    const auto columns = static_cast<std::size_t>(arrangement_.columns);
    tops_.assign(rows + 1, 0);
    int top = 0;
    for (std::size_t row = 0; row < rows; ++row) {
        tops_[row] = top;
        int height = -1;
        for (std::size_t index = row * columns; index < std::min(count_, (row + 1) * columns); ++index) {
            height = std::max(height, itemHeights_[index]);
        }
        if (height < 0) height = std::max(0, estimate_);
        top += height + (row + 1 < rows ? arrangement_.rowSpacing : 0);
    }
    tops_[rows] = top;
}

int LazyItems::rowTop(std::size_t row) const {
    refreshTops();
    return tops_[std::min(row, tops_.size() - 1)];
}

int LazyItems::totalHeight() const {
    refreshTops();
    return tops_.back();
}

void LazyItems::findScrollArea() {
    if (scrollArea_ != nullptr) return;
    if (watchedContent_ != nullptr) watchedContent_->removeEventFilter(this);
    if (viewport_ != nullptr) viewport_->removeEventFilter(this);
    watchedContent_ = nullptr;
    viewport_ = nullptr;
    QWidget* below = this;
    for (QWidget* above = parentWidget(); above != nullptr; below = above, above = above->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(above);
        if (area == nullptr) continue;
        scrollArea_ = area;
        viewport_ = area->viewport();
        viewport_->installEventFilter(this);
        // `below` is the viewport; the widget it scrolls lies under it.
        for (QWidget* w = this; w != nullptr && w != below; w = w->parentWidget()) {
            if (w->parentWidget() == below) watchedContent_ = w;
        }
        if (watchedContent_ != nullptr) watchedContent_->installEventFilter(this);
        return;
    }
}

LazyItems::Band LazyItems::wantedBand() const {
    // Not placed yet: the first item alone, to learn a row's height, unless
    // the height came from another list.
    if (!placed_) return made_.empty() && estimate_ >= 0 ? Band{0, 0, 0, 0} : Band{0, 1, 0, 1};
    if (viewport_ == nullptr) return {INT_MIN, INT_MAX, INT_MIN, INT_MAX};
    const QWidget* viewport = viewport_;
    const int top = mapFrom(viewport, QPoint(0, 0)).y();
    const int height = std::max(viewport->height(), 1);
    // A screen above and below, so that a scroll by a page or a Tab into
    // the next row finds widgets there; they are made a few at a time
    // once what is shown is, so that the hot keys wait for no more than
    // one screen of items.
    return {top - height, top + 2 * height, top, top + height};
}

std::pair<std::size_t, std::size_t> LazyItems::rowsWithin(int from, int to) const {
    refreshTops();
    const std::size_t rows = rowCount();
    const auto first = static_cast<std::size_t>(std::upper_bound(tops_.begin() + 1, tops_.end(), from) -
                                                (tops_.begin() + 1));
    const auto end = static_cast<std::size_t>(
        std::lower_bound(tops_.begin(), tops_.begin() + static_cast<std::ptrdiff_t>(rows), to) - tops_.begin());
    return {first, std::max(first, end)};
}

bool LazyItems::measure(std::size_t index, QWidget* item) {
    const int height = heightOf(*item, columnWidth());
    if (estimate_ < 0) {
        estimate_ = height;
        topsDirty_ = true;
    }
    if (itemHeights_[index] == height) return false;
    itemHeights_[index] = height;
    topsDirty_ = true;
    return true;
}

bool LazyItems::makeItem(std::size_t index) {
    QWidget* item = make_(index, this);
    if (item == nullptr) item = new QWidget(this);
    if (item->parentWidget() != this) item->setParent(this);
    adoptParentPalette(item);
    made_.emplace(index, item);
    item->installEventFilter(this);
    return measure(index, item);
}

void LazyItems::dropFarItems(std::size_t firstRow, std::size_t endRow) {
    const auto columns = static_cast<std::size_t>(arrangement_.columns);
    const QWidget* focus = QApplication::focusWidget();
    for (auto at = made_.begin(); at != made_.end();) {
        const std::size_t row = at->first / columns;
        QWidget* item = at->second;
        const bool holdsFocus = focus != nullptr && (item == focus || item->isAncestorOf(focus));
        const bool end = arrangement_.keepsEnds && (at->first == 0 || at->first + 1 == count_);
        if ((row >= firstRow && row < endRow) || holdsFocus || end) {
            ++at;
            continue;
        }
        at = made_.erase(at);
        letGo(item);
    }
}

void LazyItems::place() { place(std::chrono::milliseconds(0)); }

void LazyItems::resume() { place(); }

bool LazyItems::drawnThroughEffect() const {
    for (const QWidget* w = this; w != nullptr && !w->isWindow(); w = w->parentWidget()) {
        if (w->graphicsEffect() != nullptr && w->graphicsEffect()->isEnabled()) return true;
    }
    return false;
}

void LazyItems::place(std::chrono::milliseconds marginBudget) {
    if (placing_ || !make_) return;
    if (holds_ > 0) {
        if (std::find(held_.begin(), held_.end(), this) == held_.end()) held_.emplace_back(this);
        return;
    }
    placing_ = true;
    findScrollArea();
    const int before = totalHeight();
    // Held as the page was built, the list above had made no row to learn
    // the height from: it has now, as the held lists are placed in order.
    if (estimate_ < 0 && sameRowsAs_ != nullptr && sameRowsAs_->estimate_ >= 0) {
        estimate_ = sameRowsAs_->estimate_;
        topsDirty_ = true;
    }
    const int width = columnWidth();
    if (width != measuredWidth_) {
        measuredWidth_ = width;
        for (auto& [index, item] : made_) measure(index, item);
    }
    const auto columns = static_cast<std::size_t>(arrangement_.columns);
    std::size_t firstRow = 0;
    std::size_t endRow = 0;
    bool madeAny = false;
    bool marginLeft = false;
    QElapsedTimer spent;
    spent.start();
    // Rows made here may be taller or shorter than estimated, which moves
    // the band's rows: a few passes settle it.
    for (int pass = 0; pass < 4; ++pass) {
        const Band band = wantedBand();
        std::tie(firstRow, endRow) = rowsWithin(band.from, band.to);
        auto [firstShown, endShown] = rowsWithin(band.shownFrom, band.shownTo);
        // And a row either side: Tab from the last row shown, or Shift+Tab
        // from the first, must find the next one there.
        if (firstShown > firstRow) --firstShown;
        if (endShown < endRow) ++endShown;
        // Until an item is measured every row counts as flat, and the band
        // would take all of them or none: the first row alone, to learn the
        // rows' height from.
        if (estimate_ < 0 && rowCount() > 0) {
            firstRow = firstShown = 0;
            endRow = endShown = 1;
        }
        bool changed = false;
        const auto want = [&](std::size_t index) {
            if (made_.contains(index)) return;
            changed = makeItem(index) || changed;
            madeAny = true;
        };
        for (std::size_t index = firstShown * columns; index < std::min(count_, endShown * columns); ++index) {
            want(index);
        }
        if (arrangement_.keepsEnds && count_ > 0) {
            want(0);
            want(count_ - 1);
        }
        // Below what is shown first: lists are read downwards.
        marginLeft = false;
        const auto margin = [&](std::size_t from, std::size_t to) {
            for (std::size_t index = from * columns; index < std::min(count_, to * columns); ++index) {
                if (made_.contains(index)) continue;
                if (spent.elapsed() >= marginBudget.count()) {
                    marginLeft = true;
                    return;
                }
                want(index);
            }
        };
        if (!drawnThroughEffect()) {
            margin(endShown, endRow);
            margin(firstRow, firstShown);
        }
        if (!changed) break;
    }
    dropFarItems(firstRow, endRow);

    refreshTops();
    const int full = width;
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    for (auto& [index, item] : made_) {
        const int column = static_cast<int>(index % columns);
        int x = column * (full + arrangement_.columnSpacing);
        if (mirrored) x = this->width() - x - full;
        const int height = std::max(0, itemHeights_[index]);
        item->setGeometry(x, tops_[index / columns], full, height);
        if (item->isHidden()) item->show();
    }
    placing_ = false;
    if (totalHeight() != before) updateGeometry();
    if (madeAny && onItemsMade) onItemsMade();
    if (marginLeft && !marginQueued_) {
        marginQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                marginQueued_ = false;
                // A share of a frame per turn: a key pressed meanwhile is
                // answered between two shares.
                place(std::chrono::milliseconds(8));
            },
            Qt::QueuedConnection);
    }
}

}  // namespace quorvale
