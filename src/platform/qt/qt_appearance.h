// The desktop's light/dark choice and accent colour on Linux: the XDG
// desktop portal's appearance settings where the portal answers, else the
// application palette.
#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QString>

#include <optional>

#include "platform/appearance.h"

namespace quorvale {
class NotificationCenter;
}

namespace quorvale::qt {

// Dark when the portal's "org.freedesktop.appearance" "color-scheme" is 1
// (prefer dark), light when it is 2; with no preference (0), or where the
// portal does not answer (no session bus, no portal), dark when the
// application palette's window colour has a lightness below one half. The
// accent is the portal's "accent-color" where it offers one in range, else
// the palette's highlight colour.
//
// Follows the portal's SettingChanged signal and the application's palette
// changes, and posts, on the main thread once the new value reads back,
// interfaceThemeChanged when light/dark changed and colorPreferencesChanged
// then systemColorsDidChange when the accent changed; nothing when neither
// did (restyling the program's own windows never loops back here).
//
// Motion is reduced when the portal's "org.gnome.desktop.interface"
// "enable-animations" is false (desktops that offer the switch publish it
// there); everywhere else windows animate.
//
// Needs a QGuiApplication; construct and use on its thread. The portal is
// asked once at construction, with a bounded wait.
class QtAppearance final : public QObject, public Appearance {
    Q_OBJECT

public:
    static constexpr int portalTimeoutMilliseconds = 500;

    explicit QtAppearance(NotificationCenter& notifications);
    ~QtAppearance() override;

    bool isDark() const override { return dark_; }
    std::optional<Color> accentColor() const override { return accent_; }
    bool reduceMotion() const override { return animationsDisabled_; }
    // Whether the portal answered the colour-scheme question.
    bool portalAnswers() const { return portalScheme_.has_value(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    bool readDark() const;
    std::optional<Color> readAccent() const;
    void update();

    NotificationCenter& notifications_;
    std::optional<unsigned> portalScheme_;
    std::optional<Color> portalAccent_;
    bool dark_ = false;
    std::optional<Color> accent_;
    bool animationsDisabled_ = false;
};

}  // namespace quorvale::qt
