// Reads and writes one window's frame and attributes through the accessibility interface, in screen space.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/accessibility.h"
#include "platform/geometry.h"
#include "window/window_info.h"

namespace quorvale {

class LoggingService;
class Screens;

// Reads and writes one window's frame, minimum size, full-screen state and
// attributes through the accessibility interface. Frames cross the boundary
// here: callers see them in screen space (bottom-left of the primary screen,
// y up), the interface speaks accessibility space (top-left, y down).
//
// Holds no state of its own: every call takes the window's element and asks
// the interface and the screen list afresh, so instances are interchangeable
// and may be used from any task. Every failure throws AccessibilityError
// carrying the interface's result code where there is one. The operations are
// virtual so that services built on top can be tested with a stand-in.
class AccessibilityElement {
public:
    // Below this a window's minimum size is never guessed.
    static constexpr double fallbackMinimumDimension = 200;

    AccessibilityElement(Accessibility& accessibility, Screens& screens, LoggingService& logger);
    virtual ~AccessibilityElement() = default;
    AccessibilityElement(const AccessibilityElement&) = delete;
    AccessibilityElement& operator=(const AccessibilityElement&) = delete;

    // The live record of the window: its screen-space frame and full-screen
    // state, every other field empty or 0. A window without "AXFullScreen"
    // cannot be described.
    virtual WindowInfo getWindowInfo(const AXElement& element);
    // The window's frame in screen space.
    virtual Rect getFrame(const AXElement& element);
    // Writes the frame in one request where the platform can ("AXFrame"),
    // else size, position, size again (an application may refuse a size that
    // does not fit where the window still is), then reads back for the log.
    // Stops at the first failure without undoing what was written. With
    // `stillWanted`, a write that yields to newer ones (see
    // Accessibility::setAttributeValueWhile): once it answers no, nothing
    // more is written, and no error.
    virtual void setFrame(const AXElement& element, const Rect& frame,
                          const std::function<bool()>& stillWanted = {});
    // The size the window takes when asked for `requested`, by the rules it
    // publishes (minimum and maximum size, increments); `requested` itself
    // when it publishes none or they cannot be read. Never fails.
    virtual Size attainableSize(const AXElement& element, const Size& requested);
    // The frame the window took in answer to this program's latest write of
    // it, in screen space (see Accessibility::answeredFrame); nothing when
    // the platform does not know one. Never fails.
    virtual std::optional<Rect> answeredFrame(const AXElement& element);
    // "AXMinimumSize" when the window reports it as a list of numbers, else a
    // guess from the current size capped at 200 × 200. Never fails.
    virtual Size getMinimumSize(const AXElement& element);

    // "AXPosition" as it stands, in accessibility space.
    virtual Point getPosition(const AXElement& element);
    virtual Size getSize(const AXElement& element);
    // `position` is in accessibility space.
    virtual void setPosition(const AXElement& element, const Point& position);
    virtual void setSize(const AXElement& element, const Size& size);

    // Fails even when the window merely lacks the attribute.
    virtual bool isFullScreen(const AXElement& element);
    virtual void setFullScreen(const AXElement& element, bool fullScreen);

    // The raw value; nothing when the window lacks the attribute, has no
    // value for it or the value is empty.
    virtual std::optional<AXAttributeValue> getAttribute(const AXElement& element, const std::string& attribute);
    // The wrapped value of exactly `kind`.
    virtual AXWrappedValue getValue(const AXElement& element, const std::string& attribute, AXValueKind kind);
    // `value` must be of `kind`; `stillWanted` as setFrame takes it.
    virtual void setValue(const AXElement& element, const std::string& attribute, const AXWrappedValue& value,
                          AXValueKind kind, const std::function<bool()>& stillWanted = {});

private:
    // One attribute write, yielding to newer ones where `stillWanted` is given.
    AXError write(const AXElement& element, const std::string& attribute, const AXAttributeValue& value,
                  const std::function<bool()>& stillWanted);
    // P: the top edge of the primary screen in screen space, where
    // accessibility y is 0; nothing when there is no screen at all.
    std::optional<double> primaryMaxY() const;

    Accessibility& accessibility_;
    Screens& screens_;
    LoggingService& logger_;
};

}  // namespace quorvale
