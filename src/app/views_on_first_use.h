// The status bar and the window factory the delegate is built over before the views exist, each reaching the views at its first use.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "shell/secondary_window.h"
#include "shell/status_item.h"

namespace quorvale {

// The start builds the delegate, and grabs the hot keys, before the views:
// these stand in for the views' status bar and window factory until then.
// Each call asks `made` for the real one, which builds the views at once
// when the start has not built them yet. Main thread only.
class StatusBarOnFirstUse final : public StatusBar {
public:
    explicit StatusBarOnFirstUse(std::function<StatusBar&()> made) : made_(std::move(made)) {}
    std::unique_ptr<StatusItem> makeStatusItem() override { return made_().makeStatusItem(); }
    bool hasTrayHost() override { return made_().hasTrayHost(); }

private:
    std::function<StatusBar&()> made_;
};

class WindowFactoryOnFirstUse final : public SecondaryWindowFactory {
public:
    explicit WindowFactoryOnFirstUse(std::function<SecondaryWindowFactory&()> made) : made_(std::move(made)) {}
    BuiltWindow build(const WindowRequest& request, WindowManager& manager) override {
        return made_().build(request, manager);
    }

private:
    std::function<SecondaryWindowFactory&()> made_;
};

}  // namespace quorvale
