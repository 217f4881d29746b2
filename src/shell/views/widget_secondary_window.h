// A Qt top-level widget as one of the window manager's secondary windows.
#pragma once

#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>

#include "shell/secondary_window.h"
#include "ui/views/window_motion.h"

namespace quorvale {

class Screens;
class VirtualDesktops;

struct WidgetWindowOptions {
    // False for a window that must never take the keyboard focus (the
    // banner): it is shown without activation whatever it is asked.
    bool takesFocus = true;
    // The user's reduce-motion setting, read at each entrance and exit.
    std::function<bool()> reduceMotion = {};
    // What brings a window asked for onto the desktop the user sees; none
    // leaves it where it is.
    VirtualDesktops* desktops = nullptr;
};

// Owns `window` (a widget without parent) and drives it for the window
// manager: placed through the platform's screens, so that it lands where
// core's arithmetic put it; brought in with the kit's pop or slide. Reports
// each closing, whichever way it came (its close button, close(), the
// window manager's own), once; a minimised window has not closed. A close
// the widget agrees to hides it and keeps its native window, so that it
// comes back as the same window. The widget is deleted on a later turn when this goes,
// since its closing may be what let it go.
//
// Escape: a widget that wants the key for itself while it has the focus (a
// shortcut recorder that is recording, an item view's inline editor)
// accepts the ShortcutOverride event for it, as Qt's own editors do; the
// window then leaves Escape alone. Main thread only.
class WidgetSecondaryWindow final : public SecondaryWindow {
public:
    WidgetSecondaryWindow(QWidget* window, const Screens& screens, WidgetWindowOptions options = {});
    ~WidgetSecondaryWindow() override;
    WidgetSecondaryWindow(const WidgetSecondaryWindow&) = delete;
    WidgetSecondaryWindow& operator=(const WidgetSecondaryWindow&) = delete;

    QWidget* widget() const { return window_.data(); }

    bool isVisible() const override;
    bool isKey() const override;
    // The size it was built with, plus its title bar and borders once the
    // window manager has framed it, in device pixels of the screen under the
    // pointer: a window shrunk to fit a small screen grows back on a larger one.
    Size size() const override;
    void showTransparent(bool makeKey, std::optional<Rect> frame) override;
    void present(std::optional<Rect> frame, WindowEntrance entrance) override;
    void bringToFront() override;
    void close() override;
    void setTitle(const std::string& title) override;
    void slideOutAndClose() override;
    bool wantsEscape() const override;

private:
    class Watcher;
    void hidden();
    WindowMotion motion() const;
    static QMargins decorationsOf(const QWidget& window);
    // Takes `frame` as the window's place: fitted to it, and the target its
    // framing is checked against. Where its top-left corner goes, in Qt's
    // global coordinates.
    QPoint placeAt(const Rect& frame);
    // Gives the window the largest size up to its natural one whose frame
    // fits `frameRoom`.
    void fitClient(QSize frameRoom);
    // Once the window manager has framed a window placed before it had a
    // frame: moves the frame to where it would have been placed with its
    // decorations known, inside the screen's usable area.
    void framed();

    QPointer<QWidget> window_;
    const Screens& screens_;
    WidgetWindowOptions options_;
    QSize naturalSize_;
    // The last placement, in Qt's global coordinates: the frame core asked
    // for and the usable area of its screen.
    QRect target_;
    QRect usableArea_;
    QSize placedSize_;
    bool awaitsFrame_ = false;
    Watcher* watcher_ = nullptr;
    // Between a showing and the closing that ends it.
    bool open_ = false;
};

}  // namespace quorvale
