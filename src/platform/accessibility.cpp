// Accessibility values: the kind of a wrapped geometry value and the elements held in a list attribute.
#include "platform/accessibility.h"

namespace quorvale {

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
        if (!e) return {};
        out.push_back(*e);
    }
    return out;
}

}  // namespace quorvale
