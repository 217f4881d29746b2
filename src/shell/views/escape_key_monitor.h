// The application's local key monitor for Escape: the settings window's own way to close.
#pragma once

#include <QObject>

namespace quorvale {

class WindowManager;

// Watches every key press delivered to the program's windows, before the
// widget with the focus sees it, and lets the window manager take Escape
// (it closes the settings window when that has the focus and nothing in it
// wants the key); a press it takes goes no further. Installed on the
// application for as long as it lives. Main thread only.
class EscapeKeyMonitor final : public QObject {
public:
    explicit EscapeKeyMonitor(WindowManager& manager);
    ~EscapeKeyMonitor() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowManager& manager_;
};

}  // namespace quorvale
