// Claiming the one-copy selection under a server grab, and reading where the copy that holds it listens.
#include "platform/x11/x11_instance_selection.h"

#include <cstddef>
#include <cstdint>

namespace quorvale {

namespace {

// 256 bytes, more than any socket's path (108 on Linux).
constexpr std::uint32_t kLongestSocketWords = 64;

// The text of a property reply, when it is UTF8_STRING of format 8 and came
// whole.
std::optional<std::string> socketPathIn(const xcb_get_property_reply_t* reply, xcb_atom_t utf8String) {
    if (!reply || reply->type != utf8String || reply->format != 8 || reply->bytes_after != 0) return std::nullopt;
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply));
    return std::string(bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply)));
}

}  // namespace

std::string instanceSelectionName(uid_t uid) { return "_QUORVALE_INSTANCE_U" + std::to_string(uid); }

X11InstanceClaim claimInstanceSelection(X11Connection& connection, std::string_view socketPath) {
    xcb_connection_t* c = connection.xcb();
    const X11ExtraAtoms& atoms = connection.atoms();
    const xcb_atom_t utf8String = connection.ewmh()->UTF8_STRING;
    X11InstanceClaim claim;
    if (atoms.instanceSelection == XCB_ATOM_NONE || atoms.instanceSocket == XCB_ATOM_NONE) {
        claim.problem = "the X display did not answer the atom requests";
        return claim;
    }

    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, 0, window, connection.root(), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atoms.instanceSocket, utf8String, 8,
                        static_cast<std::uint32_t>(socketPath.size()), socketPath.data());
    xcb_get_property_cookie_t asked{};
    {
        const X11Connection::ServerGrab grab(connection);
        const auto owner =
            connection.reply(xcb_get_selection_owner_reply, xcb_get_selection_owner(c, atoms.instanceSelection));
        if (!owner) {
            claim.problem = "the X display stopped answering";
            return claim;
        }
        if (owner->owner == XCB_WINDOW_NONE) {
            // The current time, which ICCCM advises against for a selection,
            // is sound here: under the grab no one can take the selection
            // between the look and the take, and a take at the server's own
            // time is never refused as stale. A time of our own would cost a
            // round trip.
            xcb_set_selection_owner(c, window, atoms.instanceSelection, XCB_CURRENT_TIME);
            claim.outcome = X11InstanceClaim::Outcome::claimed;
            return claim;
        }
        asked = connection.requestProperty(owner->owner, atoms.instanceSocket, XCB_GET_PROPERTY_TYPE_ANY,
                                           kLongestSocketWords);
    }
    xcb_destroy_window(c, window);
    const auto property = connection.reply(xcb_get_property_reply, asked);
    if (!property && connection.isBroken()) {
        claim.problem = "the X display stopped answering";
        return claim;
    }
    claim.outcome = X11InstanceClaim::Outcome::heldByAnother;
    claim.runningSocket = socketPathIn(property.get(), utf8String);
    return claim;
}

}  // namespace quorvale
