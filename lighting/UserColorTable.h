// The per-key colours of the user-defined mode: one 512-byte table per
// onboard profile, slot s at s * 3 as red, green, blue, laid out exactly like
// the keyboard's per-key colour memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "lighting/Colour.h"

namespace qm::lighting {

class UserColorTable {
  public:
    static constexpr size_t kProfileBytes = 512;
    static constexpr int kProfileCount = 3;
    static constexpr int kSlots = static_cast<int>(kProfileBytes / 3);

    static bool valid(int profile, int slot) {
        return profile >= 0 && profile < kProfileCount && slot >= 0 && slot < kSlots;
    }
    Colour colour(int profile, int slot) const {
        if (!valid(profile, slot))
            return 0;
        const uint8_t* p = at(profile, slot);
        return rgb(p[0], p[1], p[2]);
    }
    void setColour(int profile, int slot, Colour c) {
        if (!valid(profile, slot))
            return;
        uint8_t* p = at(profile, slot);
        p[0] = static_cast<uint8_t>(red(c));
        p[1] = static_cast<uint8_t>(green(c));
        p[2] = static_cast<uint8_t>(blue(c));
    }
    const uint8_t* profileBytes(int profile) const { return bytes_.data() + offset(profile, 0); }

  private:
    static size_t offset(int profile, int slot) {
        return static_cast<size_t>(profile) * kProfileBytes + static_cast<size_t>(slot) * 3;
    }
    uint8_t* at(int profile, int slot) { return bytes_.data() + offset(profile, slot); }
    const uint8_t* at(int profile, int slot) const { return bytes_.data() + offset(profile, slot); }

    std::array<uint8_t, kProfileCount * kProfileBytes> bytes_{};
};

}  // namespace qm::lighting
