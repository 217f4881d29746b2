// The X11 accessibility layer: applications and their managed client windows as elements.
#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/accessibility.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_screen_geometry.h"
#include "platform/x11/x11_screens.h"
#include "platform/x11/x11_window_state.h"

namespace quorvale {

class X11DesktopShared;
class ClientAnswer;
class FrameWrite;

// Elements over an EWMH window manager: an application is the processes of
// one application id that own managed client windows (see
// RunningApplication), a window one of those, and each window's
// "AXCloseButton" the close button of its frame. Positions are in
// accessibility space (see X11CoordinateSpace), sizes in pixels of the
// window manager's frame. Writes are requests to the window manager and wait
// at most X11Desktop::kWriteTimeout for it to apply them; a frame written to a
// maximised window waits for its restore first, and for the shadows of a
// client that draws its own decorations (for shadows later than that, a few
// seconds more once the window has moved, then moves it again around them;
// for a client that draws its whole frame, as long for the minimum size of
// its restored window, and ends once the window manager has held the window
// to it, wherever that leaves the window).
// A newer frame written to the same window ends those waits of an older one,
// which then writes nothing more: the user's next snap acts at once. A write
// that finds the window maximised, moved or resized by another hand after a
// wait writes nothing more either.
// Every call may come from any thread.
class X11Accessibility final : public Accessibility {
public:
    X11Accessibility(X11DesktopShared& shared, X11Screens& screens);
    X11Accessibility(const X11Accessibility&) = delete;
    X11Accessibility& operator=(const X11Accessibility&) = delete;

    bool isProcessTrusted() const override;
    // Told by the server: the root's _NET_SUPPORTING_WM_CHECK changing (a
    // window manager starting or replacing another), and the destruction of
    // the check window the last query found (its window manager ending).
    Subscription observeTrust(std::function<void()> changed) const override;
    AXElement applicationElement(pid_t pid) const override;
    AXError pidOf(const AXElement& element, pid_t& pid) const override;
    AXError copyAttributeValue(const AXElement& element, const std::string& attribute,
                               AXAttributeValue& out) const override;
    AXError setAttributeValue(const AXElement& element, const std::string& attribute,
                              const AXAttributeValue& value) override;
    // A frame, position or size write asks `stillWanted` as it begins and as
    // each of its requests leaves; other attributes are written in one
    // request, and ask it once.
    AXError setAttributeValueWhile(const AXElement& element, const std::string& attribute,
                                   const AXAttributeValue& value, const std::function<bool()>& stillWanted) override;
    AXError performAction(const AXElement& element, const std::string& action) override;
    AXError sizeForRequestedSize(const AXElement& element, const Size& requested, Size& out) const override;
    // The frame a write of this program left the window at once the window
    // manager had applied it, and the client had answered a restore (see
    // writeFrame); no value for a write the window manager answered with
    // nothing in its time, nor once the window's decorations have changed
    // since. A window that someone else maximised, or moved or resized
    // otherwise than the request and the decorations and size hints its
    // client declared meanwhile explain, was answered with the frame asked
    // for, wherever it stands.
    AXError answeredFrame(const AXElement& element, Rect& out) const override;

private:
    // A window element's window, read with `fields`, checked to be a managed
    // window of the element's process.
    AXError windowOf(const AXElement& element, unsigned fields, X11WindowState& out) const;
    AXError copyWindowAttribute(const X11WindowState& window, const std::string& attribute,
                                const X11CoordinateSpace& space,
                                AXAttributeValue& out) const;
    AXError copyApplicationAttribute(pid_t pid, const std::string& attribute, AXAttributeValue& out) const;
    // `window` read with its states and size hints; `space` as it stood
    // before; `stillWanted` as setAttributeValueWhile takes it.
    AXError writeFrame(X11WindowState window, const X11CoordinateSpace& space, std::optional<Point> position,
                       std::optional<Size> size, const std::function<bool()>& stillWanted);
    // Un-maximises `window` and reads it again once its decorations are those
    // of the restored window: the window manager's, and the shadows a client
    // that draws its own declares with its next frame (waited for at most
    // half a second; `shadowsDeclared` tells whether the client has declared
    // them since the window's state changed). `takenOver`: someone else
    // maximised or moved the window meanwhile.
    // Its request goes out through `write`, and nothing follows once that
    // refuses it.
    AXError restoreFromMaximised(X11WindowState& window, FrameWrite& write,
                                 const std::function<bool()>& shadowsDeclared, bool& takenOver);
    // Asks the window manager to put `window` on `target` (its position, its
    // size or both, as flagged), as the window's size hints and decorations
    // make of it, and waits until it has; with `settle`, until the window is
    // quiet after that. A request that would change nothing is not sent.
    // `applied`, where given, tells whether the window stood as asked at
    // some point of the wait (or already did).
    // The request goes out through `write`: one it refuses is not sent, and
    // the call answers success, not applied.
    AXError moveResize(const X11WindowState& window, FrameWrite& write, const RootRect& target, bool position,
                       bool size, bool settle, bool* applied = nullptr);
    // What a request for `target` asks of the window manager for `window`:
    // where the top-left corner of its own frame goes, and the client's size.
    static RootRect request(const X11WindowState& window, const RootRect& target);
    // The same of where `window` is: what a request that landed asked for.
    static RootRect placement(const X11WindowState& window);
    // The whole frame a window manager makes of `requested` for `window`, by
    // the window's size hints: what a write of it waits for.
    static RootRect constrainedFrame(const X11WindowState& window, RootRect requested);
    AXError copyCloseButtonAttribute(const AXElement& button, const std::string& attribute,
                                     AXAttributeValue& out) const;
    AXError pressCloseButton(const AXElement& button);
    AXError writeState(const X11WindowState& window, xcb_atom_t state, bool on);
    AXError writeMinimized(const X11WindowState& window, bool minimized);
    // `active`: the active window as read with the window.
    AXError raise(const X11WindowState& window, xcb_window_t active);
    void requestUnmaximize(xcb_window_t window) const;

    X11DesktopShared& shared_;
    X11Connection& connection_;
    X11Screens& screens_;
    // The window manager's check window as the last trust query found it,
    // watched for its destruction.
    mutable std::atomic<xcb_window_t> checkWindow_{XCB_WINDOW_NONE};

    // A window read for one attribute usually has its next attribute read a
    // moment later ("AXPosition", then "AXSize"): the state read first
    // answers for both while nothing can have changed — no event about the
    // window or the root came, this program wrote nothing, and it is younger
    // than a few milliseconds. Writes always read afresh.
    struct CachedWindow {
        X11WindowState state;
        unsigned fields = 0;
        std::uint64_t windowEvents = 0;
        std::uint64_t rootEvents = 0;
        std::uint64_t writes = 0;
        std::chrono::steady_clock::time_point readAt;
        // The process of the element the window was found to belong to.
        pid_t elementPid = 0;
    };
    AXError cachedWindowOf(const AXElement& element, unsigned fields, X11WindowState& out) const;
    mutable std::mutex cacheMutex_;
    mutable std::unordered_map<xcb_window_t, CachedWindow> cache_;

    // The frame writes under way, per window the latest begun and the
    // client's answer it waits for: see FrameWrite in the source. Guarded by
    // `framesMutex_`.
    friend class FrameWrite;
    struct LatestFrame {
        // Zero while no write runs and the entry only hands `handedOver` on.
        std::uint64_t number = 0;
        std::weak_ptr<ClientAnswer> awaitedAnswer;
        // The answer a write its caller gave up on still waited for, kept
        // for the caller's newer write until `handOverUntil`.
        std::shared_ptr<ClientAnswer> handedOver;
        std::chrono::steady_clock::time_point handOverUntil;
    };
    mutable std::mutex framesMutex_;
    std::uint64_t framesBegun_ = 0;
    std::unordered_map<xcb_window_t, LatestFrame> latestFrames_;
    // Per window, what the latest write of its frame was answered with
    // (see answeredFrame), and the decorations the window had then; kept
    // until the next write, at most a few hundred.
    struct AnsweredFrame {
        RootRect frame;
        X11Extents frameExtents;
        X11Extents gtkExtents;
        // The write saw someone else change the window after the answer.
        bool takenOver = false;
    };
    std::unordered_map<xcb_window_t, AnsweredFrame> answeredFrames_;
};

}  // namespace quorvale
