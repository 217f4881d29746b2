// Tests of display identity: EDID properties, serials, UUIDs from the system or derived, physical size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <map>
#include <string>
#include <vector>

#include "displays/window_layout_manager.h"
#include "platform/sim/sim_desktop.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

using sim::SimDesktop;

// An EDID base block: header, the given identity bytes (manufacturer,
// product, serial little-endian) and zeros up to `size`.
std::vector<std::uint8_t> edidBlock(std::uint32_t serial, std::size_t size = 128, std::uint16_t product = 0x1234) {
    // Zero filling means that a byte not set below reads as 0, so two blocks differ only where
    // their arguments differ.
    std::vector<std::uint8_t> edid(size, 0);
    const std::uint8_t header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    for (std::size_t i = 0; i < 8 && i < size; ++i) edid[i] = header[i];
    // Bytes 8 to 15 are written only if all of them exist. A smaller block keeps as much of the
    // header as fits, and nothing is written past its end.
    if (size >= 16) {
        // The manufacturer bytes are fixed, so tests can vary only product and serial. The product
        // is stored low byte first: 0x1234 becomes 0x34, 0x12.
        edid[8] = 0x10;
        edid[9] = 0xAC;
        edid[10] = static_cast<std::uint8_t>(product & 0xFF);
        edid[11] = static_cast<std::uint8_t>(product >> 8);
        // The serial takes four bytes, lowest first: 0x12345678 is stored as 78 56 34 12.
        edid[12] = static_cast<std::uint8_t>(serial & 0xFF);
        edid[13] = static_cast<std::uint8_t>((serial >> 8) & 0xFF);
        edid[14] = static_cast<std::uint8_t>((serial >> 16) & 0xFF);
        edid[15] = static_cast<std::uint8_t>(serial >> 24);
    }
    return edid;
}

class DisplayIdentityTest : public ::testing::Test {
protected:
    // Each test starts with this one screen. It has index 0 on the desktop but display id 1 in the
    // model, hence the two numbers used below.
    DisplayIdentityTest() { desk.addScreen(Rect(0, 0, 1920, 1080)); }

    // Replaces the whole hardware description, so a loop can call it once per case and nothing of
    // the previous case remains.
    void setHardware(DisplayHardware hardware) { desk.setDisplayHardware(0, std::move(hardware)); }
    std::vector<std::string> messages() const { return log.messages("WindowLayoutManager"); }
    bool logged(const std::string& message) const { return log.logged("WindowLayoutManager", message); }

    // The manager is built from the desktop and the log, so both must be declared before it:
    // members are constructed in this order and destroyed in reverse.
    testing::LogCapture log;
    SimDesktop desk;
    WindowLayoutManager manager{desk, log.service()};
};

TEST_F(DisplayIdentityTest, EdidPropertiesAreTriedInOrderAndOnlyBaseBlocksQualify) {
    // Only the first byte is wrong. Length and identity bytes are those of a good block, so a
    // rejection can come only from the header check.
    std::vector<std::uint8_t> badHeader = edidBlock(7);
    badHeader[0] = 0x01;
    struct Case {
        const char* what;
        std::map<std::string, std::vector<std::uint8_t>> properties;
        std::optional<std::uint32_t> expectedSerial;  // of the EDID found; none: no EDID
    };
    // Each block has a serial of its own, which shows the property it came from. In the first case
    // DisplayEDID sorts before EDID in the map, so taking map order would give 2 instead of 1. In
    // the last case one block is too short and the other, though well formed, has a name that is
    // not looked up.
    const Case cases[] = {
        {"valid first name", {{"EDID", edidBlock(1)}, {"DisplayEDID", edidBlock(2)}}, 1},
        {"short blob skipped", {{"EDID", edidBlock(1, 127)}, {"DisplayEDID", edidBlock(2)}}, 2},
        {"bad header skipped", {{"EDID", badHeader}, {"AAPL,DisplayEDID", edidBlock(3)}}, 3},
        {"order is by name, not by map", {{"IODisplayEDID", edidBlock(4)}, {"AAPL,DisplayEDID", edidBlock(5)}}, 5},
        {"longer blob kept whole", {{"IODisplayEDID", edidBlock(6, 256)}}, 6},
        {"nothing qualifies", {{"EDID", edidBlock(1, 16)}, {"Other", edidBlock(9)}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DisplayHardware hardware;
        hardware.edidProperties = c.properties;
        setHardware(hardware);
        const auto edid = manager.edidData(1);
        // Stops the test on a mismatch, because the expected serial is dereferenced below whenever
        // an EDID was found.
        ASSERT_EQ(edid.has_value(), c.expectedSerial.has_value());
        if (edid) {
            EXPECT_EQ(WindowLayoutManager::edidSerialNumber(*edid), *c.expectedSerial);
        }
    }
    // The log is not cleared in the loop, so these lines may come from any of the cases.
    EXPECT_TRUE(logged("Successfully extracted EDID data for display 1"));
    EXPECT_TRUE(logged("No EDID data found for display 1 - using fallback identification"));
}

TEST_F(DisplayIdentityTest, FailedEnumerationGivesNoEdid) {
    // An absent map stands for a failed enumeration. A present but empty map means that it
    // succeeded and found nothing.
    setHardware({});  // edidProperties absent
    EXPECT_FALSE(manager.edidData(1));
    EXPECT_FALSE(manager.edidFingerprint(1));
    EXPECT_TRUE(logged("Failed to get IODisplayConnect services"));
}

TEST_F(DisplayIdentityTest, SerialComesFromTheSystemElseFromTheEdid) {
    struct Case {
        const char* what;
        std::uint32_t systemSerial;
        std::optional<std::vector<std::uint8_t>> edid;
        std::optional<std::string> expected;
        const char* line;
    };
    // A system serial of 0 means none was reported, and so does an EDID serial of 0. The bytes 78
    // 56 34 12 read lowest first give 0x12345678 = 305419896; read the other way round they would
    // give 2018915346.
    const Case cases[] = {
        {"system serial wins", 4711, edidBlock(0x12345678), "4711", "Retrieved CG serial number for display 1: 4711"},
        {"EDID serial is little-endian", 0, edidBlock(0x12345678), "305419896",
         "Retrieved EDID serial number for display 1: 305419896"},
        {"EDID serial 0", 0, edidBlock(0), std::nullopt, "No serial number available for display 1"},
        {"no EDID", 0, std::nullopt, std::nullopt, "No serial number available for display 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed because the last two cases expect the same line; without clearing, the last would
        // pass on the line left by the one before.
        log.clear();
        DisplayHardware hardware;
        hardware.serialNumber = c.systemSerial;
        // Makes the map present even when the case has no EDID, so that the enumeration succeeds
        // and merely finds nothing.
        hardware.edidProperties.emplace();
        if (c.edid) (*hardware.edidProperties)["EDID"] = *c.edid;
        setHardware(hardware);
        EXPECT_EQ(manager.hardwareSerial(1), c.expected);
        EXPECT_TRUE(logged(c.line));
    }
}

TEST_F(DisplayIdentityTest, EdidFingerprintDependsOnlyOnTheIdentityBytesAndIsFixedAcrossRuns) {
    const std::vector<std::uint8_t> edid = edidBlock(0x12345678);
    // A literal: the fingerprint is stored in saved workspaces, so the hash
    // must give this value in every run and every build.
    EXPECT_EQ(WindowLayoutManager::edidFingerprintOf(edid), "5f63dbd1");

    // Length and two bytes outside 8 to 15 differ, and the fingerprint must not change. A change
    // of one in the serial (byte 12) or in the product (byte 10) must change it.
    std::vector<std::uint8_t> otherTail = edidBlock(0x12345678, 256);
    otherTail[20] = 0x55;
    otherTail[200] = 0x66;
    EXPECT_EQ(WindowLayoutManager::edidFingerprintOf(otherTail), "5f63dbd1");
    EXPECT_NE(WindowLayoutManager::edidFingerprintOf(edidBlock(0x12345679)), "5f63dbd1");
    EXPECT_NE(WindowLayoutManager::edidFingerprintOf(edidBlock(0x12345678, 128, 0x1235)), "5f63dbd1");

    DisplayHardware hardware;
    // The block is stored under a name other than the first, so this call goes through the
    // property search and must still agree with the hash of the raw bytes.
    hardware.edidProperties = std::map<std::string, std::vector<std::uint8_t>>{{"DisplayEDID", edid}};
    setHardware(hardware);
    EXPECT_EQ(manager.edidFingerprint(1), "5f63dbd1");
}

TEST_F(DisplayIdentityTest, UuidForDisplayPrefersTheSystemsUuid) {
    DisplayHardware hardware;
    // Given in lower case and expected in upper case everywhere, so the text form does not depend
    // on how the system spells it.
    hardware.uuid = "37d8832a-2d66-02ca-b9f7-8f30a301b230";
    setHardware(hardware);
    EXPECT_EQ(manager.uuidForDisplay(1).uuidString(), "37D8832A-2D66-02CA-B9F7-8F30A301B230");
    EXPECT_EQ(manager.persistentUUID(1), "37D8832A-2D66-02CA-B9F7-8F30A301B230");
    EXPECT_TRUE(logged("Using persistent UUID for display ID: 1 -> 37D8832A-2D66-02CA-B9F7-8F30A301B230"));
    EXPECT_TRUE(logged("Retrieved persistent UUID for display 1: 37D8832A-2D66-02CA-B9F7-8F30A301B230"));
}

TEST_F(DisplayIdentityTest, UuidForDisplayWithoutSystemUuidIsDerivedFromTheIdentifier) {
    const Uuid first = manager.uuidForDisplay(1);
    EXPECT_EQ(first.uuidString(), "00000001-0000-4000-A000-000000010000");
    EXPECT_EQ(manager.uuidForDisplay(1), first);
    EXPECT_EQ(WindowLayoutManager::fallbackDisplayUuid(1), first);
    EXPECT_TRUE(logged("Creating consistent UUID for display ID: 1 -> 00000001-0000-4000-A000-000000010000"));
    // Only a UUID from the system counts as persistent; the derived one is not reported here.
    EXPECT_FALSE(manager.persistentUUID(1));
    EXPECT_TRUE(logged("No persistent UUID available for display 1"));

    // The id fills the first group and the start of the last. Its top four hex digits form the
    // second group, and its top three follow the fixed 4 and A. For 0xDEADBEEF that gives DEAD,
    // 4DEA and ADEA; for 42 the upper digits are all zero.
    EXPECT_EQ(WindowLayoutManager::fallbackDisplayUuid(42).uuidString(), "0000002A-0000-4000-A000-0000002A0000");
    EXPECT_EQ(WindowLayoutManager::fallbackDisplayUuid(0xDEADBEEF).uuidString(),
              "DEADBEEF-DEAD-4DEA-ADEA-DEADBEEF0000");
}

TEST_F(DisplayIdentityTest, UnreadableSystemUuidCountsAsNone) {
    DisplayHardware hardware;
    hardware.uuid = "not a uuid";
    setHardware(hardware);
    EXPECT_EQ(manager.uuidForDisplay(1), WindowLayoutManager::fallbackDisplayUuid(1));
    EXPECT_FALSE(manager.persistentUUID(1));
}

TEST_F(DisplayIdentityTest, PhysicalSizeNeedsBothSidesPositive) {
    struct Case {
        Size reported;
        bool valid;
        const char* line;
    };
    // One positive side is not enough: 0x336 and 597x-1 are both refused. The log line still shows
    // the refused numbers, with one decimal.
    const Case cases[] = {
        {{597.0, 336.5}, true, "Physical dimensions for display 1: 597.0x336.5mm"},
        {{0, 0}, false, "No valid physical dimensions for display 1: 0.0x0.0mm"},
        {{0, 336}, false, "No valid physical dimensions for display 1: 0.0x336.0mm"},
        {{597, -1}, false, "No valid physical dimensions for display 1: 597.0x-1.0mm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        DisplayHardware hardware;
        hardware.physicalSize = c.reported;
        setHardware(hardware);
        const auto size = manager.physicalSize(1);
        EXPECT_EQ(size.has_value(), c.valid);
        if (size) {
            EXPECT_EQ(*size, c.reported);
        }
        // The log keeps lines of earlier cases, but every expected line has its own numbers, so
        // none can stand in for another.
        EXPECT_TRUE(logged(c.line));
    }
}

TEST(DisplayIdentityVirtualBounds, EnclosesAllLogicalFrames) {
    EXPECT_EQ(WindowLayoutManager::virtualBounds({}), Rect::zero());
    DisplayInfo a;
    a.logicalFrame = Rect(0, 0, 1920, 1080);
    DisplayInfo b;
    b.logicalFrame = Rect(-2560, -360, 2560, 1440);
    DisplayInfo c;
    c.logicalFrame = Rect(0, -1080, 1920, 1080);
    EXPECT_EQ(WindowLayoutManager::virtualBounds({a}), Rect(0, 0, 1920, 1080));
    // The left edge comes from b (-2560), the top from c (-1080), the right from a and c (1920)
    // and the bottom from a and b (1080). That makes 1920 + 2560 = 4480 wide and 1080 + 1080 =
    // 2160 high.
    EXPECT_EQ(WindowLayoutManager::virtualBounds({a, b, c}), Rect(-2560, -1080, 4480, 2160));
}

}  // namespace
}  // namespace quorvale
