// Constant tables of the on-screen lighting preview: colour wheel, level
// curves, the key grid by physical position, the spiral key path, the rings
// around U, the random lighting order and the fade rules.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "lighting/Colour.h"

namespace qm::lighting::preview {

inline constexpr int kWheelSize = 192;
inline constexpr int kHueCount = 256;  // the second wheel, for random hues 0..254
inline constexpr int kWaveSize = 96;
inline constexpr int kBreathSize = 128;
inline constexpr int kGridColumns = 23;  // columns 19..22 hold no key
inline constexpr int kGridRows = 6;
inline constexpr int kPathSize = 96;
inline constexpr int kRingCount = 12;

extern const std::array<Colour, kWheelSize> kWheel;
extern const std::array<Colour, kHueCount> kHueWheel;
extern const std::array<uint8_t, kWaveSize> kWave;
extern const std::array<uint8_t, kBreathSize> kBreath;

// Control id of the key at grid column c, row r; 0 where there is no key.
extern const std::array<std::array<int, kGridRows>, kGridColumns> kGrid;
// Control id at each place of the spiral path; 0 for an empty place.
extern const std::array<int, kPathSize> kPath;
// Rings of keys around U (ring 0 is U itself), control ids, 0-terminated.
extern const std::array<std::array<int, 13>, kRingCount> kRings;
// The order in which mode 10 lights path places.
extern const std::array<uint8_t, kPathSize> kRandomOrder;

enum class Fade { Normal, Fast, Medium };
// One tick of fading; a level of 0 stays 0.
int faded(int level, Fade rule);

// x advanced by s modulo m: forward when direction is non-zero, backward when 0.
constexpr int advance(int x, int s, int m, int direction) {
    int v = direction != 0 ? x + s : x - s;
    v %= m;
    return v < 0 ? v + m : v;
}

}  // namespace qm::lighting::preview
