#include "lighting/ColourText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace qm::lighting {

size_t scanDecimal(const char* text, int* value) {
    // By hand rather than with sscanf: a colour layout holds some 340 numbers
    // and each is read at every load.
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) {
        ++p;
    }
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') {
        ++p;
    }
    if (*p < '0' || *p > '9') {
        return 0;
    }
    constexpr unsigned long long kLimit = std::numeric_limits<long>::max();
    const unsigned long long limit = negative ? kLimit + 1 : kLimit;
    unsigned long long magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const auto digit = static_cast<unsigned>(*p - '0');
        magnitude = magnitude > (limit - digit) / 10 ? limit + 1 : magnitude * 10 + digit;
    }
    magnitude = std::min(magnitude, limit);
    // Two's complement: the low 32 bits of the long, as the cast to int keeps them.
    const unsigned long long bits = negative ? 0 - magnitude : magnitude;
    *value = static_cast<int>(static_cast<uint32_t>(bits));
    return static_cast<size_t>(p - text);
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
