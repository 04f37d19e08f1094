// The two keyboard models the emulated keyboard can be, and what is burnt into
// each at the factory: identity, sizes, the information block's fixed bytes,
// the default lighting parameters and the default per-key colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qm::sim {

enum class Variant { A, B };

struct KeyboardVariant {
    Variant variant;
    char letter;  // 'A' or 'B'
    uint16_t vendorId;
    uint16_t productId;
    uint16_t version;  // bcdDevice
    int keyCount;
    size_t imageSize;    // bytes of one key-matrix image
    uint8_t macroUnits;  // macro memory in 128-byte units (information block byte 11)
    std::vector<uint8_t> supportedModes;  // information block bytes 12.., in list order

    size_t macroCapacity() const;
};

const KeyboardVariant& keyboardVariant(Variant variant);

// Factory contents of the memories that the host can change.
std::vector<uint8_t> factoryInfoBlock(Variant variant);   // 44 bytes, active profile 0
std::vector<uint8_t> factoryParamArea(Variant variant);   // 3 x 42 bytes
std::vector<uint8_t> factoryKeyColours(Variant variant);  // 3 x 512 bytes
std::vector<uint8_t> factoryMacroArea(Variant variant);   // capacity bytes, erased

}  // namespace qm::sim
