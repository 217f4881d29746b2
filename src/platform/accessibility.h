// The accessibility interface: elements, attribute values, and the calls that read and write app windows.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <variant>
#include <vector>

#include "platform/ax_error.h"
#include "platform/geometry.h"
#include "platform/published.h"

namespace quorvale {

// One element of an application's accessibility tree: the application itself
// (id 0) or a window, menu or menu item inside it. A plain handle: the backend
// that made it gives it meaning; an element whose object is gone answers
// AXError::invalidUIElement.
struct AXElement {
    pid_t pid = 0;
    std::uint64_t id = 0;

    bool isApplication() const { return id == 0; }
    friend auto operator<=>(const AXElement&, const AXElement&) = default;
};

// The kinds of wrapped value, by the numbers the accessibility interface
// publishes for them.
enum class AXValueKind : int { point = 1, size = 2, rect = 3, range = 4 };

struct AXRange {
    std::int64_t location = 0;
    std::int64_t length = 0;
    friend bool operator==(const AXRange&, const AXRange&) = default;
};

// A wrapped geometry value ("AXPosition" is a point, "AXSize" a size).
using AXWrappedValue = std::variant<Point, Size, Rect, AXRange>;
AXValueKind kindOf(const AXWrappedValue& value);

// What an attribute holds: nothing, a boolean, a number, a text, a wrapped
// value, an element, or a list of these.
class AXAttributeValue {
public:
    using List = std::vector<AXAttributeValue>;
    using Storage = std::variant<std::monostate, bool, double, std::string, AXWrappedValue, AXElement,
                                 std::shared_ptr<const List>>;

    AXAttributeValue() = default;
    AXAttributeValue(bool b) : storage_(b) {}                          // NOLINT: values read as what they hold
    AXAttributeValue(double n) : storage_(n) {}                        // NOLINT
    AXAttributeValue(int n) : storage_(static_cast<double>(n)) {}      // NOLINT
    AXAttributeValue(std::string s) : storage_(std::move(s)) {}        // NOLINT
    AXAttributeValue(const char* s) : storage_(std::string(s)) {}      // NOLINT
    AXAttributeValue(AXWrappedValue v) : storage_(v) {}                // NOLINT
    AXAttributeValue(Point p) : storage_(AXWrappedValue(p)) {}         // NOLINT
    AXAttributeValue(Size s) : storage_(AXWrappedValue(s)) {}          // NOLINT
    AXAttributeValue(AXElement e) : storage_(e) {}                     // NOLINT
    AXAttributeValue(List list) : storage_(std::make_shared<const List>(std::move(list))) {}  // NOLINT

    bool isEmpty() const { return std::holds_alternative<std::monostate>(storage_); }
    const bool* asBool() const { return std::get_if<bool>(&storage_); }
    const double* asNumber() const { return std::get_if<double>(&storage_); }
    const std::string* asString() const { return std::get_if<std::string>(&storage_); }
    const AXWrappedValue* asWrapped() const { return std::get_if<AXWrappedValue>(&storage_); }
    const AXElement* asElement() const { return std::get_if<AXElement>(&storage_); }
    const List* asList() const {
        const auto* p = std::get_if<std::shared_ptr<const List>>(&storage_);
        return p ? p->get() : nullptr;
    }
    // The elements of a list that holds only elements; empty otherwise.
    std::vector<AXElement> elements() const;

    const Storage& storage() const { return storage_; }

private:
    Storage storage_;
};

// Attribute and action names of the accessibility interface.
namespace ax {
inline constexpr const char* position = "AXPosition";
inline constexpr const char* size = "AXSize";
// Position and size in one write, where the platform can apply both at once
// (a Rect in accessibility space); attribute-unsupported elsewhere.
inline constexpr const char* frame = "AXFrame";
inline constexpr const char* minimumSize = "AXMinimumSize";
inline constexpr const char* fullScreen = "AXFullScreen";
inline constexpr const char* windows = "AXWindows";
inline constexpr const char* focusedWindow = "AXFocusedWindow";
inline constexpr const char* minimized = "AXMinimized";
inline constexpr const char* title = "AXTitle";
inline constexpr const char* document = "AXDocument";
inline constexpr const char* menuBar = "AXMenuBar";
inline constexpr const char* children = "AXChildren";
inline constexpr const char* role = "AXRole";
inline constexpr const char* subrole = "AXSubrole";
inline constexpr const char* enabled = "AXEnabled";
// A window's close button, an element whose press closes that window.
inline constexpr const char* closeButton = "AXCloseButton";
inline constexpr const char* windowNumber = "kCGWindowNumber";
inline constexpr const char* raiseAction = "AXRaise";
inline constexpr const char* pressAction = "AXPress";
}  // namespace ax

// The accessibility interface: attribute reads and writes on other
// applications' elements, each answering a result code as the platform does.
// Positions are in accessibility space (top-left of the primary display, y
// down). Calls are synchronous requests to the target application and may
// come from any thread.
class Accessibility {
public:
    virtual ~Accessibility() = default;

    // Whether this program may use the interface at all.
    virtual bool isProcessTrusted() const = 0;
    // Calls `changed` whenever isProcessTrusted()'s answer may have changed,
    // for as long as the subscription is kept, on whichever thread notices:
    // it must only schedule work. An inactive subscription means this
    // platform cannot tell, and the answer has to be asked again from time
    // to time.
    [[nodiscard]] virtual Subscription observeTrust(std::function<void()> changed) const {
        (void)changed;
        return {};
    }

    virtual AXElement applicationElement(pid_t pid) const = 0;
    virtual AXError pidOf(const AXElement& element, pid_t& pid) const = 0;

    // success with `out` set, or the failure code with `out` untouched.
    virtual AXError copyAttributeValue(const AXElement& element, const std::string& attribute,
                                       AXAttributeValue& out) const = 0;
    virtual AXError setAttributeValue(const AXElement& element, const std::string& attribute,
                                      const AXAttributeValue& value) = 0;
    virtual AXError performAction(const AXElement& element, const std::string& action) = 0;
    // setAttributeValue for a caller whose writes of one element may overlap
    // (two moves of a window asked for one after the other, each on its own
    // task): `stillWanted` is asked as each request of the write leaves for
    // the element, and no newer write of that element can send its own
    // requests while it answers and that request goes out. Once it answers
    // no, nothing more is sent and the write answers success: an older write
    // can then not reach the element after a newer one, however long either
    // took on its way. Platforms whose writes are one step ask it once.
    virtual AXError setAttributeValueWhile(const AXElement& element, const std::string& attribute,
                                           const AXAttributeValue& value, const std::function<bool()>& stillWanted) {
        if (!stillWanted()) return AXError::success;
        return setAttributeValue(element, attribute, value);
    }

    // The size (of the whole frame, in points) that the window takes when
    // asked for `requested`, by the rules it publishes for its size: minimum
    // and maximum size, resize increments, aspect ratio. The window manager
    // applies these rules itself, so a frame verified against the request
    // alone would fail for every window that publishes them. Answers
    // attribute-unsupported when the window publishes no rules: then it takes
    // the request as it stands.
    virtual AXError sizeForRequestedSize(const AXElement& element, const Size& requested, Size& out) const {
        (void)element, (void)requested, (void)out;
        return AXError::attributeUnsupported;
    }
    // The frame the window took in answer to this program's latest write of
    // its frame, position or size: where the platform (the window manager,
    // the application) put it for that write, before anyone else changed it.
    // A window that is elsewhere now was moved, resized or maximised by
    // someone else since; a window that still stands on this frame but off
    // the request took it as the answer (a minimum that grew with the write).
    // Frame in accessibility space. Answers no-value when this program has
    // not written the window or the platform cannot say whether its latest
    // write was answered (a window manager that answered none within its
    // time); attribute-unsupported where the platform cannot tell at all.
    virtual AXError answeredFrame(const AXElement& element, Rect& out) const {
        (void)element, (void)out;
        return AXError::attributeUnsupported;
    }
};

// The element's frame from its position and size, read one after the other;
// none when either cannot be read or is not a geometry value.
std::optional<Rect> readWindowFrame(const Accessibility& accessibility, const AXElement& element);

}  // namespace quorvale
