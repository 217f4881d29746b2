// The simulated desktop's appearance: light with no accent until a test says otherwise.
#pragma once

#include <optional>

#include "platform/appearance.h"

namespace quorvale {
class NotificationCenter;
}

namespace quorvale::sim {

// The simulated desktop's appearance: light with no accent until a test sets
// otherwise. Each setter posts its notification on the centre given, even
// when the value stays the same, as a desktop may.
class SimAppearance final : public Appearance {
public:
    explicit SimAppearance(NotificationCenter& notifications);

    bool isDark() const override { return dark_; }
    std::optional<Color> accentColor() const override { return accent_; }

    // Posts interfaceThemeChangedNotification.
    void setDark(bool dark);
    // Posts colorPreferencesChangedNotification, then systemColorsDidChangeNotification.
    void setAccentColor(std::optional<Color> accent);

private:
    NotificationCenter& notifications_;
    bool dark_ = false;
    std::optional<Color> accent_;
};

}  // namespace quorvale::sim
