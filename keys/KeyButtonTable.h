// The keys of the main window's key panel: 106 key buttons, each with its
// position 0..105 in the panel, its control id and the KeyCode it stands for,
// and the macro-key buttons G1..G9. Clearing a profile's keys walks the same
// table the panel is built from.
#pragma once

#include <array>

#include "keys/KeyCode.h"

namespace qm::keys {

inline constexpr int kKeyButtonCount = 106;
inline constexpr int kGButtonCount = 9;
inline constexpr int kFnButtonId = 1174;
inline constexpr int kG9ButtonId = 1143;

struct KeyButton {
    int position;
    int controlId;
    KeyCode code;
};

const std::array<KeyButton, kKeyButtonCount>& keyButtons();
// Control ids of G1..G9.
const std::array<int, kGButtonCount>& gButtonIds();

}  // namespace qm::keys
