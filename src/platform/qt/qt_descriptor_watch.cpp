// A file descriptor watched for reading through a QSocketNotifier.
#include "platform/qt/qt_descriptor_watch.h"

#include <QObject>
#include <QSocketNotifier>

#include <utility>

namespace quorvale::qt {

Subscription watchReadable(int fd, std::function<void()> readable) {
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [readable = std::move(readable)] { readable(); });
    // Deleted later: the subscription may end inside the notifier's own
    // signal.
    return Subscription([notifier] {
        notifier->setEnabled(false);
        notifier->deleteLater();
    });
}

}  // namespace quorvale::qt
