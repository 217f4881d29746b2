// The simulated clipboard's reads, measured against the limit as the X11 reader measures them.
#include "platform/sim/sim_clipboard.h"

#include <utility>

namespace quorvale::sim {

// Settles a read's outcome when it is asked for, from the text held at that moment, and hands it
// over later through the scheduler. A setText while a read is in flight therefore changes the next
// read, not that one.
void SimClipboard::setText(std::optional<std::string> text, Source source) {
    (source == Source::clipboard ? clipboard_ : selection_) = std::move(text);
}

void SimClipboard::readText(Source source, std::size_t byteLimit, Answer answer) {
    ++reads_;
    const std::optional<std::string>& held = source == Source::clipboard ? clipboard_ : selection_;
    ClipboardRead read;
    if (holderFails_) {
        read.outcome = ClipboardRead::Outcome::failed;
    } else if (!held) {
        read.outcome = ClipboardRead::Outcome::empty;
    } else if (held->size() > byteLimit) {
        read.outcome = ClipboardRead::Outcome::tooLarge;
        // With 25 bytes held and a limit of 10 this is 25, or 11 when the size is unsaid; exactly
        // 10 bytes would have passed as text.
        read.atLeast = sizeUnsaid_ ? byteLimit + 1 : held->size();
        read.sizeKnown = !sizeUnsaid_;
    } else {
        read.outcome = ClipboardRead::Outcome::text;
        read.text = *held;
    }
    auto deliver = [answer = std::move(answer), read = std::move(read)]() mutable { answer(std::move(read)); };
    if (answerDelay_ > Duration::zero()) {
        scheduler_.postAfter(answerDelay_, std::move(deliver));
    } else {
        scheduler_.post(std::move(deliver));
    }
}

}  // namespace quorvale::sim
