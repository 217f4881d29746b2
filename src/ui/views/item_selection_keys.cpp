// Selecting a settings page's rows and cards and moving between them by keyboard, and the ring on the one focused.
#include "ui/views/item_selection_keys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <utility>

#include "ui/views/focus_ring_overlay.h"
#include "ui/views/group_section_view.h"
#include "ui/views/lazy_items.h"
#include "window/folder_group_sheet.h"

namespace quorvale {

namespace {

// The corner radius of an item's frame (paintItemFrame), and the gap that
// keeps the ring apart from the frame's selection line.
constexpr double itemFrameRadius = 8.0;
constexpr double itemRingInset = 2.0;

// Where `item` is: its list, and its place in it.
struct ItemPlace {
    std::size_t list = 0;
    std::size_t index = 0;
};

std::vector<LazyItems*> listsOf(const std::vector<GroupSectionView*>& sections) {
    std::vector<LazyItems*> lists;
    for (const GroupSectionView* section : sections) {
        if (section->lazyItems() != nullptr) lists.push_back(section->lazyItems());
    }
    return lists;
}

std::optional<ItemPlace> placeOf(const std::vector<LazyItems*>& lists, const QWidget* item) {
    for (std::size_t l = 0; l < lists.size(); ++l) {
        for (const auto& [index, made] : lists[l]->madeItems()) {
            if (made == item) return ItemPlace{l, index};
        }
    }
    return std::nullopt;
}

const ItemSelectionKeys* selectionKeysOf(const QWidget* item) {
    for (QObject* child : item->children()) {
        if (const auto* keys = dynamic_cast<const ItemSelectionKeys*>(child)) return keys;
    }
    return nullptr;
}

}  // namespace

ItemSelectionKeys::ItemSelectionKeys(QWidget* item, Uuid id, FolderGroupingPage& page, Styler& styler,
                                     const std::vector<GroupSectionView*>& sections)
    : QObject(item), item_(item), id_(std::move(id)), page_(page), sections_(sections) {
    new FocusRingOverlay(styler, item_, itemFrameRadius, itemRingInset);
    item_->setFocusPolicy(Qt::TabFocus);
    item_->installEventFilter(this);
}

bool ItemSelectionKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched != item_) return QObject::eventFilter(watched, event);
    // Only its own keys: a control inside the item keeps what it does not take.
    if (event->type() == QEvent::KeyPress && item_->hasFocus() && handleKey(*static_cast<QKeyEvent*>(event))) {
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool ItemSelectionKeys::handleKey(const QKeyEvent& key) {
    // The keypad's arrows carry the keypad modifier.
    const Qt::KeyboardModifiers held = key.modifiers() & ~Qt::KeypadModifier;
    switch (key.key()) {
        case Qt::Key_Space:
            if (held != Qt::NoModifier && held != Qt::ControlModifier) return false;
            page_.toggleSelection(id_);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right: {
            if (held != Qt::NoModifier && held != Qt::ShiftModifier) return false;
            QWidget* next = neighbour(key.key());
            if (next == nullptr) return true;
            if (held == Qt::ShiftModifier) {
                if (const ItemSelectionKeys* keys = selectionKeysOf(next)) page_.extendSelection(id_, keys->id());
            }
            const bool back = key.key() == Qt::Key_Up || key.key() == Qt::Key_Left;
            next->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return true;
        }
        default: return false;
    }
}

QWidget* ItemSelectionKeys::neighbour(int key) const {
    const std::vector<LazyItems*> lists = listsOf(sections_);
    const std::optional<ItemPlace> place = placeOf(lists, item_);
    if (!place) return nullptr;
    LazyItems& list = *lists[place->list];
    const auto columns = static_cast<std::size_t>(list.columns());
    const std::size_t index = place->index;
    const std::size_t count = list.count();
    const std::size_t row = index / columns;
    const std::size_t lastRow = (count - 1) / columns;
    switch (key) {
        case Qt::Key_Left:
            return index % columns != 0 ? list.reveal(index - 1) : nullptr;
        case Qt::Key_Right:
            return index % columns + 1 < columns && index + 1 < count ? list.reveal(index + 1) : nullptr;
        case Qt::Key_Up:
            if (row > 0) return list.reveal(index - columns);
            // The last item of the nearest group above that has any.
            for (std::size_t l = place->list; l-- > 0;) {
                if (lists[l]->count() > 0) return lists[l]->reveal(lists[l]->count() - 1);
            }
            return nullptr;
        case Qt::Key_Down:
            // Into a shorter last row, its last item.
            if (row < lastRow) return list.reveal(std::min(index + columns, count - 1));
            for (std::size_t l = place->list + 1; l < lists.size(); ++l) {
                if (lists[l]->count() > 0) return lists[l]->reveal(0);
            }
            return nullptr;
        default: return nullptr;
    }
}

}  // namespace quorvale
