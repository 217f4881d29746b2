// Opening a web or mail address in the user's default handler, and the rules for which addresses may be opened.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quorvale {

// Hands an address to the user's default handler: the browser for a web
// address, the mail program for a mail address.
class UrlOpener {
public:
    // Whether the handler took the address; called once, on the main thread.
    using Completion = std::function<void(bool opened)>;

    virtual ~UrlOpener() = default;

    // True when the address was handed over; `done` follows later with the
    // handler's answer. False when it could not be: an address that is not
    // openable (see isOpenableAddress) or a handler that could not be
    // started; `done` is then never called. Main thread only.
    virtual bool open(std::string address, Completion done) = 0;
};

namespace url {

// Whether `text` has the form of an address at all: not empty, no white
// space or control characters, none of the characters an address never
// holds unescaped ("<>\"\\^`{|}"), and every "%" followed by two
// hexadecimal digits. Letters beyond ASCII pass, as in an internationalised
// address.
bool isWellFormed(std::string_view text);

// Whether the program may hand `address` to the desktop: well-formed, with
// the scheme http or https (any case) followed by "//" and a host, or mailto
// followed by a recipient. Anything else could start whatever handler some
// package registered for its scheme, so it is refused.
bool isOpenableAddress(std::string_view address);

// Whether `address` has the mail scheme (any case).
bool isMailAddress(std::string_view address);

}  // namespace url
}  // namespace quorvale
