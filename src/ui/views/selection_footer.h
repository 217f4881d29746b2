// The bottom of a settings page that groups selected items: its footer while nothing is selected, else the bulk selection bar with the page's own actions and "Group Selection".
#pragma once

#include <QPointer>
#include <QPushButton>

#include <functional>
#include <string>
#include <vector>

#include "spaces/workspace_space.h"
#include "ui/bulk_selection.h"
#include "ui/views/bulk_selection_bar.h"

class QHBoxLayout;
class QVBoxLayout;

namespace quorvale {

class FolderGroupingPage;
class SettingsFooter;
class Styler;

class SelectionFooter final {
public:
    struct Parts {
        Styler& styler;
        FolderGroupingPage& page;
        // The page's outer column, whose last item is `footer`; the bar comes
        // in below it while the footer is hidden.
        QVBoxLayout* column;
        SettingsFooter* footer;
        std::string itemName;
        std::string deleteMessage;
        std::function<void()> deleteSelection;
        // What "Select All" selects, read whenever the bar comes or the
        // selection changes.
        std::function<UuidSet()> selectableIds;
        // Puts the page's own bar actions, if any, before "Group Selection".
        std::function<void(QHBoxLayout& line)> addActions;
    };

    explicit SelectionFooter(Parts parts);
    SelectionFooter(const SelectionFooter&) = delete;
    SelectionFooter& operator=(const SelectionFooter&) = delete;

    // Shows what the selection asks for. A bar already shown keeps its
    // actions and is told the selectable ids again; a bar that goes sinks
    // out first and is deleted after.
    void show();

    // Null while nothing is selected (also while a leaving bar sinks out).
    BulkSelectionBar* bar() const { return bar_; }
    QPushButton* groupSelectionButton() const { return bar_ != nullptr ? groupSelection_ : nullptr; }

private:
    Parts parts_;
    QPointer<BulkSelectionBar> bar_;
    QPointer<QPushButton> groupSelection_;
};

// The bar's "Move to Space" menu button, added to `line`: bordered, no
// keyboard focus, shown only while `shown`. Its menu is filled from
// `targets` each time it opens, as the spaces may have changed since the bar
// came, and choosing one runs `move` with its id.
QPushButton* addMoveToSpaceButton(Styler& styler, QHBoxLayout& line, bool shown,
                                  std::function<std::vector<WorkspaceSpace>()> targets,
                                  std::function<void(const Uuid& spaceId)> move);

}  // namespace quorvale
