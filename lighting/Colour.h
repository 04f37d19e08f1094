// Colours as the rest of the system holds them: a Windows colour value
// 0x00BBGGRR. On the wire and in files they travel as red, green, blue.
#pragma once

#include <cstdint>

namespace qm::lighting {

using Colour = uint32_t;

constexpr Colour rgb(int r, int g, int b) {
    return static_cast<Colour>((r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16);
}
constexpr int red(Colour c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int green(Colour c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int blue(Colour c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

// Each channel times level / 255, rounded down.
constexpr Colour scaled(Colour c, int level) {
    return rgb(red(c) * level / 255, green(c) * level / 255, blue(c) * level / 255);
}

inline constexpr Colour kWhite = 0x00FFFFFF;

}  // namespace qm::lighting
