// A simulated clipboard whose text a test sets, answering reads on the scheduler's virtual time.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/clipboard_reader.h"
#include "platform/scheduler.h"

namespace quorvale::sim {

// Holds the text a test puts on the clipboard or the selection and answers
// each read as the real reader would: the text, too large (with its whole
// size, as a holder announces it) or failed when nothing is held. The
// answer comes on the main queue after `answerDelay` of virtual time, so a
// test can act while a read is in flight.
class SimClipboard final : public ClipboardReader {
public:
    explicit SimClipboard(Scheduler& scheduler) : scheduler_(scheduler) {}

    void readText(Source source, std::size_t byteLimit, Answer answer) override;

    // What `source` holds from now on; nothing stands for no holder.
    void setText(std::optional<std::string> text, Source source = Source::clipboard);
    // How long after a read its answer comes (none: on the next turn).
    void setAnswerDelay(Duration delay) { answerDelay_ = delay; }
    // Whether the holder, whatever it holds, never hands its text over.
    void setHolderFails(bool fails) { holderFails_ = fails; }
    // Whether the holder hands text over without saying how long it is, so
    // that a read of text too long stops at the limit, not knowing its size.
    void setSizeUnsaid(bool unsaid) { sizeUnsaid_ = unsaid; }

    // How many reads were asked for.
    int reads() const { return reads_; }

private:
    Scheduler& scheduler_;
    std::optional<std::string> clipboard_;
    std::optional<std::string> selection_;
    Duration answerDelay_{0};
    bool holderFails_ = false;
    bool sizeUnsaid_ = false;
    int reads_ = 0;
};

}  // namespace quorvale::sim
