// The keyboard's parameter memory: one 42-byte block of lighting parameters
// and report rate per onboard profile, the block of profile p at p * 42.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qm::lighting {

inline constexpr int kProfiles = 3;
inline constexpr size_t kBlockSize = 42;
inline constexpr size_t kParamAreaSize = kProfiles * kBlockSize;
// Callers always ask for 56 bytes and keep the first 42.
inline constexpr int kParamReadLength = 56;

using ProfileParamBlock = std::array<uint8_t, kBlockSize>;
using ParamArea = std::array<uint8_t, kParamAreaSize>;

// Field offsets inside a block.
namespace field {
inline constexpr int Mode = 0;
inline constexpr int Brightness = 1;
inline constexpr int Speed = 2;
inline constexpr int Direction = 3;
inline constexpr int Multicolour = 4;
inline constexpr int Colour = 5;  // red, green, blue
inline constexpr int ReportRate = 15;
inline constexpr int Mode17Colour = 17;
inline constexpr int Mode7Option = 18;
inline constexpr int TriggerKind = 19;
inline constexpr int SecondColour = 25;
inline constexpr int SecondMulticolour = 28;
inline constexpr int ThirdColour = 30;
inline constexpr int ThirdMulticolour = 33;
}  // namespace field

inline constexpr int paramOffset(int profile, int fieldOffset) {
    return profile * static_cast<int>(kBlockSize) + fieldOffset;
}

// Factory parameters: mode 1, brightness 5, speed value 3, direction right,
// multicolour on, white, report rate 0, mode-17 colour red, the rest zero.
// Offsets 35..41 are never written.
inline constexpr size_t kDefaultParamLength = 35;
inline constexpr std::array<uint8_t, kDefaultParamLength> kDefaultParams = {0x01, 0x05, 0x03, 0x00,
                                                                            0xFF, 0xFF, 0xFF, 0xFF};

}  // namespace qm::lighting
