/*
 * Maps mode numbers to fixed names and back through one table whose index is the mode number, so
 * the order of its entries must not change.
 */
#include "lighting/ModeNames.h"

#include <array>

namespace qm::lighting {

namespace {
constexpr std::array<std::string_view, 21> kNames = {
    "",          "Wave",     "Tide",        "Spiral",    "SpectrumCycle",
    "Breathing", "Static",   "Reactive",    "Shockwave", "Crosshair",
    "Starlight", "NeonFlow", "RainbowRows", "Ripple",    "KeyTrail",
    "Raindrops", "Sweep",    "Highlight",   "Radiate",   "",
    "Custom",
};
}  // namespace

std::string_view modeName(int mode) {
    return mode >= 0 && mode < static_cast<int>(kNames.size()) ? kNames[mode] : std::string_view();
}

std::optional<int> modeFromName(std::string_view name) {
    for (size_t m = 1; m < kNames.size(); ++m) {
        // Without the empty test, an empty name would match the blank entry at 19.
        if (!name.empty() && kNames[m] == name) {
            return static_cast<int>(m);
        }
    }
    return std::nullopt;
}

}  // namespace qm::lighting
