// The key catalogue: one constant table naming every key and key-like function
// the program can show, assign, record or send, and the conversions between
// the codes met elsewhere (virtual-key and hook scan codes, catalogue slots,
// the keyboard's own key codes, list order, display names). Pure data and
// stateless functions: safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "keys/KeyCode.h"
#include "platform/TextLookup.h"

namespace qm::keys {

inline constexpr uint16_t kEmptyListCode = 0xFFFF;
inline constexpr int kPlainListLength = 106;  // list codes 0x00..0x69
inline constexpr size_t kKeyNameCapacity = 260;

struct KeyRecord {
    uint16_t listCode = kEmptyListCode;
    uint8_t vk = 0;
    uint8_t vkAlternate = 0;
    uint8_t deviceKeyCode = 0;
    std::string_view nameKey;  // empty for empty rows and for F13
};

enum DevicePairKind : uint16_t {
    kPairNone = 0,
    kPairSystem = 1,
    kPairMouse = 2,
    kPairKeyboard = 7,
    kPairConsumer = 12,  // accepted as input only
};

struct DeviceKeyPair {
    uint16_t kind = kPairNone;
    uint16_t value = 0;
    friend bool operator==(const DeviceKeyPair&, const DeviceKeyPair&) = default;
};

// Bits of the HID modifier byte, bit 0 first.
enum ModifierBit : uint8_t {
    kModLeftCtrl = 0x01,
    kModLeftShift = 0x02,
    kModLeftAlt = 0x04,
    kModLeftWin = 0x08,
    kModRightCtrl = 0x10,
    kModRightShift = 0x20,
    kModRightAlt = 0x40,
    kModRightWin = 0x80,
};
inline constexpr std::array<KeyCode, 8> kModifierKeyCodes = {0x01D, 0x02A, 0x038, 0x15B,
                                                             0x11D, 0x036, 0x138, 0x15C};

// The 256 rows indexed by slot.
const std::array<KeyRecord, 256>& keyCatalogue();
// Slot of the key that reports a virtual-key code (0 when none).
const std::array<uint8_t, 256>& vkIndexTable();
// HID consumer usages of the device key codes 0xC0.. (slots 18..31 are zero).
const std::array<uint16_t, 32>& consumerSlotTable();

inline constexpr int kMultimediaCount = 18;
// Consumer usages by multimedia number (key type 7) and the media rows naming them.
const std::array<uint16_t, kMultimediaCount>& multimediaTable();
const std::array<KeyCode, kMultimediaCount>& multimediaKeyCodes();
// Multimedia number of a consumer usage, or -1.
int multimediaNumberOfUsage(uint16_t usage);

const std::array<KeyCode, 18>& mediaKeyCodes();
const std::array<KeyCode, 4>& releaseOnlyKeys();

// The catalogue row of a code; the empty row for codes whose slot is 256 or more.
const KeyRecord& keyRecordOf(KeyCode code);

uint16_t listCodeFromKeyCode(KeyCode code);
KeyCode keyCodeFromListCode(uint16_t listCode);
DeviceKeyPair devicePairFromKeyCode(KeyCode code);
KeyCode keyCodeFromDevicePair(DeviceKeyPair pair);
KeyCode keyCodeFromModifierMask(uint8_t mask);
KeyCode keyCodeFromVk(uint8_t vk);
// From a keyboard-hook event: the virtual-key code and the lParam bits
// (scan code 16..23, extended flag 24).
KeyCode keyCodeFromKeyEvent(uint32_t vk, uint32_t lParam);

// Display name from the language file; unnamed keys get "UNKNOWN_KEY" formatted
// with the code. At most capacity - 1 characters (capacity 0 gives "").
std::string keyNameOf(KeyCode code, const platform::TextLookup& text,
                      size_t capacity = kKeyNameCapacity);
std::string listEntryNameOf(uint16_t listCode, const platform::TextLookup& text);

bool isMediaKeyCode(KeyCode code);
bool isReleaseOnlyKey(KeyCode code);

}  // namespace qm::keys
