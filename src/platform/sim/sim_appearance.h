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
    bool reduceMotion() const override { return reduceMotion_; }

    // Posts interfaceThemeChangedNotification.
    void setDark(bool dark);
    // Posts colorPreferencesChangedNotification, then systemColorsDidChangeNotification.
    void setAccentColor(std::optional<Color> accent);
    // Read at each animation; nothing is posted.
    void setReduceMotion(bool reduce) { reduceMotion_ = reduce; }

private:
    NotificationCenter& notifications_;
    bool dark_ = false;
    std::optional<Color> accent_;
    bool reduceMotion_ = false;
};

}  // namespace quorvale::sim
