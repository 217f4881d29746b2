// The small controls settings pages and forms share: the filter field, the
// round try-it button, the "⋮" menu tile and button, an item's icon tile,
// the titled switch row, and the accent style of a form's primary button.
#pragma once

#include <QAbstractButton>
#include <QToolButton>
#include <QWidget>
#include <QWidgetAction>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "platform/color.h"
#include "platform/published.h"
#include "ui/kit_controls.h"

class QLabel;
class QLineEdit;
class QMenu;
class QMouseEvent;
class QPainter;
class QRectF;
class QPushButton;
class QVBoxLayout;

namespace quorvale {

class KitCloseButton;
class Styler;

// Qt's modifiers as stored shortcuts' bits: Ctrl is control, Super command.
std::uint64_t heldModifierFlags(Qt::KeyboardModifiers modifiers);
// Reads the keys held now and runs `action` on a selection click (Ctrl held).
bool performIfCommandHeld(const std::function<void()>& action);

class SettingsSearchBar final : public QWidget {
public:
    SettingsSearchBar(Styler& styler, const std::string& placeholder, Published<std::string>& text,
                      QWidget* parent = nullptr);
    ~SettingsSearchBar() override;
    QLineEdit* field() const { return field_; }
    KitCloseButton* clearButton() const { return clear_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    Styler& styler_;
    SearchFieldPresenter presenter_;
    QLabel* icon_;
    QLineEdit* field_;
    KitCloseButton* clear_;
    Subscription textChanges_;
    Subscription restyled_;
};

class PlayCircleButton final : public QAbstractButton {
public:
    PlayCircleButton(Styler& styler, std::function<void()> action, bool disabled, const std::string& helpText,
                     QWidget* parent = nullptr);
    ~PlayCircleButton() override;
    PlayButtonPresenter& presenter() { return presenter_; }
    void setDisabled(bool disabled);
    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Styler& styler_;
    PlayButtonPresenter presenter_;
    Subscription restyled_;
};

class EllipsisMenuLabel final : public QWidget {
public:
    explicit EllipsisMenuLabel(Styler& styler, QWidget* parent = nullptr);
    ~EllipsisMenuLabel() override;
    QSize sizeHint() const override { return {30, 30}; }
    // Draws the focus ring of the button it lies over.
    void setFocusShown(bool shown);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Styler& styler_;
    bool focusShown_ = false;
    Subscription restyled_;
};

// The "⋮" button of an item on a settings page: borderless, 30 × 30, the
// dots drawn over it; a click opens itemMenu() at once. Tab reaches it (a
// click does not move the focus), and Space or Return opens the menu; the
// focus shows as a ring around the dots.
// The owner fills the menu.
class EllipsisMenuButton : public QToolButton {
public:
    EllipsisMenuButton(Styler& styler, QWidget* parent = nullptr);
    ~EllipsisMenuButton() override;
    QMenu* itemMenu() const { return menu_; }
    // Keeps its place in a line, unseen and unusable (an item without actions).
    void holdPlaceOnly();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QMenu* menu_;
    EllipsisMenuLabel* dots_;
};

// An item's icon tile on a settings page, `side` square: `fill` (the
// theme's colour for the kind of item, followed as it changes) with the
// icon in a readable colour, or, while selected, the accent with a white
// check. A tile that marks the active item is 2 points larger, for the
// accent dot it shows at its top-trailing corner while active.
class ItemIconTile final : public QWidget {
public:
    static constexpr int side = 26;

    ItemIconTile(Styler& styler, Published<Color>& fill, const char* iconName, bool marksActive,
                 QWidget* parent = nullptr);
    ~ItemIconTile() override;
    void setSelected(bool selected);
    void setActive(bool active);
    bool isSelected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Styler& styler_;
    Published<Color>& fill_;
    const char* iconName_;
    bool marksActive_;
    bool selected_ = false;
    bool active_ = false;
    Subscription restyled_;
    Subscription recoloured_;
};

// A painted on/off switch; with the keyboard focus it wears the styler's
// focus ring.
class KitSwitch final : public QAbstractButton {
public:
    explicit KitSwitch(Styler& styler, QWidget* parent = nullptr);
    ~KitSwitch() override;
    QSize sizeHint() const override { return {32, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Styler& styler_;
    Subscription restyled_;
};

class ToggleRow final : public QWidget {
public:
    ToggleRow(Styler& styler, std::string title, std::optional<std::string> caption, Published<bool>& isOn,
              bool disabled, QWidget* parent = nullptr);
    ~ToggleRow() override;
    ToggleRowPresenter& presenter() { return presenter_; }
    void setDisabled(bool disabled);
    KitSwitch* toggle() const { return switch_; }
    QLabel* captionLabel() const { return caption_; }

private:
    ToggleRowPresenter presenter_;
    KitSwitch* switch_;
    QLabel* caption_ = nullptr;
    Subscription changes_;
};

// A form section's title (15 pt medium, primary text), named for assistive
// technology by its text.
QLabel* makeSectionTitle(Styler& styler, const QString& text, QWidget* parent);
// A caption under a form row, in a line of its own added to `column`, so
// that the layout asks its wrapped height for the width it really gets.
QLabel* addWrappingCaption(Styler& styler, const QString& text, QVBoxLayout* column, QWidget* parent);

// A borderless 11 pt button in the accent colour ("Select All" under a
// list); showBorderlessButton gives it its colours, again at each restyle.
QPushButton* makeBorderlessButton(const QString& title, QWidget* parent);
void showBorderlessButton(const Styler& styler, QPushButton* button);

// The list/grid switch of a settings page's header: a flat 28 × 24 button
// that runs `toggle` when clicked; showViewStyleSwitch gives it its look.
QToolButton* makeViewStyleSwitch(QWidget* parent, std::function<void()> toggle);

// The list/grid switch in a settings page's header: the icon of the
// arrangement a click selects ("list.bullet" while the grid shows, else
// "square.grid.2x2") in the secondary text colour, and its tooltip:
// `listHelp` while the grid shows, else "Switch to grid view". Call it again
// after a restyle.
void showViewStyleSwitch(Styler& styler, QToolButton* button, bool gridShown,
                         const char* listHelp = "Switch to list view");

// Fills `button` with the accent (or `tint`) and its label in the readable
// colour, now and after every restyle.
void applyAccentProminentStyle(Styler& styler, QPushButton* button, std::optional<Color> tint = std::nullopt);
// The card's fill with a thin card border and its label in primary text, now
// and after every restyle; a menu button keeps room for its arrow (set the
// menu first).
void applyBorderedStyle(Styler& styler, QPushButton* button);

// Gives a label (or any widget drawing text in its window-text colour) the
// colour, leaving the rest of its palette alone.
void setTextColor(QWidget* widget, const QColor& color);

// The selection check, drawn rather than taken from the icon theme, whose
// check icons come in colours of their own.
void paintCheck(QPainter& painter, const QRectF& box, const QColor& color, double lineWidth);

// A selectable item's box on a settings page: the card colour, rounded by
// 8, and while selected a 1 px accent line at half opacity inside its edge.
void paintItemFrame(QPainter& painter, const Styler& styler, const QRectF& box, bool selected);

// A click on a selectable item itself: pressed and released with the left
// button inside it, neither time on one of its controls (each counted while
// visible), so a control that lets its release through to the item (the
// recorder) does not click the item too.
class ItemClick {
public:
    using Controls = std::initializer_list<const QWidget*>;
    void press(const QWidget& item, const QMouseEvent& event, Controls controls);
    // True when this release completes a click on the item.
    bool release(const QWidget& item, const QMouseEvent& event, Controls controls);

private:
    static bool isOnControl(const QWidget& item, const QPoint& point, Controls controls);
    bool pressedOnItem_ = false;
};

// A menu entry whose label is red, for the destructive one: a plain action
// cannot be coloured.
class DestructiveMenuAction final : public QWidgetAction {
public:
    DestructiveMenuAction(Styler& styler, const QString& text, QMenu* menu);

protected:
    QWidget* createWidget(QWidget* parent) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Styler& styler_;
    QMenu* menu_;
};

}  // namespace quorvale
