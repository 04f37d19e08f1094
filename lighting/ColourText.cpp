#include "lighting/ColourText.h"

#include <algorithm>

namespace qm::lighting {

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
