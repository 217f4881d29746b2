// The command palette's panel: the search row, the sectioned result list, the item-actions panel, the empty text and the footer.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "palette/command_palette.h"
#include "platform/published.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QHBoxLayout;

namespace quorvale {

class Styler;
class ThemeColorService;
class PaletteListCanvas;
class PaletteActionsCanvas;

// The notification a key of the palette's panel stands for, or none for a
// key that belongs to the search field: Return and Enter confirm, Down and
// Tab (Shift too) move down, Up moves up, Escape escapes, Ctrl+K (with any
// further modifiers; the desktop's stand-in for Command-K) opens the item
// actions. Plain K is typed.
std::optional<const char*> paletteKeyNotification(int qtKey, Qt::KeyboardModifiers modifiers);

// Draws a CommandPalette, 580 points wide: the search field over the rows
// (or the item-actions panel, or the empty text) over the key hints. It
// redraws on every change of the presenter's state or content and forwards
// typing, clicks and the alert's answer to it. Keys that steer the palette
// are turned into the presenter's notifications by the panel's own key
// filter while the panel is the active window (or always, with
// `filterKeysWhenInactive`, for tests on the offscreen platform).
//
// Main thread only; the presenter, styler and colours must outlive it.
class CommandPaletteView final : public QWidget {
public:
    static constexpr int panelWidth = 580;
    static constexpr int panelHeight = 480;

    CommandPaletteView(CommandPalette& palette, Styler& styler, ThemeColorService& colors,
                       NotificationCenter& notifications, QWidget* parent = nullptr);
    ~CommandPaletteView() override;

    void setFilterKeysWhenInactive(bool on) { filterKeysWhenInactive_ = on; }

    // For tests: what shows.
    QLineEdit* searchField() const { return search_; }
    bool showsEmptyText() const;
    QString emptyText() const;
    // Whether the middle area is (or is on its way to) the item-actions
    // panel; the rows then name its entries.
    bool showsItemActions() const;
    // The item-actions panel as drawn at this moment, also while it comes
    // or goes: whether any of it shows, how far it stands from its place
    // towards the trailing edge (points; 0 in place), and its opacity.
    bool itemActionsOnScreen() const;
    int itemActionsOffset() const;
    double itemActionsOpacity() const;
    // The panel's running move-and-fade, or null when none runs; tests set
    // its current time to look at a moment of it.
    QVariantAnimation* itemActionsMotion() const { return panelMotion_.data(); }
    std::vector<QString> visibleRowNames() const;
    std::vector<QString> footerTexts() const;
    QMessageBox* deleteAlert() const { return alert_; }
    // The list's scroll offset, for the follow-the-selection check.
    int scrollOffset() const;
    // Clicks the row at a position of allItems(), as the pointer would.
    void clickRow(int position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void render();
    void renderFooter();
    void syncAlert();
    void scrollToSelection();
    // Brings the item-actions panel in or takes it out: along the 0.15 s
    // ease-out when the change asks for it, else (and under reduce motion,
    // or while the panel's window is not shown) at once.
    void movePanel(bool in, bool animated);
    // 0: the panel is out at the trailing edge and transparent, the list
    // underneath opaque; 1: the panel in place and opaque, the list gone.
    void setPanelProgress(double progress);
    void placeMiddle();

    CommandPalette& palette_;
    Styler& styler_;
    ThemeColorService& colors_;
    NotificationCenter& notifications_;
    bool filterKeysWhenInactive_ = false;
    QLabel* searchIcon_ = nullptr;
    QLineEdit* search_ = nullptr;
    QToolButton* clear_ = nullptr;
    QLabel* keyCap_ = nullptr;
    // Holds the stack of list and empty text, and over it the actions
    // panel, so that both show while one gives way to the other.
    QWidget* middleArea_ = nullptr;
    QStackedWidget* middle_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    PaletteListCanvas* list_ = nullptr;
    PaletteActionsCanvas* actions_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* footer_ = nullptr;
    QHBoxLayout* hints_ = nullptr;
    QPointer<QMessageBox> alert_;
    int lastSelected_ = -1;
    bool panelTarget_ = false;
    bool lastShowingItemActions_ = false;
    double panelProgress_ = 0;
    QPointer<QVariantAnimation> panelMotion_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace quorvale
