// Identities and titles of the palette's rows.
#include "palette/palette_item.h"

#include "platform/geometry.h"

namespace quorvale {

std::string paletteItemId(const PaletteItem& item, std::size_t sourceIndex) {
    struct Visitor {
        std::size_t index;
        std::string operator()(const WorkspaceSpace& space) const { return "g-" + space.id.uuidString(); }
        std::string operator()(const Workspace& workspace) const {
            if (workspace.id) return "w-" + workspace.id->uuidString();
            // With no id and index 3 this gives "w-#3"; callers that leave sourceIndex at 0 get
            // "w-#0" for every such workspace.
            return "w-#" + formatFixed(static_cast<double>(index), 0);
        }
        std::string operator()(const CustomLayoutTemplate& layout) const { return "cl-" + layout.id.uuidString(); }
        std::string operator()(const PaletteAction& action) const { return "a-" + action.key; }
    };
    // A record type added to PaletteItem needs its own overload above, or this stops compiling.
    return std::visit(Visitor{sourceIndex}, item);
}

const std::string& paletteItemTitle(const PaletteItem& item) {
    // The explicit reference return type avoids returning a copy that would dangle; the result
    // points into `item` and is valid only while that lives unchanged.
    return std::visit([](const auto& record) -> const std::string& { return record.name; }, item);
}

}  // namespace quorvale
