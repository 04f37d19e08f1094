/*
 * Supplies the pixel layout of the tool's windows: where key caps and controls sit, how they look
 * and which ids and key names they carry. Physical keys start as quarter-unit rows in a constant
 * table, are matched by code with the program's own button list and become pixel rectangles; the
 * other controls are written as pixels directly. Builders in the unnamed namespace run once, on
 * the first call of the matching accessor, and later calls return the same constant object. The
 * lighting controls take their vertical origin from the card rectangle, so the two move together.
 */
#include "Layout.h"

#include <map>
#include <stdexcept>

#include "editing/KeyView.h"
#include "keys/KeyButtonTable.h"
#include "lighting/KeyButtons.h"

namespace qm::tools {

namespace {

// Top-left corner of the function-key row and of the macro-key row.
constexpr int kBlockX = 40;
constexpr int kBlockY = 180;
// G keys are 30 high, so their row ends at 160 and leaves 20 pixels before the function keys at
// kBlockY. Moving one row without the other changes that gap.
constexpr int kGRowY = 130;
// Integer division, so the pitch should be a multiple of 4. Otherwise the lost fraction grows with
// the column: a pitch of 42 gives 10 instead of 10.5, and a key at qx 88 lands 44 pixels too far
// left.
constexpr int kQuarter = kKeyPitch / 4;

// Physical key geometry in quarter units from the block corner, and legends.
struct KeyGeometry {
    // Matched against KeyButton::code in buildKeys. The values go above 0xFF, and the high part
    // matters: 0x01C is the main Enter, 0x11C the one on the numeric pad.
    uint16_t code;
    int qx;
    // Rows are 4 units high, but the number row starts at 5, which leaves one unit free below the
    // function row.
    int qy;
    int qw;
    // A value of 8 makes a key two rows tall. Enter starts at qy 9 and reaches 17, so the home row
    // has to end at its left edge, qx 55.
    int qh;
    // The main legend, or the only one when bottom is empty. Both texts are assigned to strings,
    // so a key without a legend, such as the space bar, uses "" and not a null pointer.
    const char* top;
    const char* bottom;
};

// ISO-style full-size board with the JIS Ro key (K56) left of the right Shift
// and the Fn key in the bottom row, ordered as the lighting grid numbers them.
constexpr KeyGeometry kGeometry[] = {
    // Function row.
    {0x001, 0, 0, 4, 4, "Esc", ""},
    {0x03B, 8, 0, 4, 4, "F1", ""},
    {0x03C, 12, 0, 4, 4, "F2", ""},
    {0x03D, 16, 0, 4, 4, "F3", ""},
    {0x03E, 20, 0, 4, 4, "F4", ""},
    {0x03F, 26, 0, 4, 4, "F5", ""},
    {0x040, 30, 0, 4, 4, "F6", ""},
    {0x041, 34, 0, 4, 4, "F7", ""},
    {0x042, 38, 0, 4, 4, "F8", ""},
    {0x043, 44, 0, 4, 4, "F9", ""},
    {0x044, 48, 0, 4, 4, "F10", ""},
    {0x057, 52, 0, 4, 4, "F11", ""},
    {0x058, 56, 0, 4, 4, "F12", ""},
    {0x137, 62, 0, 4, 4, "PrtSc", ""},
    {0x046, 66, 0, 4, 4, "ScrLk", ""},
    {0x045, 70, 0, 4, 4, "Pause", ""},
    // Number row.
    {0x029, 0, 5, 4, 4, "~", "`"},
    {0x002, 4, 5, 4, 4, "!", "1"},
    {0x003, 8, 5, 4, 4, "@", "2"},
    {0x004, 12, 5, 4, 4, "#", "3"},
    {0x005, 16, 5, 4, 4, "$", "4"},
    {0x006, 20, 5, 4, 4, "%", "5"},
    {0x007, 24, 5, 4, 4, "^", "6"},
    {0x008, 28, 5, 4, 4, "&", "7"},
    {0x009, 32, 5, 4, 4, "*", "8"},
    {0x00A, 36, 5, 4, 4, "(", "9"},
    {0x00B, 40, 5, 4, 4, ")", "0"},
    {0x00C, 44, 5, 4, 4, "_", "-"},
    {0x00D, 48, 5, 4, 4, "+", "="},
    {0x00E, 52, 5, 8, 4, "Backspace", ""},
    {0x152, 62, 5, 4, 4, "Ins", ""},
    {0x147, 66, 5, 4, 4, "Home", ""},
    {0x149, 70, 5, 4, 4, "PgUp", ""},
    {0x145, 76, 5, 4, 4, "Num", ""},
    {0x135, 80, 5, 4, 4, "/", ""},
    {0x037, 84, 5, 4, 4, "*", ""},
    {0x04A, 88, 5, 4, 4, "-", ""},
    // Top letter row; Enter spans two rows.
    {0x00F, 0, 9, 7, 4, "Tab", ""},
    {0x010, 7, 9, 4, 4, "Q", ""},
    {0x011, 11, 9, 4, 4, "W", ""},
    {0x012, 15, 9, 4, 4, "E", ""},
    {0x013, 19, 9, 4, 4, "R", ""},
    {0x014, 23, 9, 4, 4, "T", ""},
    {0x015, 27, 9, 4, 4, "Y", ""},
    {0x016, 31, 9, 4, 4, "U", ""},
    {0x017, 35, 9, 4, 4, "I", ""},
    {0x018, 39, 9, 4, 4, "O", ""},
    {0x019, 43, 9, 4, 4, "P", ""},
    {0x01A, 47, 9, 4, 4, "{", "["},
    {0x01B, 51, 9, 4, 4, "}", "]"},
    {0x01C, 55, 9, 5, 8, "Enter", ""},
    {0x153, 62, 9, 4, 4, "Del", ""},
    {0x14F, 66, 9, 4, 4, "End", ""},
    {0x151, 70, 9, 4, 4, "PgDn", ""},
    {0x047, 76, 9, 4, 4, "7", ""},
    {0x048, 80, 9, 4, 4, "8", ""},
    {0x049, 84, 9, 4, 4, "9", ""},
    {0x04E, 88, 9, 4, 8, "+", ""},
    // Home row.
    {0x03A, 0, 13, 7, 4, "Caps Lock", ""},
    {0x01E, 7, 13, 4, 4, "A", ""},
    {0x01F, 11, 13, 4, 4, "S", ""},
    {0x020, 15, 13, 4, 4, "D", ""},
    {0x021, 19, 13, 4, 4, "F", ""},
    {0x022, 23, 13, 4, 4, "G", ""},
    {0x023, 27, 13, 4, 4, "H", ""},
    {0x024, 31, 13, 4, 4, "J", ""},
    {0x025, 35, 13, 4, 4, "K", ""},
    {0x026, 39, 13, 4, 4, "L", ""},
    {0x027, 43, 13, 4, 4, ":", ";"},
    {0x028, 47, 13, 4, 4, "\"", "'"},
    {0x02B, 51, 13, 4, 4, "|", "\\"},
    {0x04B, 76, 13, 4, 4, "4", ""},
    {0x04C, 80, 13, 4, 4, "5", ""},
    {0x04D, 84, 13, 4, 4, "6", ""},
    // Bottom letter row.
    {0x02A, 0, 17, 5, 4, "Shift", ""},
    {0x056, 5, 17, 4, 4, ">", "<"},
    {0x02C, 9, 17, 4, 4, "Z", ""},
    {0x02D, 13, 17, 4, 4, "X", ""},
    {0x02E, 17, 17, 4, 4, "C", ""},
    {0x02F, 21, 17, 4, 4, "V", ""},
    {0x030, 25, 17, 4, 4, "B", ""},
    {0x031, 29, 17, 4, 4, "N", ""},
    {0x032, 33, 17, 4, 4, "M", ""},
    {0x033, 37, 17, 4, 4, "<", ","},
    {0x034, 41, 17, 4, 4, ">", "."},
    {0x035, 45, 17, 4, 4, "?", "/"},
    {0x073, 49, 17, 4, 4, "_", "\\"},
    {0x036, 53, 17, 7, 4, "Shift", ""},
    {0x148, 66, 17, 4, 4, "\u25B2", ""},
    {0x04F, 76, 17, 4, 4, "1", ""},
    {0x050, 80, 17, 4, 4, "2", ""},
    {0x051, 84, 17, 4, 4, "3", ""},
    {0x11C, 88, 17, 4, 8, "Enter", ""},
    // Space row (Fn is added separately: it has no key code).
    {0x01D, 0, 21, 5, 4, "Ctrl", ""},
    {0x15B, 5, 21, 5, 4, "Win", ""},
    {0x038, 10, 21, 5, 4, "Alt", ""},
    {0x039, 15, 21, 25, 4, "", ""},
    {0x138, 40, 21, 4, 4, "Alt", ""},
    {0x15D, 48, 21, 4, 4, "Menu", ""},
    {0x15C, 52, 21, 4, 4, "Win", ""},
    {0x11D, 56, 21, 4, 4, "Ctrl", ""},
    {0x14B, 62, 21, 4, 4, "\u25C0", ""},
    {0x150, 66, 21, 4, 4, "\u25BC", ""},
    {0x14D, 70, 21, 4, 4, "\u25B6", ""},
    {0x052, 76, 21, 8, 4, "0", ""},
    {0x053, 84, 21, 4, 4, ".", ""},
};

// Converts quarter units to window pixels. The result is the full cell with no gap taken off, so
// neighbours touch: Tab covers qx 0 to 7 and Q starts at 7. With a quarter of 10 pixels, Backspace
// (52, 5, 8, 4) becomes x 560, y 230, width 80, height 40.
Rect quarterRect(int qx, int qy, int qw, int qh) {
    return {kBlockX + qx * kQuarter, kBlockY + qy * kQuarter, qw * kQuarter, qh * kQuarter};
}

// The skin key of a key button, as the key view places it.
std::string skinKeyOf(int controlId) {
    // The lookup result is dereferenced without a test, so the id must be one that the key view
    // knows. Fn does not come through here; buildKeys writes its skin key out.
    return editing::keyButtonSkinKey(*editing::keyViewTargetOf(controlId));
}

// Works on bytes, not characters. An arrow legend is several bytes long in UTF-8 and would pass
// for a word by its length, which is why the first byte is tested as well. An empty legend leaves
// at the size test, before s[0] is looked at.
bool isWordLegend(const std::string& s) {
    // Multi-letter names get the smaller face; glyphs and F-keys stay large.
    if (s.size() <= 1 || static_cast<unsigned char>(s[0]) >= 0x80) {
        return false;
    }
    // "F1" to "F12" have at most three bytes and stay large, while "PgUp" or "Ins" count as words.
    // A new short name starting with F would also be taken for a function key.
    return !(s[0] == 'F' && s.size() <= 3);
}

// Joins three sources in a fixed order: the program's key buttons, then Fn, then the G keys. The
// order of the first part comes from keyButtons(), not from the geometry table, which only adds
// place and legends.
std::vector<KeyCap> buildKeys() {
    std::map<uint16_t, const KeyGeometry*> geometryOf;
    for (const auto& g : kGeometry) {
        // The pointers stay valid because the table has static storage. If a code were listed
        // twice, the later row would replace the earlier one.
        geometryOf[g.code] = &g;
    }
    std::vector<KeyCap> caps;
    for (const keys::KeyButton& b : keys::keyButtons()) {
        // at() throws std::out_of_range when a button has no geometry row, so a key added to the
        // program stops the build of the layout instead of vanishing from it. A geometry row
        // without a button is simply not used.
        const KeyGeometry* g = geometryOf.at(b.code);
        KeyCap k;
        k.position = b.position;
        k.controlId = b.controlId;
        k.keyCode = b.code;
        k.colourSlot = lighting::slotOfButton(b.controlId);
        k.layoutKey = skinKeyOf(b.controlId);
        k.rect = quarterRect(g->qx, g->qy, g->qw, g->qh);
        k.top = g->top;
        k.bottom = g->bottom;
        // Only single-legend keys can get the small face; a key with two legends keeps the large
        // one whatever its upper text is.
        k.small = k.bottom.empty() && isWordLegend(k.top);
        caps.push_back(k);
    }
    KeyCap fn;
    // Fn has no key code and no geometry row, so keyCode and position are not assigned, and its
    // place is given by hand.
    fn.controlId = keys::kFnButtonId;
    fn.colourSlot = lighting::slotOfButton(keys::kFnButtonId);
    fn.layoutKey = "KEY_FN";
    // Fills the hole in the space row between the right Alt, which ends at qx 44, and Menu, which
    // starts at 48.
    fn.rect = quarterRect(44, 21, 4, 4);
    fn.top = "Fn";
    caps.push_back(fn);
    for (int n = 1; n <= keys::kGButtonCount; ++n) {
        KeyCap g;
        // n counts from 1 to match the legend, while the id array counts from 0.
        g.controlId = keys::gButtonIds()[n - 1];
        g.colourSlot = lighting::slotOfButton(g.controlId);
        g.layoutKey = skinKeyOf(g.controlId);
        // G keys are placed in pixels, off the quarter grid: 60 wide with a step of 67, so 7
        // pixels stay free between them. G1 starts at 40, G2 at 107, G3 at 174.
        g.rect = {kBlockX + (n - 1) * 67, kGRowY, 60, 30};
        g.top = "G" + std::to_string(n);
        caps.push_back(g);
    }
    return caps;
}

// Lets the rows below leave out label and icon. In those rows LabelButton and Led come with a
// label, IconButton comes with an icon, and Button has neither.
Control ctl(const char* key, int id, Rect r, Look look, const char* label = "",
            Icon icon = Icon::None) {
    return Control{key, id, r, look, label, icon};
}

// Control ids are not unique here: many entries have id 0, and the direction controls repeat
// theirs. The key is what tells entries apart. Other windows also reuse ids from this one with
// another meaning, so an id says little without its window.
Window buildMain() {
    Window w;
    w.name = "Main";
    w.iniFile = "Main.ini";
    w.background = "main_bg.jpg";
    w.mask = "main_mask.png";
    w.width = 1000;
    w.height = 700;
    auto& c = w.controls;
    // Title bar.
    c.push_back(ctl("PELLIX_LINK", 1121, {22, 10, 176, 34}, Look::Logo));
    c.push_back(ctl("CONTROL_HELP", 1122, {858, 12, 30, 28}, Look::IconButton, "", Icon::Help));
    c.push_back(ctl("CONTROL_MENU", 1139, {892, 12, 30, 28}, Look::IconButton, "", Icon::Menu));
    c.push_back(
        ctl("CONTROL_MINIMIZE", 1123, {926, 12, 30, 28}, Look::IconButton, "", Icon::Minimize));
    c.push_back(ctl("CONTROL_CLOSE", 1124, {960, 12, 30, 28}, Look::IconButton, "", Icon::Close));
    // Profile bar: arrows step through the profiles, the flip bars mark the active one.
    c.push_back(ctl("LEFT_ARROW", 0, {22, 64, 26, 32}, Look::Arrow));
    // The three profile buttons are 112 wide with a step of 116. The flip bars below depend on
    // these positions.
    c.push_back(ctl("FUNC_PROFILE1", 1135, {52, 62, 112, 36}, Look::Button));
    c.push_back(ctl("FUNC_PROFILE2", 1136, {168, 62, 112, 36}, Look::Button));
    c.push_back(ctl("FUNC_PROFILE3", 1137, {284, 62, 112, 36}, Look::Button));
    c.push_back(ctl("RIGHT_ARROW", 0, {400, 64, 26, 32}, Look::Arrow));
    // Each bar is centred under its profile button and starts 3 pixels below it: 52 + (112 - 40) /
    // 2 = 88, and 62 + 36 + 3 = 101. Move a button and its bar has to move too.
    c.push_back(ctl("FLIP_0", 0, {88, 101, 40, 5}, Look::Flip));
    c.push_back(ctl("FLIP_1", 0, {204, 101, 40, 5}, Look::Flip));
    c.push_back(ctl("FLIP_2", 0, {320, 101, 40, 5}, Look::Flip));
    // The program writes the active profile's name on it, with a drop-down arrow.
    c.push_back(ctl("FUNC_PROFILES", 1005, {470, 62, 120, 36}, Look::Button));
    c.push_back(ctl("FUNC_MACRO", 1007, {596, 62, 120, 36}, Look::Button));
    c.push_back(ctl("FUNC_SWITCH", 1144, {722, 62, 128, 36}, Look::Button));
    c.push_back(ctl("FUNC_DEFAULT", 1138, {856, 62, 122, 36}, Look::Button));
    // Lock indicators above the numeric pad.
    c.push_back(ctl("LOCK_NUM", 0, {800, 180, 40, 40}, Look::Led, "NUM"));
    // The indicators are 40 wide with a step of 40, in absolute pixels. With a quarter of 10, x
    // 800 is the first column of the numeric pad (40 + 76 * 10), but a change of pitch or block
    // corner would not carry them along.
    c.push_back(ctl("LOCK_CAPS", 0, {840, 180, 40, 40}, Look::Led, "CAPS"));
    c.push_back(ctl("LOCK_SCROLL", 0, {880, 180, 40, 40}, Look::Led, "SCRL"));
    // The keyboard never reports its Windows-key lock: nothing to show there.
    c.push_back(ctl("LOCK_AB", 0, {920, 180, 40, 40}, Look::Hidden));
    // Lighting panel.
    const int y0 = lightingCard().y;
    // y0 is 462, so an offset of 14 gives y 476. Offset plus height has to stay below the card's
    // height of 166. The x values are absolute and do not follow the card.
    c.push_back(ctl("CONTROL_DengStatic", 1171, {40, y0 + 14, 130, 20}, Look::Text));
    c.push_back(ctl("CONTROL_DengStaPic", 1167, {176, y0 + 10, 56, 26}, Look::Picture));
    c.push_back(ctl("CONTROL_XGcombox", 1146, {40, y0 + 46, 192, 26}, Look::Plain));
    c.push_back(ctl("CONTROL_UsbStatic", 1204, {40, y0 + 88, 192, 20}, Look::Text));
    // Four buttons of 45 with gaps of 4 take up 192 pixels, the same width as the combo box and
    // the caption above them.
    c.push_back(ctl("FUNC_REPORT1", 1147, {40, y0 + 114, 45, 30}, Look::LabelButton, "1000"));
    c.push_back(ctl("FUNC_REPORT2", 1168, {89, y0 + 114, 45, 30}, Look::LabelButton, "500"));
    c.push_back(ctl("FUNC_REPORT3", 1169, {138, y0 + 114, 45, 30}, Look::LabelButton, "250"));
    c.push_back(ctl("FUNC_REPORT4", 1170, {187, y0 + 114, 45, 30}, Look::LabelButton, "125"));
    c.push_back(ctl("CONTROL_LightStatic", 1172, {276, y0 + 14, 200, 20}, Look::Text));
    c.push_back(ctl("CONTROL_LightSlider", 1178, {276, y0 + 40, 200, 24}, Look::Picture));
    c.push_back(ctl("CONTROL_SpeedStatic", 1166, {276, y0 + 88, 200, 20}, Look::Text));
    c.push_back(ctl("CONTROL_SpeedSlider", 1179, {276, y0 + 114, 200, 24}, Look::Picture));
    // Direction: the same place for every mode group.
    for (const char* suffix : {"", "2", "3"}) {
        const std::string s = suffix;
        // The suffix gives three sets of keys that share ids and rectangles. The pointer handed to
        // ctl belongs to a temporary string that ends with this statement, so Control has to keep
        // its own copy of the text.
        c.push_back(
            ctl(("CONTROL_BLFXStatic" + s).c_str(), 1148, {520, y0 + 14, 180, 20}, Look::Text));
        c.push_back(
            ctl(("CONTROL_BLFXLStaPic" + s).c_str(), 1149, {520, y0 + 40, 44, 32}, Look::Picture));
        c.push_back(
            ctl(("CONTROL_BLFXRStaPic" + s).c_str(), 1150, {572, y0 + 40, 44, 32}, Look::Picture));
    }
    // Mode-17 colours share the direction column (never shown together).
    c.push_back(ctl("CONTROL_HONGPIC", 1194, {520, y0 + 40, 36, 32}, Look::Picture));
    c.push_back(ctl("CONTROL_HUANGPIC", 1195, {562, y0 + 40, 36, 32}, Look::Picture));
    c.push_back(ctl("CONTROL_LVPIC", 1196, {604, y0 + 40, 36, 32}, Look::Picture));
    c.push_back(ctl("CONTROL_LANPIC", 1197, {646, y0 + 40, 36, 32}, Look::Picture));
    // User mode tool and list (mode 20 only) also share that column.
    c.push_back(ctl("CONTROL_USERgjStatic", 1163, {520, y0 + 14, 180, 20}, Look::Text));
    c.push_back(ctl("CONTROL_USERgjStaPic1", 1164, {520, y0 + 40, 44, 32}, Look::Picture));
    c.push_back(ctl("CONTROL_USERgjStaPic2", 1165, {572, y0 + 40, 44, 32}, Look::Picture));
    c.push_back(ctl("CONTROL_umCombo", 1198, {520, y0 + 112, 200, 26}, Look::Plain));
    // Colour groups: main and second group take the same place.
    c.push_back(ctl("CONTROL_HXysStatic", 1154, {760, y0 + 14, 100, 20}, Look::Text));
    c.push_back(ctl("CONTROL_HXysButton", 1155, {760, y0 + 40, 64, 30}, Look::Swatch));
    c.push_back(ctl("CONTROL_HXsjsStaPic", 1156, {840, y0 + 43, 46, 24}, Look::Picture));
    c.push_back(ctl("CONTROL_HXsjsStatic", 1173, {892, y0 + 45, 80, 20}, Look::Text));
    c.push_back(ctl("CONTROL_FYYSStatic", 1151, {760, y0 + 14, 100, 20}, Look::Text));
    c.push_back(ctl("CONTROL_FYYSButton", 1152, {760, y0 + 40, 64, 30}, Look::Swatch));
    c.push_back(ctl("CONTROL_FYSJSStaPic", 1175, {840, y0 + 43, 46, 24}, Look::Picture));
    c.push_back(ctl("CONTROL_FYSJSStatic", 1176, {892, y0 + 45, 80, 20}, Look::Text));
    // This group lies over the two above, but it needs two swatches side by side, at 760 and 860,
    // where the others have one swatch and a picture.
    c.push_back(ctl("CONTROL_USERysStatic", 1159, {760, y0 + 14, 96, 20}, Look::Text));
    c.push_back(ctl("CONTROL_USERysButton", 1160, {760, y0 + 40, 64, 30}, Look::Swatch));
    c.push_back(ctl("CONTROL_USERjsStatic", 1161, {860, y0 + 14, 110, 20}, Look::Text));
    c.push_back(ctl("CONTROL_USERjsButton", 1162, {860, y0 + 40, 64, 30}, Look::Swatch));
    c.push_back(ctl("COLOR_R", 1208, {760, y0 + 112, 50, 26}, Look::Plain));
    c.push_back(ctl("COLOR_G", 1209, {818, y0 + 112, 50, 26}, Look::Plain));
    c.push_back(ctl("COLOR_B", 1210, {876, y0 + 112, 50, 26}, Look::Plain));
    // Controls the panel reads but never shows.
    c.push_back(ctl("CONTROL_RGBStatic", 1207, {760, y0 + 88, 100, 20}, Look::Hidden));
    // Hidden entries still have real rectangles, and many lie exactly on visible controls:
    // CONTROL_JTysButton has the place of CONTROL_HXysButton. Giving one of them a visible look
    // would therefore need a new place as well.
    c.push_back(ctl("CONTROL_JDTStatic", 0, {520, y0 + 88, 180, 20}, Look::Hidden));
    c.push_back(ctl("CONTROL_FYCFStatic", 0, {520, y0 + 88, 180, 20}, Look::Hidden));
    c.push_back(ctl("CONTROL_FYdjcfStatic", 0, {568, y0 + 114, 60, 20}, Look::Hidden));
    c.push_back(ctl("CONTROL_FYggcfStatc", 0, {664, y0 + 114, 60, 20}, Look::Hidden));
    c.push_back(ctl("CONTROL_FYdjcfStaPic", 0, {520, y0 + 112, 44, 24}, Look::Hidden));
    c.push_back(ctl("CONTROL_FYggcfStaPic", 0, {616, y0 + 112, 44, 24}, Look::Hidden));
    c.push_back(ctl("CONTROL_JTysStatic", 0, {760, y0 + 14, 100, 20}, Look::Hidden));
    c.push_back(ctl("CONTROL_JTysButton", 0, {760, y0 + 40, 64, 30}, Look::Hidden));
    c.push_back(ctl("CONTROL_TSysStatic", 0, {760, y0 + 14, 100, 20}, Look::Hidden));
    c.push_back(ctl("CONTROL_TSysButton", 0, {760, y0 + 40, 64, 30}, Look::Hidden));
    c.push_back(ctl("CONTROL_TSsjsStatic", 0, {892, y0 + 45, 80, 20}, Look::Hidden));
    c.push_back(ctl("CONTROL_TSsjsStaPic", 0, {840, y0 + 43, 46, 24}, Look::Hidden));
    c.push_back(ctl("CONTROL_CDysStatic", 0, {760, y0 + 14, 100, 20}, Look::Hidden));
    c.push_back(ctl("CONTROL_CDysButton", 0, {760, y0 + 40, 64, 30}, Look::Hidden));
    c.push_back(ctl("CONTROL_CDsjsStatic", 0, {892, y0 + 45, 80, 20}, Look::Hidden));
    c.push_back(ctl("CONTROL_CDsjsStaPic", 0, {840, y0 + 43, 46, 24}, Look::Hidden));
    for (int i = 1; i <= 8; ++i) {
        // Gives ids 1211 to 1218, following directly on COLOR_B's 1210. The step is 26, so the
        // last one starts at 942 and ends at 964, inside the card's right edge at 978.
        c.push_back(ctl(("CONTROL_Color" + std::to_string(i)).c_str(), 1210 + i,
                        {760 + (i - 1) * 26, y0 + 88, 22, 18}, Look::Hidden));
    }
    c.push_back(ctl("CONTROL_Network", 0, {300, 658, 24, 24}, Look::Hidden));
    c.push_back(ctl("CONTROL_Facebook", 0, {328, 658, 24, 24}, Look::Hidden));
    c.push_back(ctl("CONTROL_twitter", 0, {356, 658, 24, 24}, Look::Hidden));
    // Bottom bar.
    c.push_back(ctl("PELLIX_VER", 0, {26, 660, 260, 18}, Look::Text));
    // CONTROL_OK has id 1 and CONTROL_CANCEL id 2 in every window here that has these keys,
    // whereas CONTROL2_APPLY has a different id in each.
    c.push_back(ctl("CONTROL_OK", 1, {700, 652, 88, 34}, Look::Button));
    c.push_back(ctl("CONTROL_CANCEL", 2, {794, 652, 88, 34}, Look::Button));
    c.push_back(ctl("CONTROL2_APPLY", 1006, {888, 652, 90, 34}, Look::Button));
    return w;
}

// The pages of this window are laid over one another in the same area, so controls of different
// pages overlap on purpose. Only controls of the same page have to keep clear of each other.
Window buildComposite() {
    Window w;
    w.name = "Composite";
    w.iniFile = "Composite.ini";
    w.background = "key_bg.jpg";
    w.mask = "key_mask.png";
    w.width = 520;
    w.height = 400;
    auto& c = w.controls;
    c.push_back(ctl("CONTROL_TITLE", 1131, {20, 14, 380, 24}, Look::Text));
    c.push_back(ctl("CONTROL_OSK", 1132, {466, 12, 36, 28}, Look::IconButton, "", Icon::Keyboard));
    c.push_back(ctl("CONTROL_KEY", 1028, {16, 50, 118, 32}, Look::Tab));
    c.push_back(ctl("CONTROL_MACRO", 1029, {138, 50, 118, 32}, Look::Tab));
    c.push_back(ctl("CONTROL_MEDIA", 1030, {260, 50, 118, 32}, Look::Tab));
    c.push_back(ctl("CONTROL_FUNCTION", 1031, {382, 50, 122, 32}, Look::Tab));
    // The page area covers x 16 to 504 and y 86 to 346, as wide as the four tabs together. The
    // page controls below all stay inside it.
    c.push_back(ctl("CONTROL_MASK", 1033, {16, 86, 488, 260}, Look::Page));
    // Single-key page.
    c.push_back(ctl("TISHI_SINGLE_STATIC", 1201, {32, 98, 456, 36}, Look::Text));
    c.push_back(ctl("KEY_SETTING", 1199, {32, 140, 300, 20}, Look::Text));
    // A choice consists of radio, caption and field; the second choice repeats the first 74 pixels
    // lower (166 to 240, 168 to 242, 196 to 270).
    c.push_back(ctl("FUNC_KEY_RADIO_KB", 1185, {32, 166, 24, 24}, Look::Radio));
    c.push_back(ctl("FUNC_KEY_RADIO_KB_STATIC", 1134, {62, 168, 260, 20}, Look::Text));
    c.push_back(ctl("FUNC_KEY_INPUT", 1127, {62, 196, 280, 28}, Look::Field));
    c.push_back(ctl("FUNC_KEY_RADIO_MOU", 1186, {32, 240, 24, 24}, Look::Radio));
    c.push_back(ctl("FUNC_KEY_RADIO_MOU_STATIC", 1135, {62, 242, 260, 20}, Look::Text));
    c.push_back(ctl("FUNC_MOUSE_SELECT", 1187, {62, 270, 280, 28}, Look::Field));
    // Macro page.
    c.push_back(ctl("MARCO_NAME_SETTING", 1200, {32, 96, 232, 20}, Look::Text));
    c.push_back(ctl("FUNC_MACRO_LIST", 1126, {32, 120, 232, 28}, Look::Field));
    c.push_back(ctl("FUNC_MACRO_ADD", 1017, {270, 120, 32, 28}, Look::IconButton, "", Icon::Plus));
    c.push_back(
        ctl("FUNC_MACRO_DELETE", 1018, {306, 120, 32, 28}, Look::IconButton, "", Icon::Minus));
    c.push_back(ctl("FUNC_MACRO_LIST2", 1019, {32, 156, 232, 180}, Look::Field));
    c.push_back(ctl("FUNC_MACRO_RECORD", 1020, {276, 156, 212, 30}, Look::Button));
    // The edit buttons form two columns, at 276 and 384, each 104 wide with 4 between them. That
    // adds up to 212, the width of the record button above.
    c.push_back(ctl("FUNC_MACRO_UP_TOP", 1023, {276, 192, 104, 28}, Look::Button));
    c.push_back(ctl("FUNC_MACRO_UP", 1024, {384, 192, 104, 28}, Look::Button));
    c.push_back(ctl("FUNC_MACRO_DOWN", 1025, {276, 224, 104, 28}, Look::Button));
    c.push_back(ctl("FUNC_MACRO_DOWN_BOTTOM", 1026, {384, 224, 104, 28}, Look::Button));
    c.push_back(ctl("FUNC_MACRO_DELETE2", 1021, {276, 256, 104, 28}, Look::Button));
    c.push_back(ctl("FUNC_MACRO_CLEAR", 1022, {384, 256, 104, 28}, Look::Button));
    c.push_back(ctl("FUNC_MACRO_RECORD_DELAY", 1027, {276, 290, 20, 20}, Look::Text));
    c.push_back(ctl("FUNC_MACRO_RECORD_DELAY2", 1133, {300, 290, 188, 20}, Look::Text));
    c.push_back(ctl("FUNC_MACRO_CYCLES_PROMPT", 1130, {276, 316, 120, 20}, Look::Text));
    c.push_back(ctl("FUNC_MACRO_CYCLES", 1125, {400, 312, 88, 26}, Look::Field));
    // Multimedia and keyboard-function pages.
    c.push_back(ctl("MEDIA_SETTING_TISHI", 1202, {32, 98, 456, 36}, Look::Text));
    c.push_back(ctl("FUNC_MEDIA_SELECT", 1128, {32, 140, 456, 194}, Look::Field));
    c.push_back(ctl("FUNCTION_KEY_SETTING_TISHI", 1203, {32, 98, 456, 36}, Look::Text));
    c.push_back(ctl("FUNC_FUNCTION_SELECT", 1129, {32, 140, 456, 194}, Look::Field));
    // Frame buttons.
    c.push_back(
        ctl("CONTROL_CLEAR", 1032, {16, 356, 96, 32}, Look::LabelButton, "Clear", Icon::Eraser));
    c.push_back(ctl("CONTROL2_APPLY", 1015, {226, 356, 88, 32}, Look::Button));
    c.push_back(ctl("CONTROL_OK", 1, {320, 356, 88, 32}, Look::Button));
    c.push_back(ctl("CONTROL_CANCEL", 2, {414, 356, 90, 32}, Look::Button));
    return w;
}

// Apart from the program list, the controls are buttons with labels given here, not plain Button
// entries as in the main window's bottom bar.
Window buildProfile() {
    Window w;
    w.name = "Profile";
    w.iniFile = "Profile.ini";
    w.background = "Profile_bg.jpg";
    w.mask = "Profile_mask.png";
    w.width = 480;
    w.height = 340;
    auto& c = w.controls;
    c.push_back(ctl("PROGRAM_LIST", 1007, {20, 56, 440, 196}, Look::Field));
    c.push_back(ctl("FUNC_ADD", 1010, {20, 262, 96, 30}, Look::LabelButton, "New"));
    c.push_back(ctl("FUNC_LOAD", 1008, {122, 262, 96, 30}, Look::LabelButton, "Open"));
    c.push_back(ctl("FUNC_DELETE", 1011, {224, 262, 96, 30}, Look::LabelButton, "Remove"));
    // The lower row is set from the right: three buttons of 88 with gaps of 6 end at 460, the
    // right edge of the list. The upper row starts from the list's left edge instead.
    c.push_back(ctl("CONTROL_OK", 1, {184, 298, 88, 30}, Look::LabelButton, "OK"));
    c.push_back(ctl("CONTROL_CANCEL", 2, {278, 298, 88, 30}, Look::LabelButton, "Cancel"));
    c.push_back(ctl("CONTROL2_APPLY", 1012, {372, 298, 88, 30}, Look::LabelButton, "Apply"));
    return w;
}

// Reuses ids that the main window gives to other controls: 1178 and 1179 are its sliders and 1147
// is FUNC_REPORT1. Code that handles an id has to know which window it came from.
Window buildUpdate() {
    Window w;
    w.name = "UpdateDlg";
    w.iniFile = "UpdateDlg.ini";
    w.background = "update_bg.jpg";
    w.mask = "update_mask.png";
    w.width = 440;
    w.height = 226;
    auto& c = w.controls;
    c.push_back(ctl("CONTROL_UPStatic", 1179, {24, 54, 392, 20}, Look::Text));
    c.push_back(ctl("CONTROL_UPCombox", 1178, {24, 80, 300, 28}, Look::Field));
    c.push_back(ctl("CONTROL_OPENButton", 1181, {332, 80, 84, 28}, Look::LabelButton, "Browse"));
    c.push_back(
        ctl("CONTROL_BACKUPButton", 1182, {24, 178, 120, 32}, Look::LabelButton, "Back up"));
    // The area between the file row, which ends at y 108, and this button row at 178 has no
    // control in it.
    c.push_back(ctl("CONTROL_UPButton", 1147, {204, 178, 104, 32}, Look::LabelButton, "Update"));
    c.push_back(ctl("CONTROL_CUPButton", 1180, {314, 178, 102, 32}, Look::LabelButton, "Cancel"));
    return w;
}

// Controls keep a margin of 24 on both sides, so full-width ones are 472 wide in a window of 520.
Window buildAutoSwitch() {
    Window w;
    w.name = "AutoSwitch";
    w.iniFile = "AutoSwitch.ini";
    w.background = "autoswitch_bg.jpg";
    w.mask = "autoswitch_mask.png";
    w.width = 520;
    w.height = 424;
    auto& c = w.controls;
    c.push_back(ctl("AUTO_ENABLED", 1301, {24, 52, 472, 26}, Look::Text));
    c.push_back(ctl("AUTO_BACKEND", 1302, {24, 80, 472, 36}, Look::Text));
    c.push_back(ctl("AUTO_DEFAULT_LABEL", 1303, {24, 124, 236, 26}, Look::Text));
    c.push_back(ctl("AUTO_DEFAULT", 1304, {268, 124, 228, 26}, Look::Field));
    c.push_back(ctl("AUTO_RULES", 1305, {24, 160, 472, 150}, Look::Field));
    // Name field and both buttons share one line: 24 to 296, 304 to 396 and 404 to 496, with gaps
    // of 8. Widening one means narrowing another to stay within the margin.
    c.push_back(ctl("AUTO_NAME", 1306, {24, 320, 272, 28}, Look::Field));
    c.push_back(ctl("FUNC_ADD", 1010, {304, 320, 92, 28}, Look::LabelButton, "Add"));
    c.push_back(ctl("FUNC_DELETE", 1011, {404, 320, 92, 28}, Look::LabelButton, "Remove"));
    c.push_back(ctl("AUTO_HINT", 1307, {24, 352, 472, 20}, Look::Text));
    c.push_back(ctl("CONTROL_CLOSE", 2, {408, 380, 88, 30}, Look::LabelButton, "Close"));
    return w;
}

// No control is placed above y 100; that part of the window shows only the background.
Window buildAbout() {
    Window w;
    w.name = "About";
    w.iniFile = "About.ini";
    w.background = "about_bg.jpg";
    w.mask = "about_mask.png";
    w.width = 400;
    w.height = 260;
    auto& c = w.controls;
    c.push_back(ctl("CONTROL_JIESHAO", 1206, {24, 100, 352, 70}, Look::Text));
    c.push_back(ctl("CONTROL_BANQUAN", 1205, {24, 176, 352, 36}, Look::Text));
    c.push_back(ctl("CONTROL_OK", 1, {292, 218, 88, 30}, Look::Button));
    return w;
}

}  // namespace

// Built on the first call and kept until the program ends, so references to the caps stay valid.
// If buildKeys throws, nothing is stored and the next call tries again.
const std::vector<KeyCap>& mainKeys() {
    static const std::vector<KeyCap> keys = buildKeys();
    return keys;
}

// Spans x 22 to 978 and y 112 to 448, and has to enclose the G row and the key block. With a
// quarter of 10 the keys end at x 960 and y 430, which leaves 18 pixels on all four sides, but the
// size is fixed and does not follow the pitch.
Rect keyboardPlate() {
    return {22, 112, 956, 336};
}

// Has the plate's left edge and width and starts 14 pixels below it. buildMain reads y from here,
// so a new y shifts the lighting controls too, while the bottom bar at 652 stays put; the card now
// ends at 628.
Rect lightingCard() {
    return {22, 462, 956, 166};
}

// buildMain calls lightingCard, which returns constants, so the accessors can be called in any
// order.
const Window& mainWindow() {
    static const Window w = buildMain();
    return w;
}

const Window& compositeWindow() {
    static const Window w = buildComposite();
    return w;
}

const Window& profileWindow() {
    static const Window w = buildProfile();
    return w;
}

const Window& updateWindow() {
    static const Window w = buildUpdate();
    return w;
}

const Window& autoSwitchWindow() {
    static const Window w = buildAutoSwitch();
    return w;
}

const Window& aboutWindow() {
    static const Window w = buildAbout();
    return w;
}

const std::vector<ArrowPoint>& arrowPoints() {
    // Cells of 26 x 32: released and pressed looks of the left and the right
    // arrow; row 1 the active look, row 2 the dimmed one. The cut is made one
    // pixel up and left of the point, so each point is its cell corner + 1.
    static const std::vector<ArrowPoint> points = {
        {"UP_ARROW_LEFT1", 1, 1},     {"DOWN_ARROW_LEFT1", 27, 1},   {"UP_ARROW_RIGHT1", 53, 1},
        {"DOWN_ARROW_RIGHT1", 79, 1}, {"UP_ARROW_LEFT2", 1, 33},     {"DOWN_ARROW_LEFT2", 27, 33},
        {"UP_ARROW_RIGHT2", 53, 33},  {"DOWN_ARROW_RIGHT2", 79, 33},
    };
    // As an example, DOWN_ARROW_RIGHT2 is in the fourth column and second row: 3 * 26 + 1 = 79 and
    // 32 + 1 = 33. The cell size equals that of LEFT_ARROW and RIGHT_ARROW in the main window, so
    // all three have to change together.
    return points;
}

// Four columns of 26, the cell width used in arrowPoints.
int arrowSheetWidth() {
    return 104;
}
// Two rows of 32, one for each look.
int arrowSheetHeight() {
    return 64;
}

// Linear search for an exact, case-sensitive match; with a repeated key the first entry wins. The
// result refers into the window's own list, so it must not outlive the window passed in.
const Control& controlOf(const Window& window, const std::string& key) {
    for (const auto& c : window.controls) {
        if (c.key == key) {
            return c;
        }
    }
    // A missing key is an error rather than an empty result, so callers need no test. The message
    // names both key and window because the same key, such as CONTROL_OK, exists in several
    // windows.
    throw std::out_of_range("no control " + key + " in " + window.name);
}

}  // namespace qm::tools
