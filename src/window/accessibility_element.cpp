// One window's frame, sizes and flags through the accessibility interface, converting between spaces.
#include "window/accessibility_element.h"

#include <algorithm>

#include "logging/logging_service.h"
#include "platform/screens.h"
#include "window/window_errors.h"

namespace quorvale {

namespace {

// Reads a window's geometry and flags through the accessibility interface and writes them back,
// flipping y between screen space and accessibility space on the way. Frame reads are put together
// from position and size, and both come through getValue, which checks the kind of what arrived.
// Geometry writes end in write, which hands back the interface's code; its callers turn that code
// into an exception. The size and answer queries instead turn a failure into a fallback, so they
// suit callers that cannot handle a throw.
constexpr const char* kServiceName = "AccessibilityElement";

// A kind cast from a stray integer is refused here. The test holds only while point stays the
// first and range the last of the kinds in number.
bool isKnownKind(AXValueKind kind) {
    const int raw = static_cast<int>(kind);
    return raw >= static_cast<int>(AXValueKind::point) && raw <= static_cast<int>(AXValueKind::range);
}

// The numbers of a list that holds nothing but numbers.
std::optional<std::vector<double>> numbersOf(const AXAttributeValue& value) {
    // One item that is not a number rejects the whole list. An empty list gives an empty vector,
    // not nothing, so callers must check the size before indexing.
    const AXAttributeValue::List* list = value.asList();
    if (!list) return std::nullopt;
    std::vector<double> numbers;
    numbers.reserve(list->size());
    for (const auto& item : *list) {
        const double* number = item.asNumber();
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    return numbers;
}

}  // namespace

AccessibilityElement::AccessibilityElement(Accessibility& accessibility, Screens& screens, LoggingService& logger)
    : accessibility_(accessibility), screens_(screens), logger_(logger) {}

std::optional<double> AccessibilityElement::primaryMaxY() const {
    const std::vector<ScreenInfo> screens = screens_.screens();
    if (screens.empty()) return std::nullopt;
    // The first screen of the list is taken as the primary one, so the order of that list decides
    // every conversion.
    return screens.front().frame.maxY();
}

WindowInfo AccessibilityElement::getWindowInfo(const AXElement& element) {
    WindowInfo info;
    info.frame = getFrame(element);
    info.isFullscreen = isFullScreen(element);
    return info;
}

Rect AccessibilityElement::getFrame(const AXElement& element) {
    const Point position = getPosition(element);
    const Size size = getSize(element);
    // Screens may come and go between calls, so P is looked up every time.
    const std::optional<double> top = primaryMaxY();
    // Accessibility y measures down to the window's top, screen y up to its bottom, hence the
    // height in the sum. With the top at 1080, a window at y 100 and 300 high gets 1080 - 400 =
    // 680. Without a screen y passes through unflipped.
    const double y = top ? *top - (position.y + size.height) : position.y;
    return Rect(position.x, y, size.width, size.height);
}

void AccessibilityElement::setFrame(const AXElement& element, const Rect& frame,
                                    const std::function<bool()>& stillWanted) {
    // Read even with the log off; if it throws, setFrame ends before anything has been written.
    const Rect current = getFrame(element);

    const std::optional<double> top = primaryMaxY();
    // The inverse of the flip in getFrame: with the top at 1080, a frame at y 680 and 300 high has
    // its upper edge at 980 and goes out as 100. A null frame, or no screen at all, keeps its y.
    const double accessibilityY = (top && !frame.isNull()) ? *top - frame.maxY() : frame.y();

    logger_.debug(
        [&] {
            return "Setting window frame from " + current.description() + " to " + frame.description() +
                   " (AX: " + formatNumber(frame.x()) + ", " + formatNumber(accessibilityY) + ", " +
                   formatNumber(frame.width()) + ", " + formatNumber(frame.height()) + ")";
        },
        kServiceName);

    // Where the platform applies position and size in one request, nothing
    // can refuse a size for where the window still stands, and the window
    // manager answers once instead of three times.
    const AXAttributeValue whole(AXWrappedValue(Rect(frame.x(), accessibilityY, frame.width(), frame.height())));
    const AXError written = write(element, ax::frame, whole, stillWanted);
    // Only this code leads to the three separate writes; any other failure is thrown, since the
    // platform does know the attribute but could not set it.
    if (written == AXError::attributeUnsupported) {
        setValue(element, ax::size, frame.size, AXValueKind::size, stillWanted);
        setValue(element, ax::position, Point{frame.x(), accessibilityY}, AXValueKind::point, stillWanted);
        setValue(element, ax::size, frame.size, AXValueKind::size, stillWanted);
    } else if (written != AXError::success) {
        throw AccessibilityError::failedToSetAttribute(written);
    }

    // Read back only when the line is written: with the log off it would be
    // a round trip to the window for nothing.
    logger_.debug(
        [&] {
            // Caught inside the message because the write has already succeeded by now: a window
            // that cannot be read back must not make setFrame fail.
            try {
                return "After setting frame, window is at: " + getFrame(element).description();
            } catch (const AccessibilityError& error) {
                return std::string("After setting frame, the window could not be read: ") + error.what();
            }
        },
        kServiceName);
}

Size AccessibilityElement::attainableSize(const AXElement& element, const Size& requested) {
    Size out;
    const AXError result = accessibility_.sizeForRequestedSize(element, requested, out);
    // A success with a zero or negative side is no usable answer and falls through to the
    // requested size, without a log line. An answer of 0 × 600 to a request for 800 × 600 thus
    // returns 800 × 600.
    if (result == AXError::success && out.width > 0 && out.height > 0) return out;
    if (result != AXError::success && result != AXError::attributeUnsupported) {
        logger_.debug([&] { return "Failed to get the size the window can take: " + axErrorText(result); }, kServiceName);
    }
    return requested;
}

std::optional<Rect> AccessibilityElement::answeredFrame(const AXElement& element) {
    Rect frame;
    if (accessibility_.answeredFrame(element, frame) != AXError::success) return std::nullopt;
    const std::optional<double> top = primaryMaxY();
    // The answer arrives in accessibility space, so y plus height is its lower edge, and the flip
    // matches getFrame.
    const double y = top ? *top - (frame.y() + frame.height()) : frame.y();
    return Rect(frame.x(), y, frame.width(), frame.height());
}

Size AccessibilityElement::getMinimumSize(const AXElement& element) {
    std::optional<AXAttributeValue> reported;
    try {
        reported = getAttribute(element, ax::minimumSize);
    } catch (const AccessibilityError& error) {
        logger_.debug([&] { return std::string("Failed to get minimum size attribute: ") + error.what(); },
                      kServiceName);
    }
    // A failed read, a missing attribute, a value of another shape and a list shorter than two all
    // leave this block and reach the guess below.
    if (reported) {
        if (const auto numbers = numbersOf(*reported); numbers && numbers->size() >= 2) {
            // Taken in the order width, height; further numbers are ignored.
            return Size{(*numbers)[0], (*numbers)[1]};
        }
    }

    try {
        const Size size = getSize(element);
        // Capped per side, so the guess never exceeds the window's present size: 800 × 150 gives
        // 200 × 150.
        return Size{std::min(size.width, fallbackMinimumDimension), std::min(size.height, fallbackMinimumDimension)};
    } catch (const AccessibilityError& error) {
        logger_.debug([&] { return std::string("Failed to get current size: ") + error.what(); }, kServiceName);
        return Size{fallbackMinimumDimension, fallbackMinimumDimension};
    }
}

Point AccessibilityElement::getPosition(const AXElement& element) {
    // getValue throws unless the value is of the kind asked for, so the type named here must match
    // the kind passed beside it.
    return std::get<Point>(getValue(element, ax::position, AXValueKind::point));
}

Size AccessibilityElement::getSize(const AXElement& element) {
    return std::get<Size>(getValue(element, ax::size, AXValueKind::size));
}

void AccessibilityElement::setPosition(const AXElement& element, const Point& position) {
    setValue(element, ax::position, position, AXValueKind::point);
}

void AccessibilityElement::setSize(const AXElement& element, const Size& size) {
    setValue(element, ax::size, size, AXValueKind::size);
}

bool AccessibilityElement::isFullScreen(const AXElement& element) {
    // Not through getAttribute: a window that lacks the attribute must fail
    // here, not read as "not full screen".
    AXAttributeValue value;
    const AXError result = accessibility_.copyAttributeValue(element, ax::fullScreen, value);
    if (result != AXError::success) throw AccessibilityError::failedToGetAttribute(result);
    if (const bool* flag = value.asBool()) return *flag;
    // A boolean may arrive as a number object; only 0 and 1 are booleans.
    if (const double* number = value.asNumber()) return *number == 1;
    // A value of any other type reads as not full screen instead of failing, unlike a failed read
    // above.
    return false;
}

void AccessibilityElement::setFullScreen(const AXElement& element, bool fullScreen) {
    // Sent directly because setValue takes wrapped geometry values, not a plain boolean.
    const AXError result = accessibility_.setAttributeValue(element, ax::fullScreen, AXAttributeValue(fullScreen));
    if (result != AXError::success) throw AccessibilityError::failedToSetAttribute(result);
}

std::optional<AXAttributeValue> AccessibilityElement::getAttribute(const AXElement& element,
                                                                   const std::string& attribute) {
    AXAttributeValue value;
    const AXError result = accessibility_.copyAttributeValue(element, attribute, value);
    // These two codes mean absence here, while getValue throws on them; choose between the two by
    // whether the attribute may be missing.
    if (result == AXError::attributeUnsupported || result == AXError::noValue) return std::nullopt;
    if (result != AXError::success) throw AccessibilityError::failedToGetAttribute(result);
    if (value.isEmpty()) return std::nullopt;
    return value;
}

AXWrappedValue AccessibilityElement::getValue(const AXElement& element, const std::string& attribute,
                                              AXValueKind kind) {
    AXAttributeValue value;
    const AXError result = accessibility_.copyAttributeValue(element, attribute, value);
    if (result != AXError::success) throw AccessibilityError::failedToGetAttribute(result);
    const AXWrappedValue* wrapped = value.asWrapped();
    // The null test must come first, as kindOf looks into the value. An unknown kind is noticed
    // only after the read, so an interface error is reported ahead of it.
    if (!wrapped || !isKnownKind(kind) || kindOf(*wrapped) != kind) throw AccessibilityError::invalidValue();
    return *wrapped;
}

void AccessibilityElement::setValue(const AXElement& element, const std::string& attribute,
                                    const AXWrappedValue& value, AXValueKind kind,
                                    const std::function<bool()>& stillWanted) {
    // Both checks run before anything is sent, so a mismatch never reaches the window: a Size
    // passed with kind point throws failedToCreateValue.
    if (!isKnownKind(kind)) throw AccessibilityError::invalidValue();
    if (kindOf(value) != kind) throw AccessibilityError::failedToCreateValue();
    const AXError result = write(element, attribute, AXAttributeValue(value), stillWanted);
    if (result != AXError::success) throw AccessibilityError::failedToSetAttribute(result);
}

// Returns the code instead of throwing because setFrame has to tell an unsupported attribute from
// a real failure. An empty `stillWanted` counts as false and selects the plain write.
AXError AccessibilityElement::write(const AXElement& element, const std::string& attribute,
                                    const AXAttributeValue& value, const std::function<bool()>& stillWanted) {
    return stillWanted ? accessibility_.setAttributeValueWhile(element, attribute, value, stillWanted)
                       : accessibility_.setAttributeValue(element, attribute, value);
}

}  // namespace quorvale
