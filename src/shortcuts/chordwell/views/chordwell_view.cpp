// The recorder control as a widget, and Qt's key events in stored key codes.
#include "shortcuts/chordwell/views/chordwell_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <utility>

#include "platform/hot_keys.h"
#include "platform/key_codes.h"
#include "shortcuts/chordwell/views/chordwell_pill.h"
#include "shortcuts/shortcut.h"
#include "ui/views/settings_controls.h"
#include "ui/views/styler.h"

namespace quorvale::chordwell {

namespace {

// The modifier a modifier key sets, or 0 for any other key.
std::uint64_t modifierOfKey(int key) {
    switch (key) {
        case Qt::Key_Shift: return modifier::shift;
        case Qt::Key_Control: return modifier::control;
        case Qt::Key_Alt: return modifier::option;
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R: return modifier::command;
        default: return 0;
    }
}

// The recorder as assistive technologies meet it: a button (pressing it
// starts a recording) whose value is the combination, held pressed while it
// listens.
class ChordwellAccessible final : public QAccessibleWidget {
public:
    explicit ChordwellAccessible(ChordwellView* view) : QAccessibleWidget(view, QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = view()->controller().isRecording.get();
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return view()->accessibleValue();
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override { return QStringList(pressAction()) + QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            view()->startRecordingIfEnabled();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    ChordwellView* view() const { return static_cast<ChordwellView*>(widget()); }
};

QAccessibleInterface* chordwellAccessibleFactory(const QString&, QObject* object) {
    // The view has no meta-object of its own: Qt asks with QWidget's name.
    if (auto* view = dynamic_cast<ChordwellView*>(object)) return new ChordwellAccessible(view);
    return nullptr;
}

// Before a recorder is named: while an assistive technology listens, Qt
// makes (and keeps) a widget's interface at its first change, and one made
// before the factory is there is a plain widget's for good.
void installAccessibleFactory() {
    static const bool installed = (QAccessible::installFactory(chordwellAccessibleFactory), true);
    (void)installed;
}

// What a refusal says to someone who does not see the pill: the refused
// combination, then why.
QString spokenRefusal(const ShortcutRecordingController::Feedback& feedback) {
    const QString combination = refusedCombinationText(feedback);
    const QString message = QString::fromStdString(feedback.message);
    return combination.isEmpty() ? message : combination + QStringLiteral(": ") + message;
}

// Kept on a window for the moment between a focused recorder going and the
// recorder of the same name that replaces it showing; gone at the event
// loop's next turn.
class FocusHandover final : public QObject {
public:
    FocusHandover(QWidget* window, std::string recorderName, bool recorded)
        : QObject(window), name(std::move(recorderName)), afterRecording(recorded) {
        deleteLater();
    }

    // Without a meta-object of its own, it is told from the window's other
    // children by its type.
    static FocusHandover* of(QWidget* window) {
        for (QObject* child : window->children()) {
            if (auto* handover = dynamic_cast<FocusHandover*>(child)) return handover;
        }
        return nullptr;
    }

    const std::string name;
    const bool afterRecording;
};

}  // namespace

std::optional<KeyEvent> keyEventFromQt(const QKeyEvent& event, const HotKeys& keyboard) {
    const bool press = event.type() == QEvent::KeyPress;
    if (!press && event.type() != QEvent::KeyRelease) return std::nullopt;
    // Qt already counts a Shift, Control, Alt or Meta key's own press or
    // release in its modifiers; the Super keys (Meta to Qt) it does not.
    std::uint64_t flags = heldModifierFlags(event.modifiers());
    if (event.key() == Qt::Key_Super_L || event.key() == Qt::Key_Super_R) {
        flags = press ? flags | modifier::command : flags & ~modifier::command;
    }
    if (modifierOfKey(event.key()) != 0) return KeyEvent{KeyEvent::Type::flagsChanged, 0, flags};
    // The key's own keysym first: with Shift held the event carries the
    // symbol typed ("!"), which no stored code stands for, where the key is
    // "1". A key whose unmodified keysym has no code (a keypad key under
    // NumLock) is read by what it typed.
    std::optional<std::uint16_t> keyCode = keyCodeForKeysym(keyboard.unmodifiedKeysym(event.nativeScanCode()));
    if (!keyCode) {
        Keysym keysym = event.nativeVirtualKey();
        if (keysym == 0 && event.key() > 0 && event.key() <= 0xff) keysym = static_cast<Keysym>(event.key());
        keyCode = keyCodeForKeysym(keysym);
    }
    if (!keyCode) return std::nullopt;
    return KeyEvent{press ? KeyEvent::Type::keyDown : KeyEvent::Type::keyUp, *keyCode, flags};
}

ChordwellView::ChordwellView(const ChordwellServices& services, ShortcutName name, QString placeholder,
                             ShortcutRecordingController::ChangeHandler onChange, QWidget* parent)
    : QWidget(parent),
      styler_(services.styler),
      keyboard_(services.registry.hotKeys()),
      controller_(std::make_unique<ShortcutRecordingController>(services.registry, services.notifications,
                                                                std::move(name), std::move(onChange))),
      pill_(new ChordwellPill(services.styler, standardChordwellStyle, [this] { controller_->clearShortcut(); },
                              this)),
      attention_(services.attention) {
    installAccessibleFactory();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pill_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(tr(accessibleNameText));

    PillState first;
    first.placeholder = std::move(placeholder);
    pill_->setState(std::move(first));
    controller_->setAlertSound([] { QApplication::beep(); });
    subscriptions_.push_back(controller_->shortcut.subscribe([this](const auto&) { refresh(); }));
    subscriptions_.push_back(controller_->isRecording.subscribe([this](bool recording) {
        if (recording) refusal_.reset();
        const bool changed = recording != listening_;
        afterRecording_ = !recording && listening_;
        listen(recording);
        refresh();
        // Assistive technologies keep the states they were told of until
        // told that they changed.
        if (changed) {
            QAccessible::State pressed;
            pressed.pressed = true;
            QAccessibleStateChangeEvent event(this, pressed);
            QAccessible::updateAccessibility(&event);
        }
    }));
    subscriptions_.push_back(controller_->liveModifiers.subscribe([this](std::uint64_t) { refresh(); }));
    subscriptions_.push_back(controller_->feedback.subscribe([this](const auto&) { refresh(); }));
    subscriptions_.push_back(styler_.subscribeRestyle([this] {
        pill_->updateGeometry();
        pill_->update();
    }));
    refresh();
}

ChordwellView::~ChordwellView() {
    listen(false);
    subscriptions_.clear();
}

void ChordwellView::setStyleSource(ChordwellStyleSource style) { pill_->setStyleSource(std::move(style)); }

QString ChordwellView::accessibleValue() const {
    return pill_->state().shortcutText.value_or(tr("Not set"));
}

void ChordwellView::setSubject(const QString& subject) { setAccessibleName(tr("%1 shortcut").arg(subject)); }

void ChordwellView::showRefusal(const QString& message, const QString& detail,
                                const std::optional<Shortcut>& refused) {
    refusal_ = Refusal{message, detail, refused};
    refresh();
}

void ChordwellView::clearRefusal() {
    if (!refusal_) return;
    refusal_.reset();
    refresh();
}

void ChordwellView::refresh() {
    PillState state = pill_->state();
    state.shortcutText.reset();
    if (const auto& stored = controller_->shortcut.get()) {
        if (const auto text = ShortcutConverter::displayString(*stored)) state.shortcutText = QString::fromStdString(*text);
    }
    state.isRecording = controller_->isRecording.get();
    const std::string held = modifiersDisplayString(controller_->liveModifiers.get());
    // The key joins on with "+", as in a combination's text.
    state.liveModifiers = held.empty() ? QString() : QString::fromStdString(held + "+");
    state.feedback = controller_->feedback.get();
    // The recorder's own refusal first, as the pill shows it.
    QString refusal;
    if (state.feedback.kind != ShortcutRecordingController::Feedback::Kind::none) {
        refusal = spokenRefusal(state.feedback);
    } else if (refusal_) {
        state.feedback = ShortcutRecordingController::Feedback::error(refusal_->message.toStdString(), refusal_->refused);
        refusal = refusal_->detail.isEmpty() ? spokenRefusal(state.feedback) : refusal_->detail;
    }
    state.isHovering = hovering_;
    state.hasFocus = hasFocus();
    pill_->setState(std::move(state));
    setToolTip(refusal);
    // While it listens, what it waits for in place of the combination it
    // had.
    QString description = refusal;
    if (description.isEmpty()) {
        description = controller_->isRecording.get()
                          ? tr("Recording: press the new combination, or Escape to cancel")
                          : accessibleValue();
    }
    setAccessibleDescription(description);
}

void ChordwellView::listen(bool recording) {
    if (recording == listening_) return;
    listening_ = recording;
    if (recording) {
        qApp->installEventFilter(this);
        // Another program's passive grab would take a combination it holds
        // before the key reached this window, and the recorder could never
        // say why nothing happened; an active grab comes first. Where the
        // platform has no grabs (offscreen), the keys come as they are.
        grabbedWindow_ = window()->windowHandle();
        if (grabbedWindow_ && !grabbedWindow_->setKeyboardGrabEnabled(true)) grabbedWindow_ = nullptr;
        if (attention_) attentionWatch_ = attention_->watch(window()->winId(), [this](AttentionDeparture) { letGo(); });
    } else {
        qApp->removeEventFilter(this);
        if (attentionWatch_) attention_->unwatch(*attentionWatch_);
        attentionWatch_.reset();
        if (grabbedWindow_) grabbedWindow_->setKeyboardGrabEnabled(false);
        grabbedWindow_ = nullptr;
    }
}

void ChordwellView::letGo() {
    attentionWatch_.reset();
    controller_->handleWindowResigned();
    // Nothing was recorded: Return, once the user is back, records.
    afterRecording_ = false;
}

void ChordwellView::startRecordingIfEnabled() {
    if (isEnabled()) controller_->startRecording();
}

bool ChordwellView::eventFilter(QObject* watched, QEvent* event) {
    if (!controller_->isRecording.get()) return false;
    switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Claimed for the key press that follows, so that no menu or
            // shortcut of the program takes the keys being recorded.
            event->accept();
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // A window's delivery only: Qt hands the same event on to its
            // widgets, and one its receiver ignores to that widget's parent.
            return watched->isWindowType() && monitorKey(static_cast<QKeyEvent*>(event));
        case QEvent::MouseButtonPress:
            if (watched->isWindowType()) monitorMouse(watched, static_cast<QMouseEvent*>(event));
            return false;
        default: return false;
    }
}

bool ChordwellView::monitorKey(QKeyEvent* event) {
    if (attention_ && event->type() == QEvent::KeyPress) {
        attention_->catchUp();
        // The user had gone elsewhere before this key: it was typed for
        // there, and does nothing here either.
        if (!controller_->isRecording.get()) return true;
    }
    const auto key = keyEventFromQt(*event, keyboard_);
    // A key no stored code names cannot be recorded; it does nothing else
    // either while the recorder listens.
    if (!key) return event->type() == QEvent::KeyPress;
    return controller_->handleKeyEvent(*key);
}

void ChordwellView::monitorMouse(QObject* window, QMouseEvent* event) {
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
    const QPointF at = event->globalPosition();
    std::optional<Rect> bounds;
    if (window == this->window()->windowHandle() && isVisible()) {
        const QPoint origin = mapToGlobal(QPoint(0, 0));
        bounds = Rect(origin.x(), origin.y(), width(), height());
    }
    controller_->handleMouseDown(bounds, Point{at.x(), at.y()});
}

void ChordwellView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        startRecordingIfEnabled();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ChordwellView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (controller_->isRecording.get() || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    const bool confirm = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Recorded, the user confirms the form: Return goes on to its window.
    if (confirm && afterRecording_) {
        event->ignore();
        return;
    }
    if (confirm || key == Qt::Key_Space) {
        startRecordingIfEnabled();
        event->accept();
        return;
    }
    if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && controller_->shortcut.get() && isEnabled()) {
        controller_->clearShortcut();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChordwellView::focusInEvent(QFocusEvent* event) {
    refresh();
    QWidget::focusInEvent(event);
}

void ChordwellView::focusOutEvent(QFocusEvent* event) {
    afterRecording_ = false;
    refresh();
    QWidget::focusOutEvent(event);
}

void ChordwellView::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    refresh();
    QWidget::enterEvent(event);
}

void ChordwellView::leaveEvent(QEvent* event) {
    hovering_ = false;
    refresh();
    QWidget::leaveEvent(event);
}

void ChordwellView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWidget* shownIn = window();
    FocusHandover* handover = FocusHandover::of(shownIn);
    if (handover == nullptr || handover->name != controller_->name().rawValue()) return;
    const bool afterRecording = handover->afterRecording;
    delete handover;
    setFocus(Qt::OtherFocusReason);
    afterRecording_ = afterRecording;
}

void ChordwellView::hideEvent(QHideEvent* event) {
    controller_->stopRecording();
    if (!event->spontaneous() && hasFocus()) {
        QWidget* hiddenIn = window();
        delete FocusHandover::of(hiddenIn);
        new FocusHandover(hiddenIn, controller_->name().rawValue(), afterRecording_);
    }
    QWidget::hideEvent(event);
}

void ChordwellView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled()) controller_->stopRecording();
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && controller_->isRecording.get()) {
        controller_->handleWindowResigned();
    }
    QWidget::changeEvent(event);
}

}  // namespace quorvale::chordwell
