/*
 * Turns one key matrix entry into an Assignment by switching on its type, calling back for what
 * the entry does not hold itself: a macro's name by list position, or the stored program or text.
 */
#include "backup/KeyEntryReading.h"

#include <algorithm>

#include "keys/KeyCatalogue.h"
#include "keys/KeyNames.h"

namespace qm::backup {

EntryReading readKeyEntry(const keys::KeyEntry& e, const MacroNameAt& macroNameAt,
                          const StoredText& storedText) {
    using K = Assignment::Kind;
    EntryReading r;
    Assignment& a = r.assignment;
    switch (e.type) {
        case keys::kTypeSingleKey:
            // The range is tested before the cast, so a value above 0xFFFF is refused and not
            // narrowed to another key's code.
            if (e.value <= 0xFFFF && e.value < keys::kFirstGKey &&
                !keys::stableKeyName(static_cast<keys::KeyCode>(e.value)).empty()) {
                a.kind = K::Key;
                a.key = static_cast<keys::KeyCode>(e.value);
            } else {
                r.note = "sends no key; written as disabled";
            }
            break;
        case keys::kTypeRunProgram:
            a.kind = K::Program;
            a.text = storedText();
            break;
        case keys::kTypePlayMacro: {
            // Macro ids are positions + 1 once the keyboard has been read back.
            std::optional<std::string> name;
            // Zero is kept out because the unsigned subtraction would wrap to a huge position; id
            // 1 is position 0.
            if (e.value >= 1) {
                name = macroNameAt(e.value - 1);
            }
            if (name) {
                a.kind = K::Macro;
                a.text = *name;
            } else {
                r.note = "plays macro " + std::to_string(e.value) +
                         ", which the keyboard does not hold; written as disabled";
            }
            break;
        }
        case keys::kTypeStopMacro:
            a.kind = K::StopMacro;
            break;
        case keys::kTypeTextBlock:
            a.kind = K::Text;
            a.text = storedText();
            break;
        case keys::kTypeMultimedia:
            if (e.value < static_cast<uint32_t>(keys::kMultimediaCount)) {
                a.kind = K::Multimedia;
                a.number = static_cast<int>(e.value);
            } else {
                r.note = "has multimedia number " + std::to_string(e.value) +
                         ", which names no function; written as disabled";
            }
            break;
        case keys::kTypeKeyboardFunction:
            a.kind = K::Function;
            // Functions are numbered from 1 here, so value 0 becomes 1. The cap is applied while
            // the value is unsigned: 255 and above give 256.
            a.number = static_cast<int>(std::min<uint32_t>(e.value, 255)) + 1;
            break;
        // kTypeDefault would land here too and read as Disabled, so the caller has to skip such
        // entries first, as takeSnapshot does.
        default:
            break;
    }
    return r;
}

}  // namespace qm::backup
