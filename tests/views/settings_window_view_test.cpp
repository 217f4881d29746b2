// The settings window: a click or Space on an entry selects its page and builds it anew, the title and the highlight follow, a switch leaves the arriving page live, the pages not built yet and unknown ones.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "kit_rig.h"
#include "platform/notification_names.h"
#include "settings/views/settings_window_view.h"
#include "settings/views/sidebar.h"
#include "ui/views/settings_footers.h"

namespace quorvale::settings_window_view_test {
namespace {

using testing::KitRig;
using testing::clickWidget;

// A window whose General and Layouts pages are labels that count their
// building; the other pages have no entry.
struct SettingsWindowViewTest : ::testing::Test {
    KitRig rig;
    std::map<std::string, int> built;
    std::unique_ptr<SettingsWindowView> window;

    void open() {
        rig.appearance.setReduceMotion(true);
        SettingsPageTable pages;
        for (const std::string id : {"general", "layouts"}) {
            pages.emplace(id, [this, id](QWidget* parent) {
                ++built[id];
                return new QLabel(QString::fromStdString(id), parent);
            });
        }
        window = std::make_unique<SettingsWindowView>(SettingsWindowParts{rig.defaults, rig.notifications},
                                                      *rig.styler, std::move(pages));
        window->show();
        QApplication::processEvents();
    }
    // Lets a page switch run to its end.
    void settle() {
        if (QVariantAnimation* switching = window->pageTransition()) switching->setCurrentTime(switching->duration());
        if (QVariantAnimation* slide = window->sidebar()->highlightMotion()) slide->setCurrentTime(slide->duration());
        QApplication::processEvents();
    }
    SidebarButton* entry(const std::string& id) const { return window->sidebar()->button(id); }
    QString shownText() const {
        const auto* label = qobject_cast<QLabel*>(window->currentPage());
        return label ? label->text() : QString();
    }
    void TearDown() override { window.reset(); }
};

TEST_F(SettingsWindowViewTest, AClickOnAnEntrySelectsItsPageBuildsItAnewAndRetitles) {
    open();
    EXPECT_EQ(window->windowTitle(), "General");
    EXPECT_EQ(window->size(), QSize(800, 550));
    EXPECT_EQ(window->sidebar()->width(), 180);
    EXPECT_TRUE(entry("general")->isSelected());

    clickWidget(entry("layouts"));
    settle();
    EXPECT_EQ(*window->presenter().selectedTab, "layouts");
    EXPECT_EQ(shownText(), "layouts");
    EXPECT_EQ(window->windowTitle(), "Layouts");
    EXPECT_TRUE(entry("layouts")->isSelected());
    EXPECT_FALSE(entry("general")->isSelected());
    EXPECT_EQ(window->sidebar()->highlightRect(), QRectF(entry("layouts")->geometry()));

    clickWidget(entry("general"));
    settle();
    clickWidget(entry("layouts"));
    settle();
    EXPECT_EQ(built["layouts"], 2) << "a page is built anew at each visit";
    EXPECT_EQ(built["general"], 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->findChildren<QLabel*>().size(), 1) << "the pages left are not kept";
}

TEST_F(SettingsWindowViewTest, DuringASwitchTheArrivingPageIsLiveAtItsPlaceAndAnInterruptedSwitchEndsOnTheLastPage) {
    open();
    clickWidget(entry("layouts"));
    QApplication::processEvents();
    ASSERT_NE(window->pageTransition(), nullptr);
    QWidget* arriving = window->currentPage();
    EXPECT_EQ(arriving->graphicsEffect(), nullptr) << "the page is drawn through an effect at every frame";
    EXPECT_EQ(arriving->pos(), QPoint(0, 0));
    EXPECT_EQ(window->childAt(arriving->mapTo(window.get(), QPoint(20, 20))), arriving)
        << "a click in the page during the switch misses it";

    window->pageTransition()->setCurrentTime(window->pageTransition()->duration() / 2);
    clickWidget(entry("general"));
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shownText(), "general");
    QWidget* detail = window->currentPage()->parentWidget();
    QList<QWidget*> shown;
    for (QWidget* child : detail->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible()) shown.push_back(child);
    }
    EXPECT_EQ(shown, QList<QWidget*>{window->currentPage()}) << "what the switch drew still lies over the page";
}

TEST_F(SettingsWindowViewTest, EntriesAreReachedByTabAndSelectedWithSpaceAndNamedForAccessibility) {
    open();
    for (SidebarButton* button : window->sidebar()->buttons()) {
        EXPECT_FALSE(button->accessibleName().isEmpty());
        EXPECT_NE(button->focusPolicy() & Qt::TabFocus, 0);
    }
    entry("spaces")->setFocus(Qt::TabFocusReason);
    testing::pressKey(entry("spaces"), Qt::Key_Space);
    settle();
    EXPECT_EQ(window->windowTitle(), "Spaces");
}

TEST_F(SettingsWindowViewTest, APageNotBuiltYetSaysSoAndAnUnknownOneShowsNothingUntitled) {
    open();
    clickWidget(entry("themes"));
    settle();
    const auto* notYet = dynamic_cast<ContentUnavailableView*>(window->currentPage());
    ASSERT_NE(notYet, nullptr);
    EXPECT_EQ(notYet->descriptionLabel()->text(), "This page is not available yet.");
    EXPECT_EQ(window->windowTitle(), "Themes");

    rig.notifications.post(notification_names::openSettingsTab, std::string("advanced"));
    settle();
    EXPECT_EQ(window->windowTitle(), "Settings");
    EXPECT_EQ(window->currentPage()->children().size(), 0) << "an empty pane";
    EXPECT_TRUE(window->sidebar()->highlightRect().isEmpty());
    for (SidebarButton* button : window->sidebar()->buttons()) EXPECT_FALSE(button->isSelected());

    window->hide();
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(window->windowTitle(), "General") << "shown again, the first page";
}

TEST_F(SettingsWindowViewTest, SnapsLeavesTheSidebarWithWindowManagementAndTheTitleComesBackAfterSettings) {
    open();
    clickWidget(entry("hotkeys"));
    settle();
    rig.notifications.post(notification_names::windowManagementEnabledChanged, false);
    // What the sidebar paints as the list changes, before the loop turns.
    const QRectF highlightAsListed = window->sidebar()->highlightRect();
    settle();
    EXPECT_EQ(highlightAsListed, QRectF(entry("general")->geometry())) << "no stub of the highlight elsewhere";
    EXPECT_EQ(entry("hotkeys"), nullptr);
    EXPECT_EQ(window->sidebar()->buttons().size(), 5u);
    EXPECT_EQ(window->windowTitle(), "General");

    // Titled "Settings" by the window manager as it is shown again.
    window->setWindowTitle("Settings");
    QApplication::processEvents();
    EXPECT_EQ(window->windowTitle(), "General");
}

}  // namespace
}  // namespace quorvale::settings_window_view_test
