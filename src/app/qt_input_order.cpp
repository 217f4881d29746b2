// The mark sent on Qt's connection, the filter that reads it back, and the input events that run waiting work first.
#include "app/qt_input_order.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputEvent>
#include <QMetaObject>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace quorvale {

namespace {

constexpr char kMarkName[] = "_QUORVALE_INPUT_MARK";

// Server times are milliseconds that wrap around.
bool isLater(std::uint32_t time, std::uint32_t than) { return static_cast<std::int32_t>(time - than) > 0; }

}  // namespace

std::unique_ptr<QtInputOrder> QtInputOrder::create(xcb_connection_t* marksFrom) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection)) return nullptr;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return nullptr;
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t overrideRedirect = 1;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                      &overrideRedirect);
    // Its reply comes once the window exists, for marks sent from another
    // connection too.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(kMarkName)), kMarkName),
        nullptr);
    if (!atom) {
        xcb_destroy_window(connection, window);
        xcb_flush(connection);
        return nullptr;
    }
    const xcb_atom_t mark = atom->atom;
    std::free(atom);
    std::unique_ptr<QtInputOrder> order(new QtInputOrder(connection, marksFrom ? marksFrom : connection, window, mark));
    QCoreApplication::instance()->installNativeEventFilter(order.get());
    return order;
}

QtInputOrder::QtInputOrder(xcb_connection_t* connection, xcb_connection_t* marksFrom, xcb_window_t window,
                           xcb_atom_t mark)
    : connection_(connection), marksFrom_(marksFrom), window_(window), mark_(mark) {}

QtInputOrder::~QtInputOrder() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
    xcb_destroy_window(connection_, window_);
    xcb_flush(connection_);
}

void QtInputOrder::after(std::uint32_t serverTime, std::function<void()> work) {
    const std::uint32_t mark = ++sent_;
    waiting_.push_back(Waiting{mark, serverTime, std::move(work)});
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window_;
    message.type = mark_;
    message.data.data32[0] = mark;
    // No event mask: a client message goes to the window's creator alone,
    // whoever sends it.
    xcb_send_event(marksFrom_, 0, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(marksFrom_);
}

void QtInputOrder::beforeDelivery(const QEvent& event) {
    if (waiting_.empty()) return;
    switch (event.type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: break;
        default: return;
    }
    const auto time = static_cast<std::uint32_t>(static_cast<const QInputEvent&>(event).timestamp());
    // Made by the program itself, not typed: no time to go by.
    if (time == 0) return;
    // One at a time: the work may deliver events of its own.
    while (!waiting_.empty() && isLater(time, waiting_.front().serverTime)) {
        std::function<void()> work = std::move(waiting_.front().work);
        waiting_.pop_front();
        work();
    }
}

bool QtInputOrder::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if (client->window != window_ || client->type != mark_) return false;
    const std::uint32_t mark = client->data.data32[0];
    // Marks come back in the order they were sent; one lost with a broken
    // connection makes its work due along with the next one's.
    bool newlyDue = false;
    for (Waiting& waiting : waiting_) {
        if (isLater(waiting.mark, mark)) break;
        newlyDue = newlyDue || !waiting.due;
        waiting.due = true;
    }
    if (newlyDue) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive = std::weak_ptr<int>(alive_)] {
                if (!alive.expired()) runDue();
            },
            Qt::QueuedConnection);
    }
    return true;
}

void QtInputOrder::runDue() {
    while (!waiting_.empty() && waiting_.front().due) {
        std::function<void()> work = std::move(waiting_.front().work);
        waiting_.pop_front();
        work();
    }
}

bool InputOrderedApplication::notify(QObject* receiver, QEvent* event) {
    if (order_ && event) order_->beforeDelivery(*event);
    return QApplication::notify(receiver, event);
}

}  // namespace quorvale
