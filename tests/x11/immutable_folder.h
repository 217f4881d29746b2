// A folder no process can add a file to or replace one in, root included, for a test's read-only store.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

namespace quorvale::testing {

// A folder made immutable as `chattr +i` makes it, so that not even root, as
// the test desktops run, can add or replace a file in it. The flag is taken
// back when this goes, so that a failing test leaves a home that can be
// removed.
class ImmutableFolder {
public:
    explicit ImmutableFolder(std::filesystem::path folder) : folder_(std::move(folder)) { held_ = mark(true); }
    ~ImmutableFolder() { release(); }
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;

    bool held() const { return held_; }
    // False when the flag could not be taken back.
    bool release() {
        if (held_) held_ = !mark(false);
        return !held_;
    }

private:
    bool mark(bool immutable) const {
        const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    std::filesystem::path folder_;
    bool held_ = false;
};

}  // namespace quorvale::testing
