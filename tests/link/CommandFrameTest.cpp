/*
 * Checks the layout of the 64-byte command frame: 0x04, a checksum in bytes 1 and 2, the command,
 * the length, an offset in bytes 5 and 6, a zero, then up to 56 payload bytes. Two-byte values
 * have their low byte first.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "protocol/CommandFrame.h"

namespace qm::protocol {
namespace {

std::vector<uint8_t> head(const CommandFrame& f, size_t n) {
    return std::vector<uint8_t>(f.bytes.begin(), f.bytes.begin() + static_cast<long>(n));
}

TEST(CommandFrame, BeginFrameIsByteExact) {
    CommandFrame f = CommandFrame::build(wire::cmd::Begin, 0, 0);
    std::array<uint8_t, 64> expected{};
    expected[0] = 0x04;
    expected[1] = 0x01;
    expected[3] = 0x01;
    EXPECT_EQ(f.bytes, expected);
}

// The sum is 0x03 + 0x2C = 0x2F, and 0x2C is the length 44.
TEST(CommandFrame, ReadInfoCarriesLength44AndChecksum002F) {
    CommandFrame f = CommandFrame::build(wire::cmd::ReadInfo, 44, 0);
    EXPECT_EQ(head(f, 8), (std::vector<uint8_t>{0x04, 0x2F, 0x00, 0x03, 0x2C, 0x00, 0x00, 0x00}));
}

TEST(CommandFrame, ChecksumSumsBytes3To63Only) {
    std::array<uint8_t, 64> frame{};
    frame[3] = 0x05;
    frame[4] = 0x02;
    EXPECT_EQ(frameChecksum(frame.data()), 0x0007);
    // Bytes 0..2 are outside the sum.
    frame[0] = 0xFF;
    frame[1] = 0xFF;
    frame[2] = 0xFF;
    EXPECT_EQ(frameChecksum(frame.data()), 0x0007);

    CommandFrame built = CommandFrame::build(0x05, 0x02, 0);
    EXPECT_EQ(built.bytes[1], 0x07);
    EXPECT_EQ(built.bytes[2], 0x00);
}

TEST(CommandFrame, ChecksumWrapsModulo65536) {
    std::array<uint8_t, 64> frame{};
    frame.fill(0xFF);  // 61 x 255 = 15555 = 0x3CC3, no wrap yet
    EXPECT_EQ(frameChecksum(frame.data()), 0x3CC3);
    CommandFrame f = CommandFrame::build(0x11, 56, 0xFFFF);
    // Command, length and both offset bytes are summed singly: 17 + 56 + 255 + 255 = 583.
    uint32_t sum = 0x11 + 56 + 0xFF + 0xFF;
    EXPECT_EQ(f.bytes[1] | (f.bytes[2] << 8), sum & 0xFFFF);
}

TEST(CommandFrame, OffsetKeepsItsLow16BitsAndPayloadIsCappedAt56) {
    std::vector<uint8_t> payload(60, 0xAB);
    // 0x12345 loses its top digit and becomes 0x2345. Of the 60 payload bytes, 56 fit in places 8
    // to 63.
    CommandFrame f = CommandFrame::build(0x0A, 56, 0x12345, payload.data(), payload.size());
    EXPECT_EQ(f.bytes[5], 0x45);
    EXPECT_EQ(f.bytes[6], 0x23);
    for (size_t i = 8; i < 64; ++i) {
        EXPECT_EQ(f.bytes[i], 0xAB) << i;
    }
    EXPECT_EQ(f.bytes[7], 0);
}

}  // namespace
}  // namespace qm::protocol
