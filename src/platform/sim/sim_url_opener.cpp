// The simulated address handler.
#include "platform/sim/sim_url_opener.h"

namespace quorvale::sim {

// A refused address is neither recorded nor answered. The answer is copied now, so later scripting
// does not change a queued one.
bool SimUrlOpener::open(std::string address, Completion done) {
    if (cannotStart_ || !url::isOpenableAddress(address)) return false;
    handedOver_.push_back(std::move(address));
    scheduler_.post([done = std::move(done), answer = answer_] {
        if (done) done(answer);
    });
    return true;
}

}  // namespace quorvale::sim
