// The styler on open windows: palettes and kit styles follow the theme and
// the appearance; panels and captions take their shape.
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

#include "views/fixtures/view_rig.h"

namespace quorvale {
namespace {

using testing::ViewRig;

// Opens windows against a styler and reads back palettes, sizes and painted pixels. OpenWindow
// holds one label left to the window's palette and one given the caption style, both in place
// before the window is shown; the labels belong to the window and go with it. Theme, appearance
// and accent are then changed through the rig, and the open widgets must already carry the new
// colours when the call returns. Panels are judged by the colour at their middle, either grabbed
// from a widget or painted straight onto an image.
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

// Compares with what the styler answers now, so it serves under any theme. It shows that window
// and styler agree, not that anything changed, so the tests add fixed colours for that.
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
    // Held by value, so it still has the old colour after the palette changes.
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
    // Made after the switch to dark and given no style by the test, so the showing itself must
    // bring the palette.
    QWidget later;
    later.show();
    EXPECT_EQ(later.palette().color(QPalette::Window), rig.styler->color(KitToken::backgroundWindow));
}

TEST(StylerTest, ACaptionWrapsWithinItsWidthAndGrowsDownward) {
    ViewRig rig;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Forty spaces, each replaced by "word ", give 200 characters. The spaces put in are not
    // replaced again.
    auto* caption = new QLabel(QString(40, QLatin1Char(' ')).replace(QLatin1Char(' '), QStringLiteral("word ")));
    // The label was made without a parent; adding it to the window's layout gives it one, so the
    // window deletes it.
    layout->addWidget(caption);
    rig.styler->apply(caption, KitStyle::caption);
    window.resize(800, 400);
    window.show();
    // The window is 800 wide, so it is the caption's own limit that keeps the label narrow and
    // makes the text wrap.
    EXPECT_LE(caption->width(), Styler::captionMaximumWidth);
    EXPECT_GT(caption->height(), 2 * caption->fontMetrics().height());
    // A label lower than its height for this width would cut off its last lines.
    EXPECT_GE(caption->height(), caption->heightForWidth(caption->width()));
}

// With no margins the panel fills the 200 by 120 window, so (100, 60) is its middle, away from the
// rounded corners and the edge.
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

TEST(StylerTest, APanelIsTheCardAloneUnlessCompositingAndVibrancyBothAllowTheMaterial) {
    {
        // Each half has its own block, so the first rig is destroyed before the second is built.
        ViewRig rig;  // no compositing manager
        EXPECT_FALSE(rig.styler->panelsShowMaterial());
        EXPECT_EQ(panelCentre(rig), rig.styler->color(KitToken::backgroundCard));
    }
    {
        ViewRig rig(StylerOptions{.compositing = true});
        EXPECT_TRUE(rig.styler->panelsShowMaterial());
        EXPECT_NE(panelCentre(rig), rig.styler->color(KitToken::backgroundCard));
    }
}

// The panel's middle as painted over a desktop of one colour.
QColor panelOver(const Styler& styler, Qt::GlobalColor desktop, PanelUse use = PanelUse::content) {
    QImage picture(200, 120, QImage::Format_ARGB32_Premultiplied);
    picture.fill(desktop);
    QPainter painter(&picture);
    styler.paintPanel(painter, QRectF(picture.rect()), Styler::panelCornerRadius, use);
    // Ends the painting before the picture is read and before picture, declared first, is
    // destroyed.
    painter.end();
    return picture.pixelColor(100, 60);
}

// Without the blur the desktop would put under it, anything that showed
// through a panel would compete with its text.
TEST(StylerTest, NothingBehindAPanelShowsThroughItAtAnyTranslucency) {
    for (const bool dark : {false, true}) {
        for (const double translucency : {0.0, 0.7, 1.0}) {
            // A new rig for each combination, so no setting carries over from the one before.
            ViewRig rig(StylerOptions{.compositing = true});
            rig.setDark(dark);
            rig.manager->setVibrancyTranslucency(translucency);
            const QColor overBlack = panelOver(*rig.styler, Qt::black);
            EXPECT_EQ(overBlack, panelOver(*rig.styler, Qt::white)) << "dark " << dark << ", translucency " << translucency;
            // A panel that cut a hole in the picture would look the same over black and white;
            // full alpha rules that out.
            EXPECT_EQ(overBlack.alpha(), 255);
        }
    }
}

// A footprint or a ghost card shows a place over the windows: they must
// show through it.
TEST(StylerTest, APreviewLetsWhatLiesBehindShowThroughWhereCompositingRuns) {
    ViewRig rig(StylerOptions{.compositing = true});
    EXPECT_NE(panelOver(*rig.styler, Qt::black, PanelUse::preview), panelOver(*rig.styler, Qt::white, PanelUse::preview));
    // The same styler is switched over, so the preview must follow compositing as it stands at the
    // time of painting and become opaque without it.
    rig.styler->setCompositing(false);
    EXPECT_EQ(panelOver(*rig.styler, Qt::black, PanelUse::preview), panelOver(*rig.styler, Qt::white, PanelUse::preview));
}

TEST(StylerColours, BlendingMovesEveryChannelAlphaIncluded) {
    struct Case {
        const char* what;
        QColor from, to;
        double share;
        QColor expected;
    };
    // The last case works out as red 255 + (0 − 255) × 0.5 = 127.5, taken as 128, and alpha 255 +
    // (115 − 255) × 0.5 = 185. Were alpha left out, it would stay at 255.
    const Case cases[] = {
        {"opaque half-way", QColor(0, 0, 0), QColor(200, 100, 50), 0.5, QColor(100, 50, 25)},
        {"the start", QColor(10, 20, 30, 40), QColor(200, 100, 50), 0, QColor(10, 20, 30, 40)},
        {"the end", QColor(10, 20, 30, 40), QColor(200, 100, 50, 60), 1, QColor(200, 100, 50, 60)},
        {"into a faint accent", QColor(255, 255, 255, 255), QColor(0, 0, 255, 115), 0.5,
         QColor(128, 128, 255, 185)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QColor mixed = blended(c.from, c.to, c.share);
        // One step either way is allowed, so a half such as 127.5 may be rounded up or down.
        EXPECT_NEAR(mixed.red(), c.expected.red(), 1);
        EXPECT_NEAR(mixed.green(), c.expected.green(), 1);
        EXPECT_NEAR(mixed.blue(), c.expected.blue(), 1);
        EXPECT_NEAR(mixed.alpha(), c.expected.alpha(), 1);
    }
}

}  // namespace
}  // namespace quorvale
