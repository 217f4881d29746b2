// The window that carries the command palette: shows, toggles, hides with its state kept, and discards it.
#pragma once

#include <QAbstractAnimation>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "palette/command_palette.h"
#include "platform/attention_watch.h"
#include "ui/views/window_motion.h"

namespace quorvale {

class LoggingService;
class Styler;
class ThemeColorService;

// What the host builds a palette over and sends its requests to.
struct CommandPaletteHostParts {
    // The services of a new palette, asked for at each build so that the
    // service container builds them only when the palette is first shown.
    std::function<CommandPaletteServices()> services;
    Styler& styler;
    ThemeColorService& colors;
    LoggingService& logger;
    // Opens the settings on their general page; none: only logged.
    std::function<void()> showSettings;
    // Opens the editor a request names; none: only logged.
    std::function<void(PaletteExternalAction)> openEditor;
    std::function<void()> checkForUpdates;
    std::function<void()> quit;
    // Where the user goes while the palette shows: a click beside it, which
    // a window manager may answer without moving the focus. None: only the
    // focus moving elsewhere hides it (offscreen tests).
    AttentionWatch* attention = nullptr;
};

// The palette's own frameless window, 580 × 480, on top, centred on the
// available area of the screen under the pointer; without a compositing
// manager it is cut to the panel's rounded outline. A show request builds a
// palette (remembering the application that was frontmost), shows a hidden
// one again as it was, or closes a visible one. Losing the focus to another
// window, or a click beside every window of the program (on the bare desktop
// too), hides the palette with its state kept, except while it asks whether
// to delete; its own requests (dismiss, settings, an editor) close it and
// drop it, so the next opening starts afresh.
//
// The window pops in when shown and pops out (shrinking to 98 % while it
// fades over 0.18 s) when hidden or closed, at once under reduce motion.
// The host's state changes at the request, not at the end of the fade, so
// that whatever follows a close (the settings, an editor, a window action
// on the application that had the focus before) runs at once: a palette on
// its way out after losing the focus counts as hidden, and a show request
// during that fade brings the same palette back; a closed palette is
// already gone, and a show request during its fade builds a new one beside
// it. A closed palette stops listening at once; its window fades with a
// still picture of its last look. Main thread only.
class CommandPaletteHost {
public:
    explicit CommandPaletteHost(CommandPaletteHostParts parts);
    ~CommandPaletteHost();
    CommandPaletteHost(const CommandPaletteHost&) = delete;
    CommandPaletteHost& operator=(const CommandPaletteHost&) = delete;

    void showCommandPalette();
    // Hides the palette; `resetState` also drops it.
    void closeCommandPalette(bool resetState);

    // For tests: the palette's window and presenter, when one exists;
    // whether it is shown (not hidden, not on its way out); the windows of
    // closed palettes that are still fading; the last pop the host started
    // (null once it has ended, or when it had nothing to animate).
    QWidget* window() const;
    CommandPalette* palette() const;
    bool isVisible() const;
    std::vector<QWidget*> fadingWindows() const;
    QAbstractAnimation* popInMotion() const { return popIn_.data(); }
    QAbstractAnimation* popOutMotion() const { return popOut_.data(); }

private:
    class Panel;
    void build();
    void panelDeactivated(Panel* panel);
    // Follows where the user goes while the palette shows, until it closes.
    void watchAttention();
    void unwatchAttention();
    WindowMotion motion() const;

    CommandPaletteHostParts parts_;
    QPointer<Panel> panel_;
    std::vector<QPointer<Panel>> fading_;
    QPointer<QAbstractAnimation> popIn_;
    QPointer<QAbstractAnimation> popOut_;
    std::optional<AttentionWatch::Handle> attentionWatch_;
    // Cleared first when the host goes: deleting a panel stops its pop-out,
    // whose completion must not then touch a panel half destroyed.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quorvale
