// Reading the portal's appearance settings over D-Bus, and the palette fallback when no portal answers.
#include "platform/qt/qt_appearance.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

#include "platform/notification_center.h"
#include "platform/notification_names.h"

namespace quorvale::qt {

namespace {

// Settings are addressed by a group and a key within it. Both the initial reads and the change
// signal compare against these same strings, so a key recognised in one place is recognised in the
// other.
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString accentColorKey = QStringLiteral("accent-color");
const QString interfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString enableAnimationsKey = QStringLiteral("enable-animations");

// Read answers a variant inside a variant (older portals one level only).
QVariant unwrapped(QVariant value) {
    while (value.userType() == qMetaTypeId<QDBusVariant>()) value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

// Blocks the caller for at most portalTimeoutMilliseconds per setting. A missing bus, an error
// reply, a timeout and an empty reply all come back as nothing, so callers need only one fallback.
std::optional<QVariant> readSetting(const QString& group, const QString& key) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << group << key;
    const QDBusMessage reply = bus.call(call, QDBus::Block, QtAppearance::portalTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return unwrapped(reply.arguments().constFirst());
}

std::optional<unsigned> schemeOf(const QVariant& value) {
    bool ok = false;
    const unsigned scheme = value.toUInt(&ok);
    if (!ok) return std::nullopt;
    return scheme;
}

// "(ddd)", each channel 0..1; anything out of range means "not set".
std::optional<Color> accentOf(const QVariant& value) {
    // A D-Bus structure arrives still marshalled, as a QDBusArgument. Its signature is checked
    // before the three doubles are streamed out, because extraction must follow the types actually
    // sent.
    if (value.userType() != qMetaTypeId<QDBusArgument>()) return std::nullopt;
    const QDBusArgument argument = qvariant_cast<QDBusArgument>(value);
    if (argument.currentSignature() != QLatin1String("(ddd)")) return std::nullopt;
    double red = -1, green = -1, blue = -1;
    argument.beginStructure();
    argument >> red >> green >> blue;
    argument.endStructure();
    for (const double channel : {red, green, blue}) {
        // Written as a negated range test so that NaN, which fails every comparison, is rejected
        // too.
        if (!(channel >= 0.0 && channel <= 1.0)) return std::nullopt;
    }
    return Color::srgb(red, green, blue);
}

// Only a real false turns animations off; anything else leaves them on.
bool animationsDisabled(const QVariant& value) {
    // The type is tested first because toBool() also gives false for an invalid value or a number
    // 0, which would otherwise switch animations off.
    return value.userType() == QMetaType::Bool && !value.toBool();
}

Color colorOf(const QColor& color) {
    const QColor rgb = color.toRgb();
    return Color::srgb(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
}

}  // namespace

QtAppearance::QtAppearance(NotificationCenter& notifications) : notifications_(notifications) {
    // The scheme is asked first and gates the rest: a silent portal costs one timeout instead of
    // three, and the palette alone then decides.
    if (const auto scheme = readSetting(appearanceGroup, colorSchemeKey)) {
        portalScheme_ = schemeOf(*scheme);
        if (const auto accent = readSetting(appearanceGroup, accentColorKey)) portalAccent_ = accentOf(*accent);
        if (const auto animations = readSetting(interfaceGroup, enableAnimationsKey)) {
            animationsDisabled_ = animationsDisabled(*animations);
        }
        QDBusConnection::sessionBus().connect(
            portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
            SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    }
    qGuiApp->installEventFilter(this);
    // The first values are read, not announced.
    dark_ = readDark();
    // Without these starting values the first update() would compare against false and an empty
    // accent, and announce a change that never happened.
    accent_ = readAccent();
}

QtAppearance::~QtAppearance() {
    // The application object may already be gone by now, and qGuiApp is then null.
    if (qGuiApp) qGuiApp->removeEventFilter(this);
}

bool QtAppearance::eventFilter(QObject* watched, QEvent* event) {
    // The filter only observes: the event still goes on to the application.
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange) update();
    return QObject::eventFilter(watched, event);
}

void QtAppearance::portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group == interfaceGroup && key == enableAnimationsKey) {
        // Returns without update(), so no notification is posted for motion; reduceMotion() simply
        // answers the new value from then on.
        animationsDisabled_ = animationsDisabled(unwrapped(value.variant()));
        return;
    }
    if (group != appearanceGroup) return;
    if (key == colorSchemeKey) {
        portalScheme_ = schemeOf(unwrapped(value.variant()));
    } else if (key == accentColorKey) {
        // An unusable accent clears the stored one, so update() falls back to the palette's
        // highlight.
        portalAccent_ = accentOf(unwrapped(value.variant()));
    } else {
        return;
    }
    update();
}

bool QtAppearance::readDark() const {
    if (portalScheme_ == 1u) return true;
    if (portalScheme_ == 2u) return false;
    // Reached for an empty scheme, 0, or any value above 2. A window colour of RGB 32, 32, 32 has
    // lightness of about 0.13 and counts as dark.
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

std::optional<Color> QtAppearance::readAccent() const {
    if (portalAccent_) return portalAccent_;
    return colorOf(QGuiApplication::palette().color(QPalette::Highlight));
}

void QtAppearance::update() {
    const bool dark = readDark();
    const std::optional<Color> accent = readAccent();
    const bool darkChanged = dark != dark_;
    const bool accentChanged = accent != accent_;
    // Both values are stored before anything is posted, so an observer of either notification
    // reads a consistent pair, and an update() triggered from inside one finds no difference and
    // posts nothing more.
    dark_ = dark;
    accent_ = accent;
    if (darkChanged) notifications_.post(notification_names::interfaceThemeChanged);
    if (accentChanged) {
        notifications_.post(notification_names::colorPreferencesChanged);
        notifications_.post(notification_names::systemColorsDidChange);
    }
}

}  // namespace quorvale::qt
