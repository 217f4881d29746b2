// The application rows of the workspace editor and their deeplink editors, drawn from the styler and bound to the form's items.
#include "editor/views/workspace_app_row_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <utility>

#include "editor/deeplink_field.h"
#include "editor/workspace_form.h"
#include "themes/app_color_utility.h"
#include "ui/kit_banner.h"
#include "ui/views/application_icons.h"
#include "ui/views/icon_loader.h"
#include "ui/views/limited_text_fields.h"
#include "ui/views/qt_text.h"
#include "ui/views/styler.h"
#include "ui/views/window_motion.h"

namespace quorvale {

namespace {

// Draws one form item as a row and, while the row is open, an editor for its deeplink text beneath
// it. The item is the shared state: a click or keystroke goes to the form by position, the item
// reports its change, and the subscribed widgets redraw from the item rather than from the input.
// Symbols, modes and path handling are asked of DeeplinkFieldRules again at each redraw. After the
// list is replaced, setItem has to run, since input is sent by position while drawing follows the
// item, and the two must mean the same window.
constexpr int appRowLineSpacing = 12;
constexpr int appRowLabelSpacing = 4;
constexpr int appRowSymbolPixels = 12;
// This comes to 12 + 2 * 6 = 24 wide, and the height below to 12 + 2 * 8 = 28. The symbol itself
// stays 12, so the surplus is padding that still takes clicks.
constexpr int appRowLinkWidth = appRowSymbolPixels + 2 * 6;
constexpr int appRowLinkHeight = appRowSymbolPixels + 2 * 8;
constexpr double appRowLinkIdleOpacity = 0.45;
constexpr int appRowEditorSide = 12;
constexpr int appRowEditorBottom = 8;
constexpr TimedMotion appRowEditorMotion{0.18, TimingCurve::easeInOut()};

constexpr int deeplinkBoxSpacing = 6;
constexpr int deeplinkBoxSideMargin = 8;
constexpr int deeplinkBoxEdgeMargin = 5;
constexpr int deeplinkSymbolWidth = 14;
constexpr int deeplinkButtonSide = 18;
constexpr double deeplinkBoxRadius = 6.0;
constexpr double deeplinkBoxFillOpacity = 0.6;
constexpr double deeplinkBoxLineOpacity = 0.08;
constexpr double deeplinkFocusRadius = 4.0;
constexpr const char* deeplinkBrowseSymbol = "folder.badge.plus";
constexpr const char* deeplinkClearSymbol = "xmark.circle.fill";
// A line field cannot break a line, and would show a command of several
// lines, which runs as several, joined by blanks: each line break shows as
// this mark instead, and turns back into a line break as it is typed.
constexpr char16_t deeplinkLineBreakMark = 0x23CE;

// One character replaces one, so "ls\npwd" shows as "ls⏎pwd" with the same length and the same
// cursor positions.
QString withLineBreakMarks(QString text) { return text.replace(QLatin1Char('\n'), QChar(deeplinkLineBreakMark)); }

// The inverse of withLineBreakMarks. A mark the user typed or pasted also becomes a line break,
// because the field cannot tell it from one that was put there for display.
QString withLineBreaks(QString text) { return text.replace(QChar(deeplinkLineBreakMark), QLatin1Char('\n')); }

// A plain button showing one symbol, ringed while it has the keyboard.
class DeeplinkSymbolButton final : public QToolButton {
public:
    DeeplinkSymbolButton(const Styler& styler, QWidget* parent) : QToolButton(parent), styler_(styler) {}

protected:
    // The ring is painted after the base class has drawn, so it lies over the button instead of
    // under it. The style sheet set in deeplinkSymbolButton removes the border, which leaves this
    // ring as the visible sign of focus.
    void paintEvent(QPaintEvent* event) override {
        QToolButton::paintEvent(event);
        if (!hasFocus()) return;
        QPainter painter(this);
        styler_.paintFocusRing(painter, QRectF(rect()), deeplinkFocusRadius);
    }

private:
    const Styler& styler_;
};

// The button belongs to its Qt parent. A 12 pixel symbol in an 18 pixel square leaves 3 on each
// side; the row's link button replaces that size with its own larger one.
QToolButton* deeplinkSymbolButton(const Styler& styler, QWidget* parent) {
    auto* button = new DeeplinkSymbolButton(styler, parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(deeplinkButtonSide, deeplinkButtonSide);
    button->setIconSize(QSize(appRowSymbolPixels, appRowSymbolPixels));
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    return button;
}

// The colour is baked into the pixels, so an icon made here does not follow a theme change: the
// restyle paths have to make it again.
QIcon appRowSymbol(const std::string& name, const QColor& color) {
    return QIcon(IconLoader::tinted(IconLoader::icon(name), QSize(appRowSymbolPixels, appRowSymbolPixels), color));
}

// Draws in logical units on a pixmap of device pixels. At a ratio of 2 the pixmap is 16 by 16, and
// the painter still works in 8 by 8 because the ratio is set before it starts.
QPixmap appRowDot(const Color& color, qreal pixelRatio) {
    QPixmap dot(QSize(WorkspaceAppRowView::dotSide, WorkspaceAppRowView::dotSide) * pixelRatio);
    dot.setDevicePixelRatio(pixelRatio);
    // A new pixmap has undefined contents; without this the corners around the circle could show
    // anything.
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(color));
    painter.drawEllipse(QRectF(0, 0, WorkspaceAppRowView::dotSide, WorkspaceAppRowView::dotSide));
    return dot;
}

}  // namespace

// The item must not be null, since it is read while the editor is built. Members are initialised
// in the order the header declares them, so box_ has to stay declared ahead of the symbol, field
// and buttons that take it as their parent.
DeeplinkEditorView::DeeplinkEditorView(const WorkspaceAppRowServices& services, std::size_t index,
                                       std::shared_ptr<AppSelectionItem> item, QWidget* parent)
    : QWidget(parent),
      services_(services),
      index_(index),
      item_(std::move(item)),
      box_(new QWidget(this)),
      symbol_(new QLabel(box_)),
      field_(new QLineEdit(box_)),
      browse_(deeplinkSymbolButton(services_.styler, box_)),
      clear_(deeplinkSymbolButton(services_.styler, box_)),
      note_(plainLabel(DeeplinkFieldRules::experimentalNote, this)),
      refusal_(new QLabel(this)) {
    // Decided before the first showItem, which needs the mode for the placeholder and the browse
    // tooltip. Later text changes do not decide it again, so the mode cannot flip under someone
    // who is typing.
    commandMode_ = DeeplinkFieldRules(*item_, services_.form.parts().classes).initialCommandMode();
    limitLineField(field_, lineFieldLimit);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* line = new QHBoxLayout(box_);
    line->setContentsMargins(deeplinkBoxSideMargin, deeplinkBoxEdgeMargin, deeplinkBoxSideMargin,
                             deeplinkBoxEdgeMargin);
    line->setSpacing(deeplinkBoxSpacing);
    symbol_->setFixedWidth(deeplinkSymbolWidth);
    symbol_->setAlignment(Qt::AlignCenter);
    line->addWidget(symbol_);
    field_->setFrame(false);
    field_->setFont(Styler::font(11, KitWeight::regular));
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    line->addWidget(field_, 1);
    line->addWidget(browse_);
    line->addWidget(clear_);
    column->addWidget(box_);
    note_->setFont(Styler::font(10, KitWeight::regular));
    note_->setContentsMargins(2, 0, 2, 0);
    note_->setWordWrap(true);
    note_->setAccessibleName(note_->text());
    column->addWidget(note_);
    refusal_->setFont(Styler::font(10, KitWeight::regular));
    refusal_->setContentsMargins(2, 0, 2, 0);
    refusal_->setWordWrap(true);
    column->addWidget(refusal_);

    // textEdited reports the user's edits but not setText, so the text that showItem writes into
    // the field does not come back here as new input.
    connect(field_, &QLineEdit::textEdited, this,
            [this](const QString& text) { services_.form.setDeeplink(index_, withLineBreaks(text).toStdString()); });
    connect(browse_, &QToolButton::clicked, this, [this] { browse(); });
    // Clearing is no typing: it leaves the mode and the log alone.
    connect(clear_, &QToolButton::clicked, this, [this] { item_->deeplink.set({}); });
    // Subscribes to the item and fills the widgets, so it has to come after the controls and their
    // layout exist.
    setItem(item_);
    restyled_ = services_.styler.subscribeRestyle([this] { restyle(); });
    restyle();
}

DeeplinkEditorView::~DeeplinkEditorView() = default;

// Assigning the new subscription lets go of the one on the previous item, whose later changes must
// not redraw this editor. The explicit showItem brings in the text the new item already has.
void DeeplinkEditorView::setItem(std::shared_ptr<AppSelectionItem> item) {
    item_ = std::move(item);
    deeplinkChanges_ = item_->deeplink.subscribe([this](const std::string&) { showItem(); });
    showItem();
}

std::vector<QWidget*> DeeplinkEditorView::tabStops() const { return {field_, browse_, clear_}; }

// Brings the controls in line with the item and the current mode. It runs after a text change, a
// change of item, a switch of mode and a restyle, so it has to be harmless to repeat.
void DeeplinkEditorView::showItem() {
    const DeeplinkFieldRules rules(*item_, services_.form.parts().classes);
    const QString label = qText(item_->label);
    field_->setAccessibleName(tr("Deeplink for %1").arg(label));
    browse_->setAccessibleName(tr("Browse for %1").arg(label));
    clear_->setAccessibleName(tr("Clear deeplink for %1").arg(label));
    const QString text = qText(*item_->deeplink);
    // setText moves the cursor to the end and drops the undo history. While the user types, the
    // item's text already equals the field's, and the comparison keeps their cursor where it is.
    if (field_->text() != withLineBreakMarks(text)) field_->setText(withLineBreakMarks(text));
    // The lines of a command of several, as lines.
    field_->setToolTip(text.contains(QLatin1Char('\n')) ? text : QString());
    field_->setPlaceholderText(qText(rules.placeholder(commandMode_)));
    const bool acceptsPath = rules.acceptsPath();
    browse_->setVisible(acceptsPath);
    const QString browseHelp = qText(rules.browseTooltipText(commandMode_));
    browse_->setToolTip(browseHelp);
    browse_->setAccessibleDescription(browseHelp);
    // Tests the raw text, so a deeplink of nothing but blanks can still be cleared.
    clear_->setVisible(!item_->deeplink->empty());
    note_->setVisible(item_->bundleID().has_value() && rules.isExperimental());
    const std::optional<std::string> refusal = rules.refusal();
    refusal_->setText(qText(refusal.value_or("")));
    refusal_->setAccessibleName(refusal_->text());
    refusal_->setVisible(refusal.has_value());
    const QColor secondary = services_.styler.color(KitToken::textSecondary);
    symbol_->setPixmap(IconLoader::tinted(IconLoader::icon(rules.iconName()),
                                          QSize(appRowSymbolPixels, appRowSymbolPixels), secondary));
}

// The first press in command mode switches to path mode and stops there; the next one opens the
// chooser. In path mode the chooser opens at once.
void DeeplinkEditorView::browse() {
    if (commandMode_) {
        commandMode_ = false;
        showItem();
        return;
    }
    // What is needed during and after the dialog is copied into locals, because this editor and
    // its members may be destroyed while the dialog runs. The form is held by reference and must
    // outlive the editor.
    WorkspaceForm& form = services_.form;
    const std::size_t index = index_;
    const std::shared_ptr<AppSelectionItem> asked = item_;
    const DeeplinkFileChooser chooseFile = services_.chooseFile;
    if (!chooseFile) return;
    // Cleared by Qt when the editor is destroyed, which makes it the one thing that can be asked
    // about this object after the dialog returns.
    const QPointer<DeeplinkEditorView> alive(this);
    const std::optional<std::string> path =
        chooseFile(window(), DeeplinkFieldRules(*asked, form.parts().classes).browseRequest());
    // Returns without writing when the editor is gone or the user cancelled. No member may be
    // touched before this check.
    if (!alive || !path) return;
    // The dialog runs its own event loop: the value goes to the window it was
    // chosen for, and only while that window still stands at this place.
    const AppSelectionItems& items = *form.appItems;
    // With the dialog opened for place 2 and the list since cut to two items, 2 >= 2 returns here.
    // If the list still has a place 2 but another item stands there, the pointer comparison
    // returns instead, so a path cannot land on the wrong window.
    if (index >= items.size() || items[index] != asked) return;
    form.setDeeplink(index, DeeplinkFieldRules(*asked, form.parts().classes).browsedValue(*path));
}

void DeeplinkEditorView::restyle() {
    const QColor secondary = services_.styler.color(KitToken::textSecondary);
    browse_->setIcon(appRowSymbol(deeplinkBrowseSymbol, secondary));
    clear_->setIcon(appRowSymbol(deeplinkClearSymbol, secondary));
    setTextColor(note_, secondary);
    setTextColor(refusal_, toQColor(systemHueColor(SystemHue::red, services_.styler.isDark())));
    // The background has to stay transparent, because the rounded box is painted by this widget
    // underneath the field.
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                              .arg(Styler::cssColor(services_.styler.color(KitToken::textPrimary))));
    // The kind's symbol is tinted in showItem, so a colour change has to pass through it as well.
    showItem();
    update();
}

void DeeplinkEditorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel outline on pixel centres: a box from 12 to 312 is
    // stroked from 12.5 to 311.5, which stays sharp and inside the edge. Using the geometry of
    // box_ also takes in the margins the row gives the editor.
    const QRectF box = QRectF(box_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, deeplinkBoxRadius, deeplinkBoxRadius);
    painter.fillPath(shape, withOpacity(services_.styler.color(KitToken::backgroundCard), deeplinkBoxFillOpacity));
    painter.setPen(QPen(withOpacity(services_.styler.color(KitToken::textPrimary), deeplinkBoxLineOpacity), 1.0));
    painter.drawPath(shape);
}

// The item must not be null. The widgets are filled by setItem at the end, once everything it
// writes to has been made.
WorkspaceAppRowView::WorkspaceAppRowView(const WorkspaceAppRowServices& services, std::size_t index,
                                         std::shared_ptr<AppSelectionItem> item, QWidget* parent)
    : QWidget(parent),
      services_(services),
      index_(index),
      item_(std::move(item)),
      line_(new QWidget(this)),
      icon_(new QLabel(line_)),
      dot_(new QLabel(line_)),
      label_(plainLabel(QString(), line_)),
      link_(deeplinkSymbolButton(services_.styler, line_)),
      switch_(new KitSwitch(services_.styler, line_)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    services_.styler.apply(line_, KitStyle::row);
    auto* line = new QHBoxLayout(line_);
    // The row style's margins are the line's own.
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(appRowLineSpacing);
    icon_->setFixedSize(iconSide, iconSide);
    line->addWidget(icon_);
    auto* labelLine = new QHBoxLayout;
    labelLine->setSpacing(appRowLabelSpacing);
    dot_->setFixedSize(dotSide, dotSide);
    labelLine->addWidget(dot_);
    // Takes what room the line leaves it, on one line, and elides the rest.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label_->setMinimumWidth(0);
    labelLine->addWidget(label_, 1);
    line->addLayout(labelLine, 1);
    // The padded symbol, all of it the button.
    link_->setFixedSize(appRowLinkWidth, appRowLinkHeight);
    link_->setToolTip(QString::fromUtf8(DeeplinkFieldRules::linkTooltip));
    link_->setAccessibleDescription(link_->toolTip());
    // Rows with and without it are as tall, and their switches line up.
    QSizePolicy linkPolicy = link_->sizePolicy();
    linkPolicy.setRetainSizeWhenHidden(true);
    link_->setSizePolicy(linkPolicy);
    line->addWidget(link_);
    line->addWidget(switch_);
    column->addWidget(line_);
    // The filter sits on the line and not on the whole row, so a click in the deeplink editor
    // below does not change the selection.
    line_->installEventFilter(this);

    connect(link_, &QToolButton::clicked, this, [this] { setExpanded(!isExpanded()); });
    // clicked comes after the switch has flipped and carries the new state, so the form is told
    // the value to take rather than asked to invert its own.
    connect(switch_, &QAbstractButton::clicked, this,
            [this](bool checked) { services_.form.setSelected(index_, checked); });
    restyled_ = services_.styler.subscribeRestyle([this] { showLink(); });
    setItem(item_);
}

WorkspaceAppRowView::~WorkspaceAppRowView() = default;

// Moves the row to another item at the same place. The old subscriptions go first, the row is
// redrawn from the new item's present values, and an open editor is passed the same item so that
// row and editor do not drift apart.
void WorkspaceAppRowView::setItem(std::shared_ptr<AppSelectionItem> item) {
    item_ = std::move(item);
    itemSubscriptions_.clear();
    itemSubscriptions_.push_back(item_->isSelected.subscribe([this](bool) { showSelection(); }));
    itemSubscriptions_.push_back(item_->deeplink.subscribe([this](const std::string&) { showLink(); }));
    showItem();
    if (editor_) editor_->setItem(item_);
}

// An item without an id gets the generic icon and a mid-grey dot, as there is nothing to look
// either up by. labelText_ has to be set before showLabel, which shortens it to fit.
void WorkspaceAppRowView::showItem() {
    const std::optional<std::string>& id = item_->bundleID();
    const QIcon icon = id ? services_.icons.iconOrGeneric(*id) : ApplicationIcons::genericIcon();
    icon_->setPixmap(icon.pixmap(QSize(iconSide, iconSide), devicePixelRatioF()));
    const Color color = id ? AppColorUtility::appColor(*id, item_->windowInfo.frame, 1.0) : Color::white(0.5, 1.0);
    dot_->setPixmap(appRowDot(color, devicePixelRatioF()));
    labelText_ = qText(item_->label);
    switch_->setAccessibleName(tr("Include %1").arg(labelText_));
    link_->setAccessibleName(tr("Deeplink for %1").arg(labelText_));
    line_->setAccessibleName(labelText_);
    showLabel();
    showLink();
    showSelection();
}

void WorkspaceAppRowView::showLabel() {
    // Shortens the full text kept in labelText_, not what the label shows now; otherwise a label
    // cut once would stay cut after the row grew wider. The label's ignored width hint keeps the
    // new text from changing the layout in return.
    label_->setText(label_->fontMetrics().elidedText(labelText_, Qt::ElideRight, std::max(0, label_->width())));
    // The tooltip appears just when something was cut, so a label that fits does not repeat
    // itself.
    label_->setToolTip(label_->text() == labelText_ ? QString() : labelText_);
}

void WorkspaceAppRowView::showLink() {
    const DeeplinkFieldRules rules(*item_, services_.form.parts().classes);
    link_->setVisible(rules.hasDeeplinkSupport());
    const Styler& styler = services_.styler;
    // Accent marks a deeplink that is set; an empty one is the secondary colour at 0.45 opacity.
    const QColor tint = rules.hasText() ? styler.color(KitToken::accent)
                                        : withOpacity(styler.color(KitToken::textSecondary), appRowLinkIdleOpacity);
    link_->setIcon(appRowSymbol(rules.iconName(), tint));
}

void WorkspaceAppRowView::showSelection() {
    // Keeps the switch from announcing a change that came from the item itself.
    const QSignalBlocker quiet(switch_);
    switch_->setChecked(*item_->isSelected);
}

// Asking for the state the row is already in does nothing, so no second editor is made and no
// motion restarts.
void WorkspaceAppRowView::setExpanded(bool expanded) {
    if (expanded == isExpanded()) return;
    const WindowMotion motion([this] { return services_.styler.reduceMotion(); });
    if (!expanded) {
        // As a plain widget: the completion may run while the editor is
        // being destroyed, when it is no DeeplinkEditorView any more.
        const QPointer<QWidget> closing = editor_.data();
        // Cleared before the motion starts: from here on the row counts as collapsed and its Tab
        // stops leave the editor out, although the closing widget stays on screen until the motion
        // ends.
        editor_ = nullptr;
        // Its own button may be what asked: it goes once that is done.
        transition_ = motion.liftOut(closing, appRowEditorMotion, [closing] {
            if (closing) closing->deleteLater();
        });
    } else {
        // The cast holds because the constructor gives the row a QVBoxLayout; it must change along
        // with that layout.
        auto* holder = static_cast<QVBoxLayout*>(layout());
        editor_ = new DeeplinkEditorView(services_, index_, item_, this);
        editor_->setContentsMargins(appRowEditorSide, 0, appRowEditorSide, appRowEditorBottom);
        holder->addWidget(editor_);
        transition_ = motion.dropIn(editor_, appRowEditorMotion);
    }
    // Called after editor_ has its new value, since the window reads isExpanded and tabStops from
    // inside this call.
    if (services_.controlsChanged) services_.controlsChanged();
}

// A collapsed row gives two stops and an open one five. The link button is listed even while it is
// hidden.
std::vector<QWidget*> WorkspaceAppRowView::tabStops() const {
    std::vector<QWidget*> stops{link_};
    if (editor_) {
        for (QWidget* control : editor_->tabStops()) stops.push_back(control);
    }
    stops.push_back(switch_);
    return stops;
}

// Turns a left press and release on the line into one click. The link button and the switch are
// named to click_ as exceptions because they act on their own, and a click that counted twice
// would cancel itself out.
bool WorkspaceAppRowView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == line_) {
        const auto type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                if (type == QEvent::MouseButtonPress) {
                    click_.press(*line_, *mouse, {link_, switch_});
                } else if (click_.release(*line_, *mouse, {link_, switch_})) {
                    services_.form.rowClicked(index_);
                }
                // Left presses and releases on the line end here whether or not they made a click;
                // other buttons and other events go on as usual.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The room for the label depends on the row's width, so it is fitted again after a resize.
void WorkspaceAppRowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    showLabel();
}

}  // namespace quorvale
