// A status bar whose one item records what it is told to show, and that opens and closes its menu as the tray would.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/status_item.h"

namespace quorvale::testing {

// Keeps every appearance and tooltip it was given, in order.
class RecordingStatusItem final : public StatusItem {
public:
    void setAppearance(const StatusItemAppearance& appearance) override { appearances.push_back(appearance); }
    void setToolTip(const std::string& text) override { toolTips.push_back(text); }
    void setVisible(bool shown) override { visible = shown; }
    void setMenuDelegate(StatusMenuDelegate* menuDelegate) override { delegate = menuDelegate; }

    // What the item shows now.
    std::optional<StatusItemAppearance> appearance() const {
        if (appearances.empty()) return std::nullopt;
        return appearances.back();
    }
    std::optional<std::string> toolTip() const {
        if (toolTips.empty()) return std::nullopt;
        return toolTips.back();
    }

    // The user clicks the item: the menu opens and is filled.
    Menu open() {
        delegate->menuWillOpen();
        return delegate->menuNeedsUpdate();
    }
    // The menu closes, with `chosen` picked in it or nothing.
    void close(const MenuItem* chosen = nullptr) {
        delegate->menuDidClose();
        if (chosen) delegate->menuItemChosen(*chosen);
    }

    std::vector<StatusItemAppearance> appearances;
    std::vector<std::string> toolTips;
    std::optional<bool> visible;
    StatusMenuDelegate* delegate = nullptr;
};

// Hands out recording items, or none when `offersItem` is false. The items
// belong to whoever asked; `item` points at the latest. A tray runs unless
// `trayHostRuns` says otherwise.
class RecordingStatusBar final : public StatusBar {
public:
    std::unique_ptr<StatusItem> makeStatusItem() override {
        ++requests;
        if (!offersItem) return nullptr;
        auto made = std::make_unique<RecordingStatusItem>();
        item = made.get();
        return made;
    }

    bool hasTrayHost() override { return trayHostRuns; }

    bool offersItem = true;
    bool trayHostRuns = true;
    int requests = 0;
    RecordingStatusItem* item = nullptr;
};

}  // namespace quorvale::testing
