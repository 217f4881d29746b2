// Plain text onto the session's clipboard through Qt's.
#include "platform/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace quorvale::qt {

std::function<void(std::string)> desktopClipboardWriter() {
    return [](std::string text) {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        }
    };
}

}  // namespace quorvale::qt
