// The window that carries the command palette: shows, toggles, hides with its state kept, and discards it.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "palette/command_palette.h"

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
};

// The palette's own frameless window, 580 × 480, on top, centred on the
// available area of the screen under the pointer. A show request builds a
// palette (remembering the application that was frontmost), shows a hidden
// one again as it was, or closes a visible one. Losing the focus to another
// window hides the palette with its state kept; its own requests (dismiss,
// settings, an editor) close it and drop it, so the next opening starts
// afresh. Main thread only.
class CommandPaletteHost {
public:
    explicit CommandPaletteHost(CommandPaletteHostParts parts);
    ~CommandPaletteHost();
    CommandPaletteHost(const CommandPaletteHost&) = delete;
    CommandPaletteHost& operator=(const CommandPaletteHost&) = delete;

    void showCommandPalette();
    // Hides the palette; `resetState` also drops it.
    void closeCommandPalette(bool resetState);

    // For tests: the palette's window and presenter, when one exists.
    QWidget* window() const;
    CommandPalette* palette() const;
    bool isVisible() const;

private:
    class Panel;
    void build();

    CommandPaletteHostParts parts_;
    QPointer<Panel> panel_;
};

}  // namespace quorvale
