// The program's table of secondary windows: one entry per kind, each building its Qt window.
#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

#include "shell/secondary_window.h"
#include "shell/views/widget_secondary_window.h"

namespace quorvale {

class Screens;
class Styler;
class VirtualDesktops;

// Builds each kind's window through its entry; a kind without an entry has
// no window in this program yet, and the window manager says so. A new
// window is one entry: build the widget, hand it to window(), add the
// form's clean-up. Main thread only.
class QtWindowFactory final : public SecondaryWindowFactory {
public:
    using Entry = std::function<BuiltWindow(const WindowRequest&, WindowManager&)>;

    // The follow banner's entry is in place from the start. `desktops`
    // brings each window asked for onto the desktop the user sees; without
    // them, windows stay where they are.
    QtWindowFactory(Styler& styler, const Screens& screens, std::function<bool()> reduceMotion,
                    VirtualDesktops* desktops = nullptr);

    void setEntry(SecondaryWindowKind kind, Entry entry);
    BuiltWindow build(const WindowRequest& request, WindowManager& manager) override;

    // `widget` (without parent) as a secondary window on these screens.
    std::shared_ptr<WidgetSecondaryWindow> window(QWidget* widget, bool takesFocus = true) const;

private:
    Styler& styler_;
    const Screens& screens_;
    std::function<bool()> reduceMotion_;
    VirtualDesktops* desktops_;
    std::array<Entry, secondaryWindowKindCount> entries_;
};

}  // namespace quorvale
