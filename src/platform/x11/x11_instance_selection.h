// The selection by which an X display tells which copy of the program runs there for a user, and where to reach it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/x11/x11_connection.h"

namespace quorvale {

// The property of the owner's window that names its socket.
inline constexpr const char* kInstanceSocketProperty = "_QUORVALE_INSTANCE_SOCKET";

// The name of the one-copy selection of the user `uid`:
// "_QUORVALE_INSTANCE_U<uid>". The user is in the name so that two users
// on one display each run a copy of their own.
std::string instanceSelectionName(uid_t uid);

// What a claim found.
struct X11InstanceClaim {
    enum class Outcome {
        // The claiming connection owns the selection now.
        claimed,
        // Another client owned it already: the copy that runs, as far as
        // the display can tell.
        heldByAnother,
        // The display did not answer; `problem` says so.
        failed,
    };
    Outcome outcome = Outcome::failed;
    // heldByAnother: the socket path the owner's window carries, its bytes
    // as they are and unchecked (it is another client's word); nothing when
    // the window carries none as UTF8_STRING of format 8, or one longer than
    // 256 bytes, which no socket's path is.
    std::optional<std::string> runningSocket;
    // failed: why, one line for the user.
    std::string problem;
};

// One copy of the program per user and X display, whatever environment
// each was started in: the display itself tells which runs, as window and
// compositing managers hold WM_S<n> and _NET_WM_CM_S<n>. The running copy
// owns the selection `instanceSelectionName(uid)` (the connection's
// `atoms().instanceSelection`, named for this process's effective user)
// through a small unmapped input-only window of its own, whose property
// _QUORVALE_INSTANCE_SOCKET (UTF8_STRING, format 8) holds the absolute path
// of the copy's instance socket.
//
// The claim takes the selection only when no one owns it, never from
// another client: under a server grab it reads the owner and takes the
// selection only when there is none, so that of any number of copies
// claiming at once exactly one wins. The window and its property are sent
// ahead of the grab, so the property is there by the time anyone can see
// the window own the selection. A loser reads the owner's property under
// the same grab, so the window it reads is the one that owned the selection,
// not one gone meanwhile or a later one under a reused id. A winner's claim
// costs one round trip (the atoms come with the connection's own), a
// loser's one more for the property; the server serves no other client
// meanwhile. A loser's own window is destroyed.
//
// The selection is held until the connection closes, which the server does
// when the process ends, however it ends: nothing gives it back by hand. A
// copy whose selection another client takes later is not told.
//
// Any thread; meant for the start, before anything else acts on the display.
X11InstanceClaim claimInstanceSelection(X11Connection& connection, std::string_view socketPath);

}  // namespace quorvale
