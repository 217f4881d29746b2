// Tests of the palette's window: the show request toggles, a hidden palette comes back as it was, a dismissal starts afresh.
#include "palette/views/command_palette_host.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <QLineEdit>

#include "views/fixtures/palette_samples.h"

namespace quorvale {
namespace {

using testing::PaletteRig;
using testing::ViewRig;

struct CommandPaletteHostTest : ::testing::Test {
    ViewRig rig;
    PaletteRig palette;
    std::unique_ptr<CommandPaletteHost> host;

    void SetUp() override {
        ThemeColorService& colors = rig.makeColors();
        host = std::make_unique<CommandPaletteHost>(CommandPaletteHostParts{
            .services =
                [this] {
                    return CommandPaletteServices{*palette.spaces,      *palette.workspaces,  palette.layouts,
                                                  palette.registry,     palette.applications, palette.notifications(),
                                                  palette.scheduler(),  palette.log().service(),
                                                  &palette.window.snapping, palette.layoutService.get()};
                },
            .styler = *rig.styler,
            .colors = colors,
            .logger = palette.log().service(),
            .showSettings = [this] { ++settingsShown; },
            .openEditor = {},
            .checkForUpdates = {},
            .quit = {},
        });
    }
    void settle() { QApplication::processEvents(); }
    int settingsShown = 0;
};

TEST_F(CommandPaletteHostTest, TheShowRequestTogglesAndTheThirdBuildsAFreshPalette) {
    host->showCommandPalette();
    ASSERT_TRUE(host->isVisible());
    host->palette()->setSearchText("half");
    host->showCommandPalette();
    settle();
    EXPECT_FALSE(host->isVisible());
    EXPECT_EQ(host->palette(), nullptr);
    host->showCommandPalette();
    ASSERT_NE(host->palette(), nullptr);
    EXPECT_EQ(host->palette()->state->searchText, "");
}

TEST_F(CommandPaletteHostTest, AHiddenPaletteComesBackAsItWasWithItsPreviousApplication) {
    host->showCommandPalette();
    CommandPalette* first = host->palette();
    first->setSearchText("left");
    first->navigateDown();
    host->closeCommandPalette(false);
    EXPECT_FALSE(host->isVisible());
    host->showCommandPalette();
    settle();
    EXPECT_EQ(host->palette(), first);
    EXPECT_EQ(first->state->searchText, "left");
    EXPECT_EQ(first->state->selectedIndex, 1);
    const auto& lines = palette.log().lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("window shown") != std::string::npos; }),
              1);
}

TEST_F(CommandPaletteHostTest, OpeningTheSettingsClosesThePaletteFirst) {
    host->showCommandPalette();
    host->palette()->openSettings();
    settle();
    EXPECT_EQ(host->palette(), nullptr);
    EXPECT_EQ(settingsShown, 1);
}

}  // namespace
}  // namespace quorvale
