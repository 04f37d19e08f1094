// Colours as the per-user lighting file writes them: "r,g,b" and
// "r,g,b,follow". Both readers of that file go through here so they agree
// on what a damaged entry turns into.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "lighting/Colour.h"

namespace qm::lighting {

// One "%d" as sscanf reads it from text (a C string): blanks skipped, an
// optional sign, decimal digits; a number beyond long's range saturates and
// is then cut to int, as glibc does. The characters read, 0 when no number.
size_t scanDecimal(const char* text, int* value);

// "%d,%d,%d[,%d]" as sscanf reads it: the numbers read replace the
// defaults in order, reading stops at the first that does not parse.
template <size_t N>
void scanNumbers(const std::string& text, std::array<int, N>& values) {
    const char* p = text.c_str();
    for (size_t i = 0; i < N; ++i) {
        if (i > 0) {
            if (*p != ',')
                return;
            ++p;
        }
        int v = 0;
        const size_t used = scanDecimal(p, &v);
        if (used == 0)
            return;
        values[i] = v;
        p += used;
    }
}

// Each component clamped to a byte.
Colour clampedColour(int r, int g, int b);

// "r,g,b" with missing components 0.
Colour scanColour(const std::string& text);

std::string formatColour(Colour c);

}  // namespace qm::lighting
