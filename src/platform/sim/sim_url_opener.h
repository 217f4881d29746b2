// A simulated default handler for addresses: records what it was given and answers as a test scripts it.
#pragma once

#include <string>
#include <vector>

#include "platform/scheduler.h"
#include "platform/url_opener.h"

namespace quorvale::sim {

// Takes the addresses the real opener would take (url::isOpenableAddress),
// records each one it was handed, and answers on the main queue as scripted:
// by default the handler takes every address.
class SimUrlOpener final : public UrlOpener {
public:
    explicit SimUrlOpener(Scheduler& scheduler) : scheduler_(scheduler) {}

    bool open(std::string address, Completion done) override;

    // No handler can be started: open() answers false for every address.
    void setCannotStart(bool cannotStart) { cannotStart_ = cannotStart; }
    // What the handler answers for the addresses handed over from now on.
    void setHandlerAnswer(bool opened) { answer_ = opened; }

    // Every address handed over, in order.
    const std::vector<std::string>& handedOver() const { return handedOver_; }

private:
    Scheduler& scheduler_;
    bool cannotStart_ = false;
    bool answer_ = true;
    std::vector<std::string> handedOver_;
};

}  // namespace quorvale::sim
