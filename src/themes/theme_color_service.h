// The six colour tokens the views paint kinds of items with, kept in step with theme and accent.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/notification_center.h"
#include "platform/published.h"

namespace quorvale {

class Appearance;
class Scheduler;
class ThemeManager;

// The six colour tokens the views paint kinds of items with: the applied
// theme's own colour for each kind when it sets a readable one, else one
// derived from the accent by turning its hue, and the colour of text on an
// accent-coloured fill.
//
// Recomputed, always all six, at construction and then on the main queue:
// once right after construction, after every assignment of the theme
// store's `current`, and on each appearance, accent, system-colour and
// became-active notification (one refresh per trigger, not coalesced).
//
// Main thread only.
class ThemeColorService {
public:
    // Hue turn and saturation factor of the derived space colour.
    static constexpr double spaceHueOffset = 60.0;
    static constexpr double derivedSaturationScale = 0.55;
    static constexpr double derivedLightnessScale = 1.0;
    // The space colour of an accent without an HSL form.
    static constexpr const char* fixedSpaceHex = "#A855F7";

    // Fixed stand-ins for the desktop's named colours, used only when a
    // chosen hex text does not parse.
    static constexpr Color systemOrange = Color::srgb(1.0, 149.0 / 255.0, 0.0);
    static constexpr Color systemTeal = Color::srgb(48.0 / 255.0, 176.0 / 255.0, 199.0 / 255.0);
    static constexpr Color systemIndigo = Color::srgb(88.0 / 255.0, 86.0 / 255.0, 214.0 / 255.0);
    static constexpr Color systemPurple = Color::srgb(175.0 / 255.0, 82.0 / 255.0, 222.0 / 255.0);
    static constexpr Color systemPink = Color::srgb(1.0, 45.0 / 255.0, 85.0 / 255.0);
    static constexpr Color systemGrey = Color::srgb(142.0 / 255.0, 142.0 / 255.0, 147.0 / 255.0);
    // The desktop's label colours per appearance.
    static constexpr Color systemPrimaryText(bool dark) { return Color::white(dark ? 1.0 : 0.0, 0.85); }
    static constexpr Color systemSecondaryText(bool dark) { return dark ? Color::white(1.0, 0.55) : Color::white(0.0, 0.5); }

    // A kind's colour: the theme's own readable entry (not "auto"), else the
    // derived hex, else the fallback.
    static Color kindColor(const std::optional<std::string>& themeEntry, const std::string& derivedHex,
                           const Color& fallback);

    ThemeColorService(ThemeManager& themes, Appearance& appearance, NotificationCenter& notifications,
                      Scheduler& scheduler);
    ~ThemeColorService();
    ThemeColorService(const ThemeColorService&) = delete;
    ThemeColorService& operator=(const ThemeColorService&) = delete;

    Published<Color> layoutColor;
    Published<Color> workspaceColor;
    Published<Color> hotkeyColor;
    Published<Color> spaceColor;
    Published<Color> appActionColor;
    Published<Color> accentForeground;

    // Recomputes and assigns all six tokens from the resolved colours of the
    // current appearance.
    void refresh();
    // Queues one refresh on the main queue.
    void scheduleRefresh();

private:
    ThemeManager& themes_;
    Appearance& appearance_;
    Scheduler& scheduler_;
    Subscription themeSubscription_;
    std::vector<ObserverToken> observers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quorvale
