// The user layout store as the shortcut service sees it: the layouts whose shortcuts are bound.
#pragma once

#include "bindings/shortcut_actions.h"
#include "customlayouts/custom_layout_store.h"
#include "layouts/layout_template.h"

namespace quorvale {

// The user layout store as the shortcut service sees it.
class LayoutShortcutSource final : public CustomLayoutSource {
public:
    explicit LayoutShortcutSource(CustomLayoutStore& store) : store_(store) {}

    std::vector<LayoutShortcutItem> layoutsForSpace(const std::optional<Uuid>& spaceId) const override {
        // Read in place: a copy of each whole layout, its panes and all,
        // was most of what binding thousands of layouts cost.
        std::vector<LayoutShortcutItem> items;
        items.reserve(store_.layouts.get().size());
        store_.forEachLayoutOfSpace(spaceId,
                                    [&](const CustomLayoutTemplate& layout) { items.push_back(itemFor(layout)); });
        return items;
    }

    // A layout as its shortcut sees it.
    static LayoutShortcutItem itemFor(const CustomLayoutTemplate& layout) {
        return {layout.id, layout.name, layout.spaceId, layout.shortcutKeyCode, layout.shortcutModifiers};
    }

    Subscription subscribeChanges(std::function<void()> handler) override {
        return store_.layouts.subscribe([handler = std::move(handler)](const auto&) { handler(); });
    }

    static LayoutTemplate templateFor(BuiltInLayout layout) {
        switch (layout) {
        case BuiltInLayout::full: return LayoutTemplate::full;
        case BuiltInLayout::halves: return LayoutTemplate::halves;
        case BuiltInLayout::thirds: return LayoutTemplate::thirds;
        case BuiltInLayout::fourths: return LayoutTemplate::fourths;
        case BuiltInLayout::mainLeft: return LayoutTemplate::mainLeft;
        case BuiltInLayout::mainRight: break;
        }
        return LayoutTemplate::mainRight;
    }

private:
    CustomLayoutStore& store_;
};

}  // namespace quorvale
