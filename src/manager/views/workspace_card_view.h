// One workspace of the manager window as a card: icon, name, badges, shortcut tag and its "⋮" and context menus.
#pragma once

#include <QWidget>

#include <functional>

#include "manager/workspace_card.h"
#include "platform/published.h"

class QLabel;
class QMenu;

namespace quorvale {

class EllipsisMenuButton;
class GlobalBadge;
class Styler;

// A coloured pill with white text: the status style's badge.
class StatusBadge final : public QWidget {
public:
    StatusBadge(const std::string& text, const QColor& color, QWidget* parent = nullptr);
    const QString& text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor color_;
};

// The workspace's shortcut in monospaced text, or "None" in the secondary
// colour; elided in the middle, whole in the tooltip, when its holder gives
// it less than its width.
class ShortcutTag final : public QWidget {
public:
    ShortcutTag(Styler& styler, ShortcutTagText tag, QWidget* parent = nullptr);
    ~ShortcutTag() override;
    const ShortcutTagText& tag() const { return tag_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Styler& styler_;
    ShortcutTagText tag_;
    Subscription restyled_;
};

// Draws `card` as it is given; its menu items call `perform`. The whole
// card, border included, is drawn at the style's opacity and saturation.
class WorkspaceCardView final : public QWidget {
public:
    using Perform = std::function<void(WorkspaceCardAction)>;

    WorkspaceCardView(Styler& styler, WorkspaceCard card, Perform perform, QWidget* parent = nullptr);
    ~WorkspaceCardView() override;

    const WorkspaceCard& card() const { return card_; }
    EllipsisMenuButton* menuButton() const { return menuButton_; }
    // The context menu as it would open now (built afresh, owned by the card).
    QMenu* contextMenu();
    StatusBadge* statusBadge() const { return statusBadge_; }
    ShortcutTag* shortcutTag() const { return shortcutTag_; }

    // Adds the card's items to `menu`, each calling `perform`.
    static void fillMenu(Styler& styler, QMenu* menu, const std::vector<WorkspaceCardMenuItem>& items,
                         const Perform& perform);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    Styler& styler_;
    WorkspaceCard card_;
    Perform perform_;
    QLabel* icon_;
    EllipsisMenuButton* menuButton_;
    StatusBadge* statusBadge_ = nullptr;
    ShortcutTag* shortcutTag_ = nullptr;
    QMenu* contextMenu_ = nullptr;
    Subscription restyled_;
};

}  // namespace quorvale
