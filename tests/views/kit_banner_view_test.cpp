// The banner widget: the close button reaches the presenter, the dismissal is
// remembered by the next banner with the same key.
#include <QLabel>
#include <gtest/gtest.h>

#include "kit_rig.h"
#include "ui/views/kit_banner_view.h"

namespace quorvale {
namespace {

using testing::KitRig;

TEST(KitBannerView, ClosingIsRememberedByTheNextBannerWithTheSameKey) {
    KitRig rig;
    {
        KitBanner banner(*rig.styler, rig.defaults, BannerStyle::tip, bannerKeys::layoutsGroupingTips,
                         new QLabel("Tip"));
        banner.show();
        ASSERT_NE(banner.closeButton(), nullptr);
        EXPECT_FALSE(banner.closeButton()->accessibleName().isEmpty());
        EXPECT_EQ(banner.closeButton()->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_TRUE(banner.isVisible());
        banner.closeButton()->setFocus();
        testing::pressKey(banner.closeButton(), Qt::Key_Space);
        // It fades out, and is gone once the fade has run its course.
        ASSERT_NE(banner.dismissal(), nullptr);
        EXPECT_TRUE(banner.isVisible());
        banner.dismissal()->setCurrentTime(banner.dismissal()->totalDuration());
        EXPECT_FALSE(banner.isVisible());
        EXPECT_EQ(banner.graphicsEffect(), nullptr);
    }
    // A page opened again makes its banners anew.
    QWidget page;
    auto* again = new KitBanner(*rig.styler, rig.defaults, BannerStyle::tip, bannerKeys::layoutsGroupingTips,
                                new QLabel("Tip"), &page);
    auto* other = new KitBanner(*rig.styler, rig.defaults, BannerStyle::tip, bannerKeys::spacesIntro,
                                new QLabel("Tip"), &page);
    page.show();
    EXPECT_FALSE(again->isVisible());
    EXPECT_TRUE(other->isVisible());
}

TEST(KitBannerView, UnderReduceMotionTheBannerGoesAtOnce) {
    KitRig rig;
    rig.appearance.setReduceMotion(true);
    KitBanner banner(*rig.styler, rig.defaults, BannerStyle::tip, bannerKeys::spacesIntro, new QLabel("Tip"));
    banner.show();
    banner.closeButton()->click();
    EXPECT_EQ(banner.dismissal(), nullptr);
    EXPECT_FALSE(banner.isVisible());
}

TEST(KitBannerView, WithoutAKeyThereIsNoCloseButton) {
    KitRig rig;
    KitBanner banner(*rig.styler, rig.defaults, BannerStyle::warning, std::nullopt, new QLabel("Notice"));
    banner.show();
    EXPECT_EQ(banner.closeButton(), nullptr);
    EXPECT_TRUE(banner.isVisible());
}

}  // namespace
}  // namespace quorvale
