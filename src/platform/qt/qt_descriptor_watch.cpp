// A file descriptor watched for reading or writing through a QSocketNotifier.
#include "platform/qt/qt_descriptor_watch.h"

#include <QObject>
#include <QSocketNotifier>

#include <utility>

namespace quorvale::qt {

namespace {

Subscription watch(int fd, QSocketNotifier::Type type, std::function<void()> ready) {
    auto* notifier = new QSocketNotifier(fd, type);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [ready = std::move(ready)] { ready(); });
    // Deleted later: the subscription may end inside the notifier's own
    // signal.
    return Subscription([notifier] {
        notifier->setEnabled(false);
        notifier->deleteLater();
    });
}

}  // namespace

Subscription watchReadable(int fd, std::function<void()> readable) {
    return watch(fd, QSocketNotifier::Read, std::move(readable));
}

Subscription watchWritable(int fd, std::function<void()> writable) {
    return watch(fd, QSocketNotifier::Write, std::move(writable));
}

}  // namespace quorvale::qt
