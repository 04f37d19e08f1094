// The system's key number and the per-key slot derived from it. A KeyCode is a
// set-1 scan code (0x100 added for E0-prefixed keys), a pseudo key in the
// 0x100 range (mouse, media, function rows) or a macro key G1..G18 (0x200..0x211).
#pragma once

#include <cstdint>

namespace qm::keys {

using KeyCode = uint16_t;
using KeyIndex = int;

inline constexpr KeyCode kNoKey = 0x000;
inline constexpr KeyCode kFirstGKey = 0x200;  // G1
inline constexpr int kGKeyCount = 18;
inline constexpr KeyIndex kCatalogueSlots = 256;
inline constexpr KeyIndex kSlotsPerProfile = 512;
inline constexpr KeyIndex kFirstGSlot = 256;  // G1 .. G18 are slots 256..273

// Codes 0x100..0x1FF fold onto slots 0x80..0xFF (the unused 0x180..0x1FF wrap
// onto 0x00..0x7F, as the mask dictates); G keys follow the catalogue slots.
constexpr KeyIndex keyIndexFromCode(KeyCode code) {
    if (code < 0x100) {
        return code;
    }
    if (code < 0x200) {
        return (code - 0x80) & 0xFF;
    }
    return code - 0x100;
}

// Inverse of keyIndexFromCode. Slots from 256 up give the macro-key codes.
constexpr KeyCode keyCodeFromIndex(KeyIndex slot) {
    if (slot < 0) {
        return kNoKey;
    }
    if (slot < 0x80) {
        return static_cast<KeyCode>(slot);
    }
    if (slot < kCatalogueSlots) {
        return static_cast<KeyCode>(slot + 0x80);
    }
    return static_cast<KeyCode>(slot + 0x100);
}

constexpr KeyCode gKeyCode(int n) {
    return static_cast<KeyCode>(kFirstGKey + n - 1);
}

}  // namespace qm::keys
