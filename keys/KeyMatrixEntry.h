// One position of the keyboard's key-matrix image: {kind, sub, value}. For kinds
// 3 and 4, sub and value together hold a 16-bit usage, low byte first.
#pragma once

#include <cstdint>

#include "keys/KeyCode.h"

namespace qm::keys {

struct KeyMatrixEntry {
    uint8_t kind = 0;
    uint8_t sub = 0;
    uint8_t value = 0;
    friend bool operator==(const KeyMatrixEntry&, const KeyMatrixEntry&) = default;
    uint16_t usage() const { return static_cast<uint16_t>(sub | (value << 8)); }
};

namespace entry_kind {
inline constexpr uint8_t None = 0x00;
inline constexpr uint8_t Mouse = 0x01;
inline constexpr uint8_t Keyboard = 0x02;
inline constexpr uint8_t Consumer = 0x03;
inline constexpr uint8_t System = 0x04;
inline constexpr uint8_t Function = 0x05;
inline constexpr uint8_t MacroKey = 0x06;
}  // namespace entry_kind

// The key an entry names (0 when the position has no assignable key). The
// default image ties a matrix position to a key through this.
KeyCode keyCodeFromImageEntry(KeyMatrixEntry entry);

}  // namespace qm::keys
