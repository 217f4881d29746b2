// Closing a form's own window.
#include "ui/views/window_dismissal.h"

#include "platform/scheduler.h"

namespace quorvale {

namespace {

// Long enough for the window to be gone before the form reacts.
const Duration callbackDelay = fromSeconds(0.1);

}  // namespace

WindowDismissalManager::WindowDismissalManager(Scheduler& scheduler) : scheduler_(scheduler) {}

WindowDismissalManager::~WindowDismissalManager() = default;

void WindowDismissalManager::dismissWindow(QPointer<QWidget> form, std::function<void()> onDismiss) {
    const QPointer<QWidget> window = form ? form->window() : nullptr;
    std::weak_ptr<int> alive = alive_;
    Scheduler* scheduler = &scheduler_;
    scheduler_.post([alive, scheduler, window, onDismiss = std::move(onDismiss)] {
        if (alive.expired()) return;
        if (window) window->close();
        if (onDismiss) scheduler->postAfter(callbackDelay, onDismiss);
    });
}

}  // namespace quorvale
