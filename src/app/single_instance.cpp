// The single-instance guard at work: private folder checks, flock, the socket and safe file names.
#include "app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/shown_name.h"

namespace quorvale {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string reason(int error) { return std::strerror(error); }

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

// Empty text is not a number here, so displayKey leaves values such as ":" or ":0." as they came.
bool isDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Plain ASCII ranges, so the locale has no say. '/' must stay out, as it would lead to another
// folder, and so must '%' and '~', which fileStem uses as its own signs.
bool keptInFileName(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-' || c == ':';
}

// FNV-1a: stable across builds and versions, which std::hash is not promised
// to be, so that two different builds still meet at one file.
std::uint64_t stableHash(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : text) {
        // Where char is signed, a byte above 0x7f would otherwise be widened with its upper bits
        // set and change the hash.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
    }
    return hash;
}

// Highest digit first, with leading zeros kept: 0x2F in 2 digits takes shift 4 for '2', then shift
// 0 for 'F'. The fixed width is what lets a %XX in a file name be told from the text after it.
void appendHex(std::string& out, std::uint64_t value, int digits) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xf];
}

// The kernel supplies these credentials, not the peer. A failed query counts as another user.
bool peerIsUser(int fd, uid_t uid) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return size == sizeof credentials && credentials.uid == uid;
}

// The path must be shorter than sun_path, as nothing is checked here: claim and reach both compare
// the length first. The one byte more is the closing NUL.
sockaddr_un socketAddress(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
    return address;
}

// A connection to the running copy, when one listens on `path` and runs as
// our user; else, in `why` when given, the reason.
std::optional<UniqueFd> connectTo(const fs::path& path, std::string* why = nullptr) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) {
        if (why) *why = "cannot create a Unix socket: " + reason(errno);
        return std::nullopt;
    }
    const sockaddr_un address = socketAddress(path);
    int result;
    do {
        result = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        if (why) *why = "does not answer (" + reason(errno) + ")";
        return std::nullopt;
    }
    // Asked only once connected, since the name of a socket file does not tell who listens behind
    // it. On a mismatch the descriptor closes with this return, before anything is sent.
    if (!peerIsUser(fd.get(), ::geteuid())) {
        if (why) *why = "is served by another user";
        return std::nullopt;
    }
    return fd;
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // Without this check, moving an object onto itself would close the descriptor it is to keep.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
}

// The caller owns the descriptor from here on. The -1 left behind keeps the destructor from
// closing it a second time.
int UniqueFd::release() { return std::exchange(fd_, -1); }

fs::path SingleInstance::folder(const AppPaths::Environment& env) {
    // The XDG rules: an unset, empty or relative value is as if not set.
    if (const auto runtime = env("XDG_RUNTIME_DIR"); runtime && !runtime->empty() && runtime->front() == '/') {
        return fs::path(*runtime) / "quorvale";
    }
    // /tmp is shared, so the user id keeps each user's folder apart. It is the same effective id
    // that openPrivateFolder checks the owner against.
    return fs::path("/tmp") / ("quorvale-" + std::to_string(::geteuid()));
}

fs::path SingleInstance::folder() {
    return folder([](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    });
}

// "unix:0.1" splits at the last colon into "unix" and "0.1", loses ".1", then the host, and gives
// ":0". The last colon counts because a host may hold colons itself: "::1:0" is host "::1", number
// "0".
std::string SingleInstance::displayKey(std::string_view display) {
    const auto colon = display.rfind(':');
    if (colon == std::string_view::npos) return std::string(display);
    std::string_view host = display.substr(0, colon);
    std::string_view number = display.substr(colon + 1);
    if (const auto dot = number.find('.'); dot != std::string_view::npos) {
        if (!isDigits(number.substr(dot + 1))) return std::string(display);
        number = number.substr(0, dot);
    }
    if (!isDigits(number)) return std::string(display);
    if (host == "unix") host = {};
    return std::string(host) + ":" + std::string(number);
}

// "/tmp/x:0" becomes "%2Ftmp%2Fx:0". The stem is used for both the lock and the socket, so copies
// agree on them only while this mapping stays the same.
std::string SingleInstance::fileStem(std::string_view displayKey) {
    std::string stem;
    for (const char c : displayKey) {
        const auto byte = static_cast<unsigned char>(c);
        if (keptInFileName(byte)) {
            stem += c;
        } else {
            stem += '%';
            appendHex(stem, byte, 2);
        }
    }
    // '~' is always encoded above, so a cut stem never equals a whole one.
    constexpr std::size_t kLongest = 48;
    if (stem.size() > kLongest) {
        // A cut stem has 32 + 1 + 16 = 49 characters. The cut may split a %XX, which does no harm,
        // as stems are not decoded here; the hash is taken from the unescaped key, so keys with
        // the same beginning still part.
        stem.resize(32);
        stem += '~';
        appendHex(stem, stableHash(displayKey), 16);
    }
    return stem;
}

UniqueFd SingleInstance::openPrivateFolder(const fs::path& folder) {
    constexpr const char* kWanted = "; it must be a folder of your own (mode 0700)";
    // Created without looking first, so two copies starting together can both pass: the later one
    // gets EEXIST and goes on to the checks. Only the last part of the path is made.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw SingleInstanceError("cannot create the folder " + quoted(folder) + ": " + reason(errno));
    }
    struct stat status {};
    // lstat looks at the link itself, where stat would follow it. This look gives the clear
    // messages; the owner and mode are judged below on the opened folder.
    if (::lstat(folder.c_str(), &status) != 0) {
        throw SingleInstanceError("cannot read the folder " + quoted(folder) + ": " + reason(errno));
    }
    if (S_ISLNK(status.st_mode)) throw SingleInstanceError(quoted(folder) + " is a symbolic link" + kWanted);
    if (!S_ISDIR(status.st_mode)) throw SingleInstanceError(quoted(folder) + " is not a folder" + kWanted);

    // O_NOFOLLOW: the checks below are about what was opened, even if the
    // name was swapped for a link since.
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        if (errno == ELOOP) throw SingleInstanceError(quoted(folder) + " is a symbolic link" + kWanted);
        throw SingleInstanceError("cannot open the folder " + quoted(folder) + ": " + reason(errno));
    }
    // Overwrites what lstat found, so that owner and mode are those of the folder behind the
    // descriptor.
    if (::fstat(fd.get(), &status) != 0) {
        throw SingleInstanceError("cannot read the folder " + quoted(folder) + ": " + reason(errno));
    }
    if (status.st_uid != ::geteuid()) {
        throw SingleInstanceError(quoted(folder) + " belongs to another user (uid " + std::to_string(status.st_uid) +
                                  ")" + kWanted);
    }
    // The mask takes in the set-id and sticky bits as well: a folder made as 02700 under a
    // set-group-id parent is also brought to 0700. Changed through the descriptor, not the name,
    // which may by now mean something else.
    if ((status.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0) {
        throw SingleInstanceError("cannot make the folder " + quoted(folder) + " private: " + reason(errno));
    }
    return fd;
}

// Ends in one of three states: lock and listener held, a connection to the running copy, or
// neither when patience ran out. The last is no exception, so the caller has to look at both
// isRunningCopy and connectionToRunningCopy.
SingleInstance SingleInstance::claim(const fs::path& folder, std::string_view displayKey,
                                     std::chrono::milliseconds patience) {
    SingleInstance self;
    self.folder_ = openPrivateFolder(folder);
    const std::string stem = "instance-" + fileStem(displayKey);
    self.socketName_ = stem + ".sock";
    self.socketPath_ = folder / self.socketName_;
    // Equal is already too long, as the closing NUL needs a byte: with Linux's 108 bytes, 107
    // characters are the most. Checked before the lock file is made.
    if (self.socketPath_.native().size() >= sizeof(sockaddr_un::sun_path)) {
        throw SingleInstanceError("the socket path " + quoted(self.socketPath_) + " is too long for a Unix socket");
    }

    const fs::path lockPath = folder / (stem + ".lock");
    // Non-blocking, so that whatever else sits under the name cannot hold
    // the start up.
    UniqueFd lock(::openat(self.folder_.get(), (stem + ".lock").c_str(),
                           O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    if (!lock) throw SingleInstanceError("cannot open the lock file " + quoted(lockPath) + ": " + reason(errno));
    struct stat status {};
    // O_NOFOLLOW turns away a link only; a FIFO or a device could still have been opened.
    if (::fstat(lock.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        throw SingleInstanceError(quoted(lockPath) + " is not a plain file");
    }

    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (true) {
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
            // The lock moves into self before listen, so that when listen throws, self's
            // destruction lets the lock go.
            self.lock_ = std::move(lock);
            self.listen();
            return self;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            throw SingleInstanceError("cannot lock " + quoted(lockPath) + ": " + reason(errno));
        }
        // The holder may still be setting its socket up, or may just have
        // exited and let the lock go: both settle within moments.
        if (auto connection = connectTo(self.socketPath_)) {
            self.connection_ = std::move(*connection);
            return self;
        }
        // Tested after both attempts, so even a patience of zero tries the lock and the socket
        // once. Each round tries the lock anew, and a copy whose holder has exited can become the
        // running one itself.
        if (std::chrono::steady_clock::now() >= deadline) return self;
        std::this_thread::sleep_for(10ms);
    }
}

// The result holds a connection and a path but no lock, folder or listener: isRunningCopy is
// false, connectAgain works, and the destructor leaves the socket file alone.
SingleInstance SingleInstance::reach(const std::string& socketPath) {
    const std::string shown = "\"" + withVisibleControls(socketPath) + "\"";
    if (socketPath.empty() || socketPath.front() != '/') {
        throw SingleInstanceError("its socket path " + shown + " is not an absolute path");
    }
    // The system calls take a C string and would stop at the NUL, reaching another path than the
    // one checked and shown here.
    if (socketPath.find('\0') != std::string::npos) {
        throw SingleInstanceError("its socket path " + shown + " is not a file's path");
    }
    if (socketPath.size() >= sizeof(sockaddr_un::sun_path)) {
        throw SingleInstanceError("its socket path " + shown + " is too long for a Unix socket");
    }
    struct stat status {};
    // Not followed when it is a link, so a link to a socket is refused below as well.
    if (::lstat(socketPath.c_str(), &status) != 0) {
        throw SingleInstanceError("its socket " + shown + " cannot be found: " + reason(errno));
    }
    if (!S_ISSOCK(status.st_mode)) throw SingleInstanceError("its socket path " + shown + " names no socket");
    SingleInstance self;
    self.socketPath_ = socketPath;
    std::string why;
    auto connection = connectTo(self.socketPath_, &why);
    if (!connection) throw SingleInstanceError("its socket " + shown + " " + why);
    self.connection_ = std::move(*connection);
    return self;
}

// Needs folder_, socketName_, socketPath_ and the lock in place, as claim sets them. listener_ is
// filled last, so after a failure the destructor does not take this for a listening copy.
void SingleInstance::listen() {
    // Only the lock holder touches the socket's name, so whatever is there is
    // left over from a copy that is gone.
    if (::unlinkat(folder_.get(), socketName_.c_str(), 0) != 0 && errno != ENOENT) {
        throw SingleInstanceError("cannot remove the old socket " + quoted(socketPath_) + ": " + reason(errno));
    }
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) throw SingleInstanceError("cannot create a Unix socket: " + reason(errno));
    const sockaddr_un address = socketAddress(socketPath_);
    // The order matters: bind creates the file, its mode is narrowed, and only then does listen
    // let anyone connect. A copy that tries in between is refused and tries again in claim's loop.
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::fchmodat(folder_.get(), socketName_.c_str(), 0600, 0) != 0 || ::listen(fd.get(), 16) != 0) {
        throw SingleInstanceError("cannot listen on " + quoted(socketPath_) + ": " + reason(errno));
    }
    listener_ = std::move(fd);
}

SingleInstance::~SingleInstance() {
    // An object moved from has neither descriptor, so handing over a claim does not remove the
    // socket. The lock file is left in place: were it removed, one copy could lock the old file
    // while another locks a new one of the same name.
    if (lock_ && listener_) ::unlinkat(folder_.get(), socketName_.c_str(), 0);
}

std::optional<UniqueFd> SingleInstance::connectAgain() const {
    if (isRunningCopy()) return std::nullopt;
    // A single try, without claim's waiting.
    return connectTo(socketPath_);
}

std::optional<UniqueFd> SingleInstance::acceptConnection() {
    if (!listener_) return std::nullopt;
    while (true) {
        // On Linux the accepted socket does not inherit the listener's non-blocking mode, so the
        // caller gets a blocking one.
        UniqueFd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!fd) {
            // A client that gave up while queued says nothing about those behind it, so the next
            // is taken. Other errors end the call with nothing, just as an empty queue does.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return std::nullopt;
        }
        // A connection of another user closes at the end of this round, and the loop goes on to
        // the next.
        if (peerIsUser(fd.get(), ::geteuid())) return fd;
    }
}

}  // namespace quorvale
