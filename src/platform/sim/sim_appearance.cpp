// The simulated appearance's setters, each posting its notification.
#include "platform/sim/sim_appearance.h"

#include "platform/notification_center.h"
#include "platform/notification_names.h"

namespace quorvale::sim {

// Stores each new value before posting about it, so a handler that reads the appearance back finds
// the new one; the centre is held by reference and must outlive this object.
SimAppearance::SimAppearance(NotificationCenter& notifications) : notifications_(notifications) {}

void SimAppearance::setDark(bool dark) {
    dark_ = dark;
    notifications_.post(notification_names::interfaceThemeChanged);
}

void SimAppearance::setAccentColor(std::optional<Color> accent) {
    accent_ = accent;
    notifications_.post(notification_names::colorPreferencesChanged);
    notifications_.post(notification_names::systemColorsDidChange);
}

}  // namespace quorvale::sim
