// The excluded apps sheet: a window-modal dialog over the settings window listing applications with a switch each.
#pragma once

#include <QDialog>

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/published.h"
#include "platform/uuid.h"
#include "settings/general/excluded_apps.h"

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace quorvale {

class ApplicationIcons;
class KitSwitch;
class LazyItems;
class ModalFooter;
class Styler;

// One row: the application's icon (20 × 20), its name on one line and its
// switch; a click anywhere on the row flips the switch.
class ExclusionRowView final : public QWidget {
public:
    ExclusionRowView(Styler& styler, ApplicationIcons& icons, const ExclusionItem& item, ExcludedApps& presenter,
                     std::size_t index, QWidget* parent = nullptr);
    KitSwitch* toggle() const { return switch_; }
    // Its place in the presenter's list.
    std::size_t index() const { return index_; }
    // Shows the row's switch as the item has it.
    void showItem(const ExclusionItem& item);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showName();
    void restyle();

    Styler& styler_;
    ExcludedApps& presenter_;
    std::size_t index_;
    QString name_;
    QLabel* nameLabel_;
    KitSwitch* switch_;
    Subscription restyled_;
};

// The sheet, 500 wide, as tall as its content: title, caption, the rows in a
// group box (scrolling in 320 px beyond eight rows, with widgets only for
// those near what is shown, and the first and last; "No apps available."
// when there are none), the count line with "Exclude All" and "Clear All",
// and the footer's "Cancel" (Escape) and "Done" (Return). It loads the rows
// once, when made; Done stores the choice, Cancel or closing the dialog
// any other way stores nothing.
class ExcludedAppsSheet final : public QDialog {
public:
    static constexpr int sheetWidth = 500;
    static constexpr int scrollingListHeight = 320;
    // The least a long list gives in to a small screen.
    static constexpr int leastListHeight = 120;
    static constexpr int iconSide = 20;

    ExcludedAppsSheet(Styler& styler, ApplicationIcons& icons, ExcludedAppsParts parts, QWidget* parent = nullptr);
    ~ExcludedAppsSheet() override;

    ExcludedApps& presenter() { return presenter_; }
    // The rows that have widgets now (those near the visible part of the
    // list), in list order.
    std::vector<ExclusionRowView*> rows() const;
    QLabel* emptyLabel() const { return empty_; }
    QLabel* countLabel() const { return count_; }
    // The inner scroll area of a long list; none while the list shows whole.
    QScrollArea* listScrollArea() const { return listScroll_; }
    QPushButton* excludeAllButton() const { return excludeAll_; }
    QPushButton* clearAllButton() const { return clearAll_; }
    ModalFooter* footer() const { return footer_; }

    // Shortens a long list, down to its least, until the sheet fits `room`
    // (logical pixels).
    void fitInto(QSize room);

private:
    void buildList();
    void showItems();
    // The row a holder of the list shows.
    static ExclusionRowView* rowIn(QWidget* holder);
    void chainRows();
    void restyle();

    Styler& styler_;
    ApplicationIcons& icons_;
    ExcludedApps presenter_;
    QLabel* title_;
    QLabel* caption_;
    QFrame* group_;
    QVBoxLayout* groupLayout_;
    QWidget* list_ = nullptr;
    QScrollArea* listScroll_ = nullptr;
    int listHeight_ = scrollingListHeight;
    QLabel* empty_ = nullptr;
    LazyItems* rows_ = nullptr;
    std::vector<Uuid> shownIds_;
    QLabel* count_;
    QPushButton* excludeAll_;
    QPushButton* clearAll_;
    ModalFooter* footer_;
    Subscription itemChanges_;
    Subscription countChanges_;
    Subscription restyled_;
};

// Opens the sheet over `parent`'s window, window-modal, and lets it go when
// it closes. Returns at once. The General page's hook, over the running
// program: showExcludedAppsSheet(styler, icons, excludedAppsParts(services), parent).
ExcludedAppsSheet* showExcludedAppsSheet(Styler& styler, ApplicationIcons& icons, ExcludedAppsParts parts,
                                         QWidget* parent);

}  // namespace quorvale
