// The single-instance guard's lock and socket, the descriptor owner and the error it raises.
#pragma once

// One running copy per user and X display, found through a private socket.

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/paths.h"

namespace quorvale {

// A file descriptor that is closed when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();

private:
    int fd_ = -1;
};

// Why this process cannot tell whether it is the only copy: an unsafe folder
// (a symbolic link, not a folder, another user's) or a failed system call.
// what() is one line for the user, without the program's name.
class SingleInstanceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decides, race-free, which copy of the program runs for one user and one X
// display among the copies that share a folder, and lets later copies reach
// it. Copies started with different folders (another XDG_RUNTIME_DIR, or
// none) each hold a lock of their own: the display settles between them
// (x11_instance_selection.h), and `reach` takes a later one to the socket it
// names.
//
// In a private folder (mode 0700, owned by us, never through a symbolic
// link) each display has a lock file, "instance-<key>.lock", and a socket,
// "instance-<key>.sock". The copy that gets the exclusive flock on the lock
// file runs; it holds the lock for its whole life, (re)creates the socket
// and listens on it. Since the kernel drops the lock of a process that dies,
// a socket file left by a crashed copy never blocks the next one: whoever
// holds the lock replaces it. Every other copy finds the lock taken and
// connects to the socket.
//
// Descriptors are close-on-exec: a program launched by the running copy must
// not keep the lock alive after it exits.
//
// Not thread-safe; one object per claim.
class SingleInstance {
public:
    // Where the lock and the socket live: $XDG_RUNTIME_DIR/quorvale, or
    // /tmp/quorvale-<uid> without a usable XDG_RUNTIME_DIR. The runtime
    // folder is per machine, unlike a home folder that may be shared over the
    // network between machines whose displays have the same names.
    static std::filesystem::path folder(const AppPaths::Environment& env);
    // From the process environment.
    static std::filesystem::path folder();

    // The name one X display goes by, from a DISPLAY value: the screen number
    // is dropped and "unix" is the local host, so ":0", ":0.1" and "unix:0"
    // are all ":0". A value that does not look like a display stays as it is.
    static std::string displayKey(std::string_view display);

    // The file name part for a display key: letters, digits and ". _ - :"
    // as they are, every other byte as %XX, so that different keys never
    // share a file; a long one is cut and followed by a hash of the whole,
    // so that the socket path stays within the kernel's limit.
    static std::string fileStem(std::string_view displayKey);

    // Makes `folder` private: creates it with mode 0700 when missing (its
    // parent must exist), refuses a symbolic link, anything that is not a
    // folder and a folder of another user, and takes group and other
    // permissions away. Returns an open descriptor of the folder.
    // Throws SingleInstanceError.
    static UniqueFd openPrivateFolder(const std::filesystem::path& folder);

    // Becomes the running copy for `displayKey`, or finds the one that runs.
    // When another copy holds the lock, connects to its socket, trying again
    // for up to `patience` while that copy is still setting the socket up.
    // Throws SingleInstanceError.
    static SingleInstance claim(const std::filesystem::path& folder, std::string_view displayKey,
                                std::chrono::milliseconds patience);

    // A copy that the folder did not lead to the running one (it was
    // started with another runtime folder, or none), but the display did:
    // connects to the running copy's socket at `socketPath`, as the display
    // named it. The path must be absolute, fit a Unix socket's address and
    // name a socket, and the copy listening there must run as our user.
    // Throws SingleInstanceError saying which did not hold; a path in it has
    // its control characters made visible, as it came from another client.
    static SingleInstance reach(const std::string& socketPath);

    SingleInstance(SingleInstance&&) noexcept = default;
    SingleInstance& operator=(SingleInstance&&) = delete;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;
    // The running copy removes its socket, then lets go of the lock.
    ~SingleInstance();

    // True for the copy that holds the lock.
    bool isRunningCopy() const { return static_cast<bool>(lock_); }
    const std::filesystem::path& socketPath() const { return socketPath_; }

    // Running copy: the listening socket (non-blocking), to watch for
    // readability.
    int listeningSocket() const { return listener_.get(); }
    // Running copy: the next waiting connection from a process of our own
    // user; connections of other users are closed unread. Nothing when none
    // is waiting.
    std::optional<UniqueFd> acceptConnection();

    // Other copies: the connection to the running copy, when it answered in
    // time.
    const UniqueFd& connectionToRunningCopy() const { return connection_; }
    // Other copies: one more connection to the running copy, checked as the
    // first was; nothing when it no longer answers.
    std::optional<UniqueFd> connectAgain() const;

private:
    SingleInstance() = default;
    // Replaces whatever sits under the socket's name with our listening
    // socket.
    void listen();

    UniqueFd folder_;
    UniqueFd lock_;
    UniqueFd listener_;
    UniqueFd connection_;
    std::filesystem::path socketPath_;
    std::string socketName_;
};

}  // namespace quorvale
