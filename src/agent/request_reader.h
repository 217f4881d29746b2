// Reading request lines off an agent connection's socket without waiting: the bridge's framing, one line per line feed, and its cap on a line's length.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quorvale {

// Frames the bytes of one connection into request lines. Every line feed
// ends a line (a carriage return before it stays part of the line); the
// bytes after the last one wait for the rest of their line. Not thread-safe:
// one reader per connection, used by whoever reads its socket.
class RequestReader {
public:
    // What one read call took: a few chunks at most, and no more once it
    // holds so many lines or bytes of lines, so that one busy client does
    // not keep the reading thread from the others.
    static constexpr std::size_t linesPerRead = 16;
    static constexpr std::size_t bytesPerRead = 64 * 1024;

    enum class Status {
        // Read what there was; the connection goes on.
        open,
        // The client stopped sending or left.
        ended,
        // A line passed `maxLineBytes`: the connection reads no further, and
        // the unfinished line is dropped.
        tooLong,
    };

    explicit RequestReader(std::size_t maxLineBytes) : maxLineBytes_(maxLineBytes) {}

    // Reads what the socket `fd` has without waiting and appends the lines
    // it completes, without their line feeds, to `lines`.
    Status read(int fd, std::vector<std::string>& lines);

private:
    std::size_t maxLineBytes_;
    // The bytes of a line not ended yet.
    std::string partial_;
};

}  // namespace quorvale
