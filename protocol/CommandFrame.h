// The 64-byte request report of the command protocol and its checksum: the sum
// of bytes 3..63 modulo 65536, little-endian in bytes 1 and 2. Built on the stack.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "wire/FrameLayout.h"

namespace qm::protocol {

// Sum of bytes 3..63 of a 64-byte frame, modulo 65536.
uint16_t frameChecksum(const uint8_t* frame);

struct CommandFrame {
    std::array<uint8_t, wire::kFrameSize> bytes{};

    // Report id 4, command, len, 16-bit offset (higher bits dropped), status 0, up to
    // 56 payload bytes (payloadLength is clamped to 56), then the checksum.
    static CommandFrame build(uint8_t command, uint8_t length, uint32_t offset,
                              const uint8_t* payload = nullptr, size_t payloadLength = 0);

    // Recomputes bytes 1 and 2 from bytes 3..63.
    void seal();

    const uint8_t* data() const { return bytes.data(); }
    uint8_t* data() { return bytes.data(); }
};

}  // namespace qm::protocol
