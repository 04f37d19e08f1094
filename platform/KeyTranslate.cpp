/*
 * Turns a Qt-style key event into the values a Windows keyboard hook would see. The key is first
 * reduced to an evdev code, taken from the event or else worked out from the Qt key and modifiers
 * on a US layout. That code selects a row of one table, which gives the scan code and virtual-key
 * code; Num Lock, Alt and Ctrl then adjust them. The result carries two views of the same event,
 * the message-style lParam and the low-level hook fields. Code 0 stands for no key throughout and
 * has no table row.
 */
#include "platform/KeyTranslate.h"

#include <array>

namespace qm::platform {

namespace {

// One evdev key: its set-1 scan code (0x100 for the E0 prefix), the virtual-key
// code, and for the numeric pad the code with Num Lock off.
struct EvdevKey {
    // The lookup key. Each code has one row, while different codes may share a scan code, as 164,
    // 200 and 201 do.
    uint16_t evdev;
    // Bit 0x100 is split off later: it becomes the extended flag, and the low byte alone is
    // reported as the scan code.
    uint16_t scan;
    uint8_t vk;
    // Zero marks a key that Num Lock does not affect, so the keypad operators and keypad Enter
    // have 0 here as well.
    uint8_t vkNumLockOff;
};

// The codes that do not tell left from right. Both Shift rows use this one; lowLevelVk separates
// them again by evdev code.
constexpr uint8_t kVkShift = 0x10;
constexpr uint8_t kVkControl = 0x11;
constexpr uint8_t kVkMenu = 0x12;
constexpr uint8_t kVkNone = 0xFF;  // keys without a virtual-key code of their own

// clang-format off
constexpr EvdevKey kKeys[] = {
    {1, 0x01, 0x1B, 0},                                     // Esc
    {2, 0x02, '1', 0}, {3, 0x03, '2', 0}, {4, 0x04, '3', 0}, {5, 0x05, '4', 0},
    {6, 0x06, '5', 0}, {7, 0x07, '6', 0}, {8, 0x08, '7', 0}, {9, 0x09, '8', 0},
    {10, 0x0A, '9', 0}, {11, 0x0B, '0', 0},
    {12, 0x0C, 0xBD, 0}, {13, 0x0D, 0xBB, 0},               // - =
    {14, 0x0E, 0x08, 0}, {15, 0x0F, 0x09, 0},               // Backspace, Tab
    {16, 0x10, 'Q', 0}, {17, 0x11, 'W', 0}, {18, 0x12, 'E', 0}, {19, 0x13, 'R', 0},
    {20, 0x14, 'T', 0}, {21, 0x15, 'Y', 0}, {22, 0x16, 'U', 0}, {23, 0x17, 'I', 0},
    {24, 0x18, 'O', 0}, {25, 0x19, 'P', 0},
    {26, 0x1A, 0xDB, 0}, {27, 0x1B, 0xDD, 0},               // [ ]
    {28, 0x1C, 0x0D, 0},                                    // Enter
    {29, 0x1D, kVkControl, 0},                              // left Ctrl
    {30, 0x1E, 'A', 0}, {31, 0x1F, 'S', 0}, {32, 0x20, 'D', 0}, {33, 0x21, 'F', 0},
    {34, 0x22, 'G', 0}, {35, 0x23, 'H', 0}, {36, 0x24, 'J', 0}, {37, 0x25, 'K', 0},
    {38, 0x26, 'L', 0},
    {39, 0x27, 0xBA, 0}, {40, 0x28, 0xDE, 0}, {41, 0x29, 0xC0, 0},  // ; ' `
    {42, 0x2A, kVkShift, 0},                                // left Shift
    {43, 0x2B, 0xDC, 0},                                    // backslash
    {44, 0x2C, 'Z', 0}, {45, 0x2D, 'X', 0}, {46, 0x2E, 'C', 0}, {47, 0x2F, 'V', 0},
    {48, 0x30, 'B', 0}, {49, 0x31, 'N', 0}, {50, 0x32, 'M', 0},
    {51, 0x33, 0xBC, 0}, {52, 0x34, 0xBE, 0}, {53, 0x35, 0xBF, 0},  // , . /
    {54, 0x36, kVkShift, 0},                                // right Shift: not extended
    {55, 0x37, 0x6A, 0},                                    // keypad *
    {56, 0x38, kVkMenu, 0},                                 // left Alt
    {57, 0x39, 0x20, 0},                                    // Space
    {58, 0x3A, 0x14, 0},                                    // Caps Lock
    {59, 0x3B, 0x70, 0}, {60, 0x3C, 0x71, 0}, {61, 0x3D, 0x72, 0}, {62, 0x3E, 0x73, 0},
    {63, 0x3F, 0x74, 0}, {64, 0x40, 0x75, 0}, {65, 0x41, 0x76, 0}, {66, 0x42, 0x77, 0},
    {67, 0x43, 0x78, 0}, {68, 0x44, 0x79, 0},               // F1..F10
    {69, 0x145, 0x90, 0},                                   // Num Lock: reported extended
    {70, 0x46, 0x91, 0},                                    // Scroll Lock
    {71, 0x47, 0x67, 0x24}, {72, 0x48, 0x68, 0x26}, {73, 0x49, 0x69, 0x21},  // keypad 7 8 9
    {74, 0x4A, 0x6D, 0},                                    // keypad -
    {75, 0x4B, 0x64, 0x25}, {76, 0x4C, 0x65, 0x0C}, {77, 0x4D, 0x66, 0x27},  // keypad 4 5 6
    {78, 0x4E, 0x6B, 0},                                    // keypad +
    {79, 0x4F, 0x61, 0x23}, {80, 0x50, 0x62, 0x28}, {81, 0x51, 0x63, 0x22},  // keypad 1 2 3
    {82, 0x52, 0x60, 0x2D}, {83, 0x53, 0x6E, 0x2E},         // keypad 0 .
    {86, 0x56, 0xE2, 0},                                    // the 102nd key
    {87, 0x57, 0x7A, 0}, {88, 0x58, 0x7B, 0},               // F11 F12
    {89, 0x73, 0xC1, 0},                                    // Ro
    {92, 0x79, kVkNone, 0},                                 // Henkan
    {93, 0x70, kVkNone, 0},                                 // Katakana/Hiragana
    {94, 0x7B, 0xEB, 0},                                    // Muhenkan
    {96, 0x11C, 0x0D, 0},                                   // keypad Enter
    {97, 0x11D, kVkControl, 0},                             // right Ctrl
    {98, 0x135, 0x6F, 0},                                   // keypad /
    {99, 0x137, 0x2C, 0},                                   // Print Screen
    {100, 0x138, kVkMenu, 0},                               // right Alt
    {102, 0x147, 0x24, 0}, {103, 0x148, 0x26, 0}, {104, 0x149, 0x21, 0},  // Home Up PgUp
    {105, 0x14B, 0x25, 0}, {106, 0x14D, 0x27, 0}, {107, 0x14F, 0x23, 0},  // Left Right End
    {108, 0x150, 0x28, 0}, {109, 0x151, 0x22, 0},                         // Down PgDn
    {110, 0x152, 0x2D, 0}, {111, 0x153, 0x2E, 0},                         // Insert Delete
    {113, 0x120, 0xAD, 0}, {114, 0x12E, 0xAE, 0}, {115, 0x130, 0xAF, 0},  // Mute V- V+
    {116, 0x15E, kVkNone, 0},                               // Power
    {119, 0x45, 0x13, 0},                                   // Pause: not extended
    {121, 0x7E, 0xC2, 0},                                   // keypad comma (K107)
    {122, 0x72, kVkNone, 0},                                // Hangeul
    {123, 0x71, 0xE9, 0},                                   // Hanja
    {124, 0x7D, kVkNone, 0},                                // Yen
    {125, 0x15B, 0x5B, 0}, {126, 0x15C, 0x5C, 0},           // left, right Windows key
    {127, 0x15D, 0x5D, 0},                                  // Application key
    {128, 0x168, 0xA9, 0},                                  // browser Stop
    {140, 0x121, 0xB7, 0},                                  // Calculator
    {142, 0x15F, 0x5F, 0},                                  // Sleep
    {143, 0x163, kVkNone, 0},                               // Wake
    {144, 0x16B, 0xB6, 0},                                  // File ("My Computer")
    {155, 0x16C, 0xB4, 0},                                  // Mail
    {156, 0x166, 0xAB, 0},                                  // Favorites
    {157, 0x16B, 0xB6, 0},                                  // Computer
    {158, 0x16A, 0xA6, 0}, {159, 0x169, 0xA7, 0},           // browser Back, Forward
    {163, 0x119, 0xB0, 0}, {164, 0x122, 0xB3, 0},           // next track, play/pause
    {165, 0x110, 0xB1, 0}, {166, 0x124, 0xB2, 0},           // previous track, stop
    {171, 0x16D, 0xB5, 0},                                  // media select
    {172, 0x132, 0xAC, 0}, {173, 0x167, 0xA8, 0},           // browser Home, Refresh
    {183, 0x64, 0x7C, 0}, {184, 0x65, 0x7D, 0}, {185, 0x66, 0x7E, 0}, {186, 0x67, 0x7F, 0},
    {187, 0x68, 0x80, 0}, {188, 0x69, 0x81, 0}, {189, 0x6A, 0x82, 0}, {190, 0x6B, 0x83, 0},
    {191, 0x6C, 0x84, 0}, {192, 0x6D, 0x85, 0}, {193, 0x6E, 0x86, 0}, {194, 0x76, 0x87, 0},
    {200, 0x122, 0xB3, 0}, {201, 0x122, 0xB3, 0},           // play, pause
    {217, 0x165, 0xAA, 0},                                  // browser Search
    {226, 0x16D, 0xB5, 0},                                  // media
};
// clang-format on

const EvdevKey* findKey(int evdev) {
    // A plain scan that does not depend on the order of the rows. Codes in the gaps, such as 84,
    // find nothing.
    for (const EvdevKey& k : kKeys) {
        // The row's 16-bit code is widened to int for the comparison, so a large input such as
        // 65537 does not match row 1.
        if (k.evdev == evdev) {
            return &k;
        }
    }
    return nullptr;
}

// Qt key values of printable keys equal their character codes, hence the plain characters. The
// comma is here because some layouts have it on the keypad's decimal key.
bool isDigitMeaning(int qtKey) {
    return (qtKey >= '0' && qtKey <= '9') || qtKey == '.' || qtKey == ',';
}

// What the keypad's digit and decimal keys mean with Num Lock off; Clear is the 5 in the middle.
bool isNavigationMeaning(int qtKey) {
    switch (qtKey) {
        case qtkey::Home:
        case qtkey::End:
        case qtkey::Left:
        case qtkey::Right:
        case qtkey::Up:
        case qtkey::Down:
        case qtkey::PageUp:
        case qtkey::PageDown:
        case qtkey::Insert:
        case qtkey::Delete:
        case qtkey::Clear:
            return true;
        default:
            return false;
    }
}

// Left/right-specific codes of the low-level view.
uint8_t lowLevelVk(int evdev, uint8_t vk) {
    // Decided by evdev code because vk is the same on both sides: 42 and 54 both arrive as 0x10
    // and leave as 0xA0 and 0xA1. Other keys keep the code they came with, including one already
    // changed by Num Lock or Ctrl.
    switch (evdev) {
        case 42:
            return 0xA0;
        case 54:
            return 0xA1;
        case 29:
            return 0xA2;
        case 97:
            return 0xA3;
        case 56:
            return 0xA4;
        case 100:
            return 0xA5;
        default:
            return vk;
    }
}

// Shifted characters of a US layout and the key that types them.
int evdevOfCharacter(int qtKey) {
    // Letter codes follow the rows of the keyboard, not the alphabet, so they need a table indexed
    // from A: 'C' is index 2 and gives 46, 'Q' is index 16 and gives 16.
    if (qtKey >= 'A' && qtKey <= 'Z') {
        static constexpr std::array<uint8_t, 26> letters = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                            36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                            31, 20, 22, 47, 17, 45, 21, 44};
        return letters[qtKey - 'A'];
    }
    if (qtKey >= '1' && qtKey <= '9') {
        // The digit row starts at code 2 for '1', so '5' gives 6. The '0' sits after the '9' with
        // code 11 and is handled in the switch.
        return qtKey - '1' + 2;
    }
    switch (qtKey) {
        case '0':
        case ')':
            return 11;
        case '!':
            return 2;
        case '@':
            return 3;
        case '#':
            return 4;
        case '$':
            return 5;
        case '%':
            return 6;
        case '^':
            return 7;
        case '&':
            return 8;
        case '*':
            return 9;
        case '(':
            return 10;
        case '-':
        case '_':
            return 12;
        case '=':
        case '+':
            return 13;
        case '[':
        case '{':
            return 26;
        case ']':
        case '}':
            return 27;
        case ';':
        case ':':
            return 39;
        case '\'':
        case '"':
            return 40;
        case '`':
        case '~':
            return 41;
        case '\\':
        case '|':
            return 43;
        case ',':
        case '<':
            return 51;
        case '.':
        case '>':
            return 52;
        case '/':
        case '?':
            return 53;
        case ' ':
            return 57;
        default:
            // Characters a US layout cannot type end here, and the event is then reported without
            // a known key.
            return 0;
    }
}

// Maps both meanings of a keypad key to the same code, so '7' and Home both give 71. Which of the
// two applied is settled later, in translateKeyEvent, from the Qt key itself.
int evdevOfKeypadKey(int qtKey) {
    switch (qtKey) {
        case '7':
        case qtkey::Home:
            return 71;
        case '8':
        case qtkey::Up:
            return 72;
        case '9':
        case qtkey::PageUp:
            return 73;
        case '4':
        case qtkey::Left:
            return 75;
        case '5':
        case qtkey::Clear:
            return 76;
        case '6':
        case qtkey::Right:
            return 77;
        case '1':
        case qtkey::End:
            return 79;
        case '2':
        case qtkey::Down:
            return 80;
        case '3':
        case qtkey::PageDown:
            return 81;
        case '0':
        case qtkey::Insert:
            return 82;
        case '.':
        // Stands for the decimal key, 83, as on layouts that print a comma there; the separate
        // keypad comma, 121, is not reached through this function.
        case ',':
        case qtkey::Delete:
            return 83;
        case '*':
            return 55;
        case '-':
            return 74;
        case '+':
            return 78;
        case '/':
            return 98;
        // Once the keypad modifier is set, either name means the keypad's own Enter, 96, and not
        // the main one, 28.
        case qtkey::Enter:
        case qtkey::Return:
            return 96;
        default:
            // Not a failure yet: the caller goes on to its general mapping.
            return 0;
    }
}

}  // namespace

// Used when the event brings no evdev code. Left and right keys that Qt does not tell apart
// resolve to the left one, and characters to the place where a US layout has them, so the result
// can differ from the key really pressed. Returns 0 when nothing matches.
int evdevCodeFromQtKey(int qtKey, uint32_t qtModifiers) {
    // Must come first: Qt gives keypad Home and the separate Home the same key value, and only
    // this modifier tells them apart. With it Home is 71, without it 102.
    if ((qtModifiers & qtkey::KeypadModifier) != 0) {
        if (int code = evdevOfKeypadKey(qtKey); code != 0) {
            return code;
        }
    }
    // The function keys lie in three separate runs of evdev codes: 59 to 68, 87 to 88 and 183 to
    // 194.
    if (qtKey >= qtkey::F1 && qtKey <= qtkey::F24) {
        const int n = qtKey - qtkey::F1;  // 0 for F1
        if (n < 10) {
            // F5 has n = 4 and gives 63.
            return 59 + n;
        }
        if (n < 12) {
            // F11 has n = 10 and gives 87; carrying on from F10 would land on 69, which is Num
            // Lock.
            return 87 + (n - 10);
        }
        // F13 has n = 12 and gives 183, F24 has n = 23 and gives 194, the last of the run.
        return 183 + (n - 12);  // F13..F24
    }
    switch (qtKey) {
        case qtkey::Escape:
            return 1;
        case qtkey::Backspace:
            return 14;
        case qtkey::Tab:
        // Qt reports Shift+Tab as Backtab, though the physical key is the same.
        case qtkey::Backtab:
            return 15;
        case qtkey::Return:
            return 28;
        // In Qt, Return is the main key and Enter the keypad one, so this holds even without the
        // keypad modifier.
        case qtkey::Enter:
            return 96;
        case qtkey::Control:
            // Qt has one value for both Ctrl keys, so the right one also comes out as the left,
            // with low-level code 0xA2 instead of 0xA3. Shift and Alt below behave alike.
            return 29;
        case qtkey::Shift:
            return 42;
        case qtkey::Alt:
            return 56;
        case qtkey::AltGr:
            return 100;
        case qtkey::CapsLock:
            return 58;
        case qtkey::NumLock:
            return 69;
        case qtkey::ScrollLock:
            return 70;
        case qtkey::Print:
        // Both names belong to one physical key; translateKeyEvent alone picks the Sys Req scan
        // code, by looking at Alt.
        case qtkey::SysReq:
            return 99;
        case qtkey::Pause:
            return 119;
        case qtkey::Home:
            return 102;
        case qtkey::Up:
            return 103;
        case qtkey::PageUp:
            return 104;
        case qtkey::Left:
            return 105;
        case qtkey::Right:
            return 106;
        case qtkey::End:
            return 107;
        case qtkey::Down:
            return 108;
        case qtkey::PageDown:
            return 109;
        case qtkey::Insert:
            return 110;
        case qtkey::Delete:
            return 111;
        // Reached without the keypad modifier; it still resolves to the keypad 5, the key that
        // carries this meaning.
        case qtkey::Clear:
            return 76;
        case qtkey::Meta:
        case qtkey::Super_L:
            return 125;
        case qtkey::Super_R:
            return 126;
        case qtkey::Menu:
            return 127;
        case qtkey::VolumeMute:
            return 113;
        case qtkey::VolumeDown:
            return 114;
        case qtkey::VolumeUp:
            return 115;
        case qtkey::PowerOff:
            return 116;
        case qtkey::Stop:
            return 128;
        case qtkey::Calculator:
            return 140;
        case qtkey::Sleep:
            return 142;
        case qtkey::WakeUp:
            return 143;
        case qtkey::Launch0:
        case qtkey::Explorer:
            // Row 144 has the same scan and virtual-key codes, so choosing 157 makes no difference
            // to the result.
            return 157;
        case qtkey::LaunchMail:
            return 155;
        case qtkey::Favorites:
            return 156;
        case qtkey::Back:
            return 158;
        case qtkey::Forward:
            return 159;
        case qtkey::MediaNext:
            return 163;
        case qtkey::MediaPlay:
        case qtkey::MediaPause:
        case qtkey::MediaTogglePlayPause:
            // Play, pause and toggle share one key, as Windows has a single play/pause code, 0xB3.
            return 164;
        case qtkey::MediaPrevious:
            return 165;
        case qtkey::MediaStop:
            return 166;
        case qtkey::LaunchMedia:
            // Rows 171 and 226 have the same scan and virtual-key codes, so either would give the
            // same event.
            return 226;
        case qtkey::HomePage:
            return 172;
        case qtkey::Refresh:
            return 173;
        case qtkey::Search:
            return 217;
        case qtkey::Henkan:
            return 92;
        case qtkey::Hiragana_Katakana:
            return 93;
        case qtkey::Muhenkan:
            return 94;
        case qtkey::Hangul:
            return 122;
        case qtkey::Hangul_Hanja:
            return 123;
        case qtkey::Yen:
            return 124;
        default:
            break;
    }
    // Letters come as upper case whatever the Shift state.
    if (qtKey >= 'a' && qtKey <= 'z') {
        // evdevOfCharacter knows letters in upper case only; without this step 'a' would give 0.
        qtKey -= 'a' - 'A';
    }
    return evdevOfCharacter(qtKey);
}

// The table row gives the starting values, and the exceptions below change scan and vk before
// either view is built. Both views must be derived from the changed values, or they would describe
// different keys.
HookKeyEvent translateKeyEvent(const KeyEventInput& input) {
    // A code from the event wins because it names the physical key whatever the layout; zero or a
    // negative value means there is none and the Qt key has to serve.
    const int evdev =
        input.evdevCode > 0 ? input.evdevCode : evdevCodeFromQtKey(input.qtKey, input.qtModifiers);
    const EvdevKey* key = findKey(evdev);
    // Covers both a Qt key that mapped to 0 and a real evdev code without a row; known is set to
    // true only past this point.
    if (key == nullptr) {
        return {};
    }
    const bool alt = (input.qtModifiers & qtkey::AltModifier) != 0;
    const bool ctrl = (input.qtModifiers & qtkey::ControlModifier) != 0;
    uint16_t scan = key->scan;
    uint8_t vk = key->vk;
    if (key->vkNumLockOff != 0) {
        // Any state other than Off counts as on, so without better information a keypad key is
        // taken as a digit.
        bool numLockOn = input.numLock != NumLockState::Off;
        // The Qt key shows what the press really meant and so overrules the Num Lock state. For
        // evdev 71, a qtKey of '7' gives 0x67 and Home gives 0x24 whatever numLock says; only
        // another qtKey leaves the decision to numLock.
        if (isDigitMeaning(input.qtKey)) {
            numLockOn = true;
        } else if (isNavigationMeaning(input.qtKey)) {
            numLockOn = false;
        }
        if (!numLockOn) {
            vk = key->vkNumLockOff;
        }
    }
    // The new scan code lacks bit 0x100, so the event also stops being extended; the virtual-key
    // code stays 0x2C.
    if (evdev == 99 && alt) {
        scan = 0x54;  // Alt+Print Screen reports Sys Req
    }
    // The reverse of the case above: plain Pause has scan 0x45 and is not extended, while with
    // Ctrl the extended bit is set and the virtual-key code changes as well.
    if (evdev == 119 && ctrl) {
        scan = 0x146;  // Ctrl+Pause reports Break
        vk = 0x03;
    }

    const bool release = input.transition == KeyTransition::Release;
    // True for a repeat and for a release, since the key was already down before either; false for
    // a first press.
    const bool previous = input.transition != KeyTransition::Press;
    // Alt together with Ctrl counts as an ordinary key, which is also how Windows treats AltGr.
    // This one value drives the lParam bit, the low-level flag and the choice of message, so the
    // three always agree.
    const bool altContext = alt && !ctrl;

    HookKeyEvent out;
    out.known = true;
    out.vk = vk;
    // Layout of a key message's lParam: repeat count 1 in the low word, scan code in bits 16 to
    // 23, extended in bit 24, Alt in bit 29, previously down in bit 30, release in bit 31. Without
    // Alt, pressing A (scan 0x1E) gives 0x001E0001, its repeat 0x401E0001, and releasing right
    // Ctrl (scan 0x11D) 0xC11D0001.
    out.lParam = 1u | (uint32_t(scan & 0xFF) << 16) | ((scan & 0x100) != 0 ? 1u << 24 : 0u) |
                 (altContext ? 1u << 29 : 0u) | (previous ? 1u << 30 : 0u) |
                 (release ? 1u << 31 : 0u);
    // Takes vk after the changes above, so Ctrl+Pause shows 0x03 in both views.
    out.llVk = lowLevelVk(evdev, vk);
    out.llScanCode = scan & 0xFF;
    // The low-level view has no bit for a key that was already down, so a repeat looks the same
    // here as a first press; lParam alone tells them apart.
    out.llFlags = ((scan & 0x100) != 0 ? kLlExtended : 0u) | (altContext ? kLlAltDown : 0u) |
                  (release ? kLlUp : 0u);
    // A repeat takes the key-down branch, as Windows sends key-down messages again while a key is
    // held.
    if (release) {
        out.llMessage = altContext ? kWmSysKeyUp : kWmKeyUp;
    } else {
        out.llMessage = altContext ? kWmSysKeyDown : kWmKeyDown;
    }
    return out;
}

}  // namespace qm::platform
