// Whole-file reads, crash-safe writes by rename, clean-up of stale temporaries, setting bad files aside.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvale {

// Whole-file reads and crash-safe writes. A write goes to a temporary file in
// the same folder, is flushed to disk, and replaces the target by rename: a
// crash at any point leaves either the old file whole or the new one whole.
namespace atomicfile {

// Called after the temporary file is complete and before the rename; a test
// throws from it to stand for a crash at the worst moment.
using BeforeRenameHook = std::function<void(const std::filesystem::path& temporary)>;

// Creates the parent folder when missing. A symbolic link is followed: the
// file it ends at is replaced and the link stays. An existing target that is
// not a regular file (a pipe, a device, a folder) is refused. Set-id bits of
// the replaced file are not carried over. Throws std::system_error (or what
// the hook throws); on failure the target is untouched and the temporary
// file is removed unless the hook threw.
void write(const std::filesystem::path& target, std::string_view bytes,
           const BeforeRenameHook& beforeRename = {});

// Nothing when the file does not exist; throws std::system_error when it
// exists and cannot be read, or is not a regular file (never blocking on a
// pipe).
std::optional<std::string> read(const std::filesystem::path& file);

// A store's file larger than the store allows. Parsed, tens of megabytes of
// JSON become a document many times their size, so each store that reads
// its file whole names the most a real one of its files comes to, with room
// to spare; a larger file is refused before it is read, and the store never
// writes one, so it never refuses a file of its own making.
class TooLarge : public std::runtime_error {
public:
    TooLarge(const std::filesystem::path& file, std::uint64_t size, std::uint64_t limit);
    std::uint64_t size() const { return size_; }
    std::uint64_t limit() const { return limit_; }

private:
    std::uint64_t size_;
    std::uint64_t limit_;
};

// As `read`, for a file of at most `limit` bytes: a larger one throws
// TooLarge without being read, and so does one that grows past the limit
// while it is read.
std::optional<std::string> read(const std::filesystem::path& file, std::uint64_t limit);

// Throws TooLarge when `bytes` are more than `limit`: the writer's side of
// the same limit, checked before `file` is written.
void requireWithin(const std::filesystem::path& file, std::string_view bytes, std::uint64_t limit);
// The same, as bytes.
std::optional<std::vector<std::uint8_t>> readBytes(const std::filesystem::path& file);

// Removes the temporary files that writes of `target` (through its links)
// left behind when their process was killed before the rename. Only names of
// the form this module gives them, ".<name>.tmp-<pid>-<n>", and only when no
// process with that pid runs: a file of a live writer, or of a process that
// happens to have reused the pid, is left alone. Returns what was removed;
// never throws.
std::vector<std::filesystem::path> removeStaleTemporaries(const std::filesystem::path& target);

// Moves a file that cannot be used out of the way, keeping its bytes:
// `<name>.<label>-<UTC time stamp>[-<n>]` in the same folder, never
// overwriting an earlier one. Returns the new path.
std::filesystem::path setAside(const std::filesystem::path& file, const std::string& label);

}  // namespace atomicfile
}  // namespace quorvale
