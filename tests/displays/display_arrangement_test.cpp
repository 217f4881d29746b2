// Tests of capturing display arrangements, their fingerprint, and pairing saved displays with current ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "displays/window_layout_manager.h"
#include "platform/sim/sim_desktop.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

using sim::SimDesktop;

// Builds a 128-byte block that is zero apart from its first 12 bytes and the serial, which goes
// into bytes 12 to 15 with the lowest byte first. For 12345, which is 0x3039, those bytes are
// 0x39, 0x30, 0 and 0, and ThreeDisplays expects to get the decimal text "12345" back from them.
std::vector<std::uint8_t> edidWithSerial(std::uint32_t serial) {
    std::vector<std::uint8_t> edid(128, 0);
    const std::uint8_t start[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x10, 0xAC, 0x34, 0x12};
    std::copy(std::begin(start), std::end(start), edid.begin());
    for (int i = 0; i < 4; ++i) edid[12 + i] = static_cast<std::uint8_t>(serial >> (8 * i));
    return edid;
}

DisplayFingerprint fingerprint(double width, double height, bool builtIn, std::optional<std::string> serial = {}) {
    DisplayFingerprint f;
    f.resolution = {width, height};
    f.isBuiltIn = builtIn;
    f.name = builtIn ? "Built-in" : "Monitor";
    f.hardwareSerial = std::move(serial);
    return f;
}

class DisplayArrangementTest : public ::testing::Test {
protected:
    // The clock is set once desk exists and before a test captures anything, so createdAt and the
    // logged timestamp can be compared with fixed values.
    DisplayArrangementTest() { desk.scheduler().setWallClock(Date::fromUnixSeconds(1741944413.0)); }

    // log and desk come before manager because members are built in this order and manager is
    // handed both; at the end manager is destroyed first, while they still exist.
    testing::LogCapture log;
    SimDesktop desk;
    WindowLayoutManager manager{desk, log.service(), &desk.scheduler()};
};

TEST_F(DisplayArrangementTest, NoDisplays) {
    const DisplayArrangementInfo a = manager.captureCurrentDisplayArrangement();
    EXPECT_TRUE(a.displayFingerprints.empty());
    EXPECT_FALSE(a.mainDisplayFingerprint);
    EXPECT_EQ(a.arrangementFingerprint, "0:none:");
    ASSERT_TRUE(a.monitorDisplayHeights);
    EXPECT_TRUE(a.monitorDisplayHeights->empty());
    EXPECT_TRUE(
        log.contains("[workspaces] CAPTURED DISPLAY ARRANGEMENT:\n- Total displays: 0\n- Main display: none\n"
                     "- Display fingerprints: []\n- Arrangement fingerprint: 0:none:\n"
                     "- Timestamp: 2025-03-14 09:26:53 +0000"));
}

TEST_F(DisplayArrangementTest, OneBuiltInDisplay) {
    desk.addScreen(Rect(0, 0, 1512, 982), {}, 2.0, "Built-in Retina Display");
    DisplayHardware hardware;
    hardware.uuid = "37D8832A-2D66-02CA-B9F7-8F30A301B230";
    hardware.isBuiltIn = true;
    hardware.physicalSize = {302, 196};
    hardware.colorSpaceName = "Color LCD";
    desk.setDisplayHardware(0, hardware);

    const DisplayArrangementInfo a = manager.captureCurrentDisplayArrangement();
    ASSERT_EQ(a.displayFingerprints.size(), 1u);
    const DisplayFingerprint& f = a.displayFingerprints[0];
    EXPECT_EQ(f.resolution, Size(1512, 982));
    EXPECT_EQ(f.physicalSize, Size(302, 196));
    EXPECT_EQ(f.scaleFactor, 2.0);
    EXPECT_EQ(f.colorSpace, "Color LCD");
    EXPECT_TRUE(f.isBuiltIn);
    // The position is the display's centre measured from the centre of the bounds around all
    // displays, so a lone display is at (0, 0) whatever its size.
    EXPECT_EQ(f.relativePosition, Point(0, 0));
    EXPECT_EQ(f.name, "Built-in Retina Display");
    EXPECT_EQ(f.persistentUUID, "37D8832A-2D66-02CA-B9F7-8F30A301B230");
    EXPECT_FALSE(f.hardwareSerial);
    EXPECT_FALSE(f.edidFingerprint);

    // Size, scale with one decimal, builtin, the name in lower case without spaces, then the first
    // eight characters of the UUID.
    const std::string b = "1512x982_2.0_builtin_built-inretinadisplay_uuid_37D8832A";
    EXPECT_EQ(a.arrangementFingerprint, "1:" + b + ":" + b);
    EXPECT_EQ(a.mainDisplayFingerprint, f);
    EXPECT_EQ(a.monitorDisplayHeights, (std::map<std::string, double>{{"37D8832A-2D66-02CA-B9F7-8F30A301B230", 982}}));
    EXPECT_EQ(a.createdAt, Date::fromUnixSeconds(1741944413.0));
}

// The three displays get their identity in three ways: the laptop from serialNumber, the office
// monitor from its EDID bytes, and the old panel, which is given no hardware at all, from its size
// and position.
TEST_F(DisplayArrangementTest, ThreeDisplays) {
    desk.addScreen(Rect(0, 0, 2560, 1600), {}, 1.0, "Laptop");
    desk.addScreen(Rect(2560, 0, 1920, 1080), {}, 1.0, "Office Monitor");
    desk.addScreen(Rect(-800, 0, 800, 600), {}, 1.0, "Old Panel");
    DisplayHardware builtIn;
    builtIn.isBuiltIn = true;
    builtIn.serialNumber = 99;
    desk.setDisplayHardware(0, builtIn);
    DisplayHardware monitor;
    monitor.edidProperties = std::map<std::string, std::vector<std::uint8_t>>{{"EDID", edidWithSerial(12345)}};
    desk.setDisplayHardware(1, monitor);

    const DisplayArrangementInfo a = manager.captureCurrentDisplayArrangement();
    ASSERT_EQ(a.displayFingerprints.size(), 3u);
    // Display-list order: main, then top to bottom.
    EXPECT_EQ(a.displayFingerprints[0].name, "Laptop");
    // Screen frames count y upwards, so below the top of the 1600-high laptop the office monitor
    // starts at 1600 - 1080 = 520 and the old panel at 1600 - 600 = 1000. The higher one comes
    // first although the panel lies further left.
    EXPECT_EQ(a.displayFingerprints[1].name, "Office Monitor");
    EXPECT_EQ(a.displayFingerprints[2].name, "Old Panel");
    // Top-left form: virtual bounds (-800, 0, 5280, 1600), centre (1840, 800).
    EXPECT_EQ(a.displayFingerprints[0].relativePosition, Point(-560, 0));
    // The office monitor's centre is (2560 + 960, 520 + 540) = (3520, 1060); less the common
    // centre (1840, 800) that gives (1680, 260).
    EXPECT_EQ(a.displayFingerprints[1].relativePosition, Point(1680, 260));
    EXPECT_EQ(a.displayFingerprints[2].relativePosition, Point(-2240, 500));
    EXPECT_EQ(a.displayFingerprints[1].hardwareSerial, "12345");
    EXPECT_EQ(a.displayFingerprints[1].edidFingerprint, WindowLayoutManager::edidFingerprintOf(edidWithSerial(12345)));
    EXPECT_FALSE(a.displayFingerprints[2].hardwareSerial);

    const std::string laptop = "2560x1600_1.0_builtin_laptop_serial_99";
    const std::string office = "1920x1080_1.0_external_officemonitor_serial_12345";
    const std::string panel = "800x600_1.0_external_oldpanel_smart_800x600_-2240_500";
    // The built-in display is primary although an external one sorts first.
    EXPECT_EQ(a.arrangementFingerprint, "3:" + laptop + ":" + office + "|" + laptop + "|" + panel);
    EXPECT_EQ(a.mainDisplayFingerprint, a.displayFingerprints[0]);
    EXPECT_EQ(a.monitorDisplayHeights->size(), 3u);
    EXPECT_EQ(a.monitorDisplayHeights->at(WindowLayoutManager::fallbackDisplayUuid(3).uuidString()), 600);
    // The log keeps display-list order, whereas the list inside the fingerprint is sorted:
    // "1920...", "2560...", "800...".
    EXPECT_TRUE(log.contains("- Display fingerprints: [\"" + laptop + "\", \"" + office + "\", \"" + panel + "\"]\n"));
}

// The result is the count, the primary identifier and the sorted list, joined by colons, with |
// between the entries of the list. The primary is the built-in display if there is one, otherwise
// the first of the sorted list.
TEST(ArrangementFingerprint, SortsIdentifiersAsTextAndPrefersTheBuiltInDisplay) {
    const DisplayFingerprint wide = fingerprint(1920, 1080, false, "1");
    const DisplayFingerprint small = fingerprint(800, 600, false, "2");
    const DisplayFingerprint laptop = fingerprint(2560, 1600, true, "3");
    const std::string w = wide.stableIdentifier();
    const std::string s = small.stableIdentifier();
    const std::string l = laptop.stableIdentifier();

    EXPECT_EQ(WindowLayoutManager::makeArrangementFingerprint({}), "0:none:");
    EXPECT_EQ(WindowLayoutManager::makeArrangementFingerprint({small}), "1:" + s + ":" + s);
    // "800x600" sorts after "1920x1080": text, not numbers.
    EXPECT_EQ(WindowLayoutManager::makeArrangementFingerprint({small, wide}), "2:" + w + ":" + w + "|" + s);
    EXPECT_EQ(WindowLayoutManager::makeArrangementFingerprint({wide, small}), "2:" + w + ":" + w + "|" + s);
    EXPECT_EQ(WindowLayoutManager::makeArrangementFingerprint({small, laptop, wide}),
              "3:" + l + ":" + w + "|" + l + "|" + s);
    // Duplicates stay: two displays with one identifier count as 2 and are listed twice.
    EXPECT_EQ(WindowLayoutManager::makeArrangementFingerprint({wide, wide}), "2:" + w + ":" + w + "|" + w);
}

// --- pairing ---

TEST(DisplayPairingScore, Components) {
    // Two equal fingerprints without names or physical sizes reach 0.30 + 0.15 + 0.20 + 0.20 =
    // 0.85; the table below takes parts away from that.
    DisplayFingerprint base = fingerprint(1920, 1080, false);
    base.name.reset();
    struct Case {
        const char* what;
        DisplayFingerprint current;
        float expected;
    };
    auto with = [&](auto change) {
        DisplayFingerprint f = base;
        change(f);
        return f;
    };
    // The offset (1500, 2000) is 2500 long and costs 0.10. A width of 0 keeps half of the 0.30
    // part and loses one 0.20 part, a different scale loses the 0.15 part, and a built-in against
    // an external display scores 0 outright.
    const Case cases[] = {
        {"identical, no names or sizes", base, 0.84999996f},
        {"2500 points apart", with([](auto& f) {
             f.relativePosition = {1500, 2000};
         }),
         0.75f},
        {"built-in against external", with([](auto& f) { f.isBuiltIn = true; }), 0.0f},
        {"width 0", with([](auto& f) { f.resolution.width = 0; }), 0.30f * 0.5f + 0.15f + 0.20f},
        {"scale 2 against 1", with([](auto& f) { f.scaleFactor = 2; }), 0.30f + 0.20f + 0.20f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(WindowLayoutManager::similarityScore(base, c.current), c.expected);
    }
    // EXPECT_FLOAT_EQ tolerates a few rounding steps. This check pins the exact float, the one
    // just below 0.85f, so even the order in which the parts are added can matter.
    EXPECT_EQ(WindowLayoutManager::similarityScore(base, base), 0.84999996f);
}

// Covers the remaining 0.15: 0.10 for the name and 0.05 for the physical size bring equal displays
// to 1.0.
TEST(DisplayPairingScore, NamesAndPhysicalSizes) {
    DisplayFingerprint saved = fingerprint(1920, 1080, false);
    saved.name = "Studio Display";
    saved.physicalSize = Size{600, 340};
    EXPECT_EQ(WindowLayoutManager::similarityScore(saved, saved), 1.0f);

    struct Case {
        std::optional<std::string> name;
        float nameScore;
    };
    // Names are compared trimmed and without regard to case. Equal names earn 0.10, and one name
    // inside the other earns 0.06 in either direction: "studio" is part of the saved name, which
    // is itself part of "Studio Display XDR". A blank name earns nothing, although empty text is
    // contained in any text.
    const Case cases[] = {
        {"  STUDIO display\n", 0.10f},
        {"studio", 0.06f},
        {"Studio Display XDR", 0.06f},
        {"Office", 0.0f},
        {"   ", 0.0f},
        {std::nullopt, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.value_or("<none>"));
        DisplayFingerprint current = saved;
        current.name = c.name;
        current.physicalSize.reset();
        EXPECT_FLOAT_EQ(WindowLayoutManager::similarityScore(saved, current), 0.85f + c.nameScore);
    }
}

class DisplayPairingTest : public ::testing::Test {
protected:
    // The digit is repeated eight times, so the text order of these UUIDs follows the order of
    // their digits. It has to be a hexadecimal digit, since the parse result is dereferenced at
    // once.
    static Uuid uuid(char digit) { return *Uuid::parse(std::string(8, digit) + "-0000-4000-8000-000000000000"); }
    static DisplayArrangementInfo arrangement(std::vector<DisplayFingerprint> fingerprints) {
        DisplayArrangementInfo a;
        // This has to come before the next line, which moves the vector away.
        a.arrangementFingerprint = WindowLayoutManager::makeArrangementFingerprint(fingerprints);
        a.displayFingerprints = std::move(fingerprints);
        return a;
    }

    testing::LogCapture log;
    SimDesktop desk;
    WindowLayoutManager manager{desk, log.service()};
};

TEST_F(DisplayPairingTest, MapsMissingDisplaysToTheBestFreeCurrentDisplays) {
    const DisplayFingerprint laptop = fingerprint(1512, 982, true);
    const DisplayFingerprint wide = fingerprint(2560, 1440, false, "111");
    const DisplayFingerprint wideNew = fingerprint(2560, 1440, false, "222");
    DisplayFingerprint hd = fingerprint(1920, 1080, false, "333");
    // Puts hd 3000 points from tv. Together with the different resolution this holds their score
    // below that of wide and wideNew, so UUID 2 is handed out before UUID 1 although tv is listed
    // first.
    hd.relativePosition = {3000, 0};
    const DisplayFingerprint tv = fingerprint(3840, 2160, false, "444");

    // current and currentUuids run in parallel: entry i of one belongs to entry i of the other.
    // expected maps a missing UUID to the current one that takes its place.
    struct Case {
        const char* what;
        std::vector<Uuid> missing;
        std::set<Uuid> present;
        std::vector<DisplayFingerprint> saved;
        std::vector<DisplayFingerprint> current;
        std::vector<Uuid> currentUuids;
        std::map<Uuid, Uuid> expected;
    };
    // Pairs are chosen from the fingerprints; the current UUIDs of those pairs, less the ones in
    // present, then go to the missing UUIDs. With the replaced monitor, B belongs to the laptop
    // and is present, which leaves F for E. With equal scores, 5 sorts before 9, so A gets 5
    // although 9 is listed first.
    const Case cases[] = {
        {"no missing displays", {}, {}, {laptop}, {laptop}, {uuid('B')}, {}},
        {"nothing saved", {uuid('E')}, {}, {}, {laptop}, {uuid('B')}, {}},
        {"built-in never takes an external's place", {uuid('E')}, {}, {wide}, {laptop}, {uuid('B')}, {}},
        {"replaced external monitor, built-in stays",
         {uuid('E')},
         {uuid('B')},
         {laptop, wide},
         {laptop, wideNew},
         {uuid('B'), uuid('F')},
         {{uuid('E'), uuid('F')}}},
        // The saved pairs (wide~wideNew, hd~tv) decide which displays are handed
        // out; the missing UUIDs take them in text order, best score first.
        {"two missing, handed out by score",
         {uuid('D'), uuid('A')},
         {},
         {hd, wide},
         {tv, wideNew},
         {uuid('1'), uuid('2')},
         {{uuid('A'), uuid('2')}, {uuid('D'), uuid('1')}}},
        {"equal scores: the UUID that sorts first goes first",
         {uuid('C'), uuid('A')},
         {},
         {wide, wide},
         {wide, wide},
         {uuid('9'), uuid('5')},
         {{uuid('A'), uuid('5')}, {uuid('C'), uuid('9')}}},
        {"more missing than chosen: the last in text order stays unmapped",
         {uuid('C'), uuid('A')},
         {},
         {wide},
         {wideNew},
         {uuid('5')},
         {{uuid('A'), uuid('5')}}},
        {"the one pair is present: nothing to hand out", {uuid('E')}, {uuid('5')}, {wide}, {wideNew}, {uuid('5')}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(manager.createDisplayMigrationMap(c.missing, c.present, arrangement(c.saved), arrangement(c.current),
                                                    c.currentUuids),
                  c.expected);
    }
    // Speaks for the whole table: each case gives as many UUIDs as current fingerprints, so the
    // mismatch path must not have been taken.
    EXPECT_FALSE(log.contains("count mismatch"));
}

// Two current fingerprints come with one UUID, so they cannot be matched by index. The result is
// an empty map and a log line rather than a partial mapping.
TEST_F(DisplayPairingTest, CountMismatchSkipsMigration) {
    const DisplayFingerprint wide = fingerprint(2560, 1440, false);
    EXPECT_TRUE(
        manager.createDisplayMigrationMap({uuid('E')}, {}, arrangement({wide}), arrangement({wide, wide}), {uuid('1')})
            .empty());
    EXPECT_TRUE(
        log.contains("[workspaces] createDisplayMigrationMap: fingerprint/display UUID count mismatch; "
                     "skipping migration"));
}

}  // namespace
}  // namespace quorvale
