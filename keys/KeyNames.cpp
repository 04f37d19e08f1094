/*
 * Gives each named key a fixed name that does not depend on the language file, and finds keys by
 * those names. Catalogue names are spread into a table indexed by slot, built on first use and
 * only read afterwards; G-key names stay in their own array because their slots lie past the
 * catalogue. Looking up a name undoes stableKeyName except for RightShift, which two codes share.
 * Multimedia names are the names of the keys in the multimedia table, so they need no list of
 * their own.
 */
#include "keys/KeyNames.h"

#include <algorithm>
#include <array>
#include <vector>

#include "keys/KeyCatalogue.h"

namespace qm::keys {

namespace {

struct NamedKey {
    KeyCode code;
    std::string_view name;
};

// One name per catalogue row: short, without spaces, the way the key is
// labelled on a US keyboard or in the catalogue.
// clang-format off
constexpr NamedKey kNames[] = {
    {0x01E, "A"}, {0x030, "B"}, {0x02E, "C"}, {0x020, "D"}, {0x012, "E"}, {0x021, "F"},
    {0x022, "G"}, {0x023, "H"}, {0x017, "I"}, {0x024, "J"}, {0x025, "K"}, {0x026, "L"},
    {0x032, "M"}, {0x031, "N"}, {0x018, "O"}, {0x019, "P"}, {0x010, "Q"}, {0x013, "R"},
    {0x01F, "S"}, {0x014, "T"}, {0x016, "U"}, {0x02F, "V"}, {0x011, "W"}, {0x02D, "X"},
    {0x015, "Y"}, {0x02C, "Z"},
    {0x002, "1"}, {0x003, "2"}, {0x004, "3"}, {0x005, "4"}, {0x006, "5"}, {0x007, "6"},
    {0x008, "7"}, {0x009, "8"}, {0x00A, "9"}, {0x00B, "0"},
    {0x01C, "Enter"}, {0x001, "Esc"}, {0x00E, "Backspace"}, {0x00F, "Tab"}, {0x039, "Space"},
    {0x00C, "Minus"}, {0x00D, "Equal"}, {0x01A, "LeftBracket"}, {0x01B, "RightBracket"},
    {0x02B, "Backslash"}, {0x027, "Semicolon"}, {0x028, "Quote"}, {0x029, "Grave"},
    {0x033, "Comma"}, {0x034, "Period"}, {0x035, "Slash"},
    {0x03B, "F1"}, {0x03C, "F2"}, {0x03D, "F3"}, {0x03E, "F4"}, {0x03F, "F5"}, {0x040, "F6"},
    {0x041, "F7"}, {0x042, "F8"}, {0x043, "F9"}, {0x044, "F10"}, {0x057, "F11"}, {0x058, "F12"},
    {0x137, "PrintScreen"}, {0x045, "Pause"}, {0x146, "Break"}, {0x152, "Insert"},
    {0x153, "Delete"}, {0x147, "Home"}, {0x14F, "End"}, {0x149, "PageUp"}, {0x151, "PageDown"},
    {0x148, "Up"}, {0x150, "Down"}, {0x14B, "Left"}, {0x14D, "Right"},
    {0x046, "ScrollLock"}, {0x03A, "CapsLock"}, {0x145, "NumLock"},
    {0x135, "NumSlash"}, {0x037, "NumStar"}, {0x04A, "NumMinus"}, {0x04E, "NumPlus"},
    {0x11C, "NumEnter"}, {0x04F, "Num1"}, {0x050, "Num2"}, {0x051, "Num3"}, {0x04B, "Num4"},
    {0x04C, "Num5"}, {0x04D, "Num6"}, {0x047, "Num7"}, {0x048, "Num8"}, {0x049, "Num9"},
    {0x052, "Num0"}, {0x053, "NumPeriod"},
    {0x056, "K45"}, {0x15D, "App"},
    {0x01D, "LeftCtrl"}, {0x02A, "LeftShift"}, {0x038, "LeftAlt"}, {0x15B, "LeftWin"},
    {0x11D, "RightCtrl"}, {0x036, "RightShift"}, {0x136, "RightShift"}, {0x138, "RightAlt"},
    {0x15C, "RightWin"},
    {0x171, "MouseLeft"}, {0x172, "MouseRight"}, {0x173, "MouseMiddle"}, {0x161, "WheelUp"},
    {0x162, "WheelDown"},
    {0x15E, "Power"}, {0x15F, "Sleep"}, {0x163, "Wake"}, {0x170, "DoubleClick"},
    {0x16E, "PanLeft"}, {0x16F, "PanRight"}, {0x174, "ZoomOut"}, {0x175, "ZoomIn"},
    {0x176, "Copy"}, {0x177, "Cut"}, {0x178, "Paste"}, {0x179, "Minimize"},
    {0x17A, "Maximize"}, {0x17B, "Word"}, {0x17C, "Excel"}, {0x17D, "PowerPoint"},
    {0x17E, "Calendar"}, {0x054, "SysReq"}, {0x07D, "K14"}, {0x073, "K56"}, {0x07E, "K107"},
    {0x07B, "NChg"}, {0x079, "Chg"}, {0x070, "Roma"}, {0x071, "KL"}, {0x072, "KR"},
    {0x16B, "MyPC"}, {0x121, "Calculator"}, {0x16C, "Mail"}, {0x16D, "MediaPlayer"},
    {0x122, "PlayPause"}, {0x124, "StopPlay"}, {0x110, "PrevTrack"}, {0x119, "NextTrack"},
    {0x130, "VolumeUp"}, {0x12E, "VolumeDown"}, {0x120, "Mute"}, {0x132, "WWWHome"},
    {0x167, "WWWRefresh"}, {0x168, "WWWStop"}, {0x16A, "WWWBack"}, {0x169, "WWWForward"},
    {0x166, "WWWFavorites"}, {0x165, "WWWSearch"}, {0x064, "F13"},
};
// Indexed by code minus kFirstGKey, so the order must follow the G-key codes.
constexpr std::string_view kGNames[kGKeyCount] = {
    "G1", "G2", "G3", "G4", "G5", "G6", "G7", "G8", "G9",
    "G10", "G11", "G12", "G13", "G14", "G15", "G16", "G17", "G18",
};
// clang-format on

struct Tables {
    // The views point at string literals, so names handed out stay valid for the life of the
    // program. Slots without a name hold an empty view.
    std::array<std::string_view, kCatalogueSlots> bySlot{};
    std::vector<std::string_view> all;  // distinct names, slot order, then G keys
    Tables() {
        for (const NamedKey& k : kNames) {
            // Code 0x11C, for example, lands in slot 0x9C.
            bySlot[keyIndexFromCode(k.code)] = k.name;
        }
        for (int slot = 0; slot < kCatalogueSlots; ++slot) {
            if (!bySlot[slot].empty() &&
                std::find(all.begin(), all.end(), bySlot[slot]) == all.end()) {
                // RightShift sits in slots 0x36 and 0xB6; the second is skipped here, so the list
                // offers it once.
                all.push_back(bySlot[slot]);
            }
        }
        for (std::string_view g : kGNames) {
            all.push_back(g);
        }
    }
};

const Tables& tables() {
    // A function-local static is built once, on the first call, even when several threads arrive
    // together.
    static const Tables t;
    return t;
}

}  // namespace

std::string_view stableKeyName(KeyCode code) {
    // G keys are answered first because their slots, 256 and up, would run past the end of bySlot.
    if (code >= kFirstGKey && code < kFirstGKey + kGKeyCount) {
        return kGNames[code - kFirstGKey];
    }
    if (code == kNoKey || code >= kFirstGKey) {
        return {};
    }
    const KeyIndex slot = keyIndexFromCode(code);
    // A code folds onto a slot; only the slot's own code carries its name.
    if (keyCodeFromIndex(slot) != code) {
        // Code 0x181 wraps onto slot 0x01, which belongs to 0x001 (Esc), and code 0x09C shares
        // slot 0x9C with 0x11C (NumEnter). Without this check both would borrow those names.
        return {};
    }
    return tables().bySlot[slot];
}

// Matching is exact and case-sensitive. RightShift gives 0x036, since slot 0x36 comes before 0xB6.
std::optional<KeyCode> keyCodeFromStableName(std::string_view name) {
    for (int n = 0; n < kGKeyCount; ++n) {
        if (kGNames[n] == name) {
            return gKeyCode(n + 1);
        }
    }
    // The lowest slot wins, as every catalogue lookup does.
    const auto& bySlot = tables().bySlot;
    for (int slot = 0; slot < kCatalogueSlots; ++slot) {
        // Unnamed slots hold empty views, so without the empty check an empty name would match
        // slot 0 and return kNoKey as if it had been found.
        if (!name.empty() && bySlot[slot] == name) {
            return keyCodeFromIndex(slot);
        }
    }
    return std::nullopt;
}

std::span<const std::string_view> stableKeyNames() {
    // The span refers to the static table's vector, which does not change after construction, so
    // callers may keep it.
    return tables().all;
}

std::string_view multimediaName(int number) {
    if (number < 0 || number >= kMultimediaCount) {
        return {};
    }
    // The range check above protects this index into the 18-entry table.
    return stableKeyName(multimediaKeyCodes()[number]);
}

std::optional<int> multimediaNumberFromName(std::string_view name) {
    for (int n = 0; n < kMultimediaCount; ++n) {
        // Goes through multimediaName so that both directions agree; the lowest number wins if two
        // rows share a name.
        if (multimediaName(n) == name) {
            return n;
        }
    }
    return std::nullopt;
}

}  // namespace qm::keys
