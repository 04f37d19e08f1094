/*
 * Builds the default colour file as a list of lines and hands it to writeLines. The selected mode
 * and the mode names come first, then one section per mode with an entry for each painted key,
 * sorted by colour slot. The first mode highlights some keys, the second spreads hues over the
 * board, and the third uses its base colour throughout.
 */
#include "UserColourTemplate.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "Layout.h"
#include "TextFile.h"

namespace qm::tools {

namespace {

struct Rgb {
    int r, g, b;
};

std::string triple(Rgb c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// Hue 0..360 at full saturation and value.
Rgb hue(double h) {
    // x is the channel that rises or falls within a sector of 60 degrees. For h = 90, x is 1 -
    // |1.5 - 1| = 0.5, and sector 1 gives 128,255,0.
    const double x = 1 - std::fabs(std::fmod(h / 60.0, 2) - 1);
    double r = 0, g = 0, b = 0;
    switch (int(h / 60) % 6) {
        case 0:
            r = 1, g = x;
            break;
        case 1:
            r = x, g = 1;
            break;
        case 2:
            g = 1, b = x;
            break;
        case 3:
            g = x, b = 1;
            break;
        case 4:
            r = x, b = 1;
            break;
        default:
            r = 1, b = x;
            break;
    }
    return {int(std::lround(r * 255)), int(std::lround(g * 255)), int(std::lround(b * 255))};
}

struct Mode {
    const char* name;
    Rgb base;
    Rgb paint;
    int tool;
};

}  // namespace

bool writeUserColourTemplate(const std::string& path) {
    // Keys highlighted in the gaming layout: W A S D and the arrow keys.
    const std::set<uint16_t> gaming = {0x011, 0x01E, 0x01F, 0x020, 0x148, 0x14B, 0x150, 0x14D};
    const Mode modes[3] = {
        {"Gaming", {0, 110, 255}, {255, 40, 0}, 0},
        {"Rainbow", {255, 255, 255}, {255, 130, 0}, 0},
        {"Warm white", {255, 190, 120}, {255, 130, 0}, 1},
    };
    std::vector<std::string> lines;
    lines.push_back("[PRESENTMODE]");
    lines.push_back("mode=0");
    lines.push_back("[MODENAME]");
    for (int m = 0; m < 3; ++m) {
        lines.push_back(std::to_string(m) + "=" + modes[m].name);
    }
    // Every painted key: the 106 key buttons and Fn (the G keys are never painted).
    std::vector<const KeyCap*> keys;
    for (const KeyCap& k : mainKeys()) {
        if (k.layoutKey.rfind("FUNC_G", 0) != 0) {
            // Only pointers are kept, so mainKeys() has to return a reference to a lasting list,
            // not a copy.
            keys.push_back(&k);
        }
    }
    std::sort(keys.begin(), keys.end(),
              [](const KeyCap* a, const KeyCap* b) { return a->colourSlot < b->colourSlot; });
    for (int m = 0; m < 3; ++m) {
        lines.push_back("[Mode" + std::to_string(m) + "]");
        lines.push_back("tool=" + std::to_string(modes[m].tool));
        lines.push_back("jcolor=" + triple(modes[m].base));
        lines.push_back("color=" + triple(modes[m].paint));
        for (const KeyCap* k : keys) {
            Rgb colour = modes[m].base;
            // Stays 1 while a key keeps the mode's base colour and becomes 0 once it gets a colour
            // of its own.
            int follow = 1;
            if (m == 0 && gaming.count(k->keyCode) != 0) {
                colour = modes[m].paint;
                follow = 0;
            } else if (m == 1) {
                // A rainbow across the board by lighting-grid column.
                colour = hue((k->colourSlot % 21) * 340.0 / 20.0);
                follow = 0;
            }
            lines.push_back(std::to_string(k->colourSlot) + "=" + triple(colour) + "," +
                            std::to_string(follow));
        }
    }
    return writeLines(path, lines);
}

}  // namespace qm::tools
