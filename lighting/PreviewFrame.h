// What one preview step asks the key buttons to show.
#pragma once

#include <array>
#include <optional>

#include "lighting/Colour.h"
#include "lighting/KeyButtons.h"

namespace qm::lighting {

struct PreviewFrame {
    enum class Kind {
        Unchanged,  // leave every key button as it is
        Clear,      // remove every colour overlay
        Tints,      // overlay the listed buttons; the others stay as they are
    };

    Kind kind = Kind::Unchanged;
    // Indexed like kTintableButtons.
    std::array<bool, kTintableCount> tinted{};
    std::array<Colour, kTintableCount> colour{};

    std::optional<Colour> tintOf(int controlId) const {
        auto i = tintIndexOf(controlId);
        if (kind != Kind::Tints || !i || !tinted[*i])
            return std::nullopt;
        return colour[*i];
    }
    void clearTints() { tinted.fill(false); }
    void set(size_t index, Colour c) {
        tinted[index] = true;
        colour[index] = c;
    }
};

}  // namespace qm::lighting
