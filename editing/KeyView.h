// The keyboard picture of the main window as buttons (the table in
// keys/KeyButtonTable.h). This is the model behind them: which entry each button
// edits, its assigned look, its tooltip and its colour-mode selection mark.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "keys/KeyButtonTable.h"
#include "keys/KeyCode.h"
#include "platform/TextLookup.h"

namespace qm::config {
struct MasterCopy;
}

namespace qm::editing {

inline constexpr int kMacroEditButtonId = 1007;

// What a control of the key panel stands for.
struct KeyViewTarget {
    enum Kind { Key, GKey } kind;
    int index;  // position 0..105 for a key button, n 1..9 for Gn
    int slot;   // the KeyEntry slot it edits
};
std::optional<KeyViewTarget> keyViewTargetOf(int controlId);

// "KEY_%03X" of the key's slot, or "FUNC_G%d".
std::string keyButtonSkinKey(const KeyViewTarget& target);

// The slot whose 32-bit mark (entry offset 8) a button shows in colour mode:
// its position for a key button, n - 1 for Gn, so G1..G9 share the marks of the
// first nine positions.
int selectionMarkSlot(const KeyViewTarget& target);

// The name of the key a button edits ("F1", "G2"), as its tooltip starts.
std::string keyButtonName(const KeyViewTarget& target, const platform::TextLookup& text);

// The key dialog's title for the key it edits: "KEY_SETTING_TITLE" filled in
// with the key's name, so the user sees which key the open dialog changes.
std::string keyDialogTitle(const KeyViewTarget& target, const platform::TextLookup& text);

// The tooltip of a button whose entry is (type, value), whether it shows the
// assigned look (type not 0), and the short note its cap shows under the
// legend when the key is remapped ("Mute", "Macro: Greeting", "Disabled"),
// so the assignment is visible without hovering. The macro's name comes from
// the master macro with the entry's id.
struct KeyButtonLook {
    bool assigned = false;
    std::string tooltip;
    std::string capNote;
};
KeyButtonLook keyButtonTooltip(const KeyViewTarget& target, uint16_t type, uint32_t value,
                               const platform::TextLookup& text, const config::MasterCopy& master);

}  // namespace qm::editing
