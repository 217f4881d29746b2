// The workspace manager window: cards, footer, delete question, notice and progress over the presenter.
#include "manager/views/workspace_manager_view.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QScrollArea>
#include <QKeyEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "manager/views/workspace_card_view.h"
#include "ui/views/lazy_items.h"
#include "settings/general/views/qt_backup_file_dialogs.h"
#include "ui/views/confirmation_dialog.h"
#include "ui/views/kit_spinner.h"
#include "ui/views/qt_text.h"
#include "ui/views/settings_footers.h"
#include "ui/views/styler.h"

namespace quorvale {

namespace {

// Shows the workspace manager's presenter as a window with two stacked pages, one for an empty
// list and one with cards and a footer. Changes the presenter publishes come in through
// subscriptions and lead to a rebuild of the cards, a notice, a spinner or a question; clicks,
// menu actions and answers go back to the presenter. List changes are gathered into one rebuild on
// a later turn of the event loop. The notice and the spinner lie outside the layouts, so they are
// placed by hand whenever the view or their content changes.
constexpr int footerHeight = 60;
constexpr int noticeBottomInset = 20;

QPushButton* makeFooterButton(const char* title, QWidget* parent) {
    auto* button = new QPushButton(qText(title), parent);
    button->setAccessibleName(qText(title));
    // A mouse click does not move the focus to the button, so Return and Escape keep their
    // window-wide meaning after one.
    button->setFocusPolicy(Qt::TabFocus);
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 8px 12px; }"));
    return button;
}

}  // namespace

// The order matters: the presenter needs the dialogs, the subscriptions need the presenter, and
// their callbacks use the widgets, so the subscriptions come after all of these and the first
// build comes last.
WorkspaceManagerView::WorkspaceManagerView(Styler& styler, WorkspaceManagerParts parts,
                                           std::optional<WorkspaceFileDialogs> dialogs, QWidget* parent)
    : QWidget(parent), styler_(styler) {
    setAccessibleName(qText(WorkspaceManager::windowTitle));
    if (!dialogs) {
        qtDialogs_ = std::make_unique<QtBackupFileDialogs>(this, exportDialogTitle, importDialogTitle);
        // The callbacks hold this plain pointer while `qtDialogs_` owns the object, so they may be
        // called only as long as that member is set.
        QtBackupFileDialogs* qt = qtDialogs_.get();
        dialogs = WorkspaceFileDialogs{
            .chooseExportLocation = [qt](std::string name,
                                         WorkspaceFileDialogs::Done done) { qt->chooseExportLocation(name, done); },
            .chooseImportFile = [qt](WorkspaceFileDialogs::Done done) { qt->chooseImportFile(done); },
        };
    }
    presenter_ = std::make_unique<WorkspaceManager>(std::move(parts), std::move(*dialogs));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    SettingsPageHeader header = makeSettingsPageHeader(styler_, WorkspaceManager::windowTitle, this);
    header.widget->setContentsMargins(16, 4, 16, 4);
    outer->addWidget(header.widget);
    pages_ = new QStackedLayout;
    outer->addLayout(pages_, 1);

    // Both pages last as long as the view; a rebuild replaces only what is inside them.
    emptyPage_ = new QWidget(this);
    auto* emptyColumn = new QVBoxLayout(emptyPage_);
    emptyColumn->setContentsMargins(24, 24, 24, 24);
    pages_->addWidget(emptyPage_);

    listPage_ = new QWidget(this);
    auto* listColumn = new QVBoxLayout(listPage_);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    auto* scroll = new QScrollArea(listPage_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, and long workspace names are elided instead of
    // scrolled sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(16, 16, 16, 16);
    column_->setSpacing(12);
    cards_ = new LazyItems({1, 12, 0}, content);
    column_->addWidget(cards_);
    // Takes the spare height, so a short list stays at the top.
    column_->addStretch(1);
    scroll->setWidget(content);
    listColumn->addWidget(scroll, 1);

    // The footer belongs to the list page, so Import and Export disappear with it when the list is
    // empty; `keyPressEvent` applies the same condition to their keys.
    auto* footer = new QWidget(listPage_);
    QHBoxLayout* bar = makeFooterBar(footer, footerHeight);
    bar->setSpacing(4);
    bar->addStretch(1);
    import_ = makeFooterButton(WorkspaceManager::importTitle, footer);
    export_ = makeFooterButton(WorkspaceManager::exportTitle, footer);
    bar->addWidget(import_);
    bar->addWidget(export_);
    listColumn->addWidget(footer);
    pages_->addWidget(listPage_);
    connect(import_, &QPushButton::clicked, this, [this] { presenter_->importWorkspaces(); });
    connect(export_, &QPushButton::clicked, this, [this] { presenter_->exportWorkspaces(); });
    notice_ = new QLabel(this);
    // Characters that look like markup in a message are shown as they are.
    notice_->setTextFormat(Qt::PlainText);
    notice_->setFont(Styler::font(13, KitWeight::regular));
    notice_->setWordWrap(true);
    notice_->setAlignment(Qt::AlignCenter);
    // Clicks pass through to the cards and buttons the notice covers.
    notice_->setAttribute(Qt::WA_TransparentForMouseEvents);
    notice_->hide();
    progress_ = new KitSpinner(30, this);
    progress_->hide();

    // The published value is ignored here and read again in `rebuildOnce`, so several changes
    // before the rebuild end in the latest list.
    listChanged_ = presenter_->listed.subscribe([this](const auto&) { rebuild(); });
    contentChanged_ = presenter_->contentGeneration.subscribe([this](auto) { rebuild(); });
    noticeChanged_ = presenter_->notice.subscribe([this](const auto&) { showNotice(); });
    progressChanged_ = presenter_->showProgress.subscribe([this](bool shown) {
        progress_->setVisible(shown);
        placeOverlays();
    });
    alertChanged_ = presenter_->showingDeleteAlert.subscribe([this](bool asking) { askAboutDeletion(asking); });
    commandQuestionChanged_ = presenter_->commandQuestion.subscribe(
        [this](const std::optional<WorkspaceImportCommandQuestion>& question) { askAboutCommands(question); });
    // The spinner's colour and the notice's style sheet hold fixed colours and must be set again.
    // The cards are not rebuilt, as each has its own restyle subscription.
    restyled_ = styler_.subscribeRestyle([this] {
        progress_->setColor(styler_.color(KitToken::textSecondary));
        showNotice();
    });
    progress_->setColor(styler_.color(KitToken::textSecondary));
    // The window opens with its cards.
    rebuildOnce();
}

// The questions go first, since their answers call the presenter. The dialogs are reset explicitly
// because members are destroyed in reverse order of declaration, which would otherwise destroy the
// presenter before them.
WorkspaceManagerView::~WorkspaceManagerView() {
    withdrawConfirmation(question_);
    withdrawConfirmation(commandQuestion_);
    // The presenter's pending file choice answers into it: close the dialogs
    // while it is still there.
    qtDialogs_.reset();
}

void WorkspaceManagerView::rebuild() {
    // An import announces each workspace it adds and each shortcut it sets:
    // the cards are built once, after all of it, on the next turn of the
    // event loop. A change announced while they are built (reading a
    // shortcut can seed it) asks for the next turn's.
    if (rebuildQueued_) return;
    rebuildQueued_ = true;
    // With `this` as the context, Qt drops the queued call if the view is destroyed before it
    // runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the build, not after: a change announced during the build would
            // otherwise find the flag set, return early and be lost.
            rebuildQueued_ = false;
            rebuildOnce();
        },
        Qt::QueuedConnection);
}

// Replaces the whole content from the presenter's present list and picks the page to match. The
// constructor calls it directly; later changes go through `rebuild`, which keeps it from running
// inside the announcement of a change.
void WorkspaceManagerView::rebuildOnce() {
    // A card may be the sender of the menu action that changed the list:
    // the list lets its cards go once that action is done.
    delete emptyState_;
    // The empty state is made anew even when the list was empty before, so its hint is always the
    // current one.
    emptyState_ = nullptr;

    const SharedList<Workspace>& listed = presenter_->listed.get();
    const bool empty = listed.empty();
    if (empty) {
        // Drops the old cards as well, so `cards()` does not return workspaces that are gone.
        cards_->reset(0, {});
        emptyState_ = new ContentUnavailableView(styler_, WorkspaceManager::emptyTitle, WorkspaceManager::emptyIcon,
                                                 presenter_->emptyHint(), emptyPage_);
        emptyPage_->layout()->addWidget(emptyState_);
        // Shown now: a layout would show it only on the loop's next turn.
        emptyState_->show();
        pages_->setCurrentWidget(emptyPage_);
        return;
    }
    // The function is kept and called when a card is wanted, possibly long after this method has
    // returned, so it reads the list through the presenter instead of capturing `listed`.
    cards_->reset(listed.size(), [this](std::size_t index, QWidget* parent) -> QWidget* {
        // Asked between a change and the rebuild it queues: a blank stands
        // in until then.
        const SharedList<Workspace>& shown = presenter_->listed.get();
        // If the list has just gone from five workspaces to three, a request for index 4 ends
        // here.
        if (index >= shown.size()) return nullptr;
        const Workspace& workspace = shown[index];
        // The action's callback keeps its own copy of the workspace: it runs on a later click,
        // when the list the reference points into may have been replaced.
        return new WorkspaceCardView(
            styler_, presenter_->card(workspace),
            [this, workspace](WorkspaceCardAction action) { presenter_->perform(action, workspace); }, parent);
    });
    pages_->setCurrentWidget(listPage_);
}

std::vector<WorkspaceCardView*> WorkspaceManagerView::cards() const {
    std::vector<WorkspaceCardView*> made;
    for (const auto& [index, item] : cards_->madeItems()) {
        if (auto* card = dynamic_cast<WorkspaceCardView*>(item)) made.push_back(card);
    }
    return made;
}

QLabel* WorkspaceManagerView::emptyHint() const {
    // The cast holds because `rebuildOnce` is the one place that sets `emptyState_`, and it stores
    // this type or null.
    auto* state = static_cast<ContentUnavailableView*>(emptyState_);
    return state ? state->descriptionLabel() : nullptr;
}

bool WorkspaceManagerView::showsEmptyState() const { return pages_->currentWidget() == emptyPage_; }

// `isVisible` also needs the window to be shown, so this gives null for a notice set while the
// window is hidden.
QLabel* WorkspaceManagerView::notice() const { return notice_->isVisible() ? notice_ : nullptr; }

// Runs for a new notice and after a restyle, so it reads the present notice instead of taking one.
// The text and style must be set before `placeOverlays` measures the label.
void WorkspaceManagerView::showNotice() {
    const std::optional<WorkspaceManagerNotice>& shown = presenter_->notice.get();
    if (!shown) {
        notice_->hide();
        return;
    }
    // Types other than success and error keep the accent colour.
    QColor fill = styler_.color(KitToken::accent);
    if (shown->type == WorkspaceManagerNoticeType::success) fill = QColor(52, 199, 89);
    if (shown->type == WorkspaceManagerNoticeType::error) fill = QColor(255, 59, 48);
    notice_->setText(qText(shown->message));
    notice_->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 8px; padding: 12px; }")
                               .arg(Styler::cssColor(fill)));
    notice_->show();
    notice_->raise();
    placeOverlays();
}

// Follows the presenter's flag: true opens the question, false withdraws it. Each answer clears
// `question_` before telling the presenter, so if the flag then turns false, the call back into
// this method finds no box to withdraw.
void WorkspaceManagerView::askAboutDeletion(bool asking) {
    if (!asking) {
        withdrawConfirmation(question_);
        return;
    }
    // A repeated true leaves the open box alone instead of stacking a second one.
    if (question_) return;
    openConfirmation(
        styler_, this, qText(presenter_->deleteAlertTitle()), qText(WorkspaceManager::deleteAlertMessage()),
        qText(WorkspaceManager::deleteTitle),
        // The box is answering and closes itself: it is no longer the
        // presenter's to withdraw.
        [this] {
            question_ = nullptr;
            presenter_->confirmDelete();
        },
        [this] {
            question_ = nullptr;
            presenter_->cancelDelete();
        },
        question_);
}

void WorkspaceManagerView::askAboutCommands(const std::optional<WorkspaceImportCommandQuestion>& question) {
    if (!question) {
        withdrawConfirmation(commandQuestion_);
        return;
    }
    if (commandQuestion_) return;
    // Makes one handler for each choice. The handlers run after this method has returned, so they
    // hold `this` and the choice by value.
    const auto answer = [this](WorkspaceImportCommandChoice choice) {
        return [this, choice] {
            // The box is answering and closes itself: it is no longer the
            // presenter's to withdraw.
            commandQuestion_ = nullptr;
            presenter_->answerCommandQuestion(choice);
        };
    };
    // `question` can be dereferenced here because the empty case has returned above.
    openQuestion(styler_, this, qText(WorkspaceManager::commandQuestionTitle),
                 qText(WorkspaceManager::commandQuestionMessage) + "\n\n" +
                     qText(WorkspaceManager::commandQuestionDetails(*question)),
                 {{qText(WorkspaceManager::withoutCommandsTitle), QMessageBox::AcceptRole, true,
                   answer(WorkspaceImportCommandChoice::withoutCommands)},
                  {qText(WorkspaceManager::withCommandsTitle), QMessageBox::DestructiveRole, false,
                   answer(WorkspaceImportCommandChoice::withCommands)}},
                 answer(WorkspaceImportCommandChoice::cancel), commandQuestion_);
}

void WorkspaceManagerView::keyPressEvent(QKeyEvent* event) {
    // Reaches the window from whatever control has the focus and leaves the
    // key alone; not while the window-modal question or a dialog is open.
    const bool listed = !presenter_->listed.get().empty();
    // The keypad's Enter carries the keypad modifier.
    if (listed && (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier)) {
        // Goes through the button's click, so the key does what the mouse does and has no effect
        // while the button is disabled. With Shift or Ctrl held, the key goes to the base class
        // instead.
        if (event->key() == Qt::Key_Escape) return import_->click();
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return export_->click();
    }
    QWidget::keyPressEvent(event);
}

void WorkspaceManagerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlays();
}

// The width is set before the height, since wrapped text gets its height from its width. In a view
// 600 by 400, a text 200 wide gets 200 + 24 for the style sheet's padding + 2 spare = 226, at x
// 187; if it is 40 high, its y is 400 - 20 - 40 = 340. Longer texts wrap at 552, and the limit
// never falls below 120.
void WorkspaceManagerView::placeOverlays() {
    const int widest = std::max(120, width() - 48);
    const QFontMetrics metrics(notice_->font());
    notice_->setFixedWidth(std::min(widest, metrics.horizontalAdvance(notice_->text()) + 24 + 2));
    // A label without text has no height for a width (-1): it then takes none.
    notice_->setFixedHeight(std::max(0, notice_->heightForWidth(notice_->width())));
    notice_->move((width() - notice_->width()) / 2, height() - noticeBottomInset - notice_->height());
    progress_->move((width() - progress_->width()) / 2, (height() - progress_->height()) / 2);
    // Comes last so that the spinner stays above the notice, which `showNotice` raises just before
    // calling this.
    progress_->raise();
}

}  // namespace quorvale
