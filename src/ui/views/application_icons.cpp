// Finding an application's icon: desktop entry, then window icon, then monogram.
#include "ui/views/application_icons.h"

#include <QFileInfo>
#include <QImage>
#include <QMetaObject>
#include <QPixmap>
#include <QStringList>

#include <algorithm>

#include "platform/applications.h"
#include "ui/views/icon_loader.h"

namespace quorvale {

namespace {

constexpr int preferredWindowIconSide = 128;
constexpr const char* genericApplicationIconName = "application-x-executable";

// A name the theme lacks gives a null icon, or (in some Qt versions) one
// without a single size: either counts as none.
QIcon themeIcon(const QString& name) {
    QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull() || icon.availableSizes().isEmpty()) return {};
    return icon;
}

QIcon iconNamed(const std::string& iconName) {
    if (iconName.empty()) return {};
    const QString name = QString::fromStdString(iconName);
    if (QFileInfo(name).isAbsolute()) {
        // An entry may name a file that is gone or is not an image.
        const QPixmap pixmap(name);
        return pixmap.isNull() ? QIcon() : QIcon(pixmap);
    }
    if (QIcon icon = themeIcon(name); !icon.isNull()) return icon;
    // Some entries name a theme icon as a file ("foo.png"); the theme knows
    // it without the extension.
    const QString suffix = QFileInfo(name).suffix().toLower();
    static const QStringList pictureSuffixes{QStringLiteral("png"), QStringLiteral("svg"), QStringLiteral("svgz"),
                                             QStringLiteral("xpm")};
    if (!name.contains(QLatin1Char('/')) && pictureSuffixes.contains(suffix)) {
        return themeIcon(name.chopped(suffix.size() + 1));
    }
    return {};
}

QIcon iconFromPixels(const IconPixels& pixels) {
    const std::size_t count = std::size_t{pixels.width} * pixels.height;
    if (count == 0 || pixels.argb.size() < count) return {};
    QImage image(static_cast<int>(pixels.width), static_cast<int>(pixels.height), QImage::Format_ARGB32);
    for (std::uint32_t y = 0; y < pixels.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        std::copy_n(pixels.argb.begin() + static_cast<std::ptrdiff_t>(y * pixels.width), pixels.width, row);
    }
    return QIcon(QPixmap::fromImage(image));
}

}  // namespace

ApplicationIcons::ApplicationIcons(const Applications& applications)
    : applications_(applications), cacheGeneration_(applications.installedApplicationsGeneration()) {}

std::optional<QIcon> ApplicationIcons::icon(const std::string& bundleIdentifier) {
    // An entry installed or changed since may name another icon.
    if (const std::uint64_t generation = applications_.installedApplicationsGeneration();
        generation != cacheGeneration_) {
        cache_.clear();
        cacheGeneration_ = generation;
    }
    if (const auto cached = cache_.find(bundleIdentifier); cached != cache_.end()) return cached->second;
    std::optional<QIcon> found = find(bundleIdentifier);
    if (found) cache_.emplace(bundleIdentifier, *found);
    return found;
}

QIcon ApplicationIcons::iconOrGeneric(const std::string& bundleIdentifier) {
    return icon(bundleIdentifier).value_or(genericIcon());
}

QIcon ApplicationIcons::genericIcon() { return IconLoader::icon(genericApplicationIconName); }

const std::map<std::string, std::string>& ApplicationIcons::running() {
    // A long list makes its rows a few each turn: reading the desktop again
    // at each was the largest part of a turn, so only a change is read.
    if (running_ && runningCheckDue_) {
        runningCheckDue_ = false;
        const std::optional<std::uint64_t> generation = applications_.runningApplicationsGeneration();
        if (!generation || generation != runningGeneration_) {
            running_.reset();
        } else {
            checkAfterThisTurn();
        }
    }
    if (!running_) {
        runningGeneration_ = applications_.runningApplicationsGeneration();
        running_.emplace();
        // The first of an id wins, as a search of the list would find it.
        for (RunningApplication& app : applications_.runningApplications()) {
            running_->emplace(std::move(app.bundleIdentifier), std::move(app.localizedName));
        }
        checkAfterThisTurn();
    }
    return *running_;
}

void ApplicationIcons::checkAfterThisTurn() {
    QMetaObject::invokeMethod(&turn_, [this] { runningCheckDue_ = true; }, Qt::QueuedConnection);
}

std::optional<QIcon> ApplicationIcons::find(const std::string& bundleIdentifier) {
    std::string name;
    bool known = false;
    if (const auto installed = applications_.installedApplication(bundleIdentifier)) {
        known = true;
        name = installed->localizedName;
        if (QIcon icon = iconNamed(installed->iconName); !icon.isNull()) return icon;
    }
    if (const auto app = running().find(bundleIdentifier); app != running().end()) {
        known = true;
        if (name.empty()) name = app->second;
    }
    if (!known) return std::nullopt;
    if (const auto pixels = applications_.windowIcon(bundleIdentifier, preferredWindowIconSide)) {
        if (QIcon icon = iconFromPixels(*pixels); !icon.isNull()) return icon;
    }
    return IconLoader::monogram(name.empty() ? bundleIdentifier : name);
}

}  // namespace quorvale
