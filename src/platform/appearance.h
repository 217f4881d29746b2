// The desktop's light or dark look and accent colour, as the program follows them.
#pragma once

#include <optional>

#include "platform/color.h"

namespace quorvale {

// The desktop's look as the program follows it: whether windows are drawn
// light or dark, and the user's accent colour.
//
// An implementation posts the appearance notifications of
// notification_names.h on the NotificationCenter it was given, on the main
// thread, with no object, after the new value can be read. It may post when nothing changed; observers re-read and compare.
//
// The Qt/D-Bus implementation reads the XDG desktop portal's colour-scheme
// setting where the portal answers (and follows its SettingChanged signal),
// else the lightness of the application palette's window colour, and the
// desktop's animation switch where the portal offers it.
class Appearance {
public:
    virtual ~Appearance() = default;

    // True when the program's windows are drawn dark.
    virtual bool isDark() const = 0;
    // The user's accent colour in sRGB; none when the desktop offers none
    // (callers then use their own fallback).
    virtual std::optional<Color> accentColor() const = 0;
    // True when the user asked the desktop to leave animations out; windows
    // then appear and go at once. Read afresh at each animation.
    virtual bool reduceMotion() const = 0;
};

}  // namespace quorvale
