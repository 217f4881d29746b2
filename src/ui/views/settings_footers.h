// The shared bottom bars and empty states of settings pages and forms: the
// footer bar, the Cancel and save bar, the content-unavailable view and the
// settings empty state with its button.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "platform/published.h"

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace quorvale {

class Styler;

// The kit's thin horizontal line between rows and above bars.
QFrame* makeDivider(QWidget* parent);
// `row` under a divider unless it is the `first` of its list, moved into a
// holder as tall as both: the item of a divided list that a LazyItems
// makes one at a time. `row` is the holder's child.
QWidget* underDivider(QWidget* row, bool first, QWidget* parent);
// A long list's scroll region in a group box, `height` tall: frameless,
// scrolling up and down only with its bar always shown, the box showing
// through. The caller gives it its widget.
QScrollArea* makeListScrollArea(int height, QWidget* parent);

// A settings page's scrolling column: a frameless vertical scroll area that
// lets the window's background show, and the column of sections inside it.
struct SettingsPageColumn {
    QScrollArea* scroll;
    // The column's widget: parent of what goes into `column`.
    QWidget* content;
    QVBoxLayout* column;
};
SettingsPageColumn makeSettingsPageColumn(QWidget* owner);
// Replaces a page's rebuilt part: `content`, when set, leaves the page
// column (hidden now, deleted later: one of its handlers may be running)
// and a fresh widget takes its name. Returns the fresh widget's column,
// `spacing` apart (none: the style's); the caller fills it, then hands
// `content` to placeSettingsPageContent.
QVBoxLayout* freshSettingsPageContent(QVBoxLayout* pageColumn, QWidget*& content, std::optional<int> spacing);
// Puts the page's fresh content in its place, above the stretch that ends the
// column, and lays it out at once, so that the lists in it make the widgets
// of their first screen before anything is painted.
void placeSettingsPageContent(QVBoxLayout* pageColumn, QWidget* content);

// A page's header row: its title in the section title style, then a stretch;
// the page adds its buttons to `line` after it.
struct SettingsPageHeader {
    QWidget* widget;
    QHBoxLayout* line;
};
SettingsPageHeader makeSettingsPageHeader(Styler& styler, const char* title, QWidget* parent);
// The header's main button ("Add Space", "Import Theme…") in the accent
// style; only Tab gives it the focus, so that after a click Escape and
// Return keep their page meaning.
QPushButton* makeHeaderAccentButton(Styler& styler, const QString& text, QWidget* parent);

// The divider line and, below it, the fixed-height bar that footers and the
// bulk selection bar sit in: lays `owner` out and returns the bar's row (16 px
// margins left and right, on a widget of its own) for the caller to fill.
QHBoxLayout* makeFooterBar(QWidget* owner, int height);

class SettingsFooter final : public QWidget {
public:
    SettingsFooter(int height, QWidget* content, QWidget* parent = nullptr);
    // One right-aligned button, for a footer's content.
    static QWidget* buttonRow(const std::string& title, std::function<void()> action, QWidget* parent = nullptr);
};

// Enables or disables a form's confirming button; a disabled one reads at
// half strength.
void showConfirmEnabled(QPushButton* button, bool enabled);

// The Cancel and save bar of form windows: Escape cancels, Return saves while
// saving is allowed.
class ModalFooter final : public QWidget {
public:
    ModalFooter(Styler& styler, const std::string& saveTitle, bool saveDisabled, std::function<void()> onCancel,
                std::function<void()> onSave, QWidget* parent = nullptr);
    ~ModalFooter() override;
    void setSaveDisabled(bool disabled);
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* saveButton() const { return save_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> watchedWindow_;
    QPushButton* cancel_;
    QPushButton* save_;
};

// Icon, title and an optional description, centred.
class ContentUnavailableView final : public QWidget {
public:
    ContentUnavailableView(Styler& styler, const std::string& title, const std::string& iconName,
                           std::optional<std::string> description, QWidget* parent = nullptr);
    ~ContentUnavailableView() override;
    QLabel* descriptionLabel() const { return description_; }

private:
    void restyle();

    Styler& styler_;
    std::string iconName_;
    QLabel* icon_;
    QLabel* title_;
    QLabel* description_ = nullptr;
    Subscription restyled_;
};

// What an empty settings list shows: the content-unavailable view and one
// prominent button.
class SettingsEmptyState final : public QWidget {
public:
    SettingsEmptyState(Styler& styler, const std::string& title, const std::string& iconName,
                       const std::string& description, const std::string& buttonLabel, std::function<void()> action,
                       QWidget* parent = nullptr);
    QPushButton* button() const { return button_; }

private:
    QPushButton* button_;
};

}  // namespace quorvale
