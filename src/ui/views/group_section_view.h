// A folder group of a settings page: the header that asks to rename it, the container its items lie in, which takes dropped item ids, and the drag that carries an item's id there.
#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/published.h"
#include "platform/uuid.h"
#include "ui/views/lazy_items.h"

class QLabel;

namespace quorvale {

class LazyItems;
class Styler;

// One group: its header (only when the page shows headers; "Default" for
// the key "", which cannot be renamed; a named one is a Tab stop, drawn
// underlined in the accent while it has the focus, where Return, Space or
// F2 asks to rename it, as a double-click does), then the items container. The
// container takes drops of plain text: while one is over it, the page's
// drop target holds this key and the container shows it (a 6 px margin, an
// accent wash and an accent line, faded in over 0.15 s, at once under
// reduce motion); a dropped text is handed on as it is. Lists and grids of
// the layouts, spaces and workspaces pages put their items into
// `items()`.
class GroupSectionView final : public QWidget {
public:
    static constexpr int targetMargin = 6;
    static constexpr double fadeSeconds = 0.15;

    GroupSectionView(Styler& styler, std::string key, std::string title, bool showsHeader,
                     Published<std::optional<std::string>>& dropTarget, QWidget* parent = nullptr);
    ~GroupSectionView() override;

    const std::string& key() const { return key_; }
    // Null without a header.
    QLabel* header() const { return header_; }
    QWidget* items() const;
    // Shows `count` items as a list, 8 apart, or as a grid of two columns
    // sharing the width, rows 12 apart, each item at the top of its cell;
    // `make` makes the widget of an item when it comes near the visible
    // part of the page (see LazyItems). Once.
    // `above`: the section above, whose rows these are like (see
    // LazyItems::reset), or none.
    LazyItems& showItems(bool grid, std::size_t count, LazyItems::Factory make, const GroupSectionView* above = nullptr);
    // Null before showItems.
    LazyItems* lazyItems() const { return lazy_; }

    // A double-click on a named header, or Return, Space or F2 on it.
    std::function<void(const std::string& key)> onRenameRequested;
    // The text of a drop on the container.
    std::function<void(const std::string& key, const std::string& text)> onDropText;

    bool isTargeted() const;
    // How far the targeted look is shown, 0 to 1.
    double targetProgress() const { return progress_; }
    QVariantAnimation* fade() const { return fade_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Container;
    void showTargeted();
    void showHeaderFocus();

    Styler& styler_;
    std::string key_;
    Published<std::optional<std::string>>& dropTarget_;
    QLabel* header_ = nullptr;
    Container* items_;
    LazyItems* lazy_ = nullptr;
    double progress_ = 0.0;
    QPointer<QVariantAnimation> fade_;
    Subscription targetChanges_;
    Subscription restyled_;
};

// The item widgets that `sections` have now (those near the visible part of
// the page), section by section in item order, as the type their page made.
template <class Item>
std::vector<Item*> madeSectionItems(const std::vector<GroupSectionView*>& sections) {
    std::vector<Item*> made;
    for (const GroupSectionView* section : sections) {
        if (section->lazyItems() == nullptr) continue;
        for (const auto& entry : section->lazyItems()->madeItems()) made.push_back(static_cast<Item*>(entry.second));
    }
    return made;
}

// Makes `source` a drag source of `id` as plain text (the upper-case UUID)
// while `enabled()` says so; a press that moves past the desktop's drag
// distance starts it. Lives as the source's child.
class ItemDragSource final : public QObject {
public:
    ItemDragSource(QWidget* source, Uuid id, std::function<bool()> enabled);

    // The payload of a drag of `id`.
    static QString payload(const Uuid& id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* source_;
    Uuid id_;
    std::function<bool()> enabled_;
    std::optional<QPoint> pressedAt_;
};

}  // namespace quorvale
