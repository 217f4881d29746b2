// The settings window: a click or Space on an entry selects its page and builds it anew, the title and the highlight follow, a switch leaves the arriving page live and makes its rows after the click's turn, the pages not built yet and unknown ones; an entry draws after a change of theme or selection as a new one does, its title where drawText puts it.
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "kit_rig.h"
#include "platform/notification_names.h"
#include "settings/views/settings_window_view.h"
#include "settings/views/sidebar.h"
#include "ui/views/lazy_items.h"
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
    // When set, what the Layouts or the General page is instead of its label.
    std::function<QWidget*(QWidget*)> layoutsPage;
    std::function<QWidget*(QWidget*)> generalPage;

    void open() {
        rig.appearance.setReduceMotion(true);
        SettingsPageTable pages;
        for (const std::string id : {"general", "layouts"}) {
            pages.emplace(id, [this, id](QWidget* parent) {
                ++built[id];
                if (id == "layouts" && layoutsPage) return layoutsPage(parent);
                if (id == "general" && generalPage) return generalPage(parent);
                return static_cast<QWidget*>(new QLabel(QString::fromStdString(id), parent));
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
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Quorvale \u2014 General"));
    EXPECT_EQ(window->size(), QSize(800, 550));
    EXPECT_EQ(window->sidebar()->width(), 180);
    EXPECT_TRUE(entry("general")->isSelected());

    clickWidget(entry("layouts"));
    settle();
    EXPECT_EQ(*window->presenter().selectedTab, "layouts");
    EXPECT_EQ(shownText(), "layouts");
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Quorvale \u2014 Layouts"));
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

// The window appears anew (shown again, or titled from outside) between the
// press on an entry and its release, as a busy program reads them: the click
// still selects the entry.
TEST_F(SettingsWindowViewTest, AClickOnAnEntryHoldsWhenTheWindowAppearsAnewBetweenPressAndRelease) {
    open();
    SidebarButton* layouts = entry("layouts");
    const QPointF centre = QRectF(layouts->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, layouts->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(layouts, &press);
    window->presenter().handleAppear();
    ASSERT_EQ(entry("layouts"), layouts) << "the entry under the press was replaced";
    QMouseEvent release(QEvent::MouseButtonRelease, centre, layouts->mapToGlobal(centre), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(layouts, &release);
    settle();
    EXPECT_EQ(*window->presenter().selectedTab, "layouts");
}

// Keys typed as the window opens go to its page, each time it opens, even
// after the focus was left in the sidebar.
TEST_F(SettingsWindowViewTest, EachOpeningGivesTheKeyboardFocusToThePagesFirstControl) {
    QPointer<QAbstractButton> first;
    generalPage = [&](QWidget* parent) {
        auto* page = new QWidget(parent);
        auto* column = new QVBoxLayout(page);
        column->addWidget(new QLabel("General", page));
        auto* off = new QPushButton("Off", page);
        off->setEnabled(false);
        column->addWidget(off);
        first = new QPushButton("First", page);
        column->addWidget(first);
        column->addWidget(new QPushButton("Second", page));
        return page;
    };
    open();
    ASSERT_TRUE(first);
    EXPECT_EQ(window->focusWidget(), first.data());

    entry("layouts")->setFocus(Qt::TabFocusReason);
    window->hide();
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(window->focusWidget(), first.data()) << "the opening again left the focus on the Layouts entry";
    EXPECT_EQ(*window->presenter().selectedTab, "general");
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

// Tab from the last entry while the pages change goes to the arriving page,
// not to the leaving one that still shows.
TEST_F(SettingsWindowViewTest, DuringASwitchTabFromTheSidebarReachesTheArrivingPage) {
    const auto pageOfButtons = [](const QString& name) {
        return [name](QWidget* parent) {
            auto* page = new QWidget(parent);
            auto* column = new QVBoxLayout(page);
            column->addWidget(new QPushButton(name + " 1", page));
            column->addWidget(new QPushButton(name + " 2", page));
            return page;
        };
    };
    generalPage = pageOfButtons("General");
    layoutsPage = pageOfButtons("Layouts");
    open();
    clickWidget(entry("layouts"));
    QApplication::processEvents();
    ASSERT_NE(window->pageTransition(), nullptr);
    QWidget* arriving = window->currentPage();
    entry("layouts")->setFocus(Qt::MouseFocusReason);
    // Past the entries below Layouts, if any, to the first control after them.
    QWidget* reached = nullptr;
    for (int tab = 0; tab < 20; ++tab) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(window->focusWidget(), &press);
        reached = window->focusWidget();
        if (dynamic_cast<SidebarButton*>(reached) == nullptr) break;
    }
    ASSERT_NE(reached, nullptr);
    EXPECT_TRUE(arriving->isAncestorOf(reached))
        << "Tab went to " << reached->accessibleName().toStdString() << " \""
        << (qobject_cast<QAbstractButton*>(reached) ? qobject_cast<QAbstractButton*>(reached)->text().toStdString()
                                                    : std::string())
        << "\"";
}

// A page of 1,000 rows in a scroll area, each row a label 30 high.
QWidget* longListPage(QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* list = new LazyItems(LazyItems::Arrangement{}, content);
    column->addWidget(list);
    column->addStretch(1);
    area->setWidget(content);
    list->reset(1000, [](std::size_t index, QWidget* at) {
        auto* row = new QLabel(QString::number(index), at);
        row->setFixedHeight(30);
        return row;
    });
    return area;
}

// The click's turn builds the arriving page without its rows, which cost
// most of a long page: they come on the switch's next turns, before the
// page's picture is taken, and at once when the switch is cut short.
TEST_F(SettingsWindowViewTest, TheArrivingPagesRowsAreMadeAfterTheClicksTurnDuringTheSwitchOrAsItEnds) {
    layoutsPage = longListPage;
    open();
    const auto rows = [this] {
        // LazyItems has no meta-object of its own for findChild to tell it by.
        for (QWidget* child : window->currentPage()->findChildren<QWidget*>()) {
            if (auto* list = dynamic_cast<LazyItems*>(child)) return list->madeItems().size();
        }
        return std::size_t{0};
    };
    for (const bool cutShort : {false, true}) {
        SCOPED_TRACE(cutShort ? "cut short" : "run on");
        clickWidget(entry("layouts"));
        ASSERT_NE(window->pageTransition(), nullptr);
        EXPECT_EQ(rows(), 0u) << "the click's turn made rows";
        if (cutShort) {
            settle();
        } else {
            // A turn for the leaving page's picture, one for the rows.
            for (int turn = 0; turn < 4 && rows() == 0; ++turn) QApplication::processEvents();
            EXPECT_NE(window->pageTransition(), nullptr) << "the switch ended before its picture turns";
        }
        EXPECT_GT(rows(), 10u);
        EXPECT_LT(rows(), 200u) << "more than the screenfuls around what is shown";
        settle();
        clickWidget(entry("general"));
        settle();
    }
}

// The switch's later turns (the pictures, the arriving page's rows) wait
// behind work posted in the meantime, as a hot key's action is: a key
// pressed with the click is answered before they hold the thread.
TEST_F(SettingsWindowViewTest, WorkPostedAsASwitchBeginsRunsBeforeItsPicturesAreTaken) {
    layoutsPage = longListPage;
    open();
    clickWidget(entry("layouts"));
    ASSERT_NE(window->pageTransition(), nullptr);
    QWidget* detail = window->currentPage()->parentWidget();
    const auto shownInDetail = [detail] {
        int shown = 0;
        for (QWidget* child : detail->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) shown += child->isVisible();
        return shown;
    };
    std::optional<int> shownWhenRun;
    QMetaObject::invokeMethod(qApp, [&] { shownWhenRun = shownInDetail(); }, Qt::QueuedConnection);
    for (int turn = 0; turn < 6; ++turn) QApplication::processEvents();
    ASSERT_TRUE(shownWhenRun.has_value());
    EXPECT_EQ(*shownWhenRun, 2) << "the switch drew its pictures before the work posted with the click";
    EXPECT_EQ(shownInDetail(), 3) << "the switch's pictures never came";
    settle();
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
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Quorvale \u2014 Spaces"));
}

TEST_F(SettingsWindowViewTest, APageNotBuiltYetSaysSoAndAnUnknownOneShowsNothingUntitled) {
    open();
    clickWidget(entry("themes"));
    settle();
    const auto* notYet = dynamic_cast<ContentUnavailableView*>(window->currentPage());
    ASSERT_NE(notYet, nullptr);
    EXPECT_EQ(notYet->descriptionLabel()->text(), "This page is not available yet.");
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Quorvale \u2014 Themes"));

    rig.notifications.post(notification_names::openSettingsTab, std::string("advanced"));
    settle();
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Quorvale \u2014 Settings"));
    EXPECT_EQ(window->currentPage()->children().size(), 0) << "an empty pane";
    EXPECT_TRUE(window->sidebar()->highlightRect().isEmpty());
    for (SidebarButton* button : window->sidebar()->buttons()) EXPECT_FALSE(button->isSelected());

    window->hide();
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Quorvale \u2014 General")) << "shown again, the first page";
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
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Quorvale \u2014 General"));

    // Titled "Settings" by the window manager as it is shown again.
    window->setWindowTitle("Settings");
    QApplication::processEvents();
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Quorvale \u2014 General"));
}

// An entry keeps what it drew of its icon between frames: after a change of
// theme, or of selection, it draws as an entry made after the change does.
TEST_F(SettingsWindowViewTest, AnEntryDrawsAsANewOneAfterAChangeOfThemeOrOfSelection) {
    open();
    const auto picture = [](QWidget* widget) { return widget->grab().toImage(); };
    // What a new entry of `id`'s page draws, as big as the listed one and selected or not.
    const auto fresh = [&](const std::string& id, bool selected) {
        SidebarButton made(*rig.styler, entry(id)->page(), window->sidebar());
        // The palette the window gave the listed one, for the same background.
        made.setPalette(entry(id)->palette());
        made.resize(entry(id)->size());
        made.setSelected(selected);
        return picture(&made);
    };
    ASSERT_TRUE(entry("general")->isSelected());
    ASSERT_FALSE(entry("layouts")->isSelected());
    const QImage layoutsBefore = picture(entry("layouts"));
    ASSERT_EQ(layoutsBefore, fresh("layouts", false));

    rig.setDark(!rig.appearance.isDark());
    QApplication::processEvents();
    ASSERT_NE(fresh("layouts", false), layoutsBefore) << "the theme's change should change the entry";
    EXPECT_EQ(picture(entry("layouts")), fresh("layouts", false)) << "after a theme change";

    const QImage generalSelected = picture(entry("general"));
    clickWidget(entry("layouts"));
    settle();
    ASSERT_NE(fresh("general", false), generalSelected) << "leaving the selection should change the entry";
    EXPECT_EQ(picture(entry("general")), fresh("general", false)) << "after the selection left it";
    EXPECT_EQ(picture(entry("layouts")), fresh("layouts", true)) << "after the selection came to it";
}

// An entry's title, drawn from a layout kept between frames, lies where
// drawText puts it: one too long for its place is cut at the place's edge,
// and a right-to-left window puts it against the right.
TEST_F(SettingsWindowViewTest, AnEntrysTitleDrawsAsDrawTextDrawsItLongOrRightToLeft) {
    open();
    struct Case {
        const char* title;
        Qt::LayoutDirection direction;
        bool selected;
    };
    const Case cases[] = {
        {"Layouts", Qt::LeftToRight, false},
        {"Layouts", Qt::RightToLeft, true},
        {"A page title much too long for the sidebar's entry", Qt::LeftToRight, true},
        {"A page title much too long for the sidebar's entry", Qt::RightToLeft, false},
        {"\u05e1\u05d9\u05d3\u05d5\u05e8\u05d9 \u05d7\u05dc\u05d5\u05e0\u05d5\u05ea", Qt::LeftToRight, false},
        {"\u05e1\u05d9\u05d3\u05d5\u05e8\u05d9 \u05d7\u05dc\u05d5\u05e0\u05d5\u05ea", Qt::RightToLeft, true},
    };
    const QSize size = entry("layouts")->size();
    // The entry as drawn with `title`, twice over: the first paint lays the
    // title out, the second draws it from the layout kept.
    const auto drawn = [&](const char* title, const Case& c) {
        QWidget holder;
        SidebarButton made(*rig.styler, SettingsPage{"layouts", title, entry("layouts")->page().icon}, &holder);
        made.resize(size);
        made.setSelected(c.selected);
        made.grab();
        return made.grab().toImage();
    };
    const Qt::LayoutDirection applicationDirection = QGuiApplication::layoutDirection();
    for (const Case& c : cases) {
        // As a right-to-left language sets it, before the entry is made.
        QGuiApplication::setLayoutDirection(c.direction);
        QImage expected = drawn("", c);
        {
            QPainter painter(&expected);
            painter.setLayoutDirection(c.direction);
            painter.setFont(Styler::font(13, c.selected ? KitWeight::semibold : KitWeight::regular));
            painter.setPen(c.selected ? rig.styler->accentForeground() : rig.styler->color(KitToken::textPrimary));
            // Right of the icon (12 in, 18 wide, 12 apart), 12 short of the right edge.
            painter.drawText(QRect(42, 0, size.width() - 42 - 12, size.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             QString::fromUtf8(c.title));
        }
        EXPECT_EQ(drawn(c.title, c), expected) << c.title << (c.direction == Qt::RightToLeft ? ", right to left" : "");
    }
    QGuiApplication::setLayoutDirection(applicationDirection);
}

}  // namespace
}  // namespace quorvale::settings_window_view_test