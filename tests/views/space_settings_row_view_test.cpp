// A space row's own redraws: what it follows itself, and what the page has it draw again.
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

#include "spaces/views/space_settings_row_view.h"
#include "views/fixtures/spaces_page_samples.h"

namespace quorvale::testing {
namespace {

// Sets a row the test makes itself beside the row the open page lists for the same space, so that
// what a row follows itself can be told from what the page redraws. Members initialise in
// declaration order, and the page comes last because its initialiser opens and shows the window
// that already holds Home. Both rows draw from the same page model.
struct SpaceRowViewTest : ::testing::Test {
    ViewRig rig;
    SpacesPageSampleWindow window{rig};
    WorkspaceSpace home = window.add("Home");
    // Shown: a page makes rows only for what is on screen.
    SpacesSettingsView& page = [this]() -> SpacesSettingsView& {
        SpacesSettingsView& opened = window.open();
        window.show();
        return opened;
    }();

    std::unique_ptr<SpaceSettingsRowView> makeRow() {
        return std::make_unique<SpaceSettingsRowView>(*rig.styler, *window.colors, window.recorders.services(),
                                                      page.page().makeRow(home.id), false, nullptr);
    }
    SpaceSettingsRowView* pageRow() {
        for (SpaceSettingsRowView* row : page.rows()) {
            if (row->row().id() == home.id) return row;
        }
        return nullptr;
    }
};

TEST_F(SpaceRowViewTest, AStoredChangeIsDrawnWhenThePageSaysSoAndTheActiveSpaceAtOnce) {
    const auto row = makeRow();
    WorkspaceSpace renamed = home;
    renamed.name = "Den";
    window.spaces->updateSpace(renamed);
    // Looked up after the update, because the page may have replaced its rows in answer to it.
    ASSERT_NE(pageRow(), nullptr);
    EXPECT_EQ(pageRow()->nameLabel()->text(), "Den") << "the page draws its rows again";
    EXPECT_EQ(row->nameLabel()->text(), "Home") << "a row leaves a change of the stored spaces to the page";
    // The row held here is not among the page's rows, so the test has to ask for the redraw.
    row->refresh();
    EXPECT_EQ(row->nameLabel()->text(), "Den");

    EXPECT_FALSE(row->nameLabel()->font().bold());
    window.spaces->setActiveSpace(home.id);
    EXPECT_TRUE(row->nameLabel()->font().bold()) << "the active space it follows itself";
}

}  // namespace
}  // namespace quorvale::testing
