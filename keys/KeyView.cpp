/*
 * Resolves a control id of the keyboard picture to the entry it edits and builds what that button
 * shows. KeyViewTargetOf comes first: the skin key, the mark slot and the tooltip are all derived
 * from the target it returns, and none of them checks the target's index again. Both id tables are
 * built on first use and only read afterwards, so the results depend on the arguments and those
 * tables alone.
 */
#include "keys/KeyView.h"

#include <cstdio>

#include "keys/ConfigDocument.h"
#include "keys/KeyCatalogue.h"
#include "keys/KeyEntry.h"
#include "keys/Utf16.h"

namespace qm::keys {

// The first number of a row must equal the row's place in the array. KeyViewTargetOf hands it out
// as the target's index and KeyButtonTooltip uses that index to pick a row, so a row moved without
// renumbering would show another key's name.
const std::array<KeyButton, kKeyButtonCount>& KeyButtons() {
    static const std::array<KeyButton, kKeyButtonCount> buttons = {{
        {0, 1058, 0x01E},   {1, 1075, 0x030},   {2, 1073, 0x02E},   {3, 1060, 0x020},
        {4, 1046, 0x012},   {5, 1061, 0x021},   {6, 1062, 0x022},   {7, 1063, 0x023},
        {8, 1051, 0x017},   {9, 1064, 0x024},   {10, 1065, 0x025},  {11, 1066, 0x026},
        {12, 1077, 0x032},  {13, 1076, 0x031},  {14, 1052, 0x018},  {15, 1053, 0x019},
        {16, 1044, 0x010},  {17, 1047, 0x013},  {18, 1059, 0x01F},  {19, 1048, 0x014},
        {20, 1050, 0x016},  {21, 1074, 0x02F},  {22, 1045, 0x011},  {23, 1072, 0x02D},
        {24, 1049, 0x015},  {25, 1071, 0x02C},  {26, 1030, 0x002},  {27, 1031, 0x003},
        {28, 1032, 0x004},  {29, 1033, 0x005},  {30, 1034, 0x006},  {31, 1035, 0x007},
        {32, 1036, 0x008},  {33, 1037, 0x009},  {34, 1038, 0x00A},  {35, 1039, 0x00B},
        {36, 1070, 0x01C},  {37, 1022, 0x001},  {38, 1043, 0x00E},  {39, 1056, 0x00F},
        {40, 1090, 0x039},  {41, 1040, 0x00C},  {42, 1041, 0x00D},  {43, 1054, 0x01A},
        {44, 1055, 0x01B},  {45, 1042, 0x02B},  {46, 1067, 0x027},  {47, 1068, 0x028},
        {48, 1029, 0x029},  {49, 1078, 0x033},  {50, 1079, 0x034},  {51, 1080, 0x035},
        {52, 1010, 0x03B},  {53, 1011, 0x03C},  {54, 1012, 0x03D},  {55, 1013, 0x03E},
        {56, 1014, 0x03F},  {57, 1015, 0x040},  {58, 1023, 0x041},  {59, 1024, 0x042},
        {60, 1025, 0x043},  {61, 1026, 0x044},  {62, 1027, 0x057},  {63, 1028, 0x058},
        {64, 1091, 0x137},  {65, 1093, 0x045},  {66, 1094, 0x152},  {67, 1097, 0x153},
        {68, 1095, 0x147},  {69, 1098, 0x14F},  {70, 1096, 0x149},  {71, 1099, 0x151},
        {72, 1103, 0x148},  {73, 1101, 0x150},  {74, 1100, 0x14B},  {75, 1102, 0x14D},
        {76, 1092, 0x046},  {77, 1069, 0x03A},  {78, 1088, 0x15D},  {79, 1083, 0x01D},
        {80, 1089, 0x11D},  {81, 1082, 0x02A},  {82, 1081, 0x036},  {83, 1085, 0x038},
        {84, 1086, 0x138},  {85, 1084, 0x15B},  {86, 1087, 0x15C},  {87, 1115, 0x04F},
        {88, 1116, 0x050},  {89, 1117, 0x051},  {90, 1112, 0x04B},  {91, 1113, 0x04C},
        {92, 1114, 0x04D},  {93, 1108, 0x047},  {94, 1109, 0x048},  {95, 1110, 0x049},
        {96, 1120, 0x052},  {97, 1104, 0x145},  {98, 1118, 0x11C},  {99, 1119, 0x053},
        {100, 1105, 0x135}, {101, 1106, 0x037}, {102, 1107, 0x04A}, {103, 1111, 0x04E},
        {104, 1199, 0x056}, {105, 1200, 0x073},
    }};
    return buttons;
}

const std::array<int, kGButtonCount>& GButtonIds() {
    static const std::array<int, kGButtonCount> ids = {1000, 1001, 1002, 1003, 1004,
                                                       1140, 1141, 1142, 1143};
    return ids;
}

// Searches the nine G ids, then the 106 key ids. The G ids are not consecutive, so n comes from
// the place in the array: 1140 is found at place 5, which makes it G6 with slot kFirstGSlot + 5.
// Ids in neither table, such as kFnButtonId, give no target.
std::optional<KeyViewTarget> KeyViewTargetOf(int controlId) {
    const auto& gIds = GButtonIds();
    for (int n = 1; n <= kGButtonCount; ++n) {
        if (gIds[n - 1] == controlId) {
            return KeyViewTarget{KeyViewTarget::GKey, n, kFirstGSlot + n - 1};
        }
    }
    for (const KeyButton& b : KeyButtons()) {
        if (b.controlId == controlId) {
            // Index and slot are separate numberings: the index is the place in the picture, the
            // slot is worked out from the key code.
            return KeyViewTarget{KeyViewTarget::Key, b.position, KeyIndexFromCode(b.code)};
        }
    }
    return std::nullopt;
}

std::string KeyButtonSkinKey(const KeyViewTarget& target) {
    char key[16];
    if (target.kind == KeyViewTarget::GKey) {
        std::snprintf(key, sizeof key, "FUNC_G%d", target.index);
    } else {
        // The slot is padded to three upper-case hex digits, so slot 30 becomes "KEY_01E".
        std::snprintf(key, sizeof key, "KEY_%03X", unsigned(target.slot));
    }
    return key;
}

int SelectionMarkSlot(const KeyViewTarget& target) {
    return target.kind == KeyViewTarget::GKey ? target.index - 1 : target.index;
}

// Starts with the button's own name and, for an assigned entry, appends a prompt, the detail and a
// closing bracket. What value means depends on type: a key code, a macro id, a multimedia number
// or a function number.
KeyButtonLook KeyButtonTooltip(const KeyViewTarget& target, uint16_t type, uint32_t value,
                               const TextLookup& text, const MasterCopy& master) {
    KeyButtonLook look;
    if (target.kind == KeyViewTarget::GKey) {
        look.tooltip = "G" + std::to_string(target.index);
    } else {
        look.tooltip = KeyNameOf(KeyButtons()[target.index].code, text);
    }
    // An unassigned entry ends here with the bare name, and its value is never looked at.
    if (type == kTypeDefault) {
        return look;
    }
    look.assigned = true;
    look.tooltip += text("KEY_PROMPT_SET");
    switch (type) {
        case kTypeSingleKey:
            look.tooltip += text("KEY_PROMPT_SINGLE") + KeyNameOf(KeyCode(value), text) + ")";
            break;
        case kTypePlayMacro: {
            look.tooltip += text("KEY_PROMPT_MACRO");
            // The first macro with the id supplies the name. When none has it, the prompt is
            // closed with nothing inside.
            for (const auto& macro : master.macros) {
                if (macro.id() == value) {
                    look.tooltip += Utf16ToUtf8(macro.name());
                    break;
                }
            }
            look.tooltip += ")";
            break;
        }
        case kTypeMultimedia:
            look.tooltip += text("KEY_PROMPT_MEDIA");
            // The value indexes the table directly, so this test keeps a number beyond its end
            // from being read; the detail is then left out.
            if (value < MultimediaKeyCodes().size()) {
                look.tooltip += KeyNameOf(MultimediaKeyCodes()[value], text);
            }
            look.tooltip += ")";
            break;
        case kTypeKeyboardFunction:
            look.tooltip += text("KEY_PROMPT_FUNCTION");
            // Text keys count from 1 while values count from 0: value 0 reads "FUNC_KEY_DESC1" and
            // value 10 reads "FUNC_KEY_DESC11".
            if (value <= 10) {
                look.tooltip += text("FUNC_KEY_DESC" + std::to_string(value + 1));
            }
            look.tooltip += ")";
            break;
        // A type not listed above still counts as assigned, but gets only the KEY_PROMPT_SET text.
        default:
            break;
    }
    return look;
}

}  // namespace qm::keys
