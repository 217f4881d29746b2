// Text properties of windows (titles, class names, desktop-entry ids) as UTF-8, decoded by the type the server gives.
#pragma once

#include <xcb/xcb.h>

#include <string>
#include <string_view>

#include "platform/x11/x11_connection.h"

namespace quorvale {

// The bytes of a text property of the type `type` as valid UTF-8: STRING
// is Latin-1, COMPOUND_TEXT as utf8FromCompoundText reads it, UTF8_STRING
// (and a type this does not know) UTF-8 with each ill-formed sequence
// replaced by U+FFFD. Whatever a client writes, the text that comes out
// can be stored and sent as JSON.
std::string utf8FromTextProperty(std::string_view bytes, xcb_atom_t type, const X11Connection& connection);

// The text of a property reply of format 8, decoded as above, without the
// terminating zeros some clients count in; empty for none or another format.
std::string textOfProperty(const xcb_get_property_reply_t* reply, const X11Connection& connection);

// COMPOUND_TEXT (ISO 2022 as ICCCM clients write it) as UTF-8, in part: the
// ASCII left half ("ESC ( B", the start), the Latin-1 right half ("ESC - A",
// the start) and UTF-8 segments ("ESC % G" to "ESC % @") are read; a
// character of any other character set, an extended segment and a stray
// control byte of the upper half become U+FFFD each. Direction marks are
// left out.
std::string utf8FromCompoundText(std::string_view bytes);

}  // namespace quorvale
