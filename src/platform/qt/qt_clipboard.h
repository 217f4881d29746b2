// The desktop session's clipboard, written through Qt.
#pragma once

#include <functional>
#include <string>

namespace quorvale::qt {

// Replaces what the session's clipboard holds with UTF-8 plain text, as
// its owner until another program takes it. Needs the running
// QGuiApplication; main thread only.
std::function<void(std::string)> desktopClipboardWriter();

}  // namespace quorvale::qt
