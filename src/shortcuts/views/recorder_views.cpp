// The program's recorder views as widgets.
#include "shortcuts/views/recorder_views.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>
#include <utility>

#include "shortcuts/recorder_conflict_guard.h"
#include "shortcuts/shortcut_registry.h"
#include "ui/kit_banner.h"
#include "ui/views/icon_loader.h"
#include "ui/views/styler.h"

namespace quorvale {

namespace {

// Leading labels line up in a column at least this wide.
constexpr int kLabelMinimumWidth = 100;
// The menu button is a square of this side, and its icon takes 8 less: 16 by 16.
constexpr int kMenuSide = 24;

}  // namespace

// Starts from the standard style and replaces only the colours below, so whatever else the style
// holds keeps its standard value. Handed to the view as its style source, it reads the styler's
// colours at each call.
chordwell::ChordwellStyle quorvaleChordwellStyle(const Styler& styler) {
    chordwell::ChordwellStyle style = chordwell::standardChordwellStyle(styler);
    style.accent = styler.color(KitToken::accent);
    style.background = styler.color(KitToken::backgroundCard);
    style.hoverBackground = withOpacity(styler.color(KitToken::textSecondary), 0.15);
    style.border = styler.color(KitToken::borderCard);
    style.text = styler.color(KitToken::textPrimary);
    style.secondaryText = styler.color(KitToken::textSecondary);
    return style;
}

// The shared base of the public constructors, which delegate here and then fill in onChange_ and,
// where needed, ownGuard_. The handler given to the view looks at those members only when it is
// called, so setting them afterwards is enough.
QuorvaleChordwell::QuorvaleChordwell(const chordwell::ChordwellServices& services, const ShortcutName& name,
                                     QWidget* parent)
    : QWidget(parent),
      recorder_(new chordwell::ChordwellView(
          services, name, tr(placeholderText),
          [this](const std::optional<Shortcut>& value) {
              // An own guard comes first: it checks the combination, and onChange_ then hears of
              // it from the guard's `checked` handler. Calling both here would report a refused
              // combination, and an accepted one twice.
              if (ownGuard_) {
                  ownGuard_->recorded(value);
              } else if (onChange_) {
                  onChange_(value);
              }
          },
          this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(recorder_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // This wrapper settles the height (a refusal's, at a held width); the
    // recorder, fixed at its one-line hint, would keep a refusal's second
    // line out of a taller wrapper.
    recorder_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // No focus proxy: a wrapper that hands its focus on is a Tab stop of its
    // own where it was made, and a page that orders its recorders for Tab
    // would leave that stop behind, leading back into the page.
    recorder_->setStyleSource(quorvaleChordwellStyle);
}

// Leaves the name out of its own query: otherwise recording the combination it already has could
// be refused as a conflict with itself.
QuorvaleChordwell::QuorvaleChordwell(const chordwell::ChordwellServices& services, ShortcutName name,
                                     ChangeHandler onChange, QWidget* parent)
    : QuorvaleChordwell(services, name, ShortcutConflictQuery{.excludeName = name}, std::move(onChange), parent) {}

// Without a conflict lookup no guard is made, and the view's recordings go straight to onChange_.
// `query` is then unused.
QuorvaleChordwell::QuorvaleChordwell(const chordwell::ChordwellServices& services, ShortcutName name,
                                     ShortcutConflictQuery query, ChangeHandler onChange, QWidget* parent)
    : QuorvaleChordwell(services, name, parent) {
    onChange_ = std::move(onChange);
    if (services.findConflict) guardOwnName(services, name, std::move(query));
}

// The guard belongs to the caller and is held by reference. ownGuard_ stays null, so each
// recording reaches this guard through onChange_ and is not checked by a second one.
QuorvaleChordwell::QuorvaleChordwell(const chordwell::ChordwellServices& services, RecorderConflictGuard& guard,
                                     QWidget* parent)
    : QuorvaleChordwell(services, guard.name(), parent) {
    onChange_ = [&guard](const std::optional<Shortcut>& value) { guard.recorded(value); };
    hearRecordingStarts(guard);
}

// Passes on only the start of a recording. Its result comes by the other way, through the view's
// change handler.
void QuorvaleChordwell::hearRecordingStarts(RecorderConflictGuard& guard) {
    recordingStarts_ = recorder_->controller().isRecording.subscribe([&guard](bool recording) {
        if (recording) guard.recordingStarted();
    });
}

// Builds the guard and ties its two answers to the pill. For a combination that belongs to "Left
// Half", showNotice keeps the whole notice, then `checked` shows "Used by Left Half" with that
// notice as detail, and onChange_ is not called.
void QuorvaleChordwell::guardOwnName(const chordwell::ChordwellServices& services, const ShortcutName& name,
                                     ShortcutConflictQuery query) {
    ownGuard_ = std::make_unique<RecorderConflictGuard>(RecorderConflictGuardParts{
        .registry = services.registry,
        .name = name,
        .findConflict = services.findConflict,
        .query = std::move(query),
        // Told first, the whole notice: the pill keeps it for its tooltip.
        .showNotice =
            [this](std::optional<std::string> notice) {
                // A notice is only kept here, since the pill also needs the owner and the refused
                // value, which arrive with `checked`. No notice empties the detail and takes the
                // refusal off the pill.
                refusalDetail_ = notice.value_or("");
                if (!notice) recorder_->clearRefusal();
            },
        .checked =
            [this](const std::optional<Shortcut>& value, const std::optional<ShortcutConflict>& conflict) {
                if (conflict) {
                    const std::string owner = shortcutConflictOwnerName(*conflict);
                    recorder_->showRefusal(tr("Used by %1").arg(QString::fromStdString(owner)),
                                           QString::fromStdString(refusalDetail_), value);
                } else if (onChange_) {
                    // Reached only without a conflict; a cleared shortcut comes through as an
                    // empty value.
                    onChange_(value);
                }
            },
    });
    // recordingStarts_ is declared after ownGuard_, so it is destroyed before the guard its
    // handler refers to.
    hearRecordingStarts(*ownGuard_);
}

// Equal minimum and maximum widths mean the width is held. Held at 150, the height is what the
// layout needs at 150, so a refusal that wraps to two lines gets room for both; otherwise the
// plain hint stands.
QSize QuorvaleChordwell::sizeHint() const {
    QSize hint = QWidget::sizeHint();
    const bool held = minimumWidth() == maximumWidth();
    if (held && layout()->hasHeightForWidth()) hint.setHeight(layout()->totalHeightForWidth(maximumWidth()));
    return hint;
}

// Says no while the width is held, which makes the parent's layout take the height from
// sizeHint(). Both methods must use the same test for "held", or the height would be asked for at
// the wrong width.
bool QuorvaleChordwell::hasHeightForWidth() const {
    return minimumWidth() != maximumWidth() && QWidget::hasHeightForWidth();
}

void QuorvaleChordwell::setSubject(const std::string& subject) {
    recorder_->setSubject(QString::fromStdString(subject));
}

// Defined here because the header only declares RecorderConflictGuard, and the unique_ptr needs
// the whole type to delete it.
QuorvaleChordwell::~QuorvaleChordwell() = default;

// Without a label no QLabel is made and label() returns null. The stretch at the end keeps label
// and recorder together at the leading edge.
Chordwell::Chordwell(const chordwell::ChordwellServices& services, ShortcutName name,
                     std::optional<std::string> label, ChangeHandler onChange, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    if (label) {
        label_ = new QLabel(QString::fromStdString(*label), this);
        label_->setMinimumWidth(kLabelMinimumWidth);
        label_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        row->addWidget(label_, 0, Qt::AlignVCenter);
    }
    recorder_ = new QuorvaleChordwell(services, std::move(name), std::move(onChange), this);
    if (label) recorder_->setSubject(*label);
    row->addWidget(recorder_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // The buddy is the inner view, not the wrapper, which does not hand its focus on. It is set
    // last because the recorder is made after the label.
    if (label_) label_->setBuddy(recorder_->recorder());
}

Chordwell::~Chordwell() = default;

// `onReset` hears of the two menu actions only; the recorder gets an empty change handler and
// stores its recordings itself. The menu's handlers copy `action` and `onReset` but hold the
// registry by reference, so the registry must outlive the row.
ChordwellRow::ChordwellRow(const chordwell::ChordwellServices& services, std::string title, ShortcutName action,
                           std::function<void()> onReset, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    auto* name = new QLabel(QString::fromStdString(title), this);
    name->setMinimumWidth(kLabelMinimumWidth);
    name->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    row->addWidget(name, 0, Qt::AlignVCenter);
    row->addStretch(1);
    recorder_ = new QuorvaleChordwell(services, action, {}, this);
    recorder_->setSubject(title);
    row->addWidget(recorder_, 0, Qt::AlignVCenter);
    name->setBuddy(recorder_->recorder());

    menuButton_ = new QToolButton(this);
    menuButton_->setAutoRaise(true);
    menuButton_->setFixedSize(kMenuSide, kMenuSide);
    menuButton_->setIconSize(QSize(kMenuSide - 8, kMenuSide - 8));
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    // Hides the arrow Qt draws on a button with a menu, leaving the whole square to the icon.
    menuButton_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    menuButton_->setAccessibleName(tr("Shortcut options for %1").arg(name->text()));
    menuButton_->setFocusPolicy(Qt::StrongFocus);
    menu_ = new QMenu(menuButton_);
    ShortcutRegistry& registry = services.registry;
    menu_->addAction(tr("Reset to Default"), this, [&registry, action, onReset] {
        // A default comes back bound, also after "Clear Shortcut" let go of
        // the name's hot key; one refresh of the grabs for both.
        const ShortcutRegistry::Batch batch(registry);
        registry.enable(action);
        registry.reset({action});
        // The batch is still open during this call, as it lives to the end of the handler.
        if (onReset) onReset();
    });
    // Not final for the user: "Reset to Default" enables the name again.
    menu_->addAction(tr("Clear Shortcut"), this, [&registry, action, onReset] {
        registry.disable(action);
        if (onReset) onReset();
    });
    menuButton_->setMenu(menu_);
    row->addWidget(menuButton_, 0, Qt::AlignVCenter);

    Styler& styler = services.styler;
    // The tint is fixed in the icon when it is made, so the icon is made once now and again at
    // each restyle.
    const auto paintIcon = [this, &styler] {
        menuButton_->setIcon(QIcon(IconLoader::tinted(IconLoader::icon("Ellipsis"), menuButton_->iconSize(),
                                                      styler.color(KitToken::textSecondary))));
    };
    paintIcon();
    restyled_ = styler.subscribeRestyle(paintIcon);
}

ChordwellRow::~ChordwellRow() = default;

// The text is settled here and not changed later; showing another combination takes a new widget.
ShortcutDisplay::ShortcutDisplay(Styler& styler, std::optional<Shortcut> shortcut, std::string placeholder,
                                 QWidget* parent)
    : QWidget(parent), styler_(styler) {
    std::optional<std::string> text;
    if (shortcut) text = ShortcutConverter::displayString(*shortcut);
    text_ = QString::fromStdString(text.value_or(std::move(placeholder)));
    setFont(Styler::monospaceFont(13, KitWeight::regular));
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A repaint is enough, because paintEvent() fetches its colours anew each time.
    restyled_ = styler_.subscribeRestyle([this] { update(); });
}

ShortcutDisplay::~ShortcutDisplay() = default;

// The extra 12 and 4 are the insets paintEvent() leaves around the text, 6 at each side and 2
// above and below, so change them together. A text 50 wide gives 62 and is raised to 72; one 80
// wide gives 92. `minimumWidth` is this class's constant, which hides QWidget's method of that
// name.
QSize ShortcutDisplay::sizeHint() const {
    const QFontMetrics metrics(font());
    return {std::max(minimumWidth, metrics.horizontalAdvance(text_) + 12), metrics.height() + 4};
}

// Draws with the standard recorder style, without the theme colours quorvaleChordwellStyle() puts
// in.
void ShortcutDisplay::paintEvent(QPaintEvent*) {
    const chordwell::ChordwellStyle neutral = chordwell::standardChordwellStyle(styler_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // Half a unit inside the edge, the 1-wide border covers whole units; on the edge itself, its
    // outer half would be cut off by the widget's bounds.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.fillPath(box, neutral.background);
    painter.setPen(QPen(neutral.border, 1));
    painter.drawPath(box);
    painter.setPen(neutral.text);
    painter.drawText(rect().adjusted(6, 2, -6, -2), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

}  // namespace quorvale
