// Reads a managed window's geometry, owner, states, title and hints with pipelined requests.
#include "platform/x11/x11_window_state.h"

#include <xcb/res.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/x11/x11_text_property.h"

namespace quorvale {

namespace {

using PropertyReply = X11Reply<xcb_get_property_reply_t>;

// Blocks until the reply to this request is in. The cookie must come from a request that was
// really sent, which is why readWindowStates repeats the field tests of its sending loop when it
// collects.
PropertyReply fetch(const X11Connection& c, xcb_get_property_cookie_t cookie) {
    return c.reply(xcb_get_property_reply, cookie);
}

// Turns a missing reply, an absent property (format 0) or one of another format into an empty
// list, so callers pass replies on without checking for null. The length is in bytes and xcb packs
// format 32 values into four bytes each: 16 bytes make 4 values.
std::vector<std::uint32_t> cardinals(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 32) return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    return std::vector<std::uint32_t>(data, data + std::max(count, 0));
}

// Fewer than four values count as no extents at all: the zeros returned leave frame() unchanged on
// that account. The values become signed because frame() subtracts one set from the other and may
// go below zero.
X11Extents extents(const xcb_get_property_reply_t* reply) {
    const auto values = cardinals(reply);
    if (values.size() < 4) return {};
    return X11Extents{static_cast<std::int32_t>(values[0]), static_cast<std::int32_t>(values[1]),
                      static_cast<std::int32_t>(values[2]), static_cast<std::int32_t>(values[3])};
}

// The requests under way for one window. A cookie whose field was not asked for stays zero and
// must not be waited on.
struct Cookies {
    xcb_get_geometry_cookie_t geometry{};
    xcb_translate_coordinates_cookie_t translate{};
    xcb_get_property_cookie_t frameExtents{}, gtkExtents{};
    xcb_get_property_cookie_t pid{};
    xcb_get_property_cookie_t netState{}, wmState{};
    xcb_get_window_attributes_cookie_t attributes{};
    xcb_get_property_cookie_t types{};
    xcb_get_property_cookie_t netName{}, wmName{};
    xcb_get_property_cookie_t wmClass{}, gtkAppId{}, kdeFile{};
    xcb_get_property_cookie_t hints{};
    xcb_get_property_cookie_t strutPartial{}, strut{};
};

// Takes the first id in the answer that carries a process id. Zero means unknown, the same value
// X11WindowState::pid starts with, so the result can be stored as it is.
pid_t pidFromResourceExtension(const X11Connection& c, xcb_res_query_client_ids_cookie_t cookie) {
    const auto reply = c.reply(xcb_res_query_client_ids_reply, cookie);
    if (!reply) return 0;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem; xcb_res_client_id_value_next(&it)) {
        // The value list of an id may be empty, so its length is tested before the first value is
        // read.
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
            xcb_res_client_id_value_value_length(it.data) >= 1) {
            return static_cast<pid_t>(*xcb_res_client_id_value_value(it.data));
        }
    }
    return 0;
}

}  // namespace

// Frame extents push each edge outwards and shadow extents pull it inwards. A client at 100,100 of
// 800 × 600 with frame extents 1, 1, 30, 1 gives 99,70 of 802 × 631. With no frame extents but
// shadows of 20 on each side, it gives 120,120 of 760 × 560.
RootRect X11WindowState::frame() const {
    const std::int32_t left = frameExtents.left - gtkExtents.left;
    const std::int32_t right = frameExtents.right - gtkExtents.right;
    const std::int32_t top = frameExtents.top - gtkExtents.top;
    const std::int32_t bottom = frameExtents.bottom - gtkExtents.bottom;
    return RootRect{client.x - left, client.y - top, client.width + left + right, client.height + top + bottom};
}

// Also false when the states were not among the fields read, since the list is then empty.
bool X11WindowState::hasState(xcb_atom_t state) const {
    return std::find(netStates.begin(), netStates.end(), state) != netStates.end();
}

bool X11WindowState::hasType(xcb_atom_t type) const {
    return std::find(windowTypes.begin(), windowTypes.end(), type) != windowTypes.end();
}

// The result matches `windows` index by index, repeated windows included. A window that could not
// be read keeps its place with `error` set, so callers must look at that before using the rest.
std::vector<X11WindowState> readWindowStates(const X11Connection& c, const std::vector<xcb_window_t>& windows,
                                             unsigned fields) {
    xcb_connection_t* conn = c.xcb();
    const xcb_ewmh_connection_t& e = *c.ewmh();
    const X11ExtraAtoms& a = c.atoms();
    using F = X11WindowState;

    std::vector<Cookies> cookies(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const xcb_window_t w = windows[i];
        Cookies& k = cookies[i];
        k.geometry = xcb_get_geometry(conn, w);
        // The position xcb_get_geometry reports is relative to the parent, which is the window
        // manager's frame once the client is reparented. Translating the client's own 0,0 to the
        // root gives the position on the root instead.
        k.translate = xcb_translate_coordinates(conn, w, c.root(), 0, 0);
        k.frameExtents = c.requestProperty(w, e._NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL, 4);
        k.gtkExtents = c.requestProperty(w, a.gtkFrameExtents, XCB_ATOM_CARDINAL, 4);
        // Each test of `fields` here has a twin in the collecting loop below, and the two must
        // stay in step: a request without its fetch leaves a reply queued, a fetch without its
        // request waits on a cookie never issued.
        if (fields & F::owner) k.pid = c.requestProperty(w, e._NET_WM_PID, XCB_ATOM_CARDINAL, 1);
        if (fields & F::states) {
            k.netState = c.requestProperty(w, e._NET_WM_STATE, XCB_ATOM_ATOM);
            // WM_STATE is its own property type, so the same atom serves as name and type.
            k.wmState = c.requestProperty(w, a.wmState, a.wmState, 2);
            k.attributes = xcb_get_window_attributes(conn, w);
        }
        if (fields & F::types) k.types = c.requestProperty(w, e._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM);
        if (fields & F::title) {
            k.netName = c.requestProperty(w, e._NET_WM_NAME, e.UTF8_STRING);
            k.wmName = c.requestProperty(w, XCB_ATOM_WM_NAME);
        }
        if (fields & F::identity) {
            k.wmClass = c.requestProperty(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
            k.gtkAppId = c.requestProperty(w, a.gtkApplicationId, e.UTF8_STRING);
            k.kdeFile = c.requestProperty(w, a.kdeDesktopFile);
        }
        if (fields & F::sizeHints) {
            k.hints = c.requestProperty(w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                                        XCB_ICCCM_NUM_WM_SIZE_HINTS_ELEMENTS);
        }
        if (fields & F::struts) {
            k.strutPartial = c.requestProperty(w, e._NET_WM_STRUT_PARTIAL, XCB_ATOM_CARDINAL, 12);
            k.strut = c.requestProperty(w, e._NET_WM_STRUT, XCB_ATOM_CARDINAL, 4);
        }
    }

    std::vector<X11WindowState> out(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        X11WindowState& s = out[i];
        Cookies& k = cookies[i];
        s.window = windows[i];
        // Every reply is collected even after a failure, so that none is
        // left behind in xcb's queue.
        xcb_generic_error_t* rawError = nullptr;
        X11Reply<xcb_get_geometry_reply_t> geometry = c.reply(xcb_get_geometry_reply, k.geometry, &rawError);
        // Takes over the error before any early exit, so that it is released on the failure path
        // too.
        X11Reply<xcb_generic_error_t> geometryError(rawError);
        X11Reply<xcb_translate_coordinates_reply_t> translated = c.reply(xcb_translate_coordinates_reply, k.translate);
        PropertyReply frameExtents = fetch(c, k.frameExtents);
        PropertyReply gtkExtents = fetch(c, k.gtkExtents);
        // Fields not asked for become null replies, which the steps below read as absent
        // properties.
        PropertyReply pid = (fields & F::owner) ? fetch(c, k.pid) : nullptr;
        PropertyReply netState = (fields & F::states) ? fetch(c, k.netState) : nullptr;
        PropertyReply wmState = (fields & F::states) ? fetch(c, k.wmState) : nullptr;
        X11Reply<xcb_get_window_attributes_reply_t> attributes =
            (fields & F::states) ? c.reply(xcb_get_window_attributes_reply, k.attributes) : nullptr;
        PropertyReply types = (fields & F::types) ? fetch(c, k.types) : nullptr;
        PropertyReply netName = (fields & F::title) ? fetch(c, k.netName) : nullptr;
        PropertyReply wmName = (fields & F::title) ? fetch(c, k.wmName) : nullptr;
        PropertyReply wmClass = (fields & F::identity) ? fetch(c, k.wmClass) : nullptr;
        PropertyReply gtkAppId = (fields & F::identity) ? fetch(c, k.gtkAppId) : nullptr;
        PropertyReply kdeFile = (fields & F::identity) ? fetch(c, k.kdeFile) : nullptr;
        PropertyReply hints = (fields & F::sizeHints) ? fetch(c, k.hints) : nullptr;
        PropertyReply strutPartial = (fields & F::struts) ? fetch(c, k.strutPartial) : nullptr;
        PropertyReply strut = (fields & F::struts) ? fetch(c, k.strut) : nullptr;

        // Both replies are needed for the client rectangle. The server's error decides the code
        // when there is one; a reply missing without an error gets the connection's own code.
        if (!geometry || !translated) {
            s.error = geometryError ? c.codeFor(geometryError.get()) : c.missingReplyCode();
            // A window destroyed between the two requests answers the first
            // and not the second.
            if (geometry && !translated && !c.isBroken()) s.error = AXError::invalidUIElement;
            // Everything but `window` and `error` keeps its default. The process lookup at the end
            // tests `error`, as a pid of 0 alone would look like a window worth asking about.
            continue;
        }
        // For a client at 1,30 inside a borderless frame at 100,50, the translation gives 101,80;
        // the size needs no translation.
        s.client = RootRect{translated->dst_x, translated->dst_y, geometry->width, geometry->height};
        s.frameExtents = extents(frameExtents.get());
        s.gtkExtents = extents(gtkExtents.get());
        // Goes by the presence of four values, not by their size: a client that declares four
        // zeros still counts as drawing its own decorations, which gtkExtents alone could not
        // show.
        s.declaresShadows = cardinals(gtkExtents.get()).size() >= 4;
        // A pid left at 0 here, whether the property is absent or holds 0, is what sends the
        // window to the resource extension below.
        if (const auto values = cardinals(pid.get()); !values.empty()) s.pid = static_cast<pid_t>(values[0]);
        if (netState) {
            for (std::uint32_t atom : cardinals(netState.get())) s.netStates.push_back(atom);
        }
        if (const auto values = cardinals(wmState.get()); !values.empty()) s.icccmState = values[0];
        // Viewable asks more than mapped: every ancestor must be mapped as well, so a client
        // inside an unmapped frame is not viewable.
        s.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        for (std::uint32_t atom : cardinals(types.get())) s.windowTypes.push_back(atom);
        // WM_NAME may be of any text type, a Latin-1 STRING from an older
        // client among them: each is decoded by its type.
        s.netName = textOfProperty(netName.get(), c);
        s.wmName = textOfProperty(wmName.get(), c);
        if (wmClass && wmClass->format == 8) {
            const std::string_view both(static_cast<const char*>(xcb_get_property_value(wmClass.get())),
                                        static_cast<std::size_t>(xcb_get_property_value_length(wmClass.get())));
            // WM_CLASS holds two strings, each ended by a zero byte. For "term\0Term\0" the first
            // zero is at 4: the instance is "term", and the rest, "Term\0", loses its trailing
            // zero to become the class.
            const auto zero = both.find('\0');
            // Without a zero byte the whole value becomes the instance and the class stays empty.
            s.wmInstance = utf8FromTextProperty(both.substr(0, zero), wmClass->type, c);
            if (zero != std::string::npos) {
                std::string_view second = both.substr(zero + 1);
                while (!second.empty() && second.back() == '\0') second.remove_suffix(1);
                s.wmClass = utf8FromTextProperty(second, wmClass->type, c);
            }
        }
        s.gtkApplicationId = textOfProperty(gtkAppId.get(), c);
        s.kdeDesktopFile = textOfProperty(kdeFile.get(), c);
        if (hints && hints->format == 32 && hints->value_len > 0) {
            xcb_size_hints_t parsed;
            if (xcb_icccm_get_wm_size_hints_from_reply(&parsed, hints.get())) s.normalHints = parsed;
        }
        s.strutPartial = cardinals(strutPartial.get());
        s.strut = cardinals(strut.get());
    }

    // Windows that do not state their process: ask the server which client
    // made them, and that client's process.
    if ((fields & F::owner) && c.hasResourceExtension()) {
        // Only some windows need the lookup, so each cookie travels with the index of the window
        // it belongs to. All are sent before the first is awaited, which keeps this to one further
        // wait for the whole batch.
        std::vector<std::pair<std::size_t, xcb_res_query_client_ids_cookie_t>> lookups;
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (out[i].error != AXError::success || out[i].pid != 0) continue;
            xcb_res_client_id_spec_t spec{out[i].window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            lookups.emplace_back(i, xcb_res_query_client_ids(conn, 1, &spec));
        }
        for (auto& [index, cookie] : lookups) out[index].pid = pidFromResourceExtension(c, cookie);
    }
    return out;
}

// front() is valid because readWindowStates returns one entry for each window given, even for one
// that is gone; the outcome is in `error`.
X11WindowState readWindowState(const X11Connection& connection, xcb_window_t window, unsigned fields) {
    return readWindowStates(connection, {window}, fields).front();
}

xcb_get_property_cookie_t requestWindowList(const X11Connection& c, xcb_atom_t property) {
    return c.requestProperty(c.root(), property, XCB_ATOM_WINDOW, 65536);
}

// Keeps the order of the property, which carries meaning in a stacking list. A failed read gives
// an empty list too, so the result does not tell the two apart.
std::vector<xcb_window_t> fetchWindowList(const X11Connection& c, xcb_get_property_cookie_t cookie) {
    PropertyReply reply = fetch(c, cookie);
    std::vector<xcb_window_t> out;
    for (std::uint32_t w : cardinals(reply.get())) out.push_back(w);
    return out;
}

std::vector<xcb_window_t> readWindowList(const X11Connection& c, xcb_atom_t property) {
    return fetchWindowList(c, requestWindowList(c, property));
}

// Nothing when the property is absent, unreadable or not of format 32. A stored XCB_WINDOW_NONE is
// returned as a value, so callers have to test for it themselves.
std::optional<xcb_window_t> readWindowProperty(const X11Connection& c, xcb_window_t window, xcb_atom_t property) {
    PropertyReply reply = fetch(c, c.requestProperty(window, property, XCB_ATOM_WINDOW, 1));
    const auto values = cardinals(reply.get());
    if (values.empty()) return std::nullopt;
    return values[0];
}

// The second read depends on the answer to the first, so this costs two round trips.
std::optional<xcb_window_t> windowManagerCheckWindow(const X11Connection& c) {
    const xcb_atom_t check = c.ewmh()->_NET_SUPPORTING_WM_CHECK;
    const auto wm = readWindowProperty(c, c.root(), check);
    if (!wm || *wm == XCB_WINDOW_NONE) return std::nullopt;
    const auto self = readWindowProperty(c, *wm, check);
    // If the root names window 0x400001, that window must name 0x400001 as well. A leftover id
    // fails here, either because its window is gone or because a window that has since been given
    // the id does not name itself.
    if (!self || *self != *wm) return std::nullopt;
    return wm;
}

}  // namespace quorvale
