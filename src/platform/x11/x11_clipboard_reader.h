// The CLIPBOARD and PRIMARY selections' text, read on a connection and thread of its own with a byte limit.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/clipboard_reader.h"
#include "platform/scheduler.h"

namespace quorvale {

// Reads a selection's text as ICCCM asks of a requestor, apart from the
// backend's shared connection and the main thread: each read opens its own
// connection to `displayName` ($DISPLAY when empty) with a small window of
// its own to receive the property, on a background task of `scheduler`.
// UTF8_STRING is asked for first, then STRING and TEXT (read as Latin-1), as
// Qt asks. A holder's size is read before its text, and an incremental
// (INCR) transfer is refused as soon as its announced size, or what has
// come so far, passes the limit: the answer is then "too large, at least N
// bytes", and the rest is taken and dropped, so that the holder, which
// waits for each piece to be taken, is let go. A holder that does not
// answer within `timeout`, in all (for each piece of the rest), gives a
// failed read.
class X11ClipboardReader final : public ClipboardReader {
public:
    explicit X11ClipboardReader(Scheduler& scheduler, std::string displayName = {},
                                Duration timeout = std::chrono::seconds(2));

    void readText(Source source, std::size_t byteLimit, Answer answer) override;

    // The read itself, blocking the calling thread until the holder is let
    // go (or `timeout` has passed); `answered`, when given, is told the
    // read as soon as it is known, before the rest of a text too long is
    // taken. Any thread but one that must answer hot keys.
    static ClipboardRead readNow(const std::string& displayName, Source source, std::size_t byteLimit,
                                 Duration timeout, const std::function<void(const ClipboardRead&)>& answered = {});

private:
    Scheduler& scheduler_;
    std::string displayName_;
    Duration timeout_;
};

}  // namespace quorvale
