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
        // the holder announced it or as far as it was read. The rest was
        // never taken.
        tooLarge,
        // No text came: no holder, no text form, or no answer in time.
        failed,
    };

    Outcome outcome = Outcome::failed;
    std::string text;
    std::size_t atLeast = 0;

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

    // Reads `source`'s text, taking no more than `byteLimit` bytes of it,
    // and calls `answer` once, on the main thread through the scheduler, on
    // a later turn. Any thread.
    virtual void readText(Source source, std::size_t byteLimit, Answer answer) = 0;
};

}  // namespace quorvale
