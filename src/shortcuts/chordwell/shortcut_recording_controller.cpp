// The recording rules of one recorder control, the grabs it suspends, and the stored value it follows.
#include "shortcuts/chordwell/shortcut_recording_controller.h"

#include <algorithm>
#include <any>
#include <array>
#include <memory>

#include "platform/notification_names.h"

namespace quorvale::chordwell {

namespace {

constexpr std::uint16_t kEscapeKey = 53;
constexpr std::uint16_t kTabKey = 48;
// Backspace, and the Delete key beside Home and End.
constexpr std::array<std::uint16_t, 2> kClearingKeys{51, 117};
// F1 to F20: the only keys taken without Ctrl, Alt or Super.
constexpr std::array<std::uint16_t, 20> kFunctionKeys{122, 120, 99, 118, 96, 97, 98, 100, 101, 109,
                                                      103, 111, 105, 107, 113, 106, 64, 79, 80, 90};

constexpr std::uint64_t kAnyModifier = modifier::shift | modifier::control | modifier::option | modifier::command;
// Shift alone does not make a shortcut.
constexpr std::uint64_t kCommandModifiers = modifier::control | modifier::option | modifier::command;
// How far beyond the control's edge a click still counts as inside it.
constexpr double kClickMargin = 3;

bool isOneOf(std::uint16_t keyCode, const auto& keys) {
    return std::find(keys.begin(), keys.end(), keyCode) != keys.end();
}

// "Add Ctrl, Alt or Super": the modifiers that make a combination a shortcut,
// named the desktop's way.
std::string addModifierMessage() {
    std::string names;
    const std::array<std::uint64_t, 3> bits{modifier::control, modifier::option, modifier::command};
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (i > 0) names += i + 1 == bits.size() ? " or " : ", ";
        names += modifiersDisplayString(bits[i]);
    }
    return "Add " + names;
}

}  // namespace

ShortcutRecordingController::ShortcutRecordingController(ShortcutRegistry& registry, NotificationCenter& notifications,
                                                         ShortcutName name, ChangeHandler onChange)
    : registry_(registry), notifications_(notifications), name_(std::move(name)), onChange_(std::move(onChange)) {
    shortcut.set(registry_.getShortcut(name_));
    nameObserver_ = notifications_.addObserver(notification_names::shortcutByNameDidChange,
                                               [this](const Notification& notification) {
                                                   const auto it = notification.userInfo.find("name");
                                                   if (it == notification.userInfo.end()) return;
                                                   const auto* raw = std::any_cast<std::string>(&it->second);
                                                   if (raw && *raw == name_.rawValue()) {
                                                       shortcut.set(registry_.getShortcut(name_));
                                                   }
                                               });
}

// A control closed or rebuilt while listening never got to stop: its
// suspension ends with it, so the grabs come back, and the recorder is said
// to be gone. The published values are left alone, their views going too.
ShortcutRecordingController::~ShortcutRecordingController() {
    if (!suspension_) return;
    suspension_.reset();
    postRecorderActive(false);
}

void ShortcutRecordingController::startRecording() {
    if (*isRecording) return;
    isRecording.set(true);
    feedback.set(Feedback::none());
    // A combination this program held, typed right after the key that
    // started the recording, was read by a grab still in place: it is
    // recorded as though this control had seen it.
    suspension_.emplace(registry_.suspend([this](const KeyCombination& pressed) {
        handleKeyEvent(KeyEvent{KeyEvent::Type::keyDown, pressed.keyCode, pressed.modifiers});
    }));
    postRecorderActive(true);
}

void ShortcutRecordingController::stopRecording() {
    if (!*isRecording) return;
    isRecording.set(false);
    liveModifiers.set(0);
    feedback.set(Feedback::none());
    suspension_.reset();
    postRecorderActive(false);
}

void ShortcutRecordingController::clearShortcut() {
    registry_.setShortcut(std::nullopt, name_);
    shortcut.set(std::nullopt);
    if (onChange_) onChange_(std::nullopt);
    stopRecording();
}

bool ShortcutRecordingController::handleKeyEvent(const KeyEvent& event) {
    if (!*isRecording) return false;
    switch (event.type) {
        case KeyEvent::Type::keyDown:
            return record(event);
        case KeyEvent::Type::flagsChanged:
            liveModifiers.set(event.modifierFlags & kAnyModifier);
            return false;
        case KeyEvent::Type::keyUp:
            return false;
    }
    return false;
}

void ShortcutRecordingController::handleMouseDown(const std::optional<Rect>& controlBounds, const Point& location) {
    if (!*isRecording) return;
    const bool inside = controlBounds && controlBounds->insetBy(-kClickMargin, -kClickMargin).contains(location);
    if (!inside) stopRecording();
}

void ShortcutRecordingController::handleWindowResigned() { stopRecording(); }

bool ShortcutRecordingController::record(const KeyEvent& event) {
    const std::uint64_t flags = event.modifierFlags;
    if ((flags & kAnyModifier) == 0) {
        if (event.keyCode == kEscapeKey) {
            stopRecording();
            return true;
        }
        if (event.keyCode == kTabKey) {
            stopRecording();
            return false;
        }
        if (isOneOf(event.keyCode, kClearingKeys)) {
            clearShortcut();
            return true;
        }
    }
    if ((flags & kCommandModifiers) == 0 && !isOneOf(event.keyCode, kFunctionKeys)) {
        refuse(addModifierMessage(), Shortcut(event.keyCode, flags & kAnyModifier));
        return true;
    }
    // Kept as the registry answers it: the hot-key bits without the
    // function bit, which no shortcut is recorded with.
    const Shortcut combination = ShortcutConverter::toShortcut(
        ShortcutConverter::toRegistryShortcut(Shortcut(event.keyCode, flags & ~modifier::function)));
    // X11 cannot grab what another client holds, so such a combination is
    // refused for good: listening on would only wait for a press that can
    // change nothing. The message stays until the next recording.
    if (registry_.isTaken(combination)) {
        stopRecording();
        refuse("Used by another program", combination);
        return true;
    }
    registry_.setShortcut(combination, name_);
    shortcut.set(combination);
    if (onChange_) onChange_(combination);
    stopRecording();
    return true;
}

void ShortcutRecordingController::refuse(std::string message, const Shortcut& refused) {
    feedback.set(Feedback::error(std::move(message), refused));
    if (alertSound_) alertSound_();
}

void ShortcutRecordingController::postRecorderActive(bool active) {
    notifications_.post(notification_names::recorderActiveStatusDidChange, {}, {{"isActive", std::any(active)}});
}

}  // namespace quorvale::chordwell
