// The simulated resume from suspend.
#include "platform/sim/sim_sleep_wake.h"

#include "platform/notification_names.h"

namespace quorvale::sim {

void SimSleepWake::wake() { notifications_.post(notification_names::systemDidWake); }

}  // namespace quorvale::sim
