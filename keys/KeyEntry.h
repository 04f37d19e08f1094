// What one key does in one profile: a 16-byte record of the key block.
//
// Offset  Size  Field
// 0       2     type (KeyFunctionType)
// 2       2     aux: fixed code of a G-key slot; for PlayMacro the cycle count
// 4       4     value: KeyCode, macro id, multimedia or function number; for
//               RunProgram and TextBlock in a file the text's offset in the string area
// 8       4     selection mark of the lighting panel (0 or 1)
// 12      4     reserved
#pragma once

#include <cstdint>

namespace qm::keys {

enum KeyFunctionType : uint16_t {
    kTypeDefault = 0,
    kTypeDisabled = 1,
    kTypeSingleKey = 2,
    kTypeRunProgram = 3,
    kTypePlayMacro = 4,
    kTypeStopMacro = 5,
    kTypeTextBlock = 6,
    kTypeMultimedia = 7,
    kTypeKeyboardFunction = 8,
};

inline constexpr bool typeCarriesText(uint16_t type) {
    return type == kTypeRunProgram || type == kTypeTextBlock;
}

struct KeyEntry {
    uint16_t type = kTypeDefault;
    uint16_t aux = 0;
    uint32_t value = 0;
    uint32_t selection = 0;
    uint32_t reserved = 0;
    friend bool operator==(const KeyEntry&, const KeyEntry&) = default;
};

// Fixed aux code of G-key slots 256..273 (0x0301.. for G1..G9, 0x1301.. for G10..G18); 0 otherwise.
inline constexpr uint16_t gKeyAuxCode(int slot) {
    if (slot >= 256 && slot <= 264) {
        return static_cast<uint16_t>(0x0301 + (slot - 256));
    }
    if (slot >= 265 && slot <= 273) {
        return static_cast<uint16_t>(0x1301 + (slot - 265));
    }
    return 0;
}

}  // namespace qm::keys
