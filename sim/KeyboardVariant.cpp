#include "sim/KeyboardVariant.h"

#include "wire/FrameLayout.h"

namespace qm::sim {

namespace {

// Lighting modes each model's firmware offers, in the order it lists them.
std::vector<uint8_t> modesA() {
    std::vector<uint8_t> modes;
    for (uint8_t m = 1; m <= 17; ++m) {
        modes.push_back(m);
    }
    modes.push_back(20);
    return modes;
}

std::vector<uint8_t> modesB() {
    std::vector<uint8_t> modes;
    for (uint8_t m = 1; m <= 18; ++m) {
        modes.push_back(m);
    }
    modes.push_back(20);
    return modes;
}

const KeyboardVariant kA{Variant::A,        'A',    wire::kVendorA,
                         wire::kProductA,   0x0107, wire::kKeyCountA,
                         wire::kImageSizeA, 0x40,   modesA()};
const KeyboardVariant kB{Variant::B,        'B',    wire::kVendorB,
                         wire::kProductB,   0x0203, wire::kKeyCountB,
                         wire::kImageSizeB, 0x80,   modesB()};

// Factory lighting block: mode 1, brightness 5, speed value 3, direction 0,
// multicolour on, white, report rate index 0, everything else zero.
constexpr uint8_t kDefaultBlockHead[] = {0x01, 0x05, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};

// Colour of every lit key after a reset: red, on the 6 x 21 lighting grid.
constexpr size_t kLightingGridSlots = 126;

}  // namespace

size_t KeyboardVariant::macroCapacity() const {
    return static_cast<size_t>(macroUnits) * wire::kMacroUnitBytes;
}

const KeyboardVariant& keyboardVariant(Variant variant) {
    return variant == Variant::A ? kA : kB;
}

std::vector<uint8_t> factoryInfoBlock(Variant variant) {
    const KeyboardVariant& v = keyboardVariant(variant);
    std::vector<uint8_t> info(wire::kInfoBlockSize, 0);
    // Bytes 0..9: signature "VX", firmware version, key count, profile count.
    info[0] = 'V';
    info[1] = 'X';
    info[2] = static_cast<uint8_t>(v.version >> 8);
    info[3] = static_cast<uint8_t>(v.version & 0xFF);
    info[4] = static_cast<uint8_t>(v.keyCount);
    info[5] = static_cast<uint8_t>(wire::kProfileCount);
    info[wire::kInfoActiveProfile] = 0;
    info[wire::kInfoMacroUnits] = v.macroUnits;
    for (size_t i = 0; i < v.supportedModes.size() && i < wire::kInfoModesCount; ++i) {
        info[wire::kInfoModesFirst + i] = v.supportedModes[i];
    }
    return info;
}

std::vector<uint8_t> factoryParamArea(Variant) {
    std::vector<uint8_t> area(wire::kProfileCount * wire::kParamBlockSize, 0);
    for (size_t p = 0; p < wire::kProfileCount; ++p) {
        for (size_t i = 0; i < sizeof(kDefaultBlockHead); ++i) {
            area[p * wire::kParamBlockSize + i] = kDefaultBlockHead[i];
        }
    }
    return area;
}

std::vector<uint8_t> factoryKeyColours(Variant) {
    std::vector<uint8_t> colours(wire::kProfileCount * wire::kKeyColourProfileStride, 0);
    for (size_t p = 0; p < wire::kProfileCount; ++p) {
        for (size_t slot = 0; slot < kLightingGridSlots; ++slot) {
            colours[p * wire::kKeyColourProfileStride + slot * 3] = 0xFF;
        }
    }
    return colours;
}

std::vector<uint8_t> factoryMacroArea(Variant variant) {
    // Erased flash: no 0x55AA header, so the keyboard holds no macros.
    return std::vector<uint8_t>(keyboardVariant(variant).macroCapacity(), 0xFF);
}

}  // namespace qm::sim
