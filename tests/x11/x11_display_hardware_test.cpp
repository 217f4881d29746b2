// Tests of display identity from EDIDs and connectors, twins kept apart.
#include <gtest/gtest.h>

#include "platform/uuid.h"
#include "platform/x11/x11_display_hardware.h"

namespace quorvale {
namespace {

// Builds minimal 128-byte EDID blocks and checks how they are recognised and turned into a
// display's identity. With a serial, the identity follows the display from connector to connector;
// without one, the connector tells twins apart; without an EDID there is no uuid at all.
std::vector<std::uint8_t> edid(std::uint32_t serial, std::uint8_t product = 0x42) {
    std::vector<std::uint8_t> bytes(128, 0);
    const std::uint8_t header[] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};
    std::copy(std::begin(header), std::end(header), bytes.begin());
    bytes[8] = 0x10, bytes[9] = 0xac;  // manufacturer
    bytes[10] = product, bytes[11] = 0x00;
    // Least significant byte first: 0x01020304 is stored as 04 03 02 01 in bytes 12 to 15.
    for (int i = 0; i < 4; ++i) bytes[12 + i] = static_cast<std::uint8_t>(serial >> (8 * i));
    return bytes;
}

TEST(X11DisplayHardware, RecognisesAnEdidByItsHeaderAndLength) {
    // The block's last byte, EDID's checksum, is left at 0 and does not add up, so recognition
    // must not depend on it.
    EXPECT_TRUE(isEdid(edid(1)));
    auto shortBlock = edid(1);
    // One byte short of a full block, with the header intact.
    shortBlock.resize(127);
    EXPECT_FALSE(isEdid(shortBlock));
    auto badHeader = edid(1);
    badHeader[7] = 0xff;
    EXPECT_FALSE(isEdid(badHeader));
}

TEST(X11DisplayHardware, TakesTheSerialAndAStableIdentityFromTheEdid) {
    const auto hardware = describeDisplay({"DP-1"}, Size{600, 340}, edid(0x01020304), true);
    EXPECT_EQ(hardware.serialNumber, 0x01020304u);
    EXPECT_EQ(hardware.physicalSize, (Size{600, 340}));
    EXPECT_FALSE(hardware.isBuiltIn);
    ASSERT_TRUE(hardware.edidProperties);
    EXPECT_EQ(hardware.edidProperties->at("EDID"), edid(0x01020304));
    ASSERT_TRUE(hardware.uuid);
    EXPECT_TRUE(Uuid::parse(*hardware.uuid));

    // The same display behind another connector is the same display.
    EXPECT_EQ(describeDisplay({"HDMI-2"}, Size{600, 340}, edid(0x01020304), true).uuid, hardware.uuid);
    // Another serial is another display.
    EXPECT_NE(describeDisplay({"DP-1"}, Size{600, 340}, edid(0x01020305), true).uuid, hardware.uuid);
}

TEST(X11DisplayHardware, KeepsTwinDisplaysWithoutSerialsApartByConnector) {
    // A serial of 0 counts as none, so two otherwise equal blocks differ only by connector, and
    // the same connector must give the same uuid again.
    const auto first = describeDisplay({"DP-1"}, Size{}, edid(0), true);
    const auto second = describeDisplay({"DP-2"}, Size{}, edid(0), true);
    ASSERT_TRUE(first.uuid && second.uuid);
    EXPECT_NE(first.uuid, second.uuid);
    EXPECT_EQ(describeDisplay({"DP-1"}, Size{}, edid(0), true).uuid, first.uuid);
}

TEST(X11DisplayHardware, WithoutAnEdidOnlyTheConnectorSpeaks) {
    const auto panel = describeDisplay({"eDP-1"}, Size{310, 170}, std::nullopt, true);
    EXPECT_TRUE(panel.isBuiltIn);
    EXPECT_FALSE(panel.uuid);
    EXPECT_EQ(panel.serialNumber, 0u);
    // Asked, and nothing found: an empty list, not "could not ask".
    ASSERT_TRUE(panel.edidProperties);
    EXPECT_TRUE(panel.edidProperties->empty());

    // With false as the last argument the properties stay unset, even though an EDID is passed in.
    EXPECT_FALSE(describeDisplay({"DP-1"}, Size{}, edid(7), false).edidProperties);
}

}  // namespace
}  // namespace quorvale
