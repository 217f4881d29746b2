// The About window's content: its version line, its two links, and its colours following the appearance.
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/views/about_view.h"
#include "views/fixtures/view_rig.h"

namespace quorvale {
namespace {

using testing::ViewRig;

TEST(AboutView, TheLinksOpenTheTermsAndPrivacyPagesAndTheVersionLineShowsAsGiven) {
    ViewRig rig;
    std::vector<std::string> opened;
    AboutView view(*rig.styler, "2.4 \u00B7 Build 311", [&](std::string path) { opened.push_back(path); });
    EXPECT_EQ(view.size(), QSize(AboutView::viewWidth, AboutView::viewHeight));
    EXPECT_EQ(view.versionLabel()->text(), QString::fromUtf8("2.4 \u00B7 Build 311"));
    view.termsButton()->click();
    view.privacyButton()->click();
    EXPECT_EQ(opened, (std::vector<std::string>{"/terms", "/privacy"}));
}

TEST(AboutView, TheBackgroundFollowsTheAppearanceWhileOpen) {
    ViewRig rig;
    AboutView view(*rig.styler, "1.0", [](std::string) {});
    view.show();
    const QColor light = view.palette().color(QPalette::Window);
    rig.setDark(true);
    EXPECT_NE(view.palette().color(QPalette::Window), light);
    EXPECT_EQ(view.palette().color(QPalette::Window), rig.styler->color(KitToken::backgroundWindow));
}

}  // namespace
}  // namespace quorvale
