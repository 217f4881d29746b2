// Tests of capturing real windows of two applications on two monitors into a workspace.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "displays/window_layout_manager.h"
#include "platform/user_defaults.h"
#include "support/log_capture.h"
#include "workspaces/window_capture_service.h"
#include "workspaces/workspace.h"
#include "x11/x11_fixture.h"

namespace quorvale::testing {
namespace {

// The real applications, except that a chosen process stands in for this
// program, so that its windows play this program's own.
class ApplicationsWithSelf final : public Applications {
public:
    explicit ApplicationsWithSelf(Applications& inner) : inner_(inner) {}

    pid_t self = 0;

    std::vector<RunningApplication> runningApplications() const override { return inner_.runningApplications(); }
    std::optional<RunningApplication> frontmostApplication() const override { return inner_.frontmostApplication(); }
    pid_t currentProcessId() const override { return self; }
    std::optional<InstalledApplication> installedApplication(const std::string& id) const override {
        return inner_.installedApplication(id);
    }
    std::optional<IconPixels> windowIcon(const std::string& id, int side) const override {
        return inner_.windowIcon(id, side);
    }
    bool activate(pid_t pid) override { return inner_.activate(pid); }
    bool hide(pid_t pid) override { return inner_.hide(pid); }
    bool unhide(pid_t pid) override { return inner_.unhide(pid); }
    bool terminate(pid_t pid) override { return inner_.terminate(pid); }

private:
    Applications& inner_;
};

class X11WindowCapture : public X11DesktopTest {
protected:
    void SetUp() override {
        X11DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        layout_ = std::make_unique<WindowLayoutManager>(desk_->screens(), log_.service());
        applications_ = std::make_unique<ApplicationsWithSelf>(desk_->applications());
        applications_->self = desk_->applications().currentProcessId();
        capture_ = std::make_unique<WindowCaptureService>(desk_->windowServer(), desk_->accessibility(), *applications_,
                                                          desk_->screens(), defaults_, *layout_, log_.service());
    }

    // The display holding the point (accessibility space), from the
    // backend's own screen list: left is 0..1920, right 1920..3840.
    std::uint32_t displayAt(double x) const {
        for (const ScreenInfo& screen : desk_->screens().screens()) {
            if (screen.number && x >= screen.frame.minX() && x < screen.frame.maxX()) return *screen.number;
        }
        ADD_FAILURE() << "no screen at x " << x;
        return 0;
    }

    // The record of `window`, found by its title among the captured ones.
    static const WindowInfo* recordTitled(const std::vector<WindowInfo>& records, const std::string& title) {
        const auto it =
            std::find_if(records.begin(), records.end(), [&](const WindowInfo& w) { return w.windowTitle == title; });
        return it == records.end() ? nullptr : &*it;
    }

    std::string titleOf(const AXElement& window) const {
        AXAttributeValue value;
        desk_->accessibility().copyAttributeValue(window, ax::title, value);
        return value.asString() ? *value.asString() : std::string();
    }

    // What a 1920 × 1080 monitor without docks makes of a frame: fractions
    // of the monitor, measured from its top-left corner.
    static Rect fractionsOn(const Rect& frame, double monitorX) {
        return Rect((frame.x() - monitorX) / 1920, frame.y() / 1080, frame.width() / 1920, frame.height() / 1080);
    }

    static void expectNear(const Rect& actual, const Rect& expected) {
        EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << actual << " vs " << expected;
        EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << actual << " vs " << expected;
        EXPECT_NEAR(actual.width(), expected.width(), 1e-9) << actual << " vs " << expected;
        EXPECT_NEAR(actual.height(), expected.height(), 1e-9) << actual << " vs " << expected;
    }

    LogCapture log_;
    UserDefaults defaults_;
    std::unique_ptr<WindowLayoutManager> layout_;
    std::unique_ptr<ApplicationsWithSelf> applications_;
    std::unique_ptr<WindowCaptureService> capture_;
};

TEST_F(X11WindowCapture, WindowsOfTwoApplicationsOnTwoMonitorsAreCapturedIntoAWorkspace) {
    const Client alpha =
        launch({"--class", "CaptureAlpha", "--title", "Alpha", "--geometry", "600x400+100+150", "--windows", "2"}, 2);
    const Client beta = launch({"--class", "CaptureBeta", "--title", "Beta", "--geometry", "800x500+2200+200"});
    const Client self = launch({"--class", "CaptureSelf", "--title", "Self", "--geometry", "500x300+2400+500"});
    applications_->self = self.pid;
    ASSERT_EQ(alpha.windows.size(), 2u);

    Workspace workspace;
    workspace.name = "Desk";
    workspace.windowInfos = capture_->captureCurrentWindows();
    const auto& records = workspace.windowInfos;

    // The window manager stacks each new window on top: Beta, then Alpha 2,
    // then Alpha 1, with this program's window in front of them all.
    std::vector<std::string> order;
    for (const WindowInfo& w : records) {
        const std::string id = w.appBundleIdentifier.value_or("?");
        if (id.rfind("Capture", 0) == 0) order.push_back(id);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"CaptureBeta", "CaptureAlpha", "CaptureAlpha"}));
    EXPECT_TRUE(std::is_sorted(records.begin(), records.end(),
                               [](const WindowInfo& a, const WindowInfo& b) { return a.zOrder < b.zOrder; }));

    // zOrder is the place among all ordinary windows, this program's own
    // included, so Beta's is its place in the window server's list.
    std::int64_t betaPlace = -1, place = 0;
    for (const WindowServerEntry& entry :
         desk_->windowServer().onScreenWindows().value_or(std::vector<WindowServerEntry>{})) {
        if (entry.layer != 0) continue;
        if (entry.windowNumber == beta.window().id) betaPlace = place;
        ++place;
    }
    ASSERT_GE(betaPlace, 1);

    const Uuid left = layout_->uuidForDisplay(displayAt(0));
    const Uuid right = layout_->uuidForDisplay(displayAt(1920));
    EXPECT_NE(left, right);

    const WindowInfo* betaRecord = recordTitled(records, "Beta");
    ASSERT_NE(betaRecord, nullptr);
    EXPECT_EQ(betaRecord->windowIndex, 0);
    EXPECT_EQ(betaRecord->zOrder, betaPlace);
    EXPECT_EQ(betaRecord->monitorID, right);
    expectNear(betaRecord->frame, fractionsOn(frame(beta.window()), 1920));

    // Front to back, as the backend lists them.
    for (std::size_t i = 0; i < alpha.windows.size(); ++i) {
        const std::string title = titleOf(alpha.windows[i]);
        const WindowInfo* record = recordTitled(records, title);
        ASSERT_NE(record, nullptr) << title;
        EXPECT_EQ(record->appBundleIdentifier, "CaptureAlpha");
        EXPECT_EQ(record->windowIndex, static_cast<std::int64_t>(i)) << title;
        EXPECT_EQ(record->monitorID, left) << title;
        expectNear(record->frame, fractionsOn(frame(alpha.windows[i]), 0));
        // X11 has no menu bars to search.
        EXPECT_EQ(record->newWindowMenuName, std::nullopt);
        EXPECT_EQ(record->newWindowItemTitle, std::nullopt);
    }

    // The records survive the workspace's saved form.
    const Workspace reread = Json(workspace).get<Workspace>();
    EXPECT_EQ(reread.windowInfos, records);
}

TEST_F(X11WindowCapture, OnlyThisProgramsProcessIsLeftOut) {
    const Client other = launch({"--class", "CaptureSelf", "--title", "Other", "--geometry", "500x300+300+300"});
    // This test process shows no window of its own: nothing is left out.
    ASSERT_EQ(applications_->self, ::getpid());
    auto records = capture_->captureCurrentWindows();
    EXPECT_NE(recordTitled(records, "Other"), nullptr);

    // The same window, once its process is this program's, whatever its id.
    applications_->self = other.pid;
    records = capture_->captureCurrentWindows();
    EXPECT_EQ(recordTitled(records, "Other"), nullptr);
}

// Older clients name their windows in WM_NAME alone, in the encoding its
// type says; the record holds the title as text, whatever the encoding.
TEST_F(X11WindowCapture, TitlesInWmNameAloneAreCapturedAsTheTextTheirTypeSays) {
    struct Case {
        const char* type;
        std::string bytes;
        std::string title;
        // WM_CLASS is a STRING, Latin-1 as well: the application it names.
        std::string wmClass;
        std::string application;
    };
    const Case cases[] = {
        {"STRING", "Caf\xE9 Latin", "Caf\u00E9 Latin", "Caf\xE9", "Caf\u00E9"},
        {"COMPOUND_TEXT", "Caf\xE9 \x1B%G\xE6\x97\xA5\x1B%@ compound", "Caf\u00E9 \u65E5 compound",
         "LegacyCompound", "LegacyCompound"},
        {"UTF8_STRING", "Caf\xC3\xA9 \xFF utf8", "Caf\u00E9 \uFFFD utf8", "LegacyUtf8", "LegacyUtf8"},
    };
    // Each an application of its own, so that each window is found by its
    // process.
    for (const Case& c : cases) {
        launch({"--class", c.wmClass, "--wm-name-type", c.type, "--title", c.bytes, "--geometry", "400x300+200+200"});
    }
    const auto records = capture_->captureCurrentWindows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const WindowInfo* record = recordTitled(records, c.title);
        ASSERT_NE(record, nullptr) << "no window captured with the title " << c.title;
        EXPECT_EQ(record->appBundleIdentifier, c.application);
    }
}

TEST_F(X11WindowCapture, MenuBarsAreUnsupportedAndTheSearchFindsNothing) {
    const Client c = launch({"--class", "CaptureAlpha", "--geometry", "400x300+100+100"});
    AXAttributeValue value;
    X11Accessibility& accessibility = desk_->accessibility();
    EXPECT_EQ(accessibility.copyAttributeValue(accessibility.applicationElement(c.pid), ax::menuBar, value),
              AXError::attributeUnsupported);
    EXPECT_EQ(capture_->findNewWindowMenuItem(c.pid), std::nullopt);
    // Every window has its close button: the phantom filter counts them all,
    // and so keeps them all.
    EXPECT_EQ(capture_->realWindowCount(c.pid), 1);
}

}  // namespace
}  // namespace quorvale::testing
