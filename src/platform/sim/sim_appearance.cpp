#include "platform/sim/sim_appearance.h"

#include "platform/notification_center.h"

namespace quorvale::sim {

SimAppearance::SimAppearance(NotificationCenter& notifications) : notifications_(notifications) {}

void SimAppearance::setDark(bool dark) {
    dark_ = dark;
    notifications_.post(interfaceThemeChangedNotification);
}

void SimAppearance::setAccentColor(std::optional<Color> accent) {
    accent_ = accent;
    notifications_.post(colorPreferencesChangedNotification);
    notifications_.post(systemColorsDidChangeNotification);
}

}  // namespace quorvale::sim
