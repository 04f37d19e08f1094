/*
 * Assembles a fixed-size request frame and seals it with a checksum over everything behind the
 * checksum field.
 */
#include "protocol/CommandFrame.h"

#include <algorithm>
#include <cstring>

namespace qm::protocol {

uint16_t frameChecksum(const uint8_t* frame) {
    uint32_t sum = 0;
    for (size_t i = wire::kChecksumFirst; i < wire::kFrameSize; ++i) {
        sum += frame[i];
    }
    // 61 bytes of at most 255 add up to 15555 at most, so the cast loses nothing.
    return static_cast<uint16_t>(sum);
}

CommandFrame CommandFrame::build(uint8_t command, uint8_t length, uint32_t offset,
                                 const uint8_t* payload, size_t payloadLength) {
    CommandFrame frame;
    auto& b = frame.bytes;
    b[wire::kOffReportId] = wire::kReportId;
    b[wire::kOffCommand] = command;
    b[wire::kOffLength] = length;
    b[wire::kOffAddressLo] = static_cast<uint8_t>(offset & 0xFF);
    b[wire::kOffAddressHi] = static_cast<uint8_t>((offset >> 8) & 0xFF);
    b[wire::kOffStatus] = 0;
    if (payload != nullptr && payloadLength > 0) {
        std::memcpy(b.data() + wire::kOffPayload, payload,
                    std::min(payloadLength, wire::kPayloadSize));
    }
    // Sealing comes last because the sum covers the header fields and payload; whoever changes
    // bytes afterwards has to call seal() again.
    frame.seal();
    return frame;
}

void CommandFrame::seal() {
    uint16_t sum = frameChecksum(bytes.data());
    bytes[wire::kOffChecksumLo] = static_cast<uint8_t>(sum & 0xFF);
    bytes[wire::kOffChecksumHi] = static_cast<uint8_t>(sum >> 8);
}

}  // namespace qm::protocol
