// The modifier keys watched on the X server by polling the core keyboard's state while a monitor is installed.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>

#include "platform/modifier_monitor.h"
#include "platform/scheduler.h"
#include "platform/x11/x11_connection.h"

namespace quorvale {

// The modifier keys as the X server holds them, read with QueryPointer on the
// root window every `interval` (30 ms) while at least one monitor is
// installed, and not at all otherwise.
//
// Why polling: the key state in QueryPointer's reply is the server's own, so
// it is right whichever client has the focus or has grabbed the keyboard, and
// it needs no event selection that another client could keep from us (core
// and XInput2 device events go to the focused window and stop at the first
// window that selects them). XInput2 raw key events would reach us, but carry
// no modifier state, so they would still need a query to read it. A release
// is seen within one interval; a release and a new press within one interval
// go unseen, which for a held cycle only means the cycle goes on.
//
// Shift, Lock (caps lock) and Control are fixed by the core protocol; Option
// is Mod1 and Command Mod4, where the usual keymaps put Alt and Super.
//
// Main thread only: the polls run on the scheduler's main queue. A handler
// may remove monitors from inside its call. Destroy it before the connection.
class X11ModifierMonitor final : public ModifierMonitor {
public:
    static constexpr std::chrono::milliseconds defaultInterval{30};

    X11ModifierMonitor(X11Connection& connection, Scheduler& scheduler,
                       std::chrono::milliseconds interval = defaultInterval);
    ~X11ModifierMonitor() override;
    X11ModifierMonitor(const X11ModifierMonitor&) = delete;
    X11ModifierMonitor& operator=(const X11ModifierMonitor&) = delete;

    // None when the server does not answer.
    std::optional<Handle> addMonitor(Handler handler) override;
    void removeMonitor(Handle handle) override;
    // 0 when the server does not answer.
    std::uint64_t currentModifierFlags() override;

    // The program's flags for an X key-and-button state word.
    static std::uint64_t flagsFromState(std::uint16_t state);

private:
    std::optional<std::uint64_t> queryFlags();
    void poll();

    X11Connection& connection_;
    Scheduler& scheduler_;
    std::chrono::milliseconds interval_;
    std::map<std::uint64_t, Handler> handlers_;
    std::uint64_t nextId_ = 1;
    TimerHandle timer_;
    // The flags of the last poll, what the next one is compared with.
    std::uint64_t lastFlags_ = 0;
};

}  // namespace quorvale
