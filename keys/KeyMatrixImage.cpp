/*
 * Translates between a profile's KeyEntry records and the 3-byte entries of a matrix image.
 * Building copies the default image and overwrites the positions whose default entry names a key;
 * decoding resets the table and records only the positions that differ from the default. Both
 * directions find the slot from the default entry, not the assigned one, so they must be given the
 * same default image. The round trip loses detail: RunProgram is encoded as the default entry and
 * reads back as a default key, and TextBlock reads back as disabled.
 */
#include "keys/KeyMatrixImage.h"

#include <algorithm>
#include <cstring>

#include "keys/KeyCatalogue.h"

namespace qm::keys {

namespace {

int clipKeyCount(int keyCount, size_t imageSize) {
    // Only whole entries count: 512 bytes hold 170 of them, with 2 bytes left over. A negative
    // count becomes 0.
    return std::clamp(keyCount, 0, static_cast<int>(imageSize / 3));
}

// Modifiers use sub 0x01 with one bit of the modifier byte, and other keyboard keys use sub 0x02
// with a usage. The five mouse forms must stay in step with those keyCodeFromImageEntry reads
// back.
KeyMatrixEntry encodeSingleKey(uint32_t code) {
    switch (code) {
        case 0x01D:
            return {0x02, 0x01, 0x01};
        case 0x02A:
            return {0x02, 0x01, 0x02};
        case 0x038:
            return {0x02, 0x01, 0x04};
        case 0x15B:
            return {0x02, 0x01, 0x08};
        case 0x11D:
            return {0x02, 0x01, 0x10};
        case 0x036:
            return {0x02, 0x01, 0x20};
        case 0x138:
            return {0x02, 0x01, 0x40};
        case 0x15C:
            return {0x02, 0x01, 0x80};
        case 0x171:
            return {0x01, 0x01, 0x01};
        case 0x172:
            return {0x01, 0x01, 0x02};
        case 0x173:
            return {0x01, 0x01, 0x04};
        case 0x161:
            return {0x01, 0x05, 0x01};
        case 0x162:
            return {0x01, 0x05, 0xFF};
        default:
            break;
    }
    // A value above 16 bits names no key.
    if (code > 0xFFFF) {
        return {0x02, 0x02, 0x00};
    }
    // The range check must come before this cast: 0x1001E would otherwise be cut to 0x001E, the A
    // key.
    DeviceKeyPair pair = devicePairFromKeyCode(static_cast<KeyCode>(code));
    // This form has room for a keyboard usage only, so a key with any other kind of pair is
    // written with value 0.
    return {0x02, 0x02, pair.kind == kPairKeyboard ? static_cast<uint8_t>(pair.value) : uint8_t{0}};
}

}  // namespace

// There is no bounds check: the caller must keep position within the image. Position 10 covers
// bytes 30 to 32.
KeyMatrixEntry imageEntryAt(const uint8_t* image, int position) {
    const uint8_t* p = image + 3 * position;
    return {p[0], p[1], p[2]};
}

void setImageEntry(uint8_t* image, int position, KeyMatrixEntry e) {
    uint8_t* p = image + 3 * position;
    p[0] = e.kind;
    p[1] = e.sub;
    p[2] = e.value;
}

KeyMatrixEntry encodeKeyEntry(const KeyEntry& entry, KeyMatrixEntry defaultEntry,
                              const MacroPositionOf& macroPosition) {
    switch (entry.type) {
        case kTypeDefault:
        case kTypeRunProgram:
            return defaultEntry;
        case kTypeDisabled:
        case kTypeTextBlock:
            return {0x00, 0x00, 0x00};
        case kTypeSingleKey:
            return encodeSingleKey(entry.value);
        case kTypePlayMacro: {
            // An empty lookup gives position 0, the same result as for an id that no macro has.
            int position = macroPosition ? macroPosition(static_cast<uint16_t>(entry.value)) : 0;
            return {0x05, 0x01, static_cast<uint8_t>(position)};
        }
        case kTypeStopMacro:
            return {0x05, 0x02, 0x00};
        case kTypeMultimedia: {
            // A number outside the table has no usage: the key then does nothing.
            uint16_t usage = entry.value < static_cast<uint32_t>(kMultimediaCount)
                                 ? multimediaTable()[entry.value]
                                 : 0;
            // Low byte first, as KeyMatrixEntry::usage() reads it: a usage of 0x0192 becomes
            // {0x03, 0x92, 0x01}.
            return {0x03, static_cast<uint8_t>(usage), static_cast<uint8_t>(usage >> 8)};
        }
        case kTypeKeyboardFunction:
            return {0x05, 0x05, static_cast<uint8_t>(entry.value)};
        default:
            return defaultEntry;
    }
}

void buildProfileImage(const KeyBlock& block, int profile, const uint8_t* defaultImage,
                       int keyCount, int imageSize, const MacroPositionOf& macroPosition,
                       uint8_t* out) {
    // The negative case is removed before the cast, since -1 as size_t would be huge and end up as
    // the full 512 bytes. Both defaultImage and out must hold the resulting size.
    const size_t size = std::min(static_cast<size_t>(std::max(imageSize, 0)), kMaxImageSize);
    // Copying everything first gives keyless positions and any bytes after the last entry their
    // default content.
    std::memcpy(out, defaultImage, size);
    const int count = clipKeyCount(keyCount, size);
    for (int i = 0; i < count; ++i) {
        const KeyMatrixEntry def = imageEntryAt(defaultImage, i);
        const KeyCode code = keyCodeFromImageEntry(def);
        if (code == kNoKey) {
            continue;
        }
        // A default entry {0x06, 0xA2, 0x01} names G1, code 0x200, so its assignment comes from
        // slot 256.
        const KeyEntry e = block.entry(profile, keyIndexFromCode(code));
        setImageEntry(out, i, encodeKeyEntry(e, def, macroPosition));
    }
}

void decodeKeyMatrixImage(KeyBlock& block, int profile, const uint8_t* image,
                          const uint8_t* defaultImage, int keyCount) {
    // Must come first: positions equal to their default are skipped below and rely on the reset to
    // read as default keys.
    block.resetTable(profile);
    // No image size is passed in, so both images must hold the clipped count, up to 170 entries or
    // 510 bytes.
    const int count = clipKeyCount(keyCount, kMaxImageSize);
    for (int i = 0; i < count; ++i) {
        const KeyMatrixEntry got = imageEntryAt(image, i);
        const KeyMatrixEntry def = imageEntryAt(defaultImage, i);
        if (got == def) {
            continue;
        }
        // Slot 0 stands for no key. If two positions have defaults naming the same key, the later
        // differing one overwrites the earlier.
        const int slot = keyIndexFromCode(keyCodeFromImageEntry(def));
        if (slot == 0) {
            continue;
        }
        // Starting from the stored entry keeps the aux code that the reset gave a G-key slot.
        KeyEntry e = block.entry(profile, slot);
        // Disabled is the fallback: an entry the switch does not recognise, such as a system usage
        // or a consumer usage outside the multimedia table, keeps it with value 0.
        e.type = kTypeDisabled;
        e.value = 0;
        switch (got.kind) {
            case entry_kind::Function:
                if (got.sub == 0x01) {
                    e.type = kTypePlayMacro;
                    e.value = got.value + 1u;  // macro ids are positions + 1 after a read-back
                } else if (got.sub == 0x02) {
                    e.type = kTypeStopMacro;
                } else if (got.sub == 0x05) {
                    e.type = kTypeKeyboardFunction;
                    e.value = got.value;
                }
                break;
            case entry_kind::Consumer: {
                int number = multimediaNumberOfUsage(got.usage());
                // Number 0 is a valid multimedia number; only -1 means not found.
                if (number >= 0) {
                    e.type = kTypeMultimedia;
                    e.value = static_cast<uint32_t>(number);
                }
                break;
            }
            case entry_kind::Mouse:
                // A mouse form that is none of the five stays a single key without a code.
                e.type = kTypeSingleKey;
                e.value = keyCodeFromImageEntry(got);
                break;
            case entry_kind::Keyboard:
                if (got.sub == 0x02) {
                    KeyCode code = keyCodeFromDevicePair({kPairKeyboard, got.value});
                    if (code != kNoKey) {
                        e.type = kTypeSingleKey;
                        e.value = code;
                    }
                } else if (got.sub == 0x01) {
                    e.type = kTypeSingleKey;
                    e.value = keyCodeFromModifierMask(got.value);
                }
                break;
            default:
                break;
        }
        block.setEntry(profile, slot, e);
    }
}

}  // namespace qm::keys
