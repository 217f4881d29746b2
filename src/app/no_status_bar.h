// The status bar the program offers until the tray icon is wired in: it has no place for an item.
#pragma once

#include <memory>

#include "shell/status_item.h"

namespace quorvale {

// Answers every request with no item, so the launch logs that the status
// item is missing and goes on without it.
class NoStatusBar final : public StatusBar {
public:
    std::unique_ptr<StatusItem> makeStatusItem() override { return nullptr; }
};

}  // namespace quorvale
