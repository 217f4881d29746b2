// The workspace editor window's two columns and footer, drawn from the styler and bound to the editor's form.
#include "editor/views/workspace_editor_window.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <utility>

#include "editor/views/workspace_app_row_view.h"
#include "shortcuts/views/name_recorder_section.h"
#include "spaces/space_manager.h"
#include "ui/kit_banner.h"
#include "ui/views/focus_chain.h"
#include "ui/views/form_window.h"
#include "ui/views/grouping_tips.h"
#include "ui/views/icon_loader.h"
#include "ui/views/kit_banner_view.h"
#include "ui/views/kit_group_box.h"
#include "ui/views/lazy_items.h"
#include "ui/views/qt_text.h"
#include "ui/views/settings_controls.h"
#include "ui/views/settings_footers.h"
#include "ui/views/styler.h"
#include "ui/views/window_dismissal.h"
#include "workspaces/workspace.h"

namespace quorvale {

namespace {

// Lays out the workspace editor and keeps it in step with the editor's form. Build functions
// create the fixed sections and record their widgets in Parts; subscriptions to the form then call
// the show functions, which read the form again and update just what they cover. Rows are made on
// demand by a lazy list, and the mini-map is replaced as a whole, at most once per turn of the
// event loop. Code that adds or removes controls must end in chainFocus, or Tab would skip them or
// reach them out of place.
constexpr int editorSidePadding = 20;
constexpr int editorEdgePadding = 10;
constexpr int editorLeftSpacing = 15;
constexpr int editorRightSpacing = 20;
constexpr int editorSectionSpacing = 16;
constexpr int editorBlockSpacing = 4;
constexpr int editorSummaryTop = 4;
constexpr int editorListScrollHeight = 240;
constexpr int editorPreviewPadding = 6;
constexpr double editorPreviewRadius = 8.0;
constexpr int editorPreviewWidth = 500;
constexpr int editorPreviewHeight = 220;
constexpr double editorPreviewInset = 28;
constexpr int editorUpdateIconPixels = 11;
constexpr int editorMultiWindowSpacing = 2;
constexpr int editorTipSpacing = 3;
constexpr int editorWarningSpacing = 12;

constexpr const char* editorRestoreTitle = "Restore Settings";
constexpr const char* editorCloseOthersTitle = "Close other apps when restoring";
constexpr const char* editorCloseOthersCaption = "Closes apps not included in this workspace when restoring.";
constexpr const char* editorSkipMissingTitle = "Don't open missing apps";
constexpr const char* editorSkipMissingCaption = "Apps not currently running won't be launched when restoring.";
constexpr const char* editorPreviewTitle = "Preview";
constexpr const char* editorUpdatePositionsTitle = "Update Positions";
constexpr const char* editorUpdatePositionsIcon = "ArrowClockwise";
constexpr const char* editorApplicationsTitle = "Applications";
constexpr const char* editorTipTitle = "Automate with deeplinks";
constexpr const char* editorTipClick = "Click the link icon on any app to add a deeplink";
constexpr const char* editorTipRuns = "Runs a URL, file, or command when the workspace opens";
constexpr const char* editorSelectAllTitle = "Select All";
constexpr const char* editorDeselectAllTitle = "Deselect All";



// The mini-map's box: the window background in a rounded rectangle with the
// card border inside its edge.
class EditorPreviewBox final : public QWidget {
public:
    // The colours are read at paint time, so a theme change needs no more than a repaint.
    EditorPreviewBox(Styler& styler, QWidget* parent) : QWidget(parent), styler_(styler) {
        restyled_ = styler_.subscribeRestyle([this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moves the one-pixel border onto pixel centres, so that it is sharp and none of it is cut
        // off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, editorPreviewRadius, editorPreviewRadius);
        painter.fillPath(shape, styler_.color(KitToken::backgroundWindow));
        painter.setPen(QPen(styler_.color(KitToken::borderCard), 1.0));
        painter.drawPath(shape);
    }

private:
    Styler& styler_;
    Subscription restyled_;
};

// The display-change warning's title and message.
class EditorDisplayWarning final : public QWidget {
public:
    // Unlike the box above, this one hands its colours to labels, which keep them; they have to be
    // set again at each theme change and once at the start.
    EditorDisplayWarning(Styler& styler, QWidget* parent = nullptr) : QWidget(parent), styler_(styler) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(editorWarningSpacing);
        title_ = plainLabel(WorkspaceForm::displayWarningTitle, this);
        title_->setFont(Styler::font(13, KitWeight::semibold));
        column->addWidget(title_);
        message_ = plainLabel(WorkspaceForm::displayWarningMessage, this);
        message_->setFont(Styler::font(11, KitWeight::regular));
        message_->setWordWrap(true);
        column->addWidget(message_);
        restyled_ = styler_.subscribeRestyle([this] { restyle(); });
        restyle();
    }

private:
    void restyle() {
        setTextColor(title_, styler_.color(KitToken::textPrimary));
        setTextColor(message_, styler_.color(KitToken::textSecondary));
    }

    Styler& styler_;
    QLabel* title_;
    QLabel* message_;
    Subscription restyled_;
};

}  // namespace

// The window's widgets and the state it keeps between updates. The widget pointers do not own: Qt
// parents do, and a pointer is null until its build function has run. Widgets that are replaced
// later, such as the mini-map, must have their pointer replaced in the same step.
struct WorkspaceEditorWindow::Parts {
    Parts(const WorkspaceEditorViewServices& given, Scheduler& scheduler) : services(given), dismissal(scheduler) {}

    WorkspaceEditorViewServices services;
    WindowDismissalManager dismissal;

    NameRecorderSection* information = nullptr;
    QComboBox* spaceMenu = nullptr;
    QWidget* restore = nullptr;
    // Entry i of the space menu stands for element i here. The menu holds names alone, so the two
    // must be filled together.
    std::vector<SpaceChoice> shownChoices;
    QFrame* columnDivider = nullptr;

    QVBoxLayout* previewSection = nullptr;
    QPushButton* updatePositions = nullptr;
    KitBanner* multiWindow = nullptr;
    // The lines the present banner was made from, kept to tell whether a new one is needed.
    // Without a value there is no warning and the banner is hidden.
    std::optional<std::vector<std::string>> multiWindowLines;
    QVBoxLayout* previewHolder = nullptr;
    WorkspacePreviewView* preview = nullptr;
    // True from the moment a rebuild is asked for until it starts; further requests in between are
    // absorbed.
    bool previewQueued = false;
    KitBanner* displayWarning = nullptr;

    QLabel* explanation = nullptr;
    KitBanner* tip = nullptr;
    KitGroupBox* listBox = nullptr;
    // Holds the rows; moves into the list's scroll region and back.
    QWidget* list = nullptr;
    LazyItems* rows = nullptr;
    // By place in the list: whether its row's deeplink editor is open, also
    // while the row has no widget.
    std::vector<bool> expanded;
    QScrollArea* listScroll = nullptr;
    QLabel* summary = nullptr;
    QPushButton* selectAll = nullptr;
    QPushButton* deselectAll = nullptr;
    ModalFooter* footer = nullptr;

    // Held for the life of the window, whereas the item subscriptions below are replaced with each
    // new list.
    std::vector<Subscription> subscriptions;
    std::vector<Subscription> itemSubscriptions;
};

// The editor must not be null. Parts is built from the editor's form before the pointer is moved
// into editor_, so parts_ has to stay declared ahead of editor_. The sections come next, then the
// subscriptions, and last the first fill, which needs both the widgets and the form.
WorkspaceEditorWindow::WorkspaceEditorWindow(const WorkspaceEditorViewServices& services,
                                             std::shared_ptr<WorkspaceEditor> editor, QWidget* parent)
    : QWidget(parent),
      parts_(std::make_unique<Parts>(services, editor->form().parts().scheduler)),
      editor_(std::move(editor)) {
    setWindowTitle(qText(editor_->windowTitle()));
    setAccessibleName(windowTitle());
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    resize(contentWidth, contentHeight);

    Parts& p = *parts_;
    Styler& styler = p.services.styler;
    WorkspaceForm& form = editor_->form();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* columns = new QHBoxLayout;
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    outer->addLayout(columns, 1);

    // Built in the order Tab walks: the left column, the right column, then
    // the footer.
    auto* left = new QWidget(this);
    left->setFixedWidth(leftColumnWidth);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    leftColumn->addWidget(buildInformationSection(left));
    // The stretch pushes the restore settings to the bottom of the column and keeps the name
    // section at the top.
    leftColumn->addStretch(1);
    p.restore = buildRestoreSection(left);
    leftColumn->addWidget(p.restore);
    columns->addWidget(left);

    p.columnDivider = new QFrame(this);
    p.columnDivider->setFixedWidth(1);
    columns->addWidget(p.columnDivider);

    auto* scroll = new QScrollArea(this);
    // The column scrolls by wheel and follows the focus (FocusInView); as a
    // Tab stop of its own it would only be a step that shows nothing.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport, so with horizontal scrolling switched off the
    // wrapping texts break within the column instead of running out of it.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    auto* right = new QWidget(scroll);
    right->setAutoFillBackground(false);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(editorSidePadding, editorEdgePadding, editorSidePadding, editorEdgePadding);
    rightColumn->setSpacing(editorRightSpacing);
    rightColumn->addWidget(buildPreviewSection(right));
    p.displayWarning =
        new KitBanner(styler, p.services.defaults, BannerStyle::warning, std::nullopt, new EditorDisplayWarning(styler), right);
    rightColumn->addWidget(p.displayWarning);
    rightColumn->addWidget(buildApplicationsSection(right));
    rightColumn->addStretch(1);
    scroll->setWidget(right);
    columns->addWidget(scroll, 1);

    // The title and the disabled state are read from the form once here. Later changes to the
    // disabled state arrive through showSaveEnabled.
    p.footer = new ModalFooter(
        styler, form.saveTitle(), form.isSaveDisabled(), [this] { editor_->form().cancelPressed(); },
        [this] { editor_->form().savePressed(); }, this);
    outer->addWidget(p.footer);

    // The editor decides when to close and the window carries it out. The callback holds this
    // window's address, so the destructor has to take it back.
    editor_->setDismiss([this](std::function<void()> completion) {
        parts_->dismissal.dismissWindow(this, std::move(completion));
    });

    p.subscriptions.push_back(form.name.subscribe([this](const std::string&) { showSaveEnabled(); }));
    // A change of the list redoes everything that depends on which items exist. Selection changes
    // of single items are subscribed to separately in showItems.
    p.subscriptions.push_back(form.appItems.subscribe([this](const AppSelectionItems&) { showItems(); }));
    p.subscriptions.push_back(form.selectedCount.subscribe([this](int) { showSummary(); }));
    p.subscriptions.push_back(form.closeNonWorkspaceWindows.subscribe(
        [this](bool) { parts_->explanation->setText(qText(editor_->form().explanation())); }));
    p.subscriptions.push_back(form.selectedSpaceId.subscribe([this](const auto&) { showSelectedSpace(); }));
    // Stored spaces can change while the window is open, and the menu is then filled again with
    // the selection kept by id.
    p.subscriptions.push_back(form.parts().spaces.subscribeStoredSpaces([this](const auto&) { fillSpaceMenu(); }));
    p.subscriptions.push_back(styler.subscribeRestyle([this] { restyle(); }));

    fillSpaceMenu();
    // The first mini-map now, not a turn later.
    p.previewQueued = true;
    // Ends in queuePreview, which returns at once because the flag is already set. The mini-map is
    // made directly two lines below, and no second build is left waiting.
    showItems();
    // Has to be false again before the user can change anything: left at true, it would make
    // queuePreview return early every time and the mini-map would never follow the selection.
    p.previewQueued = false;
    rebuildPreview();
    restyle();
    chainFocus();
}

// The subscriptions go first, so that a change in the form during teardown cannot call into
// widgets that are being destroyed. The editor is shared and may outlive the window, hence the
// dismiss callback is withdrawn. The children are deleted in the body, while parts_ still exists.
WorkspaceEditorWindow::~WorkspaceEditorWindow() {
    parts_->subscriptions.clear();
    parts_->itemSubscriptions.clear();
    editor_->setDismiss(nullptr);
    deleteFormChildren(*this);
}

QWidget* WorkspaceEditorWindow::buildInformationSection(QWidget* parent) {
    Parts& p = *parts_;
    Styler& styler = p.services.styler;
    WorkspaceForm& form = editor_->form();
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(editorSidePadding, editorEdgePadding, editorSidePadding, 0);
    column->setSpacing(0);
    p.information = new NameRecorderSection(styler, tr(WorkspaceForm::informationTitle), tr("Workspace name"),
                                            p.services.recorders, form.nameRecorderFields(),
                                            Styler::captionMaximumWidth, section);
    p.spaceMenu = p.information->addSpaceBlock(tr(WorkspaceForm::spaceCaption));
    // activated reports a choice by the user and not setCurrentIndex, so showing a selection does
    // not write it back. With three entries, picking the second gives index 1 and stores the id of
    // shownChoices[1].
    connect(p.spaceMenu, &QComboBox::activated, this, [this](int index) {
        const std::vector<SpaceChoice>& choices = parts_->shownChoices;
        // The sign is tested before the cast, since -1 as an unsigned size would be a huge number.
        if (index >= 0 && static_cast<std::size_t>(index) < choices.size()) {
            editor_->form().selectedSpaceId.set(choices[static_cast<std::size_t>(index)].id);
        }
    });
    column->addWidget(p.information);
    return section;
}

QWidget* WorkspaceEditorWindow::buildRestoreSection(QWidget* parent) {
    Parts& p = *parts_;
    Styler& styler = p.services.styler;
    WorkspaceForm& form = editor_->form();
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(editorSidePadding, 0, editorSidePadding, editorEdgePadding);
    column->setSpacing(editorLeftSpacing);
    column->addWidget(makeSectionTitle(styler, QObject::tr(editorRestoreTitle), section));
    auto* box = new KitGroupBox(styler, section);
    box->setAccessibleName(tr(editorRestoreTitle));
    // The flag is passed by reference, so the row works on the form's own value and not on a copy.
    // The captures by reference are sound because the lambda is not used after this function
    // returns.
    const auto addToggle = [&](const char* title, const char* caption, Published<bool>& flag) {
        auto* row = new ToggleRow(styler, title, caption, flag, false, box);
        styler.apply(row, KitStyle::row);
        row->toggle()->setAccessibleName(tr(title));
        box->column()->addWidget(row);
    };
    addToggle(editorCloseOthersTitle, editorCloseOthersCaption, form.closeNonWorkspaceWindows);
    box->column()->addWidget(makeDivider(box));
    addToggle(editorSkipMissingTitle, editorSkipMissingCaption, form.skipLaunchMissingApps);
    column->addWidget(box);
    return section;
}

// Builds the header and an empty box. The mini-map is put in by rebuildPreview, and the
// multi-window banner is inserted between the two by showMultiWindowNote, which counts on the
// header being the first entry of this layout.
QWidget* WorkspaceEditorWindow::buildPreviewSection(QWidget* parent) {
    Parts& p = *parts_;
    Styler& styler = p.services.styler;
    auto* section = new QWidget(parent);
    p.previewSection = new QVBoxLayout(section);
    p.previewSection->setContentsMargins(0, 0, 0, 0);
    p.previewSection->setSpacing(editorSectionSpacing);

    auto* header = new QHBoxLayout;
    header->addWidget(makeSectionTitle(styler, QObject::tr(editorPreviewTitle), section));
    header->addStretch(1);
    p.updatePositions = new QPushButton(tr(editorUpdatePositionsTitle), section);
    p.updatePositions->setAccessibleName(p.updatePositions->text());
    p.updatePositions->setAutoDefault(false);
    p.updatePositions->setFont(Styler::font(13, KitWeight::regular));
    p.updatePositions->setIconSize(QSize(editorUpdateIconPixels, editorUpdateIconPixels));
    applyBorderedStyle(styler, p.updatePositions);
    connect(p.updatePositions, &QPushButton::clicked, this, [this] { editor_->form().updatePositionsPressed(); });
    header->addWidget(p.updatePositions);
    p.previewSection->addLayout(header);

    auto* box = new EditorPreviewBox(styler, section);
    // 220 for the mini-map and 6 of padding above and below make 232. The height is fixed, so the
    // column does not jump while one mini-map is taken out and the next put in.
    box->setFixedHeight(editorPreviewHeight + 2 * editorPreviewPadding);
    p.previewHolder = new QVBoxLayout(box);
    p.previewHolder->setContentsMargins(editorPreviewPadding, editorPreviewPadding, editorPreviewPadding,
                                        editorPreviewPadding);
    p.previewHolder->setSpacing(0);
    p.previewSection->addWidget(box);
    return section;
}

QWidget* WorkspaceEditorWindow::buildApplicationsSection(QWidget* parent) {
    Parts& p = *parts_;
    Styler& styler = p.services.styler;
    WorkspaceForm& form = editor_->form();
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(editorSectionSpacing);
    column->addWidget(makeSectionTitle(styler, QObject::tr(editorApplicationsTitle), section));
    p.explanation = addWrappingCaption(styler, qText(form.explanation()), column, section);
    p.tip = new KitBanner(styler, p.services.defaults, BannerStyle::tip, std::string(WorkspaceForm::deeplinkTipKey),
                          tipBannerContent(styler, editorTipTitle, false, {editorTipClick, editorTipRuns},
                                           editorTipSpacing),
                          section);
    column->addWidget(p.tip);

    p.listBox = new KitGroupBox(styler, section);
    p.listBox->setAccessibleName(tr(editorApplicationsTitle));
    // The rows live in a widget of their own so that showListScrolling can move them into a scroll
    // region and back without making them again.
    p.list = new QWidget(p.listBox);
    p.list->setAutoFillBackground(false);
    auto* listColumn = new QVBoxLayout(p.list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    p.rows = new LazyItems({.columns = 1, .rowSpacing = 0, .columnSpacing = 0, .keepsEnds = true}, p.list);
    // Starts with no rows: the count is set by showItems once the list's place is decided. The
    // callback stays in use afterwards, whenever the lazy list needs a row it does not have.
    p.rows->reset(0, [this](std::size_t index, QWidget* into) { return makeRow(index, into); });
    // Rows can appear later, for example on scrolling, and have to be put into the Tab order when
    // they do.
    p.rows->onItemsMade = [this] { chainFocus(); };
    listColumn->addWidget(p.rows);
    listColumn->addStretch(1);
    p.listBox->column()->addWidget(p.list);
    column->addWidget(p.listBox);

    auto* summaryRow = new QHBoxLayout;
    summaryRow->setContentsMargins(0, editorSummaryTop, 0, 0);
    p.summary = plainLabel(QString(), section);
    p.summary->setFont(Styler::font(11, KitWeight::regular));
    p.summary->setAccessibleName(tr("Selection"));
    summaryRow->addWidget(p.summary);
    summaryRow->addStretch(1);
    p.selectAll = makeBorderlessButton(tr(editorSelectAllTitle), section);
    p.deselectAll = makeBorderlessButton(tr(editorDeselectAllTitle), section);
    connect(p.selectAll, &QPushButton::clicked, this, [this] { editor_->form().selectAll(); });
    connect(p.deselectAll, &QPushButton::clicked, this, [this] { editor_->form().deselectAll(); });
    summaryRow->addWidget(p.selectAll);
    summaryRow->addWidget(p.deselectAll);
    column->addLayout(summaryRow);
    return section;
}

// Fills the menu and the list of choices from one reading of the form, so that their indexes
// agree, then shows the selected space again.
void WorkspaceEditorWindow::fillSpaceMenu() {
    Parts& p = *parts_;
    p.shownChoices = editor_->form().spaceChoices();
    // Clearing and adding entries changes the current index: the first entry added to an empty
    // menu becomes current. Blocked signals keep these passing values from being announced.
    const QSignalBlocker quiet(p.spaceMenu);
    p.spaceMenu->clear();
    for (const SpaceChoice& choice : p.shownChoices) p.spaceMenu->addItem(qText(choice.name));
    showSelectedSpace();
}

void WorkspaceEditorWindow::showSelectedSpace() {
    Parts& p = *parts_;
    // Stays -1 when the selected id is not among the choices, and the menu then shows no entry
    // rather than a wrong one.
    int index = -1;
    for (std::size_t i = 0; i < p.shownChoices.size(); ++i) {
        if (p.shownChoices[i].id == *editor_->form().selectedSpaceId) index = static_cast<int>(i);
    }
    // When called from fillSpaceMenu the signals are already blocked. A QSignalBlocker restores
    // the state it found, so this one does not unblock them early.
    const QSignalBlocker quiet(p.spaceMenu);
    p.spaceMenu->setCurrentIndex(index);
}

// The lazy list calls this when it needs the row for a place. A place past the end of the form's
// present list gives null instead of a row without an item.
QWidget* WorkspaceEditorWindow::makeRow(std::size_t index, QWidget* parent) {
    Parts& p = *parts_;
    WorkspaceForm& form = editor_->form();
    const AppSelectionItems& items = *form.appItems;
    if (index >= items.size()) return nullptr;
    // Each row keeps its own copy of this bundle, so it may be a local; the objects it refers to
    // must outlive the row.
    const WorkspaceAppRowServices rowServices{p.services.styler, p.services.icons, form, p.services.chooseFile,
                                              [this] { rowControlsChanged(); }};
    auto* row = new WorkspaceAppRowView(rowServices, index, items[index], parent);
    // Scrolled back to, a row opens as it was left; not yet shown, at once.
    if (index < p.expanded.size() && p.expanded[index]) row->setExpanded(true);
    return row;
}

// Runs when a row has opened or closed its editor. It records the state of the rows that have a
// widget and leaves the other entries alone: if row 4 was open when its widget was dropped,
// expanded[4] stays true and makeRow opens it again.
void WorkspaceEditorWindow::rowControlsChanged() {
    Parts& p = *parts_;
    for (const auto& [index, item] : p.rows->madeItems()) {
        if (const auto* row = dynamic_cast<WorkspaceAppRowView*>(item); row != nullptr && index < p.expanded.size()) {
            p.expanded[index] = row->isExpanded();
        }
    }
    chainFocus();
}

// Takes over a new or changed list. The order matters: the list's container is settled first,
// existing rows get their items, the open states get their length, and only then is the lazy list
// told the count, because the rows it makes read both the items and the open states.
void WorkspaceEditorWindow::showItems() {
    Parts& p = *parts_;
    WorkspaceForm& form = editor_->form();
    const AppSelectionItems& items = *form.appItems;

    // Into the scroll region first, so that the rows made are those it shows.
    showListScrolling();
    // Rows stand for places in the list: the ones still there take the item
    // now at their place and keep their editors open.
    for (WorkspaceAppRowView* row : rows()) {
        if (row->index() < items.size()) row->setItem(items[row->index()]);
    }
    // Places that remain keep their state and new ones start closed. Going from five items to
    // three and back to five closes places 3 and 4 but leaves 0 to 2 as they were.
    p.expanded.resize(items.size(), false);
    p.rows->setCount(items.size());

    // Items of the previous list may live on elsewhere, and their changes must no longer reach
    // this window.
    p.itemSubscriptions.clear();
    // Subscribes to the items and not to the rows, so that a selection change also counts for an
    // item whose row has no widget at the moment.
    for (const std::shared_ptr<AppSelectionItem>& item : items) {
        p.itemSubscriptions.push_back(item->isSelected.subscribe([this](bool) { showSelection(); }));
    }
    p.displayWarning->setVisible(form.displayWarning());
    showSummary();
    showSelection();
    chainFocus();
}

// Moves the rows between the group box and a scroll region of fixed height when the form's answer
// changes. The widget holding the rows is moved and not rebuilt, so rows and open editors survive.
void WorkspaceEditorWindow::showListScrolling() {
    Parts& p = *parts_;
    const bool scrolls = editor_->form().listScrolls();
    // listScroll doubles as the present state: it is null exactly while the list stands directly
    // in the box. When the answer matches it, there is nothing to move.
    if (scrolls == (p.listScroll != nullptr)) return;
    if (scrolls) {
        p.listBox->column()->removeWidget(p.list);
        p.listScroll = makeListScrollArea(editorListScrollHeight, p.listBox);
        p.listScroll->setFocusPolicy(Qt::NoFocus);
        p.listScroll->setAccessibleName(tr(editorApplicationsTitle));
        p.listScroll->setWidget(p.list);
        p.listBox->column()->addWidget(p.listScroll);
        p.listScroll->show();
        return;
    }
    // A scroll area owns its widget, so the list has to be taken out before the area is deleted;
    // otherwise the rows would be deleted along with it.
    p.listScroll->takeWidget();
    p.list->setParent(p.listBox);
    p.listBox->column()->removeWidget(p.listScroll);
    delete p.listScroll;
    p.listScroll = nullptr;
    p.listBox->column()->addWidget(p.list);
    // Changing a widget's parent hides it, so it has to be shown explicitly.
    p.list->show();
}

void WorkspaceEditorWindow::showSaveEnabled() { parts_->footer->setSaveDisabled(editor_->form().isSaveDisabled()); }

void WorkspaceEditorWindow::showSummary() {
    parts_->summary->setText(qText(editor_->form().selectionSummary()));
}

// Updates what depends on which items are selected. The summary line is not among it, because it
// follows the form's selected count through its own subscription.
void WorkspaceEditorWindow::showSelection() {
    showSaveEnabled();
    showMultiWindowNote();
    queuePreview();
}

// Replaces the banner when its lines have changed. A banner is made even when there is no warning
// and then hidden, so that after the first call the pointer is never null.
void WorkspaceEditorWindow::showMultiWindowNote() {
    Parts& p = *parts_;
    std::optional<std::vector<std::string>> lines = editor_->form().multiWindowWarning();
    // The null test lets the first call through, when both sides are still without a value. After
    // that, unchanged lines keep the banner and spare a new Tab chain.
    if (p.multiWindow != nullptr && lines == p.multiWindowLines) return;
    p.multiWindowLines = std::move(lines);
    if (p.multiWindow != nullptr) {
        p.previewSection->removeWidget(p.multiWindow);
        // deleteLater waits for the event loop, so the old banner is hidden now to keep it from
        // showing beside its successor.
        p.multiWindow->hide();
        p.multiWindow->deleteLater();
        p.multiWindow = nullptr;
    }
    // With the lines A, B and C, A becomes the title and B and C the rest. With one line the rest
    // is empty, and with none the title is empty too.
    const std::vector<std::string> shown = p.multiWindowLines.value_or(std::vector<std::string>{});
    // The first line names the applications; the others explain.
    std::vector<std::string> rest(shown.size() > 1 ? shown.begin() + 1 : shown.end(), shown.end());
    QWidget* content = tipBannerContent(p.services.styler, shown.empty() ? std::string() : shown.front(), false,
                                        rest, editorMultiWindowSpacing);
    p.multiWindow = new KitBanner(p.services.styler, p.services.defaults, BannerStyle::info, std::nullopt, content,
                                  p.previewSection->parentWidget());
    p.multiWindow->setAccessibleName(tr("Multiple windows"));
    // Under the header, above the mini-map.
    p.previewSection->insertWidget(1, p.multiWindow);
    p.multiWindow->setVisible(p.multiWindowLines.has_value());
    chainFocus();
}

void WorkspaceEditorWindow::queuePreview() {
    // A selection change may come from the mini-map's own close button, and
    // one action may change several selections: the preview is made again
    // once, on the next turn of the event loop.
    Parts& p = *parts_;
    // If one action changes five selections, this function runs five times, but the first call
    // alone posts a rebuild and the other four return here.
    if (p.previewQueued) return;
    p.previewQueued = true;
    // Passing this window as the context makes Qt drop the waiting call if the window is destroyed
    // first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the rebuild, so that a change which arrives during it asks for
            // another one instead of being lost.
            parts_->previewQueued = false;
            rebuildPreview();
        },
        Qt::QueuedConnection);
}

// Throws the old mini-map away and makes a new one from the form's present selection. It ends in
// chainFocus because the controls of the old one are gone.
void WorkspaceEditorWindow::rebuildPreview() {
    Parts& p = *parts_;
    WorkspaceForm& form = editor_->form();
    if (p.preview != nullptr) {
        p.previewHolder->removeWidget(p.preview);
        p.preview->hide();
        // Not deleted on the spot, since an event of the old mini-map may still be under way; it
        // goes when control returns to the event loop.
        p.preview->deleteLater();
    }
    WorkspacePreviewInput input;
    input.windowInfos = form.previewWindowInfos();
    input.savedDisplayArrangement = form.previewArrangement();
    input.previewSize = Size{editorPreviewWidth, editorPreviewHeight};
    input.padding = editorPreviewInset;
    input.showDisplayLabels = true;
    // Closing a window in the mini-map goes through the form. The change of selection it causes
    // comes back through the item subscriptions and queues the next rebuild.
    input.onWindowClose = [this](const WindowInfo& window) { editor_->form().closeFromPreview(window); };
    p.preview = new WorkspacePreviewView(p.services.preview, std::move(input), p.previewHolder->parentWidget());
    p.previewHolder->addWidget(p.preview, 0, Qt::AlignCenter);
    // A child added to a window that is already visible stays hidden until it is shown.
    p.preview->show();
    chainFocus();
}

void WorkspaceEditorWindow::chainFocus() {
    // Rows, banners, the mini-map and deeplink editors are made after the
    // window: Tab is to reach them where they stand, not after the footer.
    Parts& p = *parts_;
    // From here the order follows the screen: the left column, then the right column from top to
    // bottom, then the footer. A control that is added to the window has to be added at its place
    // here too.
    std::vector<QWidget*> order = tabStops(p.information);
    const auto add = [&order](const std::vector<QWidget*>& controls) {
        order.insert(order.end(), controls.begin(), controls.end());
    };
    add(tabStops(p.restore));
    order.push_back(p.updatePositions);
    add(tabStops(p.multiWindow));
    add(tabStops(p.preview));
    add(tabStops(p.displayWarning));
    add(tabStops(p.tip));
    // Rows without a widget have no controls to chain; they join when the lazy list makes them and
    // this runs again.
    for (WorkspaceAppRowView* row : rows()) add(row->tabStops());
    order.push_back(p.selectAll);
    order.push_back(p.deselectAll);
    order.push_back(p.footer->cancelButton());
    order.push_back(p.footer->saveButton());
    chainTabOrder(order);
}

// Covers the parts whose colours this window sets itself. The sections and banners were given the
// styler and are not repeated here.
void WorkspaceEditorWindow::restyle() {
    Parts& p = *parts_;
    Styler& styler = p.services.styler;
    p.columnDivider->setStyleSheet("background-color: " + Styler::cssColor(styler.color(KitToken::borderCard)) +
                                   "; border: none;");
    // The tint is part of the icon's pixels, so a new colour needs a new icon.
    p.updatePositions->setIcon(IconLoader::tinted(IconLoader::icon(editorUpdatePositionsIcon),
                                                  QSize(editorUpdateIconPixels, editorUpdateIconPixels),
                                                  styler.color(KitToken::textPrimary)));
    setTextColor(p.summary, styler.color(KitToken::textSecondary));
    showBorderlessButton(styler, p.selectAll);
    showBorderlessButton(styler, p.deselectAll);
}

QLineEdit* WorkspaceEditorWindow::nameField() const { return parts_->information->nameField(); }

QComboBox* WorkspaceEditorWindow::spaceMenu() const { return parts_->spaceMenu; }

QPushButton* WorkspaceEditorWindow::updatePositionsButton() const { return parts_->updatePositions; }

QPushButton* WorkspaceEditorWindow::selectAllButton() const { return parts_->selectAll; }

QPushButton* WorkspaceEditorWindow::deselectAllButton() const { return parts_->deselectAll; }

QPushButton* WorkspaceEditorWindow::cancelButton() const { return parts_->footer->cancelButton(); }

QPushButton* WorkspaceEditorWindow::saveButton() const { return parts_->footer->saveButton(); }

// Gives the rows that have a widget, which can be fewer than the items. A row's position in this
// result is not its place in the list, so use index() for that. The pointers should not be kept,
// since the lazy list may drop rows.
std::vector<WorkspaceAppRowView*> WorkspaceEditorWindow::rows() const {
    std::vector<WorkspaceAppRowView*> made;
    for (const auto& [index, item] : parts_->rows->madeItems()) {
        if (auto* row = dynamic_cast<WorkspaceAppRowView*>(item)) made.push_back(row);
    }
    return made;
}

// The result is good until the next rebuild, which replaces the view; ask again after a selection
// change.
WorkspacePreviewView* WorkspaceEditorWindow::preview() const { return parts_->preview; }

// The display warning is asked for again after the editor has been told that it is on screen, so
// the banner reflects the state at that time and not the one from construction.
void WorkspaceEditorWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    formCameOnScreen(*this, *event, *nameField(), [this] {
        editor_->cameOnScreen();
        parts_->displayWarning->setVisible(editor_->form().displayWarning());
    });
}

void WorkspaceEditorWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, such as minimizing, and does not count as
    // leaving. The editor is told just when the program itself hides the window.
    if (!event->spontaneous()) editor_->leftScreen();
}

}  // namespace quorvale
