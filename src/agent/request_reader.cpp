// Framing request lines from a socket's chunks, with the cap on a line's length.
#include "agent/request_reader.h"

#include <sys/socket.h>

#include <cerrno>

namespace quorvale {

RequestReader::Status RequestReader::read(int fd, std::vector<std::string>& lines) {
    const std::size_t firstLine = lines.size();
    std::size_t lineBytes = 0;
    char chunk[4096];
    for (int round = 0; round < 16 && lines.size() - firstLine < linesPerRead && lineBytes < bytesPerRead; ++round) {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (got <= 0) return Status::ended;
        // Only the new bytes can end a line: the rest was looked at before.
        const std::size_t seen = partial_.size();
        partial_.append(chunk, static_cast<std::size_t>(got));
        std::size_t start = 0;
        for (std::size_t end = partial_.find('\n', seen); end != std::string::npos; end = partial_.find('\n', start)) {
            if (end - start > maxLineBytes_) {
                partial_.clear();
                return Status::tooLong;
            }
            lineBytes += end - start;
            lines.emplace_back(partial_, start, end - start);
            start = end + 1;
        }
        partial_.erase(0, start);
        if (partial_.size() > maxLineBytes_) {
            partial_.clear();
            return Status::tooLong;
        }
        // A short read took all there was; asking again would only hear so.
        if (static_cast<std::size_t>(got) < sizeof chunk) break;
    }
    return Status::open;
}

}  // namespace quorvale
