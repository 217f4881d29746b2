// The swap between a settings page's footer and its bulk selection bar.
#include "ui/views/selection_footer.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "ui/views/qt_text.h"
#include "ui/views/settings_controls.h"
#include "ui/views/settings_footers.h"
#include "window/folder_group_sheet.h"

namespace quorvale {

// Keeps a settings page's bottom area in step with its selection. Each call of show() reads the
// selection afresh: empty brings the footer back and sends a bar away, while a first selected item
// hides the footer and builds a bar below it. bar_ alone records which of the two states holds, so
// later calls only refresh the bar that is there. The separate menu button builder makes one more
// action for such a bar's line.
SelectionFooter::SelectionFooter(Parts parts) : parts_(std::move(parts)) {}

void SelectionFooter::show() {
    if (parts_.page.selection->empty()) {
        if (bar_ != nullptr) {
            // bar_ is cleared before the bar starts to leave, so items selected during the
            // animation get a new bar, not the one about to be deleted.
            BulkSelectionBar* leaving = bar_;
            bar_ = nullptr;
            leaving->leave([leaving] { leaving->deleteLater(); });
        }
        parts_.footer->show();
        return;
    }
    if (bar_ != nullptr) {
        bar_->setSelectable(parts_.selectableIds());
        return;
    }
    parts_.footer->hide();
    auto* actions = new QWidget;
    auto* line = new QHBoxLayout(actions);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    // An empty addActions is skipped, as calling an empty std::function throws.
    if (parts_.addActions) parts_.addActions(*line);
    groupSelection_ = new QPushButton(QObject::tr("Group Selection"), actions);
    groupSelection_->setAccessibleName(groupSelection_->text());
    groupSelection_->setFocusPolicy(Qt::TabFocus);
    applyAccentProminentStyle(parts_.styler, groupSelection_);
    FolderGroupingPage& page = parts_.page;
    // The lambda refers to the page itself, which must therefore outlive the button.
    QObject::connect(groupSelection_, &QPushButton::clicked, groupSelection_,
                     [&page] { page.requestGroupSelection(); });
    line->addWidget(groupSelection_);
    bar_ = new BulkSelectionBar(parts_.styler, page.selection, parts_.selectableIds(), parts_.itemName,
                                parts_.deleteMessage, parts_.deleteSelection, actions,
                                parts_.column->parentWidget());
    parts_.column->addWidget(bar_);
    bar_->enter();
}

QPushButton* addMoveToSpaceButton(Styler& styler, QHBoxLayout& line, bool shown,
                                  std::function<std::vector<WorkspaceSpace>()> targets,
                                  std::function<void(const Uuid& spaceId)> move) {
    auto* button = new QPushButton(QObject::tr("Move to Space"), line.parentWidget());
    button->setAccessibleName(button->text());
    button->setFocusPolicy(Qt::TabFocus);
    auto* menu = new QMenu(button);
    QObject::connect(menu, &QMenu::aboutToShow, menu,
                     [menu, targets = std::move(targets), move = std::move(move)] {
                         menu->clear();
                         for (const WorkspaceSpace& space : targets()) {
                             QAction* action = menu->addAction(qText(space.name));
                             // The id is copied because the list from targets() is gone once the
                             // loop ends, long before an entry is chosen.
                             const Uuid id = space.id;
                             QObject::connect(action, &QAction::triggered, menu, [move, id] { move(id); });
                         }
                     });
    // The menu goes in before the style, which looks for one to decide on room for the arrow.
    button->setMenu(menu);
    applyBorderedStyle(styler, button);
    button->setVisible(shown);
    line.addWidget(button);
    return button;
}

}  // namespace quorvale
