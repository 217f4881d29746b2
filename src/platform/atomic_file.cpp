// Crash-safe file writes: exclusive temporaries, fsync and rename, through links, and set-aside names.
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <limits>
#include <system_error>

namespace quorvale::atomicfile {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void throwErrno(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

// Closes on every path out, including a throw; a failing close after a
// successful fsync loses nothing, so only the explicit close is checked.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

fs::path folderOf(const fs::path& target) {
    fs::path folder = target.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// The file a chain of symbolic links ends at, which need not exist yet.
// Relative links count from the folder of the link that holds them.
fs::path throughLinks(const fs::path& target) {
    fs::path file = target;
    // As many hops as the kernel follows before it gives up with ELOOP.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(file, error))) return file;
        fs::path next = fs::read_symlink(file);
        file = next.is_absolute() ? next : folderOf(file) / next;
    }
    throwErrno(ELOOP, "too many symbolic links at " + target.string());
}

std::string temporaryPrefix(const fs::path& file) { return "." + file.filename().string() + ".tmp-"; }

// The writer's pid when `name` is a temporary file of ours for the file with
// this prefix: "<prefix><pid>-<n>", both decimal.
std::optional<pid_t> writerOf(std::string_view name, const std::string& prefix) {
    if (!name.starts_with(prefix)) return std::nullopt;
    name.remove_prefix(prefix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == name.size()) return std::nullopt;
    for (char c : name.substr(dash + 1)) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
    if (error != std::errc() || end != name.data() + dash || pid <= 0) return std::nullopt;
    return pid;
}

// EPERM means a process exists that we may not signal: it runs.
bool processRuns(pid_t pid) { return pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH; }

// The temporary file is created exclusively: a name left behind by an
// earlier crashed process with the same pid is skipped, never reused.
std::pair<fs::path, int> createTemporary(const fs::path& target) {
    static std::atomic<unsigned long> counter{0};
    const std::string prefix = temporaryPrefix(target) + std::to_string(::getpid()) + "-";
    for (;;) {
        fs::path candidate = target.parent_path() / (prefix + std::to_string(counter.fetch_add(1)));
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return {candidate, fd};
        if (errno == EINTR || errno == EEXIST) continue;
        throwErrno(errno, "cannot create a temporary file for " + target.string());
    }
}

void writeAll(int fd, std::string_view bytes, const fs::path& temporary) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throwErrno(errno, "cannot write " + temporary.string());
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Makes the rename itself durable. The new file is already in place when
// this runs, so a failure here is not reported: saying the write failed
// would claim the target is untouched when it is not.
void syncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &parts);
    return buffer;
}

// Moves `from` to `to` only when `to` does not exist yet. False when it does.
bool renameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) {
        throwErrno(errno, "cannot move " + from.string() + " aside");
    }
    // The file system has no no-replace rename: a hard link fails just as
    // atomically when the name is taken.
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST) return false;
        throwErrno(errno, "cannot move " + from.string() + " aside");
    }
    if (::unlink(from.c_str()) != 0) {
        int error = errno;
        ::unlink(to.c_str());
        throwErrno(error, "cannot move " + from.string() + " aside");
    }
    return true;
}

}  // namespace

void write(const fs::path& target, std::string_view bytes, const BeforeRenameHook& beforeRename) {
    // Replacing the link itself would leave its target (a dotfile manager's
    // copy) behind unchanged from now on.
    const fs::path file = throughLinks(target);
    fs::create_directories(folderOf(file));

    struct stat existing {};
    const bool exists = ::stat(file.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        // A pipe, device or folder holds nothing we wrote; replacing it would
        // lose what someone put there on purpose.
        throwErrno(EINVAL, "not a regular file: " + file.string());
    }

    auto [temporary, fd] = createTemporary(file);
    FileDescriptor handle(fd);
    try {
        // A replaced file keeps its permissions, so a private file stays
        // private; set-id bits never travel, as no settings file needs one
        // and a copied one would hand out privileges.
        if (exists) {
            ::fchmod(handle.get(), existing.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID));
        }
        writeAll(handle.get(), bytes, temporary);
        if (::fsync(handle.get()) != 0) throwErrno(errno, "cannot flush " + temporary.string());
        if (::close(handle.release()) != 0) throwErrno(errno, "cannot close " + temporary.string());
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }

    // What the hook throws stands for a crash: the temporary file stays
    // behind as it would after one.
    if (beforeRename) beforeRename(temporary);

    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        throwErrno(error, "cannot replace " + file.string());
    }
    syncFolder(folderOf(file));
}

namespace {

// A limit as a person reads it: "8 MiB", "64 KiB", else in bytes.
std::string sizeText(std::uint64_t bytes) {
    constexpr std::uint64_t kib = 1024;
    if (bytes >= kib * kib && bytes % (kib * kib) == 0) return std::to_string(bytes / (kib * kib)) + " MiB";
    if (bytes >= kib && bytes % kib == 0) return std::to_string(bytes / kib) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// The whole file in one buffer sized from its length, so a file of tens of
// megabytes is neither copied as the buffer grows nor touched twice.
template <typename Buffer>
std::optional<Buffer> readWhole(const fs::path& file, std::uint64_t limit = std::numeric_limits<std::uint64_t>::max()) {
    // Without O_NONBLOCK, opening a pipe waits for a writer, for ever.
    int raw = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (raw < 0) {
        if (errno == ENOENT) return std::nullopt;
        throwErrno(errno, "cannot open " + file.string());
    }
    FileDescriptor fd(raw);
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) throwErrno(errno, "cannot read " + file.string());
    if (!S_ISREG(opened.st_mode)) throwErrno(EINVAL, "not a regular file: " + file.string());
    const auto size = static_cast<std::uint64_t>(opened.st_size);
    if (size > limit) throw TooLarge(file, size, limit);
    Buffer bytes;
    // One byte more than its length tells, in one read, whether it grew.
    std::size_t used = 0;
    bytes.resize(static_cast<std::size_t>(opened.st_size) + 1);
    for (;;) {
        if (used == bytes.size()) bytes.resize(std::max<std::size_t>(bytes.size() * 2, 65536));
        const ssize_t n = ::read(fd.get(), bytes.data() + used, bytes.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            throwErrno(errno, "cannot read " + file.string());
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
        if (used > limit) throw TooLarge(file, used, limit);
    }
    bytes.resize(used);
    return bytes;
}

}  // namespace

std::optional<std::string> read(const fs::path& file) { return readWhole<std::string>(file); }

TooLarge::TooLarge(const fs::path& file, std::uint64_t size, std::uint64_t limit)
    : std::runtime_error(file.string() + " is " + std::to_string(size) + " bytes, more than the " +
                         sizeText(limit) + " a file of its store may hold"),
      size_(size),
      limit_(limit) {}

std::optional<std::string> read(const fs::path& file, std::uint64_t limit) {
    return readWhole<std::string>(file, limit);
}

void requireWithin(const fs::path& file, std::string_view bytes, std::uint64_t limit) {
    if (bytes.size() > limit) throw TooLarge(file, bytes.size(), limit);
}

std::optional<std::vector<std::uint8_t>> readBytes(const fs::path& file) {
    return readWhole<std::vector<std::uint8_t>>(file);
}

std::vector<fs::path> removeStaleTemporaries(const fs::path& target) {
    std::vector<fs::path> removed;
    fs::path file;
    try {
        file = throughLinks(target);
    } catch (const std::exception&) {
        return removed;
    }
    const std::string prefix = temporaryPrefix(file);
    std::vector<fs::path> stale;
    std::error_code error;
    for (fs::directory_iterator it(folderOf(file), error), end; !error && it != end; it.increment(error)) {
        const auto pid = writerOf(it->path().filename().string(), prefix);
        if (!pid || processRuns(*pid)) continue;
        struct stat entry {};
        if (::lstat(it->path().c_str(), &entry) != 0 || !S_ISREG(entry.st_mode)) continue;
        stale.push_back(it->path());
    }
    for (const auto& path : stale) {
        if (::unlink(path.c_str()) == 0) removed.push_back(path);
    }
    return removed;
}

fs::path setAside(const fs::path& file, const std::string& label) {
    const std::string base = file.filename().string() + "." + label + "-" + utcStamp();
    for (unsigned n = 1;; ++n) {
        fs::path candidate = file.parent_path() / (n == 1 ? base : base + "-" + std::to_string(n));
        if (renameNoReplace(file, candidate)) {
            syncFolder(folderOf(file));
            return candidate;
        }
    }
}

}  // namespace quorvale::atomicfile
