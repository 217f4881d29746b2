// The recorder control: a pill for one shortcut name that records a new combination when clicked.
#pragma once

#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <optional>
#include <vector>

#include "platform/attention_watch.h"
#include "platform/key_event.h"
#include "platform/published.h"
#include "shortcuts/chordwell/shortcut_recording_controller.h"
#include "shortcuts/shortcut_conflicts.h"
#include "shortcuts/chordwell/views/chordwell_style.h"

class QKeyEvent;
class QMouseEvent;

namespace quorvale {

class HotKeys;
class NotificationCenter;
class ShortcutRegistry;
class Styler;

namespace chordwell {

class ChordwellPill;

// What every recorder is built on.
struct ChordwellServices {
    Styler& styler;
    ShortcutRegistry& registry;
    NotificationCenter& notifications;
    // Who else uses a combination: a recorder of a name of its own refuses
    // what another shortcut has. None: nothing is checked.
    ShortcutConflictLookup findConflict = {};
    // Where the user goes while a recorder holds the keyboard. None: only
    // what the toolkit sees ends a recording (offscreen tests).
    AttentionWatch* attention = nullptr;
};

// A key event of Qt in the stored key codes and modifier bits; nothing for
// a key the stored codes have no place for. A modifier key's press or
// release is a change of the modifiers alone, carrying the modifiers held
// after it. The key is what it types with no modifier held where the
// platform's `keyboard` can tell (HotKeys::unmodifiedKeysym), else the event's keysym,
// read through the one table of stored key codes; an event made without
// one (by Qt itself or a test) is read from its Latin-1 key.
std::optional<KeyEvent> keyEventFromQt(const QKeyEvent& event, const HotKeys& keyboard);

// The recorder control. It owns its controller for its whole life and shows
// it in a pill; a click, Space or Return starts recording, Delete or
// Backspace clears the combination. Right after a recording Return is left
// to the window, whose default button it presses. To assistive technologies
// it is a button named after what it records, its combination the value;
// while it listens the button is pressed and its description says what it
// waits for, and both changes are announced. While it records,
// every key and mouse press of the program passes the controller first, as
// Qt hands it to a window, before any widget or shortcut sees it (an event
// filter on the application stands in for the desktop's local monitor);
// its window losing the focus ends the recording, as do hiding or disabling
// it. While it listens, its window holds the keyboard (an active grab), so
// that a combination another program holds reaches it too; then the toolkit
// hears of no change of focus, and the services' attention watch ends the
// recording, and the grab, the moment the user goes elsewhere (another
// window made active, a click outside the window, the window unmapped,
// minimised or sent to another desktop). Before a key is recorded the watch
// is asked to catch up: a key typed after the user went elsewhere was meant
// for there, and is neither recorded nor acted on.
//
// A refusal shows whole, the refused combination above its reason, the pill
// growing taller where its width is held; the same words are the recorder's
// tooltip and accessible description while the refusal stands.
//
// A recorder hidden while it has the focus (its page drew its row anew after
// the recording stored the combination in the item) hands the focus on to
// the recorder of the same name that replaces it in the same window, shown
// before the event loop's next turn, together with what Return does next.
class ChordwellView final : public QWidget {
public:
    static constexpr const char* accessibleNameText = "Keyboard shortcut";

    ChordwellView(const ChordwellServices& services, ShortcutName name, QString placeholder,
                  ShortcutRecordingController::ChangeHandler onChange = {}, QWidget* parent = nullptr);
    ~ChordwellView() override;

    ShortcutRecordingController& controller() { return *controller_; }
    ChordwellPill* pill() const { return pill_; }
    // Installs the look the pill draws with, from the next drawing on.
    void setStyleSource(ChordwellStyleSource style);
    // The stored combination's text, or "Not set".
    QString accessibleValue() const;
    // What the recorder records, for its accessible name ("Left Half
    // shortcut").
    void setSubject(const QString& subject);
    // A combination the program refused after it was recorded: `message`
    // in the pill below the `refused` combination, `detail` as its tooltip
    // and description, until the next recording starts or clearRefusal().
    void showRefusal(const QString& message, const QString& detail, const std::optional<Shortcut>& refused);
    void clearRefusal();
    // Starts recording unless the control is disabled: a click, a key or an
    // assistive technology's press.
    void startRecordingIfEnabled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Refusal {
        QString message;
        QString detail;
        std::optional<Shortcut> refused;
    };

    void refresh();
    void listen(bool recording);
    // The user went elsewhere while it listened.
    void letGo();
    bool monitorKey(QKeyEvent* event);
    void monitorMouse(QObject* window, QMouseEvent* event);

    Styler& styler_;
    // What the keyboard's keys type unmodified.
    const HotKeys& keyboard_;
    std::unique_ptr<ShortcutRecordingController> controller_;
    ChordwellPill* pill_;
    bool hovering_ = false;
    bool listening_ = false;
    // The window whose keyboard grab this recorder holds while it listens;
    // none when the platform refused it or the window went.
    QPointer<QWindow> grabbedWindow_;
    AttentionWatch* attention_;
    std::optional<AttentionWatch::Handle> attentionWatch_;
    // A recording ended since the control took the focus.
    bool afterRecording_ = false;
    std::optional<Refusal> refusal_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace chordwell
}  // namespace quorvale
