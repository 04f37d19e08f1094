#include "lighting/ColourText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace qm::lighting {

size_t scanDecimal(const char* text, int* value) {
    // strtol reads as scanf's %d does (glibc's scanf hands it the number), at
    // a fraction of the cost: a colour layout holds some 340 numbers, each
    // read at every load.
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text) {
        return 0;
    }
    // The cast to int keeps the low 32 bits, as scanf's store does.
    *value = static_cast<int>(static_cast<uint32_t>(static_cast<unsigned long>(number)));
    return static_cast<size_t>(end - text);
}

Colour clampedColour(int r, int g, int b) {
    return rgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
}

Colour scanColour(const std::string& text) {
    std::array<int, 3> v{0, 0, 0};
    scanNumbers(text, v);
    return clampedColour(v[0], v[1], v[2]);
}

std::string formatColour(Colour c) {
    char text[32];
    std::snprintf(text, sizeof text, "%d,%d,%d", red(c), green(c), blue(c));
    return text;
}

}  // namespace qm::lighting
