// The keyboard's 44-byte information block, read with CMD_READ_INFO and written
// back whole with CMD_WRITE_INFO (bytes 0..9 are kept as read).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "wire/FrameLayout.h"

namespace qm::protocol {

struct DeviceInfoBlock {
    std::array<uint8_t, wire::kInfoBlockSize> bytes{};

    int activeProfile() const { return bytes[wire::kInfoActiveProfile]; }
    void setActiveProfile(int p) { bytes[wire::kInfoActiveProfile] = static_cast<uint8_t>(p); }
    int macroCapacityUnits() const { return bytes[wire::kInfoMacroUnits]; }
    int macroCapacityBytes() const {
        return macroCapacityUnits() * static_cast<int>(wire::kMacroUnitBytes);
    }
    // The supported lighting mode numbers, empty slots (0) left out, in block order.
    std::vector<int> supportedModes() const {
        std::vector<int> modes;
        for (size_t i = 0; i < wire::kInfoModesCount; ++i) {
            uint8_t m = bytes[wire::kInfoModesFirst + i];
            if (m != 0) {
                modes.push_back(m);
            }
        }
        return modes;
    }
    bool supportsMode(int mode) const {
        for (size_t i = 0; i < wire::kInfoModesCount; ++i) {
            if (mode != 0 && bytes[wire::kInfoModesFirst + i] == mode) {
                return true;
            }
        }
        return false;
    }
};

}  // namespace qm::protocol
