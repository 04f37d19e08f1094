// The keyboard picture of the main window as buttons: 106 key buttons, each with
// a position 0..105, a control id and a KeyCode, and the macro-key buttons
// G1..G9. This is the model behind them: which entry each button edits, its
// assigned look, its tooltip and its colour-mode selection mark.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "keys/KeyCode.h"
#include "keys/TextLookup.h"

namespace qm::keys {

class KeyBlock;
struct MasterCopy;

inline constexpr int kKeyButtonCount = 106;
inline constexpr int kGButtonCount = 9;
inline constexpr int kFnButtonId = 1174;
inline constexpr int kMacroEditButtonId = 1007;
inline constexpr int kG9ButtonId = 1143;

struct KeyButton {
    int position;
    int controlId;
    KeyCode code;
};

const std::array<KeyButton, kKeyButtonCount>& KeyButtons();
// Control ids of G1..G9.
const std::array<int, kGButtonCount>& GButtonIds();

// What a control of the key panel stands for.
struct KeyViewTarget {
    enum Kind { Key, GKey } kind;
    int index;  // position 0..105 for a key button, n 1..9 for Gn
    int slot;   // the KeyEntry slot it edits
};
std::optional<KeyViewTarget> KeyViewTargetOf(int controlId);

// "KEY_%03X" of the key's slot, or "FUNC_G%d".
std::string KeyButtonSkinKey(const KeyViewTarget& target);

// The slot whose 32-bit mark (entry offset 8) a button shows in colour mode:
// its position for a key button, n - 1 for Gn, so G1..G9 share the marks of the
// first nine positions.
int SelectionMarkSlot(const KeyViewTarget& target);

// The tooltip of a button whose entry is (type, value), and whether it shows the
// assigned look (type not 0). macroName looks up the master macro with an id.
struct KeyButtonLook {
    bool assigned = false;
    std::string tooltip;
};
KeyButtonLook KeyButtonTooltip(const KeyViewTarget& target, uint16_t type, uint32_t value,
                               const TextLookup& text, const MasterCopy& master);

}  // namespace qm::keys
