// The model behind one shortcut recorder: what it shows, when it listens, and which key presses it keeps.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/geometry.h"
#include "platform/key_event.h"
#include "platform/notification_center.h"
#include "platform/published.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_name.h"
#include "shortcuts/shortcut_registry.h"

namespace quorvale::chordwell {

// The state and rules of one recorder control for one shortcut name. The
// control's view renders the published values and forwards, while
// `isRecording` is true, the program's own key events, mouse-downs and the
// loss of its window's focus; everything a key press leads to (the stored
// combination, a refusal, the end of the recording) is decided here.
//
// While it records, the registry's grabs are suspended (a grab would take the
// very keys being recorded) and the recorder-active notification says so; a
// controller destroyed while recording gives the grabs back all the same.
// A press a grab read before it was let go of is recorded like any other.
//
// Main thread only. The registry and the centre must outlive it.
class ShortcutRecordingController {
public:
    // The message of the last refused key press, and what was pressed. A
    // combination another program holds ends the recording, and its message
    // stays shown until the next recording starts.
    struct Feedback {
        enum class Kind : std::uint8_t { error, warning, none };
        Kind kind = Kind::none;
        std::string message;
        // The combination refused, its modifiers as held; none for a message
        // about no key.
        std::optional<Shortcut> refused;

        static Feedback error(std::string text, std::optional<Shortcut> refused = std::nullopt) {
            return {Kind::error, std::move(text), refused};
        }
        static Feedback warning(std::string text) { return {Kind::warning, std::move(text), std::nullopt}; }
        static Feedback none() { return {}; }

        friend bool operator==(const Feedback&, const Feedback&) = default;
    };

    // Told of every combination stored or cleared through the control (the
    // hot-key bits only, as the registry answers them); nothing when cleared.
    using ChangeHandler = std::function<void(const std::optional<Shortcut>&)>;

    // Reads the name's stored combination and follows its changes from then on.
    ShortcutRecordingController(ShortcutRegistry& registry, NotificationCenter& notifications, ShortcutName name,
                                ChangeHandler onChange = {});
    ~ShortcutRecordingController();
    ShortcutRecordingController(const ShortcutRecordingController&) = delete;
    ShortcutRecordingController& operator=(const ShortcutRecordingController&) = delete;

    // The combination the registry stores for the name, or nothing.
    Published<std::optional<Shortcut>> shortcut;
    // True while the control listens for a combination.
    Published<bool> isRecording{false};
    // The modifiers held down while recording: only the bits of
    // modifier::shift, control, option and command. Show them with
    // modifiersDisplayString.
    Published<std::uint64_t> liveModifiers{0};
    Published<Feedback> feedback;

    const ShortcutName& name() const { return name_; }

    // Both do nothing when already in the state asked for.
    void startRecording();
    void stopRecording();
    // Removes the stored combination, tells onChange, and ends any recording.
    void clearShortcut();

    // A key event the control's window received while recording (key down,
    // key up or a change of the modifiers alone), with the stored key codes
    // and modifier bits. True when the control consumed it; false when it
    // must go on as usual (Tab still moves the focus, for one). Passes
    // everything on while not recording.
    bool handleKeyEvent(const KeyEvent& event);
    // A left or right mouse-down while recording. `controlBounds` is the
    // control's rectangle in the coordinates of `location`, or nothing when
    // the click is in another window than the control's (or the control has
    // no rectangle): a click outside the control, beyond a small margin, ends
    // the recording. The click itself always goes on to its target.
    void handleMouseDown(const std::optional<Rect>& controlBounds, const Point& location);
    // The control's window lost the keyboard focus: recording ends.
    void handleWindowResigned();

    // Plays the desktop's alert sound at every refused key press; the view
    // installs it. None set: refusals are silent.
    void setAlertSound(std::function<void()> play) { alertSound_ = std::move(play); }

private:
    // Applies the recording rules to one key-down; true when consumed.
    bool record(const KeyEvent& event);
    void refuse(std::string message, const Shortcut& refused);
    void postRecorderActive(bool active);

    ShortcutRegistry& registry_;
    NotificationCenter& notifications_;
    ShortcutName name_;
    ChangeHandler onChange_;
    std::function<void()> alertSound_;
    ObserverToken nameObserver_;
    std::optional<ShortcutRegistry::Suspension> suspension_;
};

}  // namespace quorvale::chordwell
