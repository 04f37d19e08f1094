// Checks the run-time data that the build generates beside the programs
// (bin/Skins, bin/Lang0416.ini, bin/Help): every layout key the windows read
// is there once and parses as x,y,w,h inside its window, the pictures have the
// sizes the controls need, and every text key the program asks for exists.
#include "app/AppPaths.h"
#include "app/SkinLayout.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace qm::app {
namespace {

// QUILLMAP_BINARY_DIR comes from the build. Both folder names end in a slash because file names
// are appended directly, and kData has to stay above kSkins, which is initialised from it.
const std::string kData = std::string(QUILLMAP_BINARY_DIR) + "/bin/";
const std::string kSkins = kData + "Skins/";

// Picture size in pixels. The -1 defaults stand for a picture that could not be read. Two
// unreadable pictures compare equal, so a test has to check that one size is positive before it
// compares another with it.
struct Size {
    int w = -1;
    int h = -1;
    bool operator==(const Size&) const = default;
};

// Reads the whole file unchanged, without newline translation. A missing file gives an empty
// string, which no header check in pictureSize accepts and in which no page text is found.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Big-endian 16-bit value: bytes 03 E8 give 1000. The casts keep bytes from 0x80 up from turning
// negative where char is signed. The caller must make sure that at + 1 is inside the string.
int be16(const std::string& b, size_t at) {
    return (uint8_t(b[at]) << 8) | uint8_t(b[at + 1]);
}

// Little-endian 32-bit value: bytes 20 03 00 00 give 800. It is put together unsigned, so that the
// top byte can be shifted into the highest bit, and turned into int last, so FE FF FF FF gives -2.
// The caller checks the bounds.
int le32(const std::string& b, size_t at) {
    return int(uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
               uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24);
}

// Picture size from the file header (JPEG frame header, PNG IHDR, BMP info
// header); {-1, -1} when the file is missing or not one of these.
Size pictureSize(const std::string& path) {
    const std::string b = readBytes(path);
    // PNG stores width and height as 32-bit big-endian numbers at offsets 16 and 20. Just the
    // lower halves, at 18 and 22, are read, which is exact up to 65535 pixels. The size check
    // covers the last byte used, 23.
    if (b.size() > 24 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
        return {be16(b, 18), be16(b, 22)};
    }
    // The width is at offset 18 and the height at 22. A BMP whose rows run from top to bottom has
    // a negative height, so its absolute value is taken.
    if (b.size() > 26 && b.compare(0, 2, "BM") == 0) {
        return {le32(b, 18), std::abs(le32(b, 22))};
    }
    // A JPEG starts with the two-byte marker FF D8, followed by segments that have to be walked
    // until the one with the frame size turns up.
    if (b.size() > 4 && uint8_t(b[0]) == 0xFF && uint8_t(b[1]) == 0xD8) {
        size_t at = 2;
        // The bound keeps at + 8, the last byte a frame header is read at, inside the file. A
        // segment that does not start with FF ends the walk, and the size stays unknown.
        while (at + 9 < b.size() && uint8_t(b[at]) == 0xFF) {
            const int marker = uint8_t(b[at + 1]);
            // C0 to CF are the frame headers of the different JPEG codings, except C4, C8 and CC,
            // which share the range but carry no picture size.
            const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                               marker != 0xC8 && marker != 0xCC;
            if (frame) {
                // After the marker come a two-byte length and one byte of precision, so the height
                // is at + 5 and the width at + 7; height comes first in the file.
                return {be16(b, at + 7), be16(b, at + 5)};
            }
            // The length counts its own two bytes but not the two of the marker. A segment at 2
            // with length 16 is followed by one at 2 + 2 + 16 = 20. Each round moves on by at
            // least 2, so the loop ends.
            at += 2 + size_t(be16(b, at + 2));
        }
    }
    return {};
}

// Splits at white space; several blanks in a row give no empty words. The key lists in this file
// are joined from string literals, so each piece needs a blank at its end or the next one's start,
// or two keys melt into one.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// The parameter is unsigned char because toupper is undefined for negative values other than EOF,
// which a plain char can hold.
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

// Key slot of a key code, as the key buttons' layout keys number them.
std::string keyLayoutKey(int code) {
    // Codes below 0x100 are their own slot, so 0x01E gives KEY_01E. The others move down by 0x80:
    // 0x11C gives 0x9C and so KEY_09C. The plain codes used here end at 0x73 and the moved ones
    // start at 0x9C, so no two buttons share a key.
    const int slot = code < 0x100 ? code : (code - 0x80) & 0xFF;
    char buf[16];
    std::snprintf(buf, sizeof buf, "KEY_%03X", slot);
    return buf;
}

// The key codes of the main window's 106 key buttons.
const std::vector<int>& keyButtonCodes() {
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid.
    static const std::vector<int> codes = [] {
        std::vector<int> c;
        // 0x01 to 0x53 without a gap gives 83 codes; the 23 listed below make up the 106. The
        // overlap test counts on that total.
        for (int code = 0x01; code <= 0x53; ++code) {
            c.push_back(code);
        }
        for (int code :
             {0x056, 0x057, 0x058, 0x073, 0x11C, 0x11D, 0x135, 0x137, 0x138, 0x145, 0x147, 0x148,
              0x149, 0x14B, 0x14D, 0x14F, 0x150, 0x151, 0x152, 0x153, 0x15B, 0x15C, 0x15D}) {
            c.push_back(code);
        }
        return c;
    }();
    return codes;
}

// One skin file and the layout keys it must hold, as a blank-separated list for words().
struct SkinFile {
    const char* file;
    std::string keys;
};

// The required keys for each window's layout file, built on the first call. A layout key that a
// window starts to read has to be added here to be checked.
const std::vector<SkinFile>& skinFiles() {
    static const std::vector<SkinFile> files = [] {
        std::string mainKeys =
            "PELLIX_LINK FUNC_PROFILES FUNC_MACRO CONTROL_OK CONTROL_CANCEL CONTROL_HELP "
            "CONTROL_CLOSE CONTROL_MINIMIZE CONTROL_MENU CONTROL2_APPLY LOCK_CAPS LOCK_NUM "
            "LOCK_SCROLL LOCK_AB FLIP_0 FLIP_1 FLIP_2 PELLIX_VER FUNC_PROFILE1 FUNC_PROFILE2 "
            "FUNC_PROFILE3 FUNC_DEFAULT FUNC_SWITCH COLOR_R COLOR_G COLOR_B FUNC_REPORT1 "
            "FUNC_REPORT2 FUNC_REPORT3 FUNC_REPORT4 KEY_FN LEFT_ARROW RIGHT_ARROW "
            "CONTROL_UsbStatic CONTROL_RGBStatic CONTROL_DengStatic CONTROL_DengStaPic "
            "CONTROL_XGcombox CONTROL_JDTStatic CONTROL_LightStatic CONTROL_LightSlider "
            "CONTROL_SpeedStatic CONTROL_SpeedSlider CONTROL_BLFXStatic CONTROL_BLFXLStaPic "
            "CONTROL_BLFXRStaPic CONTROL_BLFXStatic2 CONTROL_BLFXLStaPic2 CONTROL_BLFXRStaPic2 "
            "CONTROL_BLFXStatic3 CONTROL_BLFXLStaPic3 CONTROL_BLFXRStaPic3 CONTROL_FYYSStatic "
            "CONTROL_FYYSButton CONTROL_FYSJSStaPic CONTROL_FYSJSStatic CONTROL_FYCFStatic "
            "CONTROL_FYdjcfStatic CONTROL_FYggcfStatc CONTROL_FYdjcfStaPic CONTROL_FYggcfStaPic "
            "CONTROL_HONGPIC CONTROL_HUANGPIC CONTROL_LVPIC CONTROL_LANPIC CONTROL_HXysStatic "
            "CONTROL_HXysButton CONTROL_HXsjsStatic CONTROL_HXsjsStaPic CONTROL_JTysStatic "
            "CONTROL_JTysButton CONTROL_USERysStatic CONTROL_USERysButton CONTROL_USERjsStatic "
            "CONTROL_USERjsButton CONTROL_USERgjStatic CONTROL_USERgjStaPic1 "
            "CONTROL_USERgjStaPic2 CONTROL_Network CONTROL_Facebook CONTROL_twitter "
            "CONTROL_TSysStatic CONTROL_TSysButton CONTROL_TSsjsStatic CONTROL_TSsjsStaPic "
            "CONTROL_CDysStatic CONTROL_CDysButton CONTROL_CDsjsStatic CONTROL_CDsjsStaPic "
            "CONTROL_umCombo";
        // The numbered keys are generated: CONTROL_Color1 to 8, then FUNC_G1 to 9. Each is added
        // with a leading blank, since the list so far ends without one.
        for (int i = 1; i <= 8; ++i) {
            mainKeys += " CONTROL_Color" + std::to_string(i);
        }
        for (int n = 1; n <= 9; ++n) {
            mainKeys += " FUNC_G" + std::to_string(n);
        }
        // Uses the same code list and the same naming as the overlap test, so both look at the
        // same buttons.
        for (int code : keyButtonCodes()) {
            mainKeys += " " + keyLayoutKey(code);
        }
        return std::vector<SkinFile>{
            {"Main.ini", mainKeys},
            {"Composite.ini",
             "CONTROL_MASK CONTROL_TITLE CONTROL_OSK CONTROL_CLEAR CONTROL_MEDIA CONTROL_MACRO "
             "CONTROL_KEY CONTROL_FUNCTION CONTROL_OK CONTROL_CANCEL FUNC_MACRO_DELETE "
             "FUNC_MACRO_ADD FUNC_MACRO_UP_TOP FUNC_MACRO_UP FUNC_MACRO_DOWN "
             "FUNC_MACRO_DOWN_BOTTOM FUNC_MACRO_DELETE2 FUNC_MACRO_CLEAR FUNC_MACRO_RECORD "
             "FUNC_MACRO_RECORD_DELAY FUNC_MACRO_RECORD_DELAY2 FUNC_MACRO_LIST FUNC_MACRO_LIST2 "
             "FUNC_MACRO_CYCLES FUNC_MACRO_CYCLES_PROMPT TISHI_SINGLE_STATIC MARCO_NAME_SETTING "
             "KEY_SETTING MEDIA_SETTING_TISHI FUNCTION_KEY_SETTING_TISHI FUNC_KEY_INPUT "
             "FUNC_MEDIA_SELECT FUNC_FUNCTION_SELECT FUNC_KEY_RADIO_KB FUNC_KEY_RADIO_KB_STATIC "
             "FUNC_KEY_RADIO_MOU FUNC_KEY_RADIO_MOU_STATIC"},
            {"Profile.ini",
             "CONTROL_OK CONTROL_CANCEL CONTROL2_APPLY FUNC_ADD FUNC_LOAD FUNC_DELETE "
             "PROGRAM_LIST"},
            {"UpdateDlg.ini",
             "CONTROL_UPStatic CONTROL_UPCombox CONTROL_CUPButton CONTROL_UPButton "
             "CONTROL_OPENButton CONTROL_BACKUPButton"},
        };
    }();
    return files;
}

// A window is as large as the background picture its layout file names under SCREEN/Main. If that
// cannot be read the result is -1, -1, which the callers catch with an ASSERT before they rely on
// it.
Size windowSize(const platform::IniFile& ini) {
    return pictureSize(kSkins + ini.getString("SCREEN", "Main", ""));
}

// Goes through the layout files one by one: first the window size, then duplicates among all keys
// of the section, then each required key's rectangle against that size.
TEST(RunTimeData, EveryLayoutKeyIsPresentOnceAndInsideItsWindow) {
    for (const SkinFile& skin : skinFiles()) {
        SCOPED_TRACE(skin.file);
        const platform::IniFile ini(kSkins + skin.file);
        const Size window = windowSize(ini);
        // An unreadable background gives -1 and stops here; otherwise every rectangle below would
        // be reported as too large.
        ASSERT_GT(window.w, 100);
        ASSERT_GT(window.h, 100);

        std::map<std::string, int> count;
        for (const std::string& key : ini.keyNames("BUTTONINFO")) {
            // Counted in upper case, so two keys that differ only in case count as the same key
            // twice.
            ++count[upper(key)];
        }
        for (const auto& [key, n] : count) {
            EXPECT_EQ(n, 1) << key << " appears more than once";
        }
        for (const std::string& key : words(skin.keys)) {
            SCOPED_TRACE(key);
            const auto text = ini.lookup("BUTTONINFO", key);
            // The value is read through the optional next, so a missing key has to stop here. An
            // ASSERT leaves the whole test, so the remaining keys and files are not looked at in
            // that run.
            ASSERT_TRUE(text.has_value());
            int fields = 0;
            const LayoutEntry e = parseLayoutEntry(*text, &fields);
            // The parser reports how many numbers it read; with fewer than four, part of the
            // rectangle was not in the file.
            EXPECT_EQ(fields, 4);
            EXPECT_GT(e.w, 0);
            EXPECT_GT(e.h, 0);
            // A skinned button at 1,1 would read as missing and be disabled.
            EXPECT_FALSE(e.x == 1 && e.y == 1);
            EXPECT_GE(e.x, 0);
            EXPECT_GE(e.y, 0);
            // The right and bottom edges may touch the border: in a window 800 wide, x 780 with w
            // 20 still fits, while x 781 does not.
            EXPECT_LE(e.x + e.w, window.w);
            EXPECT_LE(e.y + e.h, window.h);
        }
    }
}

// Compares the rectangles of the keys, Fn and the G buttons pairwise, because a click in an
// overlap would belong to two buttons.
TEST(RunTimeData, KeyButtonsDoNotOverlap) {
    const SkinLayout layout(kSkins + "Main.ini");
    std::vector<std::pair<std::string, LayoutEntry>> keys;
    for (int code : keyButtonCodes()) {
        keys.emplace_back(keyLayoutKey(code), layout.entry(keyLayoutKey(code)));
    }
    keys.emplace_back("KEY_FN", layout.entry("KEY_FN"));
    for (int n = 1; n <= 9; ++n) {
        const std::string key = "FUNC_G" + std::to_string(n);
        keys.emplace_back(key, layout.entry(key));
    }
    // 106 key buttons, Fn and nine G buttons: 106 + 1 + 9 = 116. A change to the code list has to
    // be matched here.
    ASSERT_EQ(keys.size(), 116u);
    for (size_t i = 0; i < keys.size(); ++i) {
        // Starting at i + 1 takes each pair once and never compares a button with itself.
        for (size_t j = i + 1; j < keys.size(); ++j) {
            const LayoutEntry& a = keys[i].second;
            const LayoutEntry& b = keys[j].second;
            // Two rectangles are apart when one ends at or before the start of the other on at
            // least one axis. Touching is allowed: x 10 with w 20 ends at 30, so a neighbour at x
            // 30 is apart, and one at x 29 overlaps if their rows meet.
            const bool apart =
                a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
            EXPECT_TRUE(apart) << keys[i].first << " overlaps " << keys[j].first;
        }
    }
}

// Each arrow button takes its looks from one shared picture. The button's size comes from its
// layout entry, and the place to cut from comes from a separate section, so the two have to be
// checked together.
TEST(RunTimeData, ArrowPicturePointsLieInArrowPicture) {
    const SkinLayout layout(kSkins + "Main.ini");
    const Size sheet = pictureSize(kSkins + "Arrow.jpg");
    ASSERT_GT(sheet.w, 0);
    for (const char* side : {"LEFT", "RIGHT"}) {
        const LayoutEntry button = layout.entry(std::string(side) + "_ARROW");
        for (const char* state : {"UP", "DOWN"}) {
            // Two sides, two states and two variants make eight points, with names such as
            // UP_ARROW_LEFT1.
            for (int variant : {1, 2}) {
                const std::string key =
                    std::string(state) + "_ARROW_" + side + std::to_string(variant);
                SCOPED_TRACE(key);
                int fields = 0;
                const LayoutEntry point = parseLayoutEntry(
                    platform::IniFile(kSkins + "Main.ini").getString("BUTTONINFO2", key, ""),
                    &fields);
                // A point needs just x and y; any width or height after them is not used, as the
                // cut has the button's size.
                ASSERT_GE(fields, 2);
                // The look is cut at (x - 1, y - 1) with the button's size.
                EXPECT_GE(point.x - 1, 0);
                // Points count from 1, so the smallest valid one is 1,1, which cuts from 0,0. With
                // a button 20 wide, a point at x 81 takes columns 80 to 99 and needs a sheet at
                // least 100 wide.
                EXPECT_GE(point.y - 1, 0);
                EXPECT_LE(point.x - 1 + button.w, sheet.w);
                EXPECT_LE(point.y - 1 + button.h, sheet.h);
            }
        }
    }
}

// The state pictures and the mask must match the background pixel for pixel, so that a rectangle
// from the layout file covers the same part in each of them.
TEST(RunTimeData, StatePicturesHaveTheWindowSize) {
    const std::vector<std::pair<const char*, std::string>> sets = {
        {"Main.ini", "main_normal main_over main_down main_disable main_color0 main_color1"},
        {"Composite.ini",
         "key_normal key_over key_down macro_normal macro_over macro_down macro_disable "
         "macro_other macro2_normal macro2_over macro2_down macro2_disable media_normal "
         "media_over media_down function_normal function_over function_down"},
        {"Profile.ini", "Profile_normal Profile_over Profile_down"},
        {"UpdateDlg.ini", "update_normal update_over"},
        {"AutoSwitch.ini", "autoswitch_normal autoswitch_over autoswitch_down"},
    };
    for (const auto& [file, pictures] : sets) {
        SCOPED_TRACE(file);
        const platform::IniFile ini(kSkins + file);
        const Size window = windowSize(ini);
        // Needed before the comparisons: if background and mask were both unreadable, their sizes
        // of -1, -1 would be equal and the mask check would pass.
        ASSERT_GT(window.w, 0);
        EXPECT_EQ(pictureSize(kSkins + ini.getString("SCREEN", "Mask", "")), window);
        // Each picture also with twice the pixels each way, for scaled screens.
        const Size twice{window.w * 2, window.h * 2};
        std::string background = ini.getString("SCREEN", "Main", "");
        background.insert(background.rfind('.'), "@2x");
        EXPECT_EQ(pictureSize(kSkins + background), twice) << background;
        for (const std::string& name : words(pictures)) {
            EXPECT_EQ(pictureSize(kSkins + name + ".jpg"), window) << name;
            EXPECT_EQ(pictureSize(kSkins + name + "@2x.jpg"), twice) << name;
        }
    }
    const Size sheet = pictureSize(kSkins + "Arrow.jpg");
    // A missing sheet cannot slip through: its size of -1, -1 doubles to -2, -2, which no read
    // picture or failed read gives.
    EXPECT_EQ(pictureSize(kSkins + "Arrow@2x.jpg"), (Size{sheet.w * 2, sheet.h * 2}));
}

// Each bitmap must have exactly its control's size; a smaller one fails as well as a larger one.
TEST(RunTimeData, PanelBitmapsFitTheirControls) {
    const SkinLayout layout(kSkins + "Main.ini");
    // Some pictures are listed under more than one control, such as leftup, sjsup and user2up.
    // Those controls must therefore have equal sizes in the layout file, and resizing one means
    // resizing the others.
    const std::vector<std::pair<const char*, std::string>> pictures = {
        {"CONTROL_DengStaPic", "dengup dengdown"},
        {"CONTROL_BLFXLStaPic",
         "leftup leftdown rightup rightdown upup updown downup downdown kuosan kuosandown "
         "julong julongdown"},
        {"CONTROL_BLFXRStaPic", "leftup rightdown"},
        {"CONTROL_HONGPIC", "hong hongok huang huangok lv lvok lan lanok"},
        {"CONTROL_HXsjsStaPic", "sjsup sjsdown"},
        {"CONTROL_FYSJSStaPic", "sjsup sjsdown"},
        {"CONTROL_LightSlider", "0 1 2 3 4 5"},
        {"CONTROL_SpeedSlider", "6 7 8 9 10 11"},
        {"CONTROL_USERgjStaPic1", "user1up user1down user2up user2down"},
        {"CONTROL_USERgjStaPic2", "user2up user2down"},
    };
    for (const auto& [key, names] : pictures) {
        const LayoutEntry control = layout.entry(key);
        for (const std::string& name : words(names)) {
            EXPECT_EQ(pictureSize(kSkins + name + ".bmp"), (Size{control.w, control.h}))
                << name << " in " << key;
            // And with twice the pixels each way, for scaled screens.
            EXPECT_EQ(pictureSize(kSkins + name + "@2x.bmp"), (Size{control.w * 2, control.h * 2}))
                << name << " in " << key;
        }
    }
    // Loaded with the panel though not shown.
    for (int n = 12; n <= 25; ++n) {
        // No control gives these a size to compare with, so it is enough that the file exists and
        // its header can be read.
        EXPECT_GT(pictureSize(kSkins + std::to_string(n) + ".bmp").w, 0) << n;
    }
    for (int n = 1; n <= 8; ++n) {
        const std::string name = kSkins + "Color" + std::to_string(n);
        // The colour pictures have no fixed size here; the large one is measured against the plain
        // one, which must be readable first.
        const Size plain = pictureSize(name + ".bmp");
        EXPECT_GT(plain.w, 0) << n;
        EXPECT_EQ(pictureSize(name + "@2x.bmp"), (Size{plain.w * 2, plain.h * 2})) << n;
    }
}

// Every key of section TEXT the program looks up, by name.
const char* const kTextKeys =
    "A_BOTTOM A_CLEAR A_DELETE A_DOWN A_RECORD A_TOP A_UP COMPOSITE_PROMPT_OSK "
    "DEFAULT_PROFILE_NAME EXTRA_MACRO_TOO_LONG EXTRA_PROFILE_SPACE_TIGHT FILTER_ALL_FILES "
    "FILTER_PROFILE_FILES FUNCTION_KEY "
    "FILTER_BACKUP_FILES MENU_EXPORT MENU_IMPORT EXPORT_DONE EXPORT_FAILED BACKUP_NO_KEYBOARD "
    "BACKUP_NOTES BACKUP_LIST_MORE IMPORT_REFUSED IMPORT_NOTHING_TO_CHANGE IMPORT_ASK "
    "IMPORT_DROPS_EDITS IMPORT_CHANGES IMPORT_NOT_APPLIED IMPORT_FAILED IMPORT_DONE "
    "AUTO_BACKUP_FAILED AUTO_BACKUP_SAVED MENU_UNDO UNDO_ASK UNDO_DONE UNDO_NOTHING "
    "RESTORE_FILE_ASK "
    "PROFILE_COLUMN_ON_APPLY PROFILE_ON_KEYBOARD PROFILE_ROW_MAKES_ACTIVE PROFILE_ROW_REPLACES_ALL "
    "EXIT_UNAPPLIED_ASK KEPT_EDITS_DELETE_ASK KEPT_EDITS_UNREADABLE BACKUP_DONE BACKUP_FAILED "
    "RESTORE_DONE RESTORE_NOT_SENT HELP_MISSING HELP_NO_OPENER OSK_FAILED "
    "LIGHTING_ON_PENDING_PROMPT LIGHTING_KEYS_HINT HEADER_KEYBOARD HEADER_FIRMWARE "
    "PROFILE_RELOAD_PENDING_PROMPT KEYBOARD_RESET_PENDING_PROMPT "
    "HEADER_NO_KEYBOARD "
    "MENU_AUTOSWITCH AUTOSWITCH_TITLE AUTOSWITCH_ENABLED AUTOSWITCH_BACKEND AUTOSWITCH_NO_BACKEND "
    "AUTOSWITCH_DEFAULT AUTOSWITCH_LEAVE AUTOSWITCH_COLUMN_APPLICATION AUTOSWITCH_COLUMN_PROFILE "
    "AUTOSWITCH_RULES AUTOSWITCH_RULE_PROFILE AUTOSWITCH_NAME AUTOSWITCH_HINT_PICK "
    "AUTOSWITCH_HINT_TYPE AUTOSWITCH_ACC_ADD AUTOSWITCH_ACC_REMOVE AUTOSWITCH_ACC_CLOSE "
    "AUTOSWITCH_BAD_NAME AUTOSWITCH_SAVE_FAILED AUTOSWITCH_PAUSED "
    "FUNCTION_TISHI GUANYU_BANQUAN GUANYU_JIESHAO IDS_MACRO_KB_KEY IDS_MACRO_MOU_KEY "
    "KEYBOARD_TRAY_DESC KEY_PROMPT_FUNCTION KEY_PROMPT_MACRO KEY_PROMPT_MEDIA KEY_PROMPT_SET "
    "KEY_PROMPT_SINGLE KEY_SETTING_TISHI LANG_ABOUT_OK LANG_ABOUT_TITLE "
    "MACRO_ACTION_CLEAR_CONFIRM MACRO_ACTION_ERR_DELAY_MAX MACRO_ACTION_ERR_KEYS_PROMPT "
    "MACRO_ACTION_ERR_KEYS_PROMPT2 MACRO_ACTION_ERR_MODIFY MACRO_ACTION_RECORD "
    "MACRO_ACTION_RECORD_DELAY MACRO_ACTION_STOP_RECORD MACRO_CANCLE MACRO_CYCLES "
    "MACRO_DEFAULT_NAME MACRO_DELETE_CONFIRM_OF_KEYS MACRO_EDIT_TISHI MACRO_ERR_MAX "
    "MACRO_ERR_NAME_SYSTEM MACRO_ERR_SAME MACRO_NAME_SETTING MACRO_NEW_PREFIX MACRO_OK "
    "MACRO_SETTING MAIN_CAPTION MAIN_CLOSE_PROMPT MAIN_DEFAULT_MATRIX_PROMPT MAIN_HELP_PROMPT "
    "MAIN_MENU_PROMPT MAIN_MINIMIZE_PROMPT MAIN_NO_DEVICE_PROMPT MAIN_PROMPT_DEFAULT "
    "MAIN_PROMPT_INPORT MAIN_SWITCH_COLOR_TEXT MAIN_SWITCH_FUNCTION_TEXT MEDIA_EDIT_TISHI "
    "MENU_1 MENU_2 MENU_3 MENU_4 MENU_11 MENU_22 MENU_33 MULTI_MEDIA PROFILE_1 PROFILE_2 "
    "PROFILE_3 PROFILE_APPLY PROFILE_CANCLE PROFILE_DEFAULT PROFILE_FORMAT_ERROR "
    "PROFILE_LOAD_PROMPT PROFILE_MACRO PROFILE_NEW PROFILE_OK PROFILE_SEELCT_PROMPT2 "
    "PROFILE_SELECT_PROMPT PROFILE_TIP RECORD_DELAY SINGLE_KEY SINGLE_STATIC UNKNOWN_KEY "
    "MACRO_KEYS_TISHI MACRO_ACTION_TISHI MACRO_DELAY_MS "
    "PROFILE_MANAGER_TITLE PROFILE_COLUMN_ACTIVE PROFILE_COLUMN_NAME PROFILE_COLUMN_FOLDER "
    "UPDATE_CHOOSE_FILE UPDATE_NO_BOOT UPDATE_CANNOT_RUN UPDATE_BACKUP_DONE "
    "UPDATE_BACKUP_FAILED COLOUR_AUTOMATIC COLOUR_OTHER KEY_SETTING_TITLE KEY_CAP_DISABLED "
    "KEY_CAP_PROGRAM KEY_CAP_MACRO KEY_CAP_STOP_MACRO KEY_CAP_TEXT PROFILE_ACC_NEW "
    "PROFILE_ACC_OPEN PROFILE_ACC_REMOVE UPDATE_ACC_BROWSE UPDATE_ACC_UPDATE UPDATE_ACC_CANCEL "
    "UPDATE_ACC_BACKUP SINGLE_EXIT_HINT MACRO_ACC_ADD MACRO_ACC_DELETE "
    "MAIN_ACC_PREVIOUS_PROFILE MAIN_ACC_NEXT_PROFILE MAIN_ACC_NUM_LOCK MAIN_ACC_CAPS_LOCK "
    "MAIN_ACC_SCROLL_LOCK MAIN_ACC_LOCK_ON MAIN_ACC_LOCK_OFF MAIN_ACC_LOCK_UNKNOWN "
    "MAIN_ACC_SITE LIGHT_ACC_EFFECT LIGHT_ACC_USER_MODE LIGHT_ACC_LEFT LIGHT_ACC_RIGHT "
    "LIGHT_ACC_UP LIGHT_ACC_DOWN LIGHT_ACC_OUTWARD LIGHT_ACC_INWARD LIGHT_ACC_TOOL_PAINT "
    "LIGHT_ACC_TOOL_BASE LIGHT_ACC_RED LIGHT_ACC_YELLOW LIGHT_ACC_GREEN LIGHT_ACC_BLUE "
    "LIGHT_ACC_COLOUR LIGHT_ACC_PICTURE LIGHT_ACC_CHOSEN LIGHT_ACC_NOT_CHOSEN "
    "FUNC_KEY_DESC1 FUNC_KEY_DESC2 FUNC_KEY_DESC3 FUNC_KEY_DESC4 FUNC_KEY_DESC5 "
    "FUNC_KEY_DESC6 FUNC_KEY_DESC7 FUNC_KEY_DESC8 FUNC_KEY_DESC9 FUNC_KEY_DESC10 "
    "FUNC_KEY_DESC11 "
    // Name keys of the key catalogue.
    "IDS_KEYBOARD_A IDS_KEYBOARD_B IDS_KEYBOARD_C IDS_KEYBOARD_D IDS_KEYBOARD_E "
    "IDS_KEYBOARD_F IDS_KEYBOARD_G IDS_KEYBOARD_H IDS_KEYBOARD_I IDS_KEYBOARD_J "
    "IDS_KEYBOARD_K IDS_KEYBOARD_L IDS_KEYBOARD_M IDS_KEYBOARD_N IDS_KEYBOARD_O "
    "IDS_KEYBOARD_P IDS_KEYBOARD_Q IDS_KEYBOARD_R IDS_KEYBOARD_S IDS_KEYBOARD_T "
    "IDS_KEYBOARD_U IDS_KEYBOARD_V IDS_KEYBOARD_W IDS_KEYBOARD_X IDS_KEYBOARD_Y "
    "IDS_KEYBOARD_Z IDS_KEYBOARD_1 IDS_KEYBOARD_2 IDS_KEYBOARD_3 IDS_KEYBOARD_4 "
    "IDS_KEYBOARD_5 IDS_KEYBOARD_6 IDS_KEYBOARD_7 IDS_KEYBOARD_8 IDS_KEYBOARD_9 "
    "IDS_KEYBOARD_0 IDS_KEYBOARD_ENTER IDS_KEYBOARD_ESC IDS_KEYBOARD_BS IDS_KEYBOARD_TAB "
    "IDS_KEYBOARD_SPACE IDS_KEYBOARD_MINUS IDS_KEYBOARD_EQU IDS_KEYBOARD_SB1 IDS_KEYBOARD_SB2 "
    "IDS_KEYBOARD_AV IDS_KEYBOARD_SEM IDS_KEYBOARD_QUOT IDS_KEYBOARD_AID1 IDS_KEYBOARD_COMMA "
    "IDS_KEYBOARD_PER IDS_KEYBOARD_VIR IDS_KEYBOARD_F1 IDS_KEYBOARD_F2 IDS_KEYBOARD_F3 "
    "IDS_KEYBOARD_F4 IDS_KEYBOARD_F5 IDS_KEYBOARD_F6 IDS_KEYBOARD_F7 IDS_KEYBOARD_F8 "
    "IDS_KEYBOARD_F9 IDS_KEYBOARD_F10 IDS_KEYBOARD_F11 IDS_KEYBOARD_F12 IDS_KEYBOARD_PRINT "
    "IDS_KEYBOARD_PAUSE IDS_KEYBOARD_BREAK IDS_KEYBOARD_INSERT IDS_KEYBOARD_DELETE "
    "IDS_KEYBOARD_HOME IDS_KEYBOARD_END IDS_KEYBOARD_PAGE_UP IDS_KEYBOARD_PAGE_DOWN "
    "IDS_KEYBOARD_UP IDS_KEYBOARD_DOWN IDS_KEYBOARD_LEFT IDS_KEYBOARD_RIGHT "
    "IDS_KEYBOARD_SCROLL IDS_KEYBOARD_CAPS IDS_KEYBOARD_NUM IDS_KEYBOARD_S_VIR "
    "IDS_KEYBOARD_S_AST IDS_KEYBOARD_S_MINUS IDS_KEYBOARD_S_PLUS IDS_KEYBOARD_S_ENTER "
    "IDS_KEYBOARD_S_1 IDS_KEYBOARD_S_2 IDS_KEYBOARD_S_3 IDS_KEYBOARD_S_4 IDS_KEYBOARD_S_5 "
    "IDS_KEYBOARD_S_6 IDS_KEYBOARD_S_7 IDS_KEYBOARD_S_8 IDS_KEYBOARD_S_9 IDS_KEYBOARD_S_0 "
    "IDS_KEYBOARD_S_DEL IDS_KEYBOARD_K45 IDS_KEYBOARD_APP IDS_KEYBOARD_LCTRL "
    "IDS_KEYBOARD_LSHIFT IDS_KEYBOARD_LALT IDS_KEYBOARD_LWIN IDS_KEYBOARD_RCTRL "
    "IDS_KEYBOARD_RSHIFT IDS_KEYBOARD_RALT IDS_KEYBOARD_RWIN IDS_KEYBOARD_MOU_LEFT "
    "IDS_KEYBOARD_MOU_RIGHT IDS_KEYBOARD_MOU_MIDDLE IDS_KEYBOARD_ROLL_UP "
    "IDS_KEYBOARD_ROLL_DOWN IDS_KEYBOARD_POWER IDS_KEYBOARD_SLEEP IDS_KEYBOARD_WAKE "
    "IDS_KEYBOARD_MOU_DBCLICK IDS_KEYBOARD_MOU_PANLEFT IDS_KEYBOARD_MOU_PANRIGHT "
    "IDS_KEYBOARD_FUNC_ZOOMOUT IDS_KEYBOARD_FUNC_ZOOMIN IDS_KEYBOARD_FUNC_COPY "
    "IDS_KEYBOARD_FUNC_CUT IDS_KEYBOARD_FUNC_PASTE IDS_KEYBOARD_FUNC_MINI "
    "IDS_KEYBOARD_FUNC_MAXI IDS_KEYBOARD_FUNC_WORD IDS_KEYBOARD_FUNC_EXCEL "
    "IDS_KEYBOARD_FUNC_POWERPOINT IDS_KEYBOARD_FUNC_CALENDAR IDS_KEYBOARD_SYSREQ "
    "IDS_KEYBOARD_K14 IDS_KEYBOARD_K56 IDS_KEYBOARD_K107 IDS_KEYBOARD_N_CHG IDS_KEYBOARD_CHG "
    "IDS_KEYBOARD_ROMA IDS_KEYBOARD_KL IDS_KEYBOARD_KR MEDIA_PALYER_1 MEDIA_PALY_PAUSE_2 "
    "MEDIA_STOP_PALY_3 MEDIA_PREV_TRACK_4 MEDIA_Next_TRACK_5 MEDIA_V_LOW_6 MEDIA_V_ADD_7 "
    "MEDIA_MUTE_8 MEDIA_WWW_HOME_9 MEDIA_WWW_REFRESH_10 MEDIA_WWW_STOP_11 MEDIA_WWW_BACK_12 "
    "MEDIA_WWW_FORWARD_13 MEDIA_WWW_FAVORITE_14 MEDIA_WWW_SEARCH_15 MEDIA_MY_PC_16 "
    "MEDIA_CALC_17 MEDIA_MAIL_18";

// Texts used as printf formats, with the one conversion each must hold.
const std::map<std::string, std::string> kFormats = {
    {"MACRO_ERR_MAX", "%d"},
    {"MACRO_ACTION_ERR_DELAY_MAX", "%d"},
    {"PROFILE_FORMAT_ERROR", "%s"},
    {"KEY_SETTING_TITLE", "%s"},
    {"KEY_CAP_MACRO", "%s"},
    {"UNKNOWN_KEY", "%03X"},
    {"BACKUP_LIST_MORE", "%d"},
    // The complete backup's and the automatic backups' messages name a path or a reason.
    {"EXPORT_DONE", "%s"},
    {"EXPORT_FAILED", "%s"},
    {"IMPORT_REFUSED", "%s"},
    {"IMPORT_NOTHING_TO_CHANGE", "%s"},
    {"IMPORT_ASK", "%s"},
    {"IMPORT_FAILED", "%s"},
    {"IMPORT_DONE", "%s"},
    {"AUTO_BACKUP_FAILED", "%s"},
    {"AUTO_BACKUP_SAVED", "%s"},
    {"UNDO_ASK", "%s"},
    {"UNDO_DONE", "%s"},
    {"RESTORE_FILE_ASK", "%s"},
    // What the main window and the firmware update say after a file action.
    {"BACKUP_DONE", "%s"},
    {"BACKUP_FAILED", "%s"},
    {"RESTORE_DONE", "%s"},
    {"RESTORE_NOT_SENT", "%s"},
    {"HELP_MISSING", "%s"},
    {"HELP_NO_OPENER", "%s"},
    {"OSK_FAILED", "%s"},
    {"UPDATE_BACKUP_DONE", "%s"},
    {"UPDATE_BACKUP_FAILED", "%s"},
    {"HEADER_KEYBOARD", "%s"},
    {"HEADER_FIRMWARE", "%s"},
    // The switching dialog names the desktop's way, a reason, an application or a path.
    {"AUTOSWITCH_BACKEND", "%s"},
    {"AUTOSWITCH_NO_BACKEND", "%s"},
    {"AUTOSWITCH_RULE_PROFILE", "%s"},
    {"AUTOSWITCH_BAD_NAME", "%s"},
    {"AUTOSWITCH_SAVE_FAILED", "%s"},
};

// Looks up each listed key in its section and checks the text's length and its percent signs. The
// lists are kept by hand, so a new text key has to be added above, and to kFormats too if it takes
// a value.
TEST(RunTimeData, LanguageFileHasEveryTextTheProgramAsksFor) {
    const platform::IniFile lang(kData + "Lang0416.ini");
    // The MODE list goes from 18 straight to 20, so no text is required for 19.
    const std::vector<std::pair<const char*, std::string>> sections = {
        {"TEXT", kTextKeys},
        {"LIGHT", "Usb Deng Light FX Speed Color JColor DC Tool"},
        {"MODE", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 20"},
    };
    for (const auto& [section, keys] : sections) {
        for (const std::string& key : words(keys)) {
            SCOPED_TRACE(std::string(section) + "/" + key);
            // Read with the program's own limit, then make sure nothing was cut.
            const auto text = lang.lookup(section, key, 1000);
            // The text is read through the optional below, so a missing key ends the test here and
            // later keys are not reported in that run.
            ASSERT_TRUE(text.has_value());
            EXPECT_FALSE(text->empty());
            // The length is in bytes, not letters; 259 is the longest that passes.
            EXPECT_LT(text->size(), 260u);
            // Found by key name alone, without the section, so a LIGHT or MODE key named like one
            // in kFormats would be held to the same format.
            const auto format = kFormats.find(key);
            // A text outside kFormats may hold no percent sign at all, not even a doubled one. A
            // text that gains a placeholder therefore fails until it is listed there.
            if (format == kFormats.end()) {
                EXPECT_EQ(text->find('%'), std::string::npos) << *text;
            } else {
                // Exactly one percent sign, and the expected conversion must be found: together
                // they prove that it is the text's only conversion. For UNKNOWN_KEY, "%03X"
                // passes, while "%3X" or a second "%s" fails, as printf would read an argument of
                // the wrong type or one that was not passed.
                EXPECT_EQ(std::count(text->begin(), text->end(), '%'), 1) << *text;
                EXPECT_NE(text->find(format->second), std::string::npos) << *text;
            }
        }
    }
    // Its text names a settings value, so it must be a plain INI key.
    const std::string recordDelay = lang.getString("TEXT", "MACRO_ACTION_RECORD_DELAY", "");
    // An equals sign, brackets, a semicolon or a line end have a meaning of their own in INI
    // files, and a blank is refused too.
    EXPECT_EQ(recordDelay.find_first_of("=[];\r\n "), std::string::npos);
    // Joined to the per-user folder without a separator.
    EXPECT_EQ(lang.getString("TEXT", "PROFILE_NEW", "").rfind('/', 0), 0u);
}

// Checks the colour template's chosen mode, and then for each of its three modes the name, the
// tool, the two general colours and one entry per painted key.
TEST(RunTimeData, ColourTemplateCoversEveryPaintedKey) {
    const platform::IniFile tpl(kSkins + "UserDengColor_3.userd");
    const int mode = tpl.getInt("PRESENTMODE", "mode", -1);
    // The chosen mode must be one of the sections Mode0 to Mode2 checked below. The fallback of -1
    // makes a missing value fail here.
    EXPECT_GE(mode, 0);
    EXPECT_LE(mode, 2);
    // Colour slots of the 106 key buttons and of Fn (110).
    std::vector<int> slots;
    // Both ends of each range are included. The loop takes its element type from the first entry,
    // so that one must stay a spelled-out std::pair.
    for (auto [from, to] : {std::pair{0, 12},
                            {14, 16},
                            {21, 54},
                            {56, 76},
                            {80, 82},
                            {84, 97},
                            {99, 99},
                            {101, 113},
                            {119, 121},
                            {123, 124}}) {
        for (int s = from; s <= to; ++s) {
            slots.push_back(s);
        }
    }
    // The ranges add up to 13 + 3 + 34 + 21 + 3 + 14 + 1 + 13 + 3 + 2 = 107, that is 106 buttons
    // and Fn, whose slot 110 lies in 101 to 113.
    ASSERT_EQ(slots.size(), 107u);
    // Reuses the four-number layout parser for colours. The added zeros let a colour of three
    // parts fill all four fields: "255,0,0" is read as x 255, y 0, w 0, h 0.
    auto isColour = [](const std::string& text, int parts) {
        int fields = 0;
        const LayoutEntry e = parseLayoutEntry(text + ",0,0,0", &fields);
        // The first three numbers must lie in 0 to 255. Because of the added zeros the field count
        // cannot tell how many parts the text had, so its own commas are counted: two for three
        // parts, three for four. A fourth part is counted but its range is not checked.
        return fields == 4 && e.x >= 0 && e.x <= 255 && e.y >= 0 && e.y <= 255 && e.w >= 0 &&
               e.w <= 255 && std::count(text.begin(), text.end(), ',') == parts - 1;
    };
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(m);
        const std::string section = "Mode" + std::to_string(m);
        EXPECT_FALSE(tpl.getString("MODENAME", std::to_string(m), "").empty());
        // The fallback of -1 is neither of the two allowed values, so a missing tool fails as
        // well.
        const int tool = tpl.getInt(section, "tool", -1);
        EXPECT_TRUE(tool == 0 || tool == 1);
        EXPECT_TRUE(isColour(tpl.getString(section, "jcolor", ""), 3));
        EXPECT_TRUE(isColour(tpl.getString(section, "color", ""), 3));
        for (int slot : slots) {
            const auto entry = tpl.lookup(section, std::to_string(slot));
            // The entry is read next, so a missing slot stops the test; the message names the
            // slot, and the trace gives the mode.
            ASSERT_TRUE(entry.has_value()) << slot;
            EXPECT_TRUE(isColour(*entry, 4)) << slot << ": " << *entry;
        }
    }
}

// The help page repeats the device rule for users to copy, so this compares it with the rule file
// in the source tree.
TEST(RunTimeData, HelpPageExplainsDeviceAccess) {
    const std::string page = readBytes(kData + "Help/index.html");
    EXPECT_NE(page.find("<html"), std::string::npos);
    EXPECT_NE(page.find("70-quillmap.rules"), std::string::npos);
    // Searched with the quotation marks, so an id that is merely part of a longer number does not
    // count.
    for (const char* id : {"\"0c45\"", "\"5004\"", "\"320f\"", "\"5000\""}) {
        EXPECT_NE(page.find(id), std::string::npos) << id;
    }
    // The rule the page shows is the one the package ships, line for line.
    std::ifstream rules(std::string(QUILLMAP_SOURCE_DIR) + "/packaging/70-quillmap.rules");
    // Without the rule file there would be no lines to compare, so stop here.
    ASSERT_TRUE(rules);
    int lines = 0;
    for (std::string line; std::getline(rules, line);) {
        // Blank lines and comments of the rule file need not be on the page.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        ++lines;
        // The line is searched for as raw bytes, so the page must write its quotation marks
        // plainly: with &quot; in their place the rule would not be found.
        EXPECT_NE(page.find(line), std::string::npos) << line;
    }
    // A rule file with nothing but comments would otherwise pass without one comparison.
    EXPECT_GT(lines, 0);
}

// The per-user files the page lists carry the names the program gives them.
TEST(RunTimeData, HelpPageNamesThePerUserFilesAsTheyAre) {
    const std::string page = readBytes(kData + "Help/index.html");
    // The names are built from the program's own constants, so renaming a file there fails here
    // until the page follows. The colour files are expected as one entry, with 0..2 between prefix
    // and extension.
    for (const std::string name :
         {std::string(kUserProfileFileName), std::string(kUserSettingsFileName),
          std::string(kColourFilePrefix) + "0..2" + kColourFileExtension}) {
        // The code tags on both sides make the match exact: a name that is part of a longer one,
        // or that has a folder in front, does not count.
        EXPECT_NE(page.find("<code>" + name + "</code>"), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace qm::app
