// Accessibility values: the kind of a wrapped geometry value, the elements held in a list attribute, and a window's frame.
#include "platform/accessibility.h"

namespace quorvale {

// Turns loosely typed accessibility answers into plain values, giving up on the whole answer when
// a part has the wrong type. The case numbers in kindOf follow the order of alternatives in
// AXWrappedValue, so reordering that variant means changing them too.
AXValueKind kindOf(const AXWrappedValue& value) {
    switch (value.index()) {
        case 0: return AXValueKind::point;
        case 1: return AXValueKind::size;
        case 2: return AXValueKind::rect;
        default: return AXValueKind::range;
    }
}

std::vector<AXElement> AXAttributeValue::elements() const {
    std::vector<AXElement> out;
    const List* list = asList();
    if (!list) return out;
    for (const auto& item : *list) {
        const AXElement* e = item.asElement();
        // Drops what was already gathered: a list of two elements and a number answers empty, not
        // two.
        if (!e) return {};
        out.push_back(*e);
    }
    return out;
}

std::optional<Rect> readWindowFrame(const Accessibility& accessibility, const AXElement& element) {
    AXAttributeValue position;
    AXAttributeValue size;
    if (accessibility.copyAttributeValue(element, ax::position, position) != AXError::success) return std::nullopt;
    if (accessibility.copyAttributeValue(element, ax::size, size) != AXError::success) return std::nullopt;
    const auto* p = position.asWrapped();
    const auto* s = size.asWrapped();
    // A successful read can still hold another type, so the wrapper is checked here and the exact
    // alternative below.
    if (p == nullptr || s == nullptr) return std::nullopt;
    const auto* point = std::get_if<Point>(p);
    const auto* extent = std::get_if<Size>(s);
    if (point == nullptr || extent == nullptr) return std::nullopt;
    return Rect(*point, *extent);
}

}  // namespace quorvale
