// Closes a form's own top-level window on the form's behalf, then tells the form.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace quorvale {

class Scheduler;

// The program's form windows (workspace, space and layout forms) are closed
// by the form itself when it is saved or cancelled. The form hands over its
// own widget: the window closed is the one that widget lives in, never a
// window picked by title or size, so two forms with the same title never
// close each other's unsaved input.
class WindowDismissalManager {
public:
    explicit WindowDismissalManager(Scheduler& scheduler);
    ~WindowDismissalManager();
    WindowDismissalManager(const WindowDismissalManager&) = delete;
    WindowDismissalManager& operator=(const WindowDismissalManager&) = delete;

    // Returns at once. On a later turn of the main queue closes the top-level
    // window of `form` (the form itself when it is one), if it still exists,
    // and 0.1 s after that runs `onDismiss`, whether or not there was a window
    // left to close. When this manager is destroyed before that turn, nothing
    // is closed and `onDismiss` does not run. Main thread only.
    void dismissWindow(QPointer<QWidget> form, std::function<void()> onDismiss);

private:
    Scheduler& scheduler_;
    // Queued work holds this weakly, to notice the manager has gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quorvale
