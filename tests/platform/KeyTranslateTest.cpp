// Key events as the Windows hooks saw them: scan code, extended flag, previous
// state and transition bits, generic and left/right-specific virtual-key codes.
#include "platform/KeyTranslate.h"

#include <gtest/gtest.h>

namespace qm::platform {
namespace {

// Bits of lParam above the scan code, which sits in bits 16 to 23; the low 16 bits are the repeat
// count. 0x001E0001 is therefore scan code 0x1E with a count of 1 and none of these flags.
constexpr uint32_t kExtended = 1u << 24;
constexpr uint32_t kAltContext = 1u << 29;
constexpr uint32_t kPrevious = 1u << 30;
constexpr uint32_t kUp = 1u << 31;

// The defaults describe a key with no key number, no modifiers and an unknown Num Lock state, so a
// test names only what matters to it.
HookKeyEvent press(int evdev, int qtKey = 0, uint32_t mods = 0,
                   NumLockState numLock = NumLockState::Unknown) {
    return translateKeyEvent({evdev, qtKey, mods, numLock, KeyTransition::Press});
}

// Nine bits are kept, not eight, so that bit 24 lands on 0x100. For the navigation Home key,
// 0x01470001 becomes 0x147, while keypad 7 gives 0x047.
uint32_t scan(const HookKeyEvent& e) {
    return (e.lParam >> 16) & 0x1FF;  // with the extended flag as 0x100
}

// One key as it goes in (evdev to numLock) and as it must come out. scan uses the 0x100 form of
// the helper above. vk is the generic code and llVk the side-specific one: left Shift has 0x10 and
// 0xA0, right Shift 0x10 and 0xA1. For keys without sides the two are equal.
struct Case {
    const char* name;
    int evdev;
    int qtKey;
    uint32_t mods;
    NumLockState numLock;
    uint32_t scan;
    uint32_t vk;
    uint32_t llVk;
};

TEST(KeyTranslate, ScanAndVirtualKeyCodes) {
    const Case cases[] = {
        {"A", 30, 'A', 0, NumLockState::Unknown, 0x01E, 0x41, 0x41},
        {"left Shift", 42, qtkey::Shift, 0, NumLockState::Unknown, 0x02A, 0x10, 0xA0},
        {"right Shift is not extended", 54, qtkey::Shift, 0, NumLockState::Unknown, 0x036, 0x10,
         0xA1},
        {"left Ctrl", 29, qtkey::Control, 0, NumLockState::Unknown, 0x01D, 0x11, 0xA2},
        {"right Ctrl", 97, qtkey::Control, 0, NumLockState::Unknown, 0x11D, 0x11, 0xA3},
        {"left Alt", 56, qtkey::Alt, 0, NumLockState::Unknown, 0x038, 0x12, 0xA4},
        {"right Alt", 100, qtkey::AltGr, 0, NumLockState::Unknown, 0x138, 0x12, 0xA5},
        {"Num Lock reports extended", 69, qtkey::NumLock, 0, NumLockState::On, 0x145, 0x90, 0x90},
        {"Pause is plain", 119, qtkey::Pause, 0, NumLockState::Unknown, 0x045, 0x13, 0x13},
        {"Ctrl+Pause is Break", 119, qtkey::Pause, qtkey::ControlModifier, NumLockState::Unknown,
         0x146, 0x03, 0x03},
        {"Print Screen", 99, qtkey::Print, 0, NumLockState::Unknown, 0x137, 0x2C, 0x2C},
        {"Alt+Print Screen is Sys Req", 99, qtkey::SysReq, qtkey::AltModifier,
         NumLockState::Unknown, 0x054, 0x2C, 0x2C},
        {"keypad 7, Num Lock on", 71, '7', qtkey::KeypadModifier, NumLockState::On, 0x047, 0x67,
         0x67},
        {"keypad 7, Num Lock off", 71, qtkey::Home, qtkey::KeypadModifier, NumLockState::Off, 0x047,
         0x24, 0x24},
        {"keypad 7: the key number wins over a stale state", 71, qtkey::Home, qtkey::KeypadModifier,
         NumLockState::On, 0x047, 0x24, 0x24},
        {"keypad 5, Num Lock off", 76, qtkey::Clear, qtkey::KeypadModifier, NumLockState::Off,
         0x04C, 0x0C, 0x0C},
        {"keypad . by the state alone", 83, 0, 0, NumLockState::Off, 0x053, 0x2E, 0x2E},
        {"navigation Home", 102, qtkey::Home, 0, NumLockState::Off, 0x147, 0x24, 0x24},
        {"keypad Enter", 96, qtkey::Enter, qtkey::KeypadModifier, NumLockState::On, 0x11C, 0x0D,
         0x0D},
        {"keypad /", 98, '/', qtkey::KeypadModifier, NumLockState::On, 0x135, 0x6F, 0x6F},
        {"left Windows key", 125, qtkey::Super_L, 0, NumLockState::Unknown, 0x15B, 0x5B, 0x5B},
        {"right Windows key", 126, qtkey::Super_R, 0, NumLockState::Unknown, 0x15C, 0x5C, 0x5C},
        {"Application key", 127, qtkey::Menu, 0, NumLockState::Unknown, 0x15D, 0x5D, 0x5D},
        {"Mute shares its low byte with D", 113, qtkey::VolumeMute, 0, NumLockState::Unknown, 0x120,
         0xAD, 0xAD},
        {"F12", 88, qtkey::F1 + 11, 0, NumLockState::Unknown, 0x058, 0x7B, 0x7B},
        {"F13", 183, qtkey::F1 + 12, 0, NumLockState::Unknown, 0x064, 0x7C, 0x7C},
    };
    for (const Case& c : cases) {
        // Adds the row's name to a failure message, since all rows share the same assertions.
        SCOPED_TRACE(c.name);
        const HookKeyEvent e = press(c.evdev, c.qtKey, c.mods, c.numLock);
        // A fatal check: an unknown key ends the whole test, and the rows after it are not tried.
        ASSERT_TRUE(e.known);
        EXPECT_EQ(scan(e), c.scan);
        EXPECT_EQ(e.vk, c.vk);
        EXPECT_EQ(e.llVk, c.llVk);
        // The low-level event splits what lParam holds together: the scan code keeps its low byte
        // and the extended mark moves to llFlags. Right Ctrl, 0x11D, must give 0x1D with
        // kLlExtended set.
        EXPECT_EQ(e.llScanCode, c.scan & 0xFF);
        EXPECT_EQ((e.llFlags & kLlExtended) != 0, (c.scan & 0x100) != 0);
    }
}

TEST(KeyTranslate, TransitionBitsAndMessages) {
    // Key and Num Lock state stay fixed at evdev 30, 'A' and Unknown, so differences between
    // results come from the transition or the modifiers alone.
    const auto at = [](KeyTransition t, uint32_t mods = 0) {
        return translateKeyEvent({30, 'A', mods, NumLockState::Unknown, t});
    };
    EXPECT_EQ(at(KeyTransition::Press).lParam, 0x001E0001u);
    // A release sets both top bits, giving 0xC01E0001: the key was down before and is now going
    // up.
    EXPECT_EQ(at(KeyTransition::Release).lParam, 0x001E0001u | kPrevious | kUp);
    // Both halves of an X11 repeat pair read as a repeated press.
    EXPECT_EQ(at(KeyTransition::RepeatPress).lParam, 0x001E0001u | kPrevious);
    // Although it is a release on the X11 side, bit 31 must stay clear, giving 0x401E0001. With
    // kUp set, a held key would look as if it were let go at each repeat.
    EXPECT_EQ(at(KeyTransition::RepeatRelease).lParam, 0x001E0001u | kPrevious);
    EXPECT_TRUE(at(KeyTransition::RepeatRelease).isRepeat());
    EXPECT_FALSE(at(KeyTransition::Press).isRepeat());
    EXPECT_TRUE(at(KeyTransition::Release).isRelease());

    EXPECT_EQ(at(KeyTransition::Press).llMessage, kWmKeyDown);
    // The message has to agree with lParam: the release half of a repeat is still a key-down.
    EXPECT_EQ(at(KeyTransition::RepeatRelease).llMessage, kWmKeyDown);
    EXPECT_EQ(at(KeyTransition::Release).llMessage, kWmKeyUp);
    // Compared for equality, so no other flag, such as kLlExtended or kLlAltDown, may be set as
    // well.
    EXPECT_EQ(at(KeyTransition::Release).llFlags, kLlUp);
    // Alt held: the system-key messages and the context bit; Ctrl+Alt is not one.
    const HookKeyEvent altA = at(KeyTransition::Press, qtkey::AltModifier);
    EXPECT_EQ(altA.llMessage, kWmSysKeyDown);
    EXPECT_EQ(altA.lParam & kAltContext, kAltContext);
    EXPECT_EQ(altA.llFlags, kLlAltDown);
    // Alt changes the release message too, so a system key-down is paired with a system key-up.
    EXPECT_EQ(at(KeyTransition::Release, qtkey::AltModifier).llMessage, kWmSysKeyUp);
    EXPECT_EQ(at(KeyTransition::Press, qtkey::AltModifier | qtkey::ControlModifier).llMessage,
              kWmKeyDown);
    // Extended keys carry bit 24.
    EXPECT_EQ(press(102, qtkey::Home).lParam, 0x00470001u | kExtended);
}

TEST(KeyTranslate, KeyNumberStandsInWithoutNativeCode) {
    // The modifiers decide where one key number could come from several keys: '*' is evdev 55 with
    // the keypad modifier but 9 with Shift, and Home is 71 on the keypad but 102 without it.
    // Letters give the same code in either case.
    const struct {
        int qtKey;
        uint32_t mods;
        int evdev;
    } cases[] = {
        {'A', 0, 30},
        {'a', 0, 30},
        {'!', qtkey::ShiftModifier, 2},
        {'0', 0, 11},
        {'7', qtkey::KeypadModifier, 71},
        {qtkey::Home, qtkey::KeypadModifier, 71},
        {qtkey::Home, 0, 102},
        {'*', qtkey::KeypadModifier, 55},
        {'*', qtkey::ShiftModifier, 9},
        {qtkey::Enter, qtkey::KeypadModifier, 96},
        {qtkey::Return, 0, 28},
        {qtkey::Shift, 0, 42},  // left: the key number cannot tell
        {qtkey::Control, 0, 29},
        {qtkey::Meta, 0, 125},
        {qtkey::F1, 0, 59},
        {qtkey::F1 + 10, 0, 87},
        {qtkey::F1 + 23, 0, 194},
        {qtkey::VolumeUp, 0, 115},
        {qtkey::MediaTogglePlayPause, 0, 164},
        {qtkey::Print, 0, 99},
        {0x01FFFFFF, 0, 0},  // unknown
    };
    for (const auto& c : cases) {
        // The key number alone marks the failing row; for numbers listed twice, such as Home and
        // '*', the expected code in the message tells them apart.
        SCOPED_TRACE(c.qtKey);
        EXPECT_EQ(evdevCodeFromQtKey(c.qtKey, c.mods), c.evdev);
    }
    // Offscreen: no native code, the key number decides.
    const HookKeyEvent home = translateKeyEvent(
        {0, qtkey::Home, qtkey::KeypadModifier, NumLockState::Unknown, KeyTransition::Press});
    // The keypad modifier leads to evdev 71 and so to the plain 0x047, not the extended 0x147 of
    // the navigation key. The virtual key is still Home, 0x24, with Num Lock unknown, because the
    // key number settles it.
    EXPECT_EQ(scan(home), 0x047u);
    EXPECT_EQ(home.vk, 0x24u);
}

// Covers three ways to end up unknown: neither code given, a native code without a Windows
// counterpart, and a key number that matches nothing.
TEST(KeyTranslate, KeysWithoutAWindowsKeyAreUnknown) {
    EXPECT_FALSE(press(0, 0).known);
    EXPECT_FALSE(press(248, 0).known);  // KEY_MICMUTE: no Windows scan code
    const HookKeyEvent none = press(0, 0x01FFFFFF);
    // An unknown event stays empty: lParam lacks even the repeat count of 1 that the known presses
    // above carry.
    EXPECT_EQ(none.vk, 0u);
    EXPECT_EQ(none.lParam, 0u);
}

}  // namespace
}  // namespace qm::platform
