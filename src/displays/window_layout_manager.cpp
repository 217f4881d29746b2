// Wires the display model's parts behind its front.
#include "displays/window_layout_manager.h"

namespace quorvale {

WindowLayoutManager::WindowLayoutManager(Screens& screens, LoggingService& logger, const Scheduler* clock)
    : list_(screens, logger),
      identity_(screens, logger),
      frames_(list_, identity_, logger),
      arrangements_(screens, list_, identity_, logger, clock),
      pairing_(logger) {}

}  // namespace quorvale
