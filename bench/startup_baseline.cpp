// The least a program that moves windows on its keys does at start: connect,
// grab the key combinations, and on a press move the active window with one
// _NET_MOVERESIZE_WINDOW. The start-up benchmark times it from exec to the
// first move, as it times the program. It is built twice: bare, and linked
// with the program's libraries, which the loader then maps and initialises
// before main as it does for the program.
//
//   quorvale_bench_startup_baseline X,Y,W,H KEYSYM:MODIFIERS...
//
// X,Y,W,H is the frame the active window is moved to (root pixels); each
// KEYSYM:MODIFIERS (hexadecimal keysym, X modifier mask) is grabbed on the
// root window on every key that carries the keysym, with and without
// CapsLock and NumLock, as the program grabs its keys. Runs until killed.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    int x = 0, y = 0, width = 0, height = 0;
    if (argc < 2 || std::sscanf(argv[1], "%d,%d,%d,%d", &x, &y, &width, &height) != 4) {
        std::fprintf(stderr, "usage: quorvale_bench_startup_baseline X,Y,W,H KEYSYM:MODIFIERS...\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    constexpr std::uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
    for (int i = 2; i < argc; ++i) {
        unsigned keysym = 0, modifiers = 0;
        if (std::sscanf(argv[i], "%x:%x", &keysym, &modifiers) != 2) continue;
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        for (xcb_keycode_t* k = codes; k && *k != XCB_NO_SYMBOL; ++k) {
            for (std::uint16_t lock : locks) {
                xcb_grab_key(c, 1, root, static_cast<std::uint16_t>(modifiers | lock), *k, XCB_GRAB_MODE_ASYNC,
                             XCB_GRAB_MODE_ASYNC);
            }
        }
        std::free(codes);
    }
    xcb_flush(c);
    const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
    const xcb_atom_t moveResize = atom(c, "_NET_MOVERESIZE_WINDOW");
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const bool press = (event->response_type & 0x7f) == XCB_KEY_PRESS;
        std::free(event);
        if (!press) continue;
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, root, active, XCB_ATOM_WINDOW, 0, 1), nullptr);
        xcb_window_t window = XCB_WINDOW_NONE;
        if (reply && xcb_get_property_value_length(reply) == 4) {
            window = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        }
        std::free(reply);
        if (window == XCB_WINDOW_NONE) continue;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = moveResize;
        // x, y, width and height given, source 2, NorthWest gravity.
        message.data.data32[0] = (1u << 8) | (1u << 9) | (1u << 10) | (1u << 11) | (2u << 12) | 1u;
        message.data.data32[1] = static_cast<std::uint32_t>(x);
        message.data.data32[2] = static_cast<std::uint32_t>(y);
        message.data.data32[3] = static_cast<std::uint32_t>(width);
        message.data.data32[4] = static_cast<std::uint32_t>(height);
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(c);
    }
    xcb_key_symbols_free(symbols);
    xcb_disconnect(c);
    return 0;
}
