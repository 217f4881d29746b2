// The table's entries: the follow banner now; the settings, forms and other windows as they come.
#include "shell/views/qt_window_factory.h"

#include <utility>

#include "shell/views/follow_on_x_banner_view.h"
#include "shell/window_manager.h"

namespace quorvale {

QtWindowFactory::QtWindowFactory(Styler& styler, const Screens& screens, std::function<bool()> reduceMotion,
                                 VirtualDesktops* desktops)
    : styler_(styler), screens_(screens), reduceMotion_(std::move(reduceMotion)), desktops_(desktops) {
    setEntry(SecondaryWindowKind::followBanner, [this](const WindowRequest&, WindowManager& manager) {
        // Without a profile page the banner would offer no follow button,
        // only the way to dismiss it (and is not asked for at all).
        std::function<void()> follow;
        if (manager.bannerOffersFollow()) follow = [&manager] { manager.followChosenOnBanner(); };
        auto* banner =
            new FollowOnXBannerView(styler_, [&manager] { manager.notNowChosenOnBanner(); }, std::move(follow));
        return BuiltWindow{window(banner, false), {}};
    });
}

void QtWindowFactory::setEntry(SecondaryWindowKind kind, Entry entry) {
    entries_[static_cast<std::size_t>(kind)] = std::move(entry);
}

BuiltWindow QtWindowFactory::build(const WindowRequest& request, WindowManager& manager) {
    const Entry& entry = entries_[static_cast<std::size_t>(request.kind)];
    if (!entry) return {};
    return entry(request, manager);
}

std::shared_ptr<WidgetSecondaryWindow> QtWindowFactory::window(QWidget* widget, bool takesFocus) const {
    return std::make_shared<WidgetSecondaryWindow>(
        widget, screens_,
        WidgetWindowOptions{.takesFocus = takesFocus, .reduceMotion = reduceMotion_, .desktops = desktops_});
}

}  // namespace quorvale
