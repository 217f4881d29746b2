// Every settings page, shown after a page switch in a dark and a light look, paints the styler's window background wherever its content leaves the page bare.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "settings/settings_window.h"
#include "ui/views/styler.h"
#include "views/fixtures/settings_window_samples.h"

namespace quorvale::settings_page_colours_test {
namespace {

using testing::ViewRig;

struct Look {
    const char* themeID;
    bool dark;
};

// Whether `widget` is part of the page's frame, which shows the page's own
// background: the page with the wrappers around it, its scroll area, the
// scroll area's viewport and the column's widget. Everything else (sections,
// text, controls, cards, banners, footers) may paint what it likes over its
// own rectangle; around them, the column's margins and the room below its
// last section are the page's bare background.
bool partOfTheFrame(const QWidget* widget) {
    if (qobject_cast<const QScrollArea*>(widget) != nullptr) return true;
    if (const auto* area = qobject_cast<const QScrollArea*>(widget->parentWidget())) {
        return widget == area->viewport();
    }
    if (widget->parentWidget() != nullptr) {
        if (const auto* area = qobject_cast<const QScrollArea*>(widget->parentWidget()->parentWidget())) {
            return widget == area->widget();
        }
    }
    return !widget->findChildren<QScrollArea*>().isEmpty();
}

// How far a widget's painting may reach past its rectangle, and by how much
// (in any channel, of 255) it may still tint the background there: the soft
// edge of a card's shadow. Qt's default window grey lies farther than that
// from the background of each look tested but Catppuccin's light one, whose
// dark look catches the fault for that theme.
constexpr int shadowReach = 8;
constexpr int shadowTint = 8;

bool nearlyEqual(const QColor& one, const QColor& other) {
    return std::abs(one.red() - other.red()) <= shadowTint && std::abs(one.green() - other.green()) <= shadowTint &&
           std::abs(one.blue() - other.blue()) <= shadowTint;
}

// Whether each channel of `pixel` lies between those of `one` and `other`,
// give or take a shadow's tint: a colour laid over the other, at any opacity.
bool between(const QColor& pixel, const QColor& one, const QColor& other) {
    const auto within = [](int value, int a, int b) {
        return value >= std::min(a, b) - shadowTint && value <= std::max(a, b) + shadowTint;
    };
    return within(pixel.red(), one.red(), other.red()) && within(pixel.green(), one.green(), other.green()) &&
           within(pixel.blue(), one.blue(), other.blue());
}

// The part of the window, in its coordinates, where `page` shows its bare
// background.
QRegion bareBackground(const QWidget* window, QWidget* page) {
    QRegion bare(QRect(page->mapTo(window, QPoint(0, 0)), page->size()));
    for (const QWidget* child : page->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(page) || partOfTheFrame(child)) continue;
        const QRect painted(child->mapTo(window, QPoint(0, 0)), child->size());
        bare -= painted.adjusted(-shadowReach, -shadowReach, shadowReach, shadowReach);
    }
    return bare;
}

struct SettingsPageColoursTest : ::testing::TestWithParam<Look> {
    ViewRig rig;
    std::unique_ptr<SettingsWindowView> window;

    void SetUp() override {
        rig.setDark(GetParam().dark);
        rig.selectTheme(GetParam().themeID);
        rig.appearance.setReduceMotion(true);
        window = testing::settingsWindowWithEveryPage(rig);
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override { window.reset(); }

    void switchTo(const std::string& page) {
        window->presenter().selectTab(page);
        if (QVariantAnimation* switching = window->pageTransition()) switching->setCurrentTime(switching->duration());
        QApplication::processEvents();
    }

    // Each pixel of the page's bare background that is not `expected`:
    // one failure per page, naming the first such pixel and how many there are.
    void expectBareBackground(const std::string& page, const QColor& expected) {
        const QImage shot = window->grab().toImage();
        const QRegion bare = bareBackground(window.get(), window->currentPage());
        ASSERT_FALSE(bare.isEmpty()) << page;
        int wrong = 0;
        QPoint first;
        QColor seen;
        for (const QRect& rect : bare) {
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                for (int x = rect.left(); x <= rect.right(); ++x) {
                    const QColor pixel = shot.pixelColor(x, y);
                    if (nearlyEqual(pixel, expected)) continue;
                    if (wrong++ == 0) {
                        first = QPoint(x, y);
                        seen = pixel;
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0) << page << ": " << wrong << " pixels, the first at (" << first.x() << ", " << first.y()
                            << ") " << seen.name().toStdString() << " instead of "
                            << expected.name().toStdString();
    }
};

TEST_P(SettingsPageColoursTest, EveryPageShownAfterASwitchPaintsTheWindowBackgroundAroundItsContent) {
    const QColor background = rig.styler->color(KitToken::backgroundWindow);
    // General last, so that it too is shown after a switch.
    std::vector<std::string> pages = testing::everySettingsPage();
    std::rotate(pages.begin(), pages.begin() + 1, pages.end());
    for (const std::string& page : pages) {
        switchTo(page);
        ASSERT_EQ(*window->presenter().selectedTab, page);
        expectBareBackground(page, background);
    }
}

TEST_P(SettingsPageColoursTest, AnOpenPageTakesTheNewBackgroundWhenTheAppearanceChanges) {
    switchTo("workspaces");
    rig.setDark(!GetParam().dark);
    QApplication::processEvents();
    expectBareBackground("workspaces", rig.styler->color(KitToken::backgroundWindow));
}

// The style's own scroll bars paint greys of their own whatever the look: a
// page's or list's bar shows the background it lies on, with a handle of the
// theme's secondary text colour over it, and nothing else.
TEST_P(SettingsPageColoursTest, EveryScrollBarPaintsItsHandleInTheThemesColoursOverItsBackground) {
    const QColor handle = rig.styler->color(KitToken::textSecondary);
    const std::vector<QColor> backgrounds{rig.styler->color(KitToken::backgroundWindow),
                                          rig.styler->color(KitToken::backgroundCard)};
    std::vector<std::string> pages = testing::everySettingsPage();
    std::rotate(pages.begin(), pages.begin() + 1, pages.end());
    int bars = 0;
    for (const std::string& page : pages) {
        switchTo(page);
        const QImage shot = window->grab().toImage();
        for (const QScrollBar* bar : window->currentPage()->findChildren<QScrollBar*>()) {
            if (!bar->isVisibleTo(window.get()) || bar->width() <= 0 || bar->height() <= 0) continue;
            ++bars;
            const QRect area(bar->mapTo(window.get(), QPoint(0, 0)), bar->size());
            // A corner lies outside the handle's inset, on the track.
            const QColor track = shot.pixelColor(area.bottomRight());
            EXPECT_TRUE(std::any_of(backgrounds.begin(), backgrounds.end(),
                                    [&](const QColor& background) { return nearlyEqual(track, background); }))
                << page << ": a scroll bar's track is " << track.name().toStdString();
            int wrong = 0;
            bool handleShows = false;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor pixel = shot.pixelColor(x, y);
                    if (!between(pixel, track, handle)) ++wrong;
                    if (!nearlyEqual(pixel, track)) handleShows = true;
                }
            }
            EXPECT_EQ(wrong, 0) << page << ": " << wrong << " pixels of the scroll bar at (" << area.x() << ", "
                                << area.y() << ") are neither its background " << track.name().toStdString()
                                << " nor the theme's handle " << handle.name().toStdString();
            EXPECT_TRUE(handleShows) << page << ": the scroll bar at (" << area.x() << ", " << area.y()
                                     << ") shows no handle";
        }
    }
    EXPECT_GT(bars, 0) << "no page showed a scroll bar";
}

INSTANTIATE_TEST_SUITE_P(Looks, SettingsPageColoursTest,
                         ::testing::Values(Look{"default", true}, Look{"default", false}, Look{"catppuccin", true},
                                           Look{"catppuccin", false}),
                         [](const ::testing::TestParamInfo<Look>& look) {
                             return std::string(look.param.themeID) + (look.param.dark ? "Dark" : "Light");
                         });

}  // namespace
}  // namespace quorvale::settings_page_colours_test
