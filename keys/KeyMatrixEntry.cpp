/*
 * Turns one matrix entry into the KeyCode it stands for. Mouse and macro-key forms are mapped here
 * directly, while keyboard, consumer and system usages go through the catalogue's conversions.
 * Forms that match nothing give kNoKey, which image building and decoding take as a position to
 * leave alone.
 */
#include "keys/KeyMatrixEntry.h"

#include "keys/KeyCatalogue.h"

namespace qm::keys {

KeyCode keyCodeFromImageEntry(KeyMatrixEntry e) {
    switch (e.kind) {
        case entry_kind::Mouse:
            if (e.sub == 0x01) {
                switch (e.value) {
                    case 0x01:
                        return 0x171;
                    case 0x02:
                        return 0x172;
                    case 0x04:
                        return 0x173;
                    default:
                        return kNoKey;
                }
            }
            if (e.sub == 0x05) {
                // 0xFF is -1 as a signed byte, so the two wheel directions are +1 and -1.
                return e.value == 0x01 ? 0x161 : e.value == 0xFF ? 0x162 : kNoKey;
            }
            return kNoKey;
        case entry_kind::Keyboard:
            if (e.sub == 0x02) {
                return keyCodeFromDevicePair({kPairKeyboard, e.value});
            }
            return keyCodeFromModifierMask(e.value);
        case entry_kind::Consumer:
            return keyCodeFromDevicePair({kPairConsumer, e.usage()});
        case entry_kind::System:
            return keyCodeFromDevicePair({kPairSystem, e.usage()});
        case entry_kind::MacroKey:
            // G1 is n = 1; n = 0 would alias catalogue slot 0x7F, so it names no key.
            if (e.sub == 0xA2 && e.value != 0) {
                // Value 1 gives 0x200 (G1) and value 18 gives 0x211 (G18).
                return static_cast<KeyCode>(0x1FF + e.value);
            }
            return kNoKey;
        default:
            return kNoKey;
    }
}

}  // namespace qm::keys
