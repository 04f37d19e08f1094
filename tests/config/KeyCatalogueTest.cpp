/*
 * Pins the rows of the key catalogue and the conversions built on them: key codes to and from
 * slots, list codes, device pairs, virtual-key codes and key events, and the names shown for keys.
 * The expected values are written out here as tables, and the tests walk them or the whole
 * catalogue and compare column by column. Several tests reach their rows through the list code
 * lookup, so a fault there can show up in them as well. Names come through a lookup function made
 * in this file, so no language file is read.
 */
#include "keys/KeyCatalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "keys/KeyCode.h"

namespace qm::keys {
namespace {

// A language file stand-in: known keys give "<key>", others the lookup's default.
platform::TextLookup fakeLanguage(std::map<std::string, std::string> overrides = {}) {
    // The overrides are captured by copy, so the lookup stays usable after this function has
    // returned. They are searched first, and an override with an empty text counts as found, which
    // is how a blank translation is simulated.
    return [overrides](std::string_view key) -> std::string {
        auto it = overrides.find(std::string(key));
        if (it != overrides.end()) {
            return it->second;
        }
        if (key == "UNKNOWN_KEY") {
            return "Key 0x%03X";
        }
        return "<" + std::string(key) + ">";
    };
}

// One expected row of the plain list. Where two key codes share a list code, code is the one the
// reverse lookup must give: 0x67 belongs to 0x036 and 0x136, and 0x036 is expected.
struct ListRow {
    uint16_t listCode;
    const char* nameKey;
    KeyCode code;
};

// The plain key list in list order, as the keyboard layout names it.
const ListRow kListOrder[] = {
    {0x00, "IDS_KEYBOARD_A", 0x01E},         {0x01, "IDS_KEYBOARD_B", 0x030},
    {0x02, "IDS_KEYBOARD_C", 0x02E},         {0x03, "IDS_KEYBOARD_D", 0x020},
    {0x04, "IDS_KEYBOARD_E", 0x012},         {0x05, "IDS_KEYBOARD_F", 0x021},
    {0x06, "IDS_KEYBOARD_G", 0x022},         {0x07, "IDS_KEYBOARD_H", 0x023},
    {0x08, "IDS_KEYBOARD_I", 0x017},         {0x09, "IDS_KEYBOARD_J", 0x024},
    {0x0A, "IDS_KEYBOARD_K", 0x025},         {0x0B, "IDS_KEYBOARD_L", 0x026},
    {0x0C, "IDS_KEYBOARD_M", 0x032},         {0x0D, "IDS_KEYBOARD_N", 0x031},
    {0x0E, "IDS_KEYBOARD_O", 0x018},         {0x0F, "IDS_KEYBOARD_P", 0x019},
    {0x10, "IDS_KEYBOARD_Q", 0x010},         {0x11, "IDS_KEYBOARD_R", 0x013},
    {0x12, "IDS_KEYBOARD_S", 0x01F},         {0x13, "IDS_KEYBOARD_T", 0x014},
    {0x14, "IDS_KEYBOARD_U", 0x016},         {0x15, "IDS_KEYBOARD_V", 0x02F},
    {0x16, "IDS_KEYBOARD_W", 0x011},         {0x17, "IDS_KEYBOARD_X", 0x02D},
    {0x18, "IDS_KEYBOARD_Y", 0x015},         {0x19, "IDS_KEYBOARD_Z", 0x02C},
    {0x1A, "IDS_KEYBOARD_1", 0x002},         {0x1B, "IDS_KEYBOARD_2", 0x003},
    {0x1C, "IDS_KEYBOARD_3", 0x004},         {0x1D, "IDS_KEYBOARD_4", 0x005},
    {0x1E, "IDS_KEYBOARD_5", 0x006},         {0x1F, "IDS_KEYBOARD_6", 0x007},
    {0x20, "IDS_KEYBOARD_7", 0x008},         {0x21, "IDS_KEYBOARD_8", 0x009},
    {0x22, "IDS_KEYBOARD_9", 0x00A},         {0x23, "IDS_KEYBOARD_0", 0x00B},
    {0x24, "IDS_KEYBOARD_ENTER", 0x01C},     {0x25, "IDS_KEYBOARD_ESC", 0x001},
    {0x26, "IDS_KEYBOARD_BS", 0x00E},        {0x27, "IDS_KEYBOARD_TAB", 0x00F},
    {0x28, "IDS_KEYBOARD_SPACE", 0x039},     {0x29, "IDS_KEYBOARD_MINUS", 0x00C},
    {0x2A, "IDS_KEYBOARD_EQU", 0x00D},       {0x2B, "IDS_KEYBOARD_SB1", 0x01A},
    {0x2C, "IDS_KEYBOARD_SB2", 0x01B},       {0x2D, "IDS_KEYBOARD_AV", 0x02B},
    {0x2E, "IDS_KEYBOARD_SEM", 0x027},       {0x2F, "IDS_KEYBOARD_QUOT", 0x028},
    {0x30, "IDS_KEYBOARD_AID1", 0x029},      {0x31, "IDS_KEYBOARD_COMMA", 0x033},
    {0x32, "IDS_KEYBOARD_PER", 0x034},       {0x33, "IDS_KEYBOARD_VIR", 0x035},
    {0x34, "IDS_KEYBOARD_F1", 0x03B},        {0x35, "IDS_KEYBOARD_F2", 0x03C},
    {0x36, "IDS_KEYBOARD_F3", 0x03D},        {0x37, "IDS_KEYBOARD_F4", 0x03E},
    {0x38, "IDS_KEYBOARD_F5", 0x03F},        {0x39, "IDS_KEYBOARD_F6", 0x040},
    {0x3A, "IDS_KEYBOARD_F7", 0x041},        {0x3B, "IDS_KEYBOARD_F8", 0x042},
    {0x3C, "IDS_KEYBOARD_F9", 0x043},        {0x3D, "IDS_KEYBOARD_F10", 0x044},
    {0x3E, "IDS_KEYBOARD_F11", 0x057},       {0x3F, "IDS_KEYBOARD_F12", 0x058},
    {0x40, "IDS_KEYBOARD_PRINT", 0x137},     {0x41, "IDS_KEYBOARD_PAUSE", 0x045},
    {0x42, "IDS_KEYBOARD_BREAK", 0x146},     {0x43, "IDS_KEYBOARD_INSERT", 0x152},
    {0x44, "IDS_KEYBOARD_DELETE", 0x153},    {0x45, "IDS_KEYBOARD_HOME", 0x147},
    {0x46, "IDS_KEYBOARD_END", 0x14F},       {0x47, "IDS_KEYBOARD_PAGE_UP", 0x149},
    {0x48, "IDS_KEYBOARD_PAGE_DOWN", 0x151}, {0x49, "IDS_KEYBOARD_UP", 0x148},
    {0x4A, "IDS_KEYBOARD_DOWN", 0x150},      {0x4B, "IDS_KEYBOARD_LEFT", 0x14B},
    {0x4C, "IDS_KEYBOARD_RIGHT", 0x14D},     {0x4D, "IDS_KEYBOARD_SCROLL", 0x046},
    {0x4E, "IDS_KEYBOARD_CAPS", 0x03A},      {0x4F, "IDS_KEYBOARD_NUM", 0x145},
    {0x50, "IDS_KEYBOARD_S_VIR", 0x135},     {0x51, "IDS_KEYBOARD_S_AST", 0x037},
    {0x52, "IDS_KEYBOARD_S_MINUS", 0x04A},   {0x53, "IDS_KEYBOARD_S_PLUS", 0x04E},
    {0x54, "IDS_KEYBOARD_S_ENTER", 0x11C},   {0x55, "IDS_KEYBOARD_S_1", 0x04F},
    {0x56, "IDS_KEYBOARD_S_2", 0x050},       {0x57, "IDS_KEYBOARD_S_3", 0x051},
    {0x58, "IDS_KEYBOARD_S_4", 0x04B},       {0x59, "IDS_KEYBOARD_S_5", 0x04C},
    {0x5A, "IDS_KEYBOARD_S_6", 0x04D},       {0x5B, "IDS_KEYBOARD_S_7", 0x047},
    {0x5C, "IDS_KEYBOARD_S_8", 0x048},       {0x5D, "IDS_KEYBOARD_S_9", 0x049},
    {0x5E, "IDS_KEYBOARD_S_0", 0x052},       {0x5F, "IDS_KEYBOARD_S_DEL", 0x053},
    {0x60, "IDS_KEYBOARD_K45", 0x056},       {0x61, "IDS_KEYBOARD_APP", 0x15D},
    {0x62, "IDS_KEYBOARD_LCTRL", 0x01D},     {0x63, "IDS_KEYBOARD_LSHIFT", 0x02A},
    {0x64, "IDS_KEYBOARD_LALT", 0x038},      {0x65, "IDS_KEYBOARD_LWIN", 0x15B},
    {0x66, "IDS_KEYBOARD_RCTRL", 0x11D},     {0x67, "IDS_KEYBOARD_RSHIFT", 0x036},
    {0x68, "IDS_KEYBOARD_RALT", 0x138},      {0x69, "IDS_KEYBOARD_RWIN", 0x15C},
};

TEST(KeyCatalogue, PlainListFollowsListOrderWithNames) {
    // The loop below sees only the rows written here, so a catalogue list that had grown would
    // pass unnoticed without this check. The codes 0x00 to 0x69 make 106 entries.
    ASSERT_EQ(std::size(kListOrder), static_cast<size_t>(kPlainListLength));
    for (const ListRow& r : kListOrder) {
        SCOPED_TRACE(r.nameKey);
        EXPECT_EQ(listCodeFromKeyCode(r.code), r.listCode);
        EXPECT_EQ(keyCodeFromListCode(r.listCode), r.code);
        EXPECT_EQ(keyRecordOf(r.code).nameKey, r.nameKey);
        EXPECT_EQ(listEntryNameOf(r.listCode, fakeLanguage()), std::string("<") + r.nameKey + ">");
    }
}

TEST(KeyCatalogue, OrdinaryKeysFollowTheColumnRules) {
    for (int i = 0; i < 26; ++i) {  // letters: 'A'.., HID 0x04..
        // Letters are reached by list code because that runs alphabetically, while key codes
        // follow the positions on the keyboard. For i = 1 the list gives B, key code 0x030, with
        // virtual-key code 0x42 and usage 0x05.
        const KeyRecord& r = keyRecordOf(keyCodeFromListCode(static_cast<uint16_t>(i)));
        EXPECT_EQ(r.vk, 0x41 + i);
        EXPECT_EQ(r.deviceKeyCode, 0x04 + i);
    }
    for (int i = 0; i < 10; ++i) {  // digits 1..9, 0: HID 0x1E..0x27
        // Key codes and usages both put 0 after 9, but virtual-key codes put it before 1. So i = 9
        // is the exception: key code 0x00B, virtual-key code 0x30, usage 0x27.
        const KeyRecord& r = keyRecordOf(static_cast<KeyCode>(0x002 + i));
        EXPECT_EQ(r.vk, i == 9 ? 0x30 : 0x31 + i);
        EXPECT_EQ(r.deviceKeyCode, 0x1E + i);
    }
    for (int i = 0; i < 12; ++i) {  // F1..F12: VK 0x70.., HID 0x3A..
        // The list codes are consecutive here and the key codes are not: F10 is 0x044 and F11 is
        // 0x057.
        const KeyRecord& r = keyRecordOf(keyCodeFromListCode(static_cast<uint16_t>(0x34 + i)));
        EXPECT_EQ(r.vk, 0x70 + i);
        EXPECT_EQ(r.deviceKeyCode, 0x3A + i);
    }
    // Numeric pad: digit code with Num Lock on, the navigation meaning with it off.
    struct Pad {
        // The first row reads: key code 0x047 is pad 7, it reports 0x67 as a digit and 0x24 (Home)
        // as its alternate, and its usage is 0x5F.
        KeyCode code;
        uint8_t vk, alt, usage;
    } pads[] = {{0x047, 0x67, 0x24, 0x5F}, {0x048, 0x68, 0x26, 0x60}, {0x049, 0x69, 0x21, 0x61},
                {0x04B, 0x64, 0x25, 0x5C}, {0x04C, 0x65, 0x0C, 0x5D}, {0x04D, 0x66, 0x27, 0x5E},
                {0x04F, 0x61, 0x23, 0x59}, {0x050, 0x62, 0x28, 0x5A}, {0x051, 0x63, 0x22, 0x5B},
                {0x052, 0x60, 0x2D, 0x62}, {0x053, 0x6E, 0x2E, 0x63}};
    for (const Pad& p : pads) {
        const KeyRecord& r = keyRecordOf(p.code);
        EXPECT_EQ(r.vk, p.vk) << std::hex << p.code;
        EXPECT_EQ(r.vkAlternate, p.alt) << std::hex << p.code;
        EXPECT_EQ(r.deviceKeyCode, p.usage) << std::hex << p.code;
    }
    // Every other row has its alternate equal to its Vk.
    int padRows = 0;
    for (const KeyRecord& r : keyCatalogue()) {
        padRows += r.vk != r.vkAlternate;
    }
    // Eleven is the number of rows in pads, so together with the loop above this proves that no
    // other key has a differing alternate.
    EXPECT_EQ(padRows, 11);
}

// The single vk value is expected in both virtual-key columns, as none of these rows belongs to
// the digits of the numeric pad.
struct SpecialRow {
    const char* nameKey;
    KeyCode code;
    uint16_t listCode;
    uint8_t vk;
    uint8_t device;
};

// Rows that follow no simple column rule. Some values are shared on purpose: Pause and Break both
// have device code 0x48, and the two right Shift codes agree in every column but the key code. A
// device code of 0x00 means the key has none, and the last row has no name key.
const SpecialRow kSpecialRows[] = {
    {"IDS_KEYBOARD_PRINT", 0x137, 0x0040, 0x2C, 0x46},
    {"IDS_KEYBOARD_PAUSE", 0x045, 0x0041, 0x13, 0x48},
    {"IDS_KEYBOARD_BREAK", 0x146, 0x0042, 0x03, 0x48},
    {"IDS_KEYBOARD_NUM", 0x145, 0x004F, 0x90, 0x53},
    {"IDS_KEYBOARD_K45", 0x056, 0x0060, 0xE2, 0x64},
    {"IDS_KEYBOARD_RSHIFT", 0x036, 0x0067, 0xA1, 0xE5},
    {"IDS_KEYBOARD_RSHIFT", 0x136, 0x0067, 0xA1, 0xE5},
    {"IDS_KEYBOARD_MOU_LEFT", 0x171, 0x006B, 0x01, 0xF1},
    {"IDS_KEYBOARD_MOU_RIGHT", 0x172, 0x006C, 0x02, 0xF2},
    {"IDS_KEYBOARD_MOU_MIDDLE", 0x173, 0x006D, 0x04, 0xF3},
    {"IDS_KEYBOARD_ROLL_UP", 0x161, 0x006E, 0xD1, 0xF4},
    {"IDS_KEYBOARD_ROLL_DOWN", 0x162, 0x006F, 0xD2, 0xF5},
    {"IDS_KEYBOARD_POWER", 0x15E, 0x8001, 0xFF, 0x81},
    {"IDS_KEYBOARD_SLEEP", 0x15F, 0x8002, 0x5F, 0x82},
    {"IDS_KEYBOARD_WAKE", 0x163, 0x8003, 0xFF, 0x83},
    {"IDS_KEYBOARD_MOU_DBCLICK", 0x170, 0x8004, 0x8A, 0x00},
    {"IDS_KEYBOARD_MOU_PANLEFT", 0x16E, 0x8005, 0x88, 0x00},
    {"IDS_KEYBOARD_MOU_PANRIGHT", 0x16F, 0x8006, 0x89, 0x00},
    {"IDS_KEYBOARD_FUNC_ZOOMOUT", 0x174, 0x8007, 0x8B, 0xD2},
    {"IDS_KEYBOARD_FUNC_ZOOMIN", 0x175, 0x8008, 0x8C, 0xD3},
    {"IDS_KEYBOARD_FUNC_COPY", 0x176, 0x8009, 0x97, 0x00},
    {"IDS_KEYBOARD_FUNC_CUT", 0x177, 0x800A, 0x98, 0x00},
    {"IDS_KEYBOARD_FUNC_PASTE", 0x178, 0x800B, 0x99, 0x00},
    {"IDS_KEYBOARD_FUNC_MINI", 0x179, 0x800C, 0x9A, 0x00},
    {"IDS_KEYBOARD_FUNC_MAXI", 0x17A, 0x800D, 0x9B, 0x00},
    {"IDS_KEYBOARD_FUNC_WORD", 0x17B, 0x800E, 0x9C, 0xD4},
    {"IDS_KEYBOARD_FUNC_EXCEL", 0x17C, 0x800F, 0x9D, 0xD5},
    {"IDS_KEYBOARD_FUNC_POWERPOINT", 0x17D, 0x8010, 0x9E, 0x00},
    {"IDS_KEYBOARD_FUNC_CALENDAR", 0x17E, 0x8011, 0x9F, 0x00},
    {"IDS_KEYBOARD_SYSREQ", 0x054, 0x8012, 0x2C, 0x00},
    {"IDS_KEYBOARD_K14", 0x07D, 0x8013, 0xFF, 0x89},
    {"IDS_KEYBOARD_K56", 0x073, 0x8014, 0xC1, 0x87},
    {"IDS_KEYBOARD_K107", 0x07E, 0x8015, 0xC2, 0x85},
    {"IDS_KEYBOARD_N_CHG", 0x07B, 0x8016, 0xEB, 0x8B},
    {"IDS_KEYBOARD_CHG", 0x079, 0x8017, 0xFF, 0x8A},
    {"IDS_KEYBOARD_ROMA", 0x070, 0x8018, 0xFF, 0x88},
    {"IDS_KEYBOARD_KL", 0x071, 0x8019, 0xE9, 0x91},
    {"IDS_KEYBOARD_KR", 0x072, 0x801A, 0xFF, 0x90},
    {"MEDIA_MY_PC_16", 0x16B, 0x801B, 0xB6, 0xC5},
    {"MEDIA_CALC_17", 0x121, 0x801C, 0xB7, 0xC4},
    {"MEDIA_MAIL_18", 0x16C, 0x801D, 0xB4, 0xC3},
    {"MEDIA_PALYER_1", 0x16D, 0x801E, 0xB5, 0xC2},
    {"MEDIA_PALY_PAUSE_2", 0x122, 0x801F, 0xB3, 0xCE},
    {"MEDIA_STOP_PALY_3", 0x124, 0x8020, 0xB2, 0xCF},
    {"MEDIA_PREV_TRACK_4", 0x110, 0x8021, 0xB1, 0xD0},
    {"MEDIA_Next_TRACK_5", 0x119, 0x8022, 0xB0, 0xD1},
    {"MEDIA_V_ADD_7", 0x130, 0x8023, 0xAF, 0xC0},
    {"MEDIA_V_LOW_6", 0x12E, 0x8024, 0xAE, 0xC1},
    {"MEDIA_MUTE_8", 0x120, 0x8025, 0xAD, 0xCD},
    {"MEDIA_WWW_HOME_9", 0x132, 0x8026, 0xAC, 0xC7},
    {"MEDIA_WWW_REFRESH_10", 0x167, 0x8027, 0xA8, 0xCB},
    {"MEDIA_WWW_STOP_11", 0x168, 0x8028, 0xA9, 0xCA},
    {"MEDIA_WWW_BACK_12", 0x16A, 0x8029, 0xA6, 0xC8},
    {"MEDIA_WWW_FORWARD_13", 0x169, 0x802A, 0xA7, 0xC9},
    {"MEDIA_WWW_FAVORITE_14", 0x166, 0x802B, 0xAB, 0xCC},
    {"MEDIA_WWW_SEARCH_15", 0x165, 0x802C, 0xAA, 0xC6},
    {"", 0x064, 0x802D, 0x7C, 0x00},
};

TEST(KeyCatalogue, SpecialRowsHoldEveryColumn) {
    for (const SpecialRow& s : kSpecialRows) {
        // The key code labels a failure because the name cannot: right Shift appears twice and the
        // last name is empty.
        SCOPED_TRACE(testing::Message() << std::hex << s.code);
        const KeyRecord& r = keyRecordOf(s.code);
        EXPECT_EQ(r.nameKey, s.nameKey);
        EXPECT_EQ(r.listCode, s.listCode);
        EXPECT_EQ(r.vk, s.vk);
        EXPECT_EQ(r.vkAlternate, s.vk);
        EXPECT_EQ(r.deviceKeyCode, s.device);
    }
}

TEST(KeyCatalogue, NinetyNineEmptyRowsWithAllColumnsZero) {
    int empty = 0;
    for (const KeyRecord& r : keyCatalogue()) {
        if (r.listCode == kEmptyListCode) {
            ++empty;
            EXPECT_EQ(r.vk, 0);
            EXPECT_EQ(r.deviceKeyCode, 0);
            EXPECT_TRUE(r.nameKey.empty());
        }
    }
    // The used rows can be counted from the tables above: 106 in the plain list, the second right
    // Shift, five mouse rows and 45 from 0x8001 to 0x802D make 157. With 99 empty rows that gives
    // 256, the number of slots below the G keys.
    EXPECT_EQ(empty, 99);
}

TEST(KeyCatalogue, MediaRowsUseTheConsumerSlotOfTheirUsage) {
    for (int n = 0; n < kMultimediaCount; ++n) {
        KeyCode code = multimediaKeyCodes()[n];
        uint8_t d = keyRecordOf(code).deviceKeyCode;
        // The next line subtracts 0xC0 to get an index, so a smaller code has to stop the test
        // before the table is read.
        ASSERT_GE(d, 0xC0);
        // Mute as an example: n = 7 is key code 0x120 with device code 0xCD, so slot 13 of the
        // consumer table must hold the same usage as multimedia entry 7.
        EXPECT_EQ(consumerSlotTable()[d - 0xC0], multimediaTable()[n]) << n;
        EXPECT_TRUE(isMediaKeyCode(code));
        // The multimedia number is one less than the name key's suffix.
        std::string name(keyRecordOf(code).nameKey);
        // The search runs from the end because names such as MEDIA_V_ADD_7 contain further
        // underscores. MEDIA_MUTE_8 gives 8, which is n + 1 for n = 7.
        EXPECT_EQ(std::stoi(name.substr(name.rfind('_') + 1)), n + 1);
    }
    // The 18 media keys fill slots 0 to 17. Device codes 0xD2 to 0xD5, used by the zoom, Word and
    // Excel keys, fall into the slots after them and must not turn up a consumer usage.
    for (int slot = 18; slot < 32; ++slot) {
        EXPECT_EQ(consumerSlotTable()[slot], 0);
    }
}

TEST(KeyCode, SlotsAndCodes) {
    // Extended codes move down by 0x80 to follow the plain ones, so 0x145 becomes 0xC5. G key
    // codes start at 0x200 and take the slots from 256, so 0x211 becomes 273.
    EXPECT_EQ(keyIndexFromCode(0x145), 0xC5);
    EXPECT_EQ(keyCodeFromIndex(0xC5), 0x145);
    EXPECT_EQ(keyIndexFromCode(0x200), 256);
    EXPECT_EQ(keyIndexFromCode(0x211), 273);
    EXPECT_EQ(keyIndexFromCode(0x07F), 0x7F);
    EXPECT_EQ(keyIndexFromCode(0x180), 0x00);  // the unused range wraps under the mask
    // Going from slot to code and back must be exact. The other direction is not, since unused
    // codes share slots with real ones.
    for (KeyIndex s = 0; s < 256; ++s) {
        EXPECT_EQ(keyIndexFromCode(keyCodeFromIndex(s)), s);
    }
}

TEST(KeyCatalogue, ListLookupsAtTheEdges) {
    EXPECT_EQ(keyCodeFromListCode(0x0067), 0x036);
    // 0x6A is a gap: the plain list ends at 0x69 and the mouse rows begin at 0x6B.
    EXPECT_EQ(keyCodeFromListCode(0x006A), 0);
    EXPECT_EQ(keyCodeFromListCode(0x7000), 0);
    EXPECT_EQ(keyCodeFromListCode(kEmptyListCode), 0);
    // An unknown list code gives an empty name here, unlike keyNameOf, which falls back to the
    // unknown-key text.
    EXPECT_EQ(listEntryNameOf(0x006A, fakeLanguage()), "");
    EXPECT_EQ(listEntryNameOf(0x1234, fakeLanguage()), "");
    EXPECT_EQ(listEntryNameOf(0x802D, fakeLanguage()), "");  // F13 has no name key
    EXPECT_EQ(listEntryNameOf(0x0067, fakeLanguage()), "<IDS_KEYBOARD_RSHIFT>");
    EXPECT_EQ(listCodeFromKeyCode(0x200), kEmptyListCode);  // G keys have no row
    EXPECT_EQ(listCodeFromKeyCode(0x000), kEmptyListCode);
}

// Used in both directions. In the cases below kind 1 goes with the system keys, 2 with the mouse,
// 7 with keyboard usages and 12 with consumer usages.
struct PairCase {
    KeyCode code;
    DeviceKeyPair pair;
};

TEST(KeyCatalogue, DevicePairFromKeyCode) {
    // A media key is sent as kind 7 with its device code, so Mute gives 0xCD and not its consumer
    // usage. Keys with a row but no device code, empty slots and G keys all give the zero pair.
    const PairCase cases[] = {
        {0x176, {0, 0}},    {0x174, {7, 0xD2}}, {0x120, {7, 0xCD}}, {0x171, {2, 0xF1}},
        {0x15E, {1, 0x81}}, {0x162, {2, 0xF5}}, {0x01E, {7, 0x04}}, {0x15C, {7, 0xE7}},
        {0x07D, {7, 0x89}}, {0x200, {0, 0}},    {0x000, {0, 0}},    {0x063, {0, 0}},
    };
    for (const PairCase& c : cases) {
        EXPECT_EQ(devicePairFromKeyCode(c.code), c.pair) << std::hex << c.code;
    }
}

TEST(KeyCatalogue, KeyCodeFromDevicePair) {
    // Where two keys share a usage the lower slot wins, so 0x48 gives Pause and 0xE5 gives 0x036.
    // The value 0x148 must not be cut to a byte, or it would read as Pause. Consumer usage 0 must
    // find nothing although the unused consumer slots hold 0. Mute is found here by its consumer
    // usage 0x0E2.
    const PairCase cases[] = {
        {0x120, {12, 0x0E2}}, {0x000, {12, 0x0E3}}, {0x000, {1, 0x84}}, {0x045, {7, 0x48}},
        {0x036, {7, 0xE5}},   {0x15E, {1, 0x81}},   {0x163, {1, 0x83}}, {0x000, {2, 0xF1}},
        {0x000, {7, 0x00}},   {0x000, {7, 0x148}},  {0x000, {3, 0x04}}, {0x16C, {12, 0x18A}},
        {0x01E, {7, 0x04}},   {0x000, {12, 0x000}},
    };
    for (const PairCase& c : cases) {
        EXPECT_EQ(keyCodeFromDevicePair(c.pair), c.code)
            << c.pair.kind << "/" << std::hex << c.pair.value;
    }
    // Every code with a keyboard usage survives the round trip to its lowest row.
    for (KeyIndex s = 0; s < 256; ++s) {
        KeyCode code = keyCodeFromIndex(s);
        DeviceKeyPair p = devicePairFromKeyCode(code);
        if (p.kind != kPairKeyboard && p.kind != kPairSystem) {
            continue;  // mouse pairs are not an input kind
        }
        KeyCode back = keyCodeFromDevicePair(p);
        // The pair has to match, not the key: Break in slot 0xC6 is sent as 0x48 and comes back as
        // Pause in slot 0x45, which has the same pair.
        EXPECT_EQ(devicePairFromKeyCode(back), p) << std::hex << code;
        EXPECT_LE(keyIndexFromCode(back), s);
    }
}

TEST(KeyCatalogue, ModifierMask) {
    // The mask has one bit for each modifier, as in the HID keyboard report. 0x22 holds both Shift
    // bits, and the lower one, left Shift, is expected.
    EXPECT_EQ(keyCodeFromModifierMask(0x22), 0x02A);
    EXPECT_EQ(keyCodeFromModifierMask(0x80), 0x15C);
    EXPECT_EQ(keyCodeFromModifierMask(0x01), 0x01D);
    EXPECT_EQ(keyCodeFromModifierMask(0x10), 0x11D);
    EXPECT_EQ(keyCodeFromModifierMask(0x00), 0);
}

TEST(KeyCatalogue, VkIndexTableInvertsTheVkColumn) {
    EXPECT_EQ(keyCodeFromVk(0x41), 0x01E);
    // No row carries the generic codes 0x10 to 0x12, so they are mapped separately, to the left
    // Shift, Ctrl and Alt keys.
    EXPECT_EQ(keyCodeFromVk(0x10), 0x02A);
    EXPECT_EQ(keyCodeFromVk(0x11), 0x01D);
    EXPECT_EQ(keyCodeFromVk(0x12), 0x038);
    EXPECT_EQ(keyCodeFromVk(0x67), 0x047);  // pad digits give the pad slots
    EXPECT_EQ(keyCodeFromVk(0x6E), 0x053);
    EXPECT_EQ(keyCodeFromVk(0x24), 0x147);  // navigation codes give the extended keys
    EXPECT_EQ(keyCodeFromVk(0x2E), 0x153);
    EXPECT_EQ(keyCodeFromVk(0x0D), 0x01C);
    // Print Screen and Sys Req share 0x2C. Print Screen must win although its slot 0xB7 is the
    // higher one, so a rule of taking the lowest slot would fail here.
    EXPECT_EQ(keyCodeFromVk(0x2C), 0x137);
    EXPECT_EQ(keyCodeFromVk(0x90), 0x145);
    EXPECT_EQ(keyCodeFromVk(0xA1), 0x036);
    EXPECT_EQ(keyCodeFromVk(0xAD), 0x120);
    // Mouse, wheel and function rows do have virtual-key codes, but the table must not lead back
    // to them. 0xFF stands for having no code and is shared by several rows, so it cannot name
    // one.
    for (uint8_t vk : {0x01, 0x02, 0x04, 0x8A, 0x97, 0x9F, 0xD1, 0xD2, 0xFF, 0x07, 0xE8}) {
        EXPECT_EQ(vkIndexTable()[vk], 0) << std::hex << int(vk);
    }
    // Where the table names a key, that key reports the code (as Vk or alternate),
    // apart from the generic modifier codes.
    for (int vk = 0; vk < 256; ++vk) {
        uint8_t slot = vkIndexTable()[vk];
        if (slot == 0 || (vk >= 0x10 && vk <= 0x12)) {
            continue;
        }
        const KeyRecord& r = keyCatalogue()[slot];
        // Both columns count because a code may occur only as an alternate, as 0x0C does for pad
        // 5.
        EXPECT_TRUE(r.vk == vk || r.vkAlternate == vk) << std::hex << vk;
    }
}

struct EventCase {
    uint32_t vk;
    uint32_t scan;  // with 0x100 for the extended flag
    KeyCode expected;
    const char* what;
};

TEST(KeyCatalogue, KeyCodeFromKeyEvent) {
    // The scan code tells apart keys that share a virtual-key code, provided its row fits that
    // code: 0x24 with scan 0x047 fits pad 7 through the alternate column. In the remapped case
    // scan 0x010 is Q, which does not report 0x41, so the virtual-key code decides and gives A.
    const EventCase cases[] = {
        {0x24, 0x047, 0x047, "Num 7 with Num Lock off"},
        {0x24, 0x147, 0x147, "navigation Home"},
        {0x67, 0x047, 0x047, "Num 7 with Num Lock on"},
        {0x10, 0x036, 0x036, "right Shift"},
        {0xA1, 0x136, 0x136, "the second right Shift code has its own row"},
        {0x10, 0x02A, 0x02A, "left Shift"},
        {0x11, 0x11D, 0x11D, "right Ctrl: generic code, extended scan"},
        {0x12, 0x138, 0x138, "right Alt"},
        {0x0D, 0x11C, 0x11C, "pad Enter"},
        {0x0D, 0x01C, 0x01C, "Enter"},
        {0xFF, 0x07D, 0x07D, "no virtual-key code: the scan code"},
        {0x41, 0x000, 0x01E, "no scan code: from the virtual-key code"},
        {0x2C, 0x137, 0x137, "Print Screen"},
        {0x2C, 0x054, 0x054, "Sys Req"},
        {0x13, 0x045, 0x045, "Pause"},
        {0x90, 0x145, 0x145, "Num Lock"},
        {0x03, 0x146, 0x146, "Break"},
        {0x41, 0x010, 0x01E, "remapped layout: the key that reports the code"},
        {0xAD, 0x120, 0x120, "Mute"},
    };
    for (const EventCase& c : cases) {
        // Builds the lParam of a Windows key message: repeat count 1 in the low word, the scan
        // code in bits 16 to 23 and the extended flag in bit 24. Right Ctrl, 0x11D, becomes
        // 0x011D0001.
        uint32_t lParam = (c.scan & 0xFF) << 16 | ((c.scan & 0x100) ? 1u << 24 : 0) | 1u;
        EXPECT_EQ(keyCodeFromKeyEvent(c.vk, lParam), c.expected) << c.what;
    }
}

TEST(KeyCatalogue, KeyNameOfUsesLanguageOrTheUnknownFormat) {
    platform::TextLookup lang = fakeLanguage();
    EXPECT_EQ(keyNameOf(0x01E, lang), "<IDS_KEYBOARD_A>");
    EXPECT_EQ(keyNameOf(0x000, lang), "Key 0x000");
    EXPECT_EQ(keyNameOf(0x064, lang), "Key 0x064");  // F13: row without a name
    EXPECT_EQ(keyNameOf(0x200, lang), "Key 0x200");  // G1
    EXPECT_EQ(keyNameOf(0x211, lang), "Key 0x211");
    EXPECT_EQ(keyNameOf(0x05A, lang), "Key 0x05A");  // an empty slot
    // An empty language text also falls back to the unknown-key format.
    platform::TextLookup blank = fakeLanguage({{"IDS_KEYBOARD_A", ""}});
    EXPECT_EQ(keyNameOf(0x01E, blank), "Key 0x01E");
    // The format comes from a file: conversions that do not take a number stay text.
    platform::TextLookup hostile = fakeLanguage({{"UNKNOWN_KEY", "%s%n(%u)%d"}});
    // There is one number to insert and %u takes it, 0x064 being 100. The %d after it therefore
    // stays as text, and so do %s and %n, which would make printf use an argument that was never
    // passed.
    EXPECT_EQ(keyNameOf(0x064, hostile), "%s%n(100)%d");
}

TEST(KeyCatalogue, KeyNameIsCutToTheCapacity) {
    platform::TextLookup lang = fakeLanguage({{"IDS_KEYBOARD_A", std::string(300, 'x')},
                                              {"IDS_KEYBOARD_B", "\xC3\xA7\xC3\xA7\xC3\xA7"}});
    // The capacity counts a terminating place, so the default leaves 259 characters and a capacity
    // of 5 leaves four. Capacities 1 and 0 both give an empty name; 0 must not wrap around when
    // one is taken off.
    EXPECT_EQ(keyNameOf(0x01E, lang).size(), 259u);
    EXPECT_EQ(keyNameOf(0x01E, lang, 5), "xxxx");
    EXPECT_EQ(keyNameOf(0x01E, lang, 1), "");
    EXPECT_EQ(keyNameOf(0x01E, lang, 0), "");
    // Cut by characters, never inside one.
    EXPECT_EQ(keyNameOf(0x030, lang, 3), "\xC3\xA7\xC3\xA7");
    platform::TextLookup longUnknown =
        fakeLanguage({{"UNKNOWN_KEY", std::string(400, 'u') + "%X"}});
    // The fallback text is cut to the same limit as a translated name.
    EXPECT_EQ(keyNameOf(0x064, longUnknown).size(), 259u);
}

TEST(KeyCatalogue, MediaAndReleaseOnlySets) {
    int media = 0;
    // The range reaches past the 256 catalogue slots, so it also shows that no G key is taken for
    // a media key.
    for (KeyIndex s = 0; s < 512; ++s) {
        media += isMediaKeyCode(keyCodeFromIndex(s));
    }
    EXPECT_EQ(media, 18);
    for (KeyCode c : {0x054, 0x071, 0x072, 0x137}) {
        EXPECT_TRUE(isReleaseOnlyKey(static_cast<KeyCode>(c)));
    }
    // 0x037 is the pad's asterisk and differs from Print Screen, 0x137, only in the extended bit.
    // In the same way 0x020 below is D and 0x120 is Mute, so neither test may look at the low byte
    // alone.
    EXPECT_FALSE(isReleaseOnlyKey(0x037));
    EXPECT_FALSE(isMediaKeyCode(0x020));
}

}  // namespace
}  // namespace qm::keys
