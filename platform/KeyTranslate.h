// The stand-in for the Windows keyboard hooks' view of a keystroke. Key capture
// and macro recording were written against the data a WH_KEYBOARD hook gets
// (virtual-key code in wParam, flags in lParam) and a WH_KEYBOARD_LL hook gets
// (left/right-specific virtual-key code, message, flags); here a key event as a
// toolkit delivers it is turned into that data.
//
// Input: the evdev code (X11 and Wayland: native scan code - 8; 0 when the
// platform gives none), the toolkit's key number and modifier bits (Qt's values,
// as plain ints so that this layer stays free of the toolkit), the Num Lock
// state and the transition. Without an evdev code the key number stands in for
// it (a US layout is assumed; left and right modifiers cannot be told apart and
// the left one is taken).
//
// Output, as Windows reports it on a US layout:
//   lParam bits 0..15 repeat count 1, 16..23 set-1 scan code, 24 extended (E0),
//   29 Alt held, 30 previous state (1 for auto-repeat and for releases),
//   31 transition (1 release).
// The virtual-key codes of the international keys and of the power keys follow
// the key catalogue's virtual-key column, so each of them names its own key.
#pragma once

#include <cstdint>

namespace qm::platform {

// Qt's key numbers and modifier bits that the translation reads. The widget
// layer checks at compile time that they match Qt's own values.
namespace qtkey {
inline constexpr int Escape = 0x01000000;
inline constexpr int Tab = 0x01000001;
inline constexpr int Backtab = 0x01000002;
inline constexpr int Backspace = 0x01000003;
inline constexpr int Return = 0x01000004;
inline constexpr int Enter = 0x01000005;
inline constexpr int Insert = 0x01000006;
inline constexpr int Delete = 0x01000007;
inline constexpr int Pause = 0x01000008;
inline constexpr int Print = 0x01000009;
inline constexpr int SysReq = 0x0100000a;
inline constexpr int Clear = 0x0100000b;
inline constexpr int Home = 0x01000010;
inline constexpr int End = 0x01000011;
inline constexpr int Left = 0x01000012;
inline constexpr int Up = 0x01000013;
inline constexpr int Right = 0x01000014;
inline constexpr int Down = 0x01000015;
inline constexpr int PageUp = 0x01000016;
inline constexpr int PageDown = 0x01000017;
inline constexpr int Shift = 0x01000020;
inline constexpr int Control = 0x01000021;
inline constexpr int Meta = 0x01000022;
inline constexpr int Alt = 0x01000023;
inline constexpr int CapsLock = 0x01000024;
inline constexpr int NumLock = 0x01000025;
inline constexpr int ScrollLock = 0x01000026;
inline constexpr int F1 = 0x01000030;   // F1..F24 follow one by one
inline constexpr int F24 = 0x01000047;  //
inline constexpr int Super_L = 0x01000053;
inline constexpr int Super_R = 0x01000054;
inline constexpr int Menu = 0x01000055;
inline constexpr int Back = 0x01000061;
inline constexpr int Forward = 0x01000062;
inline constexpr int Stop = 0x01000063;
inline constexpr int Refresh = 0x01000064;
inline constexpr int VolumeDown = 0x01000070;
inline constexpr int VolumeMute = 0x01000071;
inline constexpr int VolumeUp = 0x01000072;
inline constexpr int MediaPlay = 0x01000080;
inline constexpr int MediaStop = 0x01000081;
inline constexpr int MediaPrevious = 0x01000082;
inline constexpr int MediaNext = 0x01000083;
inline constexpr int MediaPause = 0x01000085;
inline constexpr int MediaTogglePlayPause = 0x01000086;
inline constexpr int HomePage = 0x01000090;
inline constexpr int Favorites = 0x01000091;
inline constexpr int Search = 0x01000092;
inline constexpr int LaunchMail = 0x010000a0;
inline constexpr int LaunchMedia = 0x010000a1;
inline constexpr int Launch0 = 0x010000a2;  // "My Computer"
inline constexpr int PowerOff = 0x010000b7;
inline constexpr int WakeUp = 0x010000b8;
inline constexpr int Calculator = 0x010000cb;
inline constexpr int Explorer = 0x010000d5;
inline constexpr int AltGr = 0x01001103;
inline constexpr int Muhenkan = 0x01001122;
inline constexpr int Henkan = 0x01001123;
inline constexpr int Hiragana_Katakana = 0x01001127;
inline constexpr int Hangul = 0x01001131;
inline constexpr int Hangul_Hanja = 0x01001134;
inline constexpr int Sleep = 0x01020004;
inline constexpr int Yen = 0x000000a5;

inline constexpr uint32_t ShiftModifier = 0x02000000;
inline constexpr uint32_t ControlModifier = 0x04000000;
inline constexpr uint32_t AltModifier = 0x08000000;
inline constexpr uint32_t MetaModifier = 0x10000000;
inline constexpr uint32_t KeypadModifier = 0x20000000;
}  // namespace qtkey

enum class NumLockState { Unknown, Off, On };

enum class KeyTransition {
    Press,
    Release,
    // Held keys: X11 and Wayland repeat as a release and a press pair, Windows
    // as repeated presses. Both halves of a pair become a repeated press.
    RepeatPress,
    RepeatRelease,
};

struct KeyEventInput {
    int evdevCode = 0;  // 0: not given, the key number stands in
    int qtKey = 0;
    uint32_t qtModifiers = 0;
    // The key number decides for the numeric pad when it names a digit or a
    // navigation key; this is used otherwise (Unknown counts as on).
    NumLockState numLock = NumLockState::Unknown;
    KeyTransition transition = KeyTransition::Press;
};

// Window messages of the low-level view.
inline constexpr uint32_t kWmKeyDown = 0x0100;
inline constexpr uint32_t kWmKeyUp = 0x0101;
inline constexpr uint32_t kWmSysKeyDown = 0x0104;
inline constexpr uint32_t kWmSysKeyUp = 0x0105;
inline constexpr uint32_t kLlExtended = 0x01;
inline constexpr uint32_t kLlAltDown = 0x20;
inline constexpr uint32_t kLlUp = 0x80;

struct HookKeyEvent {
    bool known = false;  // false: no Windows key corresponds; everything below is 0
    // WH_KEYBOARD: wParam and lParam. Shift, Ctrl and Alt give the generic codes.
    uint32_t vk = 0;
    uint32_t lParam = 0;
    // WH_KEYBOARD_LL: message, the left/right-specific code, scan code, flags.
    uint32_t llMessage = 0;
    uint32_t llVk = 0;
    uint32_t llScanCode = 0;
    uint32_t llFlags = 0;

    bool isRelease() const { return (lParam & 0x80000000u) != 0; }
    bool isRepeat() const { return !isRelease() && (lParam & 0x40000000u) != 0; }
};

HookKeyEvent translateKeyEvent(const KeyEventInput& input);

// The evdev code a key number stands for on a US layout (keypad keys need the
// keypad modifier bit); 0 when none.
int evdevCodeFromQtKey(int qtKey, uint32_t qtModifiers);

}  // namespace qm::platform
