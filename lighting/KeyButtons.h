// The key buttons of the main window (dialog 102) that carry a colour: the 106
// key buttons, Fn and the nine G keys, each with its slot in the keyboard's
// 6 x 21 lighting grid (slot = row * 21 + column). The slot numbering is the
// lighting memory's own and unrelated to the key-matrix position.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace qm::lighting {

struct KeyButtonSlot {
    int controlId;
    int slot;
};

inline constexpr int kFnButton = 1174;
inline constexpr int kFnSlot = 110;
inline constexpr int kGKeySlot = 125;
inline constexpr size_t kKeySlotCount = 126;

// The 106 key buttons in slot order.
extern const std::array<KeyButtonSlot, 106> kKeyButtonSlots;
// G1..G9: they share one slot and are never painted.
inline constexpr std::array<int, 9> kGKeyButtons = {1000, 1001, 1002, 1003, 1004,
                                                    1140, 1141, 1142, 1143};

// Every button that a colour overlay can reach, in a fixed order: the 106 key
// buttons, then Fn, then G1..G9. Preview frames are indexed by this order.
inline constexpr size_t kTintableCount = 106 + 1 + 9;
extern const std::array<int, kTintableCount> kTintableButtons;

// Slot of a key button; 0 for a control id not in the table.
int slotOfButton(int controlId);
// Position of a button in kTintableButtons, or nothing.
std::optional<size_t> tintIndexOf(int controlId);
bool isGKeyButton(int controlId);

}  // namespace qm::lighting
