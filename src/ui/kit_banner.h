// The tip and notice banner's rules: its five looks, the keys its dismissals
// are kept under, and the presenter that remembers a dismissal.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/color.h"
#include "platform/published.h"

namespace quorvale {

class UserDefaults;

enum class BannerStyle { info, tip, warning, error, success };

// The desktop's standard colours the banners are tinted with, per appearance.
enum class SystemHue { blue, yellow, orange, red, green, gray };
Color systemHueColor(SystemHue hue, bool dark);

struct BannerLook {
    std::string_view iconName;
    SystemHue hue = SystemHue::blue;
    // Tips draw their bulb in a darker gold than the yellow of their fill.
    std::optional<Color> iconColorOverride;
    double fillOpacity = 0.0;
    double borderOpacity = 0.0;
    int padding = 12;
    int iconSize = 13;
    int iconTopInset = 1;
};

const BannerLook& bannerLook(BannerStyle style);
// The icon's colour for an appearance.
Color bannerIconColor(BannerStyle style, bool dark);

// Colour from hue, saturation and brightness, each 0 to 1.
Color colorFromHsb(double hue, double saturation, double brightness, double alpha = 1.0);

namespace bannerKeys {
inline constexpr const char* layoutBuilderUsage = "quorvale.banner.layoutBuilder.usage";
inline constexpr const char* layoutsGroupingTips = "quorvale.banner.layouts.groupingTips";
inline constexpr const char* importThemeUsage = "quorvale.banner.importTheme.usage";
inline constexpr const char* workspaceFormDeeplinks = "quorvale.banner.workspaceForm.deeplinks";
inline constexpr const char* workspacesGroupingTips = "quorvale.banner.workspaces.groupingTips";
inline constexpr const char* spacesIntro = "quorvale.banner.spaces.intro";
inline constexpr const char* spacesGroupingTips = "quorvale.banner.spaces.groupingTips";
// What "show tips again" forgets, in the order it forgets them. The theme
// import notice stays closed.
inline constexpr std::array<const char*, 5> tipsShownAgain{layoutsGroupingTips, workspacesGroupingTips, spacesIntro,
                                                           layoutBuilderUsage, workspaceFormDeeplinks};
}  // namespace bannerKeys

// Forgets the dismissals of the tips, so that each shows again the next time
// its page is opened.
void showTipsAgain(UserDefaults& defaults);

// One banner on one page. The dismissal is read once, when the banner is made:
// later changes to the key reach only banners made after them.
class BannerPresenter {
public:
    BannerPresenter(UserDefaults& defaults, BannerStyle style, std::optional<std::string> dismissKey);

    BannerStyle style() const { return style_; }
    const std::optional<std::string>& dismissKey() const { return dismissKey_; }
    bool hasCloseButton() const { return dismissKey_.has_value(); }

    Published<bool> dismissed{false};
    Published<bool> hoveringDismiss{false};

    // Stores the dismissal before the banner starts to leave, so that a
    // banner made during the fade already stays hidden. A banner without a
    // key cannot be dismissed.
    void dismiss();
    void setHoveringDismiss(bool hovering);

private:
    UserDefaults& defaults_;
    BannerStyle style_;
    std::optional<std::string> dismissKey_;
};

}  // namespace quorvale
