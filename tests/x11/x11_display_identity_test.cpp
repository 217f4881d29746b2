// Tests on a real X server: an output's EDID is the display's identity; monitors redefined silently are seen; a resize is one change.
#include <xcb/randr.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "displays/display_arrangement_stability_service.h"
#include "displays/display_change_monitor_service.h"
#include "displays/window_layout_manager.h"
#include "platform/notification_names.h"
#include "platform/scheduler.h"
#include "support/log_capture.h"
#include "x11/x11_fixture.h"

namespace quorvale::testing {
namespace {

// The real clocks and nothing else: the display services only read the time
// here, and anything more would have to run beside the X event loop.
class ClockOnlyScheduler final : public Scheduler {
public:
    MonoTime now() const override { return std::chrono::steady_clock::now(); }
    Date wallNow() const override { return Date::fromSystemClock(std::chrono::system_clock::now()); }

    void post(std::function<void()>) override { unexpected("post"); }
    TimerHandle postAfter(Duration, std::function<void()>) override { unexpected("postAfter"); }
    TimerHandle scheduleRepeating(Duration, std::function<void()>) override { unexpected("scheduleRepeating"); }
    void runOnMainSync(std::function<void()>) override { unexpected("runOnMainSync"); }
    bool isMainThread() const override { unexpected("isMainThread"); }
    Subscription watchReadable(int, std::function<void()>) override { unexpected("watchReadable"); }
    Subscription watchWritable(int, std::function<void()>) override { unexpected("watchWritable"); }
    void sleepFor(Duration) override { unexpected("sleepFor"); }
    void runInBackground(std::function<void()>, std::string) override { unexpected("runInBackground"); }
    std::unique_ptr<TaskQueue> makeQueue(std::string, TaskQueue::Kind) override { unexpected("makeQueue"); }
    std::unique_ptr<TaskGroup> makeGroup(std::string) override { unexpected("makeGroup"); }
    std::unique_ptr<Mutex> makeMutex(std::string) override { unexpected("makeMutex"); }

private:
    [[noreturn]] static void unexpected(const char* what) {
        throw std::logic_error(std::string("the display services asked the clock-only scheduler for ") + what);
    }
};

// A 128-byte EDID base block: header, manufacturer "QVL", product 0x1234, the
// serial little-endian, and a valid checksum.
std::vector<std::uint8_t> edidBlock(std::uint32_t serial) {
    std::vector<std::uint8_t> bytes(128, 0);
    const std::uint8_t header[] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};
    std::copy(std::begin(header), std::end(header), bytes.begin());
    // Three letters of five bits each, 'A' = 1, big-endian.
    const unsigned manufacturer = ('Q' - '@') << 10 | ('V' - '@') << 5 | ('L' - '@');
    bytes[8] = static_cast<std::uint8_t>(manufacturer >> 8);
    bytes[9] = static_cast<std::uint8_t>(manufacturer);
    bytes[10] = 0x34, bytes[11] = 0x12;
    bytes[12] = static_cast<std::uint8_t>(serial);
    bytes[13] = static_cast<std::uint8_t>(serial >> 8);
    bytes[14] = static_cast<std::uint8_t>(serial >> 16);
    bytes[15] = static_cast<std::uint8_t>(serial >> 24);
    bytes[18] = 1, bytes[19] = 4;  // version 1.4
    unsigned sum = 0;
    for (std::size_t i = 0; i < 127; ++i) sum += bytes[i];
    bytes[127] = static_cast<std::uint8_t>((256 - sum % 256) % 256);
    return bytes;
}

std::string errorText(xcb_generic_error_t* error) {
    return error ? "X error " + std::to_string(error->error_code) + " (major " + std::to_string(error->major_code) +
                       ", minor " + std::to_string(error->minor_code) + ")"
                 : "no error";
}

// Each test gives the output an identity, redefines the monitors or
// resizes the screen: on a desktop of its own, so that no test after it
// meets what it did, even when it aborts.
class X11DisplayIdentity : public X11DesktopTest {
protected:
    X11DisplayIdentity() { useOwnDesktop(); }

    void SetUp() override {
        X11DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const X11Monitor& m : desk_->screens().monitors()) {
            if (m.name == "left") left_ = m;
            if (m.name == "right") right_ = m;
        }
        ASSERT_TRUE(left_ && right_) << "the harness monitors \"left\" and \"right\" are missing";
        ASSERT_EQ(left_->outputs.size(), 1u) << "\"left\" should sit on Xvfb's one output";
    }

    xcb_randr_output_t output() const { return left_->outputs.front(); }

    // The name xrandr knows output() by; empty when it cannot be read.
    std::string outputName() const {
        X11Connection& c = desk_->connection();
        X11Reply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
            c.xcb(), xcb_randr_get_output_info(c.xcb(), output(), XCB_CURRENT_TIME), nullptr));
        if (!info) return {};
        return std::string(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                           static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info.get())));
    }

    // Gives the output an "EDID" property as a driver would; nothing when the
    // server took it, else what it answered.
    std::optional<std::string> setEdid(const std::vector<std::uint8_t>& bytes) {
        X11Connection& c = desk_->connection();
        X11Reply<xcb_generic_error_t> error(xcb_request_check(
            c.xcb(), xcb_randr_change_output_property_checked(c.xcb(), output(), c.atoms().edid, XCB_ATOM_INTEGER, 8,
                                                              XCB_PROP_MODE_REPLACE,
                                                              static_cast<std::uint32_t>(bytes.size()), bytes.data())));
        if (error) return errorText(error.get());
        return std::nullopt;
    }

    void deleteEdid() {
        X11Connection& c = desk_->connection();
        X11Reply<xcb_generic_error_t> error(
            xcb_request_check(c.xcb(), xcb_randr_delete_output_property_checked(c.xcb(), output(), c.atoms().edid)));
        EXPECT_FALSE(error) << "the EDID property could not be deleted: " << errorText(error.get());
    }


    std::optional<X11Monitor> left_;
    std::optional<X11Monitor> right_;
};

TEST_F(X11DisplayIdentity, EdidOnTheOutputIsTheDisplaysIdentity) {
    LogCapture log;
    WindowLayoutManager layout(desk_->screens(), log.service());
    // A second program run against the same server: it must name the display
    // the same way.
    NotificationCenter otherNotifications;
    std::string error;
    auto other = X11Desktop::open(otherNotifications, {}, &error);
    ASSERT_TRUE(other) << error;
    WindowLayoutManager otherLayout(other->screens(), log.service());

    const std::uint32_t id = left_->number;
    // The plain Xvfb output has no EDID: only the fallback names the display.
    ASSERT_FALSE(layout.edidData(id));
    ASSERT_EQ(layout.uuidForDisplay(id), WindowLayoutManager::fallbackDisplayUuid(id));

    struct Case {
        const char* what;
        std::uint32_t serial;
        std::optional<std::string> serialText;
    };
    const Case cases[] = {
        {"a serial", 0x0a0b0c0d, "168496141"},
        {"the next serial", 0x0a0b0c0e, "168496142"},
        // Twins without serials are told apart by their connector.
        {"no serial", 0, std::nullopt},
        // Bytes 12-15 little-endian: a top byte of 0xff is no sign.
        {"the top serial byte set", 0xff000001, "4278190081"},
    };
    std::set<Uuid> uuids;
    std::set<std::string> fingerprints;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bytes = edidBlock(c.serial);
        const auto refused = setEdid(bytes);
        ASSERT_FALSE(refused) << "Xvfb refused the EDID property: " << *refused;
        // Both programs take in what the server told them of the change: a
        // look reads the socket at most once in X11Connection::recently.
        desk_->connection().readEvents();
        other->connection().readEvents();

        const DisplayHardware hardware = desk_->screens().displayHardware(id);
        ASSERT_TRUE(hardware.edidProperties);
        EXPECT_EQ(*hardware.edidProperties, (std::map<std::string, std::vector<std::uint8_t>>{{"EDID", bytes}}));
        EXPECT_EQ(hardware.serialNumber, c.serial);

        EXPECT_EQ(layout.edidData(id), bytes);
        EXPECT_EQ(layout.hardwareSerial(id), c.serialText);
        const auto fingerprint = layout.edidFingerprint(id);
        ASSERT_TRUE(fingerprint);
        EXPECT_EQ(*fingerprint, WindowLayoutManager::edidFingerprintOf(bytes));
        fingerprints.insert(*fingerprint);

        const Uuid uuid = layout.uuidForDisplay(id);
        EXPECT_NE(uuid, WindowLayoutManager::fallbackDisplayUuid(id));
        EXPECT_EQ(otherLayout.uuidForDisplay(id), uuid);
        EXPECT_EQ(layout.persistentUUID(id), uuid.uuidString());
        uuids.insert(uuid);

        // The capture carries the identity, and the heights go by it.
        const DisplayArrangementInfo arrangement = layout.captureCurrentDisplayArrangement();
        ASSERT_EQ(arrangement.displayFingerprints.size(), 2u);
        const DisplayFingerprint& first = arrangement.displayFingerprints.front();
        EXPECT_EQ(first.name, "left");
        EXPECT_EQ(first.persistentUUID, uuid.uuidString());
        EXPECT_EQ(first.hardwareSerial, c.serialText);
        EXPECT_EQ(first.edidFingerprint, fingerprint);
        ASSERT_TRUE(arrangement.monitorDisplayHeights);
        EXPECT_EQ(arrangement.monitorDisplayHeights->count(uuid.uuidString()), 1u);

        // The monitor without an output has no hardware to ask.
        const DisplayHardware right = desk_->screens().displayHardware(right_->number);
        EXPECT_FALSE(right.uuid);
        ASSERT_TRUE(right.edidProperties);
        EXPECT_TRUE(right.edidProperties->empty());
    }
    EXPECT_EQ(uuids.size(), std::size(cases));
    EXPECT_EQ(fingerprints.size(), std::size(cases));

    // A blob that is no EDID is no identity.
    auto badHeader = edidBlock(0x0a0b0c0d);
    badHeader[0] = 0xff;
    ASSERT_FALSE(setEdid(badHeader));
    EXPECT_FALSE(layout.edidData(id));
    EXPECT_EQ(layout.uuidForDisplay(id), WindowLayoutManager::fallbackDisplayUuid(id));

    deleteEdid();
    EXPECT_FALSE(layout.edidData(id));
    EXPECT_FALSE(layout.hardwareSerial(id));
    EXPECT_EQ(layout.uuidForDisplay(id), WindowLayoutManager::fallbackDisplayUuid(id));
}

TEST_F(X11DisplayIdentity, MonitorsRedefinedWithoutAnEventAreSeenByTheNextQueries) {
    LogCapture log;
    WindowLayoutManager layout(desk_->screens(), log.service());
    X11Screens& screens = desk_->screens();
    // Every cache the queries keep is warm.
    const DisplayArrangementInfo before = layout.captureCurrentDisplayArrangement();
    ASSERT_EQ(before.displayFingerprints.size(), 2u);
    ASSERT_EQ(screens.displayHardware(right_->number).physicalSize, right_->physicalSize);
    ASSERT_NE(right_->physicalSize, (Size{600, 340}));

    // xrandr --setmonitor tells no client about the change: the caches must
    // let it in on their own. A monitor is redefined by deleting it first.
    int status = 0;
    std::string out =
        runCommandLine("xrandr --delmonitor right && xrandr --setmonitor right 1920/600x1080/340+1920+0 none", &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_TRUE(eventually([&] { return screens.displayHardware(right_->number).physicalSize == Size{600, 340}; }));
    const DisplayArrangementInfo resized = layout.captureCurrentDisplayArrangement();
    ASSERT_EQ(resized.displayFingerprints.size(), 2u);
    EXPECT_EQ(resized.displayFingerprints[1].name, "right");
    EXPECT_EQ(resized.displayFingerprints[1].physicalSize, (Size{600, 340}));

    out = runCommandLine("xrandr --setmonitor extra 800/200x600/150+100+100 none", &status);
    ASSERT_EQ(status, 0) << out;
    std::optional<std::uint32_t> extra;
    EXPECT_TRUE(eventually([&] {
        for (const std::uint32_t id : screens.activeDisplays().value_or(std::vector<std::uint32_t>{})) {
            if (id != left_->number && id != right_->number) extra = id;
        }
        return extra.has_value();
    }));
    ASSERT_TRUE(extra);
    EXPECT_EQ(screens.mainDisplayId(), left_->number);
    EXPECT_EQ(screens.displayBounds(*extra), Rect(100, 100, 800, 600));
    EXPECT_EQ(screens.displayHardware(*extra).physicalSize, (Size{200, 150}));
    layout.dropCache();
    EXPECT_EQ(layout.captureCurrentDisplayArrangement().displayFingerprints.size(), 3u);
}

TEST_F(X11DisplayIdentity, ScreenResizeIsOneClassifiedChange) {
    // Whatever the desktop's start left in flight (its monitors defined, the
    // window manager's work area after them: late on a busy machine) is
    // handled before the services exist, or it would count as a change.
    ASSERT_TRUE(windowManagerCaughtUp());
    desk_->processPendingEvents();

    ClockOnlyScheduler clock;
    LogCapture log;
    WindowLayoutManager layout(desk_->screens(), log.service(), &clock);
    DisplayArrangementStabilityService stability(clock, log.service());
    DisplayChangeMonitorService monitor(layout, stability, notifications_, clock, log.service());

    int screenChanges = 0;
    std::vector<DisplayChangeAnalysis> posted;
    auto screenToken = notifications_.addObserver(notification_names::screenParametersChanged,
                                                  [&](const Notification&) { ++screenChanges; });
    auto changeToken =
        notifications_.addObserver(notification_names::displayConfigurationChanged, [&](const Notification& n) {
            const auto* analysis = n.objectAs<DisplayChangeAnalysis>();
            ASSERT_NE(analysis, nullptr);
            posted.push_back(*analysis);
        });
    const auto before = monitor.currentArrangement();
    ASSERT_TRUE(before);
    ASSERT_EQ(before->displayFingerprints.size(), 2u);
    const Date capturedBefore = monitor.lastUpdateTime();

    const std::string name = outputName();
    ASSERT_FALSE(name.empty()) << "the output's name could not be read";
    // Xvfb cannot grow past its start size, and its one mode fills that:
    // shrinking the framebuffer takes the output's CRTC off first.
    int status = 0;
    const std::string out = runCommandLine("xrandr --output " + name + " --off --fb 1920x1080", &status);
    ASSERT_EQ(status, 0) << out;

    // The resize sets off a burst: RandR events for the CRTC and the size,
    // and the window manager's work-area updates for each. Read while the
    // loop is busy, they wait as one pending change.
    ASSERT_TRUE(windowManagerCaughtUp());
    desk_->processPendingEvents();
    ASSERT_EQ(screenChanges, 1);
    ASSERT_EQ(posted.size(), 1u);
    // Xvfb keeps monitors that xrandr --setmonitor defined through any
    // framebuffer size, so the displays, their sizes, places and identities
    // stay: the change is classified and found to be no change, with full
    // confidence (one analysis in the history: nothing rapid, no stability
    // factor) and inside the grace period of the just-started service.
    EXPECT_EQ(posted[0].changeType, DisplayChangeType::noChange) << rawValue(posted[0].changeType);
    EXPECT_FLOAT_EQ(posted[0].confidence, 1.0f);
    EXPECT_TRUE(posted[0].reasons.empty());
    EXPECT_TRUE(posted[0].isInGracePeriod);

    // The arrangement was captured afresh and analysed once.
    const auto after = monitor.currentArrangement();
    ASSERT_TRUE(after);
    EXPECT_GT(monitor.lastUpdateTime(), capturedBefore);
    EXPECT_EQ(after->arrangementFingerprint, before->arrangementFingerprint);
    const auto history = stability.recentArrangements();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].arrangement.arrangementFingerprint, before->arrangementFingerprint);
    EXPECT_TRUE(
        log.logged(DisplayChangeMonitorService::serviceName, "Display change detected: no_change (confidence: 1.00)"));

    // Nothing of the change is still under way.
    ASSERT_TRUE(windowManagerCaughtUp());
    desk_->processPendingEvents();
    EXPECT_EQ(screenChanges, 1);
    EXPECT_EQ(posted.size(), 1u);
}

}  // namespace
}  // namespace quorvale::testing
