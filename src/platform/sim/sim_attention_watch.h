// The simulated desktop's word on where the user went: tests move the user away from the program's windows.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/attention_watch.h"

namespace quorvale::sim {

// A test sends the user elsewhere with `leave` (the handlers of the watches
// on that window run at once, on the calling thread) or with
// `leaveUnnoticed`, which stands for an event the program has not read yet:
// it is reported at the next catchUp, as a real desktop's unread events are.
class SimAttentionWatch final : public AttentionWatch {
public:
    Handle watch(std::uint64_t window, Handler onLeave) override;
    void unwatch(Handle handle) override;
    void catchUp() override;

    void leave(std::uint64_t window, AttentionDeparture how);
    void leaveUnnoticed(std::uint64_t window, AttentionDeparture how);

    // The windows watched now, one entry per watch.
    std::vector<std::uint64_t> watchedWindows() const;

private:
    struct Entry {
        std::uint64_t window = 0;
        Handler onLeave;
    };

    std::map<std::uint64_t, Entry> entries_;
    std::uint64_t nextId_ = 1;
    std::vector<std::pair<std::uint64_t, AttentionDeparture>> unnoticed_;
};

}  // namespace quorvale::sim
