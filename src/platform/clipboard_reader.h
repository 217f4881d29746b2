// The session's clipboard text, read off the main thread with a limit on how much of it is taken.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace quorvale {

// What a read of the clipboard's text came to.
struct ClipboardRead {
    enum class Outcome {
        // `text` holds the clipboard's text, UTF-8.
        text,
        // The text is longer than the limit: at least `atLeast` bytes, as
        // the holder announced it (`sizeKnown`) or as far as it was read.
        // None of it was kept.
        tooLarge,
        // Nothing to paste: the clipboard has no holder, or its holder
        // offers no text.
        empty,
        // The holder offers text but did not hand it over: no answer in
        // time, or a transfer broken off.
        failed,
    };

    // What a field says of a failed read.
    static constexpr const char* unreadableMessage =
        "The clipboard's text could not be read: the program holding it did not hand it over. The field is unchanged.";

    Outcome outcome = Outcome::failed;
    std::string text;
    std::size_t atLeast = 0;
    // For tooLarge: whether `atLeast` is the size the holder gave, rather
    // than how far the read went before it passed the limit.
    bool sizeKnown = true;

    friend bool operator==(const ClipboardRead&, const ClipboardRead&) = default;
};

// The desktop's clipboards as a paste reads them. A holder may hand over
// megabytes at the pace of another program: the read runs off the main
// thread, takes at most the limit, and answers on the main thread, so that
// the hot keys answered there never wait for it.
class ClipboardReader {
public:
    // The clipboard a paste reads (Ctrl+V), or the selection a middle click
    // pastes, where the desktop has one.
    enum class Source { clipboard, selection };
    using Answer = std::function<void(ClipboardRead)>;

    virtual ~ClipboardReader() = default;

    // Reads `source`'s text, keeping no more than `byteLimit` bytes of it,
    // and calls `answer` once, on the main thread through the scheduler, on
    // a later turn. A holder that hands its text over in pieces is let go
    // whatever the answer: the rest of a text too long is taken and
    // dropped after the answer. Any thread.
    virtual void readText(Source source, std::size_t byteLimit, Answer answer) = 0;
};

}  // namespace quorvale
