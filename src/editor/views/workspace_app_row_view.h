// One captured window's row in the workspace editor's application list, and the deeplink editor it opens beneath it.
#pragma once

#include <QAbstractAnimation>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "editor/app_selection_item.h"
#include "editor/views/workspace_editor_window.h"
#include "platform/published.h"
#include "ui/views/settings_controls.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace quorvale {

class ApplicationIcons;
class Styler;
class WorkspaceForm;

// What a row is drawn with and where its input goes. Every reference must
// outlive the rows.
struct WorkspaceAppRowServices {
    Styler& styler;
    ApplicationIcons& icons;
    WorkspaceForm& form;
    DeeplinkFileChooser chooseFile;
    // Runs after a row made or dropped controls of its own (its deeplink
    // editor), so that the window can put them in its Tab order.
    std::function<void()> controlsChanged = {};
};

// The deeplink editor under an expanded row: the kind's symbol, the field
// (each keystroke writes the form's item, and the field follows the item),
// the browse button while the item accepts a path, the clear button while
// there is text (a command's line breaks marked "⏎" in the field, its lines
// in the field's tooltip), and the note for an application whose deeplinks are not
// verified. Its command mode is chosen once, when it is made, from the
// item's text then; the browse button pressed in command mode only leaves
// it.
class DeeplinkEditorView final : public QWidget {
public:
    DeeplinkEditorView(const WorkspaceAppRowServices& services, std::size_t index,
                       std::shared_ptr<AppSelectionItem> item, QWidget* parent = nullptr);
    ~DeeplinkEditorView() override;

    // The row now stands for another item (its list was replaced): the
    // editor follows it and keeps its mode.
    void setItem(std::shared_ptr<AppSelectionItem> item);
    bool isCommandMode() const { return commandMode_; }
    QLineEdit* field() const { return field_; }
    QToolButton* browseButton() const { return browse_; }
    QToolButton* clearButton() const { return clear_; }
    QLabel* note() const { return note_; }
    // Why the text cannot be saved; hidden while it can.
    QLabel* refusal() const { return refusal_; }
    // Its controls in Tab order: the field, browse, clear.
    std::vector<QWidget*> tabStops() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void browse();
    void showItem();
    void restyle();

    WorkspaceAppRowServices services_;
    std::size_t index_;
    std::shared_ptr<AppSelectionItem> item_;
    bool commandMode_ = false;
    QWidget* box_;
    QLabel* symbol_;
    QLineEdit* field_;
    QToolButton* browse_;
    QToolButton* clear_;
    QLabel* note_;
    QLabel* refusal_;
    Subscription deeplinkChanges_;
    Subscription restyled_;
};

// The row of the item at `index` of the form's list: the application's icon,
// its colour dot and display label, the link button while the item has
// deeplink support (in the accent while it has any text), and the selection
// switch. The switch sets the selection; a click anywhere else on the line
// inverts it. The link button opens and closes the deeplink editor below.
// Rows are identified by position: when the list is replaced the row is
// given the item now at its position and keeps its editor open. The editor
// slides down from the row and fades in as it opens (0.18 s, ease in and
// out), and back as it closes; at once under reduce motion. Every control
// is named after the row's window ("Include Kate (Display 1)").
class WorkspaceAppRowView final : public QWidget {
public:
    static constexpr int iconSide = 20;
    static constexpr int dotSide = 8;

    WorkspaceAppRowView(const WorkspaceAppRowServices& services, std::size_t index,
                        std::shared_ptr<AppSelectionItem> item, QWidget* parent = nullptr);
    ~WorkspaceAppRowView() override;

    void setItem(std::shared_ptr<AppSelectionItem> item);
    const AppSelectionItem& item() const { return *item_; }
    std::size_t index() const { return index_; }

    // The line that a click selects or deselects by.
    QWidget* line() const { return line_; }
    QLabel* label() const { return label_; }
    KitSwitch* selectionSwitch() const { return switch_; }
    // Hidden while the item has no deeplink support.
    QToolButton* linkButton() const { return link_; }
    bool isExpanded() const { return editor_ != nullptr; }
    // Null while collapsed.
    DeeplinkEditorView* deeplinkEditor() const { return editor_; }
    void setExpanded(bool expanded);
    // The editor's opening or closing under way, else null; for tests.
    QAbstractAnimation* transition() const { return transition_.data(); }
    // Its controls in Tab order: link, the editor's field, browse and
    // clear, the switch.
    std::vector<QWidget*> tabStops() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showItem();
    void showLabel();
    void showLink();
    void showSelection();

    WorkspaceAppRowServices services_;
    std::size_t index_;
    std::shared_ptr<AppSelectionItem> item_;
    QWidget* line_;
    QLabel* icon_;
    QLabel* dot_;
    QLabel* label_;
    QToolButton* link_;
    KitSwitch* switch_;
    QPointer<DeeplinkEditorView> editor_;
    QPointer<QAbstractAnimation> transition_;
    QString labelText_;
    ItemClick click_;
    std::vector<Subscription> itemSubscriptions_;
    Subscription restyled_;
};

}  // namespace quorvale
