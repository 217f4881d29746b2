// The action bar of list and grid pages while items are selected: count,
// select all or none, clear, delete after a confirmation, the page's actions.
#pragma once

#include <QAbstractAnimation>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

#include "platform/published.h"
#include "ui/bulk_selection.h"

class QLabel;
class QPushButton;

namespace quorvale {

class KitCloseButton;
class Styler;

class BulkSelectionBar final : public QWidget {
public:
    // `extraActions` (may be null) becomes the bar's child, at its trailing end.
    BulkSelectionBar(Styler& styler, Published<UuidSet>& selection, UuidSet selectable, std::string itemName,
                     std::string deleteMessage, std::function<void()> onDelete, QWidget* extraActions = nullptr,
                     QWidget* parent = nullptr);
    ~BulkSelectionBar() override;

    BulkSelectionPresenter& presenter() { return presenter_; }

    // The page shows and removes the bar through these: it rises in from the
    // bottom edge while it fades in, and sinks back out, after which
    // `completion` runs (the page may then delete it). Instant under reduce
    // motion.
    void enter();
    void leave(std::function<void()> completion);
    // The transition running, else null.
    QAbstractAnimation* transition() const { return transition_; }
    void setSelectable(UuidSet selectable);

    QLabel* countLabel() const { return count_; }
    QPushButton* selectAllButton() const { return selectAll_; }
    KitCloseButton* clearButton() const { return clear_; }
    QPushButton* deleteButton() const { return delete_; }
    // The open confirmation, or null.
    QMessageBox* confirmation() const { return confirmation_; }

private:
    void refresh();
    void restyle();
    void showConfirmation(bool shown);

    Styler& styler_;
    BulkSelectionPresenter presenter_;
    QLabel* count_;
    QPushButton* selectAll_;
    KitCloseButton* clear_;
    QPushButton* delete_;
    QPointer<QMessageBox> confirmation_;
    Subscription selectionChanges_;
    Subscription confirmChanges_;
    Subscription restyled_;
    QPointer<QAbstractAnimation> transition_;
};

}  // namespace quorvale
