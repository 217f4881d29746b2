// The footer bars and empty states as widgets.
#include "ui/views/settings_footers.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "ui/views/icon_loader.h"
#include "ui/views/lazy_items.h"
#include "ui/views/qt_text.h"
#include "ui/views/settings_controls.h"
#include "ui/views/styler.h"

namespace quorvale {

// Builds the widgets that settings pages and forms share: free functions returning widgets and
// layouts held by their Qt parents, and a few small widget classes. The divider's object name ties
// it to a rule in Styler::styleSheet(), which gives it its colour and one-pixel height. A page
// part is rebuilt in a fixed order: freshSettingsPageContent() retires the old widget, the caller
// fills the new column, and placeSettingsPageContent() puts it in the page. ModalFooter wraps a
// SettingsFooter, whose bar comes from makeFooterBar(); SettingsEmptyState wraps a
// ContentUnavailableView, which recolours itself through its restyle subscription.
QFrame* makeDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setObjectName(QLatin1String(Styler::dividerObjectName));
    return line;
}

// A list of three rows gets two lines: the first row's holder has the row alone, the other two
// have a divider above theirs.
QWidget* underDivider(QWidget* row, bool first, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!first) column->addWidget(makeDivider(holder));
    // Takes the row away from whatever parent it was built with, so that deleting the holder
    // deletes the row too.
    row->setParent(holder);
    column->addWidget(row);
    return holder;
}

QScrollArea* makeListScrollArea(int height, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the bar always there the rows keep one width, whether or not the list is longer than
    // its region.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setFixedHeight(height);
    // Clears the viewport only. QScrollArea::setWidget() turns the fill on for the widget it is
    // given, so a caller who wants the background to show through clears that one after setWidget,
    // as makeSettingsPageColumn() does.
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

SettingsPageColumn makeSettingsPageColumn(QWidget* owner) {
    auto* scroll = new QScrollArea(owner);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes to the controls, which bring themselves into view; the area
    // itself would be an unnamed stop with no focus to show.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(16);
    scroll->setWidget(content);
    // After setWidget, which fills the widget's background: the page's shows.
    content->setAutoFillBackground(false);
    return {scroll, content, column};
}

// `content` goes in and comes out: null on the first build, which skips the teardown, and on
// return the new widget. That one is a child of the page but not yet in `pageColumn`, so it has no
// place until placeSettingsPageContent() runs. `pageColumn` must already be set on a widget, which
// becomes the parent.
QVBoxLayout* freshSettingsPageContent(QVBoxLayout* pageColumn, QWidget*& content, std::optional<int> spacing) {
    if (content != nullptr) {
        pageColumn->removeWidget(content);
        // Hidden before its lists let go of their items: a control that has
        // the focus hears of its hiding while it still has it (a recorder
        // hands the focus on to its successor), which an item deleted
        // outright never tells.
        content->hide();
        // Its lists would still make items, from the page's new groups,
        // until the deletion comes round.
        for (QWidget* child : content->findChildren<QWidget*>()) {
            if (auto* list = dynamic_cast<LazyItems*>(child)) list->reset(0, {});
        }
        content->deleteLater();
    }
    content = new QWidget(pageColumn->parentWidget());
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    // Zero is a real value and sets the parts flush; only a missing one leaves the style's
    // spacing.
    if (spacing) column->setSpacing(*spacing);
    return column;
}

void placeSettingsPageContent(QVBoxLayout* pageColumn, QWidget* content) {
    // The column must already end in its stretch. With a header and a stretch the count is 2, so
    // the content goes in at index 1, between them.
    pageColumn->insertWidget(pageColumn->count() - 1, content);
    // On a page that is not on screen yet, the content is laid out and shown together with the
    // page.
    if (!pageColumn->parentWidget()->isVisible()) return;
    pageColumn->activate();
    // Done before the show, so that the first paint has the page's colours and not those the style
    // sheet's polish handed out.
    adoptParentPalette(content);
    // Shown now rather than on the loop's next turn: its own layout runs
    // as it shows, which gives every list inside its place.
    content->show();
}

SettingsPageHeader makeSettingsPageHeader(Styler& styler, const char* title, QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(0, 0, 0, 0);
    auto* label = plainLabel(title, header);
    // The style is also recorded on the label, so later restyles of its window renew the title's
    // font and colour without the page's help.
    styler.apply(label, KitStyle::sectionTitle);
    line->addWidget(label);
    line->addStretch(1);
    return {header, line};
}

QPushButton* makeHeaderAccentButton(Styler& styler, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    button->setFocusPolicy(Qt::TabFocus);
    applyAccentProminentStyle(styler, button);
    return button;
}

// `owner` must not have a layout yet, as Qt refuses a second one. `height` is the bar's alone: a
// height of 60 makes 61 with the divider's pixel.
QHBoxLayout* makeFooterBar(QWidget* owner, int height) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeDivider(owner));
    auto* bar = new QWidget(owner);
    bar->setFixedHeight(height);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 16, 0);
    column->addWidget(bar);
    return row;
}

SettingsFooter::SettingsFooter(int height, QWidget* content, QWidget* parent) : QWidget(parent) {
    QHBoxLayout* row = makeFooterBar(this, height);
    if (content != nullptr) row->addWidget(content);
    // Fixed in height, so that spare room in a page goes to the scrolling column above and not to
    // the footer.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QWidget* SettingsFooter::buttonRow(const std::string& title, std::function<void()> action, QWidget* parent) {
    auto* host = new QWidget(parent);
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    auto* button = new QPushButton(qText(title), host);
    button->setAccessibleName(qText(title));
    // Clicked with the pointer; reachable with Tab like every control.
    button->setFocusPolicy(Qt::TabFocus);
    // `host` is the connection's context, so the connection ends with the row. An empty action is
    // allowed, and the click then does nothing.
    QObject::connect(button, &QPushButton::clicked, host, [action = std::move(action)] {
        if (action) action();
    });
    row->addWidget(button);
    return host;
}

ModalFooter::ModalFooter(Styler& styler, const std::string& saveTitle, bool saveDisabled,
                         std::function<void()> onCancel, std::function<void()> onSave, QWidget* parent)
    : QWidget(parent) {
    // Made without a parent; the bar's layout inside the SettingsFooter below adopts it, and owns
    // it from then on.
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addStretch(1);
    cancel_ = new QPushButton(tr("Cancel"), content);
    cancel_->setAccessibleName(cancel_->text());
    save_ = new QPushButton(qText(saveTitle), content);
    save_->setAccessibleName(qText(saveTitle));
    // Qt honours a default button in dialogs only; in other windows Return reaches the button
    // through eventFilter().
    save_->setDefault(true);
    row->addWidget(cancel_);
    row->addWidget(save_);
    applyAccentProminentStyle(styler, save_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SettingsFooter(60, content, this));

    connect(cancel_, &QPushButton::clicked, this, [onCancel] {
        if (onCancel) onCancel();
    });
    connect(save_, &QPushButton::clicked, this, [onSave] {
        if (onSave) onSave();
    });
    setSaveDisabled(saveDisabled);
}

// Nothing to undo here: Qt drops an event filter by itself when the filtering object is destroyed.
ModalFooter::~ModalFooter() = default;

// The window is looked up at each show, since during construction the footer may still sit in a
// passing parent. Showing it again in the same window changes nothing.
void ModalFooter::showEvent(QShowEvent* event) {
    // Escape and Return act anywhere in the form the footer closes, after
    // the focused control had its chance.
    if (QWidget* form = window(); form != watchedWindow_) {
        // The footer has moved to another window. The QPointer is null if the old one is already
        // deleted, so no dead window is touched.
        if (watchedWindow_ != nullptr) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = form;
        form->installEventFilter(this);
    }
    QWidget::showEvent(event);
}

// A key press reaches the window only when the focused widget and its parents left it unhandled,
// so a text field that takes Return for itself keeps it.
bool ModalFooter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the number pad carries KeypadModifier and counts as plain; Ctrl+Return or
        // Shift+Return passes through.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Escape) {
                cancel_->click();
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // The key is swallowed even while saving is disabled, so Return cannot set off
                // something else in the window.
                if (save_->isEnabled()) save_->click();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void showConfirmEnabled(QPushButton* button, bool enabled) {
    button->setEnabled(enabled);
    // Removing the effect also deletes it, so repeated calls never stack fades, and an enabled
    // button is drawn without one.
    button->setGraphicsEffect(nullptr);
    if (!enabled) {
        auto* fade = new QGraphicsOpacityEffect(button);
        fade->setOpacity(0.5);
        button->setGraphicsEffect(fade);
    }
}

// This also governs Return, as eventFilter() asks the button whether it is enabled.
void ModalFooter::setSaveDisabled(bool disabled) { showConfirmEnabled(save_, !disabled); }

ContentUnavailableView::ContentUnavailableView(Styler& styler, const std::string& title, const std::string& iconName,
                                               std::optional<std::string> description, QWidget* parent)
    : QWidget(parent),
      styler_(styler),
      iconName_(iconName),
      icon_(new QLabel(this)),
      title_(new QLabel(qText(title), this)) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(20);
    column->addStretch(1);
    icon_->setAlignment(Qt::AlignCenter);
    column->addWidget(icon_, 0, Qt::AlignHCenter);
    // Left to itself a QLabel guesses the format, and a title that looks like markup would be
    // rendered as such.
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Styler::font(15, KitWeight::medium));
    title_->setAlignment(Qt::AlignCenter);
    column->addWidget(title_, 0, Qt::AlignHCenter);
    if (description) {
        description_ = new QLabel(qText(*description), this);
        description_->setTextFormat(Qt::PlainText);
        description_->setFont(Styler::font(13, KitWeight::regular));
        description_->setAlignment(Qt::AlignCenter);
        description_->setWordWrap(true);
        description_->setContentsMargins(12, 0, 12, 0);
        column->addWidget(description_);
    }
    column->addStretch(1);
    // Comes after the labels are made, because restyle() reads all of them.
    restyled_ = styler_.subscribeRestyle([this] { restyle(); });
    restyle();
}

ContentUnavailableView::~ContentUnavailableView() = default;

// The tinted pixmap has its colour baked in, so it is made anew at each restyle. The description
// label is null when no description was given.
void ContentUnavailableView::restyle() {
    icon_->setPixmap(
        IconLoader::tinted(IconLoader::icon(iconName_), QSize(48, 48), styler_.color(KitToken::textSecondary)));
    setTextColor(title_, styler_.color(KitToken::textPrimary));
    if (description_ != nullptr) setTextColor(description_, styler_.color(KitToken::textSecondary));
}

SettingsEmptyState::SettingsEmptyState(Styler& styler, const std::string& title, const std::string& iconName,
                                       const std::string& description, const std::string& buttonLabel,
                                       std::function<void()> action, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(2);
    column->addStretch(1);
    // The plain string becomes an optional that holds a value, so here the view always makes its
    // description label.
    column->addWidget(new ContentUnavailableView(styler, title, iconName, description, this));
    button_ = new QPushButton(qText(buttonLabel), this);
    button_->setAccessibleName(qText(buttonLabel));
    button_->setFocusPolicy(Qt::TabFocus);
    applyAccentProminentStyle(styler, button_);
    connect(button_, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
    column->addWidget(button_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

}  // namespace quorvale
