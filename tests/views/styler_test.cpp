// The styler on open windows: palettes and kit styles follow the theme and
// the appearance; panels and captions take their shape.
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

#include "views/fixtures/view_rig.h"

namespace quorvale {
namespace {

using testing::ViewRig;

struct OpenWindow {
    explicit OpenWindow(Styler& styler) : window(std::make_unique<QWidget>()) {
        auto* layout = new QVBoxLayout(window.get());
        plain = new QLabel(QStringLiteral("plain"), window.get());
        caption = new QLabel(QStringLiteral("caption"), window.get());
        layout->addWidget(plain);
        layout->addWidget(caption);
        styler.apply(caption, KitStyle::caption);
        window->show();
    }
    std::unique_ptr<QWidget> window;
    QLabel* plain;
    QLabel* caption;
};

void expectStyledFor(const ViewRig& rig, const OpenWindow& open) {
    const Styler& styler = *rig.styler;
    EXPECT_EQ(open.window->palette().color(QPalette::Window), styler.color(KitToken::backgroundWindow));
    EXPECT_EQ(open.plain->palette().color(QPalette::WindowText), styler.color(KitToken::textPrimary));
    EXPECT_EQ(open.caption->palette().color(QPalette::WindowText), styler.color(KitToken::textSecondary));
    EXPECT_EQ(open.window->palette().color(QPalette::Highlight), styler.color(KitToken::accent));
}

TEST(StylerTest, AnOpenWindowFollowsAThemeChange) {
    ViewRig rig;
    OpenWindow open(*rig.styler);
    expectStyledFor(rig, open);
    const QColor before = open.window->palette().color(QPalette::Window);

    rig.selectTheme("catppuccin");
    EXPECT_EQ(rig.manager->current->id, "catppuccin");
    expectStyledFor(rig, open);
    EXPECT_EQ(open.window->palette().color(QPalette::Window), QColor(0xEF, 0xF1, 0xF5));
    EXPECT_NE(open.window->palette().color(QPalette::Window), before);
}

TEST(StylerTest, AnOpenWindowFollowsTheAppearanceAndTheAccent) {
    ViewRig rig;
    OpenWindow open(*rig.styler);
    rig.setDark(true);
    expectStyledFor(rig, open);
    EXPECT_EQ(open.window->palette().color(QPalette::Window), QColor(0x22, 0x21, 0x2C));

    rig.appearance.setAccentColor(Color::srgb(1.0, 0.0, 0.0));
    EXPECT_EQ(open.window->palette().color(QPalette::Highlight), QColor(255, 0, 0));
}

TEST(StylerTest, AWindowShownAfterAChangeIsStyledWhenShown) {
    ViewRig rig;
    rig.setDark(true);
    QWidget later;
    later.show();
    EXPECT_EQ(later.palette().color(QPalette::Window), rig.styler->color(KitToken::backgroundWindow));
}

TEST(StylerTest, ACaptionWrapsWithinItsWidthAndGrowsDownward) {
    ViewRig rig;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* caption = new QLabel(QString(40, QLatin1Char(' ')).replace(QLatin1Char(' '), QStringLiteral("word ")));
    layout->addWidget(caption);
    rig.styler->apply(caption, KitStyle::caption);
    window.resize(800, 400);
    window.show();
    EXPECT_LE(caption->width(), Styler::captionMaximumWidth);
    EXPECT_GT(caption->height(), 2 * caption->fontMetrics().height());
    EXPECT_GE(caption->height(), caption->heightForWidth(caption->width()));
}

QColor panelCentre(ViewRig& rig) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QWidget(&window);
    rig.styler->apply(panel, KitStyle::panel);
    layout->addWidget(panel);
    window.resize(200, 120);
    window.show();
    return panel->grab().toImage().pixelColor(100, 60);
}

TEST(StylerTest, APanelIsAnOpaqueCardUnlessCompositingAndVibrancyBothAllowTranslucency) {
    {
        ViewRig rig;  // no compositing manager
        EXPECT_FALSE(rig.styler->panelsAreTranslucent());
        EXPECT_EQ(panelCentre(rig), rig.styler->color(KitToken::backgroundCard));
    }
    {
        ViewRig rig(StylerOptions{.compositing = true});
        EXPECT_TRUE(rig.styler->panelsAreTranslucent());
        EXPECT_NE(panelCentre(rig), rig.styler->color(KitToken::backgroundCard));
    }
}

}  // namespace
}  // namespace quorvale
