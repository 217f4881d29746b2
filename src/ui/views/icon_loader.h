// Icons by name: own icon names and system symbol names through the
// freedesktop table to the icon theme, Breeze behind it, and where no theme
// has the icon a drawn circle symbol or monogram.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <optional>
#include <string_view>

namespace quorvale {

class IconLoader {
public:
    static constexpr const char* fallbackThemeName = "breeze";

    IconLoader() = delete;

    // Makes Breeze the fallback icon theme and, on a desktop that names no
    // icon theme of its own (the offscreen platform, a bare X session), the
    // theme. Call once the application object exists; calling again is
    // harmless.
    static void prepareIconTheme();

    // The icon for a name; never null and never blank: a snap position's
    // drawn screen picture, else the first freedesktop name of the table that
    // draws something, else the name's own text as a theme name, else for a
    // "*.circle.fill" name a drawn disc with its sign cut out, else a
    // monogram. Main thread (results are kept per theme).
    static QIcon icon(std::string_view name);
    // The theme icon name `icon` found for a name; none when it draws the
    // icon itself (a snap position or a monogram).
    static std::optional<QString> themeIconName(std::string_view name);
    // Whether `icon` found nothing better than the name's monogram.
    static bool fallsBackToMonogram(std::string_view name);
    // The first letter or digit of the name, upper case, in a rounded square.
    static QIcon monogram(std::string_view name);
    // The icon drawn in one colour, keeping its shape (its alpha): how a
    // template icon takes the foreground colour of its place.
    static QPixmap tinted(const QIcon& icon, QSize size, const QColor& color);
};

}  // namespace quorvale
