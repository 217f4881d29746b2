// The key presses and releases read on Qt's connection, and the grabbed combinations among them handed to the hot keys.
#include "app/own_window_hot_keys.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include "platform/x11/x11_hot_keys.h"

namespace quorvale {

std::unique_ptr<OwnWindowHotKeys> OwnWindowHotKeys::create(X11HotKeys& hotKeys) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return nullptr;
    std::unique_ptr<OwnWindowHotKeys> filter(new OwnWindowHotKeys(hotKeys));
    QCoreApplication::instance()->installNativeEventFilter(filter.get());
    return filter;
}

OwnWindowHotKeys::~OwnWindowHotKeys() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool OwnWindowHotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const int type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    // Press and release share the layout.
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (type == XCB_KEY_RELEASE) return down_.erase(key->detail) > 0;
    // Without a hold on the keyboard, a grabbed combination never reaches
    // Qt: the grab takes it first. So a press read here is one the grab
    // missed, whichever of the program's windows holds the keyboard.
    if (!hotKeys_.takeOwnWindowPress(key->detail, key->state, key->time)) return false;
    down_.insert(key->detail);
    return true;
}

}  // namespace quorvale
