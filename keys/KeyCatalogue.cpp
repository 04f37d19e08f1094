/*
 * Translates between the ways a key is named: KeyCode, list code, Windows virtual key, device key
 * pair, consumer usage and display name. The rows of one hand-written table are spread at compile
 * time over 256 slots addressed by KeyIndex, and a reverse table from virtual key to slot is
 * derived from the result. Lookups by KeyCode or virtual key index these tables directly, while
 * lookups by list code or device code scan the slots upward and take the first match. The tables
 * are constant, so the functions share no changing state and need no call order.
 */
#include "keys/KeyCatalogue.h"

#include <algorithm>

#include "platform/TextFormat.h"

namespace qm::keys {

namespace {

// One row per catalogue key. Ordinary keys: the KeyCode is the Windows scan code
// (extended keys + 0x100), Vk the Windows virtual-key code, the device code the
// key's HID Keyboard/Keypad usage. Special rows follow from list code 0x6B up.
struct Row {
    KeyCode code;
    // Not unique: 0x036 and 0x136 share 0x0067.
    uint16_t listCode;
    uint8_t vk;
    // Differs from vk on the number pad's digits and decimal key, which Windows reports under
    // other codes with Num Lock off: pad 1 is 0x61 or 0x23.
    uint8_t vkAlternate;
    // Zero where the key has no device code. Not unique: 0x045 and 0x146 are both 0x48.
    uint8_t deviceKeyCode;
    std::string_view nameKey;
};

// clang-format off
constexpr Row kRows[] = {
    // code   list    vk    vkAlt dev   name key
    {0x01E, 0x0000, 0x41, 0x41, 0x04, "IDS_KEYBOARD_A"},
    {0x030, 0x0001, 0x42, 0x42, 0x05, "IDS_KEYBOARD_B"},
    {0x02E, 0x0002, 0x43, 0x43, 0x06, "IDS_KEYBOARD_C"},
    {0x020, 0x0003, 0x44, 0x44, 0x07, "IDS_KEYBOARD_D"},
    {0x012, 0x0004, 0x45, 0x45, 0x08, "IDS_KEYBOARD_E"},
    {0x021, 0x0005, 0x46, 0x46, 0x09, "IDS_KEYBOARD_F"},
    {0x022, 0x0006, 0x47, 0x47, 0x0A, "IDS_KEYBOARD_G"},
    {0x023, 0x0007, 0x48, 0x48, 0x0B, "IDS_KEYBOARD_H"},
    {0x017, 0x0008, 0x49, 0x49, 0x0C, "IDS_KEYBOARD_I"},
    {0x024, 0x0009, 0x4A, 0x4A, 0x0D, "IDS_KEYBOARD_J"},
    {0x025, 0x000A, 0x4B, 0x4B, 0x0E, "IDS_KEYBOARD_K"},
    {0x026, 0x000B, 0x4C, 0x4C, 0x0F, "IDS_KEYBOARD_L"},
    {0x032, 0x000C, 0x4D, 0x4D, 0x10, "IDS_KEYBOARD_M"},
    {0x031, 0x000D, 0x4E, 0x4E, 0x11, "IDS_KEYBOARD_N"},
    {0x018, 0x000E, 0x4F, 0x4F, 0x12, "IDS_KEYBOARD_O"},
    {0x019, 0x000F, 0x50, 0x50, 0x13, "IDS_KEYBOARD_P"},
    {0x010, 0x0010, 0x51, 0x51, 0x14, "IDS_KEYBOARD_Q"},
    {0x013, 0x0011, 0x52, 0x52, 0x15, "IDS_KEYBOARD_R"},
    {0x01F, 0x0012, 0x53, 0x53, 0x16, "IDS_KEYBOARD_S"},
    {0x014, 0x0013, 0x54, 0x54, 0x17, "IDS_KEYBOARD_T"},
    {0x016, 0x0014, 0x55, 0x55, 0x18, "IDS_KEYBOARD_U"},
    {0x02F, 0x0015, 0x56, 0x56, 0x19, "IDS_KEYBOARD_V"},
    {0x011, 0x0016, 0x57, 0x57, 0x1A, "IDS_KEYBOARD_W"},
    {0x02D, 0x0017, 0x58, 0x58, 0x1B, "IDS_KEYBOARD_X"},
    {0x015, 0x0018, 0x59, 0x59, 0x1C, "IDS_KEYBOARD_Y"},
    {0x02C, 0x0019, 0x5A, 0x5A, 0x1D, "IDS_KEYBOARD_Z"},
    {0x002, 0x001A, 0x31, 0x31, 0x1E, "IDS_KEYBOARD_1"},
    {0x003, 0x001B, 0x32, 0x32, 0x1F, "IDS_KEYBOARD_2"},
    {0x004, 0x001C, 0x33, 0x33, 0x20, "IDS_KEYBOARD_3"},
    {0x005, 0x001D, 0x34, 0x34, 0x21, "IDS_KEYBOARD_4"},
    {0x006, 0x001E, 0x35, 0x35, 0x22, "IDS_KEYBOARD_5"},
    {0x007, 0x001F, 0x36, 0x36, 0x23, "IDS_KEYBOARD_6"},
    {0x008, 0x0020, 0x37, 0x37, 0x24, "IDS_KEYBOARD_7"},
    {0x009, 0x0021, 0x38, 0x38, 0x25, "IDS_KEYBOARD_8"},
    {0x00A, 0x0022, 0x39, 0x39, 0x26, "IDS_KEYBOARD_9"},
    {0x00B, 0x0023, 0x30, 0x30, 0x27, "IDS_KEYBOARD_0"},
    {0x01C, 0x0024, 0x0D, 0x0D, 0x28, "IDS_KEYBOARD_ENTER"},
    {0x001, 0x0025, 0x1B, 0x1B, 0x29, "IDS_KEYBOARD_ESC"},
    {0x00E, 0x0026, 0x08, 0x08, 0x2A, "IDS_KEYBOARD_BS"},
    {0x00F, 0x0027, 0x09, 0x09, 0x2B, "IDS_KEYBOARD_TAB"},
    {0x039, 0x0028, 0x20, 0x20, 0x2C, "IDS_KEYBOARD_SPACE"},
    {0x00C, 0x0029, 0xBD, 0xBD, 0x2D, "IDS_KEYBOARD_MINUS"},
    {0x00D, 0x002A, 0xBB, 0xBB, 0x2E, "IDS_KEYBOARD_EQU"},
    {0x01A, 0x002B, 0xDB, 0xDB, 0x2F, "IDS_KEYBOARD_SB1"},
    {0x01B, 0x002C, 0xDD, 0xDD, 0x30, "IDS_KEYBOARD_SB2"},
    {0x02B, 0x002D, 0xDC, 0xDC, 0x31, "IDS_KEYBOARD_AV"},
    {0x027, 0x002E, 0xBA, 0xBA, 0x33, "IDS_KEYBOARD_SEM"},
    {0x028, 0x002F, 0xDE, 0xDE, 0x34, "IDS_KEYBOARD_QUOT"},
    {0x029, 0x0030, 0xC0, 0xC0, 0x35, "IDS_KEYBOARD_AID1"},
    {0x033, 0x0031, 0xBC, 0xBC, 0x36, "IDS_KEYBOARD_COMMA"},
    {0x034, 0x0032, 0xBE, 0xBE, 0x37, "IDS_KEYBOARD_PER"},
    {0x035, 0x0033, 0xBF, 0xBF, 0x38, "IDS_KEYBOARD_VIR"},
    {0x03B, 0x0034, 0x70, 0x70, 0x3A, "IDS_KEYBOARD_F1"},
    {0x03C, 0x0035, 0x71, 0x71, 0x3B, "IDS_KEYBOARD_F2"},
    {0x03D, 0x0036, 0x72, 0x72, 0x3C, "IDS_KEYBOARD_F3"},
    {0x03E, 0x0037, 0x73, 0x73, 0x3D, "IDS_KEYBOARD_F4"},
    {0x03F, 0x0038, 0x74, 0x74, 0x3E, "IDS_KEYBOARD_F5"},
    {0x040, 0x0039, 0x75, 0x75, 0x3F, "IDS_KEYBOARD_F6"},
    {0x041, 0x003A, 0x76, 0x76, 0x40, "IDS_KEYBOARD_F7"},
    {0x042, 0x003B, 0x77, 0x77, 0x41, "IDS_KEYBOARD_F8"},
    {0x043, 0x003C, 0x78, 0x78, 0x42, "IDS_KEYBOARD_F9"},
    {0x044, 0x003D, 0x79, 0x79, 0x43, "IDS_KEYBOARD_F10"},
    {0x057, 0x003E, 0x7A, 0x7A, 0x44, "IDS_KEYBOARD_F11"},
    {0x058, 0x003F, 0x7B, 0x7B, 0x45, "IDS_KEYBOARD_F12"},
    {0x137, 0x0040, 0x2C, 0x2C, 0x46, "IDS_KEYBOARD_PRINT"},
    {0x045, 0x0041, 0x13, 0x13, 0x48, "IDS_KEYBOARD_PAUSE"},
    {0x146, 0x0042, 0x03, 0x03, 0x48, "IDS_KEYBOARD_BREAK"},
    {0x152, 0x0043, 0x2D, 0x2D, 0x49, "IDS_KEYBOARD_INSERT"},
    {0x153, 0x0044, 0x2E, 0x2E, 0x4C, "IDS_KEYBOARD_DELETE"},
    {0x147, 0x0045, 0x24, 0x24, 0x4A, "IDS_KEYBOARD_HOME"},
    {0x14F, 0x0046, 0x23, 0x23, 0x4D, "IDS_KEYBOARD_END"},
    {0x149, 0x0047, 0x21, 0x21, 0x4B, "IDS_KEYBOARD_PAGE_UP"},
    {0x151, 0x0048, 0x22, 0x22, 0x4E, "IDS_KEYBOARD_PAGE_DOWN"},
    {0x148, 0x0049, 0x26, 0x26, 0x52, "IDS_KEYBOARD_UP"},
    {0x150, 0x004A, 0x28, 0x28, 0x51, "IDS_KEYBOARD_DOWN"},
    {0x14B, 0x004B, 0x25, 0x25, 0x50, "IDS_KEYBOARD_LEFT"},
    {0x14D, 0x004C, 0x27, 0x27, 0x4F, "IDS_KEYBOARD_RIGHT"},
    {0x046, 0x004D, 0x91, 0x91, 0x47, "IDS_KEYBOARD_SCROLL"},
    {0x03A, 0x004E, 0x14, 0x14, 0x39, "IDS_KEYBOARD_CAPS"},
    {0x145, 0x004F, 0x90, 0x90, 0x53, "IDS_KEYBOARD_NUM"},
    {0x135, 0x0050, 0x6F, 0x6F, 0x54, "IDS_KEYBOARD_S_VIR"},
    {0x037, 0x0051, 0x6A, 0x6A, 0x55, "IDS_KEYBOARD_S_AST"},
    {0x04A, 0x0052, 0x6D, 0x6D, 0x56, "IDS_KEYBOARD_S_MINUS"},
    {0x04E, 0x0053, 0x6B, 0x6B, 0x57, "IDS_KEYBOARD_S_PLUS"},
    {0x11C, 0x0054, 0x0D, 0x0D, 0x58, "IDS_KEYBOARD_S_ENTER"},
    {0x04F, 0x0055, 0x61, 0x23, 0x59, "IDS_KEYBOARD_S_1"},
    {0x050, 0x0056, 0x62, 0x28, 0x5A, "IDS_KEYBOARD_S_2"},
    {0x051, 0x0057, 0x63, 0x22, 0x5B, "IDS_KEYBOARD_S_3"},
    {0x04B, 0x0058, 0x64, 0x25, 0x5C, "IDS_KEYBOARD_S_4"},
    {0x04C, 0x0059, 0x65, 0x0C, 0x5D, "IDS_KEYBOARD_S_5"},
    {0x04D, 0x005A, 0x66, 0x27, 0x5E, "IDS_KEYBOARD_S_6"},
    {0x047, 0x005B, 0x67, 0x24, 0x5F, "IDS_KEYBOARD_S_7"},
    {0x048, 0x005C, 0x68, 0x26, 0x60, "IDS_KEYBOARD_S_8"},
    {0x049, 0x005D, 0x69, 0x21, 0x61, "IDS_KEYBOARD_S_9"},
    {0x052, 0x005E, 0x60, 0x2D, 0x62, "IDS_KEYBOARD_S_0"},
    {0x053, 0x005F, 0x6E, 0x2E, 0x63, "IDS_KEYBOARD_S_DEL"},
    {0x056, 0x0060, 0xE2, 0xE2, 0x64, "IDS_KEYBOARD_K45"},
    {0x15D, 0x0061, 0x5D, 0x5D, 0x65, "IDS_KEYBOARD_APP"},
    {0x01D, 0x0062, 0xA2, 0xA2, 0xE0, "IDS_KEYBOARD_LCTRL"},
    {0x02A, 0x0063, 0xA0, 0xA0, 0xE1, "IDS_KEYBOARD_LSHIFT"},
    {0x038, 0x0064, 0xA4, 0xA4, 0xE2, "IDS_KEYBOARD_LALT"},
    {0x15B, 0x0065, 0x5B, 0x5B, 0xE3, "IDS_KEYBOARD_LWIN"},
    {0x11D, 0x0066, 0xA3, 0xA3, 0xE4, "IDS_KEYBOARD_RCTRL"},
    {0x036, 0x0067, 0xA1, 0xA1, 0xE5, "IDS_KEYBOARD_RSHIFT"},
    {0x136, 0x0067, 0xA1, 0xA1, 0xE5, "IDS_KEYBOARD_RSHIFT"},
    {0x138, 0x0068, 0xA5, 0xA5, 0xE6, "IDS_KEYBOARD_RALT"},
    {0x15C, 0x0069, 0x5C, 0x5C, 0xE7, "IDS_KEYBOARD_RWIN"},
    // Mouse buttons and wheel.
    {0x171, 0x006B, 0x01, 0x01, 0xF1, "IDS_KEYBOARD_MOU_LEFT"},
    {0x172, 0x006C, 0x02, 0x02, 0xF2, "IDS_KEYBOARD_MOU_RIGHT"},
    {0x173, 0x006D, 0x04, 0x04, 0xF3, "IDS_KEYBOARD_MOU_MIDDLE"},
    {0x161, 0x006E, 0xD1, 0xD1, 0xF4, "IDS_KEYBOARD_ROLL_UP"},
    {0x162, 0x006F, 0xD2, 0xD2, 0xF5, "IDS_KEYBOARD_ROLL_DOWN"},
    // Special rows, never in the plain key lists.
    {0x15E, 0x8001, 0xFF, 0xFF, 0x81, "IDS_KEYBOARD_POWER"},
    {0x15F, 0x8002, 0x5F, 0x5F, 0x82, "IDS_KEYBOARD_SLEEP"},
    {0x163, 0x8003, 0xFF, 0xFF, 0x83, "IDS_KEYBOARD_WAKE"},
    {0x170, 0x8004, 0x8A, 0x8A, 0x00, "IDS_KEYBOARD_MOU_DBCLICK"},
    {0x16E, 0x8005, 0x88, 0x88, 0x00, "IDS_KEYBOARD_MOU_PANLEFT"},
    {0x16F, 0x8006, 0x89, 0x89, 0x00, "IDS_KEYBOARD_MOU_PANRIGHT"},
    {0x174, 0x8007, 0x8B, 0x8B, 0xD2, "IDS_KEYBOARD_FUNC_ZOOMOUT"},
    {0x175, 0x8008, 0x8C, 0x8C, 0xD3, "IDS_KEYBOARD_FUNC_ZOOMIN"},
    {0x176, 0x8009, 0x97, 0x97, 0x00, "IDS_KEYBOARD_FUNC_COPY"},
    {0x177, 0x800A, 0x98, 0x98, 0x00, "IDS_KEYBOARD_FUNC_CUT"},
    {0x178, 0x800B, 0x99, 0x99, 0x00, "IDS_KEYBOARD_FUNC_PASTE"},
    {0x179, 0x800C, 0x9A, 0x9A, 0x00, "IDS_KEYBOARD_FUNC_MINI"},
    {0x17A, 0x800D, 0x9B, 0x9B, 0x00, "IDS_KEYBOARD_FUNC_MAXI"},
    {0x17B, 0x800E, 0x9C, 0x9C, 0xD4, "IDS_KEYBOARD_FUNC_WORD"},
    {0x17C, 0x800F, 0x9D, 0x9D, 0xD5, "IDS_KEYBOARD_FUNC_EXCEL"},
    {0x17D, 0x8010, 0x9E, 0x9E, 0x00, "IDS_KEYBOARD_FUNC_POWERPOINT"},
    {0x17E, 0x8011, 0x9F, 0x9F, 0x00, "IDS_KEYBOARD_FUNC_CALENDAR"},
    {0x054, 0x8012, 0x2C, 0x2C, 0x00, "IDS_KEYBOARD_SYSREQ"},
    {0x07D, 0x8013, 0xFF, 0xFF, 0x89, "IDS_KEYBOARD_K14"},
    {0x073, 0x8014, 0xC1, 0xC1, 0x87, "IDS_KEYBOARD_K56"},
    {0x07E, 0x8015, 0xC2, 0xC2, 0x85, "IDS_KEYBOARD_K107"},
    {0x07B, 0x8016, 0xEB, 0xEB, 0x8B, "IDS_KEYBOARD_N_CHG"},
    {0x079, 0x8017, 0xFF, 0xFF, 0x8A, "IDS_KEYBOARD_CHG"},
    {0x070, 0x8018, 0xFF, 0xFF, 0x88, "IDS_KEYBOARD_ROMA"},
    {0x071, 0x8019, 0xE9, 0xE9, 0x91, "IDS_KEYBOARD_KL"},
    {0x072, 0x801A, 0xFF, 0xFF, 0x90, "IDS_KEYBOARD_KR"},
    {0x16B, 0x801B, 0xB6, 0xB6, 0xC5, "MEDIA_MY_PC_16"},
    {0x121, 0x801C, 0xB7, 0xB7, 0xC4, "MEDIA_CALC_17"},
    {0x16C, 0x801D, 0xB4, 0xB4, 0xC3, "MEDIA_MAIL_18"},
    {0x16D, 0x801E, 0xB5, 0xB5, 0xC2, "MEDIA_PALYER_1"},
    {0x122, 0x801F, 0xB3, 0xB3, 0xCE, "MEDIA_PALY_PAUSE_2"},
    {0x124, 0x8020, 0xB2, 0xB2, 0xCF, "MEDIA_STOP_PALY_3"},
    {0x110, 0x8021, 0xB1, 0xB1, 0xD0, "MEDIA_PREV_TRACK_4"},
    {0x119, 0x8022, 0xB0, 0xB0, 0xD1, "MEDIA_Next_TRACK_5"},
    {0x130, 0x8023, 0xAF, 0xAF, 0xC0, "MEDIA_V_ADD_7"},
    {0x12E, 0x8024, 0xAE, 0xAE, 0xC1, "MEDIA_V_LOW_6"},
    {0x120, 0x8025, 0xAD, 0xAD, 0xCD, "MEDIA_MUTE_8"},
    {0x132, 0x8026, 0xAC, 0xAC, 0xC7, "MEDIA_WWW_HOME_9"},
    {0x167, 0x8027, 0xA8, 0xA8, 0xCB, "MEDIA_WWW_REFRESH_10"},
    {0x168, 0x8028, 0xA9, 0xA9, 0xCA, "MEDIA_WWW_STOP_11"},
    {0x16A, 0x8029, 0xA6, 0xA6, 0xC8, "MEDIA_WWW_BACK_12"},
    {0x169, 0x802A, 0xA7, 0xA7, 0xC9, "MEDIA_WWW_FORWARD_13"},
    {0x166, 0x802B, 0xAB, 0xAB, 0xCC, "MEDIA_WWW_FAVORITE_14"},
    {0x165, 0x802C, 0xAA, 0xAA, 0xC6, "MEDIA_WWW_SEARCH_15"},
    {0x064, 0x802D, 0x7C, 0x7C, 0x00, ""},  // F13: a row without a name
};
// clang-format on

constexpr std::array<KeyRecord, 256> buildCatalogue() {
    // Slots that no row claims keep the defaults of KeyRecord and count as empty.
    std::array<KeyRecord, 256> table{};
    for (const Row& r : kRows) {
        // The slot comes from the code, so the order of kRows does not matter. The code itself is
        // not stored; lookups get it back from the slot with keyCodeFromIndex.
        table[keyIndexFromCode(r.code)] = {r.listCode, r.vk, r.vkAlternate, r.deviceKeyCode,
                                           r.nameKey};
    }
    return table;
}

// Compares slots, not codes: two different codes that fell on one slot would make buildCatalogue
// overwrite the earlier row without notice.
constexpr bool rowsHaveDistinctSlots() {
    for (size_t i = 0; i < std::size(kRows); ++i) {
        for (size_t j = i + 1; j < std::size(kRows); ++j) {
            if (keyIndexFromCode(kRows[i].code) == keyIndexFromCode(kRows[j].code)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(rowsHaveDistinctSlots());
// 256 - 99 = 157 rows; adding or removing a row means changing the 99.
static_assert(std::size(kRows) == 256 - 99, "99 of the 256 rows are empty");

constexpr std::array<KeyRecord, 256> kCatalogue = buildCatalogue();

// Virtual-key codes whose slot is not simply the catalogue row with that Vk.
// Mouse buttons, Windows' unassigned codes (the mouse-extra and function rows'
// 0x88..0x8C and 0x97..0x9F) and the reserved 0xD1/0xD2 of the wheel rows report
// no key and stay 0.
constexpr bool vkWithoutKey(uint8_t vk) {
    // 0xFF stands in six rows, so it cannot name one key.
    return vk == 0x01 || vk == 0x02 || vk == 0x04 || vk == 0xFF || (vk >= 0x88 && vk <= 0x8F) ||
           (vk >= 0x97 && vk <= 0x9F) || vk == 0xD1 || vk == 0xD2;
}

// Inverts the catalogue. The assignments after the loop have to stay after it, since they replace
// what the loop stored or fill codes that no row has as its vk.
constexpr std::array<uint8_t, 256> buildVkIndexTable() {
    std::array<uint8_t, 256> table{};
    // Lowest slot first: Enter (0x0D) is the main Enter, not the pad's; VK_RSHIFT
    // is 0x036, not the second code 0x136.
    for (int slot = 255; slot >= 0; --slot) {
        const KeyRecord& r = kCatalogue[slot];
        // Only vk is entered, not vkAlternate: 0x23 leads to End (0x14F), and keyCodeFromKeyEvent
        // recognises pad 1 by its row.
        if (r.listCode != kEmptyListCode && !vkWithoutKey(r.vk)) {
            table[r.vk] = static_cast<uint8_t>(slot);
        }
    }
    // The rows list only the sided codes 0xA0 to 0xA5, so without these three entries the generic
    // codes would give no key.
    table[0x10] = 0x2A;  // generic Shift, Control, Menu: the left keys
    table[0x11] = 0x1D;
    table[0x12] = 0x38;
    // VK_SNAPSHOT is the Print Screen key; Sys Req (Alt+Print) reports its own scan code.
    table[0x2C] = keyIndexFromCode(0x137);
    // VK_CLEAR only comes from Num 5 with Num Lock off.
    table[0x0C] = 0x4C;
    return table;
}

constexpr std::array<uint8_t, 256> kVkIndexTable = buildVkIndexTable();

// The position matters: entry n belongs to device code 0xC0 + n in the catalogue. Usage 0x183 is
// entry 2, so 0xC2, which is the row of 0x16D. The 14 entries not listed are zero.
constexpr std::array<uint16_t, 32> kConsumerSlots = {
    0x0E9, 0x0EA, 0x183, 0x18A, 0x192, 0x194, 0x221, 0x223, 0x224,
    0x225, 0x226, 0x227, 0x22A, 0x0E2, 0x0CD, 0x0B7, 0x0B6, 0x0B5,
};
// Keeps the search off the zero tail: usage 0 would otherwise match entry 18 and become 0xD2, the
// device code of 0x174.
constexpr int kConsumerSlotsUsed = 18;

// The index is the multimedia number, and kMultimediaKeys has to keep the same order: number 5 is
// usage 0x0EA here and KeyCode 0x12E there.
constexpr std::array<uint16_t, kMultimediaCount> kMultimedia = {
    0x183, 0x0CD, 0x0B7, 0x0B6, 0x0B5, 0x0EA, 0x0E9, 0x0E2, 0x223,
    0x227, 0x226, 0x224, 0x225, 0x22A, 0x221, 0x194, 0x192, 0x18A,
};
constexpr std::array<KeyCode, kMultimediaCount> kMultimediaKeys = {
    0x16D, 0x122, 0x124, 0x110, 0x119, 0x12E, 0x130, 0x120, 0x132,
    0x167, 0x168, 0x16A, 0x169, 0x166, 0x165, 0x16B, 0x121, 0x16C,
};
// The same 18 keys as kMultimediaKeys in another order, so an index into one does not fit the
// other: entry 0 is 0x120 here and 0x16D there.
constexpr std::array<KeyCode, 18> kMediaKeys = {
    0x120, 0x130, 0x12E, 0x124, 0x122, 0x119, 0x110, 0x16D, 0x132,
    0x167, 0x168, 0x16A, 0x169, 0x166, 0x165, 0x16B, 0x121, 0x16C,
};
// For Print Screen (0x137), Windows sends a key-up message but no key-down, so code that waits for
// the press would miss it.
constexpr std::array<KeyCode, 4> kReleaseOnly = {0x054, 0x071, 0x072, 0x137};

// Has static lifetime, so keyRecordOf can return a reference to it.
constexpr KeyRecord kEmptyRecord{};

constexpr bool contains(const auto& list, KeyCode code) {
    return std::find(list.begin(), list.end(), code) != list.end();
}

}  // namespace

// Like the accessors below, returns a reference to constant data that lives as long as the
// program, so callers may keep it.
const std::array<KeyRecord, 256>& keyCatalogue() {
    return kCatalogue;
}
const std::array<uint8_t, 256>& vkIndexTable() {
    return kVkIndexTable;
}
const std::array<uint16_t, 32>& consumerSlotTable() {
    return kConsumerSlots;
}
const std::array<uint16_t, kMultimediaCount>& multimediaTable() {
    return kMultimedia;
}
const std::array<KeyCode, kMultimediaCount>& multimediaKeyCodes() {
    return kMultimediaKeys;
}
const std::array<KeyCode, 18>& mediaKeyCodes() {
    return kMediaKeys;
}
const std::array<KeyCode, 4>& releaseOnlyKeys() {
    return kReleaseOnly;
}

// The result also indexes multimediaKeyCodes(): usage 0x0E2 gives 7, where that list holds 0x120.
// An unknown usage gives -1, so test before indexing.
int multimediaNumberOfUsage(uint16_t usage) {
    for (int i = 0; i < kMultimediaCount; ++i) {
        if (kMultimedia[i] == usage) {
            return i;
        }
    }
    return -1;
}

// A code whose slot is unused or out of range gives an empty record rather than an error, so
// callers test the field they need.
const KeyRecord& keyRecordOf(KeyCode code) {
    KeyIndex slot = keyIndexFromCode(code);
    return slot < kCatalogueSlots ? kCatalogue[slot] : kEmptyRecord;
}

uint16_t listCodeFromKeyCode(KeyCode code) {
    return keyRecordOf(code).listCode;
}

KeyCode keyCodeFromListCode(uint16_t listCode) {
    // Without this test the value would match the first empty slot.
    if (listCode == kEmptyListCode) {
        return kNoKey;
    }
    for (KeyIndex slot = 0; slot < kCatalogueSlots; ++slot) {
        // 0x0067 sits in two slots; the lower one wins and gives 0x036.
        if (kCatalogue[slot].listCode == listCode) {
            return keyCodeFromIndex(slot);
        }
    }
    return kNoKey;
}

// Chooses the kind from the range of the device code. Media keys fall through to the keyboard
// kind, not the consumer kind: 0x130 gives {kPairKeyboard, 0xC0}, which keyCodeFromDevicePair
// turns back into 0x130.
DeviceKeyPair devicePairFromKeyCode(KeyCode code) {
    uint8_t d = keyRecordOf(code).deviceKeyCode;
    if (d == 0x00 || d == 0xFF) {
        return {kPairNone, 0};
    }
    if (d >= 0x81 && d <= 0x83) {
        return {kPairSystem, d};
    }
    if (d >= 0xF1 && d <= 0xF8) {
        return {kPairMouse, d};
    }
    return {kPairKeyboard, d};
}

// Works in two steps: reduces the pair to one device code, then finds the first slot that holds
// it. It is not a full inverse of devicePairFromKeyCode: a pair of mouse kind reaches the default
// case and gives no key.
KeyCode keyCodeFromDevicePair(DeviceKeyPair pair) {
    // Zero stands for no key and stays in place when a value is rejected or not found.
    unsigned device = 0;
    switch (pair.kind) {
        case kPairKeyboard:
            // The system (0x81..0x83) and mouse (0xF1..0xF8) device codes and the
            // 0xFF "none" mark are no keyboard usages: such a pair names no key
            // rather than Power or a mouse button.
            if (pair.value != 0xFF && !(pair.value >= 0x81 && pair.value <= 0x83) &&
                !(pair.value >= 0xF1 && pair.value <= 0xF8)) {
                device = pair.value;
            }
            break;
        case kPairSystem:
            device = (pair.value >= 0x81 && pair.value <= 0x83) ? pair.value : 0;
            break;
        case kPairConsumer:
            // Usage 0x0E2 is entry 13, so the device code is 0xC0 + 13 = 0xCD and the scan below
            // ends at 0x120.
            for (int slot = 0; slot < kConsumerSlotsUsed; ++slot) {
                if (kConsumerSlots[slot] == pair.value) {
                    device = 0xC0 + slot;
                    break;
                }
            }
            break;
        default:
            break;
    }
    // Lowest slot wins: 0x48 is Pause, never Break; 0xE5 is 0x036, never 0x136;
    // device code 0 matches the empty row 0 and so gives 0.
    for (KeyIndex slot = 0; slot < kCatalogueSlots; ++slot) {
        if (kCatalogue[slot].deviceKeyCode == device) {
            return keyCodeFromIndex(slot);
        }
    }
    return kNoKey;
}

// Only the lowest set bit counts: mask 0x22 has bits 1 and 5 and gives entry 1 of
// kModifierKeyCodes. A caller that wants all keys of a mask has to pass one bit at a time.
KeyCode keyCodeFromModifierMask(uint8_t mask) {
    for (int bit = 0; bit < 8; ++bit) {
        if (mask & (1u << bit)) {
            return kModifierKeyCodes[bit];
        }
    }
    return kNoKey;
}

// A virtual key without a slot reads 0 from the table, and slot 0 gives code 0.
KeyCode keyCodeFromVk(uint8_t vk) {
    return keyCodeFromIndex(kVkIndexTable[vk]);
}

// Reconciles the two names Windows gives for a pressed key. The scan code is preferred because it
// tells apart keys that share a virtual key, but past the special cases it is accepted only if the
// virtual key agrees with it, through the catalogue row or the reverse table. Otherwise the
// virtual key decides. The special cases have to come first.
KeyCode keyCodeFromKeyEvent(uint32_t vk, uint32_t lParam) {
    // Bits 16 to 23 of lParam are the scan code and bit 24 is the extended flag, which becomes
    // 0x100: lParam 0x011C0001 gives 0x11C, the pad's Enter.
    const KeyCode s = static_cast<KeyCode>((lParam >> 16) & 0x1FF);
    const uint8_t vkByte = static_cast<uint8_t>(vk & 0xFF);
    const KeyCode v = keyCodeFromVk(vkByte);
    const uint8_t scanByte = static_cast<uint8_t>(s & 0xFF);
    // Windows key messages report either Shift as 0x10, which the table leads to 0x2A. Right Shift
    // would fail both agreement tests below and come back as left Shift.
    if (s == 0x036) {
        return 0x036;
    }
    // The table has no key for 0xFF, so only the scan code can tell. As this runs before the
    // scanByte test, an event that lacks both returns s unchanged.
    if (vk == 0xFF) {
        return s;
    }
    // An injected event may carry no scan code; then only the virtual key is left.
    if (scanByte == 0) {
        return v;
    }
    const KeyRecord& row = keyRecordOf(s);
    // Pad 1 with Num Lock off arrives as scan code 0x04F with virtual key 0x23. The alternate
    // column accepts it, where the table alone would give End (0x14F).
    if (row.vk == vk || row.vkAlternate == vk) {
        return s;
    }
    // Accepts the generic modifiers for both sides: virtual key 0x11 leads to slot 0x1D, which
    // equals the low byte of 0x01D and of 0x11D, so right Control stays 0x11D.
    if (kVkIndexTable[vkByte] == scanByte) {
        return s;
    }
    // Reached when the active layout moves a key: scan code 0x010 with virtual key 0x41, as on a
    // French layout, gives 0x01E. The result is 0 if the virtual key has no slot.
    return v;
}

// The capacity counts a terminator, as for a C buffer, so the name is cut to capacity - 1. A
// missing lookup, a row without a name key and an empty translation all lead to the fallback that
// shows the code's number.
std::string keyNameOf(KeyCode code, const platform::TextLookup& text, size_t capacity) {
    // With 0, the unsigned capacity - 1 below would wrap around to the largest value.
    if (capacity == 0) {
        return {};
    }
    const KeyRecord& row = keyRecordOf(code);
    std::string name;
    if (!row.nameKey.empty() && text) {
        name = text(row.nameKey);
    }
    if (name.empty()) {
        std::string format = text ? text("UNKNOWN_KEY") : std::string();
        // The fallback has its own fixed limit, so a larger capacity does not lengthen it.
        name = platform::cutToChars(platform::formatWithNumber(format, code), kKeyNameCapacity - 1);
    }
    return platform::cutToChars(name, capacity - 1);
}

// Has no numbered fallback, unlike keyNameOf: an unknown list code, a row without a name key and a
// missing lookup all give an empty string.
std::string listEntryNameOf(uint16_t listCode, const platform::TextLookup& text) {
    if (listCode == kEmptyListCode) {
        return {};
    }
    for (const KeyRecord& r : kCatalogue) {
        if (r.listCode == listCode) {
            return r.nameKey.empty() || !text ? std::string() : text(r.nameKey);
        }
    }
    return {};
}

bool isMediaKeyCode(KeyCode code) {
    return contains(kMediaKeys, code);
}
bool isReleaseOnlyKey(KeyCode code) {
    return contains(kReleaseOnly, code);
}

}  // namespace qm::keys
