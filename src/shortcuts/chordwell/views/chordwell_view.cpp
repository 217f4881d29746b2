// The recorder control as a widget, and Qt's key events in stored key codes.
#include "shortcuts/chordwell/views/chordwell_view.h"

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
                              this)) {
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
        listen(recording);
        refresh();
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
    state.isHovering = hovering_;
    pill_->setState(std::move(state));
    setAccessibleDescription(accessibleValue());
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
    } else {
        qApp->removeEventFilter(this);
        if (grabbedWindow_) grabbedWindow_->setKeyboardGrabEnabled(false);
        grabbedWindow_ = nullptr;
    }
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
    if (!controller_->isRecording.get() && event->modifiers() == Qt::NoModifier &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        startRecordingIfEnabled();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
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

void ChordwellView::hideEvent(QHideEvent* event) {
    controller_->stopRecording();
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
